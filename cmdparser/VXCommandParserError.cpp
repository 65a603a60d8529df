/*
 * Turns printf-style arguments or finished text into the message of a cError; formatting goes
 * through one fixed buffer, so longer output is cut rather than overflowing.
 */
#include "cmdparser/VXCommandParserError.h"

#include <cstdarg>
#include <cstdio>

namespace nVXCommandParser {

namespace {

std::string FormatMessage(const char* format, va_list arguments) {
    char buffer[cError::kMaxMessageLength + 1];
    int written = std::vsnprintf(buffer, sizeof(buffer), format != nullptr ? format : "", arguments);
    if (written < 0) {
        buffer[0] = '\0';
    }
    return buffer;
}

} // namespace

cError::cError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    mMessage = FormatMessage(format, arguments);
    va_end(arguments);
}

cError::cError(tText, const std::string& text) : mMessage(text.substr(0, kMaxMessageLength)) {}

cError cError::FromText(const std::string& text) {
    return cError(tText{}, text);
}

void ThrowFormatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The text is complete here and travels on through FromText, so a percent sign in it is not
    // read as a format again.
    std::string text = FormatMessage(format, arguments);
    va_end(arguments);
    throw cError::FromText(text);
}

} // namespace nVXCommandParser
