/*
 * Reads and writes PNG through libpng. Opening parses the header into a libpng pair kept in the
 * instance, and info answers from that pair. Read builds a second pair and starts at the first
 * byte again, because the first has already consumed the header. Pixels outside are palette
 * indices or alpha, red, green, blue, and are converted to and from PNG's own order. Errors inside
 * libpng, or raised here with png_error, jump to the setjmp of the running function, which frees
 * what it holds.
 */
#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "imagelib/internal/PixovCodecs.h"
#include "imagelib/internal/PixovConvert.h"
#include "imagelib/internal/PixovStreamReader.h"

// Codec 4 over libpng 1.6: custom stream functions over the codec streams, the library's memory from
// galloc and gfree, and user limits so that a header cannot ask for an absurd image.

namespace {

constexpr uint32_t kPngSignature = 0x00504E47;
// Allows 1048576 pixels a side. Two such sides would still be far too many pixels, so SizeAllowed
// checks the product separately.
constexpr uint32_t kMaxSide = 1u << 20;
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedChunks = 128;
constexpr double kMetresPerInch = 0.0254;

// Both pointers belong together and are destroyed in one call. PNG_open keeps its pair on the heap
// for the instance, while PNG_read has one on the stack.
struct sPngRead {
    png_structp png;
    png_infop info;
};

png_voidp PngAlloc(png_structp, png_alloc_size_t size) {
    return galloc(size);
}
void PngFree(png_structp, png_voidp block) {
    gfree(block);
}

// libpng relies on this function not returning. The message is dropped, so callers see just a
// failed result.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep data, size_t length) {
    auto* stream = static_cast<GSTREAM*>(png_get_io_ptr(png));
    // The stream functions take a signed 32-bit count, so a larger request is refused before the
    // cast. A short read is an error too, as libpng expects every byte it asked for.
    if (length > 0x7FFFFFFF ||
        gread(stream, data, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        png_error(png, "Read Error");
    }
}

// Reads through a buffer of the codec's own: libpng asks for chunk headers and CRCs a few bytes at a time.
void PngReadBuffered(png_structp png, png_bytep data, size_t length) {
    // Here the io pointer is a cStreamReader and not a stream. This function and that pointer have
    // to be set together in png_set_read_fn.
    auto* reader = static_cast<nPixov::cStreamReader*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF || !reader->Read(data, static_cast<uint32_t>(length))) {
        png_error(png, "Read Error");
    }
}

void PngWriteData(png_structp png, png_bytep data, size_t length) {
    auto* stream = static_cast<GSTREAM*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF ||
        gwrite(stream, data, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        png_error(png, "Write Error");
    }
}

// An empty function is passed instead of null, for which libpng would install its own flush and
// treat the io pointer as a C FILE.
void PngFlush(png_structp) {}

// Ancillary chunks the codec does not use; compressed text and profiles could otherwise make libpng
// inflate megabytes per chunk of a hostile file.
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0sCAL\0sBIT\0sPLT\0"
    "sRGB\0tEXt\0tIME\0zTXt\0";

void ApplyLimits(png_structp png) {
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
}

void IgnoreUnusedChunks(png_structp png) {
    // A count of zero sets the rule for chunks libpng does not know. The second call adds the
    // named ones, which it would otherwise parse.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    // Each name takes five bytes, four letters and a zero. The array has 81 bytes with the
    // literal's own final zero, so (81 - 1) / 5 gives 16 names. Chunks that PNG_info uses, such as
    // tRNS and pHYs, must stay off the list.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                                (sizeof(kIgnoredChunks) - 1) / 5);
}

// Makes a read pair over the stream; null when libpng cannot.
bool MakeReadPair(GSTREAM* stream, sPngRead& pair) {
    pair.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr,
                                        PngAlloc, PngFree);
    if (pair.png == nullptr) {
        return false;
    }
    pair.info = png_create_info_struct(pair.png);
    if (pair.info == nullptr) {
        png_destroy_read_struct(&pair.png, nullptr, nullptr);
        return false;
    }
    ApplyLimits(pair.png);
    IgnoreUnusedChunks(pair.png);
    png_set_read_fn(pair.png, stream, PngReadData);
    return true;
}

