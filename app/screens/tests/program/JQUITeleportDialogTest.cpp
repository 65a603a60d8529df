/*
 * Drives the teleport and login-information dialogs through real modal runs and checks their
 * results, focus order and texts. DoDialog does not return until the dialog is closed, so a test
 * first sets up DialogAnswers with one answer for each showing: a callback that types, moves the
 * focus or sends keys, and the button to use after it. The callbacks write what they see into
 * local variables, and the test checks those after DoDialog returns. In these tests 0 is a cancel,
 * 2 an accepted input and 3 a teleport dialog with a field refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/JQUITeleportDialog.h"
#include "app/screens/tests/program/JQDialogFieldTestSupport.h"
#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "draw/VXBuffer.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"

namespace nPendra::screenstest {
namespace {

using namespace dialogtest;

constexpr uint32_t kName = cJQUITeleportDialog::kNameFieldID;
constexpr uint32_t kDescription = cJQUITeleportDialog::kDescriptionFieldID;
constexpr uint32_t kUser = cLoginInfoDialog::kUserNameFieldID;
constexpr uint32_t kPassword = cLoginInfoDialog::kPasswordFieldID;

class TeleportDialogTest : public PackageKivoTest {
protected:
    cIVXWin* Parent() { return controller->AsIVXWin(); }
};

TEST_F(TeleportDialogTest, RefusesEmptyOrUnchangedFields) {
    struct Case {
        const char* name;
        // Null keeps the field's hint.
        const char* typedName;
        const char* typedDescription;
        int32_t result;
    };
    // A field is refused when it is empty or still reads as its hint. Typing the hint's exact
    // words counts as untouched, so the text is compared and not whether anything was typed.
    const Case cases[] = {
        {"hints untouched", nullptr, nullptr, 3},
        {"name untouched", nullptr, "About", 3},
        {"description untouched", "Bob", nullptr, 3},
        {"empty name", "", "About", 3},
        {"empty description", "Bob", "", 3},
        {"name typed as its hint", "Name of the character", "About", 3},
        {"both typed", "Bob", "About", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cJQUITeleportDialog> dialog(new cJQUITeleportDialog(0xEECA0014, false));
        // Has to exist before DoDialog, which blocks until this answer closes the dialog. The
        // callback types only the texts that are not null, so a null leaves the hint in place,
        // while an empty string clears the field.
        DialogAnswers answers({tAnswer{DialogAnswers::kYesOK, [&c](cIVXWin* window) {
                                           if (c.typedName != nullptr) {
                                               SetText(window, kName, c.typedName);
                                           }
                                           if (c.typedDescription != nullptr) {
                                               SetText(window, kDescription, c.typedDescription);
                                           }
                                       }}});
        EXPECT_EQ(dialog->DoDialog(Parent(), true), c.result);
        // Only the accepted case has both texts; in others a pointer is null and could not be
        // compared as a string.
        if (c.result == 2) {
            EXPECT_EQ(std::string(dialog->UploadName().ToChar()), c.typedName);
            EXPECT_EQ(std::string(dialog->UploadDescription().ToChar()), c.typedDescription);
        }
        // The teleport dialog can be shown again after DoDialog returns, so the test shuts it down
        // itself.
        dialog->Shutdown();
    }
}

TEST_F(TeleportDialogTest, ClearsEachHintOnceAndMovesTheFocusWithTab) {
    SavedCharacters::tCharacter character;
    // The dialog takes its picture from a character's outfit, so a saved character is needed, and
    // its outfit is loaded back by key.
    ASSERT_TRUE(saved->Save("Pictured", {}, character));
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    ASSERT_TRUE(QV::PersistSystem()->GetResource(character.outfitKey, nQVMKRCore::cIQVKivoOutfitData::kIID,
                                                 outfit.AsPPVoidParam(), 0, nullptr));
    cKJAutoRefCount<cJQUITeleportDialog> dialog(new cJQUITeleportDialog(0xEECA0016, true));
    // A null outfit is refused and must not stop the real one from being accepted next.
    EXPECT_FALSE(dialog->SetOutfit(nullptr));
    EXPECT_TRUE(dialog->SetOutfit(outfit));
    std::vector<std::string> seen;
    uint32_t glyphs = 0;
    std::vector<uint32_t> focus;
    bool pictured = false;
    DialogAnswers answers({
        tAnswer{DialogAnswers::kYesOK,
                [&](cIVXWin* window) {
                    auto* picture = dynamic_cast<cIVXWinBMP*>(window->GetChildWindowFromIDRecursive(0x10300));
                    cKJAutoRefCount<cIVXBuffer> image;
                    // The order of the conditions matters: GetBMP is called only on a picture
                    // control that was found, and the image is tested only after GetBMP succeeded.
                    pictured = picture != nullptr &&
                               picture->GetBMP(cIVXBuffer::kIID, image.AsPPVoidParam()) && image != nullptr;
                    Edit(window, kName)->SetMaximumTextToAllow(24);
                    Focus(window, kName);
                    seen.push_back(FieldText(window, kName));
                    // Read after the focus has entered the field; the limit of 24 set just before
                    // has to be the glyph limit now.
                    glyphs = Edit(window, kName)->GetMaximumGlyphsToAllow();
                    SetText(window, kName, "Bob");
                    Key(kTab);
                    focus.push_back(FocusId());
                    seen.push_back(FieldText(window, kDescription));
                    Key(kTab);
                    focus.push_back(FocusId());
                    // The second visit to the name field. Its hint was cleared on the first visit,
                    // so Bob has to stay.
                    seen.push_back(FieldText(window, kName));
                    // With the focus on the dialog window itself, Tab has no field to start from,
                    // and the focus is expected to stay on the window.
                    KJ::WM()->VXSetFocus(window);
                    Key(kTab);
                    focus.push_back(FocusId());
                }},
        tAnswer{DialogAnswers::kCancel,
                [&](cIVXWin* window) {
                    Focus(window, kName);
                    seen.push_back(FieldText(window, kName));
                    // If Return closed this dialog as OK, the empty description would make the
                    // result 3. The 0 expected below therefore comes from the Cancel answer that
                    // follows.
                    Key(kReturn);
                }},
    });
    EXPECT_EQ(dialog->DoDialog(Parent(), true), 3) << "the description is empty";
    // Shown again with what was typed.
    EXPECT_EQ(dialog->DoDialog(Parent(), true), 0) << "Return does not close the dialog";
    EXPECT_EQ(answers.unexpected, 0u);
    EXPECT_TRUE(pictured) << "the character's picture is shown";
    // In order: the name after its first focus, the description after its first focus, the name on
    // the way back, and the name when the dialog is shown again.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", "Bob", "Bob"}));
    EXPECT_EQ(glyphs, 24u);
    EXPECT_EQ(focus, (std::vector<uint32_t>{kDescription, kName, cConfirmationDialog::kDialogWindowID}));

    // The answer's button is OK, which would give 3 for the empty description, so a result of 0
    // can come only from Escape.
    DialogAnswers escape({tAnswer{DialogAnswers::kYesOK, [](cIVXWin*) { Key(kEscape); }}});
    EXPECT_EQ(dialog->DoDialog(Parent(), true), 0) << "Escape is Cancel";
    dialog->Shutdown();
}

TEST_F(TeleportDialogTest, LoginInformationReturnsBothTextsAndHidesThePassword) {
    cIVXWinCtrlMgr* controls = KJ::WCM();
    ASSERT_NE(controls, nullptr);
    cIVXFont* dotFont = controls->SystemFont(cLoginInfoDialog::kPasswordFontID);
    // Any loaded font will do as the password font, so the sample's system font stands in when
    // none is set under that id.
    if (dotFont == nullptr) {
        dotFont = controls->SystemFont(nQVSampleGame::kSystemFontID);
    }
    ASSERT_NE(dotFont, nullptr);
    // Keeps the font alive while the second pass takes it out of the control manager's slot.
    cKJAutoRefCount<cIVXFont> held(dotFont);
    // The slot belongs to the control manager, which outlives the dialogs made here, so its font,
    // possibly null, is kept to be put back at the end.
    const cKJAutoRefCount<cIVXFont> before(controls->SystemFont(cLoginInfoDialog::kPasswordFontID));
    for (const bool withFont : {true, false}) {
        SCOPED_TRACE(withFont ? "with the password font" : "without it");
        controls->SetSystemFont(cLoginInfoDialog::kPasswordFontID, withFont ? dotFont : nullptr);
        cKJAutoRefCount<cLoginInfoDialog> dialog(new cLoginInfoDialog());
        std::vector<std::string> seen;
        std::vector<uint32_t> focus;
        cIVXFont* passwordFont = nullptr;
        // Starts as true so that the check below fails if the callback never reads the flag.
        bool clipboard = true;
        DialogAnswers answers(
            {tAnswer{DialogAnswers::kCancel, [&](cIVXWin* window) {
                         Focus(window, kUser);
                         seen.push_back(FieldText(window, kUser));
                         SetText(window, kUser, "user");
                         Key(kTab);
                         focus.push_back(FocusId());
                         seen.push_back(FieldText(window, kPassword));
                         // Noted only as an address to compare with dotFont after the dialog has
                         // closed.
                         passwordFont = Edit(window, kPassword)->GetFont();
                         clipboard = Edit(window, kPassword)->IsFlagSet(cIVXWinTextEdit::kEnableClipboard);
                         SetText(window, kPassword, "secret");
                         Key(kTab);
                         focus.push_back(FocusId());
                         seen.push_back(FieldText(window, kUser));
                         // The answer's button is Cancel, so the result 2 shows that Return had
                         // already closed the dialog as OK.
                         Key(kReturn);
                     }}});
        EXPECT_EQ(dialog->DoDialog(Parent(), true), 2) << "Return is OK";
        EXPECT_EQ(std::string(dialog->UserName().ToChar()), "user");
        EXPECT_EQ(std::string(dialog->Password().ToChar()), "secret");
        EXPECT_EQ(seen, (std::vector<std::string>{"", "", "user"}));
        EXPECT_EQ(focus, (std::vector<uint32_t>{kPassword, kUser}));
        EXPECT_FALSE(clipboard) << "the password cannot be copied";
        if (withFont) {
            EXPECT_EQ(passwordFont, dotFont);
        } else {
            // Without a password font the field has to use something other than dotFont; which
            // font it gets is not checked.
            EXPECT_NE(passwordFont, dotFont);
        }
        // Unlike the teleport dialog, this one gives up its window when DoDialog returns, without
        // a call to Shutdown.
        EXPECT_EQ(dialog->GetDialogWindow(), nullptr) << "not kept loaded";

        DialogAnswers escape({tAnswer{DialogAnswers::kYesOK, [](cIVXWin*) { Key(kEscape); }}});
        // A new dialog, so that the user name and password typed above play no part in the Escape
        // check.
        cKJAutoRefCount<cLoginInfoDialog> again(new cLoginInfoDialog());
        EXPECT_EQ(again->DoDialog(Parent(), true), 0) << "Escape is Cancel";
    }
    // Puts the earlier font back, since both passes changed the slot and the second left it empty.
    controls->SetSystemFont(cLoginInfoDialog::kPasswordFontID, before);
}

} // namespace
} // namespace nPendra::screenstest
