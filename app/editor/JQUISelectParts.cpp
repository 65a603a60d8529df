/*
 * Looks up the editor screen's controls once and keeps them in two arrays that run parallel to the
 * row table. Each row uses one array, as its button flag says, and the other stays empty at that
 * index. Fill must run before the getters give anything, and Clear drops the references again.
 */
#include "app/editor/JQUISelectParts.h"

#include "app/projects/support/JQOutfitHelpers.h"

namespace nPendra {

bool cJQUISelectParts::Fill(cIVXWin* screen) {
    bool complete = true;
    for (std::size_t index = 0; index < kSelectPartCount; ++index) {
        const tSelectPartRow& row = kSelectPartRows[index];
        // With a null screen every look-up gives null, so Fill empties all holders and answers
        // false.
        cIVXWin* found = screen != nullptr ? screen->GetChildWindowFromIDRecursive(row.id) : nullptr;
        if (row.button) {
            mWindows[index] = nullptr;
            cKJAutoRefCount<cIVXWinBtn> button;
            if (found != nullptr) {
                found->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam());
            }
            mButtons[index] = button;
            // A missing control does not stop the loop; the remaining holders are still filled.
            complete = complete && button != nullptr;
        } else {
            mButtons[index] = nullptr;
            mWindows[index] = found;
            complete = complete && found != nullptr;
        }
    }
    return complete;
}

void cJQUISelectParts::Clear() {
    for (std::size_t index = 0; index < kSelectPartCount; ++index) {
        mWindows[index] = nullptr;
        mButtons[index] = nullptr;
    }
}

cIVXWin* cJQUISelectParts::Window(uint32_t id) const {
    const std::size_t index = SelectPartIndex(id);
    if (index == kSelectPartCount) {
        return nullptr;
    }
    // The flag picks the array to read, since a button row's window holder is always null.
    if (kSelectPartRows[index].button) {
        cIVXWinBtn* button = mButtons[index];
        return button != nullptr ? button->AsIVXWin() : nullptr;
    }
    return mWindows[index];
}

cIVXWinBtn* cJQUISelectParts::Button(uint32_t id) const {
    const std::size_t index = SelectPartIndex(id);
    // A window row needs no test of its own: its button holder is null.
    return index == kSelectPartCount ? nullptr : static_cast<cIVXWinBtn*>(mButtons[index]);
}

bool cJQUISelectParts::IsOn(uint32_t id) const {
    cIVXWinBtn* button = Button(id);
    return button != nullptr && button->IsOn();
}

bool cJQUISelectParts::IsFilled(std::size_t index) const {
    if (index >= kSelectPartCount) {
        return false;
    }
    return kSelectPartRows[index].button ? mButtons[index] != nullptr : mWindows[index] != nullptr;
}

void cJQUISelectParts::GetCosmeticButtons(tCosmeticButtons& buttons) const {
    // The helper's order of kinds: full-face make-up, face accessories, facial hair of bin 1, eyebrows,
    // facial hair of bin 2.
    constexpr uint32_t kOrder[5] = {0x4232, 0x4233, 0x4236, 0x4234, 0x4235};
    // Goes through Window, so an unfilled button becomes a null slot and the others keep their
    // positions.
    for (int index = 0; index < 5; ++index) {
        buttons.buttons[index] = Window(kOrder[index]);
    }
}

} // namespace nPendra
