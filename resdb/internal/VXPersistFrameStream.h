#pragma once

#include <cstdint>

#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"

// The stream a reading frame hands to the objects it reads: every call goes to the record's own stream
// (so strings and numbers keep that stream's form) until Stop, after which every read fails and GetError
// is true. A read the reader refuses without the stream failing (a string length no record can hold, a
// reference beyond its table) thus stops every object that checks its stream, instead of letting it go on
// through bytes that no longer line up. QueryInterface answers 1 and cIVXIStream::kIID itself and passes
// every other id to the wrapped stream (so a reader that asks its stream for the record reaches the
// record). Made with count 0; one thread at a time.
class cVXPersistFrameStream final : public cIVXIStream {
public:
    explicit cVXPersistFrameStream(cIVXIStream* stream);

    void Stop() { mStopped = true; }

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool Skip(uint32_t count) override;
    bool GetSint8(int8_t& value) override;
    bool GetUint8(uint8_t& value) override;
    bool GetSint16(int16_t& value) override;
    bool GetUint16(uint16_t& value) override;
    bool GetSint32(int32_t& value) override;
    bool GetUint32(uint32_t& value) override;
    bool GetSint64(int64_t& value) override;
    bool GetUint64(uint64_t& value) override;
    bool GetFloat32(float& value) override;
    bool GetFloat64(double& value) override;
    bool GetKJCharStr(char* buffer, uint32_t capacity) override;
    bool GetVXStr(cIVXString& text) override;
    bool GetVXSerializable(cIVXSerializable& object) override;
    bool GetVoid(void* bytes, uint32_t count) override;
    bool GetError() override;
    void SetUserData(cIVXVariant* userData) override;
    cIVXVariant* GetUserData() override;

private:
    ~cVXPersistFrameStream() = default;

    int32_t mRefCount = 0;
    cKJAutoRefCount<cIVXIStream> mStream;
    bool mStopped = false;
};
