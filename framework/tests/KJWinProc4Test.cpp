/*
 * Feeds hand-built messages to cKJWinProc4 and checks which handler each type reaches, with which
 * arguments and what answer. Messages go straight to DoWinProcMessage or through a
 * FakeGenericWindow, which records them and passes them to its attached procedure. A right press
 * that no handler takes turns into a context-menu message to the window, and an unhandled context
 * menu moves on to the parent. cRecordingProcedure logs its handler calls as text, so a table of
 * messages can be compared with expected strings.
 */
#include "framework/KJWinProc4.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tests/KJWinProcTestSupport.h"

namespace {

using vx::testing::FakeGenericWindow;

// Data words left out are zero, so a test names only those its message needs.
cVXMessage Message(uint32_t type, uintptr_t data1 = 0, uintptr_t data2 = 0, uintptr_t data3 = 0) {
    cVXMessage message;
    message.mType = type;
    message.mData1 = data1;
    message.mData2 = data2;
    message.mData3 = data3;
    return message;
}

// Windows live on the stack here; their counts never reach the last release.
class KJWinProc4 : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake window deletes itself when released at a count of 1 or less. This extra
        // reference keeps a balanced AddRef and Release in the tested code between 1 and 2, away
        // from deleting a stack object.
        mWindow.AddRef();
        mParent.AddRef();
        // The id and the screen origin come back in the context-menu messages: the origin is added
        // to the mouse position and the id travels as the third data word.
        mWindow.mId = 41;
        mWindow.mScreenX = 100;
        mWindow.mScreenY = 200;
    }

    FakeGenericWindow mWindow;
    FakeGenericWindow mParent;
};

TEST_F(KJWinProc4, AProcedureThatOverridesNothingHandlesOnlyItsOwnLifeAndRightPresses) {
    // The rectangle messages carry an address that the procedure passes on as a cKJRect reference,
    // so the buffer is aligned for int32_t.
    alignas(int32_t) unsigned char rectangle[16] = {};
    struct Case {
        const char* name;
        cVXMessage message;
        bool handled;
    };
    // Five entries expect true: the right press, init, shutdown, attach and detach. The right
    // press counts as handled because a context menu is sent in its place, even though this window
    // has no procedure and answers that message with false.
    const Case cases[] = {
        {"command", Message(3), false},
        {"character", Message(4), false},
        {"key down", Message(5), false},
        {"key up", Message(6), false},
        {"left down", Message(7, 1, 2), false},
        {"right down", Message(8, 1, 2), true},
        {"left up", Message(10), false},
        {"right up", Message(11), false},
        {"move", Message(13), false},
        {"capture", Message(18), false},
        {"enter", Message(19), false},
        {"exit", Message(20), false},
        {"tick", Message(28), false},
        {"user init", Message(0xA2BF8AD0), true},
        {"user shutdown", Message(0xA2BF8AD1), true},
        {"min max info", Message(0xA2BF8AD2, reinterpret_cast<uintptr_t>(rectangle)), false},
        {"area changed", Message(0xA2BF8AD3, reinterpret_cast<uintptr_t>(rectangle)), false},
        {"attach", Message(0xA2BF8AD5), true},
        {"detach", Message(0xA2BF8AD6), true},
        {"unknown", Message(0xA2BF8AD4), false},
        {"none", Message(0), false},
    };
    auto* procedure = new cKJWinProc4;
    procedure->AddRef();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DoWinProcMessage takes a message it may change, so each case works on a copy of the
        // const table entry.
        cVXMessage message = c.message;
        EXPECT_EQ(procedure->DoWinProcMessage(&mWindow, message), c.handled);
    }
    EXPECT_FALSE(procedure->DoWinMsg(&mWindow, 3, 0, 0, 0));
    // An answer of 0 shows that none of the messages, attach included, left an extra reference on
    // the procedure.
    EXPECT_EQ(procedure->Release(), 0u);
}

