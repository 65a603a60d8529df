#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"

// The static device arrays a geometry node keeps its vertices and indices in.
namespace nVXSceneGraph::nDeviceArrays {

// A static vertex component array (or index array) of `bytes` bytes on the device with the given create
// flags; empty when it cannot be made or initialised.
cKJAutoRefCount<nVXGraphic4::cIStaticVertexComponentArray>
NewVertexArray(nVXGraphic4::cIDevice* device, uint32_t bytes, uint32_t createFlags);
cKJAutoRefCount<nVXGraphic4::cIStaticVertexIndexArray> NewIndexArray(nVXGraphic4::cIDevice* device,
                                                                     uint32_t bytes, uint32_t createFlags);

} // namespace nVXSceneGraph::nDeviceArrays
