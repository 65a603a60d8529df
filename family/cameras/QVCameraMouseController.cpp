/*
 * Turns mouse gestures into a heading, a pitch and an offset, and places the viewer around an
 * object position from them. FillDeviceMap binds the gestures to Start and Continue requests;
 * HandleRequest takes a snapshot of the view on a Start and computes each Continue from that
 * snapshot. Requests write fields only: the viewer itself moves at the next Update, which eases
 * the object position and passes the angles and the offset to ViewerPlacement. OnUpdateTargetSet,
 * Reset and SetStartPosition write the same fields outside a drag.
 */
#include "family/cameras/QVCameraMouseController.h"

#include <cmath>
#include <iterator>
#include <new>

#include "event/VXEventHeader.h"
#include "family/cameras/QVCameraDefinition.h"
#include "family/cameras/QVCameraPlacement.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphBranchTransforms.h"

namespace {

using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using tMap = nVXEvent::cIInputDeviceMap;

using nQVCameraPlacement::kPi;
// Single precision, as the angles are stored.
constexpr float kDegreesToRadians = 0.017453292f;

// In half-turns: 1.275 x 180 = 229.5 degrees round.
constexpr float kResetHeading = 1.275f;
// A positive pitch looks down: 0.145 x 180 = 26.1 degrees.
constexpr float kResetPitch = 0.145f;
constexpr uint32_t kResetPeriod = 5;
constexpr float kResetMinimumChange = 0.01f;
// The object position's easing before the first Reset.
constexpr uint32_t kInitialPeriod = 10;

// The box taken for a scene with nothing to frame: a unit cube.
constexpr float kEmptySceneSize = 1.0f;
// Framing: 35 degrees down, from 205 degrees round, 1.2 box diagonals away.
constexpr float kFramedPitch = 0.19444443f;
constexpr float kFramedHeading = 1.1388888f;
constexpr float kFramedDistance = 1.2f;
// The mask bit at which the framing walk stops.
constexpr int32_t kFramingMaskBit = 31;

// Units of movement or zoom per 400 pixels of drag.
constexpr float kDragUnits = 4.0f;

// The drag and wheel gestures, in the order they are bound.
constexpr cQVCameraMouseController::cMouseMapping kMappings[] = {
    {tMap::kMouseLeft, tMap::kMouseBegin, tMap::kModNone, 1.0f, nVXEvent::nAttributes::kStartRotMovement.id},
    {tMap::kMouseLeft, tMap::kMouseContinue, tMap::kModNone, 1.0f,
     nVXEvent::nAttributes::kContinueRotMovement.id},
    {tMap::kMouseLeft, tMap::kMouseBegin, tMap::kModShift, 1.0f,
     nVXEvent::nAttributes::kStartZoomMovement.id},
    {tMap::kMouseLeft, tMap::kMouseContinue, tMap::kModShift, 1.0f,
     nVXEvent::nAttributes::kContinueZoomMovement.id},
    {tMap::kMouseLeft, tMap::kMouseBegin, tMap::kModControl, 1.0f,
     nVXEvent::nAttributes::kStartTransMovement.id},
    {tMap::kMouseLeft, tMap::kMouseContinue, tMap::kModControl, 1.0f,
     nVXEvent::nAttributes::kContinueTransMovement.id},
    {tMap::kMouseMiddle, tMap::kMouseBegin, tMap::kModNone, 1.0f,
     nVXEvent::nAttributes::kStartTransMovement.id},
    {tMap::kMouseMiddle, tMap::kMouseContinue, tMap::kModNone, 1.0f,
     nVXEvent::nAttributes::kContinueTransMovement.id},
    // The wheel's sum grows upward: the negative scale turns a forward roll into a drag up (zoom out).
    {tMap::kMouseWheel, tMap::kMouseBegin, tMap::kModNone, -0.5f,
     nVXEvent::nAttributes::kStartZoomMovement.id},
    {tMap::kMouseWheel, tMap::kMouseContinue, tMap::kModNone, -0.5f,
     nVXEvent::nAttributes::kContinueZoomMovement.id},
    {tMap::kMouseWheel, tMap::kMouseBegin, tMap::kModAlt, -1.0f,
     nVXEvent::nAttributes::kStartZoomMovement.id},
    {tMap::kMouseWheel, tMap::kMouseContinue, tMap::kModAlt, -1.0f,
     nVXEvent::nAttributes::kContinueZoomMovement.id},
};

// One infinite or NaN component is enough to fail the vector.
bool IsFinite(const cVector3f& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

cQVCameraMouseController::cQVCameraMouseController()
    : mCOI(0.0f), mCOIOffset(0.0f), mDragStartPosition(0, 0), mDragStartOffset(0.0f) {
    mObjectPosition.mDuration = kInitialPeriod;
    // Value and target start equal, so there is nothing to ease. mObjectPositionSet stays false,
    // and the first real target is still taken at once.
    mObjectPosition.mValue = cVector3f(0.0f);
    mObjectPosition.mTarget = cVector3f(0.0f);
    // The constructor's call is this class's Reset; a derived class's is not yet in place.
    cQVCameraMouseController::Reset();
}

cQVCameraMouseController::~cQVCameraMouseController() = default;

void cQVCameraMouseController::Reset() {
    mHeading = kResetHeading;
    mPitch = kResetPitch;
    mObjectPosition.mDuration = kResetPeriod;
    mObjectPosition.mMinimumStep = kResetMinimumChange;
    // The square is stored beside the step and has to change with it: 0.01 gives 0.0001.
    mObjectPosition.mMinimumSquaredStep = kResetMinimumChange * kResetMinimumChange;
}

void cQVCameraMouseController::SetCameraSpec(const cQVCameraSpec& definition) {
    cQVCameraGenericController::SetCameraSpec(definition);
    // The definition holds lists of clips, but this camera has a single pair and takes the first
    // of each. An empty list keeps the current value, which is 1 or 100 if nothing has set it
    // before.
    if (!definition.mNearClips.empty()) {
        mNearClip = definition.mNearClips.front();
    }
    if (!definition.mFarClips.empty()) {
        mFarClip = definition.mFarClips.front();
    }
}

void cQVCameraMouseController::OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode* target) {
    if (target == nullptr) {
        return;
    }
    // Climbs to the root, so the box covers the whole tree and not just the viewer's own branch.
    nVXSceneGraph::cICompositionTreeNode* top = target;
    while (nVXSceneGraph::cICompositionTreeNode* parent = top->Parent()) {
        top = parent;
    }
    nVXCompGeom::cBoundingBox box(nVXCompGeom::cEmptyBBoxTag{});
    nKJSceneGraph::GrowBranchGeomBBox(&box, kFramingMaskBit, top, top);

    // A box that nothing has grown has its minimum above its maximum. The test is written as a
    // negated "greater than", so a NaN bound counts as found and is caught by the finite check
    // below.
    bool found = true;
    for (int k = 0; k < 3; ++k) {
        found = found && !(box.Minimum()[k] > box.Maximum()[k]);
    }
    cVector3f size(kEmptySceneSize);
    cVector3f centre(0.0f);
    if (found) {
        size = box.Maximum() - box.Minimum();
        centre = box.Minimum() + size * 0.5f;
    }
    // A box from (0, 0, 0) to (2, 1, 2) has a diagonal of 3, so the camera stands 3.6 units from
    // the centre (1, 0.5, 1).
    float distance = kFramedDistance * Magnitude(size);
    // Bounds far enough out overflow the size, the centre or the diagonal; such a scene is framed as an
    // empty one rather than handing the viewer infinities and NaNs.
    if (!IsFinite(size) || !IsFinite(centre) || !std::isfinite(distance)) {
        size = cVector3f(kEmptySceneSize);
        centre = cVector3f(0.0f);
        distance = kFramedDistance * Magnitude(size);
    }
    // The centre is eased toward unless it is the first target given; the distance and the angles
    // below take effect in full at the next Update.
    SetDesiredObjectPosition(centre);
    mCOIOffset = cVector3f(0.0f, distance, 0.0f);
    mPitch = kFramedPitch;
    mHeading = kFramedHeading;
}

void cQVCameraMouseController::Update(uint32_t elapsedMilliseconds, nVXSceneGraph::cIViewerRefNode* target) {
    // Easing comes first, so that the centre of interest and the placement below use this update's
    // position.
    mObjectPosition.Update(elapsedMilliseconds);
    mCOI = mObjectPosition.mValue;
    // The field of view and the clips go to view 0, which must exist.
    if (target != nullptr && target->NumViews() >= 1) {
        cQuaternionf orientation;
        cVector3f fromObject;
        nQVCameraPlacement::ViewerPlacement(mHeading, mPitch, mCOIOffset, &orientation, &fromObject);
        target->SetOrientation(orientation);
        // The position is read through the virtual ObjectPosition, so a derived class can place
        // the viewer around another point.
        target->SetTranslation(ObjectPosition() + fromObject);
        target->SetFieldOfView(0, mFOVDegrees * kDegreesToRadians);
        target->SetNearFarClipPlanes(0, mNearClip, mFarClip);
    }
    // The base runs last, when the viewer is already placed, and also runs when there is no
    // target.
    cQVCameraGenericController::Update(elapsedMilliseconds, target);
}

// Binds a table of gestures in its own order. It is static and takes the table as an argument, so
// a derived class can bind a table of its own instead of this one. The table is only read during
// the call.
void cQVCameraMouseController::AddMouseMappings(nVXEvent::cIInputDeviceMap& map,
                                                const cMouseMapping* mappings, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const cMouseMapping& m = mappings[i];
        map.AddMouseAttribMapping(tMap::tMouseInfo(m.state, m.action, m.modifier, m.scale), m.attribute);
    }
}

