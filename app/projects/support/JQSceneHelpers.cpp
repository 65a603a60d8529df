/*
 * Helpers for the preview face, toggle buttons, interface images and thumbnail cameras.
 * UpdateMaterial refreshes the face's geometry and material and then has BuildAllGeometry build
 * the shapes, so the two run in that order. LoadCustomCamera picks a camera name from a scene
 * tree's data list, loads that definition through LoadCamera and copies its view into a newly
 * created viewer node. The functions share no state of their own: they look up the face system or
 * the resource manager on each call and return early when the service is missing.
 */
#include "app/projects/support/JQSceneHelpers.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {

namespace {

using nQVMKRCore::cIQVMKRFaceSystem;
using nQVMKRCore::cQVMKRFaceSystem;
using tFaceSystem = cKJSysServPtr<cIQVMKRFaceSystem, cIQVMKRFaceSystem::kIID, cQVMKRFaceSystem::kServiceID>;
// The resource manager is the persistence system's service.
using tResourceManager =
    cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID, 0x056B906E>;

constexpr uint32_t kImageBufferType = 0x856DDBAC;
constexpr uint32_t kSceneType = 0xE519C933;
constexpr uint32_t kViewerRefNodeCLSID = 0xDCA76DBB;
constexpr uint32_t kCloneDeep = 1;
const char* const kCameraExtension = "thumbnailExtension";
const char* const kCameraSuffix = "_cres";

// Neither argument may be null. An empty `part` matches every text, including an empty one, for
// which the loop never runs and the last line answers.
bool ContainsIgnoreCase(const char* text, const char* part) {
    const size_t length = std::strlen(part);
    for (const char* at = text; *at != '\0'; ++at) {
        if (strncasecmp(at, part, length) == 0) {
            return true;
        }
    }
    return length == 0;
}

// The viewer node that the named camera definition holds as its scene's first child, from a deep clone
// of the scene; null when any step fails.
cKJAutoRefCount<nVXSceneGraph::cIViewerRefNode> LoadCamera(cIVXPersistResourceManager* manager,
                                                           std::string name) {
    // The length test comes first because the subtraction would wrap around for a shorter name.
    // The suffix is compared case-sensitively: "cam" becomes "cam_cres", while "cam_cres" stays as
    // it is.
    if (name.size() < std::strlen(kCameraSuffix) ||
        name.compare(name.size() - std::strlen(kCameraSuffix), std::string::npos, kCameraSuffix) != 0) {
        name += kCameraSuffix;
    }
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), kSceneType, nullptr);
    cKJAutoRefCount<nVXSceneGraph::cIResourceNode> scene;
    if (!manager->GetResource(key, nVXSceneGraph::cIResourceNode::kIID, scene.AsPPVoidParam(), 0, nullptr) ||
        scene == nullptr) {
        return {};
    }
    cKJAutoRefCount<nVXSceneGraph::cIResourceNode> clone;
    scene->Clone(kCloneDeep, nVXSceneGraph::cIResourceNode::kIID, clone.AsPPVoidParam(), nullptr);
    // The child is borrowed from the clone. QueryInterface below takes a reference of its own,
    // which keeps the viewer alive when the clone is released on return.
    nVXSceneGraph::cICompositionTreeNode* child = clone != nullptr ? clone->FirstChild() : nullptr;
    cKJAutoRefCount<nVXSceneGraph::cIViewerRefNode> viewer;
    if (child == nullptr ||
        !child->QueryInterface(nVXSceneGraph::cIViewerRefNode::kIID, viewer.AsPPVoidParam())) {
        return {};
    }
    return viewer;
}

} // namespace

void ResetPreviewFace(bool defaultEyes) {
    const auto face = nSupport::Service<cIQVMKRFaceSystem>(cQVMKRFaceSystem::kServiceID);
    if (face == nullptr) {
        return;
    }
    // Everything pushed on the face goes first, so the default eye colour, when wanted, is the
    // only operation left.
    face->RemoveAllOperations();
    if (defaultEyes) {
        face->PushOverlayOperation(kDefaultEyeColour, true);
    }
}

