#pragma once

#include <cstdint>
#include <fstream>

#include "files/KJTextOStream.h"

class cIVXString;

// An output stream over a file, written as text or as bytes.
//
// In text mode every value is written as cKJTextOStream writes it. In binary mode the typed values
// and framework strings are written as cKJOStream writes them (in the stream's byte order; a string
// with its base-128 length), while SetKJCharStr writes a text's characters alone, without length or
// terminator. SetVoid writes the bytes unchanged in both modes. With flush after each text, the file
// is flushed after every SetKJCharStr.
//
// The path is a program path (DOS style, slashes accepted, letter case resolved against the disk).
// A file that cannot be opened leaves the stream in error: every write fails and GetError is true.
// Writes are true while the file has no error. The destructor closes the file. Created with count 0.
// Not locked.
class cKJOFStream : public cKJTextOStream {
public:
    static constexpr bool kTextMode = false;
    static constexpr bool kBinaryMode = true;
    static constexpr bool kFlushEachText = true;
    static constexpr bool kAppend = true;

    // Opens the file for writing: appended to when `append` is true, emptied otherwise. The byte order
    // (true: little-endian) matters in binary mode only.
    explicit cKJOFStream(const cIVXString& path, bool binary = kTextMode, bool littleEndian = kBigEndian,
                         bool flushEachText = false, bool append = false);
    explicit cKJOFStream(const char* path, bool binary = kTextMode, bool littleEndian = kBigEndian,
                         bool flushEachText = false, bool append = false);
    ~cKJOFStream() override;

    bool Flush() override;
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
    // A null text writes nothing.
    bool SetKJCharStr(const char* text) override;
    bool SetVXStr(const cIVXString& text) override;
    bool SetVoid(const void* bytes, uint32_t count) override;
    // True when the file has any error state.
    bool GetError() override;

private:
    std::ofstream mFile;
    bool mBinary;
    bool mFlushEachText;
};
