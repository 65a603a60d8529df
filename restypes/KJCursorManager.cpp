/*
 * Keeps cursors under ids, remembers the current one and stacks earlier ones while a temporary
 * cursor is shown. Init fills the map with standard kinds, and pushing and popping go through the
 * SetCursor overloads, which both show a cursor and make it current. Counted references in the
 * map, the stack and the current slot let a cursor outlive the removal of its id. Showing and
 * hiding change the Win32 display count instead and touch none of this state.
 */
#include "restypes/KJCursorManager.h"

#include <new>

#include "shell/Win32Cursor.h"

cKJCursorManager::~cKJCursorManager() {
    Shutdown();
}

bool cKJCursorManager::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXCursorManager::kIID)) {
        return false;
    }
    *out = static_cast<cIVXCursorManager*>(this);
    AddRef();
    return true;
}

uint32_t cKJCursorManager::AddRef() {
    return ++mRefCount;
}

uint32_t cKJCursorManager::Release() {
    // A count of 0 ends here as well as 1, so a manager that never had AddRef called can still be
    // released.
    if (mRefCount < 2) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKJCursorManager::Init() {
    if (mInitialised) {
        return true;
    }
    for (const int32_t kind : {cIVXCursor::kArrow, cIVXCursor::kTextBeam, cIVXCursor::kWait, cIVXCursor::kHelp,
                               cIVXCursor::kHand}) {
        cKJAutoRefCount<cIVXCursor> cursor(new (std::nothrow) cKJSystemCursorW95(kind));
        AddCursor(cursor, static_cast<uint32_t>(kind));
        if (kind == cIVXCursor::kArrow) {
            SetCursor(cursor.operator cIVXCursor*());
        }
    }
    mInitialised = true;
    return true;
}

bool cKJCursorManager::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    mCurrent = nullptr;
    mAutoCursors.clear();
    mCursors.clear();
    mInitialised = false;
    return true;
}

bool cKJCursorManager::AddCursor(cIVXCursor* cursor, uint32_t id) {
    // The new cursor is held before the old one goes, so adding the cursor an id already has is safe.
    cKJAutoRefCount<cIVXCursor> held(cursor);
    mCursors.erase(id);
    if (held) {
        mCursors.emplace(id, held);
    }
    return true;
}

bool cKJCursorManager::RemoveCursor(uint32_t id) {
    return mCursors.erase(id) != 0;
}

cIVXCursor* cKJCursorManager::GetCursor(uint32_t id) {
    const auto found = mCursors.find(id);
    return found == mCursors.end() ? nullptr : found->second.operator cIVXCursor*();
}

cIVXCursor* cKJCursorManager::GetCursor() {
    return mCurrent;
}

bool cKJCursorManager::SetCursor(uint32_t id) {
    cIVXCursor* cursor = GetCursor(id);
    if (cursor == nullptr) {
        return false;
    }
    cursor->SetCursor(true);
    mCurrent = cursor;
    return true;
}

bool cKJCursorManager::SetCursor(cIVXCursor* cursor) {
    mCurrent = cursor;
    if (cursor != nullptr) {
        cursor->SetCursor(true);
    }
    return true;
}

bool cKJCursorManager::PushAutoCursor(uint32_t id) {
    // This reference keeps the old cursor alive while SetCursor overwrites mCurrent. With no
    // current cursor a null is pushed, and popping it only clears mCurrent.
    cKJAutoRefCount<cIVXCursor> previous(mCurrent);
    if (!SetCursor(id)) {
        return false;
    }
    mAutoCursors.push_back(previous);
    return true;
}

bool cKJCursorManager::PopAutoCursor() {
    if (mAutoCursors.empty()) {
        return false;
    }
    cKJAutoRefCount<cIVXCursor> top = mAutoCursors.back();
    mAutoCursors.pop_back();
    SetCursor(top.operator cIVXCursor*());
    return true;
}

bool cKJCursorManager::AddCursor(const char* fileName, uint32_t id) {
    cKJAutoRefCount<cIVXCursor> cursor(new (std::nothrow) cKJCursor(fileName));
    return AddCursor(cursor, id);
}

int32_t cKJCursorManager::ShowCursor() {
    // The call reports the count only after changing it, so the loop corrects the first step: from
    // 2 it goes 3, 2, 1, 0; from -3 it goes -2, -1, 0.
    int32_t count = ShowCursor_Win32(TRUE);
    const BOOL raise = count <= 0 ? TRUE : FALSE;
    while (count != 0) {
        count = ShowCursor_Win32(raise);
    }
    return 0;
}

int32_t cKJCursorManager::HideCursor() {
    int32_t count = ShowCursor_Win32(FALSE);
    // From 2 the first call gives 1 and the loop lowers it to -1; from -3 it gives -4 and the loop
    // raises it.
    const BOOL raise = count < -1 ? TRUE : FALSE;
    while (count != -1) {
        count = ShowCursor_Win32(raise);
    }
    return -1;
}

bool cKJCursorManager::IsCursorVisible() {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    return GetCursorInfo(&info) && info.flags == CURSOR_SHOWING;
}
