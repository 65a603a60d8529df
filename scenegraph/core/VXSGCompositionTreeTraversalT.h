#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGBoundedNode.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGCompositionTreeTraversal.h"
#include "scenegraph/core/VXSGPartitionNode.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSGTransformNode.h"

namespace nVXSceneGraph {

namespace nTraversalPassOn {

// The shape-, light- and viewer-reference interfaces belong to the geometry library, which this one does
// not see. Each derives from cIRenderableNode (the viewer node through cIViewerRefNodeBase) alone and
// without a virtual base, so the renderable part starts at the node's own address and the pointer passes
// on unchanged.
template <class tRenderable, class tNode> tRenderable* AsRenderable(tNode* node) {
    return reinterpret_cast<tRenderable*>(node);
}

} // namespace nTraversalPassOn

// The default visitor over a derived interface of cICompositionTreeTraversal: every kind operation passes
// the node on to the operation of the next more general kind, ending in TraverseComposition, which does
// nothing; the partition kind passes to TraverseTransform. TraverseOver visits the root, then calls itself
// for each child in order, so a branch is visited depth first in pre-order without any pruning. Each pass
// is a virtual call, so an override at one level catches every more specific kind not overridden itself.
// The count is a plain counter starting at 0.
template <class Interface> class cCompositionTreeTraversalT : public Interface {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cICompositionTreeTraversal::kIID)) {
            return false;
        }
        *out = static_cast<cICompositionTreeTraversal*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++mRefCount); }
    uint32_t Release() override {
        if (--mRefCount <= 0) {
            delete this;
            return 0;
        }
        return static_cast<uint32_t>(mRefCount);
    }

    // Nothing for a null root.
    void TraverseOver(cICompositionTreeNode* root) override {
        if (root == nullptr) {
            return;
        }
        root->TraverseNode(this);
        for (cICompositionTreeNode* child = root->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            this->TraverseOver(child);
        }
    }
    void TraverseComposition(cICompositionTreeNode*) override {}
    void TraverseTransform(cITransformNode* node) override { this->TraverseComposition(node); }
    void TraverseBounded(cIBoundedNode* node) override { this->TraverseTransform(node); }
    void TraverseRenderable(cIRenderableNode* node) override { this->TraverseBounded(node); }
    void TraverseShapeRef(cIShapeRefNode* node) override {
        this->TraverseRenderable(nTraversalPassOn::AsRenderable<cIRenderableNode>(node));
    }
    void TraverseLightRef(cILightRefNode* node) override {
        this->TraverseRenderable(nTraversalPassOn::AsRenderable<cIRenderableNode>(node));
    }
    void TraverseViewerRefBase(cIViewerRefNodeBase* node) override {
        this->TraverseRenderable(nTraversalPassOn::AsRenderable<cIRenderableNode>(node));
    }
    void TraverseViewerRef(cIViewerRefNode* node) override {
        this->TraverseViewerRefBase(nTraversalPassOn::AsRenderable<cIViewerRefNodeBase>(node));
    }
    void TraverseResource(cIResourceNode* node) override { this->TraverseComposition(node); }
    void TraversePartition(cIPartitionNode* node) override { this->TraverseTransform(node); }
    void TraverseScene(cISceneNode* node) override { this->TraversePartition(node); }
    void TraverseExplicitBound(cIExplicitBoundNode* node) override { this->TraverseBounded(node); }

    virtual ~cCompositionTreeTraversalT() = default;

private:
    int32_t mRefCount = 0;
};

// The same over a derived interface of cICompositionTreeReadOnlyTraversal, with const nodes.
template <class Interface> class cCompositionTreeReadOnlyTraversalT : public Interface {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cICompositionTreeReadOnlyTraversal::kIID)) {
            return false;
        }
        *out = static_cast<cICompositionTreeReadOnlyTraversal*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++mRefCount); }
    uint32_t Release() override {
        if (--mRefCount <= 0) {
            delete this;
            return 0;
        }
        return static_cast<uint32_t>(mRefCount);
    }

    void TraverseOver(const cICompositionTreeNode* root) override {
        if (root == nullptr) {
            return;
        }
        root->TraverseNodeReadOnly(this);
        for (const cICompositionTreeNode* child = root->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            this->TraverseOver(child);
        }
    }
    void TraverseComposition(const cICompositionTreeNode*) override {}
    void TraverseTransform(const cITransformNode* node) override { this->TraverseComposition(node); }
    void TraverseBounded(const cIBoundedNode* node) override { this->TraverseTransform(node); }
    void TraverseRenderable(const cIRenderableNode* node) override { this->TraverseBounded(node); }
    void TraverseShapeRef(const cIShapeRefNode* node) override {
        this->TraverseRenderable(nTraversalPassOn::AsRenderable<const cIRenderableNode>(node));
    }
    void TraverseLightRef(const cILightRefNode* node) override {
        this->TraverseRenderable(nTraversalPassOn::AsRenderable<const cIRenderableNode>(node));
    }
    void TraverseViewerRefBase(const cIViewerRefNodeBase* node) override {
        this->TraverseRenderable(nTraversalPassOn::AsRenderable<const cIRenderableNode>(node));
    }
    void TraverseViewerRef(const cIViewerRefNode* node) override {
        this->TraverseViewerRefBase(nTraversalPassOn::AsRenderable<const cIViewerRefNodeBase>(node));
    }
    void TraverseResource(const cIResourceNode* node) override { this->TraverseComposition(node); }
    void TraversePartition(const cIPartitionNode* node) override { this->TraverseTransform(node); }
    void TraverseScene(const cISceneNode* node) override { this->TraversePartition(node); }
    void TraverseExplicitBound(const cIExplicitBoundNode* node) override { this->TraverseBounded(node); }

    virtual ~cCompositionTreeReadOnlyTraversalT() = default;

private:
    int32_t mRefCount = 0;
};

} // namespace nVXSceneGraph