bool SizeAllowed(png_structp png, png_infop info) {
    // Two sides of 2^20 multiply to 2^40, which would wrap in 32 bits.
    return uint64_t{png_get_image_width(png, info)} * png_get_image_height(png, info) <= kPixovMaxPixels;
}

GCODECINFO* PNG_about() {
    return nPixov::MakeAbout({kPngSignature,
                              0xD7,
                              0xC5,
                              0,
                              0,
                              100,
                              kPngSignature,
                              0,
                              {".png"},
                              "1.10",
                              "PNG",
                              "PNG",
                              "Portable Network Graphics"});
}

int32_t PNG_is(GSTREAM* stream) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t head[8] = {};
    if (!gseek(stream, 0)) {
        return 0;
    }
    // All eight signature bytes score 100. The first four alone score 50, which covers a file
    // whose line-ending bytes were altered and one that stops after four to seven bytes.
    const int32_t got = gread(stream, head, 8);
    if (got >= 4 && std::memcmp(head, kSignature, 4) == 0) {
        return got == 8 && std::memcmp(head, kSignature, 8) == 0 ? 100 : 50;
    }
    return 0;
}

int32_t PNG_open(GINSTANCE** instance, GSTREAM* stream, const char*, bool) {
    if (instance == nullptr) {
        return 0;
    }
    auto* pair = static_cast<sPngRead*>(galloc(sizeof(sPngRead)));
    if (pair == nullptr) {
        return 0;
    }
    if (!MakeReadPair(stream, *pair)) {
        gfree(pair);
        return 0;
    }
    // From here libpng errors arrive in this branch. The heap pointer was set before setjmp and is
    // not changed afterwards, so it is still valid after a jump.
    if (setjmp(png_jmpbuf(pair->png)) != 0) {
        png_destroy_read_struct(&pair->png, &pair->info, nullptr);
        gfree(pair);
        return 0;
    }
    if (!gseek(stream, 0)) {
        png_error(pair->png, "Read Error");
    }
    // Parses up to the start of the image data, which gives PNG_info all it needs but leaves the
    // stream past the header.
    png_read_info(pair->png, pair->info);
    if (!SizeAllowed(pair->png, pair->info)) {
        png_error(pair->png, "Image too large");
    }
    // Made last, so that no error jump can happen while an instance exists that the error branch
    // does not free.
    GINSTANCE* made = nPixov::MakeInstance(kPngSignature, stream);
    if (made == nullptr) {
        png_error(pair->png, "Out of memory");
    }
    // Ownership of the pair passes to the instance, and PNG_close releases it. The caller's
    // pointer is written on success and left alone on failure.
    made->codecData = pair;
    *instance = made;
    return 1;
}

