#pragma once

#include <cstdint>

#include "graphics/resources/VXGraphic4VertexFormat.h"

namespace nVXGraphic4 {
class cIDevice;
}

namespace nKJGraphic4 {

// Copies `count` vertices from one component of a format to one component of another, word by word, each
// destination element from the source element with the same id and usage index. Returns the bytes
// written (destination vertex size × count); writes nothing and returns 0 when a destination element is
// missing from the source or larger there (it would read past the source vertex), or when a vertex size
// is not a whole number of words.
uint32_t CopyVertexData(const void* source, uint32_t sourceFirst, const nVXGraphic4::cIVertexFormat* sourceFormat,
                        int32_t sourceComponent, void* destination, uint32_t destFirst,
                        const nVXGraphic4::cIVertexFormat* destFormat, int32_t destComponent, uint32_t count);

// A copy of `format` that the device's hardware vertex processing takes (streams beyond the last merged
// into it, four-byte elements as colours when the device lacks them), with one reference in `out`.
bool MakeVertexFormatHWCompatible(nVXGraphic4::cIVertexFormat** out, nVXGraphic4::cIDevice* device,
                                  const nVXGraphic4::cIVertexFormat* format);

// A new format holding one component of `format`, placed at `newComponent`.
void CloneVertexFormatComponent(nVXGraphic4::cIVertexFormat** out, const nVXGraphic4::cIVertexFormat* format,
                                int32_t newComponent, int32_t component);

bool IsVertexElementID(uint32_t id);
// The element id's display name, "UNKNOWN" for any other id.
const char* VertexElementIDAsDisplayString(uint32_t id);

} // namespace nKJGraphic4