// Builds the geometry of the neutral face shape and of the locked shapes for each level of detail
// that the neutral shape uses. Without a face system or a neutral shape nothing is built.
void BuildAllGeometry(uint32_t faceAge, uint32_t faceGender) {
    tFaceSystem face;
    nVXSceneGraph::cIShape* neutral = face != nullptr ? face->NeutralShape(faceAge, faceGender) : nullptr;
    if (neutral == nullptr) {
        return;
    }
    ivector<int32_t> levels;
    // The cast to const picks the const overload of LODsInUse.
    static_cast<const nVXSceneGraph::cIShape*>(neutral)->LODsInUse(levels);
    for (int32_t level : levels) {
        // Level 0 is built regardless of the flag, the others only when it is set. With levels 0,
        // 1 and 2 and the flag off, only 0 is built.
        if (level != 0 && !face->GetLODFlag()) {
            continue;
        }
        if (nVXSceneGraph::cIGeometryNode* geometry = neutral->GeometryRepresentationForLOD(level)) {
            geometry->BuildGeometry();
        }
        ivector<cKJAutoRefCount<nVXSceneGraph::cIShape>> locked;
        // The locked shapes are handled even when the neutral shape has no geometry at this level;
        // a null shape, or one without this level, is skipped.
        face->LockedShapes(faceAge, faceGender, &locked, nullptr);
        for (const auto& shape : locked) {
            nVXSceneGraph::cIGeometryNode* geometry =
                shape != nullptr ? shape->GeometryRepresentationForLOD(level) : nullptr;
            if (geometry != nullptr) {
                geometry->BuildGeometry();
            }
        }
    }
}

// The geometry is updated both before and after the material, and the resulting material name is
// then bound to the neutral shape's "face" part. The inner scope ends the hold on the face system
// before BuildAllGeometry looks it up again.
void UpdateMaterial(uint32_t faceAge, uint32_t faceGender, bool rebuild) {
    {
        tFaceSystem face;
        if (face == nullptr) {
            return;
        }
        face->UpdateGeometry(faceAge, faceGender, false);
        const char* updated = face->UpdateMaterial(faceAge, faceGender, rebuild);
        // Copied at once, because the text belongs to the face system and another call on it
        // follows before the name is used. A null result becomes an empty name, which is still
        // bound below.
        const std::string material = updated != nullptr ? updated : "";
        face->UpdateGeometry(faceAge, faceGender, false);
        if (nVXSceneGraph::cIShape* neutral = face->NeutralShape(faceAge, faceGender)) {
            neutral->SetMaterialBinding(material.c_str(), "face");
        }
    }
    BuildAllGeometry(faceAge, faceGender);
}

// Searches the whole window tree below `window` for the id. A null window, an unknown id or a
// child that is not a button is silently ignored.
void SetToggle(cIVXWin* window, uint32_t id, bool on) {
    cIVXWin* child = window != nullptr ? window->GetChildWindowFromIDRecursive(id) : nullptr;
    cKJAutoRefCount<cIVXWinBtn> button;
    if (child == nullptr || !child->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) ||
        button == nullptr) {
        return;
    }
    if (on) {
        button->ToggleOn();
    } else {
        button->ToggleOff();
    }
}

// The instance is looked up in the interface image group, and the buffer is handed out as the
// interface `iid`. When the resource cannot be loaded, `out` is not touched.
bool LoadImage(uint32_t instance, uint32_t iid, void** out) {
    tResourceManager manager;
    cKJAutoRefCount<cIVXPersistBufferResource> image;
    if (manager == nullptr ||
        !manager->GetResource(cVXPersistResourceKey(kImageBufferType, kInterfaceImageGroup, instance, 0),
                              cIVXPersistBufferResource::kIID, image.AsPPVoidParam(), 0, nullptr) ||
        image == nullptr) {
        return false;
    }
    return image->GetBuffer(iid, out);
}

