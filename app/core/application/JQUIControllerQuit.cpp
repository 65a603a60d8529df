/*
 * Puts the quit question to the user and returns the dialog's result unchanged, with a counted
 * reference holding the dialog meanwhile.
 */
#include "app/core/application/JQUIController.h"

#include "app/screens/JQTextMessageDialog.h"
#include "framework/KJAutoRefCount.h"

namespace nPendra {

int32_t cJQUIController::AskQuitQuestion() {
    constexpr bool kCentred = true;
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(kQuitDialogScript));
    dialog->SetMessageString(kQuitTextSet, kQuitTextIndex, kAppTextGroup);
    return dialog->DoDialog(this, kCentred);
}

} // namespace nPendra
