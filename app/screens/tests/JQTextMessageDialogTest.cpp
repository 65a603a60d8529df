// The text message dialog on the real window manager, with the sample installation's UI-text package.
#include "app/screens/JQTextMessageDialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/screens/tests/JQDialogProgram.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXBitmapFile.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTestData.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

using nPendra::cConfirmationDialog;
using nPendra::cTextMessageDialog;
using vx::testing::AnswerNextDialog;

constexpr uint32_t kApplicationTexts = 0x7F8760BB;
// Where the question script places its two buttons.
const cKJRect kScriptNo{72, 104, 152, 128};
const cKJRect kScriptYes{168, 104, 248, 128};

// The program's own resources folder, as the build copies it beside Morphery.
std::string ProgramResources() {
    return std::string(vx::testing::TestDataDir()) + "/../../../../shell/program/Resources";
}

class TextMessageDialog : public vx::screenstest::DialogProgram {
protected:
    static std::string Text(const cIVXString& text) { return std::string(text.Data(), text.Strlen()); }

    // What the user sees of an answer button while its dialog is up.
    struct Button {
        cKJRect area{};
        int32_t style = 0;
        std::string tip;
        int32_t imageWidth = 0;
    };
    static Button Look(cIVXWin* dialog, uint32_t id) {
        Button look;
        cKJAutoRefCount<cIVXWinBtn> button;
        if (dialog->GetChildAsRecursive(id, cIVXWinBtn::kIID, button.AsPPVoidParam())) {
            look.area = button->AsIVXWin()->GetArea();
            look.style = button->GetStyle();
            cKJString tip;
            button->GetTipText(tip);
            look.tip = tip.ToChar();
            look.imageWidth = button->GetImageW();
        }
        return look;
    }
    // The question with the alternate pictures asked for, answered No; the two buttons as they were shown.
    std::pair<Button, Button> AskWithAlternatePictures() {
        cKJAutoRefCount<cTextMessageDialog> dialog(
            new cTextMessageDialog(cConfirmationDialog::kQuestionScript));
        dialog->SetMessageText(cKJString("Where do you want to upload the character?"));
        AnswerNextDialog answer(cConfirmationDialog::kNoButtonID);
        std::pair<Button, Button> looks;
        answer.beforePress = [&](cIVXWin* window) {
            looks = {Look(window, cConfirmationDialog::kNoButtonID),
                     Look(window, cConfirmationDialog::kYesOKButtonID)};
        };
        nPendra::sChangeYesNoGraphics = true;
        EXPECT_EQ(dialog->DoDialog(main, true), cConfirmationDialog::kResultNo);
        EXPECT_FALSE(nPendra::sChangeYesNoGraphics) << "the dialog clears the request";
        return looks;
    }
    void WritePictures(uint32_t width, uint32_t height) {
        for (const char* name :
             {cTextMessageDialog::kDotMacButtonPicture, cTextMessageDialog::kWebSiteButtonPicture}) {
            std::ofstream(mPictures / name, std::ios::binary) << vx::testing::BitmapFile(
                width, height, [](uint32_t x, uint32_t) { return x < 64 ? 0xFF0000u : 0x0000FFu; });
        }
    }

    vx::testing::TempDir mPictures;
};

TEST_F(TextMessageDialog, ALocalizedStringBecomesTheMessageAndAMissingOneChangesNothing) {
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(cConfirmationDialog::kQuestionScript));
    ASSERT_TRUE(dialog->SetMessageString(8, 0x20, kApplicationTexts));
    EXPECT_EQ(Text(dialog->GetMessage()), "Do you really want to quit Morphery?");
    struct Case {
        const char* name;
        int16_t set;
        int16_t index;
        uint32_t group;
    };
    for (const Case& c :
         {Case{"no such index", 8, 0x7FF0, kApplicationTexts},
          Case{"no such set", 0x7FF0, 1, kApplicationTexts}, Case{"no such group", 8, 0x20, 0x7E57AAAA}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(dialog->SetMessageString(c.set, c.index, c.group));
        EXPECT_EQ(Text(dialog->GetMessage()), "Do you really want to quit Morphery?");
    }
    AnswerNextDialog answer(cConfirmationDialog::kNoButtonID);
    std::string shown;
    answer.beforePress = [&](cIVXWin* window) {
        shown =
            Text(window->GetChildWindowFromIDRecursive(cConfirmationDialog::kMessageTextID)->GetCaption());
    };
    EXPECT_EQ(dialog->DoDialog(main, true), cConfirmationDialog::kResultNo);
    EXPECT_EQ(shown, "Do you really want to quit Morphery?");
}

