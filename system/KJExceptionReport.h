#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

// The text exception report, written from inside a fatal-signal handler. Everything here is safe to call
// from a signal handler: no allocation, no locks, no stdio, only write, read, open and close on buffers
// owned by the caller or by this code.

// A local calendar time, computed without the C library's time zone code.
struct tKJReportTime {
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    uint32_t hour = 0;
    uint32_t minute = 0;
    uint32_t second = 0;
};

// Report sections, switched one by one (cKJProcessExceptionHandler::EnableReportEntryType).
enum tKJReportEntryType : uint32_t {
    kReportEntryHeader = 0,    // time, code, thread, version information, exception module and address
    kReportEntryCallStack = 1, // call stack, stack data, instruction data
    kReportEntryRegisters = 2,
    kReportEntryModules = 3,
    kReportEntryUnused = 4,
    kReportEntryExtraData = 5,
    kReportEntryTypeCount = 6,
};

struct tKJReportSettings {
    bool entryTypes[kReportEntryTypeCount] = {true, true, true, true, true, true};
    // Full path of the program, or empty.
    const char* programPath = "";
};

namespace nKJExceptionReport {

// The local time of `utcSeconds` at `offsetSeconds` east of UTC.
tKJReportTime ToReportTime(int64_t utcSeconds, int64_t offsetSeconds);
// The exception code that stands for a fatal signal (0xC0000005 for SIGSEGV …); 0 for other signals.
uint32_t ExceptionCodeOfSignal(int signalNumber, int signalCode);
// The name of an exception code ("ACCESS_VIOLATION"); "" for a code outside the table.
const char* ExceptionName(uint32_t code);
// "<folder><base> YYYY.MM.DD HH.MM.SS<extension>" into `out` (always terminated); false when it does not
// fit, with `out` then holding an empty text.
bool FormatReportPath(char* out, size_t capacity, const char* folder, const char* baseName,
                      const tKJReportTime& time, const char* extension);
// Writes the report to `fd` from the signal's information and context (either may be null). Reads the
// module list from /proc/self/maps.
void Write(int fd, const tKJReportSettings& settings, const tKJReportTime& time, int signalNumber,
           const siginfo_t* info, const void* context);

} // namespace nKJExceptionReport
