/*
 * Implements a scene node that places a light in the scene, using the shared light until an
 * attribute write gives the node a copy of its own. ShownLight picks between the two, and reads,
 * bounds, intersection tests and display-list entries go through it. Light notifications come in
 * through ImplHandleNotification, which renews an existing copy and passes on changes of extent
 * and attribute infos. Spatial queries call BringUpToDate before they use the cached transform.
 * Saving and loading follow one fixed field order, and a small reference-counted iterator supplies
 * the attribute entry names.
 */
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"

#include <cstdlib>

#include "event/VXEventHeader.h"
#include "framework/KJSysServPtr.h"
#include "numerics/VXCompGeomShape.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph {

namespace {

constexpr float kLargestFloat = 3.4028235e38f;
// Six set bits (binary 111111), as many as the frustum has planes; a clip mask equal to this skips
// the cull in ImplAddElementsToDisplayList.
constexpr uint32_t kFullyInside = 63;

// The seven light attributes with their entry names, in registration order.
struct cLightAttribute {
    uint32_t id;
    // The name iterators keep this pointer without copying the text, so it has to be a string that
    // outlives them, such as a literal.
    const char* entryName;
};

// Membership here decides whether an attribute takes the light path in the write, read, info and
// name methods. A new entry also needs its own branch in ImplWriteAttribute and ImplReadAttribute,
// because their last else treats whatever is left as the cone penumbra.
constexpr cLightAttribute kLightAttributes[] = {
    {nVXEvent::nAttributes::kLightDiffuseScale.id, "diffuseScale"},
    {nVXEvent::nAttributes::kLightRelSpecularScale.id, "relSpecularScale"},
    {nVXEvent::nAttributes::kLightColor.id, "color"},
    {nVXEvent::nAttributes::kLightFalloffRate.id, "falloffRate"},
    {nVXEvent::nAttributes::kLightRange.id, "range"},
    {nVXEvent::nAttributes::kLightConeAngle.id, "coneAngle"},
    {nVXEvent::nAttributes::kLightConePenumbra.id, "conePenumbra"},
};

// Searches by id, so the table's order does not matter. Null means the attribute is not a light
// value, and the callers then fall back on a base class or on the unchanged info.
const cLightAttribute* LightAttribute(uint32_t id) {
    for (const cLightAttribute& attribute : kLightAttributes) {
        if (attribute.id == id) {
            return &attribute;
        }
    }
    return nullptr;
}

// The property is read as an unsigned integer and then converted, so the inflation is a whole
// number. Without the property set or the property it is 0, which leaves the boxes as they are.
float BoundsInflateSetting() {
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>
        properties;
    if (properties == nullptr) {
        return 0.0f;
    }
    AnyUint32 value(0);
    if (!properties->Value(ibasic_string<char>("lightBoundsInflate"), &value)) {
        return 0.0f;
    }
    return static_cast<float>(value.Get());
}

// Stands for a light that has no bound: the largest finite floats are used in place of real
// infinities.
nVXCompGeom::cBoundingBox InfiniteBox() {
    return {nVXCompGeom::cPoint(-kLargestFloat, -kLargestFloat, -kLargestFloat),
            nVXCompGeom::cPoint(kLargestFloat, kLargestFloat, kLargestFloat)};
}

// Moves both faces on each axis outwards, so a side grows by twice the inflation: -1 to 1 with an
// inflation of 2 becomes -3 to 3.
void Inflate(nVXCompGeom::cBoundingBox& box, float inflation) {
    for (int k = 0; k < 3; ++k) {
        box.Minimum()[k] -= inflation;
        box.Maximum()[k] += inflation;
    }
}

// Null has two causes, no light or a light without a bound. Callers must test mLight to tell a
// node that lights nothing from one that lights everything.
const nVXCompGeom::cIBound* BoundOf(const cILight* light) {
    return light != nullptr ? light->IntersectionBound() : nullptr;
}

} // namespace

// ---- cLightRefNodeImpl ----

cLightRefNodeImpl::cLightRefNodeImpl() : mBoundsInflation(BoundsInflateSetting()) {}

// A node without a spatial update object has nobody to tell, and the change is dropped.
void cLightRefNodeImpl::ExtentModified(cILightRefNode* node) {
    if (cISpatialUpdate* update = SpatialUpdate()) {
        update->NodeSpatialExtentModified(node);
    }
}

void cLightRefNodeImpl::SendAttributeInfosUpdated(cILightRefNode* node) {
    node->SendNotification(nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID, 0, nVXEvent::cNullEvent());
}

