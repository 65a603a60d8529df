#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGCompositionTreeTraversalT.h"

namespace nQVCommon {

// Counts what a scene-graph branch would draw: the shape-reference nodes and the shapes, levels of detail,
// geometry parts and vertices they instance (parts and vertices of each shape's highest level of detail),
// and the light-reference nodes with the lights they refer to. A node reached twice is counted twice.
class cICustomStatisticsTraversal : public nVXSceneGraph::cICompositionTreeReadOnlyTraversal {
public:
    static constexpr uint32_t kIID = 0x2BA6A6F2;

    // Sets every count to 0 and walks the branch from `root` (nothing for a null root).
    virtual void Gather(const nVXSceneGraph::cICompositionTreeNode* root) = 0;
    virtual int32_t NumShapeRefNodes() const = 0;
    virtual int32_t NumInstancedShapes() const = 0;
    virtual int32_t NumInstancedLODs() const = 0;
    virtual int32_t NumInstancedGeomParts() const = 0;
    virtual int32_t NumLightRefNodes() const = 0;
    virtual int32_t NumInstancedLights() const = 0;
    virtual int32_t NumVertices() const = 0;

protected:
    ~cICustomStatisticsTraversal() = default;
};

class cCustomStatisticsTraversal final
    : public nVXSceneGraph::cCompositionTreeReadOnlyTraversalT<cICustomStatisticsTraversal> {
public:
    static constexpr uint32_t kCLSID = 0x2BA6A6FC;

    // 0x2BA6A6F2 first, then as the read-only traversal.
    bool QueryInterface(uint32_t iid, void** out) override;

    void TraverseShapeRef(const nVXSceneGraph::cIShapeRefNode* node) override;
    void TraverseLightRef(const nVXSceneGraph::cILightRefNode* node) override;

    void Gather(const nVXSceneGraph::cICompositionTreeNode* root) override;
    int32_t NumShapeRefNodes() const override { return mShapeRefNodes; }
    int32_t NumInstancedShapes() const override { return mInstancedShapes; }
    int32_t NumInstancedLODs() const override { return mInstancedLODs; }
    int32_t NumInstancedGeomParts() const override { return mInstancedGeomParts; }
    int32_t NumLightRefNodes() const override { return mLightRefNodes; }
    int32_t NumInstancedLights() const override { return mInstancedLights; }
    int32_t NumVertices() const override { return mVertices; }

private:
    int32_t mShapeRefNodes = 0;
    int32_t mInstancedShapes = 0;
    int32_t mInstancedLODs = 0;
    int32_t mInstancedGeomParts = 0;
    int32_t mLightRefNodes = 0;
    int32_t mInstancedLights = 0;
    int32_t mVertices = 0;
};

} // namespace nQVCommon

cIVXUnknown* VXCOM_nQVCommon_CreatecCustomStatisticsTraversal();
uint32_t VXCOM_nQVCommon_cCustomStatisticsTraversalCLSID();
