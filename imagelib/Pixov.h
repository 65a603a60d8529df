#pragma once

#include <cstddef>
#include <cstdint>

class cIVXFile;

// The image library's codec interface: a fixed table of codecs, each nine plain entry points, called
// through one process-wide current codec. Results are nonzero for success. Records and instances come
// from galloc and are released with gfree by whoever receives them. 32-bit pixels exchanged with the
// codecs are four bytes in the order alpha, red, green, blue; 8-bit pixels index the record's palette.
//
// The current codec is one unguarded global: every sequence of selecting a codec and calling it must run
// under the library lock (PixovLibraryLock()).

// The codecs' stream: always a framework file (a file on disk or the file view of a record).
using GSTREAM = cIVXFile;

constexpr int32_t kPixovVersion = 345;

// Reader and writer requests that are not table rows.
constexpr int32_t kCodecByContent = 50;
constexpr int32_t kCodecByExtension = 51;
constexpr int32_t kCodecByExtensionThenContent = 52;

// Four-character codes as 32-bit numbers whose most significant byte is the first character.
constexpr uint32_t PixovFourCC(char a, char b, char c, char d) {
    return (uint32_t{static_cast<uint8_t>(a)} << 24) | (uint32_t{static_cast<uint8_t>(b)} << 16) |
           (uint32_t{static_cast<uint8_t>(c)} << 8) | uint32_t{static_cast<uint8_t>(d)};
}

// The codec description record, 256 bytes.
struct GCODECINFO {
    uint32_t signature;
    uint32_t size;
    uint32_t version;
    uint8_t flags1;
    uint8_t flags2;
    uint8_t reserved1;
    uint8_t flags3;
    uint8_t reserved2[4];
    uint32_t number1;
    uint32_t number2;
    uint32_t fileType;
    uint32_t secondCode;
    uint8_t reserved3[24];
    char extensions[8][8];
    char credit[32];
    char versionText[8];
    char shortName[8];
    char secondName[16];
    char longName[68];
};
static_assert(sizeof(GCODECINFO) == 256);

// Bit of the first flag byte that lifts a codec's extension matches above the others.
constexpr uint8_t kCodecFlagPreferred = 0x40;

// The per-frame image record.
struct GINFO {
    uint32_t signature;
    uint32_t size;
    uint32_t version;
    int32_t frame;
    int32_t width;
    int32_t height;
    uint32_t bitsPerPixel;
    uint32_t sourceDepth;
    uint32_t reserved1;
    uint32_t colorCount;
    uint8_t palette[256][4]; // alpha, red, green, blue
    uint32_t formatFlags;
    uint32_t compression;
    uint32_t quality;
    uint32_t auxiliary;
    uint32_t alphaBits;
    uint32_t redBits;
    uint32_t greenBits;
    uint32_t blueBits;
    int32_t positionX;
    int32_t positionY;
    int32_t centreX;
    int32_t centreY;
    uint32_t hotSpotCount;
    char name[512];
    char comment[1024];
    int32_t hotSpots[1024][2];
    float dotsPerInch;
    uint8_t reserved2[16];
};
static_assert(sizeof(GINFO) == 10864);
constexpr uint32_t kGInfoSize = sizeof(GINFO);

// A codec's open state. Only the codec that made it reads it.
struct GINSTANCE {
    uint32_t signature;
    uint32_t size;
    uint32_t frameCount;
    uint32_t framesWritten;
    GSTREAM* stream;
    void* codecData;
};

// One row of the codec table.
struct sPixovCodec {
    GCODECINFO* (*about)();
    int32_t (*is)(GSTREAM* stream);
    int32_t (*open)(GINSTANCE** instance, GSTREAM* stream, const char* name, bool flag);
    GINFO* (*info)(GINSTANCE* instance, int32_t frame);
    int32_t (*read)(GINSTANCE* instance, GINFO* info, uint8_t* pixels, int32_t pitch);
    int32_t (*close)(GINSTANCE* instance);
    int32_t (*wopen)(GINSTANCE** instance, GSTREAM* stream, const char* name, int32_t frameCount);
    int32_t (*write)(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch);
    int32_t (*wclose)(GINSTANCE* instance);
};

// Dispatch over the current codec.
int32_t PIXOV_count();
int32_t PIXOV_set(int32_t codec);
int32_t PIXOV_get();
GCODECINFO* PIXOV_about();
int32_t PIXOV_is(GSTREAM* stream);
int32_t PIXOV_open(GINSTANCE** instance, GSTREAM* stream, const char* name, int32_t flag);
GINFO* PIXOV_info(GINSTANCE* instance, int32_t frame);
int32_t PIXOV_read(GINSTANCE* instance, GINFO* info, uint8_t* pixels, int32_t pitch);
int32_t PIXOV_close(GINSTANCE* instance);
int32_t PIXOV_wopen(GINSTANCE** instance, GSTREAM* stream, const char* name, int32_t frameCount);
int32_t PIXOV_write(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch);
int32_t PIXOV_wclose(GINSTANCE* instance);
// The codec whose extension slots list the name's extension (0 = none); it is left current. `slot`
// receives the matching extension slot.
int32_t PIXOV_find(const char* name, int32_t* slot = nullptr);

// The six hooks the codecs use for memory and streams.
void* galloc(size_t size);
int32_t gfree(void* block);
int32_t gread(GSTREAM* stream, void* buffer, int32_t count);
int32_t gwrite(GSTREAM* stream, const void* buffer, int32_t count);
int32_t gseek(GSTREAM* stream, int64_t position);
uint64_t glen(GSTREAM* stream);

// Largest number of pixels a codec accepts for one frame; a header asking for more is refused before
// anything is allocated.
constexpr uint64_t kPixovMaxPixels = uint64_t{1} << 28;
