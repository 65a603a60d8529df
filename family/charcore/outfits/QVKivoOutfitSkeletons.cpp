// The outfit data's skeletons: an emptied private copy of the character's skeleton to dress, shapes hung
// on it and the skin extensions that bind them.

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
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

// Returns a null pointer when the persist system is absent or the key does not load, so callers
// have one test for both failures.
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

// Gives the caller a stripped clone to dress. The output is null until the very end, so every
// early return reads as failure, and the loaded skeleton is never altered because all the changes
// are made on the clone.
void cQVKivoOutfitData::CreateEmptySkeleton(cICompositionTreeNode** out) {
    if (out == nullptr) {
        return;
    }
    *out = nullptr;
    cKJAutoRefCount<cICompositionTreeNode> skeleton = LoadSkeleton(SkeletonKey());
    if (skeleton == nullptr) {
        return;
    }
    // Kept as a plain pointer because the reference from Clone is handed to the caller through the
    // output, and the caller has to release it.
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
    // Age 0x04 is the one to which Randomize gives a stretch of 0.94. Both upper arm bones get the
    // Y axis as their stretch axis here; a bone that is missing or has no bone data is passed
    // over.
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

// The shape goes on the first shape-reference node found in the tree. A skeleton without such a
// node is left unchanged, and the caller is not told.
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

// Adds a new skin extension to the target and, when possible, binds the shape to it. The shape
// hangs in shapeTree, which may be a different tree from the target.
void cQVKivoOutfitData::SkinShape(cICompositionTreeNode* target, cICompositionTreeNode* shapeTree,
                                  cIShape* shape, uint32_t skinType, const char* skinName,
                                  bool removeOldSkinsOfType) {
    if (target == nullptr) {
        return;
    }
    // Old skins have to go before the new one is attached, since the new one carries the same type
    // and would be removed with them.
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
    // The smart pointer holds its own reference, so the one that came with GetClassObject is given
    // back here. Without this the extension would never be freed.
    skin->Release();
    target->AddExtension(skin);
    skin->SetName(skinName != nullptr ? skinName : "");
    skin->SetType(skinType);
    cIShapeRefNode* shapes = shapeTree != nullptr ? nKJSceneGraph::FindFirstShapeRef(shapeTree) : nullptr;
    // The shape must hang on the node before the pair is bound. If either is missing, the skin
    // stays on the target with its name and type but without a binding.
    if (shapes != nullptr && shape != nullptr) {
        shapes->AddShape(shape);
        skin->AddBinding(shapes, shape);
    }
}

// Removes the first skin with the given name and reports whether there was one. A node that is not
// a composition tree, or has no skin, gives false.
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
            // Returning at once means that a second skin of the same name stays, and the next link
            // of a removed extension is never read.
            tree->RemoveExtension(skin);
            return true;
        }
        nVXSceneGraph::cIExtension* next = skin->NextExtension();
        cKJAutoRefCount<cISkinExtension> nextSkin;
        if (next == nullptr || !next->QueryInterface(cISkinExtension::kIID, nextSkin.AsPPVoidParam())) {
            return false;
        }
        // The next skin is held by its own counted pointer before the current one is let go, so
        // the walk never stands on a released extension.
        skin = nextSkin;
    }
    return false;
}

} // namespace nQVMKRCore

