/*
 * Turns input into motion of the smooth camera. FillDeviceMap binds keys and wheel to requests,
 * DoMessage turns accelerator messages into requests or keyboard ramps, and UpdateKeyboardMotion
 * feeds the ramps back in as requests on each call, so these paths meet in HandleRequest. The
 * handlers there mostly set targets, levels or a velocity and leave the gliding to the update.
 * Zoom drags, the wheel and the zoom ramp share mZoomDragLast, the position from which the next
 * difference is taken.
 */
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"

#include <cmath>

#include "event/VXEventHeader.h"
#include "event/VXInputDeviceMap.h"
#include "event/VXSharedAttributes.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/internal/QVCameraSmoothKivos1Support.h"
#include "framework/VXMessage2.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"

using nVXNumerics::cVector3f;

namespace {

namespace nA = nVXEvent::nAttributes;
using tMap = nVXEvent::cIInputDeviceMap;

// The key code of the digit 3: the digits 4 to 9 select the saved positions 1 to 6.
constexpr uint32_t kDigitThree = 51;
// The accelerator messages carry a position index: 0 is the digit 4.
constexpr uint32_t kDigitFour = 52;

// Ground moves per unit of distance, and the field-of-view factor's scale.
constexpr float kAxis1Scale = 0.002f;
constexpr float kAxis2Scale = 0.0032f;
// The factor is the square root of 30 times the field of view: 0.3 gives 3.
constexpr float kAxisFOVScale = 30.0f;
// Drag zoom: the distance change per unit of drag is (d + 10) x scaling / 50.
constexpr float kZoomDragOffset = 10.0f;
constexpr float kZoomDragUnits = 50.0f;
// Drag rotation: radians per unit, clamped to a turn of 3 radians; pitch blend per unit.
constexpr float kRotationPerUnit = 0.003f;
// Reached at 1000 units of drag, since each unit is 0.003 radians.
constexpr float kMaximumRotation = 3.0f;
constexpr float kPitchPerUnit = 0.005f;
// One wheel notch (120) is one unit.
constexpr float kWheelScale = 0.008333334f;

// The accelerator messages.
constexpr uint32_t kZoomInMessage = 0xCCA298C4;
constexpr uint32_t kZoomOutMessage = 0x2CA298E9;
constexpr uint32_t kZoomRampInMessage = 0x6D41F7AB;
constexpr uint32_t kZoomRampOutMessage = 0xAD41F8D8;
// Either message of such a pair ends the ramp, whichever direction started it.
constexpr uint32_t kZoomRampEndMessages[] = {0xED409660, 0xED40965A};
constexpr uint32_t kRotateRampLeftMessage = 0x0CA29915;
constexpr uint32_t kRotateRampRightMessage = 0x4CA2991E;
constexpr uint32_t kRotateRampEndMessages[] = {0x0CA29916, 0x4CA2991F};
constexpr uint32_t kSlideLeftMessage = 0x4CA2994F;
constexpr uint32_t kSlideRightMessage = 0x8CA29985;
constexpr uint32_t kSlideBackMessage = 0xACA299BB;
constexpr uint32_t kSlideForwardMessage = 0x2CA299BD;
constexpr uint32_t kSlideSidewaysEndMessages[] = {0x4CA29940, 0x8CA29986};
constexpr uint32_t kSlideForwardEndMessages[] = {0xACA299BC, 0x2CA299BE};
constexpr uint32_t kSavePositionMessage = 0xACA2982A;
constexpr uint32_t kRestorePositionMessage = 0xCCA29895;
constexpr uint32_t kRestoreAtOnceMessage = 0x6DD2FA03;

template <size_t N> bool OneOf(uint32_t type, const uint32_t (&types)[N]) {
    for (uint32_t candidate : types) {
        if (candidate == type) {
            return true;
        }
    }
    return false;
}

// The body as the given body class; null when it is of another type.
template <class Body> const Body* BodyAs(const nVXEvent::cIEventHeader& body) {
    // The type number is compared before the cast, since a static_cast to the wrong body class
    // would read foreign memory as its value.
    return body.TypeID() == Body::kTypeID ? &static_cast<const Body&>(body) : nullptr;
}

// One key binding of the device map.
struct cKeyBinding {
    uint32_t key;
    tMap::tKeyModifier modifier;
    tMap::tKeyState state;
    uint32_t attribute;
};

// The zoom and heading keys, without a body, in the order they are bound.
constexpr cKeyBinding kPlainKeys[] = {
    {187, tMap::kModNone, tMap::kKeyDown, nA::kZoomIn.id},
    {187, tMap::kModShift, tMap::kKeyDown, nA::kZoomIn.id},
    {189, tMap::kModNone, tMap::kKeyDown, nA::kZoomOut.id},
    {189, tMap::kModShift, tMap::kKeyDown, nA::kZoomOut.id},
    {107, tMap::kModNone, tMap::kKeyDown, nA::kZoomIn.id},
    {109, tMap::kModNone, tMap::kKeyDown, nA::kZoomOut.id},
    {188, tMap::kModNone, tMap::kKeyDown, nA::kRotateLeft.id},
    {190, tMap::kModNone, tMap::kKeyDown, nA::kRotateRight.id},
};

// The arrow keys: Left and Right slide along the first axis, Up and Down along the second; Shift doubles.
struct cArrowBinding {
    uint32_t key;
    uint32_t attribute;
    // The amount without Shift; FillDeviceMap doubles it for Shift and sends 0 on release.
    float amount;
};
constexpr cArrowBinding kArrowKeys[] = {
    {37, nA::kAxis1.id, 1.0f},
    {39, nA::kAxis1.id, -1.0f},
    {38, nA::kAxis2.id, 1.0f},
    {40, nA::kAxis2.id, -1.0f},
};

// The digits 4 to 9 with Control save, alone restore gliding, with Shift restore at once.
struct cDigitBinding {
    tMap::tKeyModifier modifier;
    uint32_t attribute;
};
constexpr cDigitBinding kDigitKeys[] = {
    {tMap::kModControl, nA::kSavePosition.id},
    {tMap::kModNone, nA::kRestorePosition.id},
    {tMap::kModShift, nA::kRestorePositionWithoutInterpolation.id},
};
// HandleRequest subtracts 51 from the key code, so 52 selects slot 1 and 57 selects slot 6, the
// last one.
constexpr uint32_t kFirstDigitKey = 52;
constexpr uint32_t kLastDigitKey = 57;

// Every modifier combination of Shift, Control and Alt.
constexpr uint32_t kModifierCombinations = 8;

} // namespace

