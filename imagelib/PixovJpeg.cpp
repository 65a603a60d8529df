/*
 * Reads and writes JPEG through libjpeg for the codec table at the end. Info and read each build a
 * decompressor, parse the header from the start of the stream and destroy it again, so only the
 * stream is carried between calls. Writing picks a layout from the record, then converts and
 * compresses row by row. A fatal libjpeg error jumps back to the setjmp of the running function,
 * which releases the libjpeg object and the row buffer. A shared flag, cleared before each header
 * read and set by the APP13 handler, tells four-channel alpha files from CMYK ones.
 */
#include "imagelib/internal/PixovJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "imagelib/internal/PixovCodecs.h"
#include "imagelib/internal/PixovJpegStreams.h"

namespace nPixov {

// Holds the result of the latest header read: ReadHeader clears it and JPGmarkerparser sets it.
// Callers use it before another header is read, since that would overwrite it.
bool gJpegAlphaMarker = false;

namespace {

constexpr char kAlphaMarkerText[] = "PIXOVARGB";
// Leaves out the terminating zero of the text, which is neither written to the file nor compared.
constexpr int kAlphaMarkerLength = 9;

// Fatal errors return to the codec entry point that set the jump.
struct sJpegError {
    // Has to stay the first member: libjpeg hands back a pointer to this base, and ErrorExit casts
    // it to the whole structure to reach the jump buffer.
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg relies on this handler not returning. The jump lands in the function that called setjmp,
// which must still be running, and setjmp there then yields 1.
[[noreturn]] void ErrorExit(j_common_ptr common) {
    longjmp(reinterpret_cast<sJpegError*>(common->err)->jump, 1);
}

// Drops libjpeg's texts while reading. Compress keeps the standard output function instead.
void QuietMessage(j_common_ptr) {}

// Hostile progressive files can hold thousands of tiny scans; stop them early.
void ScanLimit(j_common_ptr common) {
    if (common->is_decompressor) {
        auto* decompressor = reinterpret_cast<j_decompress_ptr>(common);
        if (decompressor->input_scan_number > kJpegMaxScans) {
            common->err->msg_code = JERR_NOT_COMPILED;
            (*common->err->error_exit)(common);
        }
    }
}

// Reads one byte through the source; false when the source cannot give one.
bool NextByte(j_decompress_ptr decompressor, uint8_t& value) {
    jpeg_source_mgr* source = decompressor->src;
    // An empty buffer is refilled through the source's own callback. FillInputBuffer returns TRUE
    // whenever it returns, because it supplies an end marker when the data runs out.
    if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(decompressor)) {
        return false;
    }
    // Pointer and count have to move together, as libjpeg goes on parsing from exactly this
    // position once the handler returns.
    value = *source->next_input_byte++;
    --source->bytes_in_buffer;
    return true;
}

// The APP13 handler: notes the alpha marker and passes over the rest of the segment.
boolean JPGmarkerparser(j_decompress_ptr decompressor) {
    uint8_t high = 0;
    uint8_t low = 0;
    if (!NextByte(decompressor, high) || !NextByte(decompressor, low)) {
        return FALSE;
    }
    // The segment length is big-endian and counts its own two bytes. Bytes 0x00 0x0B give 11, so 9
    // remain, which is just the alpha text that Compress writes. A length below 2 leaves a
    // negative rest, and both branches below are passed over.
    long remaining = ((long{high} << 8) | low) - 2;
    // A segment too short for the text cannot be the marker and is skipped whole. Otherwise nine
    // bytes are consumed here and must come off the rest, or the skip below would run into the
    // next segment.
    if (remaining >= kAlphaMarkerLength) {
        char text[kAlphaMarkerLength];
        for (int i = 0; i < kAlphaMarkerLength; ++i) {
            uint8_t value = 0;
            if (!NextByte(decompressor, value)) {
                return FALSE;
            }
            text[i] = static_cast<char>(value);
        }
        // The flag is set on a match and left alone on a mismatch, so a later APP13 segment with
        // other content does not undo an earlier match.
        if (std::memcmp(text, kAlphaMarkerText, kAlphaMarkerLength) == 0) {
            gJpegAlphaMarker = true;
        }
        remaining -= kAlphaMarkerLength;
    }
    if (remaining > 0) {
        (*decompressor->src->skip_input_data)(decompressor, remaining);
    }
    return TRUE;
}

// The frame as libjpeg describes it after the header read.
struct sJpegHeader {
    // Values copied out of the decompressor so that it can be destroyed before the record is made.
    // The size and component count are those of the output, not of the stored data.
    uint32_t width;
    uint32_t height;
    uint32_t components;
    bool alphaMarker;
    bool sawJFIF;
    uint16_t densityX;
};

// Sets up a decompressor over the stream with the APP13 handler and the scan limit, reads the header
// and chooses the output colour space: RGB comes out as alpha, red, green, blue straight away. Call
// after setjmp on the error's jump.
bool ReadHeader(j_decompress_ptr decompressor, GSTREAM* stream) {
    jpeg_create_decompress(decompressor);
    jpeg_set_marker_processor(decompressor, JPEG_APP0 + 13, JPGmarkerparser);
    // The info and read calls both start from the first byte, wherever earlier calls left the
    // stream. A failed seek returns false without a jump, so the caller destroys the decompressor.
    if (!gseek(stream, 0)) {
        return false;
    }
    PixovJpegStreamSource(decompressor, stream);
    // Must come before jpeg_read_header, during which the APP13 handler runs; clearing it later
    // would lose the answer, and not clearing it would keep that of the previous file.
    gJpegAlphaMarker = false;
    jpeg_read_header(decompressor, TRUE);
    // Refuses an oversized frame before any row is decoded. The product is formed in 64 bits, so
    // it cannot wrap and slip under the limit.
    if (uint64_t{decompressor->image_width} * decompressor->image_height > kPixovMaxPixels) {
        return false;
    }
    if (decompressor->jpeg_color_space == JCS_YCbCr) {
        decompressor->out_color_space = JCS_RGB;
    } else if (decompressor->jpeg_color_space == JCS_YCCK) {
        decompressor->out_color_space = JCS_CMYK;
    }
    // The extended colour space comes from libjpeg-turbo and gives four bytes a pixel with alpha
    // first, so colour rows match 32-bit pixels without a conversion here. Grey files keep their
    // single component.
    if (decompressor->out_color_space == JCS_RGB) {
        decompressor->out_color_space = JCS_EXT_ARGB;
    }
    // The output size and component count are not filled in by the header read alone. JPG_info
    // needs them without starting a decompression.
    jpeg_calc_output_dimensions(decompressor);
    return true;
}

void InstallErrorManager(j_decompress_ptr decompressor, sJpegError& error, jpeg_progress_mgr& progress) {
    // jpeg_std_error fills the whole manager, so the replacements follow it. The manager must be
    // in place before jpeg_create_decompress, which may already report an error through it.
    decompressor->err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.base.output_message = QuietMessage;
    progress.progress_monitor = ScanLimit;
    decompressor->progress = &progress;
}

GCODECINFO* JPG_about() {
    return MakeAbout({kJpegSignature,
                      0xD7,
                      0xCD,
                      0,
                      0,
                      80,
                      kJpegSignature,
                      0,
                      {".jpg", ".jpeg", ".jfif"},
                      "1.12",
                      "JPG",
                      "JPeg",
                      "JPeg"});
}

int32_t JPG_is(GSTREAM* stream) {
    uint8_t head[4];
    if (!gseek(stream, 0) || !ReadExact(stream, head, 4)) {
        return 0;
    }
    // Accepts APP0, APP1 or APP13 as the first segment. An alpha file from Compress has no JFIF
    // header and starts FF D8 FF ED, so it depends on the last case. A file that starts FF D8 FF
    // DB scores 0.
    const bool app = head[3] == 0xE0 || head[3] == 0xE1 || head[3] == 0xED;
    return head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && app ? 99 : 0;
}

// Stores the stream without looking at the data, so a damaged file is noticed in JPG_info or
// JPG_read. When no instance can be made, the caller's pointer becomes null and the result is 0.
int32_t JPG_open(GINSTANCE** instance, GSTREAM* stream, const char*, bool) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = MakeInstance(kJpegSignature, stream);
    return *instance != nullptr ? 1 : 0;
}

// Reads the header only: the frame is decoded once, by read, which fails for a file whose data
// libjpeg cannot decode. A cut file decodes as far as its data goes.
GINFO* JPG_info(GINSTANCE* instance, int32_t) {
    if (instance == nullptr) {
        return nullptr;
    }
    jpeg_decompress_struct decompressor;
    sJpegError error;
    jpeg_progress_mgr progress;
    InstallErrorManager(&decompressor, error, progress);
    // Has to come before ReadHeader, as creating the decompressor can already raise an error. From
    // here a fatal error ends in a null result.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&decompressor);
        return nullptr;
    }
    if (!ReadHeader(&decompressor, instance->stream)) {
        jpeg_destroy_decompress(&decompressor);
        return nullptr;
    }
    // Takes the shared flag along with the frame values, while it still belongs to this header.
    const sJpegHeader header{decompressor.output_width,
                             decompressor.output_height,
                             static_cast<uint32_t>(decompressor.output_components),
                             gJpegAlphaMarker,
                             decompressor.saw_JFIF_marker != 0,
                             decompressor.X_density};
    jpeg_destroy_decompress(&decompressor);
    GINFO* info = MakeInfo(kJpegSignature);
    if (info == nullptr) {
        return nullptr;
    }
    info->width = static_cast<int32_t>(header.width);
    info->height = static_cast<int32_t>(header.height);
    // Bit 0 carries the alpha marker. ChooseLayout tests the same bit, so a record read from an
    // alpha file and passed on to the writer gives an alpha file again.
    info->formatFlags = header.alphaMarker ? 1 : 0;
    info->compression = 1;
    // A JPEG file does not store the quality it was made with, so a fixed value is reported.
    // Because compression is 1, JpegWrite uses this 70 if the record is handed back to it.
    info->quality = 70;
    info->redBits = info->greenBits = info->blueBits = 8;
    // Without a JFIF header the density is reported as 0, which Compress writes as a density
    // without a unit.
    info->dotsPerInch = header.sawJFIF ? static_cast<float>(header.densityX) : 0.0f;
    if (header.components == 1) {
        info->bitsPerPixel = 8;
        info->sourceDepth = 8;
        info->colorCount = 256;
        // An identity ramp, so that a decoded grey sample serves directly as palette index: entry
        // 128 is alpha 255 and 128 in the three colours.
        for (int i = 0; i < 256; ++i) {
            info->palette[i][0] = 255;
            info->palette[i][1] = info->palette[i][2] = info->palette[i][3] = static_cast<uint8_t>(i);
        }
    } else {
        info->bitsPerPixel = 32;
        info->sourceDepth = 24;
    }
    return info;
}