// Works from the header stored by PNG_open and does not touch the stream, so it can be called
// repeatedly. The caller receives a new record each time.
GINFO* PNG_info(GINSTANCE* instance, int32_t) {
    if (instance == nullptr || instance->codecData == nullptr) {
        return nullptr;
    }
    auto* pair = static_cast<sPngRead*>(instance->codecData);
    png_structp png = pair->png;
    png_infop pngInfo = pair->info;
    const int colorType = png_get_color_type(png, pngInfo);
    const uint32_t bitDepth = png_get_bit_depth(png, pngInfo);
    uint32_t sourceDepth = 0;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        // Grey of 16 bits counts as 8, because PNG_read strips the low byte. Grey with alpha falls
        // to the default case and is reported as 32.
        sourceDepth = std::min<uint32_t>(bitDepth, 8);
        break;
    case PNG_COLOR_TYPE_RGB:
        sourceDepth = 24;
        break;
    default:
        sourceDepth = 32;
        break;
    }
    // Palette colours have 8 bits a channel whatever the size of the indices. In other files this
    // is the stored depth, so a 16-bit file reports 16 although its pixels are delivered with 8.
    const uint32_t channelBits = colorType == PNG_COLOR_TYPE_PALETTE ? 8 : bitDepth;
    GINFO* info = nPixov::MakeInfo(kPngSignature);
    if (info == nullptr) {
        return nullptr;
    }
    info->width = static_cast<int32_t>(png_get_image_width(png, pngInfo));
    info->height = static_cast<int32_t>(png_get_image_height(png, pngInfo));
    info->quality = 100;
    info->alphaBits = (colorType & PNG_COLOR_MASK_ALPHA) != 0 ? channelBits : 0;
    info->redBits = info->greenBits = info->blueBits = channelBits;
    info->sourceDepth = sourceDepth;
    info->bitsPerPixel = sourceDepth > 8 ? 32 : 8;
    // 2835 pixels per metre give about 72.01 per inch. Without a density in metres libpng returns
    // 0, and so does this.
    info->dotsPerInch = static_cast<float>(png_get_x_pixels_per_meter(png, pngInfo) * kMetresPerInch);
    if (sourceDepth <= 8 && colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(png, pngInfo, &palette, &count) == 0 || count <= 0) {
            gfree(info);
            return nullptr;
        }
        count = std::min(count, 256);
        info->colorCount = static_cast<uint32_t>(count);
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        const bool transparency =
            png_get_tRNS(png, pngInfo, &alphas, &alphaCount, nullptr) != 0 && alphas != nullptr;
        if (transparency) {
            info->alphaBits = 8;
        }
        for (int i = 0; i < count; ++i) {
            // The transparency chunk may be shorter than the palette, and entries past its end are
            // opaque: with 3 alphas for 5 colours, entries 3 and 4 get 255.
            info->palette[i][0] = transparency && i < alphaCount ? alphas[i] : 255;
            info->palette[i][1] = palette[i].red;
            info->palette[i][2] = palette[i].green;
            info->palette[i][3] = palette[i].blue;
        }
    } else if (sourceDepth <= 8) {
        // Builds evenly spaced greys, since PNG_read delivers the raw samples as indices. Depth 2
        // gives 0, 85, 170 and 255. The depth is at least 1, so the divisor is not zero.
        const uint32_t count = 1u << sourceDepth;
        info->colorCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            info->palette[i][0] = 255;
            const auto level = static_cast<uint8_t>(255 * i / (count - 1));
            info->palette[i][1] = info->palette[i][2] = info->palette[i][3] = level;
        }
    }
    return info;
}