void cQVCameraMouseController::FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const {
    AddMouseMappings(map, kMappings, std::size(kMappings));
}

bool cQVCameraMouseController::DragPosition(const nVXEvent::cIEventHeader& body,
                                            nVXNumerics::cVector2i* position) {
    // The downcast below is valid only for this event type. On false, the position is left as it
    // was.
    if (body.TypeID() != nVXEvent::cVector2iEvent::kTypeID) {
        return false;
    }
    *position = static_cast<const nVXEvent::cVector2iEvent&>(body).value;
    return true;
}

// 100 pixels give 0.25: an eighth of a full turn (45 degrees) when rotating, one unit when moving
// or zooming.
float cQVCameraMouseController::DragFraction(int32_t now, int32_t start) {
    // The difference wraps as a 32-bit signed value does, without overflowing.
    const auto difference = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
    // A double holds every 32-bit difference exactly, while a float would already round those
    // above 2^24 before the division.
    return static_cast<float>(static_cast<double>(difference) / kPixelsPerHalfTurn);
}

bool cQVCameraMouseController::HandleRequest(uint32_t attribute, uint32_t index,
                                             const nVXEvent::cIEventHeader& body) {
    namespace nA = nVXEvent::nAttributes;
    const bool start = attribute == nA::kStartRotMovement.id || attribute == nA::kStartTransMovement.id ||
                       attribute == nA::kStartZoomMovement.id;
    const bool drag = attribute == nA::kContinueRotMovement.id ||
                      attribute == nA::kContinueTransMovement.id || attribute == nA::kContinueZoomMovement.id;
    // Other requests leave before the body is looked at, so the 2D position rule binds the drags
    // alone.
    if (!start && !drag) {
        return cQVCameraGenericController::HandleRequest(attribute, index, body);
    }
    nVXNumerics::cVector2i position;
    if (!DragPosition(body, &position)) {
        return false;
    }
    // Every kind of Start saves the whole view, so one snapshot serves rotation, translation and
    // zoom. A Continue measures from the last snapshot taken.
    if (start) {
        mDragStartHeading = mHeading;
        mDragStartPitch = mPitch;
        mDragStartOffset = mCOIOffset;
        mDragStartPosition = position;
        return true;
    }
    // The movement is the total since the Start, not a step since the last message, so lost or
    // repeated Continue messages add no error.
    const float dx = DragFraction(position[0], mDragStartPosition[0]);
    const float dy = DragFraction(position[1], mDragStartPosition[1]);
    if (attribute == nA::kContinueRotMovement.id) {
        mHeading = mDragStartHeading + dx;
        mPitch = mDragStartPitch + dy;
        // Half of a half-turn is straight up or straight down, and the pitch stops there. From
        // 0.145, a vertical movement of 200 pixels gives 0.645, which becomes 0.5. The heading has
        // no limit, since 2.0 is a full turn.
        if (mPitch < -0.5f) {
            mPitch = -0.5f;
        }
        if (mPitch > 0.5f) {
            mPitch = 0.5f;
        }
    } else if (attribute == nA::kContinueTransMovement.id) {
        // Restarting from the saved offset keeps the distance in y fixed while x and z move.
        mCOIOffset = mDragStartOffset;
        mCOIOffset[0] = mDragStartOffset[0] + kDragUnits * dx;
        mCOIOffset[2] = mDragStartOffset[2] - kDragUnits * dy;
    } else {
        // Only the distance changes: a vertical movement of +100 pixels shortens it by one unit.
        mCOIOffset = mDragStartOffset;
        mCOIOffset[1] = mDragStartOffset[1] - kDragUnits * dy;
    }
    return true;
}

