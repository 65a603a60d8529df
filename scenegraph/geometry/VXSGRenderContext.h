#pragma once

#include <cstdint>

namespace nVXGraphic4 {
class cIDevice;
class cIDeviceState;
class cIDynamicVertexComponentArray;
class cIDynamicVertexIndexArray;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

// The size of the surface a view renders into.
struct cRenderTargetDefinition {
    uint32_t width = 0;
    uint32_t height = 0;
    float pixelAspect = 1.0f;
};

// The display list's per-view record as geometries, shaders and strategies receive it. This declares the
// fields a geometry reads, in the record's order; the display list owns the record and fills it when a view
// opens. Every pointer is borrowed for the view's lifetime.
class cRenderContext {
public:
    cRenderTargetDefinition renderTargetDefinition;
    nVXGraphic4::cIDevice* device = nullptr;
    nVXGraphic4::cIDeviceState* deviceState = nullptr;
    // The first and second dynamic vertex buffers (software-processed vertices go to one of them) and the
    // two dynamic index buffers.
    nVXGraphic4::cIDynamicVertexComponentArray* dynamicVertexBuffers[2] = {nullptr, nullptr};
    nVXGraphic4::cIDynamicVertexIndexArray* dynamicIndexBuffers[2] = {nullptr, nullptr};
};

} // namespace nVXSceneGraph
