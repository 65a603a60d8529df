// The question asked before the editor is left for the parts screen or the character bin, and the message
// of a save that failed.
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
// The message that the character could not be saved.
constexpr int16_t kSaveFailedSet = 8;
constexpr int16_t kSaveFailedIndex = 43;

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

void cJQUICreateKivo::TellSaveFailed() {
    cIVXWin* owner = mController != nullptr ? mController->AsIVXWin() : nullptr;
    if (owner == nullptr) {
        return;
    }
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(cConfirmationDialog::kMessageScript));
    dialog->SetMessageString(kSaveFailedSet, kSaveFailedIndex, kQuestionGroup);
    dialog->DoDialog(owner, kCentred);
}

} // namespace nPendra
