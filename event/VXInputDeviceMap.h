#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <tuple>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXEventHeader.h"
#include "framework/VXMessage.h"
#include "framework/VXUnknown.h"

namespace nVXEvent {

// Turns the window system's key and mouse messages into requests on a behaviour object. The owner adds
// mappings (a key, modifiers and key state to a request with a prepared body; a mouse button state, a
// gesture phase and modifiers to a request that carries the position) and then hands it every message with
// the target. The answer of each send tells whether the target handled it.
//
// Messages (first generation): type 4 character, 5 key down, 6 key up with word 1 the key, word 2 the key
// flags (1 shift, 2 control, 4 option, 0x10/0x20/0x40 left/right/middle button, bit 30 the previous key
// state) and word 3 the repeat count; types 7 to 9 left, right, middle button down, 10 to 12 up, 13 move,
// 14 wheel, with words 1 and 2 the position and word 3 the key flags shifted up by 16 and, for the wheel,
// the signed delta in the low 16 bits.
//
// Threads: main thread only.
class cIInputDeviceMap : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x9C168262;

    enum tKeyState : uint32_t { kKeyPressed = 1, kKeyDown = 2, kKeyReleased = 4 };
    enum tKeyModifier : uint32_t { kModNone = 0, kModShift = 1, kModControl = 2, kModAlt = 4, kModAny = 8 };
    enum tMouseState : uint32_t {
        kMouseLeft = 0,
        kMouseRight = 1,
        kMouseMiddle = 2,
        kMouseNoButton = 3,
        kMouseWheel = 4,
        kMouseLeftMiddle = 5,
        kMouseMiddleRight = 6,
        kMouseLeftRight = 7,
        kMouseAnyState = 8,
    };
    enum tMouseAction : uint32_t { kMouseBegin = 1, kMouseContinue = 2, kMouseEnd = 3 };

    // The previous-key-state bit of the key flags, which mappings ignore.
    static constexpr uint32_t kPreviousKeyState = 0x40000000;

    struct tKeyInfo {
        tKeyInfo() = default;
        tKeyInfo(uint32_t key, uint32_t modifier, uint32_t state)
            : key(key), modifier(modifier), state(state), sortKey((key * 9 + modifier) * 8 + state) {}

        // Mappings are told apart by key, modifiers (without the previous-key-state bit) and state.
        friend bool operator<(const tKeyInfo& left, const tKeyInfo& right) {
            return std::make_tuple(left.key, left.modifier & ~kPreviousKeyState, left.state) <
                   std::make_tuple(right.key, right.modifier & ~kPreviousKeyState, right.state);
        }

        uint32_t key = 0;
        uint32_t modifier = 0;
        uint32_t state = 0;
        uint32_t sortKey = 0;
    };

    struct tMouseInfo {
        tMouseInfo() = default;
        tMouseInfo(uint32_t state, uint32_t action, uint32_t modifier, float scale = 1.0f)
            : state(state), action(action), modifier(modifier), scale(scale),
              sortKey(state + (action + modifier * 4) * 9) {}

        // Ordered by sortKey alone; the scale is not part of the identity.
        friend bool operator<(const tMouseInfo& left, const tMouseInfo& right) {
            return left.sortKey < right.sortKey;
        }

        uint32_t state = 0;
        uint32_t action = 0;
        uint32_t modifier = 0;
        float scale = 1.0f;
        uint32_t sortKey = 0;
    };

