/*
 * Gathers the names of the textures a scene-graph branch depends on by recursing through the tree,
 * a node before its children. The entry point fetches the material manager once and passes it
 * down. At a shape-reference node the path runs from shape to subset binding to material
 * definition to dependent texture name. Results are appended to the caller's vector, so earlier
 * contents stay in front.
 */
#include "scenegraph/util/KJSceneGraphTextureHints.h"

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nKJSceneGraph {

namespace {

using nVXSceneGraph::cICompositionTreeNode;

void AppendShapeTextures(std::vector<cStringHandleRef>* names, const nVXSceneGraph::cIShape& shape,
                         const nVXSceneGraph::cIMaterialManager& materials) {
    for (nVXSceneGraph::cIShape::tSubsetBindingSequence bindings = shape.SubsetBindings(nullptr);
         !bindings.AtEnd(); bindings.Next()) {
        const nVXSceneGraph::cIMaterialDefinition* definition =
            materials.MaterialInfoFromHandle(bindings.Current().materialHandle).definition;
        // A handle that yields no definition skips this binding only, so the shape's later
        // bindings still count.
        if (definition == nullptr) {
            continue;
        }
        for (uint32_t i = 0; i < definition->NumDependentTextures(); ++i) {
            names->push_back(TextureNameToHandle(definition->DependentTextureName(i)));
        }
    }
}

void AppendBranchTextures(std::vector<cStringHandleRef>* names, const cICompositionTreeNode* node,
                          const nVXSceneGraph::cIMaterialManager& materials) {
    // Testing the mask bit first spares other kinds of node the interface query; their children
    // are still walked below.
    if (node->TestMaskBit(cICompositionTreeNode::kShapeRefNodeMaskBit)) {
        // The node is only read; the query's reference is dropped at once.
        cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> reference;
        if (const_cast<cICompositionTreeNode*>(node)->QueryInterface(nVXSceneGraph::cIShapeRefNode::kIID,
                                                                     reference.AsPPVoidParam()) &&
            reference != nullptr) {
            const nVXSceneGraph::cIShapeRefNode& held = *reference;
            for (nVXSceneGraph::cIShapeRefNode::tConstShapeSequence shapes = held.Shapes(); !shapes.AtEnd();
                 shapes.Next()) {
                if (const nVXSceneGraph::cIShape* shape = shapes.Current()) {
                    AppendShapeTextures(names, *shape, materials);
                }
            }
        }
    }
    for (cICompositionTreeNode::tConstChildSequence children = node->Children(); !children.AtEnd();
         children.Next()) {
        AppendBranchTextures(names, children.Current(), materials);
    }
}

} // namespace

void TextureResourceNamesHintForShapesInBranch(std::vector<cStringHandleRef>* names,
                                               const cICompositionTreeNode* node) {
    const nVXSceneGraph::cIMaterialManager* materials = MaterialManager();
    // These checks serve the whole walk: the helpers dereference all three pointers without
    // testing them again.
    if (names == nullptr || node == nullptr || materials == nullptr) {
        return;
    }
    AppendBranchTextures(names, node, *materials);
}

} // namespace nKJSceneGraph
