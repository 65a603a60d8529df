/*
 * Decodes binary values and strings from a byte source that a derived class supplies, and keeps
 * the reference count of the stream. The multi-byte numbers go through GetOrdered, which fetches
 * bytes with GetVoid and arranges them by mLittleEndian. Strings are a length decoded by
 * DecodeStringLength, followed by that many bytes. Position and error state belong to the derived
 * class and are reached only through GetVoid, Skip, GetError and the virtual getters.
 */
#include "files/KJStream.h"

#include <algorithm>

#include "files/KJByteOrder.h"
#include "text/KJString.h"

namespace {

// A 32-bit length needs at most five groups of seven bits, and the fifth carries only four of them.
constexpr int kMaxLengthBytes = 5;
constexpr uint8_t kLastGroupMax = 0x0F;
// GetVXStr appends a long string in pieces of this size.
constexpr uint32_t kStringPieceSize = 255;

} // namespace

// This little-endian default doesn't reach cKJIFStream, which passes its own, kBigEndian.
cKJIStream::cKJIStream() : cKJIStream(kLittleEndian) {}

cKJIStream::cKJIStream(bool littleEndian) : mLittleEndian(littleEndian) {}

cKJIStream::~cKJIStream() = default;

bool cKJIStream::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXIStream::kIID) {
        return false;
    }
    *out = static_cast<cIVXIStream*>(this);
    // The caller receives a counted reference and owes one Release; when the id is refused, `out`
    // is left untouched.
    AddRef();
    return true;
}

uint32_t cKJIStream::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cKJIStream::Release() {
    // Objects start at count 0, so a Release at 0 or 1 deletes the stream. At 2 it returns 1 and
    // the stream lives on.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(--mRefCount);
}

template <typename T> bool cKJIStream::GetOrdered(T& value) {
    uint8_t bytes[sizeof(T)];
    if (!GetVoid(bytes, sizeof(T))) {
        return false;
    }
    // Reached only with all bytes present, so a short read leaves `value` alone. The bytes 01 02
    // give 258 big-endian and 513 little-endian.
    value = nKJByteOrder::Load<T>(bytes, mLittleEndian);
    return true;
}

bool cKJIStream::GetSint8(int8_t& value) {
    return GetVoid(&value, 1);
}

bool cKJIStream::GetUint8(uint8_t& value) {
    return GetVoid(&value, 1);
}

bool cKJIStream::GetSint16(int16_t& value) {
    return GetOrdered(value);
}

bool cKJIStream::GetUint16(uint16_t& value) {
    return GetOrdered(value);
}

bool cKJIStream::GetSint32(int32_t& value) {
    return GetOrdered(value);
}

bool cKJIStream::GetUint32(uint32_t& value) {
    return GetOrdered(value);
}

bool cKJIStream::GetSint64(int64_t& value) {
    return GetOrdered(value);
}

bool cKJIStream::GetUint64(uint64_t& value) {
    return GetOrdered(value);
}

bool cKJIStream::GetFloat32(float& value) {
    return GetOrdered(value);
}

bool cKJIStream::GetFloat64(double& value) {
    return GetOrdered(value);
}

bool cKJIStream::DecodeStringLength(uint32_t& length) {
    uint32_t result = 0;
    for (int index = 0; index < kMaxLengthBytes; ++index) {
        uint8_t byte = 0;
        if (!GetUint8(byte)) {
            return false;
        }
        // At a shift of 28 only four bits still fit. The limit also excludes the continuation bit,
        // so a fifth byte either ends the length or fails.
        if (index == kMaxLengthBytes - 1 && byte > kLastGroupMax) {
            return false;
        }
        // Low groups come first: AC 02 gives 44 + (2 << 7) = 300, the high bit of AC announcing
        // another byte.
        result |= static_cast<uint32_t>(byte & 0x7F) << (7 * index);
        if ((byte & 0x80) == 0) {
            length = result;
            return true;
        }
    }
    return false;
}

bool cKJIStream::GetKJCharStr(char* buffer, uint32_t capacity) {
    buffer[0] = '\0';
    uint32_t length = 0;
    if (!DecodeStringLength(length) || GetError()) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    // For length 300 and capacity 255, 255 characters are read, the terminator goes to buffer[255]
    // and 45 bytes are skipped, which leaves the stream at the end of the string.
    const uint32_t count = std::min(length, capacity);
    if (!GetVoid(buffer, count)) {
        buffer[0] = '\0';
        return false;
    }
    buffer[count] = '\0';
    if (length > count && !Skip(length - count)) {
        // A string whose end is missing is no string, even when its start fitted the buffer.
        buffer[0] = '\0';
        return false;
    }
    // A Skip that meets the end of a cKJIFStream still returns true; the end state it leaves makes
    // the result false here.
    return !GetError();
}

bool cKJIStream::GetVXStr(cIVXString& text) {
    text.FromChar(nullptr);
    uint32_t remaining = 0;
    if (!DecodeStringLength(remaining)) {
        return false;
    }
    char piece[kStringPieceSize];
    while (!GetError() && remaining > 0) {
        // A length of 600 is read as 255, 255 and 90 bytes, so a large length needs no buffer of
        // its own size.
        const uint32_t count = std::min(remaining, kStringPieceSize);
        if (!GetVoid(piece, count)) {
            // Part of a string is no string: the caller gets none.
            text.FromChar(nullptr);
            return false;
        }
        text.Append(piece, count);
        remaining -= count;
    }
    return !GetError();
}

bool cKJIStream::GetVXSerializable(cIVXSerializable& object) {
    return object.Read(*this);
}

void cKJIStream::SetUserData(cIVXVariant* userData) {
    mUserData = userData;
}

cIVXVariant* cKJIStream::GetUserData() {
    return mUserData;
}

bool cKJIStream::Init(bool littleEndian) {
    // Affects the reads that follow; position and reference count stay as they are.
    mLittleEndian = littleEndian;
    return true;
}

bool cKJIStream::Shutdown() {
    return true;
}