// The count, the identifiers and the information come from the same map, so a request added to
// cAttributes appears in all three.
uint32_t cQVCameraSmoothKivos1Controller::NumAttributes() const {
    return static_cast<uint32_t>(cIQVCameraSmoothKivos1Controller::cAttributes::Map().size());
}

nVXEvent::tAttributeIDSequence cQVCameraSmoothKivos1Controller::AttributeIDs() const {
    return IDsOf(cIQVCameraSmoothKivos1Controller::cAttributes::Map());
}

nVXEvent::cAttributeInfo cQVCameraSmoothKivos1Controller::AttributeInfo(uint32_t attribute) const {
    return InfoOf(cIQVCameraSmoothKivos1Controller::cAttributes::Map(), attribute);
}

void cQVCameraSmoothKivos1Controller::FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const {
    const nVXEvent::cNullEvent none;
    for (const cKeyBinding& binding : kPlainKeys) {
        map.AddKeyCmdEventMapping(binding.key, binding.modifier, binding.state, binding.attribute, none);
    }
    // Pressed and down send the same amount, so a held key keeps stepping; the 0 sent on release
    // also resets the repeat acceleration in MoveAlongAxis.
    const tMap::tKeyState states[] = {tMap::kKeyPressed, tMap::kKeyDown, tMap::kKeyReleased};
    for (const cArrowBinding& arrow : kArrowKeys) {
        for (const float factor : {1.0f, 2.0f}) {
            const tMap::tKeyModifier modifier = factor == 1.0f ? tMap::kModNone : tMap::kModShift;
            for (const tMap::tKeyState state : states) {
                // A released key stops the slide.
                const float amount = state == tMap::kKeyReleased ? 0.0f : arrow.amount * factor;
                map.AddKeyCmdEventMapping(arrow.key, modifier, state, arrow.attribute,
                                          nVXEvent::cScalarEventFloat(amount));
            }
        }
    }
    for (const cDigitBinding& digit : kDigitKeys) {
        for (uint32_t key = kFirstDigitKey; key <= kLastDigitKey; ++key) {
            // The body carries the key code itself, from which the handler works out the slot.
            map.AddKeyCmdEventMapping(key, digit.modifier, tMap::kKeyDown, digit.attribute,
                                      nVXEvent::cScalarEventUint32(key));
        }
    }
    for (uint32_t modifier = 0; modifier < kModifierCombinations; ++modifier) {
        // Begin only records the wheel position and continue zooms by the difference to it, so
        // both have to be bound with the same scale.
        map.AddMouseAttribMapping(
            tMap::tMouseInfo(tMap::kMouseWheel, tMap::kMouseBegin, modifier, kWheelScale),
            nA::kStartZoomMovement.id);
        map.AddMouseAttribMapping(
            tMap::tMouseInfo(tMap::kMouseWheel, tMap::kMouseContinue, modifier, kWheelScale),
            nA::kContinueZoomMovement.id);
    }
}

