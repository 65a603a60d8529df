/*
 * Turns a fatal signal into a text report with Windows-style exception codes, written to an
 * already open descriptor. Write takes a snapshot of the process's memory map first, then writes
 * each enabled section in a fixed order, looking addresses up in that snapshot to name their
 * modules. The snapshot and the frame list are shared static buffers, so two reports cannot be
 * written at once. Time and path are worked out separately by arithmetic and character copying,
 * without the C library's time or formatting calls.
 */
#include "system/KJExceptionReport.h"

#include <cerrno>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "system/internal/KJExceptionReportWriter.h"

namespace {

struct tCodeName {
    uint32_t code;
    const char* name;
};

constexpr tCodeName kCodeNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

constexpr int kMaximumFrames = 128;
// The maps of a large program stay well below this; a longer list is cut.
constexpr size_t kMapsCapacity = 256 * 1024;

// Static, not on the stack: the handler runs on a small alternate stack.
char sMaps[kMapsCapacity];
size_t sMapsLength = 0;
void* sFrames[kMaximumFrames];

// One line of the snapshot. The path points into sMaps and has no terminator, so it must be used
// together with pathLength and is valid only until the next ReadMaps.
struct tMapping {
    uint64_t start = 0;
    uint64_t end = 0;
    bool executable = false;
    const char* path = "";
    size_t pathLength = 0;
};

void ReadMaps() {
    // Clearing the length first means a failed open leaves an empty snapshot: lookups then find
    // nothing and addresses are written without a module.
    sMapsLength = 0;
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // One read may return only part of the list, so reading goes on until the end of the file, an
    // error or a full buffer. What was read before an error is kept.
    while (sMapsLength < kMapsCapacity) {
        ssize_t count = ::read(fd, sMaps + sMapsLength, kMapsCapacity - sMapsLength);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        sMapsLength += static_cast<size_t>(count);
    }
    ::close(fd);
}

// Moves the caller's cursor to the first character that is not a lower-case hex digit, which lets
// NextMapping go on from there. For "7f-" it returns 0x7f and leaves the cursor on the "-"; with
// no digit at all it returns 0.
uint64_t ParseHex(const char*& cursor, const char* end) {
    uint64_t value = 0;
    for (; cursor < end; ++cursor) {
        char c = *cursor;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            break;
        }
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

// Reads the mapping of the line starting at `cursor` and moves it to the next line; false at the end.
bool NextMapping(size_t& offset, tMapping& mapping) {
    if (offset >= sMapsLength) {
        return false;
    }
    const char* cursor = sMaps + offset;
    const char* end = sMaps + sMapsLength;
    const char* lineEnd = cursor;
    while (lineEnd < end && *lineEnd != '\n') {
        ++lineEnd;
    }
    // Steps over the newline. For a last line without one the offset lands one past sMapsLength,
    // which the test at the top also takes as the end.
    offset = static_cast<size_t>(lineEnd - sMaps) + 1;

    // Callers pass the same object for each line, so it is reset here to keep an earlier line's
    // path or permission from carrying over.
    mapping = tMapping();
    mapping.start = ParseHex(cursor, lineEnd);
    if (cursor < lineEnd && *cursor == '-') {
        ++cursor;
    }
    mapping.end = ParseHex(cursor, lineEnd);
    // Permissions are the next field: "r-xp".
    if (lineEnd - cursor > 4) {
        // The cursor still stands on the space before the permissions, so in " r-xp" index 1 is
        // "r" and index 3 is "x".
        mapping.executable = cursor[3] == 'x';
    }
    // The path is the sixth field; anonymous mappings have none.
    int field = 1;
    // A field begins at the first character after a run of spaces, however long the padding is.
    // Counting starts at 1 for the address range and stops where field 6 begins, so a path
    // containing spaces is kept whole up to the line's end.
    bool inSpace = false;
    for (; cursor < lineEnd; ++cursor) {
        if (*cursor == ' ') {
            inSpace = true;
        } else if (inSpace) {
            inSpace = false;
            if (++field == 6) {
                break;
            }
        }
    }
    if (field == 6) {
        mapping.path = cursor;
        mapping.pathLength = static_cast<size_t>(lineEnd - cursor);
    }
    return true;
}

// Scans the snapshot from its start on every call. The end address is exclusive, so an address
// equal to it belongs to the next mapping if that one adjoins. On false, `found` is unchanged.
bool FindMapping(uint64_t address, tMapping& found) {
    size_t offset = 0;
    tMapping mapping;
    while (NextMapping(offset, mapping)) {
        if (address >= mapping.start && address < mapping.end) {
            found = mapping;
            return true;
        }
    }
    return false;
}

// The mapping's file name: the part after the last separator. With a width, cut or padded to it.
void WriteModuleName(cKJExceptionReportWriter& writer, const tMapping& mapping, size_t width = 0) {
    // Without a separator the start stays 0 and the whole text is the name, as for "[vdso]".
    size_t start = 0;
    for (size_t index = 0; index < mapping.pathLength; ++index) {
        if (mapping.path[index] == '/') {
            start = index + 1;
        }
    }
    size_t length = mapping.pathLength - start;
    if (width == 0) {
        writer.Text(mapping.path + start, length);
        return;
    }
    // With width 18, "libc.so.6" is written as its 9 characters and then 9 spaces, while a name of
    // 20 characters loses its last 2.
    writer.Text(mapping.path + start, length < width ? length : width);
    for (; length < width; ++length) {
        writer.Text(" ");
    }
}

void WriteAddressLine(cKJExceptionReportWriter& writer, uint64_t address) {
    writer.Text("0x").Hex(address, 16).Text("  ");
    tMapping mapping;
    if (FindMapping(address, mapping)) {
        WriteModuleName(writer, mapping);
        // The offset counts from the start of the mapping that holds the address, not from the
        // file's first mapping. In a mapping at 0x1000, address 0x1234 gives the offset 0x234.
        writer.Text(" + 0x").Hex(address - mapping.start, 8);
    }
    writer.Text(".").EndLine();
}

struct tRegisters {
    bool present = false;
    uint64_t instruction = 0;
    uint64_t stack = 0;
};

// Serves two purposes: with `write` false it only fetches the instruction and stack pointers,
// which other sections need even when the register section is off. With no context, or on another
// processor, `present` stays false and both pointers stay 0.
tRegisters WriteRegisters(cKJExceptionReportWriter& writer, const void* context, bool write) {
    tRegisters registers;
#if defined(__x86_64__)
    if (context == nullptr) {
        return registers;
    }
    const greg_t* gregs = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    registers.present = true;
    registers.instruction = static_cast<uint64_t>(gregs[REG_RIP]);
    registers.stack = static_cast<uint64_t>(gregs[REG_RSP]);
    if (!write) {
        return registers;
    }
    struct tNamed {
        const char* name;
        int index;
    };
    static constexpr tNamed kGeneral[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
        {"RDI", REG_RDI}, {"R8 ", REG_R8},  {"R9 ", REG_R9},  {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
    };
    writer.EndLine().Text("Registers").EndLine();
    for (const tNamed& named : kGeneral) {
        writer.Text("   ")
            .Text(named.name)
            .Text(": ")
            .Hex(static_cast<uint64_t>(gregs[named.index]), 16)
            .EndLine();
    }
    // One 64-bit slot packs the segment registers 16 bits each: CS lowest, then GS, then FS. This
    // is why FS is shifted by 32 below and GS by 16.
    uint64_t segments = static_cast<uint64_t>(gregs[REG_CSGSFS]);
    writer.Text("   CS:RIP: ").Hex(segments & 0xFFFF, 4).Text(":").Hex(registers.instruction, 16).EndLine();
    writer.Text("   RSP: ")
        .Hex(registers.stack, 16)
        .Text("  RBP: ")
        .Hex(static_cast<uint64_t>(gregs[REG_RBP]), 16)
        .EndLine();
    writer.Text("   FS:")
        .Hex(segments >> 32 & 0xFFFF, 4)
        .Text("  GS:")
        .Hex(segments >> 16 & 0xFFFF, 4)
        .EndLine();
    writer.Text("   Flags: ").Hex(static_cast<uint64_t>(gregs[REG_EFL]), 8).EndLine();
#else
    (void)context;
    if (write) {
        writer.EndLine().Text("Registers").EndLine().Text("   not recorded on this processor").EndLine();
    }
#endif
    return registers;
}

} // namespace

namespace nKJExceptionReport {

tKJReportTime ToReportTime(int64_t utcSeconds, int64_t offsetSeconds) {
    int64_t seconds = utcSeconds + offsetSeconds;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a step back. With -3600 seconds,
    // days is 0 and rest is -3600; they become -1 and 82800, which is 23:00 on the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to the proleptic Gregorian calendar, in eras of 400 years.
    days += 719468;
    // Lowering a negative count by 146096 makes the division round down, so dayOfEra stays within
    // 0 to 146096. A count of -1 gives era -1 and day 146096.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far before dividing by 365. Years here begin on 1 March,
    // which puts the leap day at the very end of a year.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March. For 1 January 1970 the shifted count is 719468: era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306 and monthIndex 10. That gives day 1 and month 1, and the year
    // is 369 + 1600 + 1 = 1970, because January and February belong to the next calendar year.
    int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    tKJReportTime time;
    time.day = static_cast<uint32_t>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<uint32_t>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    time.year = static_cast<uint32_t>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = static_cast<uint32_t>(rest / 3600);
    time.minute = static_cast<uint32_t>(rest / 60 % 60);
    time.second = static_cast<uint32_t>(rest % 60);
    return time;
}

// The signal picks the group, and for SIGILL and SIGFPE the signal code refines it. An unlisted
// SIGFPE code counts as an invalid floating-point operation. A signal with no counterpart, such as
// SIGABRT, gives 0, for which ExceptionName returns an empty text.
uint32_t ExceptionCodeOfSignal(int signalNumber, int signalCode) {
    switch (signalNumber) {
    case SIGSEGV:
        return 0xC0000005;
    case SIGBUS:
        return 0x80000002;
    case SIGILL:
        return signalCode == ILL_PRVOPC ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        default:
            return 0xC0000090;
        }
    default:
        return 0;
    }
}

const char* ExceptionName(uint32_t code) {
    for (const tCodeName& entry : kCodeNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "";
}

bool FormatReportPath(char* out, size_t capacity, const char* folder, const char* baseName,
                      const tKJReportTime& time, const char* extension) {
    size_t used = 0;
    bool fits = true;
    auto append = [&](const char* text) {
        for (; *text != '\0'; ++text) {
            // Keeps one byte back for the terminator: with capacity 4, three characters fit and
            // the fourth clears `fits`.
            if (used + 1 >= capacity) {
                fits = false;
                return;
            }
            out[used++] = *text;
        }
    };
    // Fills the digits from the right, so short values get leading zeros (7 in two digits is "07")
    // and higher digits that do not fit are dropped. The buffer allows at most 10 digits.
    auto number = [&](uint32_t value, int digits) {
        char text[11];
        text[digits] = '\0';
        for (int index = digits - 1; index >= 0; --index) {
            text[index] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        append(text);
    };
    append(folder);
    append(baseName);
    append(" ");
    number(time.year, 4);
    append(".");
    number(time.month, 2);
    append(".");
    number(time.day, 2);
    append(" ");
    number(time.hour, 2);
    append(".");
    number(time.minute, 2);
    append(".");
    number(time.second, 2);
    append(extension);
    if (capacity > 0) {
        // A path that does not fit becomes an empty string, so a cut name can never be opened by
        // mistake.
        out[fits ? used : 0] = '\0';
    }
    return fits;
}

void Write(int fd, const tKJReportSettings& settings, const tKJReportTime& time, int signalNumber,
           const siginfo_t* info, const void* context) {
    // Must come before the sections, since the module lookups and the module list read only this
    // snapshot.
    ReadMaps();
    cKJExceptionReportWriter writer(fd);
    // Collects the pointers without output; the header and the call stack both use them.
    tRegisters registers = WriteRegisters(writer, context, false);
    uint32_t code = ExceptionCodeOfSignal(signalNumber, info != nullptr ? info->si_code : 0);

    if (settings.entryTypes[kReportEntryHeader]) {
        writer.Text("Exception time: ").Unsigned(time.month, 2, '0').Text("/").Unsigned(time.day, 2, '0');
        writer.Text("/").Unsigned(time.year).Text(", at ").Unsigned(time.hour, 2, '0').Text(":");
        writer.Unsigned(time.minute, 2, '0').Text(":").Unsigned(time.second, 2, '0').Text(".").EndLine();
        // The code appears in hex and as a signed number: 0xC0000005 is also shown as -1073741819.
        writer.Text("Exception code: 0x").Hex(code, 8, true).Text(" (").Signed(static_cast<int32_t>(code));
        writer.Text(") ").Text(ExceptionName(code)).Text(".").EndLine();
        // Signals such as SIGABRT have no exception code; the signal says what happened.
        writer.Text("Signal: ")
            .Signed(signalNumber)
            .Text(", code ")
            .Signed(info != nullptr ? info->si_code : 0);
        // Of the handled signals only these two get an address line, as for them si_addr is the
        // memory address whose access failed.
        if (info != nullptr && (signalNumber == SIGSEGV || signalNumber == SIGBUS)) {
            writer.Text(", fault address 0x").Hex(reinterpret_cast<uintptr_t>(info->si_addr), 16);
        }
        writer.Text(".").EndLine();
        // Asks the kernel for its own thread number, which is the one system tools show, unlike a
        // pthread_t.
        uint64_t thread = static_cast<uint64_t>(::syscall(SYS_gettid));
        writer.Text("Current thread ID: ").Unsigned(thread).Text(" (0x").Hex(thread, 8).Text(").").EndLine();
        writer.Text("Version information:").EndLine();
        if (settings.programPath[0] != '\0') {
            writer.Text("Application/module path: ").Text(settings.programPath).EndLine();
        }
        writer.Text("Application/module configuration: ReleaseSRT").EndLine();
        tMapping mapping;
        writer.Text("Exception module:  ");
        // When the instruction pointer is unknown or lies in no mapping, the name is left blank
        // and the line is still completed.
        if (registers.present && FindMapping(registers.instruction, mapping)) {
            WriteModuleName(writer, mapping);
        }
        writer.Text(".").EndLine();
        writer.Text("Exception address: 0x").Hex(registers.instruction, 16).Text(".").EndLine();
    }
    if (settings.entryTypes[kReportEntryRegisters]) {
        WriteRegisters(writer, context, true);
    }
    if (settings.entryTypes[kReportEntryCallStack]) {
        writer.EndLine().Text("Call stack:").EndLine();
        writer.Text("Address             Module").EndLine();
        // The walk starts in this handler; the frames above the faulting one are the kernel's return
        // path and this code, which the faulting address below marks.
        if (registers.present) {
            WriteAddressLine(writer, registers.instruction);
        }
        // Relies on an earlier backtrace call having loaded the unwinder, as the exception
        // handler's Prepare does. At most kMaximumFrames entries come back, so a deeper stack is
        // cut at its outer end.
        int count = ::backtrace(sFrames, kMaximumFrames);
        for (int index = 0; index < count; ++index) {
            WriteAddressLine(writer, reinterpret_cast<uintptr_t>(sFrames[index]));
        }
        writer.EndLine().Text("Stack data: (RSP is 0x").Hex(registers.stack, 16).Text(")").EndLine();
        writer.Text("   Stack data is not readable -- exception during read.").EndLine();
        writer.Text("   Instruction data is not readable -- Unable to get the EIP.").EndLine();
    }
    if (settings.entryTypes[kReportEntryModules]) {
        writer.EndLine().Text("Loaded Modules").EndLine();
        writer.Text("   Address                    Size Module             Path").EndLine();
        writer.Text("   ");
        for (int index = 0; index < 94; ++index) {
            writer.Text("-");
        }
        writer.EndLine();
        size_t offset = 0;
        tMapping mapping;
        while (NextMapping(offset, mapping)) {
            // Keeps only executable mappings that have a path, so a library's data parts are left
            // out and it normally takes one line. The size shown is that of this mapping, not of
            // the whole file.
            if (!mapping.executable || mapping.pathLength == 0) {
                continue;
            }
            writer.Text("   0x").Hex(mapping.start, 16).Text(" ").Unsigned(mapping.end - mapping.start, 12);
            writer.Text(" ");
            WriteModuleName(writer, mapping, 18);
            writer.Text(" ").Text(mapping.path, mapping.pathLength).EndLine();
        }
    }
}

} // namespace nKJExceptionReport
