/*
 * Forwards each read to the wrapped stream while mStopped is false; afterwards reads fail without
 * touching that stream, so its position stays where it was. User data still passes through after
 * the stop.
 */
#include "resdb/internal/VXPersistFrameStream.h"

#include "text/KJString.h"

cVXPersistFrameStream::cVXPersistFrameStream(cIVXIStream* stream) : mStream(stream) {}

bool cVXPersistFrameStream::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Answered here so that a caller asking for the stream gets this wrapper and cannot read past
    // a stop through the inner one.
    if (iid == cIVXUnknown::kIID || iid == cIVXIStream::kIID) {
        *out = static_cast<cIVXIStream*>(this);
        AddRef();
        return true;
    }
    return mStream->QueryInterface(iid, out);
}

uint32_t cVXPersistFrameStream::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cVXPersistFrameStream::Release() {
    // The count starts at 0, so the first AddRef makes it 1 and the matching Release deletes the
    // object.
    if (--mRefCount <= 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(mRefCount);
}

bool cVXPersistFrameStream::Skip(uint32_t count) {
    return !mStopped && mStream->Skip(count);
}

// The && keeps the wrapped stream from being called after a stop, and `value` is then left as the
// caller had it.
#define VX_FRAME_GET(Type, Name)                                                                             \
    bool cVXPersistFrameStream::Name(Type& value) {                                                          \
        return !mStopped && mStream->Name(value);                                                            \
    }

VX_FRAME_GET(int8_t, GetSint8)
VX_FRAME_GET(uint8_t, GetUint8)
VX_FRAME_GET(int16_t, GetSint16)
VX_FRAME_GET(uint16_t, GetUint16)
VX_FRAME_GET(int32_t, GetSint32)
VX_FRAME_GET(uint32_t, GetUint32)
VX_FRAME_GET(int64_t, GetSint64)
VX_FRAME_GET(uint64_t, GetUint64)
VX_FRAME_GET(float, GetFloat32)
VX_FRAME_GET(double, GetFloat64)

#undef VX_FRAME_GET

bool cVXPersistFrameStream::GetKJCharStr(char* buffer, uint32_t capacity) {
    // The caller gets an empty string rather than old buffer content, which needs room for at
    // least one character.
    if (mStopped) {
        buffer[0] = '\0';
        return false;
    }
    return mStream->GetKJCharStr(buffer, capacity);
}

bool cVXPersistFrameStream::GetVXStr(cIVXString& text) {
    if (mStopped) {
        // Empties the text, so that a failed read leaves no earlier value behind.
        text.FromChar(nullptr);
        return false;
    }
    return mStream->GetVXStr(text);
}

bool cVXPersistFrameStream::GetVXSerializable(cIVXSerializable& object) {
    return !mStopped && mStream->GetVXSerializable(object);
}

bool cVXPersistFrameStream::GetVoid(void* bytes, uint32_t count) {
    return !mStopped && mStream->GetVoid(bytes, count);
}

bool cVXPersistFrameStream::GetError() {
    return mStopped || mStream->GetError();
}

void cVXPersistFrameStream::SetUserData(cIVXVariant* userData) {
    mStream->SetUserData(userData);
}

cIVXVariant* cVXPersistFrameStream::GetUserData() {
    return mStream->GetUserData();
}
