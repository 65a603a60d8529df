#pragma once

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "imagelib/Pixov.h"

namespace nPixov {

constexpr int kJpegStreamBufferSize = 4096;

// libjpeg source and destination managers over a codec stream. Named apart from libjpeg's own
// jpeg_stdio_src and jpeg_stdio_dest so that neither shadows the other.
//
// The source makes its manager and 4096-byte buffer once per decompressor from the permanent pool and
// empties it at every call. A stream that ends early warns (JWRN_JPEG_EOF) and supplies an end-of-image
// marker, so a cut file decodes as far as its data goes; an empty stream is error JERR_INPUT_EMPTY.
// The destination writes whole 4096-byte buffers and the rest at the end; a short write is error
// JERR_FILE_WRITE. Errors go through the compressor's or decompressor's error manager.
void PixovJpegStreamSource(j_decompress_ptr decompressor, GSTREAM* stream);
void PixovJpegStreamDest(j_compress_ptr compressor, GSTREAM* stream);

} // namespace nPixov