int32_t PNG_read(GINSTANCE* instance, GINFO* info, uint8_t* pixels, int32_t pitch) {
    if (instance == nullptr || info == nullptr || pixels == nullptr) {
        return 0;
    }
    sPngRead pair{};
    if (!MakeReadPair(instance->stream, pair)) {
        return 0;
    }
    // Both are assigned after setjmp and freed in its branch, so they are volatile to keep their
    // values across a jump.
    png_bytep* volatile rows = nullptr;
    png_bytep volatile line = nullptr;
    // Constructed before setjmp, so it exists on both ways out and no jump passes over its
    // destructor.
    nPixov::cStreamReader reader(instance->stream);
    if (setjmp(png_jmpbuf(pair.png)) != 0) {
        png_destroy_read_struct(&pair.png, &pair.info, nullptr);
        gfree(rows);
        gfree(line);
        return 0;
    }
    if (!gseek(instance->stream, 0)) {
        png_error(pair.png, "Read Error");
    }
    // Replaces the unbuffered reader set by MakeReadPair. This has to happen before the first byte
    // is read, or bytes would be taken through two different paths.
    png_set_read_fn(pair.png, &reader, PngReadBuffered);
    png_read_info(pair.png, pair.info);
    const png_uint_32 width = png_get_image_width(pair.png, pair.info);
    const png_uint_32 height = png_get_image_height(pair.png, pair.info);
    // The caller's rows are sized by its record; a record for another image cannot be filled.
    if (!SizeAllowed(pair.png, pair.info) || width != static_cast<png_uint_32>(info->width) ||
        height != static_cast<png_uint_32>(info->height)) {
        png_error(pair.png, "Record does not match the image");
    }
    const int colorType = png_get_color_type(pair.png, pair.info);
    png_set_strip_16(pair.png);
    // Spreads samples of 1, 2 or 4 bits to one byte each without scaling them. The 2-bit byte 0xE4
    // becomes 3, 2, 1, 0, which index the palette made by PNG_info.
    png_set_packing(pair.png);
    // Turns grey with alpha into four channels, so that the code below treats it like RGB with
    // alpha.
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(pair.png);
    }
    const bool wide = info->bitsPerPixel == 32;
    const bool interlaced = png_get_interlace_type(pair.png, pair.info) != PNG_INTERLACE_NONE;
    // A row that is not interlaced is complete after one read, so a single line buffer is enough.
    // Interlaced images need all rows at hand over several passes.
    if (wide && !interlaced) {
        if (colorType != PNG_COLOR_TYPE_RGB && (colorType & PNG_COLOR_MASK_ALPHA) == 0) {
            png_error(pair.png, "Record does not match the image");
        }
        // Rows come one at a time and are widened here, faster than libpng's own filler and swap.
        png_read_update_info(pair.png, pair.info);
        const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
        // Confirms the effect of the transformations before the buffer is sized: 100 pixels must
        // take 300 bytes as RGB or 400 with alpha. Any other layout would overrun the line or be
        // misread.
        if (png_get_rowbytes(pair.png, pair.info) != size_t{width} * (alpha ? 4 : 3)) {
            png_error(pair.png, "Unexpected row layout");
        }
        line = static_cast<png_bytep>(galloc(size_t{width} * (alpha ? 4 : 3)));
        if (line == nullptr) {
            png_error(pair.png, "Out of memory");
        }
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(pair.png, line, nullptr);
            uint8_t* out = pixels + static_cast<int64_t>(pitch) * y;
            if (alpha) {
                nPixov::ConvertRgbaToArgb(line, out, static_cast<int32_t>(width));
            } else {
                nPixov::ConvertRgbToArgb(line, out, static_cast<int32_t>(width));
            }
        }
        // Reading stops after the last row, so chunks that follow the image data are not examined.
        png_destroy_read_struct(&pair.png, &pair.info, nullptr);
        gfree(line);
        return 1;
    }
    if (wide) {
        // Interlaced images: libpng delivers alpha, red, green, blue itself: RGB gets an opaque alpha in
        // front, RGB with alpha has its alpha moved to the front.
        if (colorType == PNG_COLOR_TYPE_RGB) {
            png_set_filler(pair.png, 0xFF, PNG_FILLER_BEFORE);
        } else if ((colorType & PNG_COLOR_MASK_ALPHA) != 0) {
            png_set_swap_alpha(pair.png);
        } else {
            png_error(pair.png, "Record does not match the image");
        }
    } else if (colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_PALETTE) {
        png_error(pair.png, "Record does not match the image");
    }
    // Makes png_read_image run all the passes of an interlaced file. It must precede
    // png_read_update_info, which fixes the row format.
    png_set_interlace_handling(pair.png);
    png_read_update_info(pair.png, pair.info);
    // libpng is about to write straight into the caller's rows, so they must need exactly four
    // bytes a pixel, or one for indices.
    if (png_get_rowbytes(pair.png, pair.info) != size_t{width} * (wide ? 4 : 1)) {
        png_error(pair.png, "Unexpected row layout");
    }
    // A table of row addresses is needed because interlaced passes return to the same rows. It
    // holds pointers into the caller's memory, so freeing it leaves the pixels alone.
    rows = static_cast<png_bytep*>(galloc(sizeof(png_bytep) * height));
    if (rows == nullptr) {
        png_error(pair.png, "Out of memory");
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = pixels + static_cast<int64_t>(pitch) * y;
    }
    png_read_image(pair.png, rows);
    png_destroy_read_struct(&pair.png, &pair.info, nullptr);
    gfree(rows);
    return 1;
}