// Values written to the earlier copy are lost, since the new one is cloned from the shared light.
// The member is cleared before the old reference is let go, so code run by that release finds no
// half-dead copy. Without a light the copy stays null.
void cLightRefNodeImpl::RenewCopy() {
    cKJAutoRefCount<cILight> old = mLightAttributes;
    mLightAttributes = nullptr;
    old = nullptr;
    if (mLight != nullptr) {
        mLight->Clone(kCloneShallow, cILight::kIID, mLightAttributes.AsPPVoidParam(), nullptr);
    }
}

// Setting the light that is already set returns at once, with no notifications. Otherwise the old
// light is fully removed before the new one is added. The private copy is not touched here;
// ImplHandleNotification renews it when a list change arrives.
void cLightRefNodeImpl::ImplSetLight(cILightRefNode* node, cILight* light) {
    if (light == mLight.operator->()) {
        return;
    }
    if (mLight != nullptr) {
        // This reference keeps the old light alive while it is unregistered and mLight is cleared.
        // mLight is null before FinalizeRemoveSubordinate, so code run from there sees a node
        // without a light.
        cKJAutoRefCount<cILight> old = mLight;
        BeginRemoveSubordinate(node, cILight::kIID, old);
        old->RemoveReferentNodeManager(node);
        mLight = nullptr;
        FinalizeRemoveSubordinate(node, cILight::kIID);
    }
    if (light != nullptr) {
        BeginAddSubordinate(node, cILight::kIID);
        // The light is stored and the node registered with it before FinalizeAddSubordinate, so
        // code run from there finds the new light in place.
        mLight = light;
        light->AddReferentNodeManager(node);
        FinalizeAddSubordinate(node, cILight::kIID, light);
    }
}

void cLightRefNodeImpl::ImplHandleNotification(cILightRefNode* node, uint32_t attribute, uint32_t index,
                                               const nVXEvent::cIEventHeader& body,
                                               nVXEvent::cIAbstractBehaviorType* sender) {
    cCompositionTreeNodeImpl::ImplHandleNotification(node, attribute, index, body, sender);
    if (attribute == nVXEvent::nAttributes::kBoundsUpdated.id) {
        ExtentModified(node);
        return;
    }
    // The shared light's values changed. A copy is cloned afresh to pick them up; a node without
    // one already shows the shared light and must not gain a copy here.
    if (attribute == nVXEvent::nAttributes::kLightDependentAttributesChanged.id) {
        ResetLastModifiedFrame();
        if (mLightAttributes != nullptr && mLight != nullptr) {
            RenewCopy();
        }
        SendAttributeInfosUpdated(node);
        return;
    }
    // The body's type is checked as well as the attribute, because the cast below relies on it.
    if (attribute == nVXEvent::nAttributes::kSubordinateListChanged.id &&
        body.TypeID() == cSubordinateListChanged::kTypeID) {
        const auto& change = static_cast<const cSubordinateListChanged&>(body);
        // Changes to other lists, and phases other than added and removed, leave the node's extent
        // and attribute infos alone.
        if (change.listID != cILight::kIID ||
            (change.phase != cSubordinateListChanged::kAdded && change.phase != cSubordinateListChanged::kRemoved)) {
            return;
        }
        ExtentModified(node);
        // RenewCopy would drop the copy if there were no light to clone, so it is called only when
        // both exist.
        if (mLight != nullptr && mLightAttributes != nullptr) {
            RenewCopy();
        }
        SendAttributeInfosUpdated(node);
    }
}