// Requests without a body come first. For the others the body's type is checked before anything
// changes, so a refused request leaves the camera as it was.
bool cQVCameraSmoothKivos1Controller::HandleRequest(uint32_t attribute, uint32_t index,
                                                    const nVXEvent::cIEventHeader& body) {
    const uint32_t last = mZoomDistances.empty() ? 0 : static_cast<uint32_t>(mZoomDistances.size() - 1);
    if (attribute == nA::kZoomIn.id) {
        // In continuous zoom the level already holds the first level not farther than the free distance.
        if (mContinuousZoom) {
            // With levels 100, 60, 30 and a free distance of 80, the level is already 1, so
            // clearing the flag zooms in to 60; adding one would skip to 30.
            mContinuousZoom = false;
        } else {
            SetCurrentZoomLevel(mZoomLevel + 1);
        }
        return true;
    }
    if (attribute == nA::kZoomOut.id) {
        // At level 0 the subtraction wraps to 0xFFFFFFFF, which SetCurrentZoomLevel reads as -1
        // and turns back into 0.
        SetCurrentZoomLevel(mZoomLevel - 1);
        return true;
    }
    if (attribute == nA::kZoomInMax.id) {
        SetCurrentZoomLevel(last);
        return true;
    }
    if (attribute == nA::kZoomOutMax.id) {
        SetCurrentZoomLevel(0);
        return true;
    }
    if (attribute == nA::kRotateLeft.id) {
        // Past the last heading the setter wraps: with four headings, 3 + 1 gives 0, and turning
        // right from 0 gives 3.
        SetCurrentDiscreteOrientation(mOrientationIndex + 1);
        return true;
    }
    if (attribute == nA::kRotateRight.id) {
        SetCurrentDiscreteOrientation(mOrientationIndex - 1);
        return true;
    }
    if (attribute == nA::kMoveTo.id || attribute == nA::kMoveToImmediateAndStopMotion.id ||
        attribute == nA::kMoveToRelative.id) {
        const auto* position = BodyAs<nVXEvent::cVector3fEvent>(body);
        if (position == nullptr) {
            return false;
        }
        if (attribute == nA::kMoveToRelative.id) {
            return MoveToRelative(position->value);
        }
        // Tracking has to end first, or following the subject could move the COI target away from
        // the requested place.
        SetTracking(false);
        if (attribute == nA::kMoveToImmediateAndStopMotion.id) {
            mCOI.SetCurrent(position->value);
        }
        SetBoundedCOIPosition(position->value);
        if (attribute == nA::kMoveToImmediateAndStopMotion.id) {
            // Ends the glides of the other camera quantities as well, and puts the COI on the
            // target that SetBoundedCOIPosition accepted, which a derived controller may have
            // bounded.
            StopMotion();
        }
        return true;
    }
    if (attribute == nA::kOrientRelative.id) {
        const auto* rotation = BodyAs<nVXEvent::cVector4fEvent>(body);
        if (rotation == nullptr) {
            return false;
        }
        // Replaces the earlier extra rotation instead of adding to it; the four numbers are taken
        // as given, without normalizing.
        mExtraOrientation = nVXNumerics::cQuaternionf(rotation->value);
        return true;
    }
    if (attribute == nA::kStartHeadingRelative.id || attribute == nA::kContHeadingRelative.id ||
        attribute == nA::kAxis1.id || attribute == nA::kAxis2.id) {
        const auto* amount = BodyAs<nVXEvent::cScalarEventFloat>(body);
        if (amount == nullptr) {
            return false;
        }
        if (attribute == nA::kAxis1.id || attribute == nA::kAxis2.id) {
            return MoveAlongAxis(amount->value, attribute == nA::kAxis2.id);
        }
        // With heading 1.0 and offset 0.2, a start amount of 0 gives heading 1.2 and offset 0, so
        // the sum does not change and the view does not jump.
        if (attribute == nA::kStartHeadingRelative.id) {
            // The offset of the last turn becomes part of the heading, and the new turn starts from there.
            SetHeadingTarget(mHeading.Target() + mHeadingOffset);
            mHeading.SetCurrent(mHeading.Current() + mHeadingOffset);
        }
        // The amount counts from the start of the turn, so a continuing request replaces the
        // offset and does not add to it.
        mHeadingOffset = amount->value;
        return true;
    }
    if (attribute == nA::kStartZoomMovement.id || attribute == nA::kContinueZoomMovement.id ||
        attribute == nA::kContinueRotMovement.id) {
        const auto* position = BodyAs<nVXEvent::cVector2iEvent>(body);
        if (position == nullptr) {
            return false;
        }
        if (attribute == nA::kStartZoomMovement.id) {
            // Nothing moves yet; without this the first continuing request would measure from the
            // end of an earlier drag.
            mZoomDragLast = position->value[1];
        } else if (attribute == nA::kContinueZoomMovement.id) {
            ContinueZoomMovement(position->value[1]);
        } else {
            ContinueRotMovement(position->value[0], position->value[1]);
        }
        return true;
    }
    if (attribute == nA::kSavePosition.id || attribute == nA::kRestorePosition.id ||
        attribute == nA::kRestorePositionWithoutInterpolation.id) {
        const auto* key = BodyAs<nVXEvent::cScalarEventUint32>(body);
        if (key == nullptr) {
            return false;
        }
        // Key codes below the digit 4 give negative slots, which select nothing.
        const auto slot = static_cast<int32_t>(key->value - kDigitThree);
        if (attribute == nA::kSavePosition.id) {
            SaveCameraPosition(slot);
        } else {
            RestoreCameraPosition(slot);
            if (attribute == nA::kRestorePositionWithoutInterpolation.id) {
                // Restoring sets targets, and stopping makes them current. It runs for a slot that
                // selects nothing too, where it just ends the present glides.
                StopMotion();
            }
        }
        return true;
    }
    return tBase::HandleRequest(attribute, index, body);
}

