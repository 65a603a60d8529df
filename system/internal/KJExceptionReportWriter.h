#pragma once

#include <cstddef>
#include <cstdint>

// Buffered text output to a file descriptor, usable inside a signal handler (write only, no allocation).
class cKJExceptionReportWriter {
public:
    explicit cKJExceptionReportWriter(int fd) : mFd(fd) {}
    ~cKJExceptionReportWriter() { Flush(); }
    cKJExceptionReportWriter(const cKJExceptionReportWriter&) = delete;
    cKJExceptionReportWriter& operator=(const cKJExceptionReportWriter&) = delete;

    cKJExceptionReportWriter& Text(const char* text);
    cKJExceptionReportWriter& Text(const char* text, size_t length);
    // `digits` hexadecimal digits, zero-padded, upper or lower case.
    cKJExceptionReportWriter& Hex(uint64_t value, int digits, bool upperCase = false);
    // Decimal, right-aligned in `width` with `pad` in front.
    cKJExceptionReportWriter& Unsigned(uint64_t value, int width = 0, char pad = ' ');
    cKJExceptionReportWriter& Signed(int64_t value);
    // Ends a line with CR LF, as the report's text file does.
    cKJExceptionReportWriter& EndLine();
    void Flush();

private:
    int mFd;
    size_t mUsed = 0;
    char mBuffer[1024];
};
