/*
 * Reads and writes Targa images as one codec of the image library, reached through the function
 * table at the end. For reading, TGA_is scores the header, TGA_info checks it and builds a GINFO
 * with any palette, and TGA_read decodes rows through cStreamReader, cTgaPixels and, for packed
 * files, cTgaPacketReader. Each of these three steps reads the header afresh from the stream.
 * TGA_write assembles the whole file in memory, packing rows with TgaEncodeRow if asked. Frames
 * hold 8-bit indices or four bytes per pixel in the order alpha, red, green, blue.
 */
#include "imagelib/PixovTGA.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "files/KJByteOrder.h"
#include "imagelib/internal/PixovCodecs.h"
#include "imagelib/internal/PixovStreamReader.h"

using namespace nPixov;

namespace {

constexpr int32_t kHeaderSize = 18;

// The fields of the 18-byte file header.
struct sTgaHeader {
    uint32_t idLength = 0;
    uint32_t mapType = 0;
    uint32_t imageType = 0;
    uint32_t mapFirst = 0;
    uint32_t mapLength = 0;
    uint32_t mapEntrySize = 0;
    uint32_t originX = 0;
    uint32_t originY = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t descriptor = 0;

    bool RightToLeft() const { return (descriptor & 0x10) != 0; }
    bool TopDown() const { return (descriptor & 0x20) != 0; }
    uint32_t AttributeBits() const { return descriptor & 0x0F; }
    bool HasMap() const { return mapType == 1; }
    // Where the pixel data starts.
    uint64_t DataOffset() const {
        // A map counts here whenever the header declares one, even if the image type does not use
        // it. Entry sizes round up to whole bytes: 256 entries of 24 bits take 768 bytes, so
        // without an id field the pixels start at 786.
        const uint64_t mapBytes = HasMap() ? uint64_t{mapLength} * ((mapEntrySize + 7) / 8) : 0;
        return kHeaderSize + uint64_t{idLength} + mapBytes;
    }
};

uint32_t LE16(const uint8_t* p) {
    return nKJByteOrder::LoadLittleEndian<uint16_t>(p);
}

// Seeks to the start itself, so it works from any stream position, and leaves the stream just
// behind the 18 bytes. Fields are picked out byte by byte, which keeps the layout of sTgaHeader
// independent of the file.
bool ReadHeader(GSTREAM* stream, sTgaHeader& header) {
    uint8_t b[kHeaderSize];
    if (!gseek(stream, 0) || !ReadExact(stream, b, kHeaderSize)) {
        return false;
    }
    header.idLength = b[0];
    header.mapType = b[1];
    header.imageType = b[2];
    header.mapFirst = LE16(b + 3);
    header.mapLength = LE16(b + 5);
    header.mapEntrySize = b[7];
    header.originX = LE16(b + 8);
    header.originY = LE16(b + 10);
    header.width = LE16(b + 12);
    header.height = LE16(b + 14);
    header.depth = b[16];
    header.descriptor = b[17];
    return true;
}

// Types 9 to 11 are types 1 to 3 with bit 8 added for run-length packing; TGA_info relies on this
// when it splits the type with masks.
bool KnownType(uint32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 11:
        return true;
    default:
        return false;
    }
}

