#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "numerics/VXCompGeomTransform.h"
#include "resdb/VXPersistResourceKey.h"
#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {

// Orders subset handles by their pool handle, so that equal names meet.
struct cLessStringHandleRef {
    bool operator()(const nKJSceneGraph::cStringHandleRef& a,
                    const nKJSceneGraph::cStringHandleRef& b) const {
        return a.Handle() < b.Handle();
    }
};

// The geometry node ("_gmnd", "5gn"): the drawable form of one mesh. Its geometry comes from a data
// container that it holds, loads by key or makes by running its builders; a build lays every drawn mesh
// component out in two shared vertex streams (static data in stream 0, deformation data in stream 1) and
// one 16-bit index array on the current device, cut into one part per line- or triangle-list primitive.
//
// Its block is the type info ("cGeometryNode", kCLSID, 12), the object-graph block, the resource block,
// flags bit 1 and a reference to the container; blocks of versions 3 to 11 are read too. Writing names a
// container the node made after the node ("body_gmnd" gives "body_gmdc").
//
// A build that cannot allocate its device data logs why, leaves the node without parts and reports
// false without the update events. A container key the resource manager cannot resolve keeps the parts of
// the last build. Main thread only.
class cGeometryNode : public cObjectGraphNodeT<cIGeometryNode, cObjectGraphNodeImpl>,
                      public cSGResource,
                      public cIGeometryRender {
public:
    static constexpr uint32_t kCLSID = 0x7BA3838C;
    // Answered with the node object itself, without a reference.
    static constexpr uint32_t kClassIID = 0x9BA38357;
    static constexpr uint32_t kVersion = 12;
    // Flags bit 1: the normal, tangent and binormal lines; the only persisted bit.
    static constexpr uint32_t kVisualizeVectorsFlag = 0x2;

    using tNodeBase = cObjectGraphNodeT<cIGeometryNode, cObjectGraphNodeImpl>;
    using tBoundingBox = nVXCompGeom::cBoundingBox;

    // One mesh component's layout in the device arrays; the format is null when it is not drawn.
    struct cVertexFormatInfo {
        cKJAutoRefCount<nVXGraphic4::cIVertexFormat> vertexFormat;
        uint32_t numVertices = 0;
        // The component's first vertex in the stream arrays and in the hardware-processing array.
        uint32_t baseVertex = 0;
        uint32_t hwBaseVertex = 0;
    };

    // A part with what the node needs to draw it.
    struct cGeomPartInfoEx : cGeomPartInfo {
        nKJSceneGraph::cStringHandleRef subsetName;
        // -1 for the visualisation parts.
        int32_t primitiveIndex = -1;
        std::vector<uint32_t> boneIndexStorage;
        // 1 line list, 3 triangle list.
        uint32_t devicePrimitiveType = 3;
        uint32_t startIndex = 0;
        cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> swDeclaration;
        cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> swDeclarationStream0;
        cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> hwDeclaration;
        cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> hwDeclarationStream0;
        cKJAutoRefCount<nVXGraphic4::cIStateBlock> hwStateBlock;
        cKJAutoRefCount<nVXGraphic4::cIStateBlock> hwStateBlockStream0;
        // In the stream arrays, including the part's smallest index.
        uint32_t baseVertex = 0;
        uint32_t hwBaseVertex = 0;
        uint32_t stride0 = 0;
        uint32_t stride1 = 0;

        // Drops the hardware declarations and state blocks.
        void ReleaseHardwareData();
    };

    struct cGeometryNodeBoundInfoEx : cGeometryNodeBoundInfo {
        std::vector<tBoundingBox> boneBoxStorage;
        std::vector<cKJAutoRefCount<nVXCompGeom::cIBound>> boundStorage;

        // Points the counts and arrays at the storage (null when empty).
        void Refresh();
    };

    cGeometryNode();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tNodeBase::AddRef(); }
    uint32_t Release() override { return tNodeBase::Release(); }

    // cIGeometryNode.
    cIGeometryRender* AsIGeometryRender() override { return this; }
    void SetFlags(uint32_t flags) override;
    void AddGeometryBuilder(cIGeometryBuilder* builder) override;
    void RemoveGeometryBuilders() override;
    bool BuildGeometry() override;
    bool QueryGeometryBuilder(uint32_t iid, void** out) override;
    size_t NumGeometryBuilders() const { return mBuilders.size(); }
    void AddGeometryNodeManager(cIObjectGraphNode* manager) override;
    void RemoveGeometryNodeManager(cIObjectGraphNode* manager) override;
    void SetGeometryDataContainer(cIGeometryDataContainer* container) override;
    bool GeometryDataContainer(cIGeometryDataContainer** out) override;
    void SetBoneIntersectionBounds(uint32_t count, nVXCompGeom::cIBound* const* bounds) override;
    const cIGeometryRender* AsIGeometryRender() const override { return this; }
    uint32_t Flags() const override { return mFlags; }
    tSubsetNameSequence SubsetNames() const override;
    int32_t NumPartsInSubset(const char* subset) const override;
    tPartIndexSequence SubsetPartIndices(const char* subset) const override;
    const char* PartSubsetName(int32_t part) const override;
    nKJSceneGraph::cStringHandleRef PartSubsetNameHandle(int32_t part) const override;
    const char* MorphTargetGroupName(uint32_t index) const override;
    const char* MorphTargetChannelName(uint32_t index) const override;
    const cGeometryNodeBoundInfo& BoundInfo() const override { return mBoundInfo; }

    // The object-graph overrides.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;
    // Managers first (with this node as sender), then the node's connections with index 0.
    void SendNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;
    // True only when there are managers, all of them handled it and the connections did too.
    bool ForwardRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;
    // Makes no copy: `out` is left untouched.
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
    bool Supports(uint32_t iid) const override;

    // The persisted block.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override { return this; }
    const char* NameSuffix() const override { return "_gmnd"; }
    const char* NameExtension() const override { return "5gn"; }

    // cIGeometryRender.
    bool CreateVertexDataForHWVP(bool wanted) override;
    const cGeomInfo* Info() const override { return &mGeomInfo; }
    const cGeomPartInfo* PartInfo(uint32_t part) const override { return &mParts[part]; }
    int32_t ProcessPartVertices(uint32_t part, const cRenderContext& context,
                                nVXGraphic4::cIVertexDeclaration* output, bool firstBuffer) override;
    void DrawPart(uint32_t part, const cRenderContext& context, uint32_t baseVertex) override;
    uint32_t SetVertexDataStateAndDrawPart(uint32_t part, const cRenderContext& context, bool hardware,
                                           bool withStream1) override;

    // Creates the missing software declarations of every part and, when asked, its hardware declarations
    // and state blocks. True without a device; false when a declaration or block cannot be made. While
    // hardware processing has failed the software half is still made and the hardware half fails.
    bool CreatePerPartVertexDeclarationsAndStateBlocks(bool hardwareDeclarations, bool stateBlocks);
    // Drops the parts, formats, subsets, transforms, names, bounds and the three shared arrays.
    void ClearInternalData();
    // Drops the hardware-processing array, the ready state and every part's hardware data.
    void ClearHWData();
    // Kind 1 (created or reset) with a current device: rebuilds the device data; the build's answer.
    bool HandleCurrentDeviceEvent(uint32_t kind);

    // Fills the parts and device data from the container. Null on success; otherwise the reason, with the
    // node keeping what was built before the failure.
    const char* ConstructFromGeomData(cIGeometryDataContainer* container);

    // What the tests and the display list read.
    const std::vector<cGeomPartInfoEx>& Parts() const { return mParts; }
    const std::vector<cVertexFormatInfo>& VertexFormats() const { return mVertexFormats; }
    nVXGraphic4::cIStaticVertexComponentArray* Stream0Array() const { return mStream0; }
    nVXGraphic4::cIStaticVertexComponentArray* Stream1Array() const { return mStream1; }
    nVXGraphic4::cIStaticVertexComponentArray* HWVPArray() const { return mHWVPArray; }
    nVXGraphic4::cIStaticVertexIndexArray* IndexArray() const { return mIndexArray; }
    const cVXPersistResourceKey& ContainerKey() const { return mContainerKey; }
    bool HoldsContainer() const { return mContainer != nullptr; }
    bool HWVPFailed() const { return mHWVPFailed; }
    bool HWVPReady() const { return mHWVPReady; }

