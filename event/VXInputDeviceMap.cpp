/*
 * Translates window messages into attribute requests on a target behaviour object, using one table
 * for keys and one for the mouse. DoMessage sorts messages by type; key messages are looked up
 * directly, while mouse messages run through a small state machine that remembers the last state,
 * modifier and position. Each change of state or modifier is reported as an end followed by a
 * begin, and movement within a state as a continue. Since the outcome depends on remembered
 * values, mouse messages must be passed in the order they occur.
 */
#include "event/VXInputDeviceMap.h"

#include <new>

namespace nVXEvent {

namespace {

// Message types of the window system.
constexpr uint32_t kMessageChar = 4;
constexpr uint32_t kMessageKeyDown = 5;
constexpr uint32_t kMessageKeyUp = 6;
constexpr uint32_t kMessageLeftDown = 7;
constexpr uint32_t kMessageRightDown = 8;
constexpr uint32_t kMessageMiddleDown = 9;
constexpr uint32_t kMessageLeftUp = 10;
constexpr uint32_t kMessageMiddleUp = 12;
constexpr uint32_t kMessageMove = 13;
constexpr uint32_t kMessageWheel = 14;

// Button bits of the mouse word (the key flags shifted up by 16).
constexpr uint32_t kMouseWordLeft = 0x100000;
constexpr uint32_t kMouseWordRight = 0x200000;
constexpr uint32_t kMouseWordMiddle = 0x400000;

} // namespace

// The body's concrete class is unknown here, so its own DataSize and CopyTo make the copy. An
// array from new unsigned char is aligned well enough for any scalar, as CopyTo requires.
cInputDeviceMap::cEventContainer::cEventContainer(uint32_t attribute, const cIEventHeader& body)
    : mAttribute(attribute), mBody(new unsigned char[body.DataSize()]) {
    body.CopyTo(mBody.get());
}

// Copying goes through CopyTo again, so each container owns and destroys a separate body.
cInputDeviceMap::cEventContainer::cEventContainer(const cEventContainer& other)
    : cEventContainer(other.mAttribute, other.Body()) {}

// The cast relies on the cIEventHeader part lying at the start of the body, as it does for classes
// built on cEventBodyBase.
cInputDeviceMap::cEventContainer::~cEventContainer() {
    // The array holds a live body made by CopyTo: it ends before its memory is freed.
    std::destroy_at(std::launder(reinterpret_cast<cIEventHeader*>(mBody.get())));
}

bool cInputDeviceMap::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIInputDeviceMap::kIID) {
        return false;
    }
    *out = static_cast<cIInputDeviceMap*>(this);
    AddRef();
    return true;
}

uint32_t cInputDeviceMap::AddRef() {
    return ++mRefCount;
}

uint32_t cInputDeviceMap::Release() {
    // Counts of 0 and 1 both end in deletion, so the decrement below starts from 2 or more.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cInputDeviceMap::DoMessage(const cVXMessage& message, cIAbstractBehaviorType* target) {
    // For keys the three words are key, modifier flags and count; for the mouse they are x, y and
    // a word packing wheel delta, modifiers and buttons.
    const uint32_t word1 = static_cast<uint32_t>(message.mData1);
    const uint32_t word2 = static_cast<uint32_t>(message.mData2);
    const uint32_t word3 = static_cast<uint32_t>(message.mData3);
    if (message.mType >= kMessageChar && message.mType <= kMessageKeyUp) {
        return HandleKey(target, message.mType, word1, word2, word3);
    }
    if (message.mType >= kMessageLeftDown && message.mType <= kMessageWheel) {
        return HandleMouse(target, message.mType, word1, word2, word3);
    }
    return false;
}

void cInputDeviceMap::AddKeyCmdEventMapping(const tKeyInfo& info, uint32_t attribute,
                                            const cIEventHeader& body) {
    // The first mapping for a key combination stays; later ones are ignored before a body is
    // copied.
    if (mKeyMap.find(info) != mKeyMap.end()) {
        return;
    }
    mKeyMap.emplace(info, cEventContainer(attribute, body));
}