void cLightRefNodeImpl::ImplWriteAttribute(cILightRefNode* node, uint32_t attribute, uint32_t index,
                                           const nVXEvent::cIEventHeader& body) {
    if (LightAttribute(attribute) == nullptr) {
        cTransformNodeImpl::ImplWriteAttribute(node, attribute, index, body);
        return;
    }
    // The test looks at the shared light, from which the copy is made; a light that is not a
    // standard light has none of these values to override.
    if (mLight == nullptr || mLight->AsIStandardLight() == nullptr) {
        return;
    }
    const bool isColor = attribute == nVXEvent::nAttributes::kLightColor.id;
    const uint32_t wanted = isColor ? nVXEvent::cVector3fEvent::kTypeID : nVXEvent::cScalarEventFloat::kTypeID;
    const uint32_t size = isColor ? sizeof(nVXEvent::cVector3fEvent) : sizeof(nVXEvent::cScalarEventFloat);
    // Both type and size must match before the body is cast to the event class and its value read.
    if (body.TypeID() != wanted || body.DataSize() != size) {
        return;
    }
    // Only the first write clones the light. A diffuse scale written first and a range written
    // next end up in the same copy, while the other values stay as they were in the shared light.
    if (mLightAttributes == nullptr) {
        RenewCopy();
    }
    cIStandardLight* copy = mLightAttributes != nullptr ? mLightAttributes->AsIStandardLight() : nullptr;
    if (copy == nullptr) {
        return;
    }
    if (isColor) {
        const nVXNumerics::cVector3f& value = static_cast<const nVXEvent::cVector3fEvent&>(body).value;
        copy->SetColor({value[0], value[1], value[2]});
    } else {
        const float value = static_cast<const nVXEvent::cScalarEventFloat&>(body).value;
        if (attribute == nVXEvent::nAttributes::kLightDiffuseScale.id) {
            copy->SetDiffuseScale(value);
        } else if (attribute == nVXEvent::nAttributes::kLightRelSpecularScale.id) {
            copy->SetRelSpecularScale(value);
        } else if (attribute == nVXEvent::nAttributes::kLightFalloffRate.id) {
            copy->SetFalloffRate(value);
        } else if (attribute == nVXEvent::nAttributes::kLightRange.id) {
            copy->SetRange(value);
        } else if (attribute == nVXEvent::nAttributes::kLightConeAngle.id) {
            copy->SetConeAngle(value);
        } else {
            copy->SetConePenumbra(value);
        }
    }
    // Sent after every accepted write, colour included, without checking whether the bound really
    // changed.
    ExtentModified(node);
}

void cLightRefNodeImpl::ImplReadAttribute(const cILightRefNode*, nVXEvent::cIEventHeader* body, uint32_t attribute,
                                          uint32_t index) const {
    if (LightAttribute(attribute) == nullptr) {
        cTransformNodeImpl::ImplReadAttribute(body, attribute, index);
        return;
    }
    if (body == nullptr) {
        return;
    }
    // Reading from the shown light returns the node's own overrides once there is a copy.
    const cILight* source = ShownLight();
    const cIStandardLight* standard = source != nullptr ? source->AsIStandardLight() : nullptr;
    if (attribute == nVXEvent::nAttributes::kLightColor.id) {
        if (body->TypeID() != nVXEvent::cVector3fEvent::kTypeID) {
            return;
        }
        nVXNumerics::cVector3f& value = static_cast<nVXEvent::cVector3fEvent*>(body)->value;
        // Without a standard light the result is a default-constructed colour; the float
        // attributes give 0 in that case.
        const nVXGraphic4::cColorRGB color = standard != nullptr ? standard->Color() : nVXGraphic4::cColorRGB();
        value = nVXNumerics::cVector3f(color.r, color.g, color.b);
        return;
    }
    // A body of another type is left untouched, so the caller's old value stays in it.
    if (body->TypeID() != nVXEvent::cScalarEventFloat::kTypeID) {
        return;
    }
    float& value = static_cast<nVXEvent::cScalarEventFloat*>(body)->value;
    if (standard == nullptr) {
        value = 0.0f;
    } else if (attribute == nVXEvent::nAttributes::kLightDiffuseScale.id) {
        value = standard->DiffuseScale();
    } else if (attribute == nVXEvent::nAttributes::kLightRelSpecularScale.id) {
        value = standard->RelSpecularScale();
    } else if (attribute == nVXEvent::nAttributes::kLightFalloffRate.id) {
        value = standard->FalloffRate();
    } else if (attribute == nVXEvent::nAttributes::kLightRange.id) {
        value = standard->Range();
    } else if (attribute == nVXEvent::nAttributes::kLightConeAngle.id) {
        value = standard->ConeAngle();
    } else {
        value = standard->ConePenumbra();
    }
}

nVXEvent::cAttributeInfo cLightRefNodeImpl::ImplAttributeInfo(const cILightRefNode*, uint32_t attribute) const {
    const nVXEvent::tAttributeMap& map = cILightRefNode::cAttributes::Map();
    const auto found = map.find(attribute);
    if (found == map.end()) {
        return nVXEvent::cAttributeInfo();
    }
    // This is a copy of the map's entry, so setting the count for this node does not change the
    // map shared by the other nodes.
    nVXEvent::cAttributeInfo info = found->second;
    if (LightAttribute(attribute) != nullptr) {
        info.count = mLight != nullptr ? 1 : 0;
    }
    return info;
}