int32_t PNG_close(GINSTANCE* instance) {
    if (instance == nullptr) {
        return 0;
    }
    // The pair has to be released before the instance that points to it.
    if (auto* pair = static_cast<sPngRead*>(instance->codecData)) {
        png_destroy_read_struct(&pair->png, &pair->info, nullptr);
        gfree(pair);
    }
    return nPixov::FreeInstance(instance);
}

int32_t PNG_wopen(GINSTANCE** instance, GSTREAM* stream, const char*, int32_t) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = nPixov::MakeInstance(kPngSignature, stream);
    return *instance != nullptr ? 1 : 0;
}

// Looks at the counted entries, at most 256, and compares red, green and blue; alpha plays no
// part. An empty palette counts as grey.
bool IsGrayPalette(const GINFO& info) {
    for (uint32_t i = 0; i < std::min<uint32_t>(info.colorCount, 256); ++i) {
        if (info.palette[i][1] != info.palette[i][2] || info.palette[i][2] != info.palette[i][3]) {
            return false;
        }
    }
    return true;
}

// True when the grey of every palette entry is a level of a gray image of `bitDepth` bits.
bool GreysFitDepth(const GINFO& info, int bitDepth) {
    // A grey fits if it is a whole step of 255 / top. At depth 2, top is 3: 85 * 3 leaves no
    // remainder and fits, while 128 * 3 = 384 leaves 129 and does not. At depth 8 every grey fits.
    const uint32_t top = (1u << bitDepth) - 1;
    for (uint32_t i = 0; i < std::min<uint32_t>(info.colorCount, 256); ++i) {
        if (info.palette[i][2] * top % 255 != 0) {
            return false;
        }
    }
    return true;
}

