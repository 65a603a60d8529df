#pragma once

#include <cstring>

#include "imagelib/Pixov.h"

// The codecs' rows, one object per codec source file.
extern const sPixovCodec kPixovCodecNULL;
extern const sPixovCodec kPixovCodecJPG;
extern const sPixovCodec kPixovCodecIJL;
extern const sPixovCodec kPixovCodecPNG;
extern const sPixovCodec kPixovCodecBMP;
extern const sPixovCodec kPixovCodecTGA;
extern const sPixovCodec kPixovCodecFSH;

namespace nPixov {

// Description record fields shared by every codec's about entry.
struct sAboutValues {
    uint32_t signature;
    uint8_t flags1;
    uint8_t flags2;
    uint8_t flags3;
    uint32_t number1;
    uint32_t number2;
    uint32_t fileType;
    uint32_t secondCode;
    const char* extensions[8];
    const char* versionText;
    const char* shortName;
    const char* secondName;
    const char* longName;
};

// A new zero-filled record from galloc with the values, or null.
GCODECINFO* MakeAbout(const sAboutValues& values);
// A new zero-filled frame record from galloc with signature, size and version set, or null.
GINFO* MakeInfo(uint32_t signature);
// A new instance over the stream with one frame, or null.
GINSTANCE* MakeInstance(uint32_t signature, GSTREAM* stream);
// Frees the instance; 1, or 0 for none.
int32_t FreeInstance(GINSTANCE* instance);
// Reads exactly `count` bytes; false when fewer come.
bool ReadExact(GSTREAM* stream, void* buffer, int32_t count);
bool WriteExact(GSTREAM* stream, const void* buffer, int32_t count);

} // namespace nPixov