// Walks the tree's extensions until one yields a loadable camera. An extension that is no data
// list, has another name, is empty or names a camera that cannot be loaded is passed over, and
// false is returned when none is left.
bool LoadCustomCamera(nVXSceneGraph::cICompositionTreeNode* tree, uint32_t iid, void** out,
                      const char* text) {
    if (tree == nullptr) {
        return false;
    }
    tResourceManager manager;
    for (nVXSceneGraph::cIExtension* extension = tree->Extensions(); extension != nullptr;
         extension = extension->NextExtension()) {
        cKJAutoRefCount<nVXSceneGraph::cIDataListExtension> list;
        if (!extension->QueryInterface(nVXSceneGraph::cIDataListExtension::kIID, list.AsPPVoidParam()) ||
            list == nullptr) {
            continue;
        }
        // The const pointer selects the const accessors of the list.
        const nVXSceneGraph::cIDataListExtension* items = list;
        if (items->Name() == nullptr || std::strcmp(items->Name(), kCameraExtension) != 0 ||
            items->NumDataItems() == 0 || manager == nullptr) {
            continue;
        }
        // The first item is the fallback: it is used when `text` is null or matches no item. With
        // the items "body_cam" and "Face_cam", the text "face" picks the second and "hand" the
        // first.
        const char* first = items->DataName(0);
        std::string name = first != nullptr ? first : "";
        if (text != nullptr) {
            for (uint32_t index = 0; index < items->NumDataItems(); ++index) {
                const char* candidate = items->DataName(index);
                if (candidate != nullptr && ContainsIgnoreCase(candidate, text)) {
                    name = candidate;
                    break;
                }
            }
        }
        cKJAutoRefCount<nVXSceneGraph::cIViewerRefNode> found = LoadCamera(manager, name);
        if (found == nullptr) {
            continue;
        }
        cKJAutoRefCount<nVXSceneGraph::cIViewerRefNode> camera;
        cIVXCOM* com = VXCOM();
        // Failing to create the viewer node ends the search, unlike a camera that cannot be
        // loaded, since the other extensions would need the same class.
        if (com == nullptr ||
            !com->GetClassObject(kViewerRefNodeCLSID, nVXSceneGraph::cIViewerRefNode::kIID,
                                 camera.AsPPVoidParam()) ||
            camera == nullptr) {
            return false;
        }
        const nVXSceneGraph::cIViewerRefNode* source = found;
        const nVXSceneGraph::cIViewerRefNode::cDefEx view = source->ViewDefinition(0);
        // The number of views comes from the source, but only view 0 has its field of view, clip
        // planes and viewport set here.
        camera->SetNumberOfViews(source->NumViews());
        camera->SetFieldOfView(0, view.fieldOfView);
        nVXSceneGraph::cIViewerRefNodeBase::cClearValues clear;
        // The source's clear values are read whole and only the colour channels are zeroed, so any
        // others carry over unchanged.
        source->ClearValues(&clear);
        for (float& channel : clear.color) {
            channel = 0.0F;
        }
        camera->SetClearValues(clear);
        camera->SetNearFarClipPlanes(0, view.nearClip, view.farClip);
        camera->SetTransform(source->GlobalTransform());
        // The viewport covers the full target in relative units, whatever the source had.
        camera->SetViewportRect(0, 0.0F, 0.0F, 1.0F, 1.0F);
        // The reference that `out` receives keeps the node alive after the local one is released,
        // and the caller has to release it.
        return camera->QueryInterface(iid, out);
    }
    return false;
}

// Either output may be null when the caller does not want it. A null node or subset returns before
// the outputs are cleared, so they keep their old values; a search that finds nothing leaves them
// null.
void FindFirstShapeWithSubset(nVXSceneGraph::cIShapeRefNode* node, const char* subset,
                              nVXSceneGraph::cIShape** shape, nVXSceneGraph::cIGeometryNode** geometry) {
    if (node == nullptr || subset == nullptr) {
        return;
    }
    if (shape != nullptr) {
        *shape = nullptr;
    }
    if (geometry != nullptr) {
        *geometry = nullptr;
    }
    nVXSceneGraph::cIShape* found = nullptr;
    nVXSceneGraph::cIGeometryNode* detailed = nullptr;
    if (!nQVMKRCore::FindNamedShape(node, subset, &found, &detailed)) {
        return;
    }
    if (shape != nullptr) {
        // FindNamedShape's results are plain pointers, so a reference is added to each one handed
        // out, and the caller must release it.
        found->AddRef();
        *shape = found;
    }
    if (geometry != nullptr) {
        detailed->AddRef();
        *geometry = detailed;
    }
}

} // namespace nPendra