// This and the next two methods read this class's own map, because cAttributes is resolved at
// compile time. A derived class with more attributes must override all three, or they will
// disagree.
uint32_t cQVCameraMouseController::NumAttributes() const {
    return static_cast<uint32_t>(cAttributes::Map().size());
}

nVXEvent::tAttributeIDSequence cQVCameraMouseController::AttributeIDs() const {
    return IDsOf(cAttributes::Map());
}

nVXEvent::cAttributeInfo cQVCameraMouseController::AttributeInfo(uint32_t attribute) const {
    return InfoOf(cAttributes::Map(), attribute);
}

void cQVCameraMouseController::SetDesiredObjectPosition(const cVector3f& position) {
    mObjectPosition.mTarget = position;
    // Without this jump the camera would glide in from the origin, where the constructor put it.
    if (!mObjectPositionSet) {
        mObjectPosition.mValue = position;
        mObjectPositionSet = true;
    }
}

// Counts as the first target too, so a later SetDesiredObjectPosition eases from here.
void cQVCameraMouseController::SetObjectPosition(const cVector3f& position) {
    mObjectPosition.mValue = position;
    mObjectPosition.mTarget = position;
    mObjectPositionSet = true;
}

void cQVCameraMouseController::SetStartPosition(const cVector3f& relative, const cVector3f& baseOffset) {
    const float distance = Magnitude(relative);
    // The direction from the camera toward the object.
    cVector3f toObject(0.0f, 1.0f, 0.0f);
    // A camera on the object itself has no direction and would divide by zero; it keeps the
    // default, which gives heading and pitch 0.
    if (distance > 1e-8f) {
        toObject = -relative / distance;
    }
    // Undoes the placement by taking the angles from the viewing direction. A relative position of
    // (0, -10, 0) looks along +y and gives heading 0 and pitch 0; (-10, 0, 0) looks along +x and
    // gives heading 0.5. Both add 10 to the offset's y.
    mPitch = -static_cast<float>(std::asin(static_cast<double>(toObject[2]))) / kPi;
    mHeading =
        -static_cast<float>(std::atan2(static_cast<double>(-toObject[0]), static_cast<double>(toObject[1]))) /
        kPi;
    mCOIOffset = baseOffset;
    mCOIOffset[1] += distance;
    mDragStartHeading = mHeading;
    mDragStartPitch = mPitch;
    mDragStartOffset = mCOIOffset;
}

cVector3f cQVCameraMouseController::ObjectPosition() const {
    return mObjectPosition.mValue;
}

// Lasts until the next Update, which copies the eased object position over it.
void cQVCameraMouseController::SetCOI(const cVector3f& centre) {
    mCOI = centre;
}

void cQVCameraMouseController::SetCOIOffset(const cVector3f& offset) {
    mCOIOffset = offset;
}

// Returns null when memory runs out, since the allocation does not throw.
cIVXUnknown* VXCOM_CreatecQVCameraMouseController() {
    return static_cast<nVXEvent::cIAbstractBehaviorType*>(new (std::nothrow) cQVCameraMouseController());
}

uint32_t VXCOM_cQVCameraMouseControllerCLSID() {
    return cQVCameraMouseController::kCLSID;
}
