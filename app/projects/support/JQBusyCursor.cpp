/*
 * Sets the cursor through the window manager, directly or for the lifetime of a scope object.
 */
#include "app/projects/support/JQBusyCursor.h"

#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "restypes/KJCursorManager.h"

namespace nPendra::nSupport {

bool SetProjectCursor(uint32_t id) {
    cIVXWinMgr* windows = KJ::WM();
    cIVXCursorManager* cursors = windows != nullptr ? windows->GetCursorManager() : nullptr;
    return cursors != nullptr && cursors->SetCursor(id);
}

cJQBusyCursor::cJQBusyCursor() {
    SetProjectCursor(kBusyCursor);
}

cJQBusyCursor::~cJQBusyCursor() {
    // The previous cursor is not restored, so when two of these are nested, the inner one's end
    // already shows the arrow.
    SetProjectCursor(kArrowCursor);
}

} // namespace nPendra::nSupport
