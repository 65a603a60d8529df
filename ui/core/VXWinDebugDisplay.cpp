/*
 * Keeps a stack of row windows in step with the entries of the realtime debug display service.
 * Init finds the service and registers for its three messages; each of them updates the shown
 * state, and SelfSetArea then matches rows to entries, adds and drops rows and fits the height.
 * Visibility is held twice, in mShown for this window and in a class-wide flag for the rows, and
 * the message handler sets both together.
 */
#include "ui/core/VXWinDebugDisplay.h"

#include <algorithm>

#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"

namespace {

// Init and Shutdown both walk this list, so a type added here is registered and unregistered
// alike.
constexpr uint32_t kDisplayMessages[] = {kMsgRTDLayoutChanged, kMsgRTDShow, kMsgRTDHide};

} // namespace

cIVXUnknown* cVXWinDebugDisplay::CreateNewObject() {
    return static_cast<cIVXWin*>(new cVXWinDebugDisplay());
}

cVXWinDebugDisplay::cVXWinDebugDisplay() : mWidthLimit(cVXWinRTDEntry::sDefWidthText) {}

cVXWinDebugDisplay::~cVXWinDebugDisplay() {
    // After an earlier Shutdown this finds no rows and a null service, so no row is released
    // twice.
    Shutdown();
}

bool cVXWinDebugDisplay::Init() {
    if (get_init_flag()) {
        return true;
    }
    SetCaption(cKJString("cVXWinDebugDisplay"));
    SetID(kDisplayID);
    // The layout needs the concrete class for Entries(). If the cast fails, mService is null and
    // SelfSetArea returns at once.
    mService = dynamic_cast<cVXRealtimeDebugDisplay*>(KJ::RDD());
    if (cIVXMessageServer* server = KJ::MS()) {
        for (uint32_t type : kDisplayMessages) {
            server->AddNotification(this, type);
        }
    }
    return cVXWin::Init();
}

bool cVXWinDebugDisplay::Shutdown() {
    if (cIVXMessageServer* server = KJ::MS()) {
        for (uint32_t type : kDisplayMessages) {
            server->RemoveNotification(this, type);
        }
    }
    for (cVXWinRTDEntry* row : mRows) {
        row->Shutdown();
        // Gives back the reference taken when SelfSetArea made the row.
        row->Release();
    }
    mRows.clear();
    mService = nullptr;
    return cVXWin::Shutdown();
}

bool cVXWinDebugDisplay::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kMsgRTDLayoutChanged:
        // The layout is redone even while the service is hidden, so the rows do not fall behind
        // its entries.
        SelfSetArea();
        if (mService != nullptr && mService->IsVisible()) {
            mShown = true;
            cVXWinRTDEntry::sbVisible = true;
            ShowWindow();
            PullToFront();
        } else {
            mShown = false;
            cVXWinRTDEntry::sbVisible = false;
            HideWindow();
        }
        return true;
    case kMsgRTDShow:
        mShown = true;
        cVXWinRTDEntry::sbVisible = true;
        ShowWindow();
        PullToFront();
        return true;
    case kMsgRTDHide:
        mShown = false;
        cVXWinRTDEntry::sbVisible = false;
        HideWindow();
        return true;
    default: {
        cIVXWin* parent = GetParentWin();
        return parent != nullptr && parent->DoMessage(message);
    }
    }
}

bool cVXWinDebugDisplay::ShowWindow() {
    // Entries may have changed while the window was hidden, so the rows are laid out before it
    // appears.
    SelfSetArea();
    PullToFront();
    return cVXWin::ShowWindow();
}

