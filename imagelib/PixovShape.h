#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/Pixov.h"

// The shape-file container: named images ("shapes"), each a chain of attachments (bitmap with optional
// levels and cube faces, palette, hot spots, comment, metal bin, user data), in nine variants that fix the
// byte order of the attachment fields, the row padding and the pixel type codes. Reader, writer, pixel
// formats and console layouts. Everything here is plain functions over galloc'd blocks and is reentrant.
//
// Variant codes: 1 to 9 name a variant; 10 or more (the variant plus 10) ask for the chunked form.

constexpr uint32_t kShapeSignature = PixovFourCC('S', 'h', 'p', 'F');
constexpr uint32_t kFontSignature = PixovFourCC('F', 'n', 't', 'F');

// Attachment kinds of SHPRGetShapetype.
constexpr int32_t kShapeKindUnknown = 0;
constexpr int32_t kShapeKindBitmap = 1;
constexpr int32_t kShapeKindPalette = 2;
constexpr int32_t kShapeKindHotSpots = 3;
constexpr int32_t kShapeKindComment = 4;
constexpr int32_t kShapeKindMetal = 8;
constexpr int32_t kShapeKindUserData = 16;

// Attachment header flags (24 bits).
constexpr uint32_t kShapeFlagAlways = 0x1;
constexpr uint32_t kShapeFlagCompressed = 0x2;
constexpr uint32_t kShapeFlagCube = 0x100;
constexpr uint32_t kShapeFlagSwizzled = 0x4000;

// Record flags set by the reader.
constexpr uint32_t kShapeRecordNoPalette = 0x1;
constexpr uint32_t kShapeRecordMadeBitmap = 0x2;
constexpr uint32_t kShapeRecordCodedBlocks = 0x100000;

// Compression kinds of a record.
constexpr uint32_t kShapeCompressionNone = 0;
constexpr uint32_t kShapeCompressionRefPack = 2;
constexpr uint32_t kShapeCompressionBlocks = 3;
constexpr uint32_t kShapeCompressionIdec = 4;

constexpr uint32_t kShapeMaxHotSpots = 1024;

// The 32-byte attachment header as stored; read its fields with ggetx.
struct SHPHeaderStruct {
    uint8_t bytes[32];
};
using CLUTHeaderStruct = SHPHeaderStruct;

// One shape. Every attachment and the name are separate galloc blocks owned by the list.
struct sShapeRecord {
    uint8_t* bitmap;
    uint32_t bitmapSize;
    char tag[4];
    uint8_t* palette;
    uint32_t paletteSize;
    uint8_t* hotSpots;
    uint32_t hotSpotSize;
    uint8_t* comment;
    uint32_t commentSize;
    uint8_t* metal;
    uint32_t metalSize;
    uint8_t* userData;
    uint32_t userDataSize;
    char* name;
    uint32_t flags;
    uint32_t compression;
    uint32_t total;
    uint32_t alignment;
    // The bitmap lies inside the list's file image instead of a block of its own.
    bool bitmapBorrowed;
};

struct ShapeList {
    int32_t count;
    int32_t capacity;
    sShapeRecord* shapes;
    uint8_t* image;   // the file as read, owned; uncompressed bitmaps are read in place from it
};

// The shape codec's frame record: the library's record with the container's three extra words.
struct GINFOX {
    GINFO base;
    uint32_t alignment;    // alignment mask + 1, 0 for none
    uint32_t reserved;
    uint32_t userDataLength;
};
static_assert(sizeof(GINFOX) == 10876);
constexpr uint32_t kGInfoExtendedSize = sizeof(GINFOX);

// ---- Field access and type tables ----

// A field of 1 to 4 bytes in the variant's byte order (3 bytes = 24-bit unsigned); other widths read 0
// and write nothing.
uint32_t ggetx(const uint8_t* field, int32_t width, int32_t variant);
void gputx(uint8_t* field, uint32_t value, int32_t width, int32_t variant);

int32_t SHPRGetShapetype(const SHPHeaderStruct* header, int32_t variant);
// Bits per pixel or per colour; unknown codes give 8.
int32_t SHPRGetShpbpp(const SHPHeaderStruct* header, int32_t variant);
int32_t SHPRisvalidtype(const uint8_t* attachment, int32_t variant);
int32_t SHPRclutcolours(const CLUTHeaderStruct* header, int32_t* firstIndex, int32_t bits, int32_t variant);

// Bytes of one row of `width` pixels at `bits` per pixel, padded as the variant pads bitmap rows.
uint64_t SHPRRowSize(uint64_t width, int32_t bits, int32_t variant);
// Levels of a bitmap from its flags and width (flag bits 20 to 23; 0 and 15 mean one).
int32_t SHPRLevelCount(const SHPHeaderStruct* header, int32_t variant);

// ---- Reader ----

