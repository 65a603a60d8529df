#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXIStream;
class cIVXOStream;
class cIVXString;
class cIVXVariant;

// An object that writes itself to an output stream and reads itself back from an input stream.
class cIVXSerializable : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE4FDA3D4;

    virtual bool Write(cIVXOStream& stream) const = 0;
    virtual bool Read(cIVXIStream& stream) = 0;
    // The class id the object is made from; 0 when it has none.
    virtual uint32_t GetVXCLSID() const = 0;

protected:
    ~cIVXSerializable() = default;
};

// Writes typed values as bytes. Multi-byte values go out in the stream's byte order (little-endian unless
// the stream was made otherwise); single bytes, SetVoid data and string bytes are never reordered. Strings
// are their length in base-128 groups (least significant group first, bit 7 set when another byte follows)
// followed by their bytes, without terminator.
//
// Every write returns true on success. GetError is true while the stream is in an error state. The user
// data is a variant the stream holds a reference to for its users and never writes; GetUserData hands it
// out without a reference. Streams are not locked: one thread at a time uses a stream.
class cIVXOStream : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC51B11CB;

    virtual bool Flush() = 0;
    virtual bool SetSint8(int8_t value) = 0;
    virtual bool SetUint8(uint8_t value) = 0;
    virtual bool SetSint16(int16_t value) = 0;
    virtual bool SetUint16(uint16_t value) = 0;
    virtual bool SetSint32(int32_t value) = 0;
    virtual bool SetUint32(uint32_t value) = 0;
    virtual bool SetSint64(int64_t value) = 0;
    virtual bool SetUint64(uint64_t value) = 0;
    virtual bool SetFloat32(float value) = 0;
    virtual bool SetFloat64(double value) = 0;
    // A NUL-terminated text.
    virtual bool SetKJCharStr(const char* text) = 0;
    virtual bool SetVXStr(const cIVXString& text) = 0;
    // Whatever the object's Write writes to this stream.
    virtual bool SetVXSerializable(const cIVXSerializable& object) = 0;
    virtual bool SetVoid(const void* bytes, uint32_t count) = 0;
    virtual bool GetError() = 0;
    virtual void SetUserData(cIVXVariant* userData) = 0;
    virtual cIVXVariant* GetUserData() = 0;

protected:
    ~cIVXOStream() = default;
};

// Reads what a cIVXOStream of the same byte order wrote. Every read returns true on success; a failed
// read leaves its destination as it was, except where an operation says otherwise. Not locked.
class cIVXIStream : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x051B11BD;

    // Passes over `count` bytes.
    virtual bool Skip(uint32_t count) = 0;
    virtual bool GetSint8(int8_t& value) = 0;
    virtual bool GetUint8(uint8_t& value) = 0;
    virtual bool GetSint16(int16_t& value) = 0;
    virtual bool GetUint16(uint16_t& value) = 0;
    virtual bool GetSint32(int32_t& value) = 0;
    virtual bool GetUint32(uint32_t& value) = 0;
    virtual bool GetSint64(int64_t& value) = 0;
    virtual bool GetUint64(uint64_t& value) = 0;
    virtual bool GetFloat32(float& value) = 0;
    virtual bool GetFloat64(double& value) = 0;
    // Reads a string into `buffer`, which must hold `capacity` + 1 bytes: at most `capacity` bytes of it
    // and a terminating NUL; the rest of a longer string is passed over. An unreadable string leaves an
    // empty text.
    virtual bool GetKJCharStr(char* buffer, uint32_t capacity) = 0;
    // Empties `text` first, then appends the string; a string that cannot be read whole leaves it empty.
    virtual bool GetVXStr(cIVXString& text) = 0;
    // Whatever the object's Read reads from this stream.
    virtual bool GetVXSerializable(cIVXSerializable& object) = 0;
    virtual bool GetVoid(void* bytes, uint32_t count) = 0;
    virtual bool GetError() = 0;
    virtual void SetUserData(cIVXVariant* userData) = 0;
    virtual cIVXVariant* GetUserData() = 0;

protected:
    ~cIVXIStream() = default;
};

// A growable in-memory stream that is an output stream, an input stream and a serialisable object at
// once. Writes append at the end; reads start at the beginning and move a read position. Its own Write
// puts a 32-bit byte count and the bytes into another stream, and Read takes them back.
class cIVXSerializableStream : public cIVXSerializable {
public:
    static constexpr uint32_t kIID = 0x853D26DE;

    // The same object under its stream interfaces, borrowed (no reference added).
    virtual cIVXOStream* AsIVXOStream() = 0;
    virtual cIVXIStream* AsIVXIStream() = 0;
    // Sets the byte order (true: little-endian) while the stream holds no buffer yet; afterwards the
    // order stays as it was. True.
    virtual bool Init(bool littleEndian) = 0;
    // Frees the buffer and empties the stream. True.
    virtual bool Shutdown() = 0;
    // The bytes written so far, GetCurrentSize of them; null before the first write. Valid until the
    // next write, Read or Shutdown.
    virtual const uint8_t* GetDataStart() const = 0;
    virtual uint32_t GetCurrentSize() const = 0;
    virtual uint32_t GetAllocatedSize() const = 0;
    virtual bool GetError() = 0;

protected:
    ~cIVXSerializableStream() = default;
};
