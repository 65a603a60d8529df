#pragma once

#include <cstdint>
#include <vector>

#include "numerics/VXCompGeomTransform.h"

namespace nVXSceneGraph {
class cICompositionTreeNode;
class cIFindBonesTraversal;
class cIObjectGraphNode;
class cIShapeRefNode;
class cISkinExtension;
class cITransformNode;
} // namespace nVXSceneGraph

// Skins on skeletons, bone namespaces, shape-reference look-ups and tags. A skeleton is a tree of
// transform nodes (bones) matched by tag; a skin (nVXSceneGraph::cISkinExtension) is an extension of the
// skeleton's node that remembers the shapes it put under the bones' shape-reference nodes, its material
// overrides and the extensions it attached to bones.
//
// A stop mask bit is a node mask-bit number at which descent stops; a negative one stops nowhere. Nodes
// and extensions are returned without an added reference (the tree or the owning node keeps them alive),
// except by FindTagInBranch. Tags compared "without regard to case" fold ASCII letters only; a null or
// empty tag matches nothing.
namespace nKJSceneGraph {

// The node's first skin after `previous` (the first skin for null); null when none follows.
nVXSceneGraph::cISkinExtension* NextSkin(nVXSceneGraph::cIObjectGraphNode* node,
                                         nVXSceneGraph::cISkinExtension* previous);
// The same among the skins whose name equals `name` without regard to case.
nVXSceneGraph::cISkinExtension* NextSkin(nVXSceneGraph::cIObjectGraphNode* node, const char* name,
                                         nVXSceneGraph::cISkinExtension* previous);

// Attaches a new skin of that name and type to the node and binds to it every shape of the bones (tagged
// or not, down to the stop bit) that are shape-reference nodes themselves. Null when no skin can be made.
nVXSceneGraph::cISkinExtension* CreateInitialSkin(nVXSceneGraph::cICompositionTreeNode* node,
                                                  const char* name, uint32_t type, int32_t maskBit);

// Dresses the skeleton `target` with a new skin: each tagged transform node of the source's branch that
// has shapes (itself a shape-reference node, or through a direct child that is one) gives its shapes to
// every tagged bone of the target whose tag equals the source tag folded to lower case (compared
// case-sensitively); a bone without a shape-reference node gets a new child one. The skin binds each shape
// given; then CopyDataListExtensions runs with the new skin.
//
// Without a source, the resource node named name + "_cres" is loaded through the resource manager and its
// skin type replaces `type`; when it cannot be loaded, null is returned and nothing changes.
nVXSceneGraph::cISkinExtension* AddSkin(nVXSceneGraph::cICompositionTreeNode* target, const char* name,
                                        nVXSceneGraph::cICompositionTreeNode* source, uint32_t type,
                                        int32_t maskBit);

// Copies the data-list driven settings of the source model onto the bones the finder found: bone
// adjustments ("bone_adjust", bone matched case-sensitively), dynamics ("qvDynamicsBehavior.s", cloned
// onto every bone of the same tag without regard to case and bound to the first skin of the list's skin
// type) and inverse-kinematics morphs ("IKTargetMorphBase" and "IKTargetMorphDelta", replacing the bone's
// own, for skins of the base list's skin type, type-3 skins also taking types 7 and 8). Source nodes are
// walked down to the stop bit. False when an argument is missing or the skin list is empty.
bool CopyDataListExtensions(nVXSceneGraph::cICompositionTreeNode* target,
                            nVXSceneGraph::cICompositionTreeNode* source,
                            const std::vector<nVXSceneGraph::cISkinExtension*>& skins,
                            nVXSceneGraph::cIFindBonesTraversal* bones, int32_t maskBit);

// Undoes a skin: takes its shapes out of the shape-reference nodes that still hold them, detaches its bound
// extensions from their bones and removes the skin from its owner. False, with nothing changed, for a null
// skin or one that is not attached to a node.
bool RemoveSkin(nVXSceneGraph::cISkinExtension* skin);

// Removes every skin of that type from the node.
void RemoveSkinByType(nVXSceneGraph::cIObjectGraphNode* node, uint32_t type);

// Binds the material to the subset (every subset for null) of each shape the skin still has in place; a
// shape that two or more shape-reference nodes use is first replaced, in this skin's node only, by a clone
// of its own. Then records the override in the skin and returns its OverrideMaterial result; false for a
// null skin.
bool OverrideSkinMaterial(nVXSceneGraph::cISkinExtension* skin, const char* material, const char* subset);

// The root of the node's bone namespace: the first node, from the node up, whose bone id is 0; null when
// the climb leaves the tree or that node carries kSceneNodeMaskBit.
nVXSceneGraph::cICompositionTreeNode* BoneNamespaceRoot(nVXSceneGraph::cICompositionTreeNode* node);
const nVXSceneGraph::cICompositionTreeNode*
BoneNamespaceRoot(const nVXSceneGraph::cICompositionTreeNode* node);

// Stores `transform` at the slot of the node's bone id (when it is a bone id below `count`) and the
// transform of every bone below it in the slot of that bone's id, each child's being its own transform
// followed by its parent's. Children with bone id 0 start another namespace and are skipped with their
// branches; slots of missing bones keep their values.
void AccumulateBoneNamespaceTransforms(nVXCompGeom::cOrthogonalTransform* transforms, uint32_t count,
                                       const nVXSceneGraph::cICompositionTreeNode* node,
                                       const nVXCompGeom::cOrthogonalTransform& transform);

// The node itself when it is a shape-reference node, else the first one found level by level (all
// children first, then each child's branch in the same way, in sibling order); null when none.
nVXSceneGraph::cIShapeRefNode* FindFirstShapeRef(nVXSceneGraph::cICompositionTreeNode* node);

// The bone itself when it is a shape-reference node, else its first direct child that is one; null when
// none or for a null bone.
nVXSceneGraph::cIShapeRefNode* BoneAsShapeRefOrFirstShapeRefChild(nVXSceneGraph::cITransformNode* bone);

// The node's tag (null or empty clears it) and its tag text (null when there is none).
void SetTag(nVXSceneGraph::cIObjectGraphNode* node, const char* tag);
const char* Tag(const nVXSceneGraph::cIObjectGraphNode* node);

// Searches the branch in pre-order (children with the stop bit are skipped with their branches) for the
// first node that offers `iid` and whose tag equals `tag` without regard to case, and stores it in `out`
// as that interface with a reference the caller releases. False, with `out` untouched, when none does.
bool FindTagInBranch(const char* tag, nVXSceneGraph::cICompositionTreeNode* node, int32_t maskBit,
                     uint32_t iid, void** out);

// The same for transform nodes, without an added reference; null when none.
nVXSceneGraph::cITransformNode*
FindBoneTagInBranch(const char* tag, nVXSceneGraph::cICompositionTreeNode* node, int32_t maskBit);
// Deprecated: compares the string pool's folded CRC-32 of each tag with `hash` instead of the text.
nVXSceneGraph::cITransformNode*
FindBoneTagInBranch_DEPRECATED(uint32_t hash, nVXSceneGraph::cICompositionTreeNode* node, int32_t maskBit);

} // namespace nKJSceneGraph
