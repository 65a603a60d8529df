#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"

namespace nVXSceneGraph {

// The camera of old files: a resource that holds one view definition, read only so that
// viewer reference node blocks below version 12 can be read; the viewer node copies the view and lets it go.
//
// The block (read only): type information ("cViewer", 0xBCA76DDC, 17), the resource block, the
// object-graph block, seven dropped values (version 16 and earlier), the compositing passes, viewport,
// crop window, near and far, field of view, pixel aspect scale, depth range, centre of projection, the
// orthographic flag and volume.
//
// Settled here: WriteTo writes nothing and answers false; Clone makes no clone and leaves the output alone.
class cViewer_LEGACY final : public cObjectGraphNodeT<cIObjectGraphNode, cObjectGraphNodeImpl>, public cSGResource {
public:
    static constexpr uint32_t kCLSID = 0xBCA76DDC;
    static constexpr uint32_t kIID = 0x9CA76DD7;
    static constexpr uint32_t kVersion = 17;

    using tNodeBase = cObjectGraphNodeT<cIObjectGraphNode, cObjectGraphNodeImpl>;

    cViewer_LEGACY() = default;
    ~cViewer_LEGACY() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tNodeBase::AddRef(); }
    uint32_t Release() override { return tNodeBase::Release(); }

    cIVXPersistResource2* Resource() override { return cSGResource::Resource(); }
    const char* NameSuffix() const override { return "_view"; }
    const char* NameExtension() const override { return "5vr"; }
    cVXPersistTypeInfo TypeInfo() const override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;

    const cIViewerRefNode::cDefEx& View() const { return mView; }

private:
    cIViewerRefNode::cDefEx mView;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecViewer_LEGACY();
uint32_t VXCOM_nVXSceneGraph_cViewer_LEGACYCLSID();
