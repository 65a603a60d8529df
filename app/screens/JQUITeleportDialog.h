#pragma once

#include <cstdint>

#include "app/screens/JQConfirmationDialog.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

namespace nPendra {

// The upload dialog: the character's picture, a name and a description. It stays loaded between showings,
// so that a refused input is shown again as typed. DoDialog gives 2 for a valid input, 3 when a field is
// empty or still its hint (or the dialog could not be shown), 0 for Cancel or Escape. Main thread only.
class cJQUITeleportDialog : public cConfirmationDialog {
public:
    static constexpr uint32_t kNameFieldID = 0x10100;
    static constexpr uint32_t kDescriptionFieldID = 0x10200;
    static constexpr uint32_t kPictureID = 0x10300;
    static constexpr uint32_t kMaskID = 0x10350;
    // The name field's notice when it takes the keyboard focus.
    static constexpr uint32_t kMsgFocusGained = 0x9B1552DA;
    static constexpr int32_t kResultRefused = 3;

    // `useFilter` puts the file-name filter on the name field.
    cJQUITeleportDialog(uint32_t scriptId, bool useFilter);
    ~cJQUITeleportDialog() override;

    // Holds the character to show (the previous one released); true when it is not null.
    bool SetOutfit(nQVMKRCore::cIQVKivoOutfitData* outfit);
    // The texts typed, valid after DoDialog gave 2.
    const cKJString& UploadName() const { return mName; }
    const cKJString& UploadDescription() const { return mDescription; }

    // Tab between the two fields, Escape as Cancel, and each field's hint cleared the first time it takes
    // the focus; always false.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    // The first time only: the character's picture shaped by the mask, the hints remembered, the fields'
    // focus notices and the filter. Always true.
    bool DoSetup(cIVXWin* dialog) override;
    int32_t OnYesOK(cIVXWin* dialog) override;

private:
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> mOutfit;
    cKJString mName;
    cKJString mDescription;
    cKJString mDefaultName;
    cKJString mDefaultDescription;
    bool mNameCleared = false;
    bool mDescriptionCleared = false;
    bool mUseFilter;
    bool mSetUp = false;
};

// The login-information dialog: the web service's user name and password. Return is OK (2), Escape Cancel
// (0); the password field takes the password font and loses the clipboard the first time it is focused.
// Not kept loaded: the texts stay in the object after DoDialog. Main thread only.
class cLoginInfoDialog : public cConfirmationDialog {
public:
    static constexpr uint32_t kScript = 0xEECA0015;
    static constexpr uint32_t kUserNameFieldID = 0x20001;
    static constexpr uint32_t kPasswordFieldID = 0x20002;
    // The control manager's system font of passwords.
    static constexpr uint32_t kPasswordFontID = 0xAD76C7CB;

    cLoginInfoDialog();
    ~cLoginInfoDialog() override;

    const cKJString& UserName() const { return mUserName; }
    const cKJString& Password() const { return mPassword; }

    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    bool DoSetup(cIVXWin* dialog) override;
    int32_t OnYesOK(cIVXWin* dialog) override;

private:
    cKJString mUserName;
    cKJString mPassword;
    bool mUserNameCleared = false;
    bool mPasswordCleared = false;
};

} // namespace nPendra