void cQVCameraSmoothKivos1Controller::SetHeadingTarget(float heading) {
    // Read before SetTarget, which sets the flag itself.
    const bool first = !mHeading.mHasValue;
    mHeading.SetTarget(QVWrapAngle(heading));
    if (first) {
        mHeading.SetCurrent(heading);
    }
}

bool cQVCameraSmoothKivos1Controller::MoveToRelative(const cVector3f& move) {
    // Taken from the manager because a request carries no viewer; a controller without a manager
    // is treated like one without a viewer.
    nVXSceneGraph::cIViewerRefNode* viewer = mManager != nullptr ? mManager->UpdateTarget() : nullptr;
    // Without a viewer with a view there is no screen to move across; the camera stays as it is.
    if (viewer == nullptr || viewer->NumViews() < 1) {
        return true;
    }
    SetTracking(false);
    // The COI is moved in view target space, with its depth kept, and both points are projected
    // back; their difference is the move in the scene at the COI's depth.
    const cVector3f p = viewer->ProjectToViewTargetSpace(mCOI.Current(), 0);
    const cVector3f q = p + cVector3f(move[0], move[1], 0.0f);
    cVector3f delta = viewer->UnprojectFromViewTargetSpace(q, 0) - viewer->UnprojectFromViewTargetSpace(p, 0);
    // Brings the difference into camera space, where component 0 runs sideways and component 2
    // upwards on the screen.
    viewer->CameraToGlobalSpaceTransform(0).ImplInverseTransformH0(delta);
    const float h = mHeading.Current() + mHeadingOffset;
    const float s = std::sin(h);
    const float c = std::cos(h);
    // Lays the screen move flat on the ground: sideways stays sideways, upwards becomes away from
    // the camera. At heading -1.57 the sine is -1 and the cosine 0, which gives (delta[0],
    // delta[2], 0). It is stored as a velocity, and UpdateSubjectMotion moves the COI target by
    // it.
    mSubjectVelocity = cVector3f(-s * delta[0] - c * delta[2], c * delta[0] - s * delta[2], 0.0f);
    return true;
}

