#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/tests/program/JQDialogFieldTestSupport.h"
#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "app/screens/upload/JQLoginBox.h"
#include "framework/VXCOM.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra::screenstest {
namespace {

using namespace dialogtest;

constexpr uint32_t kName = cJQLoginBox::kScreenNameFieldID;
constexpr uint32_t kPassword = cJQLoginBox::kPasswordFieldID;
// No button: the key ends the dialog.
constexpr uint32_t kNoButton = 0;
std::string Text(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

class LoginBoxTest : public PackageKivoTest {
protected:
    // A login box made by its class id, as the web service would make it.
    cKJAutoRefCount<cIQVLoginBox> Create() {
        cKJAutoRefCount<cIQVLoginBox> box;
        EXPECT_TRUE(VXCOM()->GetClassObject(0xCD22FE2F, cIQVLoginBox::kIID, box.AsPPVoidParam()));
        return box;
    }
};

TEST_F(LoginBoxTest, ByClassIdItShowsTheNameAndReportsWhatWasTyped) {
    cKJAutoRefCount<cIQVLoginBox> box = Create();
    ASSERT_NE(box, nullptr);
    cKJAutoRefCount<cIVXWinProc> procedure;
    ASSERT_TRUE(box->QueryInterface(cIVXWinProc::kIID, procedure.AsPPVoidParam()));
    cKJAutoRefCount<cIQVLoginBox> again;
    EXPECT_TRUE(procedure->QueryInterface(1, again.AsPPVoidParam()));
    EXPECT_EQ(static_cast<cIQVLoginBox*>(again), static_cast<cIQVLoginBox*>(box));
    void* other = nullptr;
    EXPECT_FALSE(box->QueryInterface(0x6CBC9FE1, &other));
    EXPECT_EQ(other, nullptr);
    auto* object = static_cast<cJQLoginBox*>(static_cast<cIVXWinProc*>(procedure));

    // Without a control-set pointer nothing is loaded.
    EXPECT_FALSE(object->InitLogin(nullptr, nullptr, nullptr));
    EXPECT_EQ(box->GetLoginOutcome(), 2);
    EXPECT_EQ(object->DialogWindow(), nullptr);

    cIVXScriptableControlSet* controls = nullptr;
    ASSERT_TRUE(box->InitLogin(controls, cKJString("kim"), cKJString("")));
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(box->GetLoginOutcome(), 2);
    cIVXWin* dialog = object->DialogWindow();
    ASSERT_NE(dialog, nullptr);
    cIVXWin* main = manager->GetMainWindow();
    EXPECT_EQ(dialog->GetParentWin(), main);
    EXPECT_EQ(dialog->GetID(), 0x20000u);
    EXPECT_EQ(dialog->GetArea().left, (main->GetW() - dialog->GetW()) / 2);
    EXPECT_EQ(dialog->GetArea().top, (main->GetH() - dialog->GetH()) / 2);
    EXPECT_EQ(FieldText(dialog, kName), "kim");
    EXPECT_EQ(FieldText(dialog, kPassword), "Password") << "an empty password leaves the script's text";
    EXPECT_FALSE(dialog->IsVisible());

    // The first focus empties each field once; Tab moves between them; Return confirms.
    std::vector<std::string> seen;
    std::vector<uint32_t> focus;
    bool clipboard = true;
    DialogAnswers typed(
        {tAnswer{kNoButton, [&](cIVXWin* window) {
                     Focus(window, kName);
                     seen.push_back(FieldText(window, kName));
                     SetText(window, kName, "kim2");
                     Key(kTab);
                     focus.push_back(FocusId());
                     seen.push_back(FieldText(window, kPassword));
                     clipboard = Edit(window, kPassword)->IsFlagSet(cIVXWinTextEdit::kEnableClipboard);
                     SetText(window, kPassword, "pw");
                     Key(kTab);
                     focus.push_back(FocusId());
                     seen.push_back(FieldText(window, kName));
                     Key(kReturn);
                 }}});
    EXPECT_EQ(box->DoModal(), 1);
    EXPECT_EQ(box->GetLoginOutcome(), 0);
    EXPECT_EQ(Text(box->GetScreenName()), "kim2");
    EXPECT_EQ(Text(box->GetPassword()), "pw");
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", "kim2"}));
    EXPECT_EQ(focus, (std::vector<uint32_t>{kPassword, kName}));
    EXPECT_FALSE(clipboard) << "the password cannot be copied";
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_EQ(dialog->GetParentWin(), main) << "kept, hidden, while the box lives";

    // Escape and the two buttons; the fields are not emptied a second time.
    struct Case {
        const char* name;
        uint32_t button;
        uint32_t key;
        int32_t outcome;
    };
    const Case cases[] = {
        {"Escape", kNoButton, kEscape, 1},
        {"Cancel", cJQLoginBox::kCancelButtonID, 0, 1},
        {"OK", cJQLoginBox::kOKButtonID, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name;
        DialogAnswers answers({tAnswer{c.button, [&](cIVXWin* window) {
                                           Focus(window, kName);
                                           name = FieldText(window, kName);
                                           if (c.key != 0) {
                                               Key(c.key);
                                           }
                                       }}});
        EXPECT_EQ(box->DoModal(), 1);
        EXPECT_EQ(box->GetLoginOutcome(), c.outcome);
        EXPECT_EQ(name, "kim2");
        EXPECT_EQ(answers.unexpected, 0u);
    }
    procedure = nullptr;
    again = nullptr;
    box = nullptr;
    EXPECT_EQ(dialog->GetParentWin(), main) << "the caller's control set keeps the windows";
    controls->Release();
    EXPECT_EQ(main->GetChildWindowFromID(0x20000), nullptr) << "taken down with the control set";
}

TEST_F(LoginBoxTest, ThePasswordCannotBeCopiedWithOrWithoutThePasswordFont) {
    cIVXWinCtrlMgr* controls = KJ::WCM();
    ASSERT_NE(controls, nullptr);
    cIVXFont* dotFont = controls->SystemFont(cJQLoginBox::kPasswordFontID);
    if (dotFont == nullptr) {
        dotFont = controls->SystemFont(nQVSampleGame::kSystemFontID);
    }
    ASSERT_NE(dotFont, nullptr);
    const cKJAutoRefCount<cIVXFont> held(dotFont);
    const cKJAutoRefCount<cIVXFont> before(controls->SystemFont(cJQLoginBox::kPasswordFontID));
    for (const bool withFont : {true, false}) {
        SCOPED_TRACE(withFont ? "with the password font" : "without it");
        controls->SetSystemFont(cJQLoginBox::kPasswordFontID, withFont ? dotFont : nullptr);
        cKJAutoRefCount<cIQVLoginBox> box = Create();
        ASSERT_NE(box, nullptr);
        cIVXScriptableControlSet* set = nullptr;
        ASSERT_TRUE(box->InitLogin(set, cKJString(""), cKJString("old")));
        cIVXFont* font = nullptr;
        bool clipboard = true;
        std::string password;
        DialogAnswers answers(
            {tAnswer{cJQLoginBox::kOKButtonID, [&](cIVXWin* window) {
                         password = FieldText(window, kPassword);
                         Focus(window, kPassword);
                         font = Edit(window, kPassword)->GetFont();
                         clipboard = Edit(window, kPassword)->IsFlagSet(cIVXWinTextEdit::kEnableClipboard);
                     }}});
        EXPECT_EQ(box->DoModal(), 1);
        EXPECT_EQ(password, "old") << "a given password is shown";
        EXPECT_EQ(Text(box->GetPassword()), "") << "emptied by the first focus";
        EXPECT_FALSE(clipboard);
        if (withFont) {
            EXPECT_EQ(font, dotFont);
        } else {
            EXPECT_NE(font, dotFont);
        }
        box = nullptr;
        set->Release();
    }
    controls->SetSystemFont(cJQLoginBox::kPasswordFontID, before);
}

} // namespace
} // namespace nPendra::screenstest
