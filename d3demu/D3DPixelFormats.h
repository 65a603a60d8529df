#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "d3demu/D3D9Types.h"

// The image routines under the texture upload and the D3DX surface helpers: conversion of the
// Direct3D pixel formats to 32-bit ARGB (one native word per pixel: alpha in bits 31-24, red 23-16,
// green 15-8, blue 7-0) and back, DXTn decoding and encoding, the 2 x 2 box filter of mipmap chains
// and the filtered resize. Images that a routine makes are returned as arrays the caller owns.

namespace d3demu {

// Bytes per pixel, or per 4 x 4 block (`block` set), of a format a texture level or surface can
// hold; 0 for any other.
uint32_t TextureUnitSize(D3DFORMAT format, bool& block);

// Bytes one row of `width` pixels (or one row of blocks) takes in a format of the texture table.
inline size_t LevelPitch(uint32_t unit, bool block, uint32_t width) {
    return block ? size_t{(width + 3) / 4} * unit : size_t{width} * unit;
}
inline size_t LevelRows(bool block, uint32_t height) {
    return block ? (height + 3) / 4 : height;
}

// Source pixel size the converter knows for a format: bytes per pixel, or for block formats 32-bit
// words per block with `compressed` set; 0 when it has none.
uint32_t SourceUnitSize(D3DFORMAT format, bool& compressed);

// A new width x height 32-bit ARGB image (pitch width x 4) from `source` rows `pitch` bytes apart
// (block rows for DXTn; a pitch of 0 takes them as consecutive). Null for a format it cannot read.
std::unique_ptr<uint32_t[]> ConvertTo8888(D3DFORMAT format, const PALETTEENTRY* palette, const void* source,
                                          size_t pitch, uint32_t width, uint32_t height);

// A new image from width x height 32-bit ARGB pixels (pitch width x 4): D3DFMT_A1R5G5B5 (pitch
// width x 2), D3DFMT_L8 or D3DFMT_L16 (Rec. 601 luminance of red, green and blue, rounded; pitch width or
// width x 2) or D3DFMT_DXT1 with 1-bit alpha (pitch ceil(width/4) x 8); null for any other format.
std::unique_ptr<uint8_t[]> ConvertFrom8888(D3DFORMAT format, const uint32_t* source, uint32_t width,
                                           uint32_t height);

// Compresses 32-bit ARGB pixels (rows `sourcePitch` bytes apart) into DXT1, DXT3 or DXT5 blocks
// written `destPitch` bytes per block row. DXT1 keeps 1-bit alpha when `alpha` is set. Partial edge
// blocks repeat the image's last row and column. False for another format.
bool Compress8888ToDXTn(D3DFORMAT format, const void* source, size_t sourcePitch, void* dest,
                        size_t destPitch, uint32_t width, uint32_t height, bool alpha);

// DXT1 blocks (1-bit alpha kept) from 16-bit 1-5-5-5 pixels, pitch ceil(width/4) x 8.
std::unique_ptr<uint8_t[]> Convert5551ToDXT1(const uint16_t* source, uint32_t width, uint32_t height);

// Decoders: new width x height images; block rows `pitch` bytes apart (0: consecutive).
std::unique_ptr<uint32_t[]> DecompressDXT1_8888(const void* data, uint32_t width, uint32_t height,
                                                size_t pitch = 0);
std::unique_ptr<uint32_t[]> DecompressDXT3_8888(const void* data, uint32_t width, uint32_t height,
                                                size_t pitch = 0);
std::unique_ptr<uint32_t[]> DecompressDXT5_8888(const void* data, uint32_t width, uint32_t height,
                                                size_t pitch = 0);
std::unique_ptr<uint16_t[]> DecompressDXT1_1555(const void* data, uint32_t width, uint32_t height,
                                                size_t pitch = 0);

// The four colours of a colour block in 32-bit ARGB; `dxt1` applies the three-colour rule.
void GetColorBlockColors(const uint8_t block[8], bool dxt1, uint32_t colors[4]);

// Writes the next smaller level of a width x height level: each byte the truncated mean of its 2 x 2
// source bytes (a side of 1 uses its one row or column twice).
void BoxFilter8BitCmp(uint32_t bytesPerPixel, const D3DLOCKED_RECT& source, const D3DLOCKED_RECT& dest,
                      uint32_t width, uint32_t height);

// Filtered resize of 4-byte pixels, each byte a channel.
namespace KRNFilter {
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t* data = nullptr;
    size_t pitch = 0;
};
double triangle_filter(double x);
// 0, or -1 when memory ran out.
int zoom(Image& dest, const Image& source, double (*filter)(double), double support);
} // namespace KRNFilter

void TriangleFilter_8888(const D3DLOCKED_RECT& source, const D3DLOCKED_RECT& dest, uint32_t sourceWidth,
                         uint32_t sourceHeight, uint32_t destWidth, uint32_t destHeight);

} // namespace d3demu

// Swaps the first and third byte of each whole 3-byte pixel in the first `length` bytes; returns the
// byte after the last pixel handled.
uint8_t* SwapR8G8B8toRGB(uint8_t* data, size_t length);
