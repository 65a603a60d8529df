#pragma once

#include <cstdint>

// The object behind debug-print, log and assertion statements. A statement makes one on the stack for its
// message type, source file and line and calls one operation on it.
//
// Where the text goes: to the framework's standard-output or standard-error stream; without a framework,
// or when the stream refuses the text, to the platform's debug output and, when the environment variable
// "KJSTD_OUTPUT_FILE_PATH" names a file (1 to 511 characters), appended to that file after the text of
// "KJSTD_OUTPUT_PREFIX". The debug level comes from the framework, or without one from
// "VXFRAMEWORK_DEBUG_LEVEL" (where 2 is not taken): 0 or less nothing, 1 output, 2 or more output and, for
// the assertion types, an Abort/Retry/Ignore box (KJStdMessageBox). Ignore silences this object.
//
// Message types (0 to 15) and what they do:
//   0, 1, 2, 6  assertion: box allowed, standard error, file and line, log level 2
//   3           standard error, file and line, log level 3
//   4           standard output, no file and line, log level 6
//   5           standard output, no file and line, log level 5
//   7           standard output, file and line, log level 5
//   8 to 15     standard error, file and line, no log level of their own (8 is the log statement)
//
// Any thread may use its own object; only one box is shown at a time, other threads wait for it.
class cKJStd {
public:
    using tMessageType = uint32_t;

    static constexpr tMessageType kLogMessageType = 8;
    // Texts are expanded into buffers of this size, terminator included.
    static constexpr uint32_t kTextCapacity = 1024;

    // FromChar results.
    static constexpr int32_t kContinue = 0;
    static constexpr int32_t kBreak = 1;
    static constexpr int32_t kIgnored = 2;

    // Flag bits of the top byte.
    static constexpr uint32_t kDialogAllowed = 0x80000000;
    static constexpr uint32_t kOutputAllowed = 0x40000000;
    static constexpr uint32_t kStandardOutput = 0x20000000;
    static constexpr uint32_t kShowFileAndLine = 0x10000000;

    // `file` is not copied: it must outlive the object (a __FILE__ literal). The type is taken modulo 16.
    cKJStd(tMessageType type, const char* file, uint32_t line);

    // Expands the printf-style format and gives the text to FromChar; 0 for a null format.
    virtual int32_t VSprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes an already formatted text (never read as a format) as the level allows and, at level 2 for
    // assertion types, asks the box: kContinue, kBreak or kIgnored. After kIgnored this object writes and
    // asks nothing more.
    virtual int32_t FromChar(const char* text);
    // A log line of `group` at `level` (-1: the level of the message type). Written to the framework's
    // stream of the type, always with file and line, whatever the debug level. The result means nothing.
    virtual int32_t LogSprintf(const char* group, int32_t level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    uint32_t Flags() const { return mFlags; }
    tMessageType MessageType() const { return mFlags >> 24 & 0xF; }
    // The log level a type maps to; -1 for types without one.
    static int32_t MessageTypeLogLevel(tMessageType type);
    // The level FromChar would use now (and caches, as FromChar does).
    static int32_t CurrentDebugLevel();

private:
    int32_t FromCharUnguarded(const char* text);

    const char* mFile;
    uint32_t mLine;
    uint32_t mFlags;
};