bool cQVCameraSmoothKivos1Controller::MoveAlongAxis(float amount, bool secondAxis) {
    nVXSceneGraph::cIViewerRefNode* viewer = mManager != nullptr ? mManager->UpdateTarget() : nullptr;
    // The step scales with the field of view of view 0; without one the camera stays as it is.
    if (viewer == nullptr || viewer->NumViews() < 1) {
        return true;
    }
    SetTracking(false);
    // Grows by one per request, so a held arrow key speeds up. A release sets it to 1, and the
    // next press therefore steps with 2, then 3. Both axes share the counter.
    mRepeatAcceleration += 1.0f;
    if (amount == 0.0f) {
        mRepeatAcceleration = 1.0f;
    }
    // Distance 100, field of view 0.3, amount 1 and acceleration 2 on the second axis give -100 x
    // 0.0032 x 3 x 2 = -1.92.
    const float k = std::sqrt(kAxisFOVScale * viewer->ViewDefinition(0).fieldOfView);
    const float step =
        -amount * mDistance.Current() * (secondAxis ? kAxis2Scale : kAxis1Scale) * k * mRepeatAcceleration;
    const float h = mHeading.Current();
    // The second axis points from the COI towards the camera, so the negative step of a positive
    // amount moves away from the camera.
    const cVector3f direction =
        secondAxis ? cVector3f(std::cos(h), std::sin(h), 0.0f) : cVector3f(-std::sin(h), std::cos(h), 0.0f);
    // The step starts from the current COI and not from the target, so an amount of 0 aims the COI
    // at where it is and ends its glide.
    SetBoundedCOIPosition(mCOI.Current() + direction * step);
    return true;
}

