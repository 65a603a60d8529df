/*
 * Finds a child window by id below a parent and changes its visibility, its enabling or its toggle
 * state. The two flag setters share one helper, which writes the flag only when it differs, while
 * the toggle looks the child up by its button interface.
 */
#include "ui/core/library/VXWinUtils.h"

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"

namespace nsVXWinUtils {

namespace {

// Sets the flag of the child when it differs from the wish; the child, or null when it is missing.
cIVXWin* SetChildFlag(cIVXWin* parent, uint32_t identifier, uint32_t flag, bool on, bool& changed) {
    cIVXWin* child = parent != nullptr ? parent->GetChildWindowFromIDRecursive(identifier) : nullptr;
    changed = false;
    if (child != nullptr && child->GetFlag(flag) != on) {
        child->SetFlag(flag, on);
        changed = true;
    }
    return child;
}

} // namespace

bool SetWindowVisible(cIVXWin* parent, uint32_t identifier, bool visible, bool repaint) {
    bool changed = false;
    cIVXWin* child = SetChildFlag(parent, identifier, cIVXWin::kWinFlagVisible, visible, changed);
    if (child == nullptr) {
        return false;
    }
    // Hiding a child that is already hidden leaves `changed` false, so it is not invalidated even
    // with `repaint`; the answer is still true.
    if (changed && repaint) {
        child->InvalidateSelfAndParents();
    }
    return true;
}

bool SetWindowEnabled(cIVXWin* parent, uint32_t identifier, bool enabled) {
    bool changed = false;
    return SetChildFlag(parent, identifier, cIVXWin::kWinFlagEnabled, enabled, changed) != nullptr;
}

bool SetButtonToggleState(cIVXWin* parent, uint32_t identifier, bool on) {
    // Holds the reference the lookup gives and releases it on every return.
    cKJAutoRefCount<cIVXWinBtn> button;
    if (parent == nullptr ||
        !parent->GetChildAsRecursive(identifier, cIVXWinBtn::kIID, button.AsPPVoidParam()) ||
        button == nullptr) {
        return false;
    }
    if (on) {
        button->ToggleOn();
    } else {
        button->ToggleOff();
    }
    return true;
}

} // namespace nsVXWinUtils
