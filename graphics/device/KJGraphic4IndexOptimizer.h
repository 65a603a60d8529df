#pragma once

#include <cstdint>
#include <vector>

// Reordering a triangle list of 16-bit indices for the vertex cache, through the graphic system's face and
// vertex optimisers. Main thread.
namespace nKJGraphic4 {

// Reorders the `triangleCount` triangles of `indices` (three indices each, changed in place) and, with
// `renumbering`, also renumbers the vertices for memory locality: afterwards the indices run from 0 to the
// vertex count - 1, and entry i of `renumbering` is the old index of the vertex that new index i names.
//
// True when the list was reordered; the counts out then hold the triangle count and the vertex count (the
// span from the smallest to the largest index). False for fewer than 4 or more than 50,000 triangles, a
// span above 50,000, no graphic system, or an optimiser that fails; the list, the vector and the counts
// are then unchanged. On this system the graphic system's optimisers always fail, so callers keep their
// own order.
bool OptimizeIndexBuffer(int triangleCount, uint16_t* indices, std::vector<uint32_t>* renumbering,
                         int& triangleCountOut, int& vertexCountOut);
// The same without renumbering.
bool OptimizeIndexBuffer(int triangleCount, uint16_t* indices);

} // namespace nKJGraphic4