void cQVCameraSmoothKivos1Controller::ContinueZoomMovement(int32_t y) {
    // The difference wraps as a 32-bit signed value does, without overflowing.
    const auto dy = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(mZoomDragLast));
    mZoomDragLast = y;
    // The target distance is used instead of the gliding one, so quick wheel notches add up.
    float d = ZoomTargetDistance();
    // Distance 90, scaling 1 and a drag of 5 give 90 - 100 x 5 / 50 = 80. The added 10 keeps the
    // step from vanishing at small distances.
    d = d - (d + kZoomDragOffset) * mWheelScaling * static_cast<float>(dy) / kZoomDragUnits;
    mContinuousDistance = ConstrainDistanceAlongCurve(d);
    uint32_t level = 0;
    const uint32_t last = mZoomDistances.empty() ? 0 : static_cast<uint32_t>(mZoomDistances.size() - 1);
    // Keeps the level at the first one not farther than the free distance, which the zoom-in
    // request relies on when it leaves continuous zoom.
    while (level < last && mContinuousDistance < mZoomDistances[level]) {
        ++level;
    }
    SetCurrentZoomLevel(level);
    // Has to come after SetCurrentZoomLevel, which clears the flag.
    mContinuousZoom = true;
}

void cQVCameraSmoothKivos1Controller::ContinueRotMovement(int32_t x, int32_t y) {
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    // A drag turns or tilts, whichever it does more of; equal amounts do both.
    if (fx != 0.0f && fy != 0.0f) {
        // Both values are nonzero here, so the division is defined; (30, 10) has ratio 3 and only
        // turns.
        const float ratio = std::fabs(fx / fy);
        if (ratio > 1.0f) {
            fy = 0.0f;
        } else if (ratio < 1.0f) {
            fx = 0.0f;
        }
    }
    if (fx != 0.0f) {
        float r = kRotationPerUnit * fx;
        r = r < -kMaximumRotation ? -kMaximumRotation : r;
        r = r > kMaximumRotation ? kMaximumRotation : r;
        // A positive drag lowers the heading. It counts from the current heading, so the turn per
        // request stays within 3 radians of what is shown.
        const float h = mHeading.Current() - r;
        SetHeadingTarget(h);
        uint32_t k = 0;
        // Finds the first listed heading not below the new one, which assumes an ascending list.
        // With 0, 1.57, 3.14 and 4.71, a heading of 2 gives index 2, and 5 gives 4, which the
        // setter wraps to 0.
        while (k < mOrientations.size() && mOrientations[k] < h) {
            ++k;
        }
        SetCurrentDiscreteOrientation(k);
        // Set last because choosing a discrete heading ends free heading.
        mFreeHeading = true;
    }
    if (fy != 0.0f) {
        // The full blend from 0 to 1 takes 200 units of drag; the clamp keeps it inside the pitch
        // range.
        float p = mPitchBlend.Current() - kPitchPerUnit * fy;
        p = p < 0.0f ? 0.0f : p;
        p = p > 1.0f ? 1.0f : p;
        mPitchBlend.SetTarget(p);
    }
}

void cQVCameraSmoothKivos1Controller::UpdateKeyboardMotion(uint32_t elapsedMilliseconds) {
    mKeyRotation.Advance(elapsedMilliseconds);
    // The conversion drops the fraction, so a ramp value between -1 and 1 turns nothing, and at
    // rest the request has no effect.
    HandleRequest(
        nA::kContinueRotMovement.id, 0,
        nVXEvent::cVector2iEvent(nVXNumerics::cVector2i(static_cast<int32_t>(mKeyRotation.Current()), 0)));

    const float zoomBefore = mKeyZoom.Current();
    mKeyZoom.Advance(elapsedMilliseconds);
    // The value before the advance decides, so the step that brings the ramp to rest is still
    // sent.
    if (zoomBefore != 0.0f) {
        // The ramp zooms as a drag of its own scaling would.
        const float scaling = mWheelScaling;
        // Swapped in only for the request, because the handler reads mWheelScaling; the wheel's
        // own value is put back below.
        mWheelScaling = mKeyZoomScale;
        // The ramp value is added to the last drag position, so the handler's difference is the
        // ramp value itself.
        const auto y = static_cast<int32_t>(static_cast<float>(mZoomDragLast) + mKeyZoom.Current());
        HandleRequest(nA::kContinueZoomMovement.id, 0,
                      nVXEvent::cVector2iEvent(nVXNumerics::cVector2i(0, y)));
        mWheelScaling = scaling;
    }

    // A copy, because the advance changes the vector behind Current().
    const cVector3f translationBefore = mKeyTranslation.Current();
    mKeyTranslation.Advance(elapsedMilliseconds);
    // When the ramp reaches zero, this still sends a zero move, which sets mSubjectVelocity to
    // zero. Testing the new value instead would leave the last velocity in place.
    if (Magnitude(translationBefore) != 0.0f) {
        const cVector3f& now = mKeyTranslation.Current();
        HandleRequest(nA::kMoveToRelative.id, 0, nVXEvent::cVector3fEvent(cVector3f(now[0], now[1], 0.0f)));
    }
}

