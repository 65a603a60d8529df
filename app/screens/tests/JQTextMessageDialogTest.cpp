// The text message dialog on the real window manager, with the sample installation's UI-text package.
#include "app/screens/JQTextMessageDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "app/screens/tests/JQDialogProgram.h"
#include "testing/VXAnswerNextDialog.h"

namespace {

using nPendra::cConfirmationDialog;
using nPendra::cTextMessageDialog;
using vx::testing::AnswerNextDialog;

constexpr uint32_t kApplicationTexts = 0x7F8760BB;

class TextMessageDialog : public vx::screenstest::DialogProgram {
protected:
    static std::string Text(const cIVXString& text) { return std::string(text.Data(), text.Strlen()); }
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

} // namespace
