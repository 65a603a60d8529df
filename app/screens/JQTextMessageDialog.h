#pragma once

#include <cstdint>

#include "app/screens/JQConfirmationDialog.h"
#include "text/KJString.h"

namespace nPendra {

// Set right before DoDialog of a text message dialog to give its two answer buttons the alternate
// pictures (button 0x10003 "DotMacButton.bmp", button 0x10002 "WebSiteButton.bmp", four state images
// side by side, from the program's resources folder); the next cTextMessageDialog::DoSetup clears it.
// Main thread only.
extern bool sChangeYesNoGraphics;

// The confirmation dialog with one message text, shown in the script's static text 0x10005. Never kept
// loaded: each DoDialog loads the script and shows the message of that moment.
class cTextMessageDialog : public cConfirmationDialog {
public:
    // The file names of the alternate button pictures in the program's resources folder.
    static constexpr const char* kDotMacButtonPicture = "DotMacButton.bmp";
    static constexpr const char* kWebSiteButtonPicture = "WebSiteButton.bmp";
    // The restyled buttons move this far to the left.
    static constexpr int32_t kAlternateButtonShift = 36;
    // The localized strings' type.
    static constexpr uint32_t kStringType = 0x2026960B;

    explicit cTextMessageDialog(uint32_t scriptId);
    ~cTextMessageDialog() override;

    // Puts the message into text 0x10005 (false, and so kResultNotShown, when the script has none), then,
    // when sChangeYesNoGraphics is set, clears it and restyles the two answer buttons with the alternate
    // pictures: style 2, one state image's size, 36 pixels further left, no tip. A button or picture that
    // is missing, or a picture that does not load, leaves that button as the script made it.
    bool DoSetup(cIVXWin* dialog) override;

    // Replaces the message; the next DoDialog shows it.
    void SetMessageText(const cIVXString& text);
    // The localized string of the set, index and group (type 0x2026960B) becomes the message; false, with
    // the message unchanged, when there is no such string.
    bool SetMessageString(int16_t set, int16_t index, uint32_t group);
    const cKJString& GetMessage() const { return mMessage; }

private:
    cKJString mMessage;
};

} // namespace nPendra