bool KnownDepth(uint32_t depth) {
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// Rounds up to whole bytes, so 15 bits take 2 bytes just as 16 bits do.
uint32_t FileBytes(uint32_t depth) {
    return ((depth + 7) & ~7u) / 8;
}

// True when the data after the header can hold a frame of this size: every pixel once when stored
// plainly, at least one packet of at most 128 pixels per 128 pixels when run-length encoded.
bool DataHolds(uint64_t length, uint64_t offset, uint32_t width, uint32_t height, uint32_t depth,
               bool runLength) {
    if (width == 0 || height == 0 || uint64_t{width} * height > kPixovMaxPixels || offset > length) {
        return false;
    }
    const uint64_t pixels = uint64_t{width} * height;
    const uint64_t bytes = FileBytes(depth);
    // For 300 pixels at 24 bits this asks for 900 bytes plain, or 3 packets of 4 bytes, 12 in all,
    // when packed. The packed figure is only a lower bound, so the decoder must still handle input
    // that runs out. The subtraction below cannot wrap because an offset beyond the length was
    // refused above.
    const uint64_t need = runLength ? (pixels + 127) / 128 * (1 + bytes) : pixels * bytes;
    return need <= length - offset;
}

uint8_t Widen5(uint32_t c) {
    // Maps 0 to 0 and 31 to 255, rounding down between: 16 gives 131. Dividing the result by 8, as
    // Pack16 does, gives back the same 5-bit value.
    return static_cast<uint8_t>(c * 255 / 31);
}

GCODECINFO* TGA_about() {
    return MakeAbout({kTgaSignature,
                      0xD7,
                      0xC9,
                      0,
                      0,
                      100,
                      PixovFourCC('T', 'P', 'I', 'C'),
                      0,
                      {".tga", ".vda", ".icb", ".vst"},
                      "1.38",
                      "TGA",
                      "Targa",
                      "Targa"});
}

// The format has no signature at its start, so the score rests on whether the header fields make
// sense. The data length is not checked here, which means TGA_info can still refuse a stream that
// scored 100.
int32_t TGA_is(GSTREAM* stream) {
    sTgaHeader h;
    if (stream == nullptr || !ReadHeader(stream, h)) {
        return 0;
    }
    if (h.mapType > 1 || !KnownType(h.imageType) || !KnownDepth(h.depth)) {
        return 0;
    }
    // Values outside these ranges only lower the score: an image 5000 pixels wide gives 60, not 0.
    const bool plausible = h.width >= 1 && h.width <= 4096 && h.height >= 1 && h.height <= 2048 &&
                           h.mapFirst <= 255 && h.mapLength <= 256 && h.mapEntrySize <= 32 &&
                           h.originX <= 4096 && h.originY <= 2048;
    return plausible ? 100 : 60;
}

int32_t TGA_open(GINSTANCE** instance, GSTREAM* stream, const char*, bool) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = MakeInstance(kTgaSignature, stream);
    return *instance != nullptr ? 1 : 0;
}

// Stores the colour map's entries into the palette from the first index on, never past entry 255.
bool ReadColourMap(GSTREAM* stream, const sTgaHeader& h, uint32_t colours, uint32_t alphaBits, GINFO& info) {
    const uint32_t entryBytes = (h.mapEntrySize + 7) / 8;
    // Maps with entries of 8 bits or fewer, or more than 32, are refused.
    if (entryBytes < 2 || entryBytes > 4) {
        return false;
    }
    // The caller has capped colours at 256, so count entries of at most 4 bytes fit the array
    // below.
    const uint32_t count = std::min(colours, h.mapLength);
    uint8_t entries[256 * 4];
    if (!ReadExact(stream, entries, static_cast<int32_t>(count * entryBytes))) {
        return false;
    }
    // With a first index of 250 and 10 entries, all 10 are read but only 6 are stored, at 250 to
    // 255.
    for (uint32_t i = 0; i < count && h.mapFirst + i <= 255; ++i) {
        const uint8_t* e = entries + i * entryBytes;
        uint8_t* p = info.palette[h.mapFirst + i];
        if (entryBytes == 2) {
            const uint32_t v = LE16(e);
            p[0] = alphaBits == 1 ? ((v & 0x8000) != 0 ? 255 : 0) : 255;
            p[1] = Widen5((v >> 10) & 31);
            p[2] = Widen5((v >> 5) & 31);
            p[3] = Widen5(v & 31);
        } else {
            p[0] = entryBytes == 4 ? e[3] : 255;
            // The file stores blue first, while the palette wants alpha, red, green, blue.
            p[1] = e[2];
            p[2] = e[1];
            p[3] = e[0];
        }
    }
    if (entryBytes == 2) {
        info.redBits = info.greenBits = info.blueBits = 5;
        info.alphaBits = 0;
    } else {
        info.alphaBits = entryBytes == 4 ? 8 : 0;
    }
    return true;
}

