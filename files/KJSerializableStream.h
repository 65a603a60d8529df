#pragma once

#include <cstdint>
#include <memory>

#include "files/KJStream.h"

// The in-memory stream: writes append to an owned buffer, reads take bytes from a read position that
// starts at 0 (read position <= size <= allocated). When the buffer grows it at least doubles, with 128
// bytes of slack, so a long run of small writes costs linear time; it never shrinks before Shutdown.
//
// The error flag describes the latest read: a read that asks for more bytes than remain sets it and
// copies nothing, and the next read that succeeds clears it. A write that cannot get memory sets it as
// well. Writes report whether their bytes were appended.
//
// One reference count (that of the cKJOStream base) serves all three interfaces; the count starts at 0
// and Release destroys the stream at 0 or 1. The two stream bases keep their own user data, reached
// through AsIVXOStream and AsIVXIStream. Not locked.
class cKJSerializableStream : public cKJOStream, public cKJIStream, public cIVXSerializableStream {
public:
    // Little-endian.
    cKJSerializableStream();
    explicit cKJSerializableStream(bool littleEndian);
    ~cKJSerializableStream() override;

    // Ids cIVXSerializable::kIID and cIVXSerializableStream::kIID give the serialisable part; then the
    // answers of cKJOStream (1, cIVXOStream::kIID) and cKJIStream (cIVXIStream::kIID).
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // cIVXOStream.
    bool Flush() override;
    // Appends `count` bytes; nothing for a count of 0. False, with nothing appended, for null bytes with
    // a nonzero count and when the buffer cannot grow (error flag set).
    bool SetVoid(const void* bytes, uint32_t count) override;
    bool GetError() override;

    // cIVXIStream.
    bool Skip(uint32_t count) override;
    bool GetVoid(void* bytes, uint32_t count) override;

    // cIVXSerializable. Write puts the size as a 32-bit number (in the target's byte order) and the
    // bytes into `target`; false when the target refuses them. Read takes such a record from `source`: on
    // success the stream holds exactly those bytes (the buffer is grown to exactly the count when smaller,
    // never shrunk) and the read position stays, or moves back to the new end when it lay beyond it. When the
    // source runs out or memory cannot be had, Read returns false and the stream is left as it was (the error
    // flag set when memory was the reason).
    bool Write(cIVXOStream& target) const override;
    bool Read(cIVXIStream& source) override;
    // 0: the stream has no class id of its own.
    uint32_t GetVXCLSID() const override;

    cIVXOStream* AsIVXOStream() override;
    cIVXIStream* AsIVXIStream() override;
    bool Init(bool littleEndian) override;
    bool Shutdown() override;
    const uint8_t* GetDataStart() const override;
    uint32_t GetCurrentSize() const override;
    uint32_t GetAllocatedSize() const override;

    void SetError(bool error);

private:
    // Makes room for `count` more bytes. False (error flag set, buffer unchanged) when memory runs out
    // or the size would pass 32 bits.
    bool Grow(uint32_t count);
    // Moves the bytes in use into a new zero-filled buffer of `capacity` bytes.
    bool Reallocate(uint32_t capacity);

    uint32_t mSize = 0;
    uint32_t mAllocated = 0;
    uint32_t mReadPosition = 0;
    bool mError = false;
    std::unique_ptr<uint8_t[]> mBuffer;
};