bool cQVCameraSmoothKivos1Controller::DoMessage(cIVXMessage2* message) {
    if (message == nullptr) {
        return true;
    }
    const uint32_t type = message->GetType();
    // The data word is a 32-bit value in a pointer-sized slot; a message without data words counts as 0.
    uint32_t data1 = 0;
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) &&
        standard != nullptr) {
        data1 = static_cast<uint32_t>(standard->GetData1());
    }
    // The data word scales the slide speed, so a slide message with 0 asks for no motion.
    const float amount = mKeyTranslationSpeed * static_cast<float>(data1);
    // Starts from the present target, so a message for one axis keeps the other and two held keys
    // slide diagonally.
    cVector3f translation = mKeyTranslation.Target();
    if (type == kZoomInMessage) {
        HandleRequest(nA::kZoomIn.id, 0, nVXEvent::cNullEvent());
    } else if (type == kZoomOutMessage) {
        HandleRequest(nA::kZoomOut.id, 0, nVXEvent::cNullEvent());
    } else if (type == kZoomRampInMessage) {
        // The ramps only get a target here; UpdateKeyboardMotion advances them and makes the
        // requests.
        mKeyZoom.SetTarget(mKeyZoomSpeed);
    } else if (type == kZoomRampOutMessage) {
        mKeyZoom.SetTarget(-mKeyZoomSpeed);
    } else if (OneOf(type, kZoomRampEndMessages)) {
        mKeyZoom.SetTarget(0.0f);
    } else if (type == kRotateRampLeftMessage) {
        // The drag handler subtracts the turn, so with a positive speed this raises the heading.
        mKeyRotation.SetTarget(-mKeyRotationSpeed);
    } else if (type == kRotateRampRightMessage) {
        mKeyRotation.SetTarget(mKeyRotationSpeed);
    } else if (OneOf(type, kRotateRampEndMessages)) {
        mKeyRotation.SetTarget(0.0f);
    } else if (type == kSlideLeftMessage || type == kSlideRightMessage ||
               OneOf(type, kSlideSidewaysEndMessages)) {
        // An end message matches neither direction and yields 0, so it stops the sideways slide
        // whichever key began it.
        translation[0] = type == kSlideLeftMessage ? -amount : type == kSlideRightMessage ? amount : 0.0f;
        mKeyTranslation.SetTarget(translation);
    } else if (type == kSlideBackMessage || type == kSlideForwardMessage ||
               OneOf(type, kSlideForwardEndMessages)) {
        translation[1] = type == kSlideBackMessage ? -amount : type == kSlideForwardMessage ? amount : 0.0f;
        mKeyTranslation.SetTarget(translation);
    } else if (type == kSavePositionMessage) {
        // Index 0 becomes key code 52 and then slot 1; index 5 becomes 57 and slot 6.
        HandleRequest(nA::kSavePosition.id, 0, nVXEvent::cScalarEventUint32(data1 + kDigitFour));
    } else if (type == kRestorePositionMessage) {
        HandleRequest(nA::kRestorePosition.id, 0, nVXEvent::cScalarEventUint32(data1 + kDigitFour));
    } else if (type == kRestoreAtOnceMessage) {
        HandleRequest(nA::kRestorePositionWithoutInterpolation.id, 0,
                      nVXEvent::cScalarEventUint32(data1 + kDigitFour));
    }
    return true;
}