GINFO* TGA_info(GINSTANCE* instance, int32_t) {
    if (instance == nullptr) {
        return nullptr;
    }
    GSTREAM* stream = instance->stream;
    sTgaHeader h;
    if (!ReadHeader(stream, h)) {
        return nullptr;
    }
    // Types, depths and sizes the reader cannot turn into a frame are refused here, before the caller
    // allocates pixels for them.
    const bool runLength = (h.imageType & 8) != 0;
    const uint64_t length = glen(stream);
    if (h.mapType > 1 || !KnownType(h.imageType) || !KnownDepth(h.depth) ||
        !DataHolds(length, h.DataOffset(), h.width, h.height, h.depth, runLength)) {
        return nullptr;
    }
    // ReadColourMap does not seek, so the stream has to stand behind the id field, where the map
    // begins.
    if (!gseek(stream, kHeaderSize + int64_t{h.idLength})) {
        return nullptr;
    }
    // Drops the run-length bit, so 9, 10 and 11 are treated below like 1, 2 and 3.
    const uint32_t lowType = h.imageType & 7;
    const bool colourMapped = h.HasMap() && lowType == 1;
    uint32_t alphaBits = 0;
    // For these depths the alpha width follows from the depth alone, 0 or 8 bits. The 15- and
    // 16-bit cases depend on the header declaring exactly one attribute bit.
    if (h.depth == 24 || h.depth == 32) {
        alphaBits = h.depth - 24;
    } else if (h.depth == 15 || h.depth == 16 ||
               (h.depth == 8 && colourMapped && (h.mapEntrySize == 15 || h.mapEntrySize == 16))) {
        alphaBits = h.AttributeBits() == 1 ? 1 : 0;
    }
    GINFO* info = MakeInfo(kTgaSignature);
    if (info == nullptr) {
        return nullptr;
    }
    info->frame = 0;
    info->width = static_cast<int32_t>(h.width);
    info->height = static_cast<int32_t>(h.height);
    info->auxiliary = static_cast<uint32_t>(std::min<uint64_t>(length, 0xFFFFFFFFu));
    info->formatFlags = 0;
    info->compression = runLength ? 1 : 0;
    info->quality = 100;
    info->alphaBits = alphaBits;
    info->redBits = info->greenBits = info->blueBits = 8;
    // The origin fields are read as signed 16-bit numbers, so 0xFFF0 becomes -16. The signs then
    // follow the scan direction; for a left-to-right, bottom-up file x stays and y is negated,
    // which TGA_write undoes by negating centreY again.
    const int32_t x = static_cast<int16_t>(h.originX);
    const int32_t y = static_cast<int16_t>(h.originY);
    info->centreX = h.RightToLeft() ? -x : x;
    info->centreY = h.TopDown() ? y : -y;
    // KnownDepth has passed, so only depth 8 gets here.
    if (h.depth < 15) {
        info->bitsPerPixel = 8;
        info->sourceDepth = h.depth;
        uint32_t colours = 1u << h.depth;
        if (lowType == 1 && h.mapLength != 0) {
            colours = h.mapLength;
        } else if (lowType == 3) {
            colours = 256;
        }
        info->colorCount = std::min<uint32_t>(colours, 256);
        if (colourMapped) {
            // Keeps the map's first index for TGA_write, which puts the map back at the same
            // place.
            info->reserved1 = h.mapFirst;
            if (!ReadColourMap(stream, h, info->colorCount, alphaBits, *info)) {
                // The record belongs to the caller only once it is returned, so it has to be
                // released on this path.
                gfree(info);
                return nullptr;
            }
        } else {
            // Without a colour map in use, the 8-bit values are brightness, so the palette becomes
            // an opaque grey ramp.
            for (uint32_t i = 0; i < 256; ++i) {
                info->palette[i][0] = 255;
                info->palette[i][1] = info->palette[i][2] = info->palette[i][3] = static_cast<uint8_t>(i);
            }
            info->alphaBits = 0;
        }
    } else {
        info->bitsPerPixel = 32;
        // Depth 16 is reported as 15. Both take 2 bytes in the file and share one branch in
        // cTgaPixels::Put, so decoding is the same.
        info->sourceDepth = h.depth == 16 ? 15 : h.depth;
        info->colorCount = 0;
        if (h.depth <= 16) {
            info->redBits = info->greenBits = info->blueBits = 5;
        }
        // A single attribute bit of a 15- or 16-bit image is its alpha bit and stays so.
        if (h.depth == 24) {
            info->alphaBits = 0;
        }
    }
    return info;
}

// Turns file pixels into frame pixels of one row.
class cTgaPixels {
public:
    explicit cTgaPixels(const GINFO& info)
        : mDepth(info.sourceDepth), mBytes(FileBytes(info.sourceDepth)), mAlphaBit(info.alphaBits != 0) {}