// Reads the shape file. 1 with a new list in *out, or 0 with *out null when no shape could be collected.
// `named` allows the directory form; the signatures are compared as big-endian words; `alignMask`
// (2^n - 1) spaces levels in the level split and the cube-map step.
int32_t SHPRReadShapeFile(GSTREAM* stream, ShapeList** out, int32_t named, int32_t variant, uint32_t shapeSignature,
                          uint32_t fontSignature, uint32_t alignMask);
// The same over bytes already in memory.
int32_t SHPRReadShapeMemory(const uint8_t* file, uint64_t length, ShapeList** out, int32_t named, int32_t variant,
                            uint32_t shapeSignature, uint32_t fontSignature, uint32_t alignMask);
int32_t SHPRGetShapeHotSpot(const ShapeList* list, int32_t index, GINFO* info, int32_t variant);
int32_t SHPRGetShapeComment(const ShapeList* list, int32_t index, GINFO* info, int32_t variant);
int32_t SHPRGetShapeMetal(const ShapeList* list, int32_t index, GINFO* info, int32_t variant);
// `info` must be an extended record (GINFOX) for the length to be stored.
int32_t SHPRGetShapeDataBin(const ShapeList* list, int32_t index, GINFO* info, int32_t variant);
void SHPRDeleteShape(ShapeList* list);

// ---- Decoding (level 0 of a bitmap into frame pixels) ----

// Decodes the first level of the bitmap attachment (`size` bytes) into `height` rows `stride` bytes apart
// of one byte per pixel (up to 8 bits) or ARGB words. 1, or 0 when the stride is too small, the data is
// shorter than its level or the type has no decoder; the output may then be partly written.
int32_t SHPRReadBitmap(const SHPHeaderStruct* bitmap, uint32_t size, uint8_t* output, int32_t stride,
                       int32_t variant);

// Read converters: stored unit in, ARGB word (0xAARRGGBB) out.
uint32_t FSHRpixel5To8(uint32_t v);
uint32_t FSHRpixel565To8(uint32_t v);
uint32_t FSHRpixel655To8(uint32_t v);
uint32_t PSHRpixel5To8(uint32_t v);
uint32_t SSHRpixel5To8(uint32_t v);
uint32_t GSHRpixel5To8(uint32_t v);
uint32_t FSHRpixel4444To8(uint32_t v);
uint32_t FSHRpixel6666To8(uint32_t v);
uint32_t FSHRpixel2101010To8(uint32_t v);
uint32_t GSHRpixelIATo8(uint32_t v);

// Write converters: pointer to an ARGB pixel (bytes alpha, red, green, blue) in, stored unit out.
uint32_t FSHWpixel8To5(const uint8_t* argb);
uint32_t FSHWpixel8To565(const uint8_t* argb);
uint32_t FSHWpixel8To655(const uint8_t* argb);
uint32_t PSHWpixel8To5(const uint8_t* argb);
uint32_t SSHWpixel8To5(const uint8_t* argb);
uint32_t NSHWpixel8To5(const uint8_t* argb);
uint32_t GSHWpixel8To5(const uint8_t* argb);
uint32_t FSHWpixel8To4444(const uint8_t* argb);
uint32_t FSHWpixel8To6666(const uint8_t* argb);
uint32_t FSHWpixel8To2101010(const uint8_t* argb);
uint32_t GSHWpixel8ToIA(const uint8_t* argb);
uint32_t GSHWpixel4ToIA(const uint8_t* argb);
uint32_t GSHWpixel8ToI(const uint8_t* argb);

void yuy2toargb32(uint8_t* output, const uint8_t* yuy2);
void argb32toyuy2(uint8_t* output, const uint8_t* previous, const uint8_t* pixel, const uint8_t* next,
                  const uint8_t* afterNext);
int32_t isShapeIntensityTexture(const uint8_t* pixels, const GINFO* info);

// ---- Console layouts ----

void RetGSHSwizzleWidthHeight(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height, int32_t bits);
void RetSSHSwizzleWidthHeight(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height, int32_t bits);
int32_t SHPRcsmsize(int32_t count);
int32_t SHPWcsmsize(int32_t count);
// Where palette entry i is stored in the swizzled order (its own inverse).
int32_t SHPcsmindex(int32_t index);

