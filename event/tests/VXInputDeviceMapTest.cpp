/*
 * Feeds raw key, mouse and wheel messages to an input device map and checks which requests reach
 * the target, in what order and with which body. The fixture owns one map and one recording
 * target; Send passes a message through the map, and Take hands over the requests recorded since
 * the previous Take. Mouse attributes encode state and phase as a number, so an expected entry
 * such as "33 (12,24)" shows which mapping fired and at which position. The map remembers the
 * current gesture between messages, so the order of the sends within a test matters.
 */
#include "event/VXInputDeviceMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event/tests/VXEventTestSupport.h"
#include "testing/VXQueryInterfaceCases.h"

using namespace nVXEvent;
using M = cIInputDeviceMap;
using vx::testing::EventTrace;

namespace {

// Records every request with the position its body carries (or the key body's value).
class cInputTarget : public cAbstractBehaviorTypeT<cIAbstractBehaviorType, cRefSingleThreaded> {
public:
    bool HandleRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) override {
        std::string entry = std::to_string(attribute);
        // The type id is compared before the cast, because the header alone does not say which
        // body follows.
        if (body.TypeID() == cVector2iEvent::kTypeID) {
            const auto& position = static_cast<const cVector2iEvent&>(body).value;
            entry += " (" + std::to_string(position[0]) + "," + std::to_string(position[1]) + ")";
        } else if (body.TypeID() == cScalarEventUint32::kTypeID) {
            entry += " =" + std::to_string(static_cast<const cScalarEventUint32&>(body).value);
        }
        // Leaves a mark only for a nonzero index, so an unexpected index makes the comparison of
        // the trace fail.
        entry += index == 0 ? "" : " index";
        requests.push_back(entry);
        return answer;
    }

    EventTrace requests;
    bool answer = true;
};

// Mouse mapping attributes: state * 10 + action, plus 100 for the wild-card forms.
uint32_t Attr(uint32_t state, uint32_t action) {
    // State 3 in phase 2 gives 32 and state 0 in phase 1 gives 1. The phases stay below 10, so two
    // pairs never share a number.
    return state * 10 + action;
}

cVXMessage Message(uint32_t type, uint32_t word1, uint32_t word2, uint32_t word3) {
    cVXMessage message;
    message.mType = type;
    message.mData1 = word1;
    message.mData2 = word2;
    message.mData3 = word3;
    return message;
}

class cInputDeviceMapTest : public ::testing::Test {
protected:
    // The fixture holds one reference to each raw object and TearDown gives it back, so a test
    // must not release them itself.
    void SetUp() override {
        mTarget->AddRef();
        mMap->AddRef();
    }
    void TearDown() override {
        mMap->Release();
        mTarget->Release();
    }
    // Maps every state and phase without modifiers.
    void MapAllMouseStates(uint32_t modifier = M::kModNone) {
        // Relies on the state and phase enumerators being consecutive. The range takes in the
        // no-button and wheel states, whose entries appear as 31 to 33 and 41 to 43.
        for (uint32_t state = M::kMouseLeft; state <= M::kMouseLeftRight; ++state) {
            for (uint32_t action = M::kMouseBegin; action <= M::kMouseEnd; ++action) {
                mMap->AddMouseAttribMapping(M::tMouseInfo(state, action, modifier), Attr(state, action));
            }
        }
    }
    bool Send(uint32_t type, uint32_t word1, uint32_t word2, uint32_t word3) {
        return mMap->DoMessage(Message(type, word1, word2, word3), mTarget);
    }
    EventTrace Take() {
        // Copies and then clears, so each expectation sees only the requests of the sends just
        // before it.
        EventTrace requests = mTarget->requests;
        mTarget->requests.clear();
        return requests;
    }

    cInputTarget* mTarget = new cInputTarget();
    cInputDeviceMap* mMap = new cInputDeviceMap();
};

} // namespace

TEST_F(cInputDeviceMapTest, AnswersOnlyItsOwnInterface) {
    vx::testing::ExpectQueryInterface(static_cast<cIInputDeviceMap*>(mMap),
                                      static_cast<cIInputDeviceMap*>(mMap),
                                      {
                                          {"map", 0x9C168262, true, true},
                                          {"unknown", 1, true, false},
                                          {"null out", 0x9C168262, false, false},
                                      });
}