    uint32_t Bytes() const { return mBytes; }

    // Writes file pixel `in` to column x of the frame row `out`. An 8-bit pixel is copied as an
    // index; the others become four bytes, with the file's blue-first order reversed.
    void Put(const uint8_t* in, uint8_t* out, int32_t x) const {
        switch (mDepth) {
        case 15:
        case 16: {
            const uint32_t v = LE16(in);
            uint8_t* p = out + 4 * x;
            // Without an alpha bit the top bit of the pixel is ignored and the pixel is opaque.
            p[0] = !mAlphaBit || (v & 0x8000) != 0 ? 255 : 0;
            p[1] = Widen5((v >> 10) & 31);
            p[2] = Widen5((v >> 5) & 31);
            p[3] = Widen5(v & 31);
            break;
        }
        case 24: {
            uint8_t* p = out + 4 * x;
            p[0] = 255;
            p[1] = in[2];
            p[2] = in[1];
            p[3] = in[0];
            break;
        }
        case 32: {
            uint8_t* p = out + 4 * x;
            p[0] = in[3];
            p[1] = in[2];
            p[2] = in[1];
            p[3] = in[0];
            break;
        }
        default:
            out[x] = in[0];
            break;
        }
    }

private:
    uint32_t mDepth;
    uint32_t mBytes;
    bool mAlphaBit;
};

// Run-length packets decoded across rows: a packet that crosses a row's end goes on in the next row.
class cTgaPacketReader {
public:
    // Both arguments are kept as references and must outlive this object.
    cTgaPacketReader(cStreamReader& reader, const cTgaPixels& pixels) : mReader(reader), mPixels(pixels) {}

    // Fills one row and keeps the rest of an unfinished packet in the members, so rows must be
    // asked for in file order from the same object. With a width of 10, a first packet of 15
    // pixels fills the row and leaves mLeft at 5 for the next one.
    bool Row(uint8_t* out, int32_t width) {
        const uint32_t bytes = mPixels.Bytes();
        int32_t x = 0;
        while (x < width) {
            if (mLeft == 0) {
                uint8_t head = 0;
                if (!mReader.ReadByte(head)) {
                    return false;
                }
                // The low seven bits hold the count less one: 0x84 is a run of 5 equal pixels,
                // 0x04 is 5 separate pixels.
                mLeft = (head & 0x7F) + 1;
                mRun = (head & 0x80) != 0;
                if (mRun && !mReader.Read(mRunPixel, bytes)) {
                    return false;
                }
            }
            // Limiting the step to the row's end keeps Put from writing past `out`, whatever count
            // the packet gives.
            const int32_t take = std::min(mLeft, width - x);
            if (mRun) {
                for (int32_t i = 0; i < take; ++i) {
                    mPixels.Put(mRunPixel, out, x + i);
                }
            } else {
                const uint8_t* raw = mReader.Take(static_cast<uint32_t>(take) * bytes);
                if (raw == nullptr) {
                    return false;
                }
                for (int32_t i = 0; i < take; ++i) {
                    mPixels.Put(raw + i * bytes, out, x + i);
                }
            }
            x += take;
            mLeft -= take;
        }
        return true;
    }

private:
    cStreamReader& mReader;
    const cTgaPixels& mPixels;
    int32_t mLeft = 0;
    bool mRun = false;
    uint8_t mRunPixel[4] = {};
};

