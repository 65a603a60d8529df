/*
 * Runs two dialogs of two text fields each: one pairs a character's picture with an upload's name
 * and description, the other asks for a user name and a password. Setup asks the fields to report
 * when they gain the focus, the message handlers then clear each field's hint once, and OnYesOK
 * copies the texts into members that the getters hand out. In the upload dialog the order matters:
 * SetOutfit has to come before the first setup, which is where the picture is made, and the hints
 * have to be remembered before a focus notice clears them, because OnYesOK compares the typed
 * texts with them. Both dialogs share the small field helpers and the same focus message.
 */
#include "app/screens/JQUITeleportDialog.h"

#include <algorithm>

#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "app/projects/support/JQImageResample.h"
#include "app/screens/JQFilenameFilter.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessage.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"

namespace nPendra {
namespace {

constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
// The picture of the character in the upload dialog.
constexpr uint8_t kPictureKind = 3;

// The result of the lookup is not passed on: callers test the returned pointer, which is also null
// when there is no window to search.
template <typename Interface> cKJAutoRefCount<Interface> Child(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

// A missing field reads as an empty text, which the upload dialog refuses and the login dialog
// accepts.
cKJString TextOf(cIVXWin* dialog, uint32_t id) {
    cKJString text("");
    if (const cKJAutoRefCount<cIVXWinTextEdit> edit = Child<cIVXWinTextEdit>(dialog, id)) {
        edit->GetText(text);
    }
    return text;
}

// Tab in one of the two fields gives the focus to the other; from anywhere else it does nothing.
void SwitchFocus(cIVXWin* window, uint32_t first, uint32_t second) {
    cIVXWinMgr* manager = KJ::WM();
    // The focus may lie outside this dialog or nowhere, so its ID is compared before anything
    // moves.
    cIVXWin* focus = manager != nullptr ? manager->VXGetFocus() : nullptr;
    if (focus == nullptr) {
        return;
    }
    // Zero stands for no target. With the fields 0x10100 and 0x10200, focus on 0x10100 gives
    // 0x10200 and the reverse, while an OK button's ID gives 0 and the focus stays put.
    const uint32_t to = focus->GetID() == first ? second : focus->GetID() == second ? first : 0;
    if (cIVXWin* target = to != 0 ? window->GetChildWindowFromIDRecursive(to) : nullptr) {
        manager->VXSetFocus(target);
    }
}

// The field's text emptied and its glyph limit set to its byte limit when it has one.
void ClearHint(cIVXWinTextEdit* edit) {
    edit->SetText(cKJString(""), false);
    // A byte limit of 0 leaves the glyph limit as it was, since passing 0 on would set a limit of
    // no glyphs.
    if (const uint32_t limit = edit->GetMaximumTextToAllow(); limit != 0) {
        edit->SetMaximumGlyphsToAllow(limit);
    }
}

// Use this only after the message type is known to be the focus notice: mData1 is a plain integer
// that is cast straight to an edit control.
cIVXWin* EditWindow(const cVXMessage& message) {
    auto* edit = reinterpret_cast<cIVXWinTextEdit*>(message.mData1);
    return edit != nullptr ? edit->AsIVXWin() : nullptr;
}

} // namespace

cJQUITeleportDialog::cJQUITeleportDialog(uint32_t scriptId, bool useFilter)
    : cConfirmationDialog(scriptId, true), mUseFilter(useFilter) {}

// Defined here and not in the header, because releasing mOutfit needs the full outfit type and the
// header only declares its name.
cJQUITeleportDialog::~cJQUITeleportDialog() = default;

// Only the first DoSetup reads the outfit, so it has to be set before the dialog is first shown.
bool cJQUITeleportDialog::SetOutfit(nQVMKRCore::cIQVKivoOutfitData* outfit) {
    mOutfit = outfit;
    return outfit != nullptr;
}

bool cJQUITeleportDialog::DoSetup(cIVXWin* dialog) {
    // A second pass would take the user's typed texts for the hints, so that OnYesOK refused them,
    // and would add the name filter twice.
    if (mSetUp) {
        return true;
    }
    const cKJAutoRefCount<cIVXWinBMP> picture = Child<cIVXWinBMP>(dialog, kPictureID);
    const cKJAutoRefCount<cIVXWinBMP> mask = Child<cIVXWinBMP>(dialog, kMaskID);
    cIJQUIController* controller = nProjectScreens::FindUIController();
    if (dialog != nullptr && mOutfit != nullptr && picture != nullptr && mask != nullptr &&
        controller != nullptr) {
        cIVXWin* pictureWindow = picture->AsIVXWin();
        // The longer side of the picture window chooses the size of the square request: 100 by 60
        // asks for 256, 99 by 99 for 128.
        const uint16_t side = std::max(pictureWindow->GetW(), pictureWindow->GetH()) > 99 ? 256 : 128;
        cJQImageGenData request;
        request.cameraSetting = kPictureKind;
        request.itemKey = mOutfit->GetKey();
        request.width = request.height = side;
        request.age = mOutfit->Age();
        request.gender = mOutfit->Gender();
        // Only the low 16 bits of the category go into the request.
        request.categoryFlags = mOutfit->ActiveCategory() & 0xFFFF;
        cKJAutoRefCount<cIVXBuffer> image;
        cKJAutoRefCount<cIVXBuffer> maskImage;
        // A picture from the controller's cache comes back with a result of false: the picture decides.
        controller->GetImage(request, false, image.AsPPTypeParam(), 0);
        // Each step needs the one before it. When one fails, the picture window keeps the bitmap
        // it has and the dialog still opens.
        if (image != nullptr && mask->GetBMP(cIVXBuffer::kIID, maskImage.AsPPVoidParam()) &&
            maskImage != nullptr) {
            cKJAutoRefCount<cIVXBuffer> centred;
            // The picture is first brought to the mask's width and height, so that the two buffers
            // match when the mask is applied.
            if (CenterBlt(image, maskImage->Width(), maskImage->Height(), cIVXBuffer::kIID,
                          centred.AsPPVoidParam()) &&
                centred != nullptr && ApplyAlphaMask(maskImage, centred)) {
                picture->SetBMP(centred);
            }
        }
    }
    if (const cKJAutoRefCount<cIVXWinTextEdit> name = Child<cIVXWinTextEdit>(dialog, kNameFieldID)) {
        name->SetFlag(cIVXWinTextEdit::kNotifyOnGainedFocus);
        // The text found at this moment is the hint. It has to be read before the field first
        // gains the focus, when ClearHint empties it.
        name->GetText(mDefaultName);
        if (mUseFilter) {
            name->AsIVXWin()->AddMessageFilter(new cFilenameSafeCharsTextEditMessageFilter());
        }
    }
    if (const cKJAutoRefCount<cIVXWinTextEdit> description =
            Child<cIVXWinTextEdit>(dialog, kDescriptionFieldID)) {
        description->SetFlag(cIVXWinTextEdit::kNotifyOnGainedFocus);
        description->GetText(mDefaultDescription);
    }
    // Set even when no picture could be made, so a later showing does not try again.
    mSetUp = true;
    return true;
}

// The members take the texts before the check, so they also hold refused input. A new name beside
// an untouched description still gives 3.
int32_t cJQUITeleportDialog::OnYesOK(cIVXWin* dialog) {
    mName = TextOf(dialog, kNameFieldID);
    mDescription = TextOf(dialog, kDescriptionFieldID);
    const bool refused = mName.Strlen() == 0 || mDescription.Strlen() == 0 || mName == mDefaultName ||
                         mDescription == mDefaultDescription;
    return refused ? kResultRefused : kResultYesOK;
}

bool cJQUITeleportDialog::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    // Messages to a hidden window are dropped, as the dialog stays loaded between showings.
    if (window == nullptr || !window->IsVisible()) {
        return false;
    }
    uint32_t key = 0;
    if (nProjectScreens::KeyDown(message, key)) {
        if (key == kKeyTab) {
            SwitchFocus(window, kNameFieldID, kDescriptionFieldID);
        } else if (key == kKeyEscape) {
            nQVUI::VXEndDialog(window, kResultCancel);
        }
        // A key press ends here whichever key it was, so the base class does not see it; Return
        // therefore does nothing in this handler.
        return false;
    }
    if (message.mType == kMsgFocusGained) {
        cIVXWin* field = EditWindow(message);
        const uint32_t id = field != nullptr ? field->GetID() : 0;
        // Picks the flag that belongs to the field. Focus notices from other controls give null
        // and are ignored.
        bool* cleared = id == kNameFieldID          ? &mNameCleared
                        : id == kDescriptionFieldID ? &mDescriptionCleared
                                                    : nullptr;
        // The flag lets the clearing happen once, so text the user has typed survives when the
        // focus leaves the field and comes back.
        if (cleared != nullptr && !*cleared) {
            ClearHint(reinterpret_cast<cIVXWinTextEdit*>(message.mData1));
            *cleared = true;
        }
        return false;
    }
    // The base class still has to see the remaining messages, but its answer is dropped and false
    // is returned.
    cConfirmationDialog::DoWinProcMessage(window, message);
    return false;
}

cLoginInfoDialog::cLoginInfoDialog() : cConfirmationDialog(kScript, false) {}

cLoginInfoDialog::~cLoginInfoDialog() = default;

bool cLoginInfoDialog::DoSetup(cIVXWin* dialog) {
    // Setting the flag again does no harm, so unlike the upload dialog this setup needs no guard
    // against a second run.
    for (uint32_t id : {kUserNameFieldID, kPasswordFieldID}) {
        if (const cKJAutoRefCount<cIVXWinTextEdit> edit = Child<cIVXWinTextEdit>(dialog, id)) {
            edit->SetFlag(cIVXWinTextEdit::kNotifyOnGainedFocus);
        }
    }
    return true;
}

// Nothing is checked here: empty texts are accepted too, and it is up to the caller to judge them.
int32_t cLoginInfoDialog::OnYesOK(cIVXWin* dialog) {
    mUserName = TextOf(dialog, kUserNameFieldID);
    mPassword = TextOf(dialog, kPasswordFieldID);
    return kResultYesOK;
}

bool cLoginInfoDialog::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    uint32_t key = 0;
    // Key presses do not reach the base class, so Return has to be turned into OK here.
    if (window != nullptr && nProjectScreens::KeyDown(message, key)) {
        if (key == kKeyTab) {
            SwitchFocus(window, kUserNameFieldID, kPasswordFieldID);
        } else if (key == kKeyReturn || key == kKeyEscape) {
            nQVUI::VXEndDialog(window, key == kKeyReturn ? kResultYesOK : kResultCancel);
        }
        return false;
    }
    // The pointer is tested before the cast because the field's ID is read through it straight
    // away.
    if (message.mType == cJQUITeleportDialog::kMsgFocusGained && message.mData1 != 0) {
        auto* edit = reinterpret_cast<cIVXWinTextEdit*>(message.mData1);
        const uint32_t id = edit->AsIVXWin()->GetID();
        if (id == kUserNameFieldID && !mUserNameCleared) {
            edit->SetText(cKJString(""), false);
            mUserNameCleared = true;
        } else if (id == kPasswordFieldID && !mPasswordCleared) {
            // The password field needs its own clearing step, which also takes the password font.
            // The flag keeps a second focus from wiping a typed password.
            nProjectScreens::ClearPasswordField(edit, kPasswordFontID);
            mPasswordCleared = true;
        }
        return false;
    }
    cConfirmationDialog::DoWinProcMessage(window, message);
    return false;
}

} // namespace nPendra