TEST_F(KJWinProc4, AnUnhandledRightPressSendsTheContextMenuMessageToTheWindow) {
    cKJWinProc4 procedure;
    // The x of -5 arrives as the unsigned 32-bit value 0xFFFFFFFB, as a position left of the
    // window's edge would.
    cVXMessage press = Message(8, static_cast<uint32_t>(-5), 7, 0x00030000);
    EXPECT_TRUE(procedure.DoWinProcMessage(&mWindow, press));
    ASSERT_EQ(mWindow.mMessages.size(), 1u);
    const cVXMessage& sent = mWindow.mMessages[0];
    EXPECT_EQ(sent.mType, 0x67D46195u);
    // Read back as a signed 32-bit value: -5 + 100 = 95. The y is 7 + 200 = 207. The third word
    // now holds the window's id in place of the mouse flags.
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(sent.mData1)), 95);
    EXPECT_EQ(sent.mData2, 207u);
    EXPECT_EQ(sent.mData3, 41u);
}

TEST_F(KJWinProc4, AnUnhandledContextMenuGoesToTheParentUnlessTheWindowKeepsIt) {
    cKJWinProc4 procedure;
    cVXMessage menu = Message(0x67D46195, 1, 2, 41);
    // No parent: nobody handles it.
    EXPECT_FALSE(procedure.DoWinProcMessage(&mWindow, menu));

    // The parent has no procedure yet, so it records the message and answers false, and that false
    // is what the child's procedure returns.
    mWindow.mParent = &mParent;
    EXPECT_FALSE(procedure.DoWinProcMessage(&mWindow, menu)) << "the parent's answer";
    ASSERT_EQ(mParent.mMessages.size(), 1u);
    // Forwarding changes nothing: the parent sees the same position and still the child's id, 41.
    EXPECT_EQ(mParent.mMessages[0], menu);

    // The parent's procedure handles it: that answer comes back.
    class cHandlesMenus : public cKJWinProc4 {
        bool onContextMenu(cIVXWin*, cVXMessage&) override { return true; }
    };
    // The parent's counted pointer keeps this procedure alive; setting nullptr afterwards drops
    // that reference.
    mParent.SetWinProc(new cHandlesMenus);
    EXPECT_TRUE(procedure.DoWinProcMessage(&mWindow, menu));
    mParent.SetWinProc(nullptr);

    mParent.mMessages.clear();
    // With this flag set the window answers true by itself, and the parent hears nothing although
    // it is still linked.
    mWindow.mFlags = 0x1000;
    EXPECT_TRUE(procedure.DoWinProcMessage(&mWindow, menu));
    EXPECT_TRUE(mParent.mMessages.empty());
}

// The press reaches the window's own procedure as a context-menu message, which, unhandled, travels on
// to the parent.
TEST_F(KJWinProc4, TheWindowsOwnProcedureReceivesTheContextMenu) {
    mWindow.mParent = &mParent;
    mWindow.SetWinProc(new cKJWinProc4);
    cVXMessage press = Message(8, 3, 4);
    // The procedure is entered twice. The press makes it send a context menu to the window, the
    // window hands that to the same procedure, and the unhandled menu goes to the parent.
    EXPECT_TRUE(mWindow.Procedure()->DoWinProcMessage(&mWindow, press));
    ASSERT_EQ(mParent.mMessages.size(), 1u);
    // 3 + 100 = 103 and 4 + 200 = 204: the position is converted to screen coordinates once, at
    // the press, and not again on the way to the parent.
    EXPECT_EQ(mParent.mMessages[0], Message(0x67D46195, 103, 204, 41));
    mWindow.SetWinProc(nullptr);
}

// A procedure that handles everything and records what each handler was given.
class cRecordingProcedure : public cKJWinProc4 {
public:
    // One string per handler call, the handler's short name followed by its values, in call order.
    std::vector<std::string> mCalls;

