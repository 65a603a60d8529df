#pragma once

#include <cstdarg>
#include <cstdint>

// The output writer and the assertion box behind cKJStd.
namespace nKJStdOutput {

// Gives the message to the log service when it runs: true when it took it. A level of -1 becomes the level
// of `messageType`. With null `arguments` the format is the message text itself.
bool HandToLog(const char* group, int32_t level, uint32_t messageType, const char* format, va_list* arguments,
               const char* file, uint32_t line);
// Writes `text` (prefixed "file (line): " when `file` is set) to the framework's standard-output or
// standard-error stream; without a framework, or when the stream refuses it, to the debug output and the
// "KJSTD_OUTPUT_FILE_PATH" file. A file that cannot be opened is skipped.
void WriteToFrameworkStream(bool standardOutput, const char* text, const char* file, uint32_t line);
// Asks the Abort/Retry/Ignore question, one caller at a time: 1 (Abort or anything unknown), 0 (Retry),
// 2 (Ignore).
int32_t ShowAssertionDialog(const char* text, const char* file, uint32_t line);

} // namespace nKJStdOutput
