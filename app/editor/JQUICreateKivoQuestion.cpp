// The question asked before the editor is left for the parts screen or the character bin.
#include "app/core/JQUIController.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/screens/JQConfirmationDialog.h"
#include "app/screens/JQTextMessageDialog.h"
#include "family/common/QVString.h"

namespace nPendra {

namespace {

constexpr uint32_t kQuestionScript = 0xEECA0021;
constexpr int16_t kQuestionSet = 8;
constexpr int16_t kQuestionIndex = 15;
constexpr uint32_t kQuestionGroup = 0x7F8760BB;
constexpr bool kCentred = true;

} // namespace

int32_t cJQUICreateKivo::AskToLeave() {
    cIVXWin* owner = mController != nullptr ? mController->AsIVXWin() : nullptr;
    if (owner == nullptr) {
        return cConfirmationDialog::kResultNotShown;
    }
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(kQuestionScript));
    dialog->SetMessageText(cQVString(kQuestionSet, kQuestionIndex, kQuestionGroup, cQVString::kStringType));
    return dialog->DoDialog(owner, kCentred);
}

} // namespace nPendra
