#pragma once

#include <cstdint>

#include "files/VXCompressor.h"
#include "framework/KJUnknownImplT.h"

// The fast back-reference compressor. Its blocks are the 4-byte little-endian total and a stream as
// written by encoderef (files/KJFastCompressRef.h). Created with count 0; QueryInterface answers ids 1 and
// cIVXCompressor::kIID. One thread at a time; the static members are reentrant.
class cKJFastCompression3 : public cKJUnknownImplT<cIVXCompressor> {
public:
    static constexpr uint32_t kCLSID = 0x035990A3;
    // isref's answer for a stream it accepts.
    static constexpr int32_t kIsStream = 100;

    cKJFastCompression3() = default;

    bool QueryInterface(uint32_t iid, void** out) override;

    // Uses the quick search when it is enabled. False (block length 0) for inputs above 16,777,215 bytes
    // or when the working tables can't be allocated.
    bool CompressData(const void* in, uint32_t length, void* out, uint32_t& blockLength) override;
    // Fails unless the block's stored total covers a stream header and lies within `blockLength`, and the
    // stream inside that total expands to exactly its header's length within `capacity`.
    bool DecompressData(const void* block, uint32_t blockLength, void* out, uint32_t capacity,
                        uint32_t& length) override;
    // length × 15 / 10 + 1024 in 32-bit arithmetic.
    uint32_t GetMaxLengthRequiredForCompressedData(uint32_t length) override;
    uint32_t GetLengthOfCompressedData(const void* block) override;
    uint32_t GetLengthOfDecompressedData(const void* block) override;
    // "0.90".
    void GetCompressionVersionString(cIVXString& version) override;

    // Selects the quick search for later CompressData calls (off when made).
    void EnableQuickCompression(bool quick) { mQuickCompression = quick; }
    // True when the block holds a whole stream header that isref accepts and both stored lengths are at
    // most 16 MiB. The stored total is not compared with `blockLength`; DecompressData does that.
    bool ValidateCompressedData(const void* block, uint32_t blockLength);

    // kIsStream when the stream starts 0x10 0xFB or 0x11 0xFB, else 0. Reads two bytes.
    static int32_t isref(const void* stream);
    // The header's uncompressed length: the 3 bytes at offset 2 when the stream starts 0x10 0xFB, else the
    // 3 bytes at offset 5 (after the flags 0x11 and their own 3 bytes).
    static uint32_t sizeref(const void* stream);
    // The stream writer: as encoderef, with the quick search when bit 0 of `*quick` is set.
    static uint32_t encoderef(const void* in, uint32_t length, void* out, const int32_t* quick);
    // The bounded stream reader: as the free decoderef.
    static int32_t decoderef(const void* stream, uint32_t streamLength, uint32_t* consumed, void* out,
                             uint32_t capacity);
    // The match search alone: writes the commands without the stream header. `out` must hold
    // length + length / 4 + 4 bytes. Returns the bytes written, or 0 when the tables can't be allocated.
    static uint32_t refpack(const void* in, uint32_t length, void* out, bool quick);

private:
    bool mQuickCompression = false;
};