namespace nQVMKRCore {

namespace {

// Adds the group to a resource name. The result is copied into a std::string, because the local
// string it comes from ends with this function.
std::string Relocated(const std::string& name, uint32_t group) {
    cKJString relocated;
    nKJSceneGraph::RelocateName(relocated, name.c_str(), group, nullptr);
    return relocated.ToChar();
}

// Writes one resource to the segment under a new name. A null resource is accepted, so the result
// of ResourceOf can be passed in unchecked.
void SaveResource(nVXSceneGraph::cISGResource* resource, const std::string& name,
                  cIVXPersistDBSegment* segment, cIVXPersistResourceManager* manager) {
    if (resource == nullptr) {
        return;
    }
    // The name and segment must be set before Serialize, since they decide where the record goes.
    // Unregistering comes after them too, because the key is then the one of the saved record.
    resource->SetNameAndSegment(name.c_str(), segment);
    resource->SetDirty(true);
    resource->Serialize();
    // Later look-ups read the saved record instead of this object.
    if (manager != nullptr && resource->AsIVXPersistResource() != nullptr) {
        manager->UnregisterResource(resource->AsIVXPersistResource()->GetKey());
    }
}

// The returned reference keeps the resource alive while the caller uses it, including as a
// temporary inside a call to SaveResource.
template <typename Node> cKJAutoRefCount<nVXSceneGraph::cISGResource> ResourceOf(Node* node) {
    cKJAutoRefCount<nVXSceneGraph::cISGResource> resource;
    if (node == nullptr ||
        !node->QueryInterface(nVXSceneGraph::cISGResource::kIID, resource.AsPPVoidParam())) {
        resource = nullptr;
    }
    return resource;
}

// The skin material of a "face" subset saved as a custom skin of the face system; the new name is bound.
void SaveFaceMaterials(cIShape* shape, cIQVMKRFaceSystem* face, nVXSceneGraph::cIMaterialManager* materials,
                       cIVXPersistDBSegment* segment, uint32_t group) {
    // The subset names are read from the highest level of detail alone, while the new binding is
    // set on the shape by subset name.
    const nVXSceneGraph::cIGeometryNode* detailed = shape->GeometryRepresentationForHighestLOD();
    if (detailed == nullptr || face == nullptr || materials == nullptr) {
        return;
    }
    // The names are copied first so that the iterator is finished before any binding of the shape
    // changes.
    std::vector<std::string> subsets;
    for (auto names = detailed->SubsetNames(); !names.AtEnd(); names.Next()) {
        if (const char* subset = names.Current()) {
            subsets.emplace_back(subset);
        }
    }
    for (const std::string& subset : subsets) {
        const char* material = shape->BoundMaterialName(subset.c_str());
        if (material == nullptr || strcasecmp(subset.c_str(), "face") != 0) {
            continue;
        }
        // A bound name without a loaded definition has nothing to save, so that subset keeps its
        // binding.
        const nVXSceneGraph::cIMaterialDefinition* definition =
            materials->MaterialInfoFromHandle(materials->HandleForMaterial(material)).definition;
        if (definition == nullptr || definition->Definition() == nullptr) {
            continue;
        }
        // A copy is taken so that the name no longer depends on the string held by the shape.
        const std::string source = material;
        // When the face system returns no name, the old binding stays.
        if (const char* saved = face->SaveKivoSkin(source.c_str(), segment, nullptr, group, nullptr)) {
            shape->SetMaterialBinding(saved, subset.c_str());
        }
    }
}

} // namespace

// Numbers the skeletons by position: base name "a" gives "a_0", "a_1" and so on. A null skeleton
// is skipped by SaveSkeleton but still uses up its number, and the result reflects the flush
// alone, not the single saves.
bool cQVKivoOutfitData::SaveSkeletons(const tSkeletonList& skeletons, cIVXPersistDBSegment* segment,
                                      const char* name, uint32_t group) {
    if (segment == nullptr) {
        return false;
    }
    const std::string base = name != nullptr ? name : "";
    for (size_t i = 0; i < skeletons.size(); ++i) {
        SaveSkeleton(skeletons[i], segment, (base + "_" + std::to_string(i)).c_str(), group);
    }
    return segment->Flush();
}

// Saves from the leaves up: face materials and geometry, then the shape, then the tree. Each step
// changes what the next one refers to, so a parent written earlier would record the old names. The
// live shapes are changed as well, because they end up holding the copied geometry.
void cQVKivoOutfitData::SaveSkeleton(cIResourceNode* skeleton, cIVXPersistDBSegment* segment,
                                     const char* name, uint32_t group) {
    if (skeleton == nullptr || segment == nullptr || name == nullptr) {
        return;
    }
    const cKJSysServPtr<cIQVMKRFaceSystem, cIQVMKRFaceSystem::kIID, cQVMKRFaceSystem::kServiceID> face;
    nVXSceneGraph::cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    cIQVPersistSystem* persist = OutfitPersistSystem();
    cIVXPersistResourceManager* manager =
        persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
    const std::string base = name;

    tShapeList shapes;
    AppendTreeShapes(skeleton, shapes);
    for (size_t i = 0; i < shapes.size(); ++i) {
        cIShape* shape = shapes[i];
        if (shape == nullptr) {
            continue;
        }
        // Comes before the shape is saved, so that its record contains the new material name.
        SaveFaceMaterials(shape, face, materials, segment, group);
        // Shape 0 keeps the plain geometry names; later shapes carry their number, so that their geometry
        // does not overwrite the first shape's.
        const std::string geometryBase = i == 0 ? base : base + std::to_string(i);
        ivector<int32_t> levels;
        shape->LODsInUse(levels);
        for (int32_t level : levels) {
            nVXSceneGraph::cIGeometryNode* geometry = shape->GeometryRepresentationForLOD(level);
            cKJAutoRefCount<nVXSceneGraph::cISGResource> resource = ResourceOf(geometry);
            // A level without a resource, or without a manager to copy it, keeps its present
            // geometry and gets no record of its own.
            if (resource == nullptr || manager == nullptr) {
                continue;
            }
            cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> copy;
            // The geometry is saved through a private copy, so renaming it leaves the shared
            // resource under its own name.
            if (!manager->GetPrivateResource(resource->ResourceKey(), nVXSceneGraph::cIGeometryNode::kIID,
                                             copy.AsPPVoidParam(), 0, nullptr) ||
                copy == nullptr) {
                continue;
            }
            cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer> container;
            cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer> cloned;
            // The private copy comes from the resource key, so the live node's data container is
            // cloned into it to carry the present vertex data. If cloning fails, the copy keeps
            // the container it was loaded with.
            if (geometry->GeometryDataContainer(container.AsPPTypeParam()) && container != nullptr &&
                container->Clone(nVXSceneGraph::cIGeometryDataContainer::kIID, cloned.AsPPVoidParam())) {
                copy->SetGeometryDataContainer(cloned);
            }
            // The copy takes over this level in the shape before it is renamed and before the
            // shape is written, so the shape's record refers to the saved geometry.
            shape->AddGeometry(copy, level);
            // With base "a_0", shape 0 gives "a_0_gmnd" at level 0 and "a_0LOD1_gmnd" at level 1,
            // while shape 2 gives "a_02LOD1_gmnd".
            const std::string geometryName =
                level == 0 ? geometryBase + "_gmnd" : geometryBase + "LOD" + std::to_string(level) + "_gmnd";
            SaveResource(ResourceOf(copy.operator->()), Relocated(geometryName, group), segment, manager);
        }
        // Shape names carry the number for shape 0 too, so base "a_0" gives "a_00_shpe".
        SaveResource(shape->AsISGResource(), Relocated(base + std::to_string(i) + "_shpe", group), segment,
                     manager);
    }
    // The tree is written last, when all its shapes have their final names.
    SaveResource(ResourceOf(skeleton), Relocated(base + "_cres", group), segment, manager);
}

} // namespace nQVMKRCore
