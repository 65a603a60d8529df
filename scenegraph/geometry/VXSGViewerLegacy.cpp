/*
 * Reads the view definition of an old camera block into mView, from where View hands it out.
 * ReadFrom has to take the values in exactly their stored order, since the block is read as one
 * run of fields. The object joins a graph node and a resource, and interface queries are answered
 * from both bases.
 */
#include "scenegraph/geometry/VXSGViewerLegacy.h"

#include <new>

#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

bool cViewer_LEGACY::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == kIID) {
        *out = static_cast<cIObjectGraphNode*>(this);
        AddRef();
        return true;
    }
    // The resource base is asked only when the node base does not know the interface.
    return tNodeBase::QueryInterface(iid, out) || cSGResource::QueryInterface(iid, out);
}

cVXPersistTypeInfo cViewer_LEGACY::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cViewer")), kCLSID, kVersion};
}

bool cViewer_LEGACY::ReadFrom(cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cSGResource::ReadFrom(reader) || !tNodeBase::ReadFrom(reader)) {
        return false;
    }
    if (version < 17) {
        // Versions below 17 hold seven extra values here, 1 + 5 + 1. They are read and dropped so
        // that the pass materials start at the right place.
        reader->SReadUint32();
        for (int i = 0; i < 5; ++i) {
            reader->SReadFloat32();
        }
        reader->SReadUint32();
    }
    if (!nViewerBlock::ReadPassMaterials(reader, mView.compositingPassMaterials)) {
        return false;
    }
    // The order of this table is the order of the sixteen floats in the block; moving an entry
    // would put values into the wrong fields.
    float* singles[] = {&mView.viewport[0],   &mView.viewport[1],   &mView.viewport[2],  &mView.viewport[3],
                        &mView.cropWindow[0], &mView.cropWindow[1], &mView.cropWindow[2], &mView.cropWindow[3],
                        &mView.nearClip,      &mView.farClip,       &mView.fieldOfView,   &mView.pixelAspectScale,
                        &mView.minZ,          &mView.maxZ,          &mView.centerOfProjection[0],
                        &mView.centerOfProjection[1]};
    for (float* value : singles) {
        *value = reader->SReadFloat32();
    }
    // A false flag leaves the projection kind as it was. The volume that follows is read in either
    // case, because it is stored regardless of the flag.
    if (reader->SReadBool()) {
        mView.projectionKind = cIViewerRefNode::kOrthographic;
    }
    for (float& value : mView.orthographic) {
        value = reader->SReadFloat32();
    }
    return true;
}

bool cViewer_LEGACY::WriteTo(cIVXPersistWriter*) const {
    return false;
}

void cViewer_LEGACY::Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const {}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecViewer_LEGACY() {
    // The nothrow form reports a failed allocation as null, which is passed on to the caller.
    auto* viewer = new (std::nothrow) nVXSceneGraph::cViewer_LEGACY();
    return viewer != nullptr ? static_cast<nVXSceneGraph::cIObjectGraphNode*>(viewer) : nullptr;
}

uint32_t VXCOM_nVXSceneGraph_cViewer_LEGACYCLSID() {
    return nVXSceneGraph::cViewer_LEGACY::kCLSID;
}