int32_t PNG_write(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    // An instance takes one image. Refusals here leave the counter alone, so the caller may try
    // again with a corrected record.
    if (instance == nullptr || info == nullptr || pixels == nullptr || instance->framesWritten != 0 ||
        info->width <= 0 || info->height <= 0 || (info->bitsPerPixel != 8 && info->bitsPerPixel != 32)) {
        return 0;
    }
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr,
                                                PngAlloc, PngFree);
    if (png == nullptr) {
        instance->framesWritten = 1;
        return 0;
    }
    png_infop pngInfo = png_create_info_struct(png);
    if (pngInfo == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        instance->framesWritten = 1;
        return 0;
    }
    png_bytep volatile row = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &pngInfo);
        gfree(row);
        // Marked as written even after a failure, because part of the file may already be in the
        // stream and a second attempt would append to it.
        instance->framesWritten = 1;
        return 0;
    }
    ApplyLimits(png);
    png_set_write_fn(png, instance->stream, PngWriteData, PngFlush);

    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    const bool alpha = info->alphaBits != 0;
    const uint32_t colorCount = std::min<uint32_t>(info->colorCount, 256);
    if (info->bitsPerPixel == 32) {
        colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    } else {
        // Rounds up to a depth that PNG allows: 3 becomes 4, and anything above 4 becomes 8. A
        // source depth of 0 gives 4.
        bitDepth = info->sourceDepth == 1 ? 1 : info->sourceDepth == 2 ? 2 : info->sourceDepth > 4 ? 8 : 4;
        if (IsGrayPalette(*info)) {
            colorType = alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
            // Greys between the levels of the image's depth need the full 8 bits to keep their values.
            if (alpha || !GreysFitDepth(*info, bitDepth)) {
                bitDepth = 8;
            }
        } else {
            colorType = PNG_COLOR_TYPE_PALETTE;
        }
    }
    png_set_IHDR(png, pngInfo, static_cast<png_uint_32>(info->width), static_cast<png_uint_32>(info->height),
                 bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        png_byte alphas[256];
        for (uint32_t i = 0; i < colorCount; ++i) {
            palette[i].red = info->palette[i][1];
            palette[i].green = info->palette[i][2];
            palette[i].blue = info->palette[i][3];
            alphas[i] = info->palette[i][0];
        }
        // libpng copies the colours and alphas, so the local arrays may go out of scope before the
        // header is written.
        png_set_PLTE(png, pngInfo, palette, static_cast<int>(colorCount));
        if (alpha) {
            png_set_tRNS(png, pngInfo, alphas, static_cast<int>(colorCount), nullptr);
        }
    }
    if (info->dotsPerInch != 0.0f) {
        // Converts to pixels per metre and rounds to nearest: 72 / 0.0254 + 0.5 is about 2835.1
        // and is stored as 2835. The clamp turns negative values into 0 and keeps the result
        // within PNG's 31-bit range.
        const double perMetre = std::clamp(info->dotsPerInch / kMetresPerInch + 0.5, 0.0, 2147483647.0);
        png_set_pHYs(png, pngInfo, static_cast<png_uint_32>(perMetre), static_cast<png_uint_32>(perMetre),
                     PNG_RESOLUTION_METER);
    }
    png_write_info(png, pngInfo);
    // The loop below stores one byte for each sample. With packing on, libpng joins them, so 10
    // pixels at depth 1 take 2 bytes in the file.
    if (bitDepth < 8) {
        png_set_packing(png);
    }
    const int channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : colorType == PNG_COLOR_TYPE_RGB        ? 3
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
    // One row at a byte a sample, which is large enough for the lower depths too.
    row = static_cast<png_bytep>(galloc(static_cast<size_t>(info->width) * channels));
    if (row == nullptr) {
        png_error(png, "Out of memory");
    }
    // The largest sample at the file's depth. For depth 4 it is 15, and a grey of 119 becomes (119
    // * 15 + 127) / 255 = 7, where the 127 rounds to nearest.
    const uint32_t top = (1u << bitDepth) - 1;
    for (int32_t y = 0; y < info->height; ++y) {
        const uint8_t* source = pixels + static_cast<int64_t>(pitch) * y;
        png_bytep out = row;
        for (int32_t x = 0; x < info->width; ++x) {
            if (info->bitsPerPixel == 32) {
                const uint8_t* p = source + x * 4;
                *out++ = p[1];
                *out++ = p[2];
                *out++ = p[3];
                // PNG stores alpha after the colours, whereas the source pixel has it first.
                if (channels == 4) {
                    *out++ = p[0];
                }
            } else if (colorType == PNG_COLOR_TYPE_PALETTE) {
                *out++ = source[x];
            } else {
                // The entry's grey as a sample of the file's depth (libpng packs the low bits).
                const uint32_t grey = info->palette[source[x]][2];
                *out++ = static_cast<png_byte>((grey * top + 127) / 255);
                if (channels == 2) {
                    *out++ = info->palette[source[x]][0];
                }
            }
        }
        png_write_row(png, row);
    }
    // Writes the closing chunk and can still raise an error, so the row and the writer are
    // released after it.
    png_write_end(png, pngInfo);
    png_destroy_write_struct(&png, &pngInfo);
    gfree(row);
    instance->framesWritten = 1;
    return 1;
}

// PNG_write destroys its libpng writer itself, so no codec data remains to be released here,
// unlike in PNG_close.
int32_t PNG_wclose(GINSTANCE* instance) {
    return nPixov::FreeInstance(instance);
}

} // namespace

const sPixovCodec kPixovCodecPNG = {PNG_about, PNG_is,    PNG_open,  PNG_info,  PNG_read,
                                    PNG_close, PNG_wopen, PNG_write, PNG_wclose};