TEST_F(cInputDeviceMapTest, KeyMessagesSendTheirStates) {
    mMap->AddKeyCmdEventMapping(65, M::kModNone, M::kKeyPressed, 1, cScalarEventUint32(11));
    mMap->AddKeyCmdEventMapping(65, M::kModNone, M::kKeyDown, 2, cScalarEventUint32(12));
    mMap->AddKeyCmdEventMapping(65, M::kModNone, M::kKeyReleased, 3, cScalarEventUint32(13));
    // A second mapping of the same key, modifiers and state is dropped.
    mMap->AddKeyCmdEventMapping(65, M::kModNone, M::kKeyDown, 9, cScalarEventUint32(99));
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t flags;
        uint32_t count;
        bool handled;
        EventTrace requests;
    };
    // A key-down with count 1 sends the pressed mapping and then the down mapping, while count 3
    // is a repeat and sends only down. The previous-state flag neither makes the message a repeat
    // nor counts as a modifier, so the mappings without modifiers still match.
    const Case cases[] = {
        {"down, first", 5, 0, 1, true, {"1 =11", "2 =12"}},
        {"down, repeated", 5, 0, 3, true, {"2 =12"}},
        {"down, previous key state", 5, M::kPreviousKeyState, 1, true, {"1 =11", "2 =12"}},
        {"up", 6, 0, 1, true, {"3 =13"}},
        {"character", 4, 0, 1, false, {}},
        {"other modifiers", 5, M::kModShift, 1, false, {}},
        {"not a key message", 3, 0, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(c.type, 65, c.flags, c.count), c.handled);
        EXPECT_EQ(Take(), c.requests);
    }
    // The mapping still matches, but DoMessage reports what the target answered, not whether a
    // mapping was found.
    mTarget->answer = false;
    EXPECT_FALSE(Send(5, 65, 0, 1));
}

TEST_F(cInputDeviceMapTest, KeysWithAMouseButtonHeldAreToldApartFromNeighbouringKeys) {
    // Key k with the left button (0x10) and key k + 1 with all three modifiers (7) once shared one sort key.
    mMap->AddKeyCmdEventMapping(40, static_cast<M::tKeyModifier>(0x10), M::kKeyDown, 1,
                                cScalarEventUint32(1));
    mMap->AddKeyCmdEventMapping(41, static_cast<M::tKeyModifier>(7), M::kKeyDown, 2, cScalarEventUint32(2));
    EXPECT_TRUE(Send(5, 41, 7, 2));
    EXPECT_EQ(Take(), (EventTrace{"2 =2"}));
    EXPECT_TRUE(Send(5, 40, 0x10, 2));
    EXPECT_EQ(Take(), (EventTrace{"1 =1"}));
    // Without the button bit the first key finds nothing.
    EXPECT_FALSE(Send(5, 40, 0, 2));
}

TEST_F(cInputDeviceMapTest, ADragBeginsOnTheFirstMoveWithTheButtonHeld) {
    MapAllMouseStates();
    // The press itself does not start the drag: the map stays in the no-button state and sends its
    // continue, 32.
    EXPECT_TRUE(Send(7, 10, 20, 0x100000));
    EXPECT_EQ(Take(), (EventTrace{"32 (10,20)"}));
    EXPECT_TRUE(Send(13, 12, 24, 0x100000));
    // The first move with the button held ends the no-button gesture (33) and begins the left one
    // (1), both at the new position.
    EXPECT_EQ(Take(), (EventTrace{"33 (12,24)", "1 (12,24)"}));
    EXPECT_TRUE(Send(13, 15, 25, 0x100000));
    EXPECT_EQ(Take(), (EventTrace{"2 (15,25)"}));
    // A move to the position already reported sends nothing and counts as unhandled.
    EXPECT_FALSE(Send(13, 15, 25, 0x100000));
    EXPECT_EQ(Take(), EventTrace{});
    EXPECT_TRUE(Send(10, 16, 26, 0));
    // The release switches at once, without waiting for a move: 3 ends the left drag and 31 begins
    // the no-button state.
    EXPECT_EQ(Take(), (EventTrace{"3 (16,26)", "31 (16,26)"}));
}

TEST_F(cInputDeviceMapTest, ASecondButtonSwitchesToTheTwoButtonState) {
    MapAllMouseStates();
    Send(7, 1, 1, 0x100000);
    Send(13, 2, 2, 0x100000);
    Take();
    EXPECT_TRUE(Send(8, 3, 3, 0x300000));
    // With a drag already running, a second button changes the state on its own press: 3 ends the
    // left state and 71 begins state 7, both at (3,3).
    EXPECT_EQ(Take(), (EventTrace{"3 (3,3)", "71 (3,3)"}));
}

TEST_F(cInputDeviceMapTest, AModifierChangeEndsAndBeginsTheGesture) {
    MapAllMouseStates();
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseNoButton, M::kMouseBegin, M::kModShift), 500);
    EXPECT_TRUE(Send(13, 5, 5, 0x10000));
    // The end goes to the mapping of the old modifiers (33) and the begin to the one of the new
    // modifiers (500), although the button state is the same.
    EXPECT_EQ(Take(), (EventTrace{"33 (5,5)", "500 (5,5)"}));
}