void cInputDeviceMap::AddKeyCmdEventMapping(uint32_t key, tKeyModifier modifier, tKeyState state,
                                            uint32_t attribute, const cIEventHeader& body) {
    AddKeyCmdEventMapping(tKeyInfo(key, modifier, state), attribute, body);
}

void cInputDeviceMap::AddMouseAttribMapping(const tMouseInfo& info, uint32_t attribute) {
    mMouseMap.emplace(info, attribute);
}

void cInputDeviceMap::AddMouseAttribMapping(tMouseState state, tMouseAction action, tKeyModifier modifier,
                                            uint32_t attribute) {
    AddMouseAttribMapping(tMouseInfo(state, action, modifier), attribute);
}

bool cInputDeviceMap::HandleKey(cIAbstractBehaviorType* target, uint32_t type, uint32_t key, uint32_t flags,
                                uint32_t count) {
    if (type == kMessageKeyDown) {
        bool handled = false;
        // Only a count of 1 sends the pressed event, while every key-down message sends the down
        // event. Messages with counts 1, 2 and 3 thus give one pressed and three down events.
        if (count == 1) {
            handled = SendKeyEvent(target, tKeyInfo(key, flags, kKeyPressed));
        }
        // The call stands left of the || so that it runs even when the pressed event was already
        // handled.
        handled = SendKeyEvent(target, tKeyInfo(key, flags, kKeyDown)) || handled;
        return handled;
    }
    if (type == kMessageKeyUp) {
        return SendKeyEvent(target, tKeyInfo(key, flags, kKeyReleased));
    }
    return false;
}

bool cInputDeviceMap::SendKeyEvent(cIAbstractBehaviorType* target, const tKeyInfo& info) {
    auto found = mKeyMap.find(info);
    if (found == mKeyMap.end() || target == nullptr) {
        return false;
    }
    return target->HandleRequest(found->second.Attribute(), 0, found->second.Body());
}

bool cInputDeviceMap::HandleMouse(cIAbstractBehaviorType* target, uint32_t type, uint32_t word1,
                                  uint32_t word2, uint32_t word) {
    // Modifiers are bits 16 to 18, below the button bits 20 to 22: a word of 0x120000 gives
    // modifier 2 with the left button held.
    const uint32_t modifier = (word >> 16) & 7;
    int32_t x = static_cast<int32_t>(word1);
    int32_t y = static_cast<int32_t>(word2);

    if (type == kMessageLeftDown) {
        mLeftDown = true;
    } else if (type == kMessageRightDown) {
        mRightDown = true;
    } else if (type == kMessageMiddleDown) {
        mMiddleDown = true;
    } else if (type >= kMessageLeftUp && type <= kMessageMiddleUp) {
        // Any type from 10 to 12 clears all three flags. They serve only to pick the state on a
        // press; other messages read the held buttons from the word.
        mLeftDown = mRightDown = mMiddleDown = false;
    }

    uint32_t state;
    if (type == kMessageLeftDown) {
        // A press with no other flag set gives kMouseNoButton. The single-button state begins with
        // a later message: after a left press, a move with word 0x100000 switches to kMouseLeft.
        state = mMiddleDown ? kMouseLeftMiddle : mRightDown ? kMouseLeftRight : kMouseNoButton;
    } else if (type == kMessageMiddleDown) {
        state = mLeftDown ? kMouseLeftMiddle : mRightDown ? kMouseMiddleRight : kMouseNoButton;
    } else if (type == kMessageRightDown) {
        state = mMiddleDown ? kMouseMiddleRight : mLeftDown ? kMouseLeftRight : kMouseNoButton;
    } else if (type == kMessageWheel && mMouseState != kMouseMiddle) {
        state = kMouseWheel;
        // The low half is a signed delta: 0xFF88 becomes -120. Deltas add up while the wheel state
        // lasts, so 120 and 120 report 240, and the total restarts when the state is entered anew.
        const int32_t delta = static_cast<int16_t>(word & 0xFFFF);
        mWheelTotal = mMouseState == kMouseWheel ? mWheelTotal + delta : delta;
        x = 0;
        y = mWheelTotal;
    } else {
        const bool left = (word & kMouseWordLeft) != 0;
        const bool right = (word & kMouseWordRight) != 0;
        const bool middle = (word & kMouseWordMiddle) != 0;
        if (left && middle) {
            state = kMouseLeftMiddle;
        } else if (middle && right) {
            state = kMouseMiddleRight;
        } else if (left && right) {
            state = kMouseLeftRight;
        } else if (left) {
            state = kMouseLeft;
        } else if (right) {
            state = kMouseRight;
        } else if (middle) {
            // Directly after the wheel state, a held middle button first gives one no-button step;
            // the next such message enters kMouseMiddle.
            state = mMouseState == kMouseWheel ? kMouseNoButton : kMouseMiddle;
        } else {
            state = kMouseNoButton;
        }
    }

    if (state != mMouseState || modifier != mMouseModifier) {
        const bool wheelInvolved = state == kMouseWheel || mMouseState == kMouseWheel;
        // The old state ends under its old modifier. When either side is the wheel, x and y are in
        // the other side's terms (a wheel total against a screen position), so the last values of
        // the old state are used.
        Send(target, mMouseState, kMouseEnd, mMouseModifier, wheelInvolved ? mLastX : x,
             wheelInvolved ? mLastY : y);
        bool handled;
        if (state == kMouseWheel && mMouseState != kMouseWheel) {
            // The wheel begins at zero and the first delta follows as a continue, sent only if the
            // begin was handled: a first delta of 120 gives (0, 0), then (0, 120).
            handled = Send(target, state, kMouseBegin, modifier, 0, 0);
            if (handled) {
                Send(target, state, kMouseContinue, modifier, 0, mWheelTotal);
            }
        } else {
            handled = Send(target, state, kMouseBegin, modifier, x, y);
        }
        mMouseState = state;
        mMouseModifier = modifier;
        mLastX = x;
        mLastY = y;
        return handled;
    }
    // An unchanged position sends nothing and counts as unhandled; in the wheel state this means a
    // delta of 0.
    if (x == mLastX && y == mLastY) {
        return false;
    }
    const bool handled = Send(target, state, kMouseContinue, modifier, x, y);
    mLastX = x;
    mLastY = y;
    return handled;
}