    // Types 4 to 6 go to HandleKey, 7 to 14 to HandleMouse; others answer false.
    virtual bool DoMessage(const cVXMessage& message, cIAbstractBehaviorType* target) = 0;
    // The first mapping of a key, modifiers and state stays; later ones are dropped. The body is copied.
    virtual void AddKeyCmdEventMapping(const tKeyInfo& info, uint32_t attribute,
                                       const cIEventHeader& body) = 0;
    virtual void AddKeyCmdEventMapping(uint32_t key, tKeyModifier modifier, tKeyState state,
                                       uint32_t attribute, const cIEventHeader& body) = 0;
    // The first mapping of a state, phase and modifiers stays, with its scale.
    virtual void AddMouseAttribMapping(const tMouseInfo& info, uint32_t attribute) = 0;
    virtual void AddMouseAttribMapping(tMouseState state, tMouseAction action, tKeyModifier modifier,
                                       uint32_t attribute) = 0;
    virtual bool HandleKey(cIAbstractBehaviorType* target, uint32_t type, uint32_t word1, uint32_t word2,
                           uint32_t word3) = 0;
    virtual bool HandleMouse(cIAbstractBehaviorType* target, uint32_t type, uint32_t word1, uint32_t word2,
                             uint32_t word3) = 0;

protected:
    virtual ~cIInputDeviceMap() = default;
};

class cInputDeviceMap : public cIInputDeviceMap {
public:
    static constexpr uint32_t kCLSID = 0xBC168268;

    // A request attribute with a live copy of its body.
    class cEventContainer {
    public:
        cEventContainer(uint32_t attribute, const cIEventHeader& body);
        cEventContainer(const cEventContainer& other);
        cEventContainer& operator=(const cEventContainer&) = delete;
        ~cEventContainer();

        uint32_t Attribute() const { return mAttribute; }
        const cIEventHeader& Body() const {
            return *std::launder(reinterpret_cast<const cIEventHeader*>(mBody.get()));
        }

    private:
        uint32_t mAttribute;
        std::unique_ptr<unsigned char[]> mBody;
    };

    cInputDeviceMap() = default;
    ~cInputDeviceMap() override = default;
    cInputDeviceMap(const cInputDeviceMap&) = delete;
    cInputDeviceMap& operator=(const cInputDeviceMap&) = delete;

    // Answers kIID only (not 1).
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool DoMessage(const cVXMessage& message, cIAbstractBehaviorType* target) override;
    void AddKeyCmdEventMapping(const tKeyInfo& info, uint32_t attribute, const cIEventHeader& body) override;
    void AddKeyCmdEventMapping(uint32_t key, tKeyModifier modifier, tKeyState state, uint32_t attribute,
                               const cIEventHeader& body) override;
    void AddMouseAttribMapping(const tMouseInfo& info, uint32_t attribute) override;
    void AddMouseAttribMapping(tMouseState state, tMouseAction action, tKeyModifier modifier,
                               uint32_t attribute) override;
    bool HandleKey(cIAbstractBehaviorType* target, uint32_t type, uint32_t word1, uint32_t word2,
                   uint32_t word3) override;
    bool HandleMouse(cIAbstractBehaviorType* target, uint32_t type, uint32_t word1, uint32_t word2,
                     uint32_t word3) override;

    bool SendKeyEvent(cIAbstractBehaviorType* target, const tKeyInfo& info);
    // The exact mapping and the three wild-card forms; the answer is the exact mapping's.
    bool SendMouseEvent(cIAbstractBehaviorType* target, const tMouseInfo& info,
                        const nVXNumerics::cVector2i& position);
    bool SendMouseEventHelper(cIAbstractBehaviorType* target, const tMouseInfo& info,
                              const nVXNumerics::cVector2i& position);

private:
    bool Send(cIAbstractBehaviorType* target, uint32_t state, uint32_t action, uint32_t modifier, int32_t x,
              int32_t y);

    std::map<tKeyInfo, cEventContainer> mKeyMap;
    std::map<tMouseInfo, uint32_t> mMouseMap;
    uint32_t mMouseState = kMouseNoButton;
    uint32_t mMouseModifier = 0;
    int32_t mLastX = -1;
    int32_t mLastY = -1;
    int32_t mWheelTotal = 0;
    bool mLeftDown = false;
    bool mRightDown = false;
    bool mMiddleDown = false;
    uint32_t mRefCount = 0;
};

} // namespace nVXEvent

cIVXUnknown* VXCOM_CreatecInputDeviceMap();
uint32_t VXCOM_cInputDeviceMapCLSID();
