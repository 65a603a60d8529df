#pragma once

#include <cstdint>

// Texture copies, mip generation and normal maps done in plain memory, without the Direct3D image
// helpers: the image manipulation service tries them first and falls back to the helpers when they
// return false.
namespace nVXGraphic4 {

class cITexture;

// Copies the source's mip chain into the destination and generates the levels that are missing by
// halving (4-tap filter when `filter`, else the 2 x 2 box), also for DXT1, DXT3 and DXT5. The two may
// be the same texture, which regenerates its lower levels from level 0. False, before anything is
// written, when sizes, formats or levels do not fit.
bool CopyTextureMipsFast(cITexture* source, cITexture* destination, bool filter);

// The normal map of an L8 height map into an X8R8G8B8 or A8R8G8B8 texture of the same size and level
// count. False, before anything is written, when they do not fit or `amplitude` is 0 or not finite.
bool ConvertHeightMapToNormalMapFast(cITexture* source, cITexture* destination, float amplitude);

// The kernels, on memory.
namespace nImageFast {

// (a + b + 1) >> 1 in each 8-bit lane.
inline uint32_t AverageLanes8(uint32_t a, uint32_t b) { return (a | b) - (((a ^ b) >> 1) & 0x7F7F7F7F); }
// The same for 2-10-10-10 lanes.
inline uint32_t AverageLanes2101010(uint32_t a, uint32_t b) { return (a | b) - (((a ^ b) >> 1) & 0x5FF7FDFF); }

// Offsets a pointer by a signed number of bytes, whatever it points to.
template <class T> T* OffsetPointer(T* pointer, intptr_t bytes) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + static_cast<uintptr_t>(bytes));
}
template <class T> void StepPointer(T*& pointer, intptr_t bytes) { pointer = OffsetPointer(pointer, bytes); }

enum tKernel : uint32_t { kLanes8 = 0, kLanes2101010 = 1, kBytes = 2 };

// Downsamples the u x v pixels at `source` into the D x E pixels at `dest` (D = (u + 1) >> 1,
// E = (v + 1) >> 1). `rows` holds 4 x D pixels of the kernel's size.
void Downsample(tKernel kernel, bool filter, const uint8_t* source, int32_t sourcePitch, uint32_t u, uint32_t v,
                uint8_t* dest, int32_t destPitch, void* rows);

// Decodes a DXT level (blocks across (w + 3) >> 2, down (h + 3) >> 2, rows `blockPitch` bytes apart)
// into 0xAARRGGBB words; every block fills its whole 4 x 4 area, so `dest` needs room for the rounded
// size.
void DecodeDXT(uint32_t technique, const uint8_t* blocks, int32_t blockPitch, uint32_t width, uint32_t height,
               uint32_t* dest, int32_t destPitch);
// One block into 16 words, rows first.
void DecodeDXT1Block(const uint8_t* block, uint32_t* out);
void DecodeDXT3Block(const uint8_t* block, uint32_t* out);
void DecodeDXT5Block(const uint8_t* block, uint32_t* out);

// The normal map of w x h luminance bytes into 0xFF.RR.GG.BB words; false for an amplitude of 0 or one
// that gives no finite scale.
bool NormalMapKernel(const uint8_t* heights, int32_t heightPitch, uint32_t width, uint32_t height, uint32_t* dest,
                     int32_t destPitch, float amplitude);

} // namespace nImageFast

} // namespace nVXGraphic4