bool cInputDeviceMap::Send(cIAbstractBehaviorType* target, uint32_t state, uint32_t action, uint32_t modifier,
                           int32_t x, int32_t y) {
    return SendMouseEvent(target, tMouseInfo(state, action, modifier), nVXNumerics::cVector2i(x, y));
}

bool cInputDeviceMap::SendMouseEvent(cIAbstractBehaviorType* target, const tMouseInfo& info,
                                     const nVXNumerics::cVector2i& position) {
    // One event is tried against four keys: exact, any state with any modifier, this state with
    // any modifier, and any state with this modifier. All matching mappings are sent, but only the
    // exact one decides the result.
    const bool handled = SendMouseEventHelper(target, info, position);
    SendMouseEventHelper(target, tMouseInfo(kMouseAnyState, info.action, kModAny), position);
    SendMouseEventHelper(target, tMouseInfo(info.state, info.action, kModAny), position);
    SendMouseEventHelper(target, tMouseInfo(kMouseAnyState, info.action, info.modifier), position);
    return handled;
}

bool cInputDeviceMap::SendMouseEventHelper(cIAbstractBehaviorType* target, const tMouseInfo& info,
                                           const nVXNumerics::cVector2i& position) {
    auto found = mMouseMap.find(info);
    if (found == mMouseMap.end() || target == nullptr) {
        return false;
    }
    // The scale comes from the key stored with the mapping, not from the lookup key. The scaled
    // result is cut toward zero: 3 at a scale of 0.5 becomes 1.
    const float scale = found->first.scale;
    const cVector2iEvent body(
        nVXNumerics::cVector2i(static_cast<int32_t>(static_cast<float>(position[0]) * scale),
                               static_cast<int32_t>(static_cast<float>(position[1]) * scale)));
    return target->HandleRequest(found->second, 0, body);
}

} // namespace nVXEvent

cIVXUnknown* VXCOM_CreatecInputDeviceMap() {
    // Yields null when the memory cannot be allocated.
    return new (std::nothrow) nVXEvent::cInputDeviceMap();
}

uint32_t VXCOM_cInputDeviceMapCLSID() {
    return nVXEvent::cInputDeviceMap::kCLSID;
}
