/*
 * Turns typed values and strings into bytes and passes them all to the virtual SetVoid, so a
 * derived class decides where they go by overriding that one method. Numbers wider than a byte are
 * first laid out in the stream's byte order. Strings are written as a base-128 length followed by
 * their characters, without a terminator. The object also counts its references and deletes itself
 * on the last Release.
 */
#include "files/KJStream.h"

#include <cstring>

#include "files/KJByteOrder.h"
#include "text/KJString.h"

cKJOStream::cKJOStream() : cKJOStream(kLittleEndian) {}

cKJOStream::cKJOStream(bool littleEndian) : mLittleEndian(littleEndian) {}

cKJOStream::~cKJOStream() = default;

// An unknown id leaves the caller's pointer untouched. A successful call adds a reference that the
// caller must release.
bool cKJOStream::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXOStream::kIID) {
        return false;
    }
    *out = static_cast<cIVXOStream*>(this);
    AddRef();
    return true;
}

uint32_t cKJOStream::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cKJOStream::Release() {
    // A new object has count 0, so a Release at 0 or at 1 deletes it. It must therefore have been
    // created with new, and nothing may use it afterwards.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(--mRefCount);
}

// The 16-bit value 0x0102 goes out as 02 01 in little-endian order and as 01 02 in big-endian
// order.
template <typename T> bool cKJOStream::SetOrdered(T value) {
    uint8_t bytes[sizeof(T)];
    nKJByteOrder::Store(value, bytes, mLittleEndian);
    return SetVoid(bytes, sizeof(T));
}

bool cKJOStream::SetSint8(int8_t value) {
    return SetVoid(&value, 1);
}

bool cKJOStream::SetUint8(uint8_t value) {
    return SetVoid(&value, 1);
}

bool cKJOStream::SetSint16(int16_t value) {
    return SetOrdered(value);
}

bool cKJOStream::SetUint16(uint16_t value) {
    return SetOrdered(value);
}

bool cKJOStream::SetSint32(int32_t value) {
    return SetOrdered(value);
}

bool cKJOStream::SetUint32(uint32_t value) {
    return SetOrdered(value);
}

bool cKJOStream::SetSint64(int64_t value) {
    return SetOrdered(value);
}

bool cKJOStream::SetUint64(uint64_t value) {
    return SetOrdered(value);
}

bool cKJOStream::SetFloat32(float value) {
    return SetOrdered(value);
}

bool cKJOStream::SetFloat64(double value) {
    return SetOrdered(value);
}

bool cKJOStream::EncodeStringLength(uint32_t length) {
    // Seven bits go out at a time, lowest first, with the top bit set while more follow. Length
    // 300 gives 0xAC, then 300 >> 7 = 2 gives 0x02. Lengths below 128 take one byte, and the
    // largest takes five.
    while (length >= 0x80) {
        if (!SetUint8(static_cast<uint8_t>((length & 0x7F) | 0x80))) {
            return false;
        }
        length >>= 7;
    }
    return SetUint8(static_cast<uint8_t>(length));
}

bool cKJOStream::SetKJCharStr(const char* text) {
    // A null text is written like an empty one: a single zero length byte.
    const uint32_t length = text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
    if (!EncodeStringLength(length)) {
        return false;
    }
    return length == 0 || SetVoid(text, length);
}

bool cKJOStream::SetVXStr(const cIVXString& text) {
    const uint32_t length = text.Strlen();
    if (!EncodeStringLength(length)) {
        return false;
    }
    return length == 0 || SetVoid(text.ToChar(), length);
}

// The object writes itself by calling back into this stream, so its values get the same byte
// order.
bool cKJOStream::SetVXSerializable(const cIVXSerializable& object) {
    return object.Write(*this);
}

void cKJOStream::SetUserData(cIVXVariant* userData) {
    mUserData = userData;
}

cIVXVariant* cKJOStream::GetUserData() {
    return mUserData;
}

// Affects later writes only; bytes already written keep their order.
bool cKJOStream::Init(bool littleEndian) {
    mLittleEndian = littleEndian;
    return true;
}

bool cKJOStream::Shutdown() {
    return true;
}
