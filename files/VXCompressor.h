#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXString;

// A block compressor. A block is its own total length (4 bytes, little-endian, counting these 4 bytes)
// followed by the compressed stream. Compressors are not locked: one thread at a time uses one.
class cIVXCompressor : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8359908E;

    // Writes the whole block for `length` bytes of `in` into `out`, which holds at least
    // GetMaxLengthRequiredForCompressedData(length) bytes, and stores the block length into `blockLength`.
    // False, with `blockLength` set to 0, when the data can't be compressed.
    virtual bool CompressData(const void* in, uint32_t length, void* out, uint32_t& blockLength) = 0;
    // Expands the block of `blockLength` bytes into `out`, which holds `capacity` bytes, and stores the
    // uncompressed length into `length`. False, with `length` untouched, when the block is damaged or
    // doesn't fit.
    virtual bool DecompressData(const void* block, uint32_t blockLength, void* out, uint32_t capacity,
                                uint32_t& length) = 0;
    // The output size to allocate for compressing `length` bytes.
    virtual uint32_t GetMaxLengthRequiredForCompressedData(uint32_t length) = 0;
    // The total stored at the start of a block (at least 4 readable bytes).
    virtual uint32_t GetLengthOfCompressedData(const void* block) = 0;
    // The uncompressed length stored in a block's stream header (the whole header must be readable).
    virtual uint32_t GetLengthOfDecompressedData(const void* block) = 0;
    virtual void GetCompressionVersionString(cIVXString& version) = 0;

protected:
    ~cIVXCompressor() = default;
};