// Expects the record made by TGA_info for this stream: depth and packing come from the record,
// size and scan direction from the header, and the sizes must agree. On a failure partway, rows
// already decoded remain in `pixels`.
int32_t TGA_read(GINSTANCE* instance, GINFO* info, uint8_t* pixels, int32_t pitch) {
    if (instance == nullptr || info == nullptr || pixels == nullptr) {
        return 0;
    }
    GSTREAM* stream = instance->stream;
    sTgaHeader h;
    if (!ReadHeader(stream, h)) {
        return 0;
    }
    const bool runLength = info->compression != 0;
    const uint32_t frameBytes = info->bitsPerPixel == 8 ? 1 : 4;
    // Only pairs that cTgaPixels::Put handles may pass, since a pair such as 8-bit frames with
    // 24-bit source pixels would make it write four bytes where the row has one.
    const bool depthFits =
        info->bitsPerPixel == 8
            ? info->sourceDepth == 8
            : info->bitsPerPixel == 32 && KnownDepth(info->sourceDepth) && info->sourceDepth != 8;
    if (!depthFits || info->width <= 0 || info->height <= 0 || info->width != static_cast<int32_t>(h.width) ||
        info->height != static_cast<int32_t>(h.height) ||
        std::abs(int64_t{pitch}) < int64_t{info->width} * frameBytes ||
        !DataHolds(glen(stream), h.DataOffset(), h.width, h.height, info->sourceDepth, runLength)) {
        return 0;
    }
    // This comes before the reader is created, because cStreamReader starts with an empty buffer
    // and reads from wherever the stream stands.
    if (!gseek(stream, static_cast<int64_t>(h.DataOffset()))) {
        return 0;
    }
    const cTgaPixels convert(*info);
    const uint32_t rowBytes = static_cast<uint32_t>(info->width) * convert.Bytes();
    cStreamReader reader(stream);
    cTgaPacketReader packets(reader, convert);
    const bool topDown = h.TopDown();
    for (int32_t i = 0; i < info->height; ++i) {
        // Without the top-down flag the first file row is the bottom one: for height 3 the rows
        // land at 2, 1, 0. A negative pitch works too, as `pixels` always means row 0.
        const int32_t y = topDown ? i : info->height - 1 - i;
        uint8_t* out = pixels + static_cast<int64_t>(pitch) * y;
        if (runLength) {
            if (!packets.Row(out, info->width)) {
                return 0;
            }
        } else {
            const uint8_t* row = reader.Take(rowBytes);
            if (row == nullptr) {
                return 0;
            }
            for (int32_t x = 0; x < info->width; ++x) {
                convert.Put(row + x * convert.Bytes(), out, x);
            }
        }
        // Mirroring waits until the row is complete because packets run in file order. Four-byte
        // pixels are swapped as whole words so that their channels stay in order.
        if (h.RightToLeft()) {
            if (frameBytes == 4) {
                uint32_t* words = reinterpret_cast<uint32_t*>(out);
                std::reverse(words, words + info->width);
            } else {
                std::reverse(out, out + info->width);
            }
        }
    }
    return 1;
}

int32_t TGA_close(GINSTANCE* instance) {
    return FreeInstance(instance);
}

int32_t TGA_wopen(GINSTANCE** instance, GSTREAM* stream, const char*, int32_t) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = MakeInstance(kTgaSignature, stream);
    if (*instance != nullptr) {
        (*instance)->frameCount = 0;
    }
    return *instance != nullptr ? 1 : 0;
}

void PutLE16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Channels lose their low three bits and alpha becomes one bit, set from 128 up. The pixel 255,
// 200, 100, 50 gives 1, 25, 12 and 6, packed as 0xE586.
uint32_t Pack16(const uint8_t* argb, bool alphaFromPixel) {
    const uint32_t a = alphaFromPixel ? (argb[0] >= 128 ? 1 : 0) : 1;
    return a << 15 | uint32_t{argb[1] / 8u} << 10 | uint32_t{argb[2] / 8u} << 5 | argb[3] / 8u;
}

