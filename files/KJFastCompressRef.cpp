/*
 * Gives the shared stream writer and reader a plain function interface over untyped buffers,
 * passing lengths and results through unchanged.
 */
#include "files/KJFastCompressRef.h"

#include "files/internal/KJFastCompressDecoder.h"
#include "files/internal/KJFastCompressEncoder.h"

// Any non-zero `*quick` counts, so 2 selects the quick search here.
uint32_t encoderef(const void* in, uint32_t length, void* out, const int32_t* quick) {
    return nKJFastCompress::WriteStream(static_cast<const uint8_t*>(in), length, static_cast<uint8_t*>(out),
                                        quick != nullptr && *quick != 0);
}

int32_t decoderef(const void* stream, uint32_t streamLength, uint32_t* consumed, void* out,
                  uint32_t capacity) {
    return nKJFastCompress::ReadStream(static_cast<const uint8_t*>(stream), streamLength, consumed,
                                       static_cast<uint8_t*>(out), capacity);
}
