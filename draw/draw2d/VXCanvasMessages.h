#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/KJPoint.h"
#include "framework/VXMessage2.h"
#include "system/KJFixedSizeAllocator.h"

// The canvas's messages: what the application window, the mouse and the keyboard did, sent through the
// framework's message server to the targets registered for the three message types.

// A window or device event of the canvas.
class cIVXCanvasMessage : public cIVXMessage2 {
public:
    static constexpr uint32_t kIID = 0xDA1062FA;

    enum CanvasEvent : int32_t {
        kCanvasEventNone = -1,
        // The device canvas reported its event kind 0.
        kCanvasEventDevice = 1,
        // The canvas window or the application was activated.
        kCanvasEventActivated = 2,
        kCanvasEventDeactivated = 3,
        // The current graphics device is inside its scene: draw now.
        kCanvasEventDraw = 4,
        // The current graphics device has just been set up.
        kCanvasEventDeviceSetUp = 5,
    };

    virtual void Initialize(CanvasEvent eventType) = 0;
    virtual int32_t EventType() const = 0;

protected:
    ~cIVXCanvasMessage() = default;
};

// A mouse event; the kinds are the device canvas's. Positions are client coordinates of the canvas window.
class cIVXMouseMessage : public cIVXMessage2 {
public:
    static constexpr uint32_t kIID = 0x1A0C615F;

    enum MouseEvent : int32_t {
        kMouseEventNone = -1,
        // Down events also stand for double clicks.
        kMouseLeftButtonDown = 7,
        kMouseRightButtonDown = 8,
        kMouseMiddleButtonDown = 9,
        kMouseLeftButtonUp = 10,
        kMouseRightButtonUp = 11,
        kMouseMiddleButtonUp = 12,
        kMouseMove = 13,
        // The wheel delta counts 120 a notch.
        kMouseWheel = 14,
        // The pointer left the window; the position is (0, 0).
        kMouseLeave = 20,
    };

    // Key flags of mouse and key messages.
    enum KeyFlags : uint32_t {
        kKeyFlagShift = 0x1,
        kKeyFlagControl = 0x2,
        kKeyFlagAlt = 0x4,
        kKeyFlagLeftButton = 0x10,
        kKeyFlagRightButton = 0x20,
        kKeyFlagMiddleButton = 0x40,
    };

    virtual void Initialize(MouseEvent eventType, const cKJPoint& position, uint32_t keyFlags,
                            int32_t wheelDelta) = 0;
    virtual int32_t EventType() const = 0;
    virtual cKJPoint Position() const = 0;
    virtual int32_t WheelDelta() const = 0;
    virtual uint32_t KeyFlags() const = 0;

protected:
    ~cIVXMouseMessage() = default;
};

// A key event: a character byte in the framework encoding, or a virtual key going down or up. The key
// flags are those of the mouse message.
class cIVXKeyMessage : public cIVXMessage2 {
public:
    static constexpr uint32_t kIID = 0x1A104742;

    enum KeyEvent : int32_t {
        kKeyEventNone = -1,
        kKeyCharacter = 4,
        kKeyDown = 5,
        kKeyUp = 6,
    };

    virtual void Initialize(KeyEvent eventType, uint32_t key, uint32_t keyFlags, uint32_t repeatCount) = 0;
    virtual int32_t EventType() const = 0;
    virtual uint32_t Key() const = 0;
    virtual uint32_t KeyFlags() const = 0;
    virtual uint32_t RepeatCount() const = 0;

protected:
    ~cIVXKeyMessage() = default;
};

namespace nVXGraphic4 {

// What the three message classes share: the count, the type, the event type, the queries and Create.
// Each class takes its objects from a fixed-size allocator of its own.
template <class I, class Derived, uint32_t kMessageType> class cVXCanvasMessageT : public I {
public:
    static constexpr uint32_t kType = kMessageType;

    cVXCanvasMessageT() = default;
    cVXCanvasMessageT(const cVXCanvasMessageT&) = delete;
    cVXCanvasMessageT& operator=(const cVXCanvasMessageT&) = delete;
    virtual ~cVXCanvasMessageT() = default;

    // Ids 1, cIVXMessage2 and the class's own interface.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXMessage2::kIID && iid != I::kIID)) {
            return false;
        }
        *out = static_cast<I*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        if (mRefCount < 2) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }

    // A new message of this class in its initial state, not a copy.
    bool Create(uint32_t iid, void** out) override {
        Derived* message = new Derived();
        if (message == nullptr) {
            return false;
        }
        if (!message->QueryInterface(iid, out)) {
            delete message;
            return false;
        }
        return true;
    }
    uint32_t GetType() const override { return mType; }
    void SetType(uint32_t type) override { mType = type; }
    bool operator==(const cIVXMessage2& other) const override { return other.GetType() == mType; }
    bool operator<(const cIVXMessage2& other) const override { return mType < other.GetType(); }

    int32_t EventType() const override { return mEventType; }

    // Null when the heap is exhausted; the new-expression then gives null.
    static void* operator new(std::size_t size) noexcept {
        return size <= Derived::mAllocator.ElementSize() ? Derived::mAllocator.New() : nullptr;
    }
    static void operator delete(void* block) noexcept { cKJFastFixedAllocator::Delete(block); }

protected:
    uint32_t mRefCount = 0;
    uint32_t mType = kMessageType;
    int32_t mEventType = -1;
};

class cVXCanvasMessage final : public cVXCanvasMessageT<cIVXCanvasMessage, cVXCanvasMessage, 0x1A10630A> {
public:
    void Initialize(CanvasEvent eventType) override { mEventType = eventType; }

    static const cKJFastFixedAllocator mAllocator;
};

class cVXMouseMessage final : public cVXCanvasMessageT<cIVXMouseMessage, cVXMouseMessage, 0xFA0C6390> {
public:
    void Initialize(MouseEvent eventType, const cKJPoint& position, uint32_t keyFlags,
                    int32_t wheelDelta) override;
    cKJPoint Position() const override { return {mX, mY}; }
    int32_t WheelDelta() const override { return mWheelDelta; }
    uint32_t KeyFlags() const override { return mKeyFlags; }

    static const cKJFastFixedAllocator mAllocator;

private:
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWheelDelta = 0;
    uint32_t mKeyFlags = 0;
};

class cVXKeyMessage final : public cVXCanvasMessageT<cIVXKeyMessage, cVXKeyMessage, 0x7A104750> {
public:
    void Initialize(KeyEvent eventType, uint32_t key, uint32_t keyFlags, uint32_t repeatCount) override;
    uint32_t Key() const override { return mKey; }
    uint32_t KeyFlags() const override { return mKeyFlags; }
    uint32_t RepeatCount() const override { return mRepeatCount; }

    static const cKJFastFixedAllocator mAllocator;

private:
    uint32_t mKey = 0;
    uint32_t mKeyFlags = 0;
    uint32_t mRepeatCount = 0;
};

} // namespace nVXGraphic4