// Treats both values as amounts of ink and stops at zero: colour 100 with black 50 gives 105,
// while 200 with 100 exceeds 255 and gives 0 instead of wrapping.
uint8_t CmykChannel(uint32_t colour, uint32_t black) {
    return colour + black >= 255 ? 0 : 255 - (colour + black);
}

int32_t JPG_read(GINSTANCE* instance, GINFO* info, uint8_t* pixels, int32_t pitch) {
    if (instance == nullptr || info == nullptr || pixels == nullptr || info->width <= 0 ||
        info->height <= 0) {
        return 0;
    }
    jpeg_decompress_struct decompressor;
    sJpegError error;
    jpeg_progress_mgr progress;
    // Volatile because it is assigned after setjmp: without it, the value seen after a jump would
    // be indeterminate and the wrong pointer could be freed.
    uint8_t* volatile row = nullptr;
    InstallErrorManager(&decompressor, error, progress);
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&decompressor);
        gfree(row);
        return 0;
    }
    if (!ReadHeader(&decompressor, instance->stream)) {
        jpeg_destroy_decompress(&decompressor);
        return 0;
    }
    const uint32_t components = static_cast<uint32_t>(decompressor.output_components);
    // An 8-bit record needs one component and other records four. A two-component file, for
    // example, fits neither and is refused before decoding.
    const uint32_t outBytes = info->bitsPerPixel == 8 ? 1 : 4;
    if (components != outBytes) {
        // The record asks for a layout this file does not decode to.
        jpeg_destroy_decompress(&decompressor);
        return 0;
    }
    jpeg_start_decompress(&decompressor);
    // An alpha file also reaches this point as CMYK, since libjpeg assumes that for four
    // components without an Adobe marker. The flag shows that its bytes are already alpha, red,
    // green and blue and must not be converted.
    const bool cmyk = decompressor.out_color_space == JCS_CMYK && !gJpegAlphaMarker;
    // The smaller of image and record wins on both axes. A 100-pixel row with a record 60 wide is
    // cut to its first 60 pixels; a larger record leaves the caller's surplus bytes untouched.
    const uint32_t width = std::min<uint32_t>(decompressor.output_width, static_cast<uint32_t>(info->width));
    const uint32_t rows = std::min<uint32_t>(decompressor.output_height, static_cast<uint32_t>(info->height));
    // Rows that need no conversion and fit the caller's rows are decoded in place.
    const bool direct = !cmyk && width == decompressor.output_width;
    if (!direct) {
        // Sized for the full image width even when fewer pixels are copied, because libjpeg writes
        // whole rows.
        row = static_cast<uint8_t*>(galloc(size_t{decompressor.output_width} * components));
        if (row == nullptr) {
            jpeg_destroy_decompress(&decompressor);
            return 0;
        }
    }
    while (decompressor.output_scanline < rows) {
        // Must be computed before the read, which advances output_scanline. The 64-bit product
        // keeps large offsets from overflowing and also allows a negative pitch.
        uint8_t* out = pixels + static_cast<int64_t>(pitch) * decompressor.output_scanline;
        JSAMPROW target[1] = {direct ? out : row};
        jpeg_read_scanlines(&decompressor, target, 1);
        if (direct) {
            continue;
        }
        const uint8_t* in = row;
        if (cmyk) {
            // CMYK has no alpha, so each pixel becomes opaque; the fourth input byte is black and
            // darkens all three colours.
            for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = 255;
                out[1] = CmykChannel(in[0], in[3]);
                out[2] = CmykChannel(in[1], in[3]);
                out[3] = CmykChannel(in[2], in[3]);
            }
        } else {
            std::memcpy(out, in, size_t{width} * components);
        }
    }
    // libjpeg raises an error if it is asked to finish with rows still unread, so a read cut short
    // by the record goes straight to the destroy call.
    if (decompressor.output_scanline == decompressor.output_height) {
        jpeg_finish_decompress(&decompressor);
    }
    jpeg_destroy_decompress(&decompressor);
    gfree(row);
    return 1;
}

