/*
 * Answers the geometry interfaces from values fixed at construction, so a caller can walk parts,
 * subsets and bounds at almost no cost. The constructor turns a list of subset names into one part
 * each; the part queries then read those arrays by index, and the remaining methods return
 * constants or do nothing. Nothing changes the arrays after construction, so pointers and
 * references handed out by Info, PartInfo and BoundInfo hold as long as the object does.
 */
#pragma once

// A geometry of fixed parts for the benchmarks of what hands geometry to the display list (shapes,
// shape-reference nodes): each part in the subset given, one bone box, no vertex data and no drawing, so
// that only the caller's own work is timed.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/KJNullRandomAccessIterator.h"
#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace vx::bench {

using namespace nVXSceneGraph;

class cBenchGeometry : public cObjectGraphNodeT<cIGeometryNode, cObjectGraphNodeImpl>,
                       public cIGeometryRender {
public:
    using tNodeBase = cObjectGraphNodeT<cIGeometryNode, cObjectGraphNodeImpl>;

    // The position in `subsets` is the part number, and repeated names stay separate parts:
    // {"body", "body", "hair"} gives three parts, with part 2 in "hair". An empty list gives no
    // parts but still one bone box.
    explicit cBenchGeometry(const std::vector<std::string>& subsets,
                            const nVXCompGeom::cBoundingBox& box = {})
        : mBox(box) {
        for (const std::string& subset : subsets) {
            // Names are turned into handles once, here, so that PartSubsetNameHandle does no name
            // lookup while a caller is being timed.
            mSubsets.push_back(nKJSceneGraph::SubsetNameToHandle(subset.c_str()));
        }
        mInfo.numParts = static_cast<uint32_t>(subsets.size());
        mParts.resize(subsets.size());
        mBoundInfo.numBoneBoxes = 1;
        // Points into this same object, so a member-wise copy would still refer to the first
        // object's box.
        mBoundInfo.boneBoxes = &mBox;
    }

    // These three go on to tNodeBase, so the object has that base's single reference count and
    // interface lookup.
    bool QueryInterface(uint32_t iid, void** out) override { return tNodeBase::QueryInterface(iid, out); }
    uint32_t AddRef() override { return tNodeBase::AddRef(); }
    uint32_t Release() override { return tNodeBase::Release(); }
    cIVXPersistResource2* Resource() override { return nullptr; }
    // Writes nothing to the output pointer, so a caller sees whatever it held before the call.
    void Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const override {}

    // The node and its render side are one object, so this returns `this` with no reference added.
    cIGeometryRender* AsIGeometryRender() override { return this; }
    void SetFlags(uint32_t) override {}
    void AddGeometryBuilder(cIGeometryBuilder*) override {}
    void RemoveGeometryBuilders() override {}
    bool BuildGeometry() override { return true; }
    bool QueryGeometryBuilder(uint32_t, void**) override { return false; }
    void AddGeometryNodeManager(cIObjectGraphNode*) override {}
    void RemoveGeometryNodeManager(cIObjectGraphNode*) override {}
    void SetGeometryDataContainer(cIGeometryDataContainer*) override {}
    bool GeometryDataContainer(cIGeometryDataContainer**) override { return false; }
    void SetBoneIntersectionBounds(uint32_t, nVXCompGeom::cIBound* const*) override {}
    const cIGeometryRender* AsIGeometryRender() const override { return this; }
    uint32_t Flags() const override { return 0; }
    // An empty sequence, even when parts have subsets; the names are reached part by part through
    // PartSubsetName.
    tSubsetNameSequence SubsetNames() const override {
        return tSubsetNameSequence(new cKJNullRandomAccessIterator<const char*>(),
                                   new cKJNullRandomAccessIterator<const char*>());
    }
    int32_t NumPartsInSubset(const char*) const override { return 1; }
    tPartIndexSequence SubsetPartIndices(const char*) const override {
        return tPartIndexSequence(new cKJNullRandomAccessIterator<int32_t>(),
                                  new cKJNullRandomAccessIterator<int32_t>());
    }
    // The index is not checked here or in PartInfo: it has to be from 0 to numParts - 1.
    const char* PartSubsetName(int32_t part) const override { return mSubsets[part].String(); }
    nKJSceneGraph::cStringHandleRef PartSubsetNameHandle(int32_t part) const override {
        return mSubsets[part];
    }
    const char* MorphTargetGroupName(uint32_t) const override { return ""; }
    const char* MorphTargetChannelName(uint32_t) const override { return ""; }
    const cGeometryNodeBoundInfo& BoundInfo() const override { return mBoundInfo; }

    bool CreateVertexDataForHWVP(bool) override { return true; }
    const cGeomInfo* Info() const override { return &mInfo; }
    const cGeomPartInfo* PartInfo(uint32_t part) const override { return &mParts[part]; }
    // Returns -1 at once and touches no vertices, whatever the part.
    int32_t ProcessPartVertices(uint32_t, const cRenderContext&, nVXGraphic4::cIVertexDeclaration*,
                                bool) override {
        return -1;
    }
    void DrawPart(uint32_t, const cRenderContext&, uint32_t) override {}
    uint32_t SetVertexDataStateAndDrawPart(uint32_t, const cRenderContext&, bool, bool) override { return 0; }

private:
    std::vector<nKJSceneGraph::cStringHandleRef> mSubsets;
    cGeomInfo mInfo;
    std::vector<cGeomPartInfo> mParts;
    nVXCompGeom::cBoundingBox mBox;
    cGeometryNodeBoundInfo mBoundInfo;
};

} // namespace vx::bench
