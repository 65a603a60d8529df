#pragma once

// What the tests of the panels' delete buttons share: the table of answers that must change nothing, and
// the click that answers the delete question from inside its modal loop. Header-only.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/editor/tests/JQPanelTestSupport.h"
#include "app/screens/JQConfirmationDialog.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "testing/VXAnswerNextDialog.h"

namespace nJQEditorTest {

// An answer to the delete question; 0 is a question that cannot be shown (the controller has no window).
struct tDeleteCase {
    const char* name;
    uint32_t answer;
};

// No, Cancel and no question at all.
inline auto AnswersButYes() {
    return ::testing::Values(tDeleteCase{"No", nPendra::cConfirmationDialog::kNoButtonID},
                             tDeleteCase{"Cancel", nPendra::cConfirmationDialog::kCancelButtonID},
                             tDeleteCase{"NotShown", 0});
}

inline std::string DeleteCaseName(const ::testing::TestParamInfo<tDeleteCase>& info) {
    return info.param.name;
}

// What the click of the delete button did.
struct tDeleteClick {
    bool handled;
    // Whether a question's modal loop began.
    bool asked;
};

// Runs `click` (which presses the delete button) with the question answered by `answer`: Cancel ends the
// dialog as its own cancel does, 0 takes the controller's window away for the click.
template <typename Click>
tDeleteClick ClickDeleteAnswering(PanelController& controller, uint32_t answer, Click click) {
    controller.mNoWindow = answer == 0;
    vx::testing::AnswerNextDialog dialog(answer == 0 ? nPendra::cConfirmationDialog::kCancelButtonID
                                                     : answer);
    dialog.beforePress = [answer](cIVXWin* window) {
        if (answer == nPendra::cConfirmationDialog::kCancelButtonID) {
            nQVUI::VXEndDialog(window, nPendra::cConfirmationDialog::kResultCancel);
        }
    };
    const bool handled = click();
    controller.mNoWindow = false;
    return tDeleteClick{handled, dialog.Began()};
}

} // namespace nJQEditorTest