int32_t JPG_close(GINSTANCE* instance) {
    return FreeInstance(instance);
}

// Nothing is written to the stream until JPG_write is called.
int32_t JPG_wopen(GINSTANCE** instance, GSTREAM* stream, const char*, int32_t) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = MakeInstance(kJpegSignature, stream);
    return *instance != nullptr ? 1 : 0;
}

int32_t JPG_write(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    return JpegWrite(instance, info, pixels, pitch);
}

enum eJpegLayout { kLayoutGray, kLayoutRGB, kLayoutAlpha };

// Palette entries and 32-bit pixels share the order alpha, red, green, blue, so one switch serves
// both. The output needs one, three or four bytes for each pixel, according to the layout.
void JPGwriteline(const uint8_t* source, uint8_t* out, int32_t width, eJpegLayout layout, const GINFO& info) {
    const bool indexed = info.bitsPerPixel == 8;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* pixel = indexed ? info.palette[source[x]] : source + x * 4;
        switch (layout) {
        case kLayoutGray:
            *out++ = pixel[2];
            break;
        case kLayoutRGB:
            *out++ = pixel[1];
            *out++ = pixel[2];
            *out++ = pixel[3];
            break;
        case kLayoutAlpha:
            *out++ = pixel[0];
            *out++ = pixel[1];
            *out++ = pixel[2];
            *out++ = pixel[3];
            break;
        }
    }
}