int32_t TGA_write(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    // Width and height go into 16-bit header fields, hence the upper limit.
    if (instance == nullptr || info == nullptr || pixels == nullptr || info->width <= 0 ||
        info->height <= 0 || info->width > 0xFFFF || info->height > 0xFFFF ||
        (info->bitsPerPixel != 8 && info->bitsPerPixel != 32)) {
        return 0;
    }
    const bool indexed = info->bitsPerPixel == 8;
    if (std::abs(int64_t{pitch}) < int64_t{info->width} * (indexed ? 1 : 4)) {
        return 0;
    }
    uint32_t depth = 8;
    if (!indexed) {
        // Picks the smallest depth that holds the declared channel widths: 5-bit colours with at
        // most one alpha bit give 16, no alpha gives 24, and anything else gives 32.
        if (info->alphaBits <= 1 && info->redBits <= 5 && info->greenBits <= 5 && info->blueBits <= 5) {
            depth = 16;
        } else if (info->alphaBits == 0) {
            depth = 24;
        } else {
            depth = 32;
        }
    }
    bool grey = false;
    uint32_t type = 2;
    uint32_t mapCount = 0;
    uint32_t mapFirst = 0;
    uint32_t mapEntrySize = 32;
    if (indexed) {
        // The image counts as grey only if each palette entry in use is opaque with equal
        // channels. With colorCount 0 the loop does not run and the image stays grey.
        grey = true;
        for (uint32_t i = 0; i < std::min<uint32_t>(info->colorCount, 256) && grey; ++i) {
            const uint8_t* p = info->palette[i];
            grey = p[0] == 255 && p[1] == p[2] && p[2] == p[3];
        }
        type = grey ? 3 : 1;
        if (!grey && info->colorCount != 0) {
            // A first index of 250 with 20 colours leaves room for 6 entries.
            mapFirst = std::min<uint32_t>(info->reserved1, 256);
            // The map stops at entry 255.
            mapCount = std::min<uint32_t>(info->colorCount, 256 - mapFirst);
            if (info->redBits == 5 && info->greenBits == 5 && info->blueBits == 5 && info->alphaBits <= 1) {
                mapEntrySize = 16;
            } else if (info->alphaBits == 8) {
                mapEntrySize = 32;
            } else {
                mapEntrySize = 24;
            }
        }
    }
    const bool packed = info->compression != 0;
    std::vector<uint8_t> out;
    // Covers the header, a full map of 4-byte entries and, when packed, one head byte per pixel,
    // which is the most TgaEncodeRow can need. The vector therefore does not have to grow while
    // rows are added.
    out.reserve(18 + 4 * 256 +
                static_cast<size_t>(info->width) * static_cast<size_t>(info->height) *
                    (depth / 8 + (packed ? 1 : 0)));
    // From here the bytes must follow the order in which ReadHeader takes them apart.
    out.push_back(0);
    out.push_back(mapCount != 0 ? 1 : 0);
    out.push_back(static_cast<uint8_t>(type + (packed ? 8 : 0)));
    PutLE16(out, mapCount != 0 ? mapFirst : 0);
    PutLE16(out, mapCount);
    out.push_back(static_cast<uint8_t>(mapCount != 0 ? mapEntrySize : 32));
    // PutLE16 keeps the low 16 bits, so -16 is stored as 0xFFF0 and reads back as -16.
    PutLE16(out, static_cast<uint32_t>(info->centreX));
    PutLE16(out, static_cast<uint32_t>(-info->centreY));
    PutLE16(out, static_cast<uint32_t>(info->width));
    PutLE16(out, static_cast<uint32_t>(info->height));
    out.push_back(static_cast<uint8_t>(depth));
    // Only the attribute bits are set. The direction flags stay clear, which declares rows left to
    // right and bottom up, so the row loop below has to start with the last row.
    out.push_back(static_cast<uint8_t>(info->alphaBits & 0x0F));
    for (uint32_t i = 0; i < mapCount; ++i) {
        const uint8_t* p = info->palette[mapFirst + i];
        if (mapEntrySize == 16) {
            const uint32_t v = Pack16(p, info->alphaBits == 1);
            PutLE16(out, v);
        } else {
            out.insert(out.end(), {p[3], p[2], p[1]});
            if (mapEntrySize == 32) {
                out.push_back(p[0]);
            }
        }
    }
    const uint32_t bytes = depth / 8;
    const int32_t width = info->width;
    std::vector<uint8_t> fileRow(static_cast<size_t>(width) * bytes);
    for (int32_t i = 0; i < info->height; ++i) {
        const uint8_t* src = pixels + static_cast<int64_t>(pitch) * (info->height - 1 - i);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* f = fileRow.data() + static_cast<size_t>(x) * bytes;
            if (indexed) {
                // A grey file carries no map, so the palette's brightness is written in place of
                // the index. With no palette colours the index itself serves as brightness.
                f[0] = grey && info->colorCount != 0 ? info->palette[src[x]][1] : src[x];
                continue;
            }
            const uint8_t* p = src + 4 * x;
            switch (depth) {
            case 16: {
                const uint32_t v = Pack16(p, info->alphaBits != 0);
                f[0] = static_cast<uint8_t>(v);
                f[1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            case 24:
                f[0] = p[3];
                f[1] = p[2];
                f[2] = p[1];
                break;
            default:
                f[0] = p[3];
                f[1] = p[2];
                f[2] = p[1];
                f[3] = p[0];
                break;
            }
        }
        if (packed) {
            // Each row is packed by itself, so no packet written here crosses a row's end.
            TgaEncodeRow(src, fileRow.data(), width, bytes, out);
        } else {
            out.insert(out.end(), fileRow.begin(), fileRow.end());
        }
    }
    // The whole file goes out in one write; the library's save replaces the old file only after it.
    if (out.size() > 0x7FFFFFFF ||
        !WriteExact(instance->stream, out.data(), static_cast<int32_t>(out.size()))) {
        return 0;
    }
    ++instance->framesWritten;
    return 1;
}

} // namespace