TEST_F(TextMessageDialog, TheAlternatePicturesRestyleOnlyTheNextDialogsButtons) {
    WritePictures(256, 40);
    KRN::SetResourcesFolder(mPictures.Path());
    const auto [no, yes] = AskWithAlternatePictures();
    struct Case {
        const char* name;
        const Button& look;
        const cKJRect& script;
    };
    for (const Case& c : {Case{"No, the web site", no, kScriptNo}, Case{"Yes, .Mac", yes, kScriptYes}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.look.area.left, c.script.left - 36);
        EXPECT_EQ(c.look.area.top, c.script.top);
        EXPECT_EQ(c.look.area.Width(), 64);
        EXPECT_EQ(c.look.area.Height(), 40);
        EXPECT_EQ(c.look.style, cIVXWinBtn::kBtnStyleStandard);
        EXPECT_EQ(c.look.imageWidth, 64) << "one of four state images";
        EXPECT_EQ(c.look.tip, "");
    }

    // The flag was used up: the next dialog has the script's buttons.
    cKJAutoRefCount<cTextMessageDialog> next(new cTextMessageDialog(cConfirmationDialog::kQuestionScript));
    AnswerNextDialog answer(cConfirmationDialog::kYesOKButtonID);
    Button plainNo;
    Button plainYes;
    answer.beforePress = [&](cIVXWin* window) {
        plainNo = Look(window, cConfirmationDialog::kNoButtonID);
        plainYes = Look(window, cConfirmationDialog::kYesOKButtonID);
    };
    EXPECT_EQ(next->DoDialog(main, true), cConfirmationDialog::kResultYesOK);
    EXPECT_EQ(plainNo.area, kScriptNo);
    EXPECT_EQ(plainYes.area, kScriptYes);
}

TEST_F(TextMessageDialog, AMissingOrUnreadablePictureLeavesItsButtonAsTheScriptMadeIt) {
    KRN::SetResourcesFolder(mPictures.Path());
    {
        SCOPED_TRACE("no pictures");
        const auto [no, yes] = AskWithAlternatePictures();
        EXPECT_EQ(no.area, kScriptNo);
        EXPECT_EQ(yes.area, kScriptYes);
    }
    {
        SCOPED_TRACE("only the .Mac picture, and the web-site picture not a picture");
        WritePictures(256, 40);
        std::ofstream(mPictures / cTextMessageDialog::kWebSiteButtonPicture,
                      std::ios::binary | std::ios::trunc)
            << "BM not a bitmap";
        const auto [no, yes] = AskWithAlternatePictures();
        EXPECT_EQ(no.area, kScriptNo);
        EXPECT_EQ(yes.area.left, kScriptYes.left - 36);
        EXPECT_EQ(yes.area.Width(), 64);
    }
}

// The dialog window cut out of a frame of the main window, taken while the dialog is up.
vx::testing::BackBufferPicture DialogPicture(vx::testing::WindowProgram* program, cIVXWin* main,
                                             cIVXWin* dialog) {
    main->SetBufferToDrawToRecursive();
    const vx::testing::BackBufferPicture frame = program->Frame();
    const cKJRect area = dialog->GetArea();
    vx::testing::BackBufferPicture crop;
    crop.width = uint32_t(area.Width());
    crop.height = uint32_t(area.Height());
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            crop.pixels.push_back(frame.At(uint32_t(x), uint32_t(y)));
        }
    }
    return crop;
}

TEST_F(TextMessageDialog, TheMessageAndTheUploadQuestionMatchTheirPictures) {
    {
        cKJAutoRefCount<cTextMessageDialog> dialog(
            new cTextMessageDialog(cConfirmationDialog::kMessageScript));
        dialog->SetMessageText(cKJString("Project saved."));
        AnswerNextDialog answer(cConfirmationDialog::kYesOKButtonID);
        answer.beforePress = [&](cIVXWin* window) {
            vx::testing::ExpectPicture(DialogPicture(program, main, window), "project_saved");
        };
        EXPECT_EQ(dialog->DoDialog(main, true), cConfirmationDialog::kResultYesOK);
    }
    KRN::SetResourcesFolder(ProgramResources());
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(cConfirmationDialog::kQuestionScript));
    dialog->SetMessageText(cKJString("Where do you want to upload the character?"));
    AnswerNextDialog answer(cConfirmationDialog::kNoButtonID);
    answer.beforePress = [&](cIVXWin* window) {
        vx::testing::ExpectPicture(DialogPicture(program, main, window), "upload_question");
    };
    nPendra::sChangeYesNoGraphics = true;
    EXPECT_EQ(dialog->DoDialog(main, true), cConfirmationDialog::kResultNo);
}

} // namespace
