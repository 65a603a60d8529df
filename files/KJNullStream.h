#pragma once

#include <cstdint>

#include "files/KJStream.h"

// An output stream that accepts and discards everything: every write succeeds and produces nothing, and
// it is never in error. Big-endian, as it has no bytes to order. Created with count 0.
class cKJNullOStream : public cKJOStream {
public:
    cKJNullOStream();

    bool Flush() override;
    bool SetVoid(const void* bytes, uint32_t count) override;
    bool GetError() override;
};

// An input stream without data: every read fails, leaves its destination untouched (strings read as
// empty) and puts the stream in error for good. Created with count 0.
class cKJNullIStream : public cKJIStream {
public:
    cKJNullIStream();

    bool Skip(uint32_t count) override;
    bool GetVoid(void* bytes, uint32_t count) override;
    bool GetError() override;

private:
    bool mError = false;
};
