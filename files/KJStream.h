#pragma once

#include <cstdint>

#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJVariantInterface.h"

// The shared base of output streams: turns typed values and strings into bytes and leaves the transport
// (Flush, SetVoid, GetError) to the concrete stream. Each typed value reaches SetVoid in one call.
//
// The count starts at 0; Release destroys the stream when it finds the count at 0 or 1. QueryInterface
// answers ids 1 and cIVXOStream::kIID.
class cKJOStream : public cIVXOStream {
public:
    static constexpr bool kLittleEndian = true;
    static constexpr bool kBigEndian = false;

    // Little-endian.
    cKJOStream();
    explicit cKJOStream(bool littleEndian);
    virtual ~cKJOStream();
    cKJOStream(const cKJOStream&) = delete;
    cKJOStream& operator=(const cKJOStream&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool SetSint8(int8_t value) override;
    bool SetUint8(uint8_t value) override;
    bool SetSint16(int16_t value) override;
    bool SetUint16(uint16_t value) override;
    bool SetSint32(int32_t value) override;
    bool SetUint32(uint32_t value) override;
    bool SetSint64(int64_t value) override;
    bool SetUint64(uint64_t value) override;
    bool SetFloat32(float value) override;
    bool SetFloat64(double value) override;
    // A null text is written as an empty one.
    bool SetKJCharStr(const char* text) override;
    bool SetVXStr(const cIVXString& text) override;
    bool SetVXSerializable(const cIVXSerializable& object) override;
    void SetUserData(cIVXVariant* userData) override;
    cIVXVariant* GetUserData() override;

    // Sets the byte order; true.
    virtual bool Init(bool littleEndian);
    virtual bool Shutdown();

protected:
    bool IsLittleEndian() const { return mLittleEndian; }
    // Writes `length` as base-128 groups, one SetUint8 per group.
    bool EncodeStringLength(uint32_t length);

private:
    template <typename T> bool SetOrdered(T value);

    int32_t mRefCount = 0;
    bool mLittleEndian;
    cKJAutoRefCount<cIVXVariant> mUserData;
};

// The shared base of input streams, the reading side of cKJOStream; the concrete stream gives Skip,
// GetVoid and GetError. QueryInterface answers ids 1 and cIVXIStream::kIID; counting as cKJOStream.
class cKJIStream : public cIVXIStream {
public:
    static constexpr bool kLittleEndian = true;
    static constexpr bool kBigEndian = false;

    cKJIStream();
    explicit cKJIStream(bool littleEndian);
    virtual ~cKJIStream();
    cKJIStream(const cKJIStream&) = delete;
    cKJIStream& operator=(const cKJIStream&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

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
    void SetUserData(cIVXVariant* userData) override;
    cIVXVariant* GetUserData() override;

    virtual bool Init(bool littleEndian);
    virtual bool Shutdown();

protected:
    bool IsLittleEndian() const { return mLittleEndian; }
    // Reads a base-128 length. False, with `length` untouched, when a byte cannot be read or the groups
    // hold more than 32 bits (a fifth byte above 0x0F, or a sixth byte), which no writer produces. It
    // never reads more than five bytes.
    bool DecodeStringLength(uint32_t& length);

private:
    template <typename T> bool GetOrdered(T& value);

    int32_t mRefCount = 0;
    bool mLittleEndian;
    cKJAutoRefCount<cIVXVariant> mUserData;
};