protected:
    ~cGeometryNode() override;

private:
    using tSubsetMap = std::multimap<nKJSceneGraph::cStringHandleRef, int32_t, cLessStringHandleRef>;

    // Keeps a held container, loads one by key or makes one with the builders; null when there is none.
    cIGeometryDataContainer* BuildGeometryDataContainer();
    void RunBuilders(cIGeometryDataContainer* container) const;
    void DiscardGeometryDataContainerIfRecreatable();
    bool Recreatable() const { return mContainerKey.type != 0 || !mBuilders.empty(); }
    // Names a container the node made after the node and gives it the node's segment.
    void NameContainer();
    // The node hears the current device's events through the graphic system's own wiring, and leaves it the
    // same way: the node's own look-up of the connection manager may find none (a framework without an
    // event system service) while the graphic system's found one.
    void ConnectToGraphicSystem();
    void DisconnectFromGraphicSystem();

    tSubsetMap mSubsetMap;
    cGeomInfo mGeomInfo;
    std::vector<cGeomPartInfoEx> mParts;
    std::vector<cVertexFormatInfo> mVertexFormats;
    cGeometryNodeBoundInfoEx mBoundInfo;
    cKJAutoRefCount<nVXGraphic4::cIStaticVertexIndexArray> mIndexArray;
    cKJAutoRefCount<nVXGraphic4::cIStaticVertexComponentArray> mStream0;
    cKJAutoRefCount<nVXGraphic4::cIStaticVertexComponentArray> mStream1;
    cKJAutoRefCount<nVXGraphic4::cIStaticVertexComponentArray> mHWVPArray;
    std::vector<cIObjectGraphNode*> mManagers;
    std::vector<cKJAutoRefCount<cIGeometryBuilder>> mBuilders;
    // WriteTo makes and names the container it writes.
    mutable cKJAutoRefCount<cIGeometryDataContainer> mContainer;
    mutable cVXPersistResourceKey mContainerKey;
    std::vector<nVXCompGeom::cOrthogonalTransform> mPoseTransforms;
    std::vector<nVXCompGeom::cOrthogonalTransform> mInversePoseTransforms;
    std::vector<nKJSceneGraph::cStringHandleRef> mMorphTargetGroupNames;
    std::vector<nKJSceneGraph::cStringHandleRef> mMorphTargetChannelNames;
    uint32_t mFlags = 0;
    bool mHWVPFailed = false;
    bool mHWVPReady = false;
    bool mConnectedToGraphicSystem = false;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecGeometryNode();
uint32_t VXCOM_nVXSceneGraph_cGeometryNodeCLSID();
