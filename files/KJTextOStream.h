#pragma once

#include <cstdint>

#include "files/KJStream.h"

// An output stream that writes every value as text and leaves the output of the text to the subclass
// (Flush and SetKJCharStr). Signed integers are written with "%d" ("%lld" for 64 bits), unsigned ones
// with "%u" ("%llu"), floats with "%g", in the C locale; no separators go between values. A framework
// string is written as its characters, without a length. SetVoid writes a hex dump: "\nHEXDUMP:\n",
// each byte as two lower-case digits and a blank, a line break after every 25 bytes and one at the end.
//
// Every write returns the result of the SetKJCharStr calls it made (a dump stops at the first one that
// fails). The base keeps no error state: GetError is false unless a subclass says otherwise.
// Little-endian by default, which matters only to subclasses that also write bytes. Not locked.
class cKJTextOStream : public cKJOStream {
public:
    cKJTextOStream();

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
    bool SetKJCharStr(const char* text) override = 0;
    bool SetVXStr(const cIVXString& text) override;
    bool SetVoid(const void* bytes, uint32_t count) override;
    bool GetError() override;

private:
    __attribute__((format(printf, 2, 3))) bool SetFormatted(const char* format, ...);
};