// Variant-6 swizzles. Source and destination hold the image's bytes (width x height at the depth,
// 4-bit rows of width / 2 bytes); width and height are the padded dimensions of RetSSHSwizzleWidthHeight.
void SHAPE_swizzle8(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);
void SHAPE_unswizzle8(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);
void SHAPE_swizzle4(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);
void SHAPE_unswizzle4(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);
int32_t SHAPE_swizzle16(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);
int32_t SHAPE_unswizzle16(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);
// Pages: 8-bit 128 x 64 pixels (rows 128 bytes) to 64 x 32 words (rows 256 bytes); 4-bit 128 x 128
// pixels (rows 64 bytes) to the same. Blocks: pointers at the block's first byte in each page.
void WPageConv8to32(int32_t pageWidth, int32_t pageHeight, const uint8_t* source, uint8_t* destination);
void RPageConv8to32(int32_t pageWidth, int32_t pageHeight, const uint8_t* source, uint8_t* destination);
void WBlockConv8to32(const uint8_t* source, uint8_t* destination);
void RBlockConv8to32(const uint8_t* source, uint8_t* destination);
void WPageConv4to32(int32_t pageWidth, int32_t pageHeight, const uint8_t* source, uint8_t* destination);
void RPageConv4to32(int32_t pageWidth, int32_t pageHeight, const uint8_t* source, uint8_t* destination);
void WBlockConv4to32(const uint8_t* source, uint8_t* destination);
void RBlockConv4to32(const uint8_t* source, uint8_t* destination);

// Twiddled order of variants 2 and 8: linear position of the pixel stored at place x + y x width.
int32_t SHPWtwiddleXSH(int32_t x, int32_t y, int32_t width, int32_t height);
int32_t SHPRtwiddleXSH(int32_t x, int32_t y, int32_t width, int32_t height);
// Tiled order of variant 5: byte offset of pixel (x, y); other bits give 0.
int32_t SHPWtwiddleGC(int32_t x, int32_t y, int32_t width, int32_t bits);
int32_t SHPRtwiddleGC(int32_t x, int32_t y, int32_t width, int32_t bits);
int32_t GC_SHPCMN_TwiddleGetPixelOffset4(int32_t x, int32_t y, int32_t width);
int32_t GC_SHPCMN_TwiddleGetPixelOffset8(int32_t x, int32_t y, int32_t width);
int32_t GC_SHPCMN_TwiddleGetPixelOffset16(int32_t x, int32_t y, int32_t width);
int32_t GC_SHPCMN_TwiddleGetPixelOffset32(int32_t x, int32_t y, int32_t width);
// Block number of block (bx, by) in the variant-5 block order (width in pixels, a multiple of 8).
int32_t SHPGCBlockIndex(int32_t bx, int32_t by, int32_t width);

// ---- Encoding and writer ----

// A new list with room for `capacity` zeroed records, or null.
ShapeList* SHPWNewShapeList(int32_t capacity);
int32_t SHPWAddShape(ShapeList* list, const GINFO* info, const uint8_t* pixels, int32_t stride, int32_t index,
                     int32_t variant, int32_t unused);
int32_t SHPWWriteShapeFile(GSTREAM* stream, ShapeList* list, int32_t variant, int32_t container, int32_t headers,
                           uint32_t signature, uint32_t alignMask, uint32_t paddedBitmapMask, uint32_t levelMajorMask,
                           uint32_t levelMask, uint32_t compressedMask);
void SHPWFreeShapes(ShapeList* list);
int32_t ismipmap(const char* name, int32_t length);
int32_t NSHWIsGreyPalette(const uint8_t (*entries)[4], int32_t count);

int32_t fshcluttype(int32_t a, int32_t r, int32_t g, int32_t b);
int32_t fshadvancedcluttype(int32_t a, int32_t r, int32_t g, int32_t b);
int32_t gshcluttype(int32_t a, int32_t r, int32_t g, int32_t b);
int32_t gshadvancedcluttype(int32_t a, int32_t r, int32_t g, int32_t b);
int32_t sshcluttype(int32_t a, int32_t r, int32_t g, int32_t b);
int32_t mshcluttype(int32_t a, int32_t r, int32_t g, int32_t b);
int32_t xshcluttype(int32_t a, int32_t r, int32_t g, int32_t b);

// The bitmap choice of the encoder for a frame, exposed for the writer and tests.
struct sShapeEncoding {
    int32_t bits;          // bits per pixel stored
    int32_t type;          // bitmap type code
    int32_t intensity;     // 0 none, 8 alpha / intensity bytes, 16 intensity and alpha, 4 4-bit intensity-alpha
    int32_t blockKind;     // 0 none, 1 DXT1, 3 DXT3, 5 DXT5
    bool bareBlocks;       // block data stored without its stream header, type 0x1E/0x60-0x62
    bool idec;
    bool swizzle;
    bool yuv420;
    bool yuy2;
};
sShapeEncoding SHPWChooseEncoding(const GINFO* info, int32_t variant);
// Builds the bitmap attachment into a new galloc block; returns its size, or 0 with *out null.
uint32_t SHPWBuildBitmap(const GINFO* info, const uint8_t* pixels, int32_t stride, int32_t variant, uint8_t** out);
// Builds the palette attachment; 0 with *out null when none is written.
uint32_t SHPWBuildPalette(const GINFO* info, int32_t variant, uint8_t** out);
