/*
 * Checks that the filter empties the name field when it gains the focus with the prompt still in
 * it, and that it does so at most once. The fixture builds an owner window with the filter
 * attached and adds edits that notify the owner when they gain the focus. Focus then drives the
 * whole path from the window manager through the edit to the filter, while one test calls
 * DoMessage directly. The filter reports through mPromptCleared, a flag that the fixture owns.
 */
#include "app/core/shared/JQFocusHandlerMessageFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinTextEdit.h"

// The focus filter on a real text edit of the program, whose focus notice reaches the owner's window, and
// the localized prompt of the sample's UI texts. It lives with the program's tests because the prompt comes
// from the application's text package.
namespace {

using nPendra::cFocusHandlerMessageFilter;
using nPendra::controllertest::UIControllerProgram;

constexpr const char* kPrompt = "Describe your project";

class JQFocusHandlerMessageFilter : public UIControllerProgram {
protected:
    void SetUp() override {
        UIControllerProgram::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The tests type kPrompt as a literal, so it has to equal the localized text.
        ASSERT_STREQ(cQVString(5, 10, 0x7F8760BB).ToChar(), kPrompt);
        mOwner = new cVXWin();
        mOwner->SetArea(0, 0, 200, 100);
        ASSERT_TRUE(controller->ChildAdd(mOwner));
        // The filter is given the address of the fixture's flag, so the flag has to outlive it.
        mFilter = new cFocusHandlerMessageFilter(&mPromptCleared);
        ASSERT_TRUE(mOwner->AddMessageFilter(mFilter));
        mOther = AddEdit(0x1505, "");
    }
    void TearDown() override {
        if (mOwner != nullptr) {
            // The filter is detached while the owner still exists, and both references are dropped
            // before the base class takes the program down.
            mOwner->RemoveMessageFilter(mFilter);
            controller->ChildDelete(mOwner);
        }
        mFilter = nullptr;
        mOwner = nullptr;
        UIControllerProgram::TearDown();
    }
    // The returned pointer is a plain one to a child of mOwner. Without the notify flag the owner
    // would hear nothing of the focus and the filter would never act.
    cVXWinTextEdit* AddEdit(uint32_t id, const char* text) {
        cVXWinTextEdit* edit = new cVXWinTextEdit();
        edit->SetID(id);
        edit->SetArea(0, 0, 180, 20);
        EXPECT_TRUE(mOwner->ChildAdd(edit));
        static_cast<cIVXWinTextEdit*>(edit)->SetFlag(int32_t(cVXWinTextEdit::kNotifyOnGainedFocus));
        edit->SetText(text, uint32_t(std::string(text).size()), false);
        return edit;
    }
    // Focus goes elsewhere and then to the edit, which tells its owner.
    void Focus(cVXWinTextEdit* edit) {
        // The edit must lose the focus first, or setting it would be no change. The controller
        // stands in when the edit is mOther itself.
        manager->VXSetFocus(
            mOther == edit
                ? static_cast<cIVXWin*>(controller.operator nPendra::controllertest::TestController*())
                : mOther);
        manager->VXSetFocus(edit);
    }
    static std::string Text(cVXWinTextEdit* edit) { return edit->GetText(); }

    bool mPromptCleared = false;
    cKJAutoRefCount<cVXWin> mOwner;
    cKJAutoRefCount<cFocusHandlerMessageFilter> mFilter;
    cVXWinTextEdit* mOther = nullptr;
};

TEST_F(JQFocusHandlerMessageFilter, ThePromptIsClearedTheFirstTimeTheNameGetsTheFocus) {
    cVXWinTextEdit* name = AddEdit(cFocusHandlerMessageFilter::kNameFieldID, kPrompt);
    Focus(name);
    EXPECT_EQ(Text(name), "");
    EXPECT_TRUE(mPromptCleared);
    // Once only: a prompt typed back stays.
    name->SetText(kPrompt, uint32_t(std::string(kPrompt).size()), false);
    Focus(name);
    EXPECT_EQ(Text(name), kPrompt);
}

TEST_F(JQFocusHandlerMessageFilter, UserTextIsKeptAndThePromptNeverClearedLater) {
    cVXWinTextEdit* name = AddEdit(cFocusHandlerMessageFilter::kNameFieldID, "Marigold");
    Focus(name);
    EXPECT_EQ(Text(name), "Marigold");
    // The first focus uses up the single chance even though nothing was cleared, so a prompt typed
    // later stays.
    EXPECT_TRUE(mPromptCleared);
    name->SetText(kPrompt, uint32_t(std::string(kPrompt).size()), false);
    Focus(name);
    EXPECT_EQ(Text(name), kPrompt);
}

TEST_F(JQFocusHandlerMessageFilter, OnlyTheNameFieldCountsAndNoMessageIsStopped) {
    cVXWinTextEdit* other = AddEdit(0x1506, kPrompt);
    Focus(other);
    EXPECT_EQ(Text(other), kPrompt);
    EXPECT_FALSE(mPromptCleared);
    cVXWinTextEdit* name = AddEdit(cFocusHandlerMessageFilter::kNameFieldID, kPrompt);
    // The sender travels as the address of its cIVXWinTextEdit interface, hence the cast before
    // the conversion to a number. Only the first message should clear the name; the others have no
    // sender, another type or another meaning.
    const cVXMessage messages[] = {
        {cVXWinTextEdit::kMsgFocusGained, reinterpret_cast<uintptr_t>(static_cast<cIVXWinTextEdit*>(name)), 0,
         0},
        {cVXWinTextEdit::kMsgFocusGained, 0, 0, 0},
        {cVXWinTextEdit::kMsgFocusLost, reinterpret_cast<uintptr_t>(static_cast<cIVXWinTextEdit*>(name)), 0,
         0},
        {cIVXWin::kWinMsgCommand, 0x287259F6, 0x1504, 0},
    };
    for (cVXMessage message : messages) {
        SCOPED_TRACE(message.mType);
        // False lets the message go on to the window, also for the one that the filter acts on.
        EXPECT_FALSE(mFilter->DoMessage(mOwner, message));
    }
    EXPECT_EQ(Text(name), "");
}

TEST_F(JQFocusHandlerMessageFilter, CountsPlainlyAndGoesBelowTwo) {
    bool flag = false;
    auto* filter = new cFocusHandlerMessageFilter(&flag);
    // A new filter starts at 0. Two AddRef calls and two successful queries bring it to 4, the
    // refused query adds nothing, and the four releases return 3, 2, 1 and 0.
    EXPECT_EQ(filter->AddRef(), 1u);
    EXPECT_EQ(filter->AddRef(), 2u);
    void* out = nullptr;
    ASSERT_TRUE(filter->QueryInterface(cIVXWinMessageFilter::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXWinMessageFilter*>(filter));
    ASSERT_TRUE(filter->QueryInterface(1, &out));
    EXPECT_FALSE(filter->QueryInterface(cIVXWin::kIID, &out));
    EXPECT_EQ(filter->Release(), 3u);
    EXPECT_EQ(filter->Release(), 2u);
    EXPECT_EQ(filter->Release(), 1u);
    EXPECT_EQ(filter->Release(), 0u) << "a count below 2 deletes it";
}

} // namespace