// The alpha flag outranks the palette test. A palette is grey if red, green and blue agree in each
// counted entry: 10,10,10 passes and 10,10,11 selects RGB. With no entries the answer is grey.
// JPGwriteline relies on this when it stores one channel for grey.
eJpegLayout ChooseLayout(const GINFO& info) {
    if ((info.formatFlags & 1) != 0) {
        return kLayoutAlpha;
    }
    if (info.bitsPerPixel == 8) {
        for (uint32_t i = 0; i < std::min<uint32_t>(info.colorCount, 256); ++i) {
            if (info.palette[i][1] != info.palette[i][2] || info.palette[i][2] != info.palette[i][3]) {
                return kLayoutRGB;
            }
        }
        return kLayoutGray;
    }
    return kLayoutRGB;
}

int32_t Compress(GINSTANCE* instance, const GINFO& record, const uint8_t* pixels, int32_t pitch,
                 eJpegLayout layout, int components, int quality);

} // namespace

int32_t JpegWrite(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    if (instance == nullptr || info == nullptr || pixels == nullptr || info->width <= 0 ||
        info->height <= 0 || (info->bitsPerPixel != 8 && info->bitsPerPixel != 32)) {
        return 0;
    }
    // A compression of 0 stands for the best quality here, and the record's own value is then
    // ignored.
    const int quality = info->compression != 0 ? static_cast<int>(info->quality) : 100;
    const eJpegLayout layout = ChooseLayout(*info);
    const int components = layout == kLayoutGray ? 1 : layout == kLayoutRGB ? 3 : 4;
    return Compress(instance, *info, pixels, pitch, layout, components, quality);
}

