#pragma once

#include <cstdint>

#include "draw/draw2d/VXGraphic4Brush.h"
#include "graphics/resources/VXGraphic4Color.h"

namespace nPendra {

// Draws the polygon of `count` points (at least three) as a fan of triangles (0, k + 1, k + 2) through
// Draw2D, every vertex in `color`, its texture coordinates the point divided by `divisorU` and `divisorV`
// (1 for texel units). False when Draw2D cannot reserve the vertices or does not draw.
inline bool DrawTexturedFan(nVXGraphic4::cIDraw2D* draw2D, int32_t count,
                            const nVXNumerics::cVector2f* points, const nVXGraphic4::cColorARGBPacked& color,
                            float divisorU, float divisorV) {
    using nVXGraphic4::cIDraw2D;
    float* positions = nullptr;
    nVXGraphic4::cColorARGBPacked* colors = nullptr;
    float* uvs = nullptr;
    uint16_t* indices = nullptr;
    const auto vertices = static_cast<uint32_t>(count);
    if (!draw2D->ReserveVertexData(vertices, 3 * (vertices - 2), &positions, &colors, &uvs, &indices)) {
        return false;
    }
    auto* position = reinterpret_cast<uint8_t*>(positions);
    auto* vertexColor = reinterpret_cast<uint8_t*>(colors);
    auto* uv = reinterpret_cast<uint8_t*>(uvs);
    for (uint32_t i = 0; i < vertices; ++i) {
        const float x = points[i][0];
        const float y = points[i][1];
        float* p = reinterpret_cast<float*>(position);
        p[0] = x;
        p[1] = y;
        *reinterpret_cast<nVXGraphic4::cColorARGBPacked*>(vertexColor) = color;
        float* t = reinterpret_cast<float*>(uv);
        t[0] = x / divisorU;
        t[1] = y / divisorV;
        position += cIDraw2D::kVertexSize;
        vertexColor += cIDraw2D::kVertexSize;
        uv += cIDraw2D::kVertexSize;
    }
    for (uint32_t k = 0; k + 2 < vertices; ++k) {
        indices[3 * k] = 0;
        indices[3 * k + 1] = static_cast<uint16_t>(k + 1);
        indices[3 * k + 2] = static_cast<uint16_t>(k + 2);
    }
    return draw2D->DrawTriangleList();
}

} // namespace nPendra
