#pragma once

#include <cstdint>
#include <fstream>

#include "files/KJStream.h"

class cIVXString;

// An input stream over a file, read as text or as bytes.
//
// In binary mode every read is the cKJIStream one over the file's bytes. In text mode:
// - GetSint8 and GetUint8 give the next character;
// - the 16- and 32-bit integers and the floats are numbers written as text, read from the current
//   position without passing over white space first (a blank before a number makes the read fail);
// - GetSint64 takes a first character "+", "-" or a digit, then further characters whatever they are
//   until 21 are held or the file ends, and converts the number they begin with; any other first
//   character gives 0 and reads nothing more. GetUint64 is the same with "+" or a digit first;
// - GetKJCharStr reads up to capacity - 1 characters, stopping before a zero character, and terminates
//   them; GetVXStr reads up to a zero character (which it consumes) or the end of the file.
// A text read is true when it succeeded; a read that finds no number fails and leaves its value. Skip
// passes over up to `count` characters. GetVoid reads bytes unchanged in both modes; when the file
// ends first it fails, with part of the bytes possibly in the destination.
//
// The path is a program path (DOS style, slashes accepted, letter case resolved against the disk).
// A file that cannot be opened leaves the stream in error: every read fails. GetError is true when
// the file has any error state, which includes having reached its end. Created with count 0. Not
// locked.
class cKJIFStream : public cKJIStream {
public:
    static constexpr bool kTextMode = false;
    static constexpr bool kBinaryMode = true;

    // The byte order (true: little-endian) matters in binary mode only.
    explicit cKJIFStream(const cIVXString& path, bool binary = kTextMode, bool littleEndian = kBigEndian);
    explicit cKJIFStream(const char* path, bool binary = kTextMode, bool littleEndian = kBigEndian);
    ~cKJIFStream() override;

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
    bool GetVoid(void* bytes, uint32_t count) override;
    bool GetError() override;

private:
    template <typename T> bool GetCharacter(T& value);
    template <typename T> bool GetNumberText(T& value);
    // The characters of a 64-bit number for GetSint64 and GetUint64, NUL-terminated in `held`; false
    // when no character could be read, `started` false when the first one begins no number.
    bool GatherNumberText(bool allowMinus, char* held, bool& started);

    std::ifstream mFile;
    bool mBinary;
};
