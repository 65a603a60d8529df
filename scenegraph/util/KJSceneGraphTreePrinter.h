#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeTraversalT.h"
#include "scenegraph/core/VXSGPrintCompositionTree.h"

class cIVXOStream;

namespace nVXSceneGraph {

class cIRenderableNode;
class cIShape;

// The composition-tree printer of scenegraph/core/VXSGPrintCompositionTree.h (class id 0xBBF93BBE). It is
// built here because it reads the geometry library's shape, geometry, light and viewer interfaces.
//
// Text goes through the stream's text writes: numbers as "%u", "%d" and "%g", flags as 0 or 1. Each node
// line starts with a line break and two spaces per depth level; the summary's count lines are indented one
// level below depth 0, wherever the walk ended. Plain bounded and renderable nodes print as transform
// nodes. Printing changes no node; reference counts are read by an AddRef and Release pair.
class cPrintCompositionTree : public cCompositionTreeReadOnlyTraversalT<cIPrintCompositionTree> {
public:
    static constexpr uint32_t kCLSID = 0xBBF93BBE;

    cPrintCompositionTree();
    ~cPrintCompositionTree() override;

    // 0xDBF9676A first, then as the read-only traversal.
    bool QueryInterface(uint32_t iid, void** out) override;

    void SetStream(cIVXOStream* stream) override;
    void SetDisplayState(uint32_t state) override { mDisplayState = state; }
    void SetNodeFilter(cICompositionTreeNodeFilter* filter) override;
    uint32_t DisplayState() const override { return mDisplayState; }

    // The header, every node of the branch the filter lets through, the totals. Nothing for a null root.
    void TraverseOver(const cICompositionTreeNode* root) override;
    void TraverseComposition(const cICompositionTreeNode* node) override;
    void TraverseTransform(const cITransformNode* node) override;
    void TraverseShapeRef(const cIShapeRefNode* node) override;
    void TraverseLightRef(const cILightRefNode* node) override;
    void TraverseViewerRefBase(const cIViewerRefNodeBase* node) override;
    void TraverseViewerRef(const cIViewerRefNode* node) override;
    void TraverseResource(const cIResourceNode* node) override;
    void TraversePartition(const cIPartitionNode* node) override;
    void TraverseScene(const cISceneNode* node) override;
    void TraverseExplicitBound(const cIExplicitBoundNode* node) override;

private:
    void PrintBranch(const cICompositionTreeNode* node, int32_t depth);
    void Text(const char* text);
    void Indent(int32_t levels);
    void Count(const cICompositionTreeNode* node);
    void Begin(const cICompositionTreeNode* node, const char* word);
    // Items 1 to `items` of the node info of any object-graph node (address, count, tag, extensions).
    void ObjectInfo(const cIObjectGraphNode* node, int items);
    void NodeInfo(const cICompositionTreeNode* node);
    void Partitioning(const cICompositionTreeNode* node);
    void ArrayAttributes(const cICompositionTreeNode* node, uint32_t attribute, const char* label);
    void RenderGroups(const cIRenderableNode* node, uint8_t compareMode, bool showMode);
    void SubsetRenderGroups(const cIShape* shape, const char* subset);
    void ShapeInfo(const cIShapeRefNode* node);
    void LightInfo(const cILightRefNode* node);
    void ViewerInfo(const cIViewerRefNodeBase* node);
    void Views(const cIViewerRefNode* node);

    cKJAutoRefCount<cIVXOStream> mStream;
    int32_t mTotal = 0;
    int32_t mCounts[10] = {};
    int32_t mDepth = 0;
    uint32_t mDisplayState = kDefaultDisplayState;
    cKJAutoRefCount<cICompositionTreeNodeFilter> mFilter;
};

} // namespace nVXSceneGraph
