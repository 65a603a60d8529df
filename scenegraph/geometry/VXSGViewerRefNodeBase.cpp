/*
 * Keeps the state that viewers share and answers questions about it: where the picture goes, what
 * is cleared, and which bounded node the viewer stands in for. The picture's target has one of two
 * sources, told apart by the surface count: nonzero means surfaces or the back buffer, zero means
 * the texture handle, and the getters test the count first. Aiming at a bounded node wires the
 * viewer to two of its notifications, and bounds, intersection tests, culling and partition state
 * then come from that node. Reading and writing must agree field by field, with the record's
 * version deciding which fields exist. A few helpers for pass materials, properties and the
 * display list come first.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "event/VXEventHeader.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "numerics/VXCompGeomShape.h"
#include "files/VXStream.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSGNodeCloneContext.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph {

namespace {

// One bit for each of the six planes that the culling code copies into its frustum.
constexpr uint32_t kAllFrustumPlanes = 0x3F;

// Folds two cases into one null: no current device, and a device that is not operational. The
// back-buffer getters below rely on this and answer null in both.
nVXGraphic4::cIDevice* OperationalDevice() {
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    return device != nullptr && device->IsOperational() ? device : nullptr;
}

// Treats the plane as the four-vector of normal and offset and carries it over by the inverse
// transpose, the rule for planes as opposed to points. Transforming the normal alone would leave
// the offset measured from the old origin.
nVXCompGeom::cPlane TransformedPlane(const nVXCompGeom::cPlane& plane, const nVXCompGeom::cOrthogonalTransform& x) {
    nVXNumerics::cVector4f h(plane.Normal()[0], plane.Normal()[1], plane.Normal()[2], plane.Offset());
    x.ImplTransposeInverseTransformH(h);
    return {nVXNumerics::cVector3f(h[0], h[1], h[2]), h[3]};
}

} // namespace

// ---- shared block helpers ----

namespace nViewerBlock {

// Tells how much of the current record is left to read. The largest 64-bit value means "unknown",
// for a reader with no stream or a stream that is not a database record, so callers must test for
// it before using the result as a size. A position beyond the end gives 0 instead of wrapping
// round in the unsigned subtraction.
uint64_t RemainingBytes(cIVXPersistReader* reader) {
    constexpr uint64_t kUnknown = std::numeric_limits<uint64_t>::max();
    cIVXIStream* stream = reader->InputStream();
    if (stream == nullptr) {
        return kUnknown;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> record;
    if (!stream->QueryInterface(cIVXPersistDBSerialRecord::kIID, record.AsPPVoidParam()) || record == nullptr) {
        return kUnknown;
    }
    cIVXPersistDBRecord* asRecord = record->AsIVXPersistDBRecord();
    if (asRecord == nullptr) {
        return kUnknown;
    }
    const uint64_t size = asRecord->GetSize();
    const uint64_t at = asRecord->GetPosition();
    return at <= size ? size - at : 0;
}

// Checks a stored count against the bytes left before anything is allocated for it. An unknown
// remainder lets the count pass. The product is formed in 64 bits: 0x80000000 items of 2 bytes
// come to 4294967296, which 32-bit arithmetic would wrap to 0 and accept.
bool CountFits(cIVXPersistReader* reader, uint32_t count, uint32_t itemSize) {
    const uint64_t remaining = RemainingBytes(reader);
    return remaining == std::numeric_limits<uint64_t>::max() ||
           static_cast<uint64_t>(count) * itemSize <= remaining;
}

// Writes the pass count, then for each pass a bool and, when that is true, the material's name.
// ReadPassMaterials expects exactly this layout.
bool WritePassMaterials(cIVXPersistWriter* writer, const std::vector<nKJSceneGraph::cMaterialHandleRef>& materials) {
    if (!writer->SWriteUint32(static_cast<uint32_t>(materials.size()))) {
        return false;
    }
    cIMaterialManager* manager = nKJSceneGraph::MaterialManager();
    for (const nKJSceneGraph::cMaterialHandleRef& material : materials) {
        // The name stays null for a null handle, when there is no material manager, or when the
        // manager has no name to give.
        const char* name = nullptr;
        if (manager != nullptr && !material.IsNullHandle()) {
            name = manager->MaterialInfoFromHandle(material.Handle()).name;
        }
        if (name == nullptr) {
            // The pass still takes its place in the record, so the passes after it keep their
            // indices when read back.
            if (!writer->SWriteBool(false)) {
                return false;
            }
            continue;
        }
        // "*scope!mat" is written as "mat"; a "*" name without "!" is written whole.
        if (name[0] == '*') {
            // The search stops at the first "!", so "*a!b!c" is written as "b!c".
            if (const char* bang = std::strchr(name, '!')) {
                name = bang + 1;
            }
        }
        if (!writer->SWriteBool(true) || !writer->SWriteString(name)) {
            return false;
        }
    }
    return true;
}

// Counterpart of WritePassMaterials. False means the count could not fit in the record, and the
// vector is then unchanged.
bool ReadPassMaterials(cIVXPersistReader* reader, std::vector<nKJSceneGraph::cMaterialHandleRef>& materials) {
    const uint32_t count = reader->SReadUint32();
    // Every pass record takes at least its bool.
    if (!CountFits(reader, count, 1)) {
        return false;
    }
    // Comes after the size check because the count is taken straight from the record: a damaged
    // one could otherwise ask for billions of elements.
    materials.resize(count);
    const uint32_t namespaceID = reader->GetNamespaceID();
    for (uint32_t pass = 0; pass < count; ++pass) {
        // A pass stored without a material leaves its element as resize left it, which for a newly
        // added element is a default handle reference.
        if (!reader->SReadBool()) {
            continue;
        }
        cKJString name;
        reader->SReadString(name);
        // The writer drops the scope from a "*scope!name", so a reader working in a nonzero
        // namespace has to derive the name for that namespace before looking the material up.
        // Namespace 0 uses the stored name as it is.
        if (namespaceID != 0) {
            cKJString relocated;
            nKJSceneGraph::RelocateName(relocated, name.ToChar(), namespaceID, nullptr);
            materials[pass] = nKJSceneGraph::cMaterialHandleRef(relocated.ToChar());
        } else {
            materials[pass] = nKJSceneGraph::cMaterialHandleRef(name.ToChar());
        }
    }
    return true;
}

// Null when the scene graph service cannot be had, so callers must check the result.
cIDisplayList* CurrentDisplayList() {
    cKJSysServPtr<cISceneGraphSystem, cISceneGraphSystem::kIID, cISceneGraphSystem::kServiceID> system;
    cISceneGraphSystem* service = system;
    return service != nullptr ? service->DisplayList() : nullptr;
}

// The fallback is returned both when there is no property manager and when the lookup of the key
// fails, so a caller cannot tell either case from a stored value equal to the fallback.
bool BoolProperty(const char* key, bool fallback) {
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID> properties;
    if (properties == nullptr) {
        return fallback;
    }
    AnyBoolean value(fallback);
    if (!properties->Value(ibasic_string<char>(key), &value)) {
        return fallback;
    }
    return value.Get();
}

} // namespace nViewerBlock

// ---- cViewerRefNodeBaseImpl ----

cViewerRefNodeBaseImpl::cViewerRefNodeBaseImpl() {
    // Without the component system the frame cache stays null, and construction carries on.
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(kFrameCacheCLSID, cIVXUnknown::kIID, mFrameCache.AsPPVoidParam());
    }
    mClearValues.flags = 3;
    // The far end of the default depth range, which runs from 0 to 1 in a new view.
    mClearValues.z = 1.0f;
    ImplAddToRenderGroups(0xFFFFFFFF);
}

cViewerRefNodeBaseImpl::~cViewerRefNodeBaseImpl() = default;

// Keeps the viewer in step with the node it is aimed at. A cut wire makes it forget the target;
// otherwise news from the target is copied to the viewer's own partitioning state. The base
// handler runs first for each notification, including those this method then ignores.
void cViewerRefNodeBaseImpl::ImplHandleNotification(tNodePointer node, uint32_t attribute, uint32_t index,
                                                    const nVXEvent::cIEventHeader& body,
                                                    nVXEvent::cIAbstractBehaviorType* sender) {
    cCompositionTreeNodeImpl::ImplHandleNotification(node, attribute, index, body, sender);
    // Each case runs on into the next.
    if (attribute == nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
        if (body.TypeID() == nVXEvent::cConnectionChangedEvent::kTypeID) {
            const auto& change = static_cast<const nVXEvent::cConnectionChangedEvent&>(body);
            const uint32_t wire = change.targetAttribute;
            // Either wire being cut is enough to drop the target. The test does not ask which node
            // was at the other end, so ImplSetTargetBounded must cut the old wires before it
            // stores a new target.
            if (change.change == nVXEvent::cConnectionChangedEvent::kDisconnected &&
                change.target == static_cast<nVXEvent::cIAbstractBehaviorType*>(node) &&
                (wire == kPartitioningUpdateReqStateChangedID || wire == kIncludeInPartitionStateChangedID)) {
                mTargetBounded = nullptr;
            }
        }
    } else if (attribute != kPartitioningUpdateReqStateChangedID && attribute != kIncludeInPartitionStateChangedID) {
        return;
    }
    // Evaluated after the disconnect case above, which may just have set the target to null; in
    // that case nothing below runs. A connection change sent by a target that is still held does
    // go on, so a newly wired viewer picks up the target's present state without waiting for its
    // next change.
    const bool fromTarget =
        mTargetBounded != nullptr && sender == static_cast<nVXEvent::cIAbstractBehaviorType*>(mTargetBounded);
    // The target needs repartitioning, and since the viewer's bounds are the target's, the
    // viewer's place is out of date too. A change of the include state alone does not ask for
    // this.
    if (attribute != kIncludeInPartitionStateChangedID && fromTarget &&
        mTargetBounded->TestMaskBit(cICompositionTreeNode::kPartitioningUpdateReqMaskBit)) {
        if (cISpatialUpdate* update = SpatialUpdate()) {
            update->SetNodePartitioningUpdateReq(node);
        }
    }
    if (fromTarget) {
        ImplSetIncludeInPartition(node, mTargetBounded->TestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit));
    }
}

bool cViewerRefNodeBaseImpl::ImplSupports(uint32_t iid) const {
    return iid == cIViewerRefNodeBase::kIID || cRenderableNodeImpl::ImplSupports(iid);
}

// The spatial queries from here on are handed to the target. With no target the viewer has finite
// extent, the base class's bounding box, and no intersection with anything.
bool cViewerRefNodeBaseImpl::ImplInfiniteSpatialExtent(tConstNodePointer) const {
    return mTargetBounded != nullptr && mTargetBounded->InfiniteSpatialExtent();
}

nVXCompGeom::cBoundingBox cViewerRefNodeBaseImpl::ImplNodeBoundingBox(tConstNodePointer node) const {
    if (mTargetBounded != nullptr) {
        return mTargetBounded->NodeBoundingBox();
    }
    return cBoundedNodeImpl::ImplNodeBoundingBox(node);
}

nVXCompGeom::cBoundingBox cViewerRefNodeBaseImpl::ImplNodeBoundingBox(tConstNodePointer node,
                                                                      const nVXCompGeom::cAffineTransform& m) const {
    if (mTargetBounded != nullptr) {
        return mTargetBounded->NodeBoundingBox(m);
    }
    return cBoundedNodeImpl::ImplNodeBoundingBox(node, m);
}

bool cViewerRefNodeBaseImpl::ImplIntersect(tConstNodePointer, const nVXCompGeom::cILinear3& linear) const {
    return mTargetBounded != nullptr && mTargetBounded->Intersect(linear);
}

bool cViewerRefNodeBaseImpl::ImplIntersect(tConstNodePointer, const nVXCompGeom::cIBound& bound,
                                           const nVXCompGeom::cAffineTransform& m) const {
    return mTargetBounded != nullptr && mTargetBounded->Intersect(bound, m);
}

bool cViewerRefNodeBaseImpl::ImplNearerIntersection(tConstNodePointer, float* t,
                                                    const nVXCompGeom::cILinear3& linear) const {
    return mTargetBounded != nullptr && mTargetBounded->NearerIntersection(t, linear);
}

// The plane is stored in the target's own space, so it is moved by the target's global transform
// at each call and follows the target as it moves. With no target it is returned as stored.
nVXCompGeom::cPlane cViewerRefNodeBaseImpl::GlobalProjectionPlane() const {
    if (mTargetBounded == nullptr) {
        return mTargetBoundedProjectionPlane;
    }
    return TransformedPlane(mTargetBoundedProjectionPlane, mTargetBounded->GlobalTransform());
}

// Lists this viewer for drawing when another view meets it. The tests run from cheap to costly:
// identity, display list, facing side, then the box against the frustum.
void cViewerRefNodeBaseImpl::ImplAddSelfToDisplayList(tNodePointer node, const cRenderQueryContext& context,
                                                      uint8_t clipMask) {
    // A viewer does not list itself in the view it is rendering, which would make that view
    // contain itself.
    if (context.viewer == node) {
        return;
    }
    cIDisplayList* list = static_cast<const cRenderContext&>(context).displayList;
    if (list == nullptr) {
        return;
    }
    // With no target there is no box to test, so the viewer is listed without culling and with an
    // empty clip mask.
    if (mTargetBounded == nullptr) {
        list->AddViewerRef(node, 0);
        return;
    }
    if ((mTargetFlags & cIViewerRefNodeBase::kTargetFrontSideOnlyFlag) != 0) {
        const nVXCompGeom::cPlane plane = GlobalProjectionPlane();
        // The camera's position is tested against the plane in global space. A camera behind the
        // plane skips the viewer; one exactly on it evaluates to 0 and still lists it.
        if (plane.Evaluate(context.cameraToGlobal.Translation()) < 0.0f) {
            return;
        }
    }
    // With all six bits set the box test is skipped and the mask is handed on unchanged.
    if (clipMask == kAllFrustumPlanes) {
        list->AddViewerRef(node, kAllFrustumPlanes);
        return;
    }
    // The box is taken in camera space to match the frustum planes of the context, then turned
    // into half-extents and a centre. A box from (2, 0, 4) to (6, 2, 10) gives half-extents (2, 1,
    // 3) and centre (4, 1, 7).
    const nVXCompGeom::cBoundingBox box = mTargetBounded->NodeBoundingBox(context.globalToCamera);
    const nVXNumerics::cVector3f extent = (box.Maximum() - box.Minimum()) * 0.5f;
    const nVXCompGeom::cCuboid cuboid(extent);
    const nVXCompGeom::cTranslation centre(static_cast<const nVXNumerics::cVector3f&>(box.Minimum()) + extent);
    nVXCompGeom::cFrustum frustum;
    for (int i = 0; i < 6; ++i) {
        const nVXNumerics::cVector4f& plane = context.frustum[i];
        frustum.Plane(i) = nVXCompGeom::cPlane(nVXNumerics::cVector3f(plane[0], plane[1], plane[2]), plane[3]);
    }
    // Cull is given a copy by address, and the display list receives the mask as Cull leaves it,
    // not the one passed in.
    uint8_t mask = clipMask;
    if (frustum.Cull(&mask, cuboid, centre) > 0) {
        return;
    }
    list->AddViewerRef(node, mask);
}

// Puts the viewer in surface mode with one slot in use. The count is 1 even for a null colour
// surface, because a count of 0 would send the getters to the texture instead. The target stamp
// goes up on each call, even if the same surface is set again.
void cViewerRefNodeBaseImpl::ImplSetRenderTargetSurface(tNodePointer, const tSurface* color,
                                                        const tSurface* depthStencil, float pixelAspect) {
    ++mTargetStamp;
    mNumRenderTargetSurfaces = 1;
    mRenderTargetPixelAspect = pixelAspect;
    mRenderTargetSurfaces[0] = const_cast<tSurface*>(color);
    mRenderTargetDepthStencil = const_cast<tSurface*>(depthStencil);
    for (uint32_t i = 1; i < kMaxSurfaces; ++i) {
        mRenderTargetSurfaces[i] = nullptr;
    }
    mRenderTargetTexture.Release();
}

void cViewerRefNodeBaseImpl::ImplSetRenderTargetSurfaces(tNodePointer, uint32_t count, const tSurface* const* colors,
                                                         const tSurface* depthStencil, float pixelAspect) {
    // Checked before anything is changed, so a refused call leaves the previous target whole. A
    // count of 0 is accepted and leaves neither surfaces nor texture: the getters then report no
    // surfaces and a target of 1 by 1.
    if (count > kMaxSurfaces || (count > 0 && colors == nullptr)) {
        return;
    }
    ++mTargetStamp;
    mNumRenderTargetSurfaces = count;
    mRenderTargetPixelAspect = pixelAspect;
    for (uint32_t i = 0; i < kMaxSurfaces; ++i) {
        // Slots at and beyond the count are cleared so that surfaces from an earlier, longer list
        // do not linger.
        mRenderTargetSurfaces[i] = i < count ? const_cast<tSurface*>(colors[i]) : nullptr;
    }
    mRenderTargetDepthStencil = const_cast<tSurface*>(depthStencil);
    mRenderTargetTexture.Release();
}

void cViewerRefNodeBaseImpl::ImplSetRenderTargetTexture(tNodePointer node, const char* name,
                                                        const cIRenderTargetTexture* texture) {
    if (name == nullptr) {
        ImplSetRenderTargetSurface(node, nullptr, nullptr, 1.0f);
        return;
    }
    if (texture != nullptr) {
        cITextureManager* manager = nKJSceneGraph::TextureManager();
        // The texture cannot be registered without a manager, and the viewer keeps the target it
        // had.
        if (manager == nullptr) {
            return;
        }
        const uint32_t handle = manager->RegisterTexture(
            const_cast<cITexture*>(static_cast<const cITexture*>(texture)), name,
            cITextureManager::kTextureRemoveOnRelease | cITextureManager::kTextureAutoDeviceTextures);
        // Holds the handle while the overload below stores its own reference. The texture was
        // registered to be removed on release, so it should not be without a holder in between.
        const nKJSceneGraph::cTextureHandleRef held(handle);
        ImplSetRenderTargetTexture(node, held.Handle());
        return;
    }
    const nKJSceneGraph::cTextureHandleRef held(name);
    // If the name yields the null handle, this call selects the default target.
    ImplSetRenderTargetTexture(node, held.Handle());
}

void cViewerRefNodeBaseImpl::ImplSetRenderTargetTexture(tNodePointer node, uint32_t handle) {
    if (handle == nKJSceneGraph::kNullHandle) {
        ImplSetRenderTargetSurface(node, nullptr, nullptr, 1.0f);
        return;
    }
    ++mTargetStamp;
    mRenderTargetTexture = nKJSceneGraph::cTextureHandleRef(handle);
    // The zero count is what marks the texture as the source; left nonzero, the getters would go
    // on answering from the surface slots.
    mNumRenderTargetSurfaces = 0;
    for (auto& surface : mRenderTargetSurfaces) {
        surface = nullptr;
    }
}

// Unlike the render-target setters, this one does not raise the target stamp.
void cViewerRefNodeBaseImpl::ImplSetCompositingTargetSurface(tNodePointer, const tSurface* color,
                                                             const tSurface* depthStencil) {
    mCompositingSurface = const_cast<tSurface*>(color);
    mCompositingDepthStencil = const_cast<tSurface*>(depthStencil);
}

void cViewerRefNodeBaseImpl::ImplSetRenderStrategyState(tNodePointer, cIVXUnknown* state) {
    // Setting the object already held does nothing, which spares a needless exchange of
    // references.
    if (state != mRenderStrategyState.operator->()) {
        mRenderStrategyState = state;
    }
}

void cViewerRefNodeBaseImpl::ImplSetRenderStrategy_DEPRECATED(tNodePointer, cIDisplayListRenderStrategy* strategy) {
    if (strategy != mRenderStrategy.operator->()) {
        mRenderStrategy = strategy;
    }
}

// Order matters throughout: cut the old wires, store the new pointer, then connect. Storing first
// would let the disconnect notifications wipe out the new target, since the handler clears the
// pointer whichever node was cut off.
void cViewerRefNodeBaseImpl::ImplSetTargetBounded(tNodePointer node, cIBoundedNode* target) {
    if (mTargetBounded != nullptr) {
        mTargetBounded->DisconnectTarget(kPartitioningUpdateReqStateChangedID, node,
                                         kPartitioningUpdateReqStateChangedID);
        // The first cut may already have made the target forget the viewer.
        if (mTargetBounded != nullptr) {
            mTargetBounded->DisconnectTarget(kIncludeInPartitionStateChangedID, node,
                                             kIncludeInPartitionStateChangedID);
        }
    }
    // Stored before the wires are made, because the handler recognises its target by comparing the
    // sender with this pointer.
    mTargetBounded = target;
    mTargetFlags = 0;
    if (target != nullptr) {
        target->ConnectTarget(kPartitioningUpdateReqStateChangedID, node, kPartitioningUpdateReqStateChangedID);
        target->ConnectTarget(kIncludeInPartitionStateChangedID, node, kIncludeInPartitionStateChangedID);
    }
}

void cViewerRefNodeBaseImpl::ImplSetTargetBounded(tNodePointer node, cIBoundedNode* target,
                                                  const nVXCompGeom::cPlane& plane, uint32_t flags) {
    // Must come first, as it resets the target flags to 0; flags stored before it would be lost.
    ImplSetTargetBounded(node, target);
    mTargetBoundedProjectionPlane = plane;
    mTargetFlags = flags;
}

// Answers null until the handle leads to a render-target texture whose device textures are
// initialized. The getters below then behave as if there were no surface, so callers must expect
// null even after a texture has been set.
cIRenderTargetTexture* cViewerRefNodeBaseImpl::ImplRenderTargetTexture(tConstNodePointer) const {
    if (mRenderTargetTexture.IsNullHandle()) {
        return nullptr;
    }
    cITexture* texture = mRenderTargetTexture.Texture();
    if (texture == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIRenderTargetTexture> target;
    if (!texture->QueryInterface(cIRenderTargetTexture::kIID, target.AsPPVoidParam()) || target == nullptr ||
        !target->AreDeviceTexturesInitialized()) {
        return nullptr;
    }
    // The texture manager keeps the texture alive; the result carries no reference of its own.
    return target.operator->();
}

uint32_t cViewerRefNodeBaseImpl::ImplNumRenderTargetSurfaces(tConstNodePointer node) const {
    if (mNumRenderTargetSurfaces != 0) {
        return mNumRenderTargetSurfaces;
    }
    const cIRenderTargetTexture* texture = ImplRenderTargetTexture(node);
    return texture != nullptr ? texture->NumDeviceTextures() : 0;
}

// Resolves the source in a fixed order: texture when the count is 0, then the back buffer for the
// default target, then the stored slot. The default target has one surface, so an index above 0
// gives null there, as does an index outside the slots.
nVXGraphic4::cISurface* cViewerRefNodeBaseImpl::ImplRenderTargetSurface(tConstNodePointer node, uint32_t index) const {
    if (mNumRenderTargetSurfaces == 0) {
        const cIRenderTargetTexture* texture = ImplRenderTargetTexture(node);
        return texture != nullptr ? texture->RenderTargetSurface(index) : nullptr;
    }
    if (ImplRenderTargetSurfaceIsDefault(node)) {
        nVXGraphic4::cIDevice* device = OperationalDevice();
        return device != nullptr && index == 0 ? device->Backbuffer(0) : nullptr;
    }
    return index < kMaxSurfaces ? const_cast<tSurface*>(mRenderTargetSurfaces[index].operator->()) : nullptr;
}

// Follows the same order as the colour getter, so that depth and colour come from the same source.
// With explicit colour surfaces a null depth surface is returned as null and is not replaced by
// the back buffer's.
nVXGraphic4::cISurface* cViewerRefNodeBaseImpl::ImplRenderTargetDepthStencilSurface(tConstNodePointer node) const {
    if (mNumRenderTargetSurfaces == 0) {
        const cIRenderTargetTexture* texture = ImplRenderTargetTexture(node);
        return texture != nullptr ? texture->DepthStencilSurface() : nullptr;
    }
    if (ImplRenderTargetSurfaceIsDefault(node)) {
        nVXGraphic4::cIDevice* device = OperationalDevice();
        return device != nullptr ? device->BackbufferDepthStencilSurface() : nullptr;
    }
    return const_cast<tSurface*>(mRenderTargetDepthStencil.operator->());
}

// Starts from 1 by 1 with aspect 1.0 and overwrites that only when the size can be found, so
// callers can divide by the width and height of a target that is not ready yet.
cViewerRefNodeBaseImpl::tRenderTargetDef cViewerRefNodeBaseImpl::ImplRenderTargetDef(tConstNodePointer node) const {
    tRenderTargetDef def;
    if (mNumRenderTargetSurfaces == 0) {
        const cIRenderTargetTexture* texture = ImplRenderTargetTexture(node);
        const tSurface* surface = texture != nullptr ? texture->RenderTargetSurface(0) : nullptr;
        if (surface != nullptr) {
            def.width = static_cast<uint32_t>(surface->Width());
            def.height = static_cast<uint32_t>(surface->Height());
            def.pixelAspect = texture->PixelAspect();
        }
        return def;
    }
    if (ImplRenderTargetSurfaceIsDefault(node)) {
        // Asks only that a device exists, while the surface getters also need it to be
        // operational.
        if (nKJGraphic4::CurrentDevice() != nullptr) {
            const nKJGraphic4::tBackbufferInfo info = nKJGraphic4::CurrentDeviceBackbufferInfo();
            def.width = static_cast<uint32_t>(info.width);
            def.height = static_cast<uint32_t>(info.height);
            def.pixelAspect = info.aspect;
        }
        return def;
    }
    // The first slot must not be null here: a lone null surface was answered as the default target
    // above, and a caller that sets several has to supply the first.
    def.width = static_cast<uint32_t>(mRenderTargetSurfaces[0]->Width());
    def.height = static_cast<uint32_t>(mRenderTargetSurfaces[0]->Height());
    def.pixelAspect = mRenderTargetPixelAspect;
    return def;
}

nVXGraphic4::cISurface* cViewerRefNodeBaseImpl::ImplCompositingTargetSurface(tConstNodePointer) const {
    if (mCompositingSurface != nullptr) {
        return const_cast<tSurface*>(mCompositingSurface.operator->());
    }
    nVXGraphic4::cIDevice* device = OperationalDevice();
    return device != nullptr ? device->Backbuffer(0) : nullptr;
}

nVXGraphic4::cISurface* cViewerRefNodeBaseImpl::ImplCompositingTargetDepthStencilSurface(tConstNodePointer) const {
    // The choice hangs on the colour surface alone. Once one is set, a null depth surface stays
    // null instead of being paired with the back buffer's depth.
    if (mCompositingSurface != nullptr) {
        return const_cast<tSurface*>(mCompositingDepthStencil.operator->());
    }
    nVXGraphic4::cIDevice* device = OperationalDevice();
    return device != nullptr ? device->BackbufferDepthStencilSurface() : nullptr;
}

// Reads the fields in the order ImplWriteTo puts them. The type information comes first because
// its version decides which of the later fields are present; fields an older record lacks keep the
// values the viewer already has.
bool cViewerRefNodeBaseImpl::ImplReadFrom(tNodePointer node, cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cRenderableNodeImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    // The version is tested before the bool is read. Reading it from a version 1 record would
    // consume a byte belonging to the next field and shift everything after it.
    if (version > 1 && reader->SReadBool()) {
        cKJString name;
        reader->SReadString(name);
        ImplSetRenderTargetTexture(node, name.ToChar(), nullptr);
    }
    if (version > 2 && reader->SReadBool()) {
        cKJAutoRefCount<cIBoundedNode> target;
        reader->SReadObjectRef(kBoundedNodeIID, target.AsPPVoidParam());
        float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        reader->SReadFloat32Array(plane, 4);
        uint32_t flags = reader->SReadUint32();
        // Records before version 5 did not carry the front-side rule separately, so a mirror gets
        // it here: stored flags 1 become 5, and 3 become 7, while 2 stays 2.
        if (version < 5 && (flags & cIViewerRefNodeBase::kTargetMirrorFlag) != 0) {
            flags |= cIViewerRefNodeBase::kTargetFrontSideOnlyFlag;
        }
        ImplSetTargetBounded(node, target.operator->(),
                             nVXCompGeom::cPlane(nVXNumerics::cVector3f(plane[0], plane[1], plane[2]), plane[3]),
                             flags);
        // The viewer keeps no reference; the reader's goes with `target`.
    }
    mRenderGroupIDCompareMode = reader->SReadUint8();
    mRenderType = reader->SReadUint32();
    if (version > 3) {
        mClearValues.flags = reader->SReadUint32();
        for (float& component : mClearValues.color) {
            component = reader->SReadFloat32();
        }
        mClearValues.z = reader->SReadFloat32();
        mClearValues.stencil = reader->SReadUint32();
    }
    return true;
}

// The version written here is the one ImplReadFrom branches on, so a change to the stored fields
// needs a new version and a matching test there.
cVXPersistTypeInfo cViewerRefNodeBaseImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cViewerRefNodeBase")), 0, kVersion};
}

// Stores the texture target by name only. Render-target and compositing surfaces are not written,
// so whoever loads the viewer has to set them again. A texture whose name cannot be found is
// recorded as absent.
bool cViewerRefNodeBaseImpl::ImplWriteTo(tConstNodePointer node, cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(ImplTypeInfo()) || !cRenderableNodeImpl::ImplWriteTo(node, writer)) {
        return false;
    }
    const char* textureName = nullptr;
    if (!mRenderTargetTexture.IsNullHandle()) {
        if (cITextureManager* manager = nKJSceneGraph::TextureManager()) {
            textureName = manager->TextureInfoFromHandle(mRenderTargetTexture.Handle()).name;
        }
    }
    if (!writer->SWriteBool(textureName != nullptr) || (textureName != nullptr && !writer->SWriteString(textureName))) {
        return false;
    }
    if (!writer->SWriteBool(mTargetBounded != nullptr)) {
        return false;
    }
    if (mTargetBounded != nullptr) {
        cKJAutoRefCount<cIVXUnknown> unknown;
        mTargetBounded->QueryInterface(cIVXUnknown::kIID, unknown.AsPPVoidParam());
        // Normal first, then offset, the order in which ImplReadFrom rebuilds the plane.
        const float plane[4] = {mTargetBoundedProjectionPlane.Normal()[0], mTargetBoundedProjectionPlane.Normal()[1],
                                mTargetBoundedProjectionPlane.Normal()[2], mTargetBoundedProjectionPlane.Offset()};
        if (!writer->SWriteObjectRef(unknown.operator->()) || !writer->SWriteFloat32Array(plane, 4) ||
            !writer->SWriteUint32(mTargetFlags)) {
            return false;
        }
    }
    if (!writer->SWriteUint8(mRenderGroupIDCompareMode) || !writer->SWriteUint32(mRenderType) ||
        !writer->SWriteUint32(mClearValues.flags)) {
        return false;
    }
    for (float component : mClearValues.color) {
        if (!writer->SWriteFloat32(component)) {
            return false;
        }
    }
    return writer->SWriteFloat32(mClearValues.z) && writer->SWriteUint32(mClearValues.stencil);
}

// Surfaces and the texture handle are shared with the source, not duplicated. The remaining
// settings go through the clone's own setters.
void cViewerRefNodeBaseImpl::InitClone(tConstNodePointer source, tNodePointer clone,
                                       cViewerRefNodeBaseImpl* cloneImpl, uint32_t mode,
                                       cINodeCloneContext* context) const {
    cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
    cloneImpl->mNumRenderTargetSurfaces = mNumRenderTargetSurfaces;
    for (uint32_t i = 0; i < kMaxSurfaces; ++i) {
        cloneImpl->mRenderTargetSurfaces[i] = mRenderTargetSurfaces[i];
    }
    cloneImpl->mRenderTargetDepthStencil = mRenderTargetDepthStencil;
    cloneImpl->mRenderTargetTexture = mRenderTargetTexture;
    cloneImpl->mCompositingSurface = mCompositingSurface;
    cloneImpl->mCompositingDepthStencil = mCompositingDepthStencil;
    cIBoundedNode* target = mTargetBounded;
    cKJAutoRefCount<cIBoundedNode> counterpart;
    // If the target is being cloned along with the viewer, the clone is aimed at the copy, so a
    // cloned mirror reflects across itself. Otherwise it is aimed at the same node as the source.
    if (target != nullptr && context != nullptr &&
        context->GetClonedPointerReference(target, kBoundedNodeIID, counterpart.AsPPVoidParam()) &&
        counterpart != nullptr) {
        target = counterpart.operator->();
    }
    // Uses the setter because copying the pointer alone would leave the clone without wires: it
    // would neither follow the target's partitioning nor hear when the target goes away.
    clone->SetTargetBounded(target, mTargetBoundedProjectionPlane, mTargetFlags);
    clone->SetRenderGroupIDCompareMode(mRenderGroupIDCompareMode);
    clone->SetRenderType(mRenderType);
    clone->SetVisibilityQueryFilter(const_cast<cIVisibilityQueryFilter*>(mVisibilityQueryFilter.operator->()));
}

} // namespace nVXSceneGraph
