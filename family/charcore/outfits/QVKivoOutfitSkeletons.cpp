// The outfit data's skeletons: an emptied private copy of the character's skeleton to dress, shapes hung
// on it and the skin extensions that bind them.

#include <cstring>

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/KJString.h"

namespace nQVMKRCore {

using nVXSceneGraph::cBoneDataExtension;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIResourceNode;
using nVXSceneGraph::cIShape;
using nVXSceneGraph::cIShapeRefNode;
using nVXSceneGraph::cISkinExtension;

namespace {

// The bit of the bones' mask that stops a walk through a skeleton.
constexpr int32_t kSkeletonMaskBit = 14;

cKJAutoRefCount<cICompositionTreeNode> LoadSkeleton(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cICompositionTreeNode> skeleton;
    cIQVPersistSystem* persist = OutfitPersistSystem();
    if (persist == nullptr ||
        !persist->GetResource(key, cICompositionTreeNode::kIID, skeleton.AsPPVoidParam(), 0, nullptr)) {
        skeleton = nullptr;
    }
    return skeleton;
}

} // namespace

void cQVKivoOutfitData::CreateEmptySkeleton(cICompositionTreeNode** out) {
    if (out == nullptr) {
        return;
    }
    *out = nullptr;
    cKJAutoRefCount<cICompositionTreeNode> skeleton = LoadSkeleton(SkeletonKey());
    if (skeleton == nullptr) {
        return;
    }
    cICompositionTreeNode* copy = nullptr;
    skeleton->Clone(1, cICompositionTreeNode::kIID, reinterpret_cast<void**>(&copy), nullptr);
    if (copy == nullptr) {
        return;
    }
    // Binding every shape to a skin and removing the skin at once leaves the bones and empty
    // shape-reference nodes.
    if (cISkinExtension* initial =
            nKJSceneGraph::CreateInitialSkin(copy, "initialskin", 1, kSkeletonMaskBit)) {
        nKJSceneGraph::RemoveSkin(initial);
    }
    if (Age() == 0x04) {
        for (const char* tag : {"l_upperarm", "r_upperarm"}) {
            nVXSceneGraph::cITransformNode* bone =
                nKJSceneGraph::FindBoneTagInBranch(tag, copy, kSkeletonMaskBit);
            cKJAutoRefCount<nVXSceneGraph::cIBoneDataExtension> data;
            if (bone != nullptr &&
                bone->QIExtension(nVXSceneGraph::cIBoneDataExtension::kIID, data.AsPPVoidParam(), nullptr) &&
                data != nullptr) {
                data->SetStretchAxis(nVXSceneGraph::cIBoneDataExtension::kStretchY);
            }
        }
    }
    *out = copy;
}

void cQVKivoOutfitData::ResetSkeleton(cICompositionTreeNode*) {
    // Loading the skeleton again keeps its resource cached; the node itself is left as it is.
    LoadSkeleton(SkeletonKey());
}

void cQVKivoOutfitData::AddShapeToSkeleton(cIResourceNode* skeleton, cIShape* shape) {
    if (skeleton == nullptr || shape == nullptr) {
        return;
    }
    cKJAutoRefCount<cICompositionTreeNode> node;
    if (!skeleton->QueryInterface(cICompositionTreeNode::kIID, node.AsPPVoidParam()) || node == nullptr) {
        return;
    }
    if (cIShapeRefNode* shapes = nKJSceneGraph::FindFirstShapeRef(node)) {
        shapes->AddShape(shape);
    }
}

void cQVKivoOutfitData::SkinShape(cICompositionTreeNode* target, cICompositionTreeNode* shapeTree,
                                  cIShape* shape, uint32_t skinType, const char* skinName,
                                  bool removeOldSkinsOfType) {
    if (target == nullptr) {
        return;
    }
    if (removeOldSkinsOfType) {
        nKJSceneGraph::RemoveSkinByType(target, skinType);
    }
    cIVXCOM* com = VXCOM();
    void* made = nullptr;
    if (com == nullptr ||
        !com->GetClassObject(nVXSceneGraph::cSkinExtension::kCLSID, cISkinExtension::kIID, &made) ||
        made == nullptr) {
        return;
    }
    cKJAutoRefCount<cISkinExtension> skin(static_cast<cISkinExtension*>(made));
    skin->Release();
    target->AddExtension(skin);
    skin->SetName(skinName != nullptr ? skinName : "");
    skin->SetType(skinType);
    cIShapeRefNode* shapes = shapeTree != nullptr ? nKJSceneGraph::FindFirstShapeRef(shapeTree) : nullptr;
    if (shapes != nullptr && shape != nullptr) {
        shapes->AddShape(shape);
        skin->AddBinding(shapes, shape);
    }
}

bool cQVKivoOutfitData::RemoveSkinExtension(cIResourceNode* node, const cKJString& name) {
    cKJAutoRefCount<cICompositionTreeNode> tree;
    if (node == nullptr || !node->QueryInterface(cICompositionTreeNode::kIID, tree.AsPPVoidParam()) ||
        tree == nullptr) {
        return false;
    }
    cKJAutoRefCount<cISkinExtension> skin;
    if (!tree->QIExtension(cISkinExtension::kIID, skin.AsPPVoidParam(), nullptr)) {
        return false;
    }
    // The walk follows the chain only while it holds skins: those after another kind are not searched.
    while (skin != nullptr) {
        if (name.IsEqual(skin->Name(), false)) {
            tree->RemoveExtension(skin);
            return true;
        }
        nVXSceneGraph::cIExtension* next = skin->NextExtension();
        cKJAutoRefCount<cISkinExtension> nextSkin;
        if (next == nullptr || !next->QueryInterface(cISkinExtension::kIID, nextSkin.AsPPVoidParam())) {
            return false;
        }
        skin = nextSkin;
    }
    return false;
}

} // namespace nQVMKRCore
