/*
 * Checks how a dialog treats keyboard messages when one of its children has a key equivalent, and
 * how ending the dialog ends its modal loop. Each test gets a new dialog under the main window,
 * with a child bound to Control+A that records its key-downs. The first test sends messages
 * straight into the dialog and then through the manager's keyboard routing, and compares the
 * child's record and the focus. The second posts a key before it enters the modal loop, so that
 * the dialog's script runs inside that loop.
 */
#include "ui/core/VXWinDlg.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/VXWindowProgram.h"

namespace {

// A child that records the key-downs it gets and answers them as told.
class KeyChild : public cVXWin {
public:
    explicit KeyChild(cIVXWinMgr* manager) : cVXWin(manager, manager->GetKeyboard()) {}
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override {
        keys.push_back({key, flags});
        return answer;
    }
    struct Key {
        uint32_t key;
        uint32_t flags;
    };
    std::vector<Key> keys;
    bool answer = true;
};

// A dialog whose idle script runs from a posted key, as the main loop would run it.
class ScriptDlg : public cVXWinDlg {
public:
    explicit ScriptDlg(cIVXWinMgr* manager) : cVXWinDlg(manager, manager->GetKeyboard()) {}
    bool DoMessage(cVXMessage& message) override {
        // Without a script this key also goes on to the real dialog, so the key equivalent test
        // sees the base class's handling unchanged.
        if (message.mType == kWinMsgKeyDown && message.mData1 == 0x7B && mScript) {
            mScript();
            return true;
        }
        return cVXWinDlg::DoMessage(message);
    }
    std::function<void()> mScript;
};

class VXWinDlg : public ::testing::Test {
protected:
    void SetUp() override {
        program = vx::testing::WindowProgram::Shared();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        manager = program->Manager();
        main = manager->GetMainWindow();
        dialog = new ScriptDlg(manager);
        dialog->SetArea(10, 10, 150, 110);
        ASSERT_TRUE(main->ChildAdd(dialog));
        child = new KeyChild(manager);
        child->SetArea(10, 10, 40, 30);
        child->SetKeyEquivalent(child->MakeKeyEquivalent(0x41, cIVXWin::kKeyFlagControl));
        ASSERT_TRUE(dialog->ChildAdd(child));
        // The program is shared between tests, so messages still queued are handled now rather
        // than in the middle of the test.
        vx::testing::WindowProgram::PumpHostQueue();
    }
    void TearDown() override {
        // A null manager means SetUp stopped before it made any window, so there is nothing to
        // destroy.
        if (manager != nullptr) {
            manager->DestroyWindow(child);
            manager->DestroyWindow(dialog);
        }
    }

    vx::testing::WindowProgram* program = nullptr;
    cVXWinMgrW32* manager = nullptr;
    cIVXWin* main = nullptr;
    cKJAutoRefCount<ScriptDlg> dialog;
    cKJAutoRefCount<KeyChild> child;
};

} // namespace

TEST_F(VXWinDlg, AKeyEquivalentGoesToItsChildAndReleasesAndCharactersStop) {
    void* out = nullptr;
    ASSERT_TRUE(dialog->QueryInterface(cIVXWinDlg::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXWinDlg*>(dialog.operator->()));
    // A successful query adds a reference, which is given back here.
    dialog->Release();

    manager->VXSetFocus(dialog);
    struct Case {
        const char* name;
        cVXMessage message;
        bool handled;
        // The number of key-downs the child must have recorded, which is 0 for a message the
        // dialog handles without passing it on.
        size_t childKeys;
    };
    const Case cases[] = {
        {"Control+A", {cIVXWin::kWinMsgKeyDown, 0x41, cIVXWin::kKeyFlagControl, 0}, true, 1},
        {"A alone", {cIVXWin::kWinMsgKeyDown, 0x41, 0, 0}, false, 0},
        {"Control+B", {cIVXWin::kWinMsgKeyDown, 0x42, cIVXWin::kKeyFlagControl, 0}, false, 0},
        {"a key up", {cIVXWin::kWinMsgKeyUp, 0x41, cIVXWin::kKeyFlagControl, 0}, true, 0},
        {"a character", {cIVXWin::kWinMsgCharacter, 'a', 0, 0}, true, 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        child->keys.clear();
        // A matching key equivalent moves the focus to the child, so the focus goes back to the
        // dialog before each delivery.
        manager->VXSetFocus(dialog);
        // DoMessage takes a reference it may write to, so each delivery works on its own copy of
        // the case.
        cVXMessage message = entry.message;
        EXPECT_EQ(dialog->DoMessage(message), entry.handled);
        ASSERT_EQ(child->keys.size(), entry.childKeys);
        if (entry.childKeys != 0) {
            EXPECT_EQ(child->keys[0].key, 0x41u);
            EXPECT_EQ(child->keys[0].flags, uint32_t(cIVXWin::kKeyFlagControl));
            EXPECT_EQ(manager->VXGetFocus(), child.operator->());
        } else {
            EXPECT_EQ(manager->VXGetFocus(), dialog.operator->());
        }
        // The same through the manager's key routing to the focused dialog.
        child->keys.clear();
        manager->VXSetFocus(dialog);
        message = entry.message;
        manager->ProcessKeyboardMessage(message);
        EXPECT_EQ(child->keys.size(), entry.childKeys);
    }
    // The child's answer is the dialog's.
    child->answer = false;
    cVXMessage message{cIVXWin::kWinMsgKeyDown, 0x41, cIVXWin::kKeyFlagControl, 0};
    EXPECT_FALSE(dialog->DoMessage(message));
}

// VXEndDialog goes through the real host queue and ends the dialog's modal loop with its code.
TEST_F(VXWinDlg, EndDialogEndsItsModalLoopWithTheCode) {
    dialog->mScript = [&] { EXPECT_TRUE(dialog->VXEndDialog(5)); };
    manager->VXSetFocus(dialog);
    // DoModalWin returns only when the loop ends, so the key has to be in the queue first. The
    // loop then delivers it to the focused dialog, whose script ends the dialog with 5.
    ASSERT_TRUE(manager->VXWinMsgPost_Keyboard(cIVXWin::kWinMsgKeyDown, 0x7B, 0));
    EXPECT_EQ(manager->DoModalWin(dialog), 5);
}