cICompositionTreeNode::tArrayAttributeNameSequence cLightRefNodeImpl::ImplArrayAttributeNames(uint32_t attribute) const {
    const cLightAttribute* light = LightAttribute(attribute);
    if (light == nullptr) {
        return cCompositionTreeNodeImpl::ImplArrayAttributeNames(attribute);
    }
    // The group name comes from the shared light, not from the copy. The iterators store only the
    // pointer, so the name must stay valid as long as they are used.
    const char* group = kDefaultGroupName;
    if (mLight != nullptr) {
        if (const cIStandardLight* standard = mLight->AsIStandardLight()) {
            if (const char* name = standard->LightName()) {
                group = name;
            }
        }
    }
    // The pair is a begin and an end position: 0 and 1 give one entry with a light, 0 and 0 give
    // an empty sequence without one.
    const int32_t end = mLight != nullptr ? 1 : 0;
    return {new cLightRefAttributeNameIterator(0, group, light->entryName),
            new cLightRefAttributeNameIterator(end, group, light->entryName)};
}

bool cLightRefNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cILightRefNode::kIID || cRenderableNodeImpl::ImplSupports(iid);
}

// The bone transforms and their count are ignored; only the global transform reaches the base.
void cLightRefNodeImpl::ImplUpdateCachedSpatialData(const cILightRefNode*,
                                                    const nVXCompGeom::cOrthogonalTransform& global,
                                                    const cICompositionTreeNode::tBoneTransform*, uint32_t) {
    cRenderableNodeImpl::ImplUpdateCachedSpatialData(global);
}

nVXCompGeom::cBoundingBox cLightRefNodeImpl::ImplNodeBoundingBox(const cILightRefNode* node) const {
    const nVXCompGeom::cIBound* bound = BoundOf(ShownLight());
    // A light without a bound reaches everywhere whatever its transform, so this returns before
    // the transform is brought up to date.
    if (mLight != nullptr && bound == nullptr) {
        return InfiniteBox();
    }
    BringUpToDate(node);
    // Without a light the node still has a place: an empty box at its global position.
    if (mLight == nullptr) {
        const nVXCompGeom::cPoint at(mGlobalTransform.Translation());
        return {at, at};
    }
    // The bound cannot be null here, as both cases above have returned. If the placed box runs
    // from 4 to 6 on an axis and the inflation is 2, the result runs from 2 to 8.
    nVXCompGeom::cBoundingBox box = bound->BoundingBox(mGlobalTransform);
    Inflate(box, mBoundsInflation);
    return box;
}

nVXCompGeom::cBoundingBox cLightRefNodeImpl::ImplNodeBoundingBox(const cILightRefNode* node,
                                                                 const nVXCompGeom::cAffineTransform& m) const {
    const nVXCompGeom::cIBound* bound = BoundOf(ShownLight());
    if (mLight != nullptr && bound == nullptr) {
        return InfiniteBox();
    }
    BringUpToDate(node);
    // The node's own transform applies first and m second. This overload does not add the bounds
    // inflation.
    const nVXCompGeom::cAffineTransform x = CachedAffine() * m;
    if (mLight == nullptr) {
        const nVXCompGeom::cPoint at(x.Translation());
        return {at, at};
    }
    return bound->BoundingBox(x);
}

// No light means no hit, and a light without a bound is hit by everything; only the remaining case
// needs the current transform.
bool cLightRefNodeImpl::ImplIntersect(const cILightRefNode* node, const nVXCompGeom::cILinear3& linear) const {
    if (mLight == nullptr) {
        return false;
    }
    const nVXCompGeom::cIBound* bound = BoundOf(ShownLight());
    if (bound == nullptr) {
        return true;
    }
    BringUpToDate(node);
    return linear.IntersectsWith(*bound, CachedAffine());
}

bool cLightRefNodeImpl::ImplIntersect(const cILightRefNode* node, const nVXCompGeom::cIBound& other,
                                      const nVXCompGeom::cAffineTransform& m) const {
    if (mLight == nullptr) {
        return false;
    }
    const nVXCompGeom::cIBound* bound = BoundOf(ShownLight());
    if (bound == nullptr) {
        return true;
    }
    BringUpToDate(node);
    // Each bound is passed with its own transform: the light's with the node's cached one, the
    // other with m.
    return bound->IntersectsWith(CachedAffine(), other, m);
}

