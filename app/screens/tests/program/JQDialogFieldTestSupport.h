#pragma once
// The fields of a dialog as its tests reach them: read, set, focused as a click focuses them, and keys
// pressed into the focus through the window manager.
#include <cstdint>
#include <string>

#include "framework/KJServiceGetters.h"
#include "framework/VXMessage.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"

namespace nPendra::screenstest::dialogtest {

inline constexpr uint32_t kTab = 9;
inline constexpr uint32_t kReturn = 13;
inline constexpr uint32_t kEscape = 27;

inline cIVXWinTextEdit* Edit(cIVXWin* dialog, uint32_t id) {
    return dynamic_cast<cIVXWinTextEdit*>(dialog->GetChildWindowFromIDRecursive(id));
}
inline std::string FieldText(cIVXWin* dialog, uint32_t id) {
    cIVXWinTextEdit* edit = Edit(dialog, id);
    return edit != nullptr ? std::string(edit->GetText()) : "<no field>";
}
inline void SetText(cIVXWin* dialog, uint32_t id, const std::string& text) {
    if (cIVXWinTextEdit* edit = Edit(dialog, id)) {
        edit->SetText(text.c_str(), uint32_t(text.size()), false);
    }
}
// The focus given to the field, as a click gives it.
inline void Focus(cIVXWin* dialog, uint32_t id) {
    KJ::WM()->VXSetFocus(dialog->GetChildWindowFromIDRecursive(id));
}
inline uint32_t FocusId() {
    cIVXWin* focus = KJ::WM()->VXGetFocus();
    return focus != nullptr ? focus->GetID() : 0;
}
// A key pressed and released, routed by the window manager to the focus.
inline void Key(uint32_t key) {
    cVXMessage down{cIVXWin::kWinMsgKeyDown, key, 0, 0};
    KJ::WM()->ProcessKeyboardMessage(down);
    cVXMessage up{cIVXWin::kWinMsgKeyUp, key, 0, 0};
    KJ::WM()->ProcessKeyboardMessage(up);
}

} // namespace nPendra::screenstest::dialogtest