    bool onAttach(cIVXWin*, cVXMessage& message) override { return Note("attach", message.mType); }
    bool onDetach(cIVXWin*, cVXMessage& message) override { return Note("detach", message.mType); }
    // The rectangle handlers log the address, not the contents, which proves that the handler gets
    // the message's own rectangle and not a copy.
    bool onUserAreaChanged(cIVXWin*, const cKJRect& area) override { return Note("area", Address(&area)); }
    bool onUserGetMinMaxInfo(cIVXWin*, cKJRect& area) override { return Note("minmax", Address(&area)); }
    bool onUserInit(cIVXWin*, cVXMessage& message) override { return Note("init", message.mType); }
    bool onUserShutdown(cIVXWin*, cVXMessage& message) override { return Note("shutdown", message.mType); }
    bool onCaptureChanged(cIVXWin*, cIVXWin* other) override { return Note("capture", Address(other)); }
    bool onCommand(cIVXWin*, cVXMessage& message) override { return Note("command", message.mData1); }
    bool onContextMenu(cIVXWin*, cVXMessage& message) override { return Note("menu", message.mData1); }
    bool onKeyDown(cIVXWin*, cVXMessage& message) override { return Note("keydown", message.mData1); }
    bool onKeyUp(cIVXWin*, cVXMessage& message) override { return Note("keyup", message.mData1); }
    bool onMouseDownL(cIVXWin*, int32_t x, int32_t y, uint32_t flags) override { return Mouse("downL", x, y, flags); }
    bool onMouseDownR(cIVXWin*, int32_t x, int32_t y, uint32_t flags) override { return Mouse("downR", x, y, flags); }
    bool onMouseMove(cIVXWin*, int32_t x, int32_t y, uint32_t flags) override { return Mouse("move", x, y, flags); }
    bool onMouseUpL(cIVXWin*, int32_t x, int32_t y, uint32_t flags) override { return Mouse("upL", x, y, flags); }
    bool onMouseUpR(cIVXWin*, int32_t x, int32_t y, uint32_t flags) override { return Mouse("upR", x, y, flags); }
    bool onMouseEnter(cIVXWin*, cIVXWin* other) override { return Note("enter", Address(other)); }
    bool onMouseExit(cIVXWin*, cIVXWin* other) override { return Note("exit", Address(other)); }
    bool onTick(cIVXWin*) override { return Note("tick", 0); }

    static uintptr_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

private:
    // Answering true marks the message as handled, which keeps the default follow-up, such as the
    // context menu after a right press, from running.
    bool Note(const char* name, uintptr_t value) {
        mCalls.push_back(std::string(name) + " " + std::to_string(value));
        return true;
    }
    bool Mouse(const char* name, int32_t x, int32_t y, uint32_t flags) {
        mCalls.push_back(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(flags));
        return true;
    }
};

