/*
 * Turns values into text and sends it through SetKJCharStr, which the subclass supplies. Numbers
 * are first formatted in SetFormatted, strings go on as they are, and raw bytes become a dump sent
 * in many small pieces. No state is kept between calls, so a failure shows only in the result of
 * the write that met it.
 */
#include "files/KJTextOStream.h"

#include <cstdarg>

#include "text/KJString.h"

namespace {

// A hex dump breaks its line after this many bytes.
constexpr uint32_t kHexDumpBytesPerLine = 25;

} // namespace

cKJTextOStream::cKJTextOStream() = default;

// Each typed write formats on its own rather than through another typed write, so that a subclass
// that overrides one of them does not change the others.
bool cKJTextOStream::SetFormatted(const char* format, ...) {
    cKJString text;
    va_list arguments;
    va_start(arguments, format);
    text.SprintfVaList(format, arguments);
    va_end(arguments);
    return SetKJCharStr(text.ToChar());
}

bool cKJTextOStream::SetSint8(int8_t value) {
    return SetFormatted("%d", value);
}

bool cKJTextOStream::SetUint8(uint8_t value) {
    // Printed as a number: 65 gives "65", not "A".
    return SetFormatted("%u", static_cast<unsigned>(value));
}

bool cKJTextOStream::SetSint16(int16_t value) {
    return SetFormatted("%d", value);
}

bool cKJTextOStream::SetUint16(uint16_t value) {
    return SetFormatted("%u", static_cast<unsigned>(value));
}

bool cKJTextOStream::SetSint32(int32_t value) {
    return SetFormatted("%d", value);
}

bool cKJTextOStream::SetUint32(uint32_t value) {
    return SetFormatted("%u", value);
}

bool cKJTextOStream::SetSint64(int64_t value) {
    // int64_t is plain long on some platforms, so the cast makes the argument match "%lld".
    return SetFormatted("%lld", static_cast<long long>(value));
}

bool cKJTextOStream::SetUint64(uint64_t value) {
    return SetFormatted("%llu", static_cast<unsigned long long>(value));
}

bool cKJTextOStream::SetFloat32(float value) {
    // "%g" keeps six significant digits: 1234567 becomes "1.23457e+06", so the exact value can't
    // be read back.
    return SetFormatted("%g", static_cast<double>(value));
}

bool cKJTextOStream::SetFloat64(double value) {
    return SetFormatted("%g", value);
}

bool cKJTextOStream::SetVXStr(const cIVXString& text) {
    return SetKJCharStr(text.ToChar());
}

bool cKJTextOStream::SetVoid(const void* bytes, uint32_t count) {
    if (!SetKJCharStr("\nHEXDUMP:\n")) {
        return false;
    }
    const auto* data = static_cast<const uint8_t*>(bytes);
    cKJString text;
    // With a count of 0 the bytes are never touched, and just the heading and the last line break
    // are written.
    for (uint32_t index = 0; index < count; ++index) {
        text.Sprintf("%02x ", static_cast<unsigned>(data[index]));
        if (!SetKJCharStr(text.ToChar())) {
            return false;
        }
        // After 25 bytes this break and the closing one both appear, leaving an empty line; 26
        // bytes put one byte on a second line.
        if ((index + 1) % kHexDumpBytesPerLine == 0 && !SetKJCharStr("\n")) {
            return false;
        }
    }
    return SetKJCharStr("\n");
}

bool cKJTextOStream::GetError() {
    return false;
}
