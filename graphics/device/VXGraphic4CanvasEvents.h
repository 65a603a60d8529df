#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXEventHeader.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"

// What the canvas reports about the application window: the four event bodies of its events and the
// attribute table of cICanvas. The close request carries nVXEvent::cNullEvent, the posted-message event
// nVXEvent::cScalarEvent<uint32_t>.
namespace nVXGraphic4 {

class cCanvasEvent : public nVXEvent::cEventBodyBase<cCanvasEvent> {
public:
    static constexpr uint32_t kTypeID = 0x7B637514;
    static constexpr uint32_t kMemberDataSize = 4;

    enum tKind : uint32_t {
        kActivated = 1,
        kDeactivated = 2,
        // Draw the frame now.
        kPaint = 3,
        // The window shows with a new style.
        kShown = 4,
        kAppActivated = 5,
        kAppDeactivated = 6,
        // Every two seconds.
        kTimer = 7,
        kDisplayModeChanged = 8,
        kActivatedMinimized = 9,
    };

    cCanvasEvent() = default;
    explicit cCanvasEvent(uint32_t eventKind) : kind(eventKind) {}

    uint32_t kind = 0;
};

// The client rectangle in screen coordinates and what happened to it.
class cCanvasSizeMoveEvent : public nVXEvent::cEventBodyBase<cCanvasSizeMoveEvent> {
public:
    static constexpr uint32_t kTypeID = 0xFB6DEC65;
    static constexpr uint32_t kMemberDataSize = 20;

    enum tFlags : uint32_t {
        kMoved = 1,
        kSized = 2,
        kMaximized = 4,
        // The rectangle is all zero.
        kMinimized = 8,
        kInSizeMove = 16,
        kSizeMoveEnded = 32,
    };

    cCanvasSizeMoveEvent() = default;
    cCanvasSizeMoveEvent(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t eventFlags)
        : left(l), top(t), right(r), bottom(b), flags(eventFlags) {}

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint32_t flags = 0;
};

// Modifier flags of mouse and key events.
enum tModifierFlags : uint32_t {
    kModifierShift = 0x1,
    kModifierControl = 0x2,
    kModifierAlt = 0x4,
    kModifierLeftButton = 0x10,
    kModifierRightButton = 0x20,
    kModifierMiddleButton = 0x40,
    // Key events only: the key was already down before this message.
    kModifierRepeat = 0x40000000,
};

class cMouseEvent : public nVXEvent::cEventBodyBase<cMouseEvent> {
public:
    static constexpr uint32_t kTypeID = 0xFB637610;
    static constexpr uint32_t kMemberDataSize = 28;

    enum tKind : uint32_t {
        kLeftButtonDown = 7,
        kRightButtonDown = 8,
        kMiddleButtonDown = 9,
        kLeftButtonUp = 10,
        kRightButtonUp = 11,
        kMiddleButtonUp = 12,
        kMove = 13,
        kWheel = 14,
        // All other fields zero.
        kLeave = 20,
    };

    uint32_t kind = 0;
    // Client coordinates.
    int32_t x = 0;
    int32_t y = 0;
    uint32_t modifiers = 0;
    // Down events made from double-click messages.
    bool doubleClick = false;
    // Wheel events: the signed delta (120 a notch) and the lines it scrolls.
    int32_t wheelDelta = 0;
    float wheelLines = 0.0f;
};

class cKeyEvent : public nVXEvent::cEventBodyBase<cKeyEvent> {
public:
    static constexpr uint32_t kTypeID = 0x1B6377B0;
    static constexpr uint32_t kMemberDataSize = 16;

    enum tKind : uint32_t {
        // One byte of a character in the framework encoding; modifiers 0.
        kCharacter = 4,
        kKeyDown = 5,
        kKeyUp = 6,
    };

    cKeyEvent() = default;
    cKeyEvent(uint32_t eventKind, uint32_t eventKey, int32_t repeat, uint32_t eventModifiers)
        : kind(eventKind), key(eventKey), repeatCount(repeat), modifiers(eventModifiers) {}

    uint32_t kind = 0;
    // The virtual-key code, or the character byte.
    uint32_t key = 0;
    int32_t repeatCount = 0;
    uint32_t modifiers = 0;
};

// The attribute table of cICanvas: everything the canvas sends; the close event is a request, which
// listeners handle to keep the window open.
class cCanvasAttributes
    : public nVXEvent::cAttributesBase<cCanvasAttributes, nVXEvent::cIAbstractBehaviorType> {
public:
    VX_EVENT_ATTRIBUTE(CanvasEvent, nEvents::kCanvasEvent);
    VX_EVENT_ATTRIBUTE(CanvasSizeMoveEvent, nEvents::kCanvasSizeMoveEvent);
    VX_EVENT_ATTRIBUTE(CanvasCloseEvent, nEvents::kCanvasCloseEvent);
    VX_EVENT_ATTRIBUTE(MouseEvent, nEvents::kMouseEvent);
    VX_EVENT_ATTRIBUTE(KeyEvent, nEvents::kKeyEvent);
    VX_EVENT_ATTRIBUTE(PostedMsgEvent, nEvents::kPostedMsgEvent);
};

} // namespace nVXGraphic4
