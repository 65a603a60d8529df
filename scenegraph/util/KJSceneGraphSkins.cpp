/*
 * Builds, copies, edits and removes skins, which are extensions on a node that record bindings of
 * shape reference nodes to shapes, plus data lists bound to them. CreateInitialSkin records the
 * shapes a tree already has, while AddSkin brings in shapes from a source tree by matching bone
 * tags and then calls CopyDataListExtensions for the data that goes with them. RemoveSkin undoes
 * this from the skin's own records, so whatever is added for a skin must also be bound to it. The
 * tag and bone searches serve these steps and outside callers, and a negative mask bit turns off
 * their branch cutting. Except for FindTagInBranch, the pointers returned are borrowed from the
 * tree.
 */
#include "scenegraph/util/KJSceneGraphSkins.h"

#include <cstring>
#include <strings.h>

#include "files/KJHash.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGCompositionTreeTraversal.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphQueries.h"
#include "text/KJString.h"

namespace nKJSceneGraph {

namespace {

using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIDataListExtension;
using nVXSceneGraph::cIExtension;
using nVXSceneGraph::cIFindBonesTraversal;
using nVXSceneGraph::cIObjectGraphNode;
using nVXSceneGraph::cIShape;
using nVXSceneGraph::cIShapeRefNode;
using nVXSceneGraph::cISkinExtension;
using nVXSceneGraph::cITransformNode;

constexpr uint32_t kShapeRefNodeCLSID = 0x65245517;
constexpr uint32_t kResourceNodeType = 0xE519C933;
constexpr uint32_t kCloneNodeAlone = 1;

// Names of the data lists CopyDataListExtensions looks for in a source tree. Bone adjustments are
// only applied to the target's bones, whereas the dynamics and morph lists are cloned onto them.
constexpr const char* kBoneAdjust = "bone_adjust";
constexpr const char* kDynamics = "qvDynamicsBehavior.s";
constexpr const char* kIKBase = "IKTargetMorphBase";
constexpr const char* kIKDelta = "IKTargetMorphDelta";

bool HasText(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Tags as the matches below compare them; null and empty texts match nothing.
bool SameTagExactly(const char* a, const char* b) {
    return HasText(a) && HasText(b) && std::strcmp(a, b) == 0;
}
// ASCII letters folded, as the tag searches compare; bytes 0x80 to 0xFF as they are.
inline unsigned char FoldByte(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
bool SameTagAnyCase(const char* a, const char* b) {
    if (!HasText(a) || !HasText(b)) {
        return false;
    }
    // Both texts advance together, and the loop stops at the first difference or the shared
    // terminator, so neither is read past its end. "Head" equals "head", but against "head1" the
    // terminator meets '1' and the answer is false.
    for (;; ++a, ++b) {
        const unsigned char left = FoldByte(static_cast<unsigned char>(*a));
        if (left != FoldByte(static_cast<unsigned char>(*b))) {
            return false;
        }
        if (left == '\0') {
            return true;
        }
    }
}

// The interface of an object as a borrowed pointer (null when it lacks it). The tree or the owner keeps
// the object alive; the reference QueryInterface adds is dropped at once.
template <typename T, typename tFrom> T* Borrow(tFrom* object) {
    // Null objects are accepted here, so results such as bones->Bone(i) can be passed in without a
    // test at the call.
    if (object == nullptr || !object->Supports(T::kIID)) {
        return nullptr;
    }
    T* found = nullptr;
    if (!object->QueryInterface(T::kIID, reinterpret_cast<void**>(&found)) || found == nullptr) {
        return nullptr;
    }
    found->Release();
    return found;
}

cICompositionTreeNode* AsTreeNode(cITransformNode* node) {
    return node;
}

// Makes a finder and runs it over the branch at once, so the bones it returns are those present at
// this moment. On failure the result is null, which callers count as zero bones.
cKJAutoRefCount<cIFindBonesTraversal> MakeBoneFinder(cICompositionTreeNode* root, int32_t maskBit,
                                                     bool untagged) {
    cKJAutoRefCount<cIFindBonesTraversal> finder;
    cIVXCOM* com = VXCOM();
    void* made = nullptr;
    if (com == nullptr || !com->GetClassObject(0x5CA10CA7, cIFindBonesTraversal::kIID, &made) ||
        made == nullptr) {
        return finder;
    }
    finder = static_cast<cIFindBonesTraversal*>(made);
    // The smart pointer has taken its own reference by now, so the one that came from
    // GetClassObject is given back; otherwise the finder would never be freed.
    static_cast<cIFindBonesTraversal*>(made)->Release();
    // Both settings must be in place before TraverseOver, since they decide which bones the walk
    // collects.
    finder->SetMaskBitPosition(maskBit);
    finder->SetUntaggedBonesEnabled(untagged);
    finder->TraverseOver(root);
    return finder;
}

// Creates an empty skin and hangs it on the node. When the node is null or no object can be made,
// the result is null and the node is left as it was.
cKJAutoRefCount<cISkinExtension> MakeSkin(cIObjectGraphNode* node, const char* name, uint32_t type) {
    cKJAutoRefCount<cISkinExtension> skin;
    cIVXCOM* com = VXCOM();
    void* made = nullptr;
    if (node == nullptr || com == nullptr ||
        !com->GetClassObject(nVXSceneGraph::cSkinExtension::kCLSID, cISkinExtension::kIID, &made) ||
        made == nullptr) {
        return skin;
    }
    skin = static_cast<cISkinExtension*>(made);
    static_cast<cISkinExtension*>(made)->Release();
    node->AddExtension(skin);
    // A null name is stored as an empty one, because the search by name passes skin->Name()
    // straight to strcasecmp.
    skin->SetName(name != nullptr ? name : "");
    skin->SetType(type);
    return skin;
}

// Adds a clone of the data list to the node; the clone, held by the node, is returned.
cIExtension* AddClone(cIObjectGraphNode* node, const cIDataListExtension* list) {
    cKJAutoRefCount<cIExtension> clone(list->Clone());
    if (clone == nullptr) {
        return nullptr;
    }
    node->AddExtension(clone);
    return clone;
}

} // namespace

cISkinExtension* NextSkin(cIObjectGraphNode* node, cISkinExtension* previous) {
    if (node == nullptr) {
        return nullptr;
    }
    cIExtension* start = nullptr;
    if (previous != nullptr) {
        // The search goes on from the extension after the previous skin. When there is none it
        // must end here, as a null start would begin again at the first extension and return the
        // same skins.
        start = previous->NextExtension();
        if (start == nullptr) {
            return nullptr;
        }
    }
    cISkinExtension* found = nullptr;
    if (!node->QIExtension(cISkinExtension::kIID, reinterpret_cast<void**>(&found), start) ||
        found == nullptr) {
        return nullptr;
    }
    found->Release();
    return found;
}

cISkinExtension* NextSkin(cIObjectGraphNode* node, const char* name, cISkinExtension* previous) {
    for (cISkinExtension* skin = NextSkin(node, previous); skin != nullptr; skin = NextSkin(node, skin)) {
        // A null name matches no skin, so the chain is walked to its end and null is returned.
        if (name != nullptr && strcasecmp(skin->Name(), name) == 0) {
            return skin;
        }
    }
    return nullptr;
}

// Turns the shapes already in the tree into a skin. Only bindings are recorded, and no shape is
// added or moved. If the finder cannot be made, the skin is still returned, without bindings.
cISkinExtension* CreateInitialSkin(cICompositionTreeNode* node, const char* name, uint32_t type,
                                   int32_t maskBit) {
    cKJAutoRefCount<cISkinExtension> skin = MakeSkin(node, name, type);
    if (skin == nullptr) {
        return nullptr;
    }
    // Untagged bones are included here, unlike in AddSkin, because every bone that carries shapes
    // counts and none has to be matched by tag.
    cKJAutoRefCount<cIFindBonesTraversal> bones = MakeBoneFinder(node, maskBit, true);
    const int32_t count = bones != nullptr ? bones->NumBones() : 0;
    for (int32_t i = 0; i < count; ++i) {
        cIShapeRefNode* shapeRef = Borrow<cIShapeRefNode>(AsTreeNode(bones->Bone(i)));
        if (shapeRef == nullptr) {
            continue;
        }
        // The shapes are read out first, so no iterator over the node's shapes is open while
        // bindings are added.
        std::vector<cIShape*> shapes;
        for (auto all = shapeRef->Shapes(); !all.AtEnd();) {
            shapes.push_back(all.ReadNext());
        }
        for (cIShape* shape : shapes) {
            skin->AddBinding(shapeRef, shape);
        }
    }
    // The local reference ends with this return, and the pointer stays valid through the reference
    // the node holds.
    return skin;
}

// Adds the source's shapes to the target's bones of the same tag and binds them to a new skin.
// Without a source, the tree is loaded from the resource named after the skin. The skin is
// returned even when no bone matches, and null means that the resource or the skin could not be
// obtained.
cISkinExtension* AddSkin(cICompositionTreeNode* target, const char* name, cICompositionTreeNode* source,
                         uint32_t type, int32_t maskBit) {
    if (target == nullptr) {
        return nullptr;
    }
    // Holds the loaded resource until the function returns, because source is only a plain pointer
    // into it.
    cKJAutoRefCount<nVXSceneGraph::cIResourceNode> loaded;
    if (source == nullptr) {
        cKJString resourceName(name != nullptr ? name : "");
        // A skin named "body" is loaded from the resource "body_cres".
        resourceName.append("_cres");
        cVXPersistResourceKey key;
        if (!CreateKeyFromName(&key, resourceName.c_str(), kResourceNodeType, nullptr)) {
            return nullptr;
        }
        cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                      cVXPersistResourceManager::kServiceID>
            manager;
        void* out = nullptr;
        if (manager == nullptr ||
            !manager->GetResource(key, nVXSceneGraph::cIResourceNode::kIID, &out, 0, nullptr) ||
            out == nullptr) {
            return nullptr;
        }
        loaded = static_cast<nVXSceneGraph::cIResourceNode*>(out);
        static_cast<nVXSceneGraph::cIResourceNode*>(out)->Release();
        source = loaded;
        // A loaded resource brings its own skin type, which replaces the caller's. That type goes
        // into the new skin and so also decides which dynamics and morph lists are copied.
        type = loaded->SkinType();
    }

    cKJAutoRefCount<cISkinExtension> skin = MakeSkin(target, name, type);
    if (skin == nullptr) {
        return nullptr;
    }
    // The bones are gathered before any shape reference node is added below, so nodes made in the
    // loop do not appear among them. Untagged bones are left out, since they could not match.
    cKJAutoRefCount<cIFindBonesTraversal> bones = MakeBoneFinder(target, maskBit, false);
    const int32_t count = bones != nullptr ? bones->NumBones() : 0;

    for (auto nodes = source->BranchNodes(cICompositionTreeNode::kPreorder, nullptr); !nodes.AtEnd();) {
        cICompositionTreeNode* node = nodes.ReadNext();
        cITransformNode* bone = Borrow<cITransformNode>(node);
        if (bone == nullptr || !HasText(node->TagString())) {
            continue;
        }
        // Only the source's tag is lowered before an exact comparison. A source bone "R_Hand"
        // therefore matches a target bone "r_hand", but not a target bone that is itself tagged
        // "R_Hand".
        cKJString folded(node->TagString());
        folded.MakeLower();
        cIShapeRefNode* from = BoneAsShapeRefOrFirstShapeRefChild(bone);
        if (from == nullptr || from->NumShapes() == 0) {
            continue;
        }
        // The list is copied before any shape is added, so adding to a target that is this same
        // node would not disturb the walk.
        std::vector<cIShape*> shapes;
        for (auto all = from->Shapes(); !all.AtEnd();) {
            shapes.push_back(all.ReadNext());
        }
        // There is no break after a match, so every target bone with the tag receives the shapes.
        for (int32_t i = 0; i < count; ++i) {
            cITransformNode* targetBone = bones->Bone(i);
            if (targetBone == nullptr || !SameTagExactly(targetBone->TagString(), folded.c_str())) {
                continue;
            }
            cIShapeRefNode* to = BoneAsShapeRefOrFirstShapeRefChild(targetBone);
            // A bone with nowhere to put shapes gets a new shape reference child. If that cannot
            // be made, only this bone is skipped.
            if (to == nullptr) {
                cIVXCOM* com = VXCOM();
                void* made = nullptr;
                if (com == nullptr || !com->GetClassObject(kShapeRefNodeCLSID, cIShapeRefNode::kIID, &made) ||
                    made == nullptr) {
                    continue;
                }
                to = static_cast<cIShapeRefNode*>(made);
                targetBone->AddChild(to);
                // The tree holds the new node once it is a child, so the reference from its
                // creation is dropped.
                to->Release();
            }
            for (cIShape* shape : shapes) {
                // The shape itself is added, not a copy, so source and target share it.
                // OverrideSkinMaterial clones a shared shape before changing it for this reason.
                to->AddShape(shape);
                skin->AddBinding(to, shape);
            }
        }
    }

    // Only the new skin is offered, so dynamics and morph data meant for other skin types are not
    // copied.
    std::vector<cISkinExtension*> skins{skin};
    CopyDataListExtensions(target, source, skins, bones, maskBit);
    return skin;
}

// Carries the source's data over in three passes: bone adjustments, dynamics, then morphs. Each
// pass has its own matching rule. False means that an argument was missing, while true says only
// that the passes ran, even if nothing matched.
bool CopyDataListExtensions(cICompositionTreeNode* target, cICompositionTreeNode* source,
                            const std::vector<cISkinExtension*>& skins, cIFindBonesTraversal* bones,
                            int32_t maskBit) {
    if (target == nullptr || source == nullptr || bones == nullptr || skins.empty()) {
        return false;
    }
    const int32_t count = bones->NumBones();

    // Bone adjustments, matched case-sensitively.
    for (cIDataListExtension* list = NextDataList(source, kBoneAdjust, nullptr); list != nullptr;
         list = NextDataList(source, kBoneAdjust, list)) {
        cKJString tag;
        if (!list->StringValue("bone_adjust_bone_tag", tag)) {
            continue;
        }
        for (int32_t i = 0; i < count; ++i) {
            cITransformNode* bone = bones->Bone(i);
            if (bone != nullptr && SameTagExactly(bone->TagString(), tag.c_str())) {
                nVXNumerics::cVector3f translation;
                // Translation and rotation are each optional, and one that is absent leaves the
                // bone's present value alone.
                if (list->Vector3fValue("bone_adjust_translation", translation)) {
                    bone->SetTranslation(translation);
                }
                nVXNumerics::cQuaternionf rotation;
                if (list->QuaternionfValue("bone_adjust_rotation", rotation)) {
                    bone->SetOrientation(rotation);
                }
                // An adjustment goes to the first bone with the tag only, unlike the dynamics and
                // morphs below, which go to all of them.
                break;
            }
        }
    }

    const cBranchNodesIIDFilter transforms(cITransformNode::kIID);
    const cBranchNodesMaskBitAndIIDFilter transformsAboveStop(static_cast<uint32_t>(maskBit),
                                                              cITransformNode::kIID);
    // A negative mask bit means no cutting of branches, so the plain interface filter is used. The
    // other filter then holds the converted negative value, but it is never asked.
    const nVXSceneGraph::cIBranchNodesStrategy* filter =
        maskBit < 0 ? static_cast<const nVXSceneGraph::cIBranchNodesStrategy*>(&transforms)
                    : &transformsAboveStop;

    // Dynamics, onto every bone of the same tag without regard to case.
    for (auto nodes = source->BranchNodes(cICompositionTreeNode::kPreorder, filter); !nodes.AtEnd();) {
        cICompositionTreeNode* node = nodes.ReadNext();
        const char* tag = node->TagString();
        if (!HasText(tag)) {
            continue;
        }
        for (int32_t i = 0; i < count; ++i) {
            cITransformNode* bone = bones->Bone(i);
            if (bone == nullptr || !SameTagAnyCase(bone->TagString(), tag)) {
                continue;
            }
            for (cIDataListExtension* list = NextDataList(node, kDynamics, nullptr); list != nullptr;
                 list = NextDataList(node, kDynamics, list)) {
                int32_t skinType = 0;
                // A list without a skin type cannot be assigned to a skin and is passed over.
                if (!list->Sint32Value("DynamicsBehaviorSkinType", skinType)) {
                    continue;
                }
                cISkinExtension* owner = nullptr;
                // The first skin of the wanted type becomes the owner. Without one the list is not
                // copied at all, so no clone is left on a bone without a skin that can remove it.
                for (cISkinExtension* skin : skins) {
                    if (skin != nullptr && skin->Type() == static_cast<uint32_t>(skinType)) {
                        owner = skin;
                        break;
                    }
                }
                if (owner == nullptr) {
                    continue;
                }
                // Each matching bone gets a clone of its own, because an extension has a single
                // owner node.
                cKJAutoRefCount<cIExtension> clone(list->Clone());
                if (clone == nullptr) {
                    continue;
                }
                // The clone is recorded in the skin as well as hung on the bone, which is how
                // RemoveSkin finds it again and takes it off.
                owner->AddBoundExtension(clone);
                bone->AddExtension(clone);
                // The rest pose is read from the source list. With several lists for one bone, the
                // last one that has a value decides the pose.
                nVXNumerics::cVector3f translation;
                if (list->Vector3fValue("DynamicsBehaviorRestTrans", translation)) {
                    bone->SetTranslation(translation);
                }
                nVXNumerics::cQuaternionf rotation;
                if (list->QuaternionfValue("DynamicsBehaviorRestRot", rotation)) {
                    bone->SetOrientation(rotation);
                }
            }
        }
    }

    // Inverse-kinematics morphs: type-3 skins also take the data of types 7 and 8.
    for (auto nodes = source->BranchNodes(cICompositionTreeNode::kPreorder, filter); !nodes.AtEnd();) {
        cICompositionTreeNode* node = nodes.ReadNext();
        // Only the first base list of a node is used, and its skin type also decides for all the
        // delta lists of that node.
        cIDataListExtension* base = NextDataList(node, kIKBase, nullptr);
        int32_t morphType = 0;
        if (base == nullptr || !base->Sint32Value("IKTargetMorphSkinType", morphType)) {
            continue;
        }
        const uint32_t d = static_cast<uint32_t>(morphType);
        const char* tag = node->TagString();
        for (cISkinExtension* skin : skins) {
            const uint32_t c = skin != nullptr ? skin->Type() : 0xFFFFFFFF;
            // The exception runs one way: data of type 7 or 8 is accepted by a type-3 skin, but
            // data of type 3 is not accepted by a type-7 skin.
            if (skin == nullptr || !(c == d || (c == 3 && (d == 7 || d == 8))) || !HasText(tag)) {
                continue;
            }
            for (int32_t i = 0; i < count; ++i) {
                cITransformNode* bone = bones->Bone(i);
                if (bone == nullptr || !SameTagAnyCase(bone->TagString(), tag)) {
                    continue;
                }
                // Existing morph lists are removed first, so a new copy replaces them. If skins of
                // types 3 and 7 both accept the same data, the bone is written twice and still
                // ends with one set.
                RemoveDataListsByName(bone, kIKBase);
                RemoveDataListsByName(bone, kIKDelta);
                AddClone(bone, base);
                for (cIDataListExtension* delta = NextDataList(node, kIKDelta, nullptr); delta != nullptr;
                     delta = NextDataList(node, kIKDelta, delta)) {
                    AddClone(bone, delta);
                }
            }
        }
    }
    return true;
}

// Takes off everything the skin has recorded, then the skin itself. A skin that is on no node is
// refused with false and left untouched.
bool RemoveSkin(cISkinExtension* skin) {
    if (skin == nullptr || skin->ExtensionOwner() == nullptr) {
        return false;
    }
    // Keeps the skin alive to the end, as the node may hold the only other reference and the
    // pointer is still needed for the final check.
    cKJAutoRefCount<cISkinExtension> keep(skin);
    // Bindings are removed from the last down, so the indices still to come do not shift. Three
    // bindings are handled as 2, 1, 0, and with none the body does not run.
    for (uint32_t i = skin->NumBindings(); i-- > 0;) {
        // Node and shape are fetched and held before the binding goes, because index i no longer
        // leads to them afterwards.
        cKJAutoRefCount<cIShapeRefNode> shapeRef(skin->ShapeRefBinding(i));
        cKJAutoRefCount<cIShape> shape(skin->ShapeBinding(i));
        skin->RemoveBinding(i);
        // The shape may have left the node in the meantime, so it is removed only if it is still
        // there.
        if (shapeRef != nullptr && shape != nullptr && shapeRef->HasShape(shape)) {
            shapeRef->RemoveShape(shape);
        }
    }
    for (uint32_t i = skin->NumBoundExtensions(); i-- > 0;) {
        cIExtension* bound = skin->BoundExtension(i);
        // A bound extension that has already been taken off its node has no owner, and only the
        // skin's entry is dropped.
        if (bound != nullptr && bound->ExtensionOwner() != nullptr) {
            bound->ExtensionOwner()->RemoveExtension(bound);
        }
        skin->RemoveBoundExtension(i);
    }
    cIObjectGraphNode* owner = skin->ExtensionOwner();
    owner->RemoveExtension(skin);
    // The node's RemoveExtension reports nothing: the skin is gone from the chain when it was in it.
    return !owner->HasExtension(skin);
}

void RemoveSkinByType(cIObjectGraphNode* node, uint32_t type) {
    cISkinExtension* skin = NextSkin(node, nullptr);
    while (skin != nullptr) {
        cIExtension* following = skin->NextExtension();
        if (skin->Type() == type) {
            RemoveSkin(skin);
        }
        // Nothing follows, so the search ends. A null start would begin again at the front of the
        // chain.
        if (following == nullptr) {
            return;
        }
        cISkinExtension* next = nullptr;
        // The search includes its start, so a skin directly after the present one is found too.
        if (!node->QIExtension(cISkinExtension::kIID, reinterpret_cast<void**>(&next), following) ||
            next == nullptr) {
            return;
        }
        next->Release();
        skin = next;
    }
}

// Changes the material on each shape still bound and then on the skin's own record. The result is
// that of the skin's record alone, so a binding that was skipped does not make it false.
bool OverrideSkinMaterial(cISkinExtension* skin, const char* material, const char* subset) {
    if (skin == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < skin->NumBindings(); ++i) {
        cIShapeRefNode* shapeRef = skin->ShapeRefBinding(i);
        cIShape* shape = skin->ShapeBinding(i);
        if (shapeRef == nullptr || shape == nullptr || !shapeRef->HasShape(shape)) {
            continue;
        }
        cIShape* bound = shape;
        cKJAutoRefCount<cIShape> clone;
        // A shape used from two or more places is cloned and the clone put in its place, so the
        // new material does not show up on the others. With a single user the shape is changed
        // directly.
        if (shape->NumReferentNodeManagers() >= 2) {
            cIShape* copy = nullptr;
            shape->Clone(kCloneNodeAlone, cIShape::kIID, reinterpret_cast<void**>(&copy), nullptr);
            if (copy == nullptr) {
                // Without a clone this binding keeps its old material, since changing the shared
                // shape would affect its other users.
                continue;
            }
            clone = copy;
            copy->Release();
            // Holds the old shape through its removal from the node, because the pointer is
            // compared again below.
            cKJAutoRefCount<cIShape> old(shape);
            shapeRef->RemoveShape(shape);
            shapeRef->AddShape(copy);
            bound = copy;
        }
        if (subset != nullptr) {
            bound->SetMaterialBinding(material, subset);
        } else {
            bound->SetMaterialBindingForAllSubsets(material);
        }
        if (bound != shape) {
            // The binding must follow the swap, or RemoveSkin would look for the old shape and
            // leave the clone on the node.
            skin->UpdateShapeBinding(i, bound);
        }
    }
    return skin->OverrideMaterial(material, subset);
}

cICompositionTreeNode* BoneNamespaceRoot(cICompositionTreeNode* node) {
    // The cast only takes back the const added for the call, since the caller's node was not
    // const.
    return const_cast<cICompositionTreeNode*>(
        BoneNamespaceRoot(static_cast<const cICompositionTreeNode*>(node)));
}

const cICompositionTreeNode* BoneNamespaceRoot(const cICompositionTreeNode* node) {
    // The climb stops at the first node whose bone ID is 0, which may be the starting node itself.
    // With IDs 5, 2, 0 going upwards, the third node is the root.
    while (node != nullptr && node->BoneID() != 0) {
        node = node->Parent();
    }
    // Running off the top of the tree or stopping at a scene node both mean that there is no
    // namespace root.
    if (node == nullptr || node->TestMaskBit(cICompositionTreeNode::kSceneNodeMaskBit)) {
        return nullptr;
    }
    return node;
}

// Fills the table, indexed by bone ID, for one namespace by walking down depth first. The
// transform passed in belongs to node itself and is stored as it is; each child's is worked out
// from it before the recursion.
void AccumulateBoneNamespaceTransforms(nVXCompGeom::cOrthogonalTransform* transforms, uint32_t count,
                                       const cICompositionTreeNode* node,
                                       const nVXCompGeom::cOrthogonalTransform& transform) {
    if (node == nullptr) {
        return;
    }
    const uint32_t id = node->BoneID();
    // IDs outside the table, and the reserved 0x7FFFFFFF, are not stored, but the walk still goes
    // through such nodes to their children.
    if (id != 0x7FFFFFFF && id < count && transforms != nullptr) {
        transforms[id] = transform;
    }
    for (const cICompositionTreeNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        // A child with bone ID 0 starts a namespace of its own, the same rule BoneNamespaceRoot
        // climbs by, so its whole branch is left out.
        if (child->BoneID() == 0) {
            continue;
        }
        nVXCompGeom::cOrthogonalTransform childTransform;
        child->PreMultNodeTransform(&childTransform, transform);
        AccumulateBoneNamespaceTransforms(transforms, count, child, childTransform);
    }
}

cIShapeRefNode* FindFirstShapeRef(cICompositionTreeNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    if (cIShapeRefNode* self = Borrow<cIShapeRefNode>(node)) {
        return self;
    }
    // All direct children are tried before any goes deeper, so a shape reference that is the
    // second child wins over one further down under the first.
    for (cICompositionTreeNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (cIShapeRefNode* found = Borrow<cIShapeRefNode>(child)) {
            return found;
        }
    }
    for (cICompositionTreeNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (cIShapeRefNode* found = FindFirstShapeRef(child)) {
            return found;
        }
    }
    return nullptr;
}

cIShapeRefNode* BoneAsShapeRefOrFirstShapeRefChild(cITransformNode* bone) {
    if (bone == nullptr) {
        return nullptr;
    }
    if (cIShapeRefNode* self = Borrow<cIShapeRefNode>(AsTreeNode(bone))) {
        return self;
    }
    // Only direct children are looked at. A deeper search, as in FindFirstShapeRef, could return
    // the shape reference of another bone further down.
    for (cICompositionTreeNode* child = bone->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (cIShapeRefNode* found = Borrow<cIShapeRefNode>(child)) {
            return found;
        }
    }
    return nullptr;
}

void SetTag(cIObjectGraphNode* node, const char* tag) {
    if (node != nullptr) {
        node->SetTag(tag);
    }
}

const char* Tag(const cIObjectGraphNode* node) {
    return node != nullptr ? node->TagString() : nullptr;
}

// Depth-first search for the first node that has both the tag and the interface. The mask bit is
// tested on children only, so the starting node is examined even if it has the bit set.
bool FindTagInBranch(const char* tag, cICompositionTreeNode* node, int32_t maskBit, uint32_t iid,
                     void** out) {
    if (node == nullptr || out == nullptr) {
        return false;
    }
    // The tag first: it rules out nearly every node of a search, and more cheaply than the interface.
    if (SameTagAnyCase(node->TagString(), tag) && node->Supports(iid)) {
        // The reference added here passes to the caller, who must release it, unlike the borrowed
        // results of the bone searches.
        return node->QueryInterface(iid, out);
    }
    for (cICompositionTreeNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (maskBit >= 0 && child->TestMaskBit(static_cast<uint32_t>(maskBit))) {
            continue;
        }
        if (FindTagInBranch(tag, child, maskBit, iid, out)) {
            return true;
        }
    }
    return false;
}

namespace {

// The walk shared by both bone searches, which differ only in how they match a node. It goes depth
// first, visits a node before its children, and needs a non-null start, which the callers check.
template <typename tMatch>
cITransformNode* FindBone(cICompositionTreeNode* node, int32_t maskBit, const tMatch& matches) {
    if (matches(node) && node->Supports(cITransformNode::kIID)) {
        return Borrow<cITransformNode>(node);
    }
    for (cICompositionTreeNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        // A child with the mask bit set is passed over together with everything below it.
        if (maskBit >= 0 && child->TestMaskBit(static_cast<uint32_t>(maskBit))) {
            continue;
        }
        if (cITransformNode* found = FindBone(child, maskBit, matches)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

cITransformNode* FindBoneTagInBranch(const char* tag, cICompositionTreeNode* node, int32_t maskBit) {
    if (node == nullptr || !HasText(tag)) {
        return nullptr;
    }
    // The tags are read from the pool by handle, the pool found once for the whole search.
    nVXSceneGraph::cIStringPool* pool = StringPool();
    // Without a pool the search still works, comparing each node's tag text directly.
    if (pool == nullptr) {
        return FindBone(node, maskBit, [tag](const cICompositionTreeNode* candidate) {
            return SameTagAnyCase(candidate->TagString(), tag);
        });
    }
    // Texts equal without regard to ASCII case have equal folded CRC-32s, which the pool keeps per entry:
    // the text is compared only where the CRC-32 is the tag's.
    const uint32_t hash = nKJHash::CRC32(tag, nKJHash::kFoldCase);
    return FindBone(node, maskBit, [tag, pool, hash](const cICompositionTreeNode* candidate) {
        // The handle 0xFFFFFFFF stands for no tag and is ruled out before the pool is asked about
        // it.
        const uint32_t handle = candidate->TagHandle();
        return handle != 0xFFFFFFFF && pool->StringHashCRC32FromHandle_DEPRECATED(handle) == hash &&
               SameTagAnyCase(pool->StringFromHandle(handle), tag);
    });
}

// Matches by CRC-32 alone, with no text to confirm it, so two tags with the same hash cannot be
// told apart. The hash must be made with case folded, as the pool's are.
cITransformNode* FindBoneTagInBranch_DEPRECATED(uint32_t hash, cICompositionTreeNode* node, int32_t maskBit) {
    nVXSceneGraph::cIStringPool* pool = StringPool();
    if (node == nullptr || pool == nullptr) {
        return nullptr;
    }
    return FindBone(node, maskBit, [hash, pool](const cICompositionTreeNode* candidate) {
        const uint32_t handle = candidate->TagHandle();
        // A node without a tag counts as hash 0, so a search for 0 can return the first untagged
        // transform node.
        const uint32_t tagHash =
            handle != 0xFFFFFFFF ? pool->StringHashCRC32FromHandle_DEPRECATED(handle) : 0;
        return tagHash == hash;
    });
}

} // namespace nKJSceneGraph