namespace {

// The compression itself, apart from the choices above: only the compressor, its error manager and
// the row buffer live across the jump back from libjpeg's error exit.
int32_t Compress(GINSTANCE* instance, const GINFO& record, const uint8_t* pixels, int32_t pitch,
                 eJpegLayout layout, int components, int quality) {
    const GINFO* const info = &record;
    jpeg_compress_struct compressor;
    sJpegError error;
    uint8_t* volatile row = nullptr;
    compressor.err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    if (setjmp(error.jump) != 0) {
        // The writer lets libjpeg say what went wrong before it gives up.
        (*error.base.output_message)(reinterpret_cast<j_common_ptr>(&compressor));
        jpeg_destroy_compress(&compressor);
        gfree(row);
        return 0;
    }
    jpeg_create_compress(&compressor);
    // Follows the create call, which clears the destination pointer that PixovJpegStreamDest tests
    // before allocating.
    PixovJpegStreamDest(&compressor, instance->stream);
    compressor.image_width = static_cast<JDIMENSION>(info->width);
    compressor.image_height = static_cast<JDIMENSION>(info->height);
    compressor.input_components = components;
    // Must be set before jpeg_set_defaults, which derives the file's colour space from it. The
    // unknown space stores the four channels as they are, with neither a JFIF nor an Adobe marker,
    // so the APP13 text is what identifies them on reading.
    compressor.in_color_space = layout == kLayoutGray  ? JCS_GRAYSCALE
                                : layout == kLayoutRGB ? JCS_RGB
                                                       : JCS_UNKNOWN;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, TRUE);
    if (info->dotsPerInch == 0.0f) {
        compressor.density_unit = 0;
        compressor.X_density = compressor.Y_density = 1;
    } else {
        compressor.density_unit = 1;
        // The field has 16 bits, so the value is limited first and its fraction then dropped: 72.9
        // is stored as 72, and a negative density as 0.
        const float dpi = info->dotsPerInch < 0.0f       ? 0.0f
                          : info->dotsPerInch > 65535.0f ? 65535.0f
                                                         : info->dotsPerInch;
        compressor.X_density = compressor.Y_density = static_cast<UINT16>(dpi);
    }
    jpeg_start_compress(&compressor, TRUE);
    // libjpeg accepts an extra marker only between the start of compression and the first
    // scanline, so this cannot move up or down past those calls.
    if (layout == kLayoutAlpha) {
        jpeg_write_marker(&compressor, JPEG_APP0 + 13, reinterpret_cast<const JOCTET*>(kAlphaMarkerText),
                          kAlphaMarkerLength);
    }
    row = static_cast<uint8_t*>(galloc(static_cast<size_t>(info->width) * components));
    if (row == nullptr) {
        jpeg_destroy_compress(&compressor);
        return 0;
    }
    for (int32_t y = 0; y < info->height; ++y) {
        JPGwriteline(pixels + static_cast<int64_t>(pitch) * y, row, info->width, layout, *info);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    // Writes out the last part of the buffer and can still fail, so the row is freed after it;
    // freeing it earlier would make the error path free it twice.
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    gfree(row);
    return 1;
}

} // namespace

} // namespace nPixov

// One close function serves readers and writers, because neither keeps libjpeg state in the
// instance.
const sPixovCodec kPixovCodecJPG = {nPixov::JPG_about, nPixov::JPG_is,    nPixov::JPG_open,
                                    nPixov::JPG_info,  nPixov::JPG_read,  nPixov::JPG_close,
                                    nPixov::JPG_wopen, nPixov::JPG_write, nPixov::JPG_close};
