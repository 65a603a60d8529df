#include "files/KJTextOStream.h"

#include "text/KJString.h"

namespace {

// A hex dump breaks its line after this many bytes.
constexpr uint32_t kHexDumpBytesPerLine = 25;

} // namespace

cKJTextOStream::cKJTextOStream() = default;

bool cKJTextOStream::SetSint8(int8_t value) {
    return SetSint32(value);
}

bool cKJTextOStream::SetUint8(uint8_t value) {
    return SetUint32(value);
}

bool cKJTextOStream::SetSint16(int16_t value) {
    return SetSint32(value);
}

bool cKJTextOStream::SetUint16(uint16_t value) {
    return SetUint32(value);
}

bool cKJTextOStream::SetSint32(int32_t value) {
    cKJString text;
    text.Sprintf("%d", value);
    return SetKJCharStr(text.ToChar());
}

bool cKJTextOStream::SetUint32(uint32_t value) {
    cKJString text;
    text.Sprintf("%u", value);
    return SetKJCharStr(text.ToChar());
}

bool cKJTextOStream::SetSint64(int64_t value) {
    cKJString text;
    text.Sprintf("%lld", static_cast<long long>(value));
    return SetKJCharStr(text.ToChar());
}

bool cKJTextOStream::SetUint64(uint64_t value) {
    cKJString text;
    text.Sprintf("%llu", static_cast<unsigned long long>(value));
    return SetKJCharStr(text.ToChar());
}

bool cKJTextOStream::SetFloat32(float value) {
    return SetFloat64(value);
}

bool cKJTextOStream::SetFloat64(double value) {
    cKJString text;
    text.Sprintf("%g", value);
    return SetKJCharStr(text.ToChar());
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
    for (uint32_t index = 0; index < count; ++index) {
        text.Sprintf("%02x ", static_cast<unsigned>(data[index]));
        if (!SetKJCharStr(text.ToChar())) {
            return false;
        }
        if ((index + 1) % kHexDumpBytesPerLine == 0 && !SetKJCharStr("\n")) {
            return false;
        }
    }
    return SetKJCharStr("\n");
}

bool cKJTextOStream::GetError() {
    return false;
}