TEST_F(KJWinProc4, EachMessageReachesItsHandlerWithItsArguments) {
    alignas(int32_t) unsigned char rectangle[16] = {};
    const uintptr_t rect = reinterpret_cast<uintptr_t>(rectangle);
    // The message carries the address of the cIVXWin part. In an object with several bases that
    // can differ from the object's own address, so the cast has to come before the conversion to
    // an integer.
    const uintptr_t other = reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(&mParent));
    // 0xFFFFFFFE, widened without sign. Where uintptr_t has 64 bits, a handler sees -2 only if the
    // value is first cut back to 32 bits.
    const uintptr_t minusTwo = static_cast<uint32_t>(-2);
    struct Case {
        cVXMessage message;
        std::string call;
    };
    // Mouse flags are the upper half of the third word's low 32 bits: 0x0005FFFF gives 5 and
    // 0xFFFF0000 gives 65535, not -1. The filled lower half in the first of these shows that it is
    // dropped.
    const Case cases[] = {
        {Message(3, 9), "command 9"},
        {Message(5, 65), "keydown 65"},
        {Message(6, 66), "keyup 66"},
        {Message(7, minusTwo, 3, 0x0005FFFF), "downL -2 3 5"},
        {Message(8, 4, minusTwo, 0xFFFF0000), "downR 4 -2 65535"},
        {Message(10, 1, 2, 0x00010000), "upL 1 2 1"},
        {Message(11, 1, 2), "upR 1 2 0"},
        {Message(13, 30, 40, 0x00020000), "move 30 40 2"},
        {Message(18, other), "capture " + std::to_string(other)},
        {Message(19, other), "enter " + std::to_string(other)},
        {Message(20, other), "exit " + std::to_string(other)},
        {Message(28), "tick 0"},
        {Message(0x67D46195, 12), "menu 12"},
        {Message(0xA2BF8AD0), "init " + std::to_string(0xA2BF8AD0u)},
        {Message(0xA2BF8AD1), "shutdown " + std::to_string(0xA2BF8AD1u)},
        {Message(0xA2BF8AD2, rect), "minmax " + std::to_string(rect)},
        {Message(0xA2BF8AD3, rect), "area " + std::to_string(rect)},
        {Message(0xA2BF8AD5), "attach " + std::to_string(0xA2BF8AD5u)},
        {Message(0xA2BF8AD6), "detach " + std::to_string(0xA2BF8AD6u)},
    };
    cRecordingProcedure procedure;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        procedure.mCalls.clear();
        cVXMessage message = c.message;
        EXPECT_TRUE(procedure.DoWinProcMessage(&mWindow, message));
        // Comparing the whole list also proves that no second handler ran for the same message.
        EXPECT_EQ(procedure.mCalls, std::vector<std::string>{c.call});
    }
    // A handled right press sends nothing; a rectangle message without a rectangle calls nothing.
    EXPECT_TRUE(mWindow.mMessages.empty());
    procedure.mCalls.clear();
    // The recording handlers always answer true, so a false here can only mean that they were not
    // called.
    cVXMessage noArea = Message(0xA2BF8AD3, 0);
    EXPECT_FALSE(procedure.DoWinProcMessage(&mWindow, noArea));
    cVXMessage noMinMax = Message(0xA2BF8AD2, 0);
    EXPECT_FALSE(procedure.DoWinProcMessage(&mWindow, noMinMax));
    EXPECT_TRUE(procedure.mCalls.empty());
}

TEST_F(KJWinProc4, CountsItsReferencesAndAnswersItsInterfaces) {
    auto* procedure = new cKJWinProc4;
    void* out = nullptr;
    // Each granted query adds a reference, giving 1 and then 2, and the two refusals add none.
    // That is why AddRef below answers 3 and three releases are needed.
    ASSERT_TRUE(procedure->QueryInterface(0x22E85D8E, &out));
    EXPECT_EQ(out, static_cast<cIVXWinProc*>(procedure));
    ASSERT_TRUE(procedure->QueryInterface(1, &out));
    EXPECT_FALSE(procedure->QueryInterface(0x5386D516, &out));
    EXPECT_FALSE(procedure->QueryInterface(1, nullptr));
    EXPECT_EQ(procedure->AddRef(), 3u);
    EXPECT_EQ(procedure->Release(), 2u);
    EXPECT_EQ(procedure->Release(), 1u);
    EXPECT_EQ(procedure->Release(), 0u);
}

TEST_F(KJWinProc4, SendMsgAsksTheWindow) {
    // A null window is answered with false instead of being called.
    EXPECT_FALSE(nKJWin::SendMsg(nullptr, Message(3)));
    mWindow.SetWinProc(new cRecordingProcedure);
    EXPECT_TRUE(nKJWin::SendMsg(&mWindow, Message(3, 5)));
    ASSERT_EQ(mWindow.mMessages.size(), 1u);
    EXPECT_EQ(mWindow.mMessages[0], Message(3, 5));
    mWindow.SetWinProc(nullptr);
    // The answer comes from the window's procedure, so the message that was handled a moment ago
    // is now unhandled.
    EXPECT_FALSE(nKJWin::SendMsg(&mWindow, Message(3, 5)));
}

} // namespace