TEST_F(cInputDeviceMapTest, WheelMessagesBeginAtZeroAndAddUp) {
    MapAllMouseStates();
    Send(13, 30, 40, 0);
    Take();
    EXPECT_TRUE(Send(14, 31, 41, 120));
    // The no-button gesture ends at its own last position (30,40), not at the pointer position of
    // the wheel message. The wheel then begins at (0,0) and its first delta follows as a continue
    // within the same message.
    EXPECT_EQ(Take(), (EventTrace{"33 (30,40)", "41 (0,0)", "42 (0,120)"}));
    EXPECT_TRUE(Send(14, 31, 41, 120));
    EXPECT_EQ(Take(), (EventTrace{"42 (0,240)"}));
    // A negative delta sits in the low 16 bits.
    EXPECT_TRUE(Send(14, 31, 41, 0xFFC4));
    // 0xFFC4 read as a signed 16-bit number is -60, and 240 - 60 = 180.
    EXPECT_EQ(Take(), (EventTrace{"42 (0,180)"}));
    // Leaving the wheel ends it at the last wheel position.
    EXPECT_TRUE(Send(13, 32, 42, 0));
    EXPECT_EQ(Take(), (EventTrace{"43 (0,180)", "31 (32,42)"}));
}

TEST_F(cInputDeviceMapTest, AnUnhandledWheelBeginSendsNoContinue) {
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseWheel, M::kMouseContinue, M::kModNone), 42);
    // Only the continue phase is mapped here. As nobody handled the begin, the map must not go on
    // to the continue, although that mapping exists.
    EXPECT_FALSE(Send(14, 0, 0, 120));
    EXPECT_EQ(Take(), EventTrace{});
}

TEST_F(cInputDeviceMapTest, WildCardMappingsReceiveEveryPhaseOfTheirAction) {
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseLeft, M::kMouseContinue, M::kModNone), 2);
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseAnyState, M::kMouseContinue, M::kModAny), 100);
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseLeft, M::kMouseContinue, M::kModAny), 101);
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseAnyState, M::kMouseContinue, M::kModNone), 102);
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseAnyState, M::kMouseBegin, M::kModAny), 103);
    Send(13, 1, 1, 0x100000);
    // This move begins the left gesture, so only the wild card for the begin phase matches; the
    // continue mappings stay silent.
    EXPECT_EQ(Take(), (EventTrace{"103 (1,1)"}));
    mTarget->answer = false;
    EXPECT_FALSE(Send(13, 2, 2, 0x100000));
    // The exact mapping comes first and the wild cards follow. The target refuses each request,
    // yet all four are sent, so a refusal does not stop the remaining mappings.
    EXPECT_EQ(Take(), (EventTrace{"2 (2,2)", "100 (2,2)", "101 (2,2)", "102 (2,2)"}));
}

TEST_F(cInputDeviceMapTest, AScaledMappingTruncatesTowardZero) {
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseLeft, M::kMouseBegin, M::kModNone, 0.5f), 7);
    // The first mapping stays, with its scale.
    mMap->AddMouseAttribMapping(M::tMouseInfo(M::kMouseLeft, M::kMouseBegin, M::kModNone, 2.0f), 8);
    // The negative coordinate travels as an unsigned word and must be read back as signed. Scaled
    // by 0.5, 10 becomes 5 and -7 becomes -3.5, which is cut to -3; rounding down would give -4.
    EXPECT_TRUE(Send(13, static_cast<uint32_t>(10), static_cast<uint32_t>(-7), 0x100000));
    EXPECT_EQ(Take(), (EventTrace{"7 (5,-3)"}));
}

TEST_F(cInputDeviceMapTest, StoredKeyBodiesSurviveTheirSourceAndCopies) {
    {
        const cVector2iEvent body(nVXNumerics::cVector2i(3, 4));
        mMap->AddKeyCmdEventMapping(M::tKeyInfo(9, 0, M::kKeyReleased), 77, body);
    }
    // The source body went out of scope above, so the map can only answer from a copy of its own.
    EXPECT_TRUE(Send(6, 9, 0, 1));
    EXPECT_EQ(Take(), (EventTrace{"77 (3,4)"}));
    const cInputDeviceMap::cEventContainer container(5, cScalarEventUint32(6));
    const cInputDeviceMap::cEventContainer copy(container);
    EXPECT_EQ(copy.Attribute(), 5u);
    EXPECT_EQ(static_cast<const cScalarEventUint32&>(copy.Body()).value, 6u);
    // Equal values at different addresses show that the copy owns its body; a shared one would be
    // freed with the first container.
    EXPECT_NE(&copy.Body(), &container.Body());
}