// On entry t holds the nearest hit so far, and it changes only when this node is nearer. A light
// without a bound counts as hit at distance 0.
bool cLightRefNodeImpl::ImplNearerIntersection(const cILightRefNode* node, float* t,
                                               const nVXCompGeom::cILinear3& linear) const {
    if (mLight == nullptr) {
        return false;
    }
    const nVXCompGeom::cIBound* bound = BoundOf(ShownLight());
    if (bound == nullptr) {
        *t = 0.0f;
        return true;
    }
    BringUpToDate(node);
    float hit = 0.0f;
    // With 10 in t, a hit at 4 stores 4 and returns true; a hit at 12, or at exactly 10, leaves t
    // alone and returns false.
    if (linear.SurfaceIntersection(&hit, *bound, CachedAffine()) && hit < *t) {
        *t = hit;
        return true;
    }
    return false;
}

void cLightRefNodeImpl::ImplAddSelfToDisplayList(cILightRefNode* node, const cRenderQueryContext& context,
                                                 uint8_t clipMask) {
    // The context must really be a cRenderContext, as the cast is not checked. The node is listed
    // even when it holds no light.
    cIDisplayList* list = static_cast<const cRenderContext&>(context).displayList;
    if (list != nullptr) {
        list->AddLightRef(node, clipMask);
    }
}

void cLightRefNodeImpl::ImplAddElementsToDisplayList(cILightRefNode* node, const cRenderQueryContext& context,
                                                     uint8_t clipMask) {
    cIDisplayList* list = static_cast<const cRenderContext&>(context).displayList;
    if (mLight == nullptr || list == nullptr) {
        return;
    }
    BringUpToDate(node);
    cILight* shown = ShownLight();
    const nVXCompGeom::cIBound* bound = BoundOf(shown);
    // Applied from left to right: light space to global space, then global space to camera space.
    const nVXCompGeom::cAffineTransform lightToCamera = CachedAffine() * context.globalToCamera;
    // There is nothing to cull when the light has no bound or the clip mask already has all six
    // bits set.
    if (bound == nullptr || clipMask == kFullyInside) {
        list->AddLight(shown, lightToCamera);
        return;
    }
    // The box is inflated in the light's own space, before the transform, so any scale in
    // lightToCamera scales the inflation too.
    nVXCompGeom::cBoundingBox box = bound->BoundingBox();
    Inflate(box, mBoundsInflation);
    nVXCompGeom::cFrustum frustum;
    for (int i = 0; i < 6; ++i) {
        const nVXNumerics::cVector4f& plane = context.frustum[i];
        // The first three components of each plane become the normal and the fourth its constant.
        frustum.Plane(i) = nVXCompGeom::cPlane(nVXNumerics::cVector3f(plane[0], plane[1], plane[2]), plane[3]);
    }
    // Cull takes the mask by pointer, so it gets a local copy; the result is not used afterwards.
    uint8_t mask = clipMask;
    if (frustum.Cull(&mask, box, lightToCamera) > 0) {
        return;
    }
    list->AddLight(shown, lightToCamera);
}

bool cLightRefNodeImpl::ImplReadFrom(cILightRefNode* node, cIVXPersistReader* reader) {
    // The type information stands first in the block and must be read before the base's part; its
    // version selects the layout below.
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cRenderableNodeImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    bool readCopy = false;
    if (version >= 10) {
        // A null reference reads as false and leaves the node without a light.
        cKJAutoRefCount<cILight> light;
        reader->SReadObjectRef(cILight::kIID, light.AsPPVoidParam());
        // Going through SetLight rather than assigning the member also registers the node with the
        // light.
        node->SetLight(light);
        mRenderGroupIDCompareMode = reader->SReadUint8();
        // The stored bool is true when there is no copy, hence the negation; the older layout
        // stores the opposite.
        readCopy = !reader->SReadBool();
    } else {
        const uint32_t word = reader->SReadUint32();
        if (word == 1) {
            cKJAutoRefCount<cILight> light;
            reader->SReadObjectRef(cILight::kIID, light.AsPPVoidParam());
            node->SetLight(light);
        }
        mRenderGroupIDCompareMode = reader->SReadUint8();
        // The bool is read first so that it is consumed even when no light was stored. With a word
        // of 0 and a bool of true, no copy is read.
        readCopy = reader->SReadBool() && word == 1;
    }
    // The copy is read after SetLight, because a list change that arrives while a copy exists
    // would replace it with a plain clone. The member is emptied before the reader fills it.
    if (readCopy) {
        cKJAutoRefCount<cILight> old = mLightAttributes;
        mLightAttributes = nullptr;
        old = nullptr;
        reader->SReadObject(cILight::kIID, mLightAttributes.AsPPVoidParam());
    }
    return true;
}

