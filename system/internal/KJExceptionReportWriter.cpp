#include "system/internal/KJExceptionReportWriter.h"

#include <cerrno>
#include <unistd.h>

cKJExceptionReportWriter& cKJExceptionReportWriter::Text(const char* text, size_t length) {
    for (size_t index = 0; index < length; ++index) {
        if (mUsed == sizeof(mBuffer)) {
            Flush();
        }
        mBuffer[mUsed++] = text[index];
    }
    return *this;
}

cKJExceptionReportWriter& cKJExceptionReportWriter::Text(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return Text(text, length);
}

cKJExceptionReportWriter& cKJExceptionReportWriter::Hex(uint64_t value, int digits, bool upperCase) {
    const char* alphabet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[16];
    if (digits > 16) {
        digits = 16;
    }
    for (int index = digits - 1; index >= 0; --index) {
        text[index] = alphabet[value & 0xF];
        value >>= 4;
    }
    return Text(text, static_cast<size_t>(digits));
}

cKJExceptionReportWriter& cKJExceptionReportWriter::Unsigned(uint64_t value, int width, char pad) {
    char text[24];
    int length = 0;
    do {
        text[sizeof(text) - 1 - length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (; length < width && length < static_cast<int>(sizeof(text)); ++length) {
        text[sizeof(text) - 1 - length] = pad;
    }
    return Text(text + sizeof(text) - length, static_cast<size_t>(length));
}

cKJExceptionReportWriter& cKJExceptionReportWriter::Signed(int64_t value) {
    if (value < 0) {
        Text("-");
        return Unsigned(static_cast<uint64_t>(0) - static_cast<uint64_t>(value));
    }
    return Unsigned(static_cast<uint64_t>(value));
}

cKJExceptionReportWriter& cKJExceptionReportWriter::EndLine() {
    return Text("\r\n", 2);
}

void cKJExceptionReportWriter::Flush() {
    size_t offset = 0;
    while (offset < mUsed) {
        ssize_t written = ::write(mFd, mBuffer + offset, mUsed - offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        offset += static_cast<size_t>(written);
    }
    mUsed = 0;
}
