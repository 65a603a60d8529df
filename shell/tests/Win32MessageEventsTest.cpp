/*
 * Checks the path of a host event on its way to becoming a message. The message loop takes an
 * event from the source, narrows the global event switches to the caller's filter and offers the
 * event to the installed handlers. A handler that returns true ends the event's journey. The tests
 * install handlers that record what they see during that time, and then check that the switches
 * are back. The translator and the choice of event source are checked on their own.
 */
#include "shell/Win32MessageEvents.h"

#include "shell/tests/Win32MessageTestSupport.h"

using vx::host::Event;
using vx::host::EventKind;
using vx::testing::MessageLoopTest;

namespace {

struct Switches {
    bool mouseMoved;
    bool modifierKeys;
    bool updates;
    uint16_t mask;
};

Switches sSeen;
std::vector<int> sOrder;

// Copies the switches while the event is being handled, the only time the narrowed values can be
// seen. Returning true takes the event.
bool RecordSwitches(const Event&, void*) {
    sSeen = Switches{KRN::mGenerateMouseMovedEvents, KRN::mGenerateModifierKeyEvents,
                     KRN::mGenerateUpdateEvents, KRN::mEventMask};
    return true;
}

// Records its number and takes the event when its context says so.
struct Recorder {
    int number;
    bool takes;
};

bool RecordOrder(const Event&, void* context) {
    const auto* recorder = static_cast<const Recorder*>(context);
    sOrder.push_back(recorder->number);
    return recorder->takes;
}

// An event that is not a key-down, so the test translator below refuses it.
Event AnyEvent() {
    Event event;
    event.kind = EventKind::kWindowExposed;
    return event;
}

} // namespace

using Win32MessageEvents = MessageLoopTest;

TEST_F(Win32MessageEvents, SwitchesFollowTheFilterDuringOneEvent) {
    struct Case {
        const char* name;
        UINT min;
        UINT max;
        Switches seen;
    };
    // A filter of 0 to 0 lets everything through. 0xFFBF is 0xFFFF without bit 0x0040, which goes
    // off in the rows whose range leaves out WM_PAINT. Modifier keys stay on for any key range
    // here, even key-up alone.
    const Case kCases[] = {
        {"everything", 0, 0, {true, true, true, 0xFFFF}},
        {"keys only", WM_KEYFIRST, WM_KEYLAST, {false, true, false, 0xFFBF}},
        {"key-up alone keeps modifier keys", WM_KEYUP, WM_KEYUP, {false, true, false, 0xFFBF}},
        {"mouse only", WM_MOUSEFIRST, WM_MOUSELAST, {true, false, false, 0xFFBF}},
        {"paint only", WM_PAINT, WM_PAINT, {false, false, true, 0xFFFF}},
    };
    KRN::InstallEventHandler(&RecordSwitches, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The handler runs only when the loop finds an event, so one is pushed before each peek.
        mSource.Push(AnyEvent());
        tagMSG msg;
        PeekMessageA(&msg, nullptr, c.min, c.max, PM_REMOVE);
        EXPECT_EQ(sSeen.mouseMoved, c.seen.mouseMoved);
        EXPECT_EQ(sSeen.modifierKeys, c.seen.modifierKeys);
        EXPECT_EQ(sSeen.updates, c.seen.updates);
        EXPECT_EQ(sSeen.mask, c.seen.mask);
        EXPECT_TRUE(KRN::mGenerateMouseMovedEvents && KRN::mGenerateModifierKeyEvents &&
                    KRN::mGenerateUpdateEvents);
        EXPECT_EQ(KRN::mEventMask, 0xFFFF) << "restored after the event";
    }
    KRN::RemoveEventHandler(&RecordSwitches, nullptr);
}

TEST_F(Win32MessageEvents, SwitchedOffStaysOff) {
    KRN::InstallEventHandler(&RecordSwitches, nullptr);
    // The filter may switch things off but never on: with everything let through, the switch stays
    // off. Afterwards the earlier value comes back, and not simply true.
    KRN::mGenerateMouseMovedEvents = false;
    mSource.Push(AnyEvent());
    tagMSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_FALSE(sSeen.mouseMoved);
    EXPECT_FALSE(KRN::mGenerateMouseMovedEvents);
    // The switch is global, and other tests count on it being on.
    KRN::mGenerateMouseMovedEvents = true;
    KRN::RemoveEventHandler(&RecordSwitches, nullptr);
}

TEST_F(Win32MessageEvents, NewestHandlerIsAskedFirst) {
    Recorder older{1, false};
    Recorder newer{2, false};
    Recorder taker{3, true};
    // A handler is known by its function and context together, so one function with three contexts
    // makes three handlers.
    KRN::InstallEventHandler(&RecordOrder, &older);
    KRN::InstallEventHandler(&RecordOrder, &newer);
    // The repeated install adds no second entry, so the single removal further down is enough to
    // leave the list empty.
    KRN::InstallEventHandler(&RecordOrder, &newer);
    sOrder.clear();
    // Nobody takes the event, so both handlers are asked and the result is false.
    EXPECT_FALSE(KRN::DispatchEvent(AnyEvent()));
    EXPECT_EQ(sOrder, (std::vector<int>{2, 1})) << "a handler installed twice is asked once";

    KRN::InstallEventHandler(&RecordOrder, &taker);
    sOrder.clear();
    EXPECT_TRUE(KRN::DispatchEvent(AnyEvent()));
    EXPECT_EQ(sOrder, (std::vector<int>{3})) << "a taken event goes no further";

    EXPECT_TRUE(KRN::RemoveEventHandler(&RecordOrder, &taker));
    // The pair is already gone, so there is nothing left to remove.
    EXPECT_FALSE(KRN::RemoveEventHandler(&RecordOrder, &taker));
    EXPECT_TRUE(KRN::RemoveEventHandler(&RecordOrder, &older));
    EXPECT_TRUE(KRN::RemoveEventHandler(&RecordOrder, &newer));
    EXPECT_FALSE(KRN::DispatchEvent(AnyEvent()));
}

TEST_F(Win32MessageEvents, TranslationFillsTheRecordOnlyOnSuccess) {
    // 0xBEEF marks the record, so any write during a failed translation would show.
    tagMSG msg = Message(nullptr, 0xBEEF);
    EXPECT_FALSE(KRN::TranslateEvent(AnyEvent(), &msg)) << "no translator";
    // The translator reports false before it touches the record, and fills in the message only for
    // a key-down.
    KRN::SetEventTranslator([](const Event& event, tagMSG* out) {
        if (event.kind != EventKind::kKeyDown)
            return false;
        out->message = WM_KEYDOWN;
        return true;
    });
    EXPECT_FALSE(KRN::TranslateEvent(AnyEvent(), &msg));
    EXPECT_EQ(msg.message, 0xBEEFu);
    Event key;
    key.kind = EventKind::kKeyDown;
    EXPECT_TRUE(KRN::TranslateEvent(key, &msg));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
}

TEST_F(Win32MessageEvents, WithoutSourceTheLoopRunsOnTheBuiltInOne) {
    // Null does not leave the shell without a source: GetEventSource then returns its own built-in
    // one.
    KRN::SetEventSource(nullptr);
    vx::host::EventSource& builtIn = KRN::GetEventSource();
    EXPECT_NE(&builtIn, &mSource);
    // The quit is posted first because GetMessageA waits for a message. It answers a quit with
    // FALSE, so the call returns at once.
    PostQuitMessage(0);
    tagMSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
}
