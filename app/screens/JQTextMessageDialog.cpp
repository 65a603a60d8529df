/*
 * Fills a confirmation dialog with a message text and, on request, swaps the pictures of its two
 * buttons. The message is stored first, as given text or from a string resource, and reaches the
 * window only in DoSetup, so it must be set before the dialog is set up. The button change is
 * asked for through a global flag that the next DoSetup uses up.
 */
#include "app/screens/JQTextMessageDialog.h"

#include <cstring>
#include <string>

#include "draw/VXBuffer.h"
#include "family/common/QVString.h"
#include "framework/VXCOM.h"
#include "imagelib/VXPixov.h"
#include "shell/KRNPath.h"
#include "shell/KRNStringFile.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {

// One-shot request shared by all dialogs of this class: whichever is set up next takes it and
// clears it.
bool sChangeYesNoGraphics = false;

namespace {

constexpr int32_t kFourStateStyle = cIVXWinBtn::kBtnStyleStandard;
constexpr uint32_t kStateImageCount = 4;

// The picture of the program's resources folder in the framework's path form, loaded as ARGB; null when
// the factory, the file or its decoding is missing.
cKJAutoRefCount<cIVXBuffer> LoadResourcePicture(const char* name) {
    cKJAutoRefCount<cIVXPixovFactory> images;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(cVXPixovFactory::kCLSID, cIVXPixovFactory::kIID, images.AsPPVoidParam()) ||
        images == nullptr) {
        return {};
    }
    char path[kPathBufferSize] = {};
    const std::string file = KRN::ResourcesFolder() + "/" + name;
    // A path that does not fit stays empty and loads nothing.
    if (file.size() < sizeof path) {
        // The length test leaves room for the terminating zero, which the + 1 copies along. The
        // path is then converted in place.
        std::memcpy(path, file.c_str(), file.size() + 1);
        Mac2DOSPathi(path, kProgramPathEncoding, kProgramPathEncoding);
    }
    cKJAutoRefCount<cIVXBuffer> picture;
    if (path[0] == '\0' ||
        !images->LoadFromFile(path, picture.AsPPTypeParam(), cVXBufferColorType::kColorTypeARGB8888) ||
        picture == nullptr) {
        return {};
    }
    return picture;
}

// A button drawn from the four state images of the picture, one image wide, 36 pixels further left.
void RestyleButton(cIVXWin* dialog, uint32_t id, const char* pictureName) {
    cKJAutoRefCount<cIVXWinBtn> button;
    if (!dialog->GetChildAsRecursive(id, cIVXWinBtn::kIID, button.AsPPVoidParam()) || button == nullptr) {
        return;
    }
    const cKJAutoRefCount<cIVXBuffer> picture = LoadResourcePicture(pictureName);
    // The style is set before the button is moved, so a missing picture or a refused style leaves
    // its place, size and tip as they were.
    if (picture == nullptr || !button->SetStyle(kFourStateStyle, picture, nullptr)) {
        return;
    }
    cIVXWin* window = button->AsIVXWin();
    const cKJRect area = window->GetArea();
    const int32_t left = area.left - cTextMessageDialog::kAlternateButtonShift;
    // The four state images lie side by side, so the button gets a quarter of the picture's width:
    // 288 pixels give 72. Top stays, and the height is the picture's.
    window->SetArea(left, area.top, left + int32_t(picture->Width() / kStateImageCount),
                    area.top + int32_t(picture->Height()));
    button->SetTipText(cKJString(""));
}

} // namespace

cTextMessageDialog::cTextMessageDialog(uint32_t scriptId) : cConfirmationDialog(scriptId, false) {}

cTextMessageDialog::~cTextMessageDialog() = default;

// The result tells only whether the message text could be shown; a button that could not be
// restyled does not change it.
bool cTextMessageDialog::DoSetup(cIVXWin* dialog) {
    cIVXWin* textWindow = dialog->GetChildWindowFromIDRecursive(kMessageTextID);
    cKJAutoRefCount<cIVXWinText> text;
    const bool shown = textWindow != nullptr &&
                       textWindow->QueryInterface(cIVXWinText::kIID, text.AsPPVoidParam()) && text != nullptr;
    if (shown) {
        text->SetCaption(mMessage);
    }
    if (sChangeYesNoGraphics) {
        // Cleared before the buttons are touched, so the dialog after this one has its usual
        // buttons even if a picture fails to load.
        sChangeYesNoGraphics = false;
        RestyleButton(dialog, kYesOKButtonID, kDotMacButtonPicture);
        RestyleButton(dialog, kNoButtonID, kWebSiteButtonPicture);
    }
    return shown;
}

void cTextMessageDialog::SetMessageText(const cIVXString& text) {
    mMessage = text;
}

bool cTextMessageDialog::SetMessageString(int16_t set, int16_t index, uint32_t group) {
    const cQVString localized(set, index, group, kStringType);
    // A string that is not found leaves the earlier message in place.
    if (!localized.WasFound()) {
        return false;
    }
    mMessage = localized;
    return true;
}

} // namespace nPendra