bool cVXWinDebugDisplay::VXPaint() {
    if (mShown) {
        PullToFront();
        // Each paint asks for the next one, which keeps the rows' changing values up to date while
        // the display is shown.
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinDebugDisplay::VXOnKeyDown(uint32_t key, uint32_t) {
    if (key == kKeyEscape) {
        HideWindow();
        return true;
    }
    if (key == kKeyShowRects) {
        cVXWinRTDEntry::sbShowRects = !cVXWinRTDEntry::sbShowRects;
        return true;
    }
    return false;
}

bool cVXWinDebugDisplay::VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) {
    auto* parent = dynamic_cast<cVXWin*>(GetParentWin());
    if (parent == nullptr) {
        return false;
    }
    // Converts x and y in place, because the parent expects its own coordinates.
    WindowToWindowCoordinates(parent, x, y);
    return parent->VXOnMouseMove(x, y, flags);
}

void cVXWinDebugDisplay::SetStatus(cKJString* status) {
    if (status != nullptr) {
        mStatus = *status;
    }
}

void cVXWinDebugDisplay::ResizeTo(int32_t height) {
    const cKJRect area = GetArea();
    if (mGrowUpward) {
        // With top 100, bottom 160 and a new height of 90, the top moves to 70; growing downward,
        // the bottom moves to 190 instead.
        SetArea(area.left, area.top + area.Height() - height, area.right, area.bottom);
    } else {
        SetArea(area.left, area.top, area.right, area.bottom + height - area.Height());
    }
}

void cVXWinDebugDisplay::SelfSetArea() {
    if (mService == nullptr) {
        return;
    }
    const std::vector<cVXRTDEntry*>& entries = mService->Entries();
    int32_t y = 0;
    for (cVXRTDEntry* entry : entries) {
        // Rows are matched by the entry's address. Each row holds a reference to its entry, so the
        // address cannot pass to a new entry while the row exists.
        auto found = std::find_if(mRows.begin(), mRows.end(),
                                  [entry](cVXWinRTDEntry* row) { return row->GetEntry() == entry; });
        if (found != mRows.end()) {
            const int32_t height = (*found)->GetH();
            (*found)->VXWinMoveTo(0, y);
            y += height;
            if (uint32_t(y) > uint32_t(GetH())) {
                ResizeTo(y);
            }
            continue;
        }
        cVXWinRTDEntry* row = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        if (entry->mKind == kRTDLine) {
            row = new cVXWinRTDEntry(entry);
            width = mWidthLimit;
            height = cVXWinRTDEntry::sDefHeightText;
            row->SetWidthLimit(mWidthLimit);
        } else if (entry->mKind == kRTDBarGraph) {
            // The cast is unchecked: an entry of kind kRTDBarGraph must be a cVXRTDValueEntry.
            row = new cVXWinRTDGraphEntry(static_cast<cVXRTDValueEntry*>(entry));
            width = cVXWinRTDEntry::sDefWidthBar;
            height = cVXWinRTDEntry::sDefHeightBar;
        } else {
            // Other kinds get no row and take up no height.
            continue;
        }
        // mRows holds plain pointers, so this reference is what keeps the row alive for the list.
        row->AddRef();
        row->SetArea(0, y, width, y + height);
        if (y + height > GetH()) {
            ResizeTo(y + height);
        }
        row->SetFontName(mFontName);
        ChildAdd(row);
        mRows.push_back(row);
        y += height;
    }
    // Drops rows whose entry is gone. The search starts afresh after each removal, because the
    // erase invalidates the iterators.
    for (;;) {
        auto stale = std::find_if(mRows.begin(), mRows.end(), [&entries](cVXWinRTDEntry* row) {
            return std::find(entries.begin(), entries.end(), row->GetEntry()) == entries.end();
        });
        if (stale == mRows.end()) {
            break;
        }
        cVXWinRTDEntry* row = *stale;
        mRows.erase(stale);
        ChildRemove(row);
        row->Shutdown();
        row->Release();
    }
    // y counts only rows with a live entry. If one of three rows of height 14 went, y is 28 and
    // the height shrinks from 42; with no entries it becomes 0.
    if (y < GetH()) {
        ResizeTo(y);
    }
}