namespace nPixov {

void TgaEncodeRow(const uint8_t* source, const uint8_t* file, int32_t width, uint32_t bytes,
                  std::vector<uint8_t>& out) {
    if (width <= 0) {
        return;
    }
    // runs[i]: the number of equal source pixels from i, at most 128, found in one pass from the end.
    thread_local std::vector<uint8_t> runs;
    // The extra entry behind the last pixel is a zero, so looking up the run that follows the
    // current one stays in range at the row's end.
    runs.resize(static_cast<size_t>(width) + 1);
    runs[static_cast<size_t>(width)] = 0;
    runs[static_cast<size_t>(width) - 1] = 1;
    if (bytes == 1) {
        for (int32_t i = width - 2; i >= 0; --i) {
            // The cap matches the largest packet. In a row of 200 equal pixels runs[0] is 128 and
            // runs[128] is 72, giving two run packets.
            runs[i] = source[i] == source[i + 1] ? static_cast<uint8_t>(std::min(runs[i + 1] + 1, 128)) : 1;
        }
    } else {
        for (int32_t i = width - 2; i >= 0; --i) {
            const bool same = std::memcmp(source + 4 * static_cast<size_t>(i),
                                          source + 4 * static_cast<size_t>(i + 1), 4) == 0;
            runs[i] = same ? static_cast<uint8_t>(std::min(runs[i + 1] + 1, 128)) : 1;
        }
    }
    // Every pixel in a packet of its own is the most the row can take.
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(width) * (bytes + 1));
    uint8_t* at = out.data() + start;
    int32_t x = 0;
    while (x < width) {
        const int32_t left = width - x;
        const int32_t d = runs[x];
        const int32_t e = runs[x + d];
        // A run packet costs one head byte plus one pixel. For one-byte pixels a pair saves
        // nothing over storing both, so it becomes a run only if another run follows; for wider
        // pixels a pair already pays off.
        if (d >= 3 || (d == 2 && (e >= 2 || bytes > 1))) {
            *at++ = static_cast<uint8_t>(0x80 | (d - 1));
            // One file pixel stands for the whole run, since equal source pixels convert to equal
            // file pixels.
            std::memcpy(at, file + static_cast<size_t>(x) * bytes, bytes);
            at += bytes;
            x += d;
            continue;
        }
        // Collects separate pixels until a run worth its own packet begins or 128 are reached.
        int32_t n = 1;
        while (n < left && n < 128) {
            const int32_t next = runs[x + n];
            if (next >= 3 || (next >= 2 && bytes > 1)) {
                break;
            }
            ++n;
            // Three pixels before the row's end the packet takes the rest without looking for
            // runs: with 10 pixels left, n jumps from 7 to 10. The limit of 128 still applies, so
            // with 130 left it goes from 127 to 128.
            if (n == left - 3) {
                n = std::min(left, 128);
                break;
            }
        }
        *at++ = static_cast<uint8_t>(n - 1);
        std::memcpy(at, file + static_cast<size_t>(x) * bytes, static_cast<size_t>(n) * bytes);
        at += static_cast<size_t>(n) * bytes;
        x += n;
    }
    // Cuts off the unused part of the worst-case space, so the next row follows directly.
    out.resize(static_cast<size_t>(at - out.data()));
}

} // namespace nPixov

// Entries are matched by position, so their order must not change. TGA_close stands twice, after
// reading and after writing, as both kinds of instance come from MakeInstance and end in
// FreeInstance.
const sPixovCodec kPixovCodecTGA = {TGA_about, TGA_is,    TGA_open,  TGA_info, TGA_read,
                                    TGA_close, TGA_wopen, TGA_write, TGA_close};
