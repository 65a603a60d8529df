/*
 * Makes static vertex and index arrays for a device and hands each back initialised or not at all.
 * Both public functions pass a freshly created object to one template, which asks it for the
 * wanted interface and initialises it; a null result stands for failure at either step.
 */
#include "scenegraph/geometry/internal/VXSGDeviceArrays.h"

namespace nVXSceneGraph::nDeviceArrays {

namespace {

template <class Array>
cKJAutoRefCount<Array> NewArray(cIVXUnknown* made, nVXGraphic4::cIDevice* device, uint32_t bytes,
                                uint32_t createFlags) {
    // Owns the new object from here on, so the early returns below release it.
    cKJAutoRefCount<cIVXUnknown> holder(made);
    cKJAutoRefCount<Array> array;
    if (made == nullptr || !made->QueryInterface(Array::kIID, array.AsPPVoidParam())) {
        return {};
    }
    if (!array->Init(device, bytes, createFlags)) {
        return {};
    }
    return array;
}

} // namespace

cKJAutoRefCount<nVXGraphic4::cIStaticVertexComponentArray>
NewVertexArray(nVXGraphic4::cIDevice* device, uint32_t bytes, uint32_t createFlags) {
    return NewArray<nVXGraphic4::cIStaticVertexComponentArray>(
        nVXGraphic4::VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX(), device, bytes, createFlags);
}

cKJAutoRefCount<nVXGraphic4::cIStaticVertexIndexArray> NewIndexArray(nVXGraphic4::cIDevice* device,
                                                                     uint32_t bytes, uint32_t createFlags) {
    return NewArray<nVXGraphic4::cIStaticVertexIndexArray>(
        nVXGraphic4::VXCOM_nVXGraphic4_CreatecStaticVertexIndexArrayDX(), device, bytes, createFlags);
}

} // namespace nVXSceneGraph::nDeviceArrays
