#pragma once

#include "shell/Win32Types.h"

// The two headers at the start of a BMP file, and their conversion to the file's byte order.

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "the file header is 14 bytes in the file");

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the information header is 40 bytes in the file");

// Turns every field between the host's byte order and the file's little-endian order, in place;
// each conversion is its own inverse. Both return the header; null does nothing.
BITMAPFILEHEADER* SwapBMPFileHeader(BITMAPFILEHEADER* header);
BITMAPINFOHEADER* SwapBMPInfoHeader(BITMAPINFOHEADER* header);