cVXPersistTypeInfo cLightRefNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cLightRefNode")), kTypeID, kVersion};
}

bool cLightRefNodeImpl::ImplWriteTo(const cILightRefNode* node, cIVXPersistWriter* writer) const {
    cIVXPersistSerializableReferent* light =
        mLight != nullptr ? const_cast<cILight&>(*mLight).AsIVXPersistSerializableReferent() : nullptr;
    // The order must match the version 10 branch of ImplReadFrom. The chain stops at the first
    // failed write, and a null light is written as a null reference.
    if (!writer->WriteTypeInfo(ImplTypeInfo()) || !cRenderableNodeImpl::ImplWriteTo(node, writer) ||
        !writer->SWriteObjectRef(light) || !writer->SWriteUint8(mRenderGroupIDCompareMode) ||
        !writer->SWriteBool(mLightAttributes == nullptr)) {
        return false;
    }
    if (mLightAttributes == nullptr) {
        return true;
    }
    return writer->SWriteObject(mLightAttributes->AsIVXPersistSerializableReferent());
}

// The clone shares the same light but gets its own copy of the overrides, so later writes to one
// node do not show on the other.
void cLightRefNodeImpl::InitClone(const cILightRefNode* source, cILightRefNode* clone, cLightRefNodeImpl* cloneImpl,
                                  uint32_t mode, cINodeCloneContext* context) const {
    cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
    clone->SetRenderGroupIDCompareMode(mRenderGroupIDCompareMode);
    clone->SetLight(const_cast<cILight*>(mLight.operator->()));
    if (mLightAttributes != nullptr) {
        cKJAutoRefCount<cILight> copy;
        mLightAttributes->Clone(kCloneShallow, cILight::kIID, copy.AsPPVoidParam(), nullptr);
        // Stored only after SetLight: with the copy already in place, a list change would renew it
        // from the shared light and lose the overrides.
        cloneImpl->mLightAttributes = copy;
    }
}

// ---- cLightRefNode ----

cICompositionTreeNode::tArrayAttributeNameSequence cLightRefNode::ArrayAttributeNames(uint32_t attribute) const {
    return mImpl.ImplArrayAttributeNames(attribute);
}

// ---- cLightRefAttributeNameIterator ----

void* cLightRefAttributeNameIterator::operator new(size_t size) {
    void* memory = std::malloc(size);
    // The scene graph reports no allocation failure; an iterator that cannot be made ends the program.
    if (memory == nullptr) {
        std::abort();
    }
    return memory;
}

// Matches the malloc in operator new; the delete in Release ends here.
void cLightRefAttributeNameIterator::operator delete(void* memory) {
    std::free(memory);
}

// Only cIVXUnknown is answered. On failure the output pointer is not written, and on success the
// caller owns one reference.
bool cLightRefAttributeNameIterator::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

// The count starts at 0, so a new iterator needs an AddRef before its first Release. A count of 2
// drops to 1 and returns 1; a count of 1 drops to 0 and destroys the object, after which no member
// is touched.
uint32_t cLightRefAttributeNameIterator::Release() {
    if (--mRefCount <= 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(mRefCount);
}

// The new iterator stands at the same position and has a count of 0, so the caller has to take a
// reference.
cLightRefAttributeNameIterator* cLightRefAttributeNameIterator::Clone() const {
    return new cLightRefAttributeNameIterator(mIndex, mGroupName, mAttributeName);
}

bool cLightRefAttributeNameIterator::Equal(const cIVXIterator<cArrayAttributeEntryName>* other) const {
    if (other == nullptr) {
        return true;
    }
    // An iterator of another class is unequal. The names are not compared, so iterators of two
    // different attributes at the same index are equal.
    const auto* same = dynamic_cast<const cLightRefAttributeNameIterator*>(other);
    return same != nullptr && same->mIndex == mIndex;
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLightRefNode() {
    return static_cast<nVXSceneGraph::cILightRefNode*>(new nVXSceneGraph::cLightRefNode());
}

uint32_t VXCOM_nVXSceneGraph_cLightRefNodeCLSID() {
    return nVXSceneGraph::cLightRefNode::kCLSID;
}
