#pragma once

#include <cstdint>

#include "numerics/VXVector.h"

namespace nVXGraphic4 {
struct cColorRGB;
} // namespace nVXGraphic4

namespace nVXSceneGraph {
class cITexture;
} // namespace nVXSceneGraph

// Test and utility textures built in memory: each fills new image data and hands it to a new image
// texture (cITextureImage, created by class id), stored in `out` with one reference for the caller. When
// an object cannot be created, `out` is left untouched. Main thread.
//
// A colour channel c becomes the byte nearest to c * 256 (an exact half to the even neighbour), clamped to
// 0 to 255.
namespace nKJSceneGraph {

// A 2D alpha texture (one level) of two-dimensional Perlin noise n at (x / periodX, y / periodY), one
// octave, as alpha n / 2 + 1/2; row 0 of the noise is the last row of the image. A period that is 0,
// negative or not finite samples 0 along its axis.
void BuildPerlinNoiseTexture(uint32_t width, uint32_t height, uint32_t seed, float periodX, float periodY,
                             nVXSceneGraph::cITexture** out);
// A 2D RGB texture with every level of its mip chain cleared to one hue: level i of n gets
// (i * 360) / n degrees (whole degrees), or, in the second form, startHue + i * hueStep.
void BuildMIPMapTestTexture(uint32_t width, uint32_t height, nVXSceneGraph::cITexture** out);
void BuildMIPMapTestTexture(uint32_t width, uint32_t height, float startHue, float hueStep,
                            nVXSceneGraph::cITexture** out);
// 2D RGB textures (one level) blending from `start` to `end`: from the left column to the right one, or
// from the first row in memory to the last. A ramp one pixel across is the start colour.
void BuildRampRightTexture(uint32_t width, uint32_t height, const nVXGraphic4::cColorRGB& start,
                           const nVXGraphic4::cColorRGB& end, nVXSceneGraph::cITexture** out);
void BuildRampUpTexture(uint32_t width, uint32_t height, const nVXGraphic4::cColorRGB& start,
                        const nVXGraphic4::cColorRGB& end, nVXSceneGraph::cITexture** out);
// A cube texture (32-bit ARGB, one level) whose faces 0 to 5 are flat (1, 0, 0), (0, 1, 0), (0, 0, 1),
// (1, 1, 0), (0, 1, 1) and (1, 0, 1), opaque.
void BuildNormalizationCubeMapTexture(uint32_t size, nVXSceneGraph::cITexture** out);
// A cube alpha texture (one level): each texel holds |direction . d|^exponent, d the texel's unit
// direction, scaled onto range[0] .. range[1], clamped to 0 to 255 and truncated.
void BuildAlphaFalloffCubeMapTexture(uint32_t size, const nVXNumerics::cVector2f& range,
                                     const nVXNumerics::cVector3f& direction, int32_t exponent,
                                     nVXSceneGraph::cITexture** out);

} // namespace nKJSceneGraph
