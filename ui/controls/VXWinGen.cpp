#include "ui/controls/VXWinGen.h"

#include <algorithm>

#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "restypes/KJCursor.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/controls/VXWinGenTitleBar.h"

namespace {

constexpr uint32_t kDefaultBackgroundID = 0xE2B14588;
constexpr uint32_t kBarFillColorID = 0xBB5B2EC6;
constexpr uint32_t kBarOutlineColorID = 0xBB5B2EC7;
constexpr int32_t kSideBarWidth = 8;
constexpr int32_t kSideBarSizeMode = 4;
constexpr int32_t kSideBarOutline = 0x0D;
constexpr int32_t kTitleBarSizeMode = 5;
constexpr int32_t kTitleBarOutline = 0x0F;

// The button flags of the framed window and the title bar flags they become, in the order in which the
// title bar takes them over when it is made.
struct FlagHandOver {
    uint32_t windowFlag;
    uint32_t barFlag;
};
constexpr FlagHandOver kHandOver[] = {
    {cIVXWinGen::kWinGenCloseBtn, cVXWinGenTitleBar::kTitleBarCloseBtn},
    {cIVXWinGen::kWinGenSysBtn3, cVXWinGenTitleBar::kTitleBarSysBtn3},
    {cIVXWinGen::kWinGenSysBtn2, cVXWinGenTitleBar::kTitleBarSysBtn2},
    {cIVXWinGen::kWinGenCloseBtnDisabled, cVXWinGenTitleBar::kTitleBarCloseBtnDisabled},
    {cIVXWinGen::kWinGenSysBtn3Disabled, cVXWinGenTitleBar::kTitleBarSysBtn3Disabled},
    {cIVXWinGen::kWinGenSysBtn2Disabled, cVXWinGenTitleBar::kTitleBarSysBtn2Disabled},
};

// Moves the child within the parent's list with the sortable flag set meanwhile, as reordering needs.
void Reorder(cIVXWin* parent, cIVXWin* child, bool toFront) {
    const bool sortable = child->GetFlag(cIVXWin::kWinFlagSortable);
    child->SetFlag(cIVXWin::kWinFlagSortable, true);
    if (toFront) {
        parent->ChildToFront(child);
    } else {
        parent->ChildToBack(child);
    }
    child->SetFlag(cIVXWin::kWinFlagSortable, sortable);
}

} // namespace

cVXWinGen::cVXWinGen() {
    mWinGenFlags = kWinGenCloseBtn | kWinGenCloseOnEscape | kWinGenMoveable;
}

cVXWinGen::cVXWinGen(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {
    mWinGenFlags = kWinGenCloseBtn | kWinGenCloseOnEscape | kWinGenMoveable;
}

cVXWinGen::~cVXWinGen() {
    Shutdown();
}

cIVXUnknown* cVXWinGen::CreateNewObject() {
    return static_cast<cIVXWin*>(new cVXWinGen());
}

bool cVXWinGen::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinGen::kIID) {
        *out = static_cast<cIVXWinGen*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinGen::Init() {
    if (get_init_flag()) {
        return true;
    }
    cVXWin::Init();
    if (cIVXWinCtrlMgr* factory = KJ::WCM(); factory != nullptr && mBackground == nullptr) {
        if (cIVXBuffer* bitmap = factory->SystemBMP(kDefaultBackgroundID)) {
            SetBackgroundBitmap(kBGBltTile, bitmap);
        }
    }
    if (!GetWinGenFlag(kWinGenNoTitleBar)) {
        create_title_bar();
    }
    place_controls();
    compute_user_area();
    if (mWinProc != nullptr && !send_proc(kWinGenMsgInit, 0, 0)) {
        return false;
    }
    on_layout();
    return true;
}

bool cVXWinGen::Shutdown() {
    if (!get_init_flag()) {
        return true;
    }
    const cKJAutoRefCount<cIVXWin> self(static_cast<cIVXWin*>(this));
    HideWindow();
    if (mTitleBar != nullptr) {
        const cKJAutoRefCount<cVXWinGenTitleBar> bar = mTitleBar;
        mTitleBar = nullptr;
        ChildRemove(bar);
        bar->Shutdown();
    }
    mBackground = nullptr;
    if (mWinProc != nullptr) {
        send_proc(kWinGenMsgShutdown, 0, 0);
    }
    SetWinProc(nullptr);
    mUserObjects.clear();
    return cVXWin::Shutdown();
}

bool cVXWinGen::SetCaption(const cIVXString& caption) {
    cVXWin::SetCaption(caption);
    if (mTitleBar != nullptr) {
        mTitleBar->SetCaption(caption);
    }
    return true;
}

bool cVXWinGen::SetCursor(cIVXCursor* cursor, bool updateNow) {
    mOwnCursor = cursor;
    if (mHoverMode == kSizeNone) {
        cVXWin::SetCursor(cursor, updateNow);
    }
    return true;
}

bool cVXWinGen::SetWinGenFlag(uint32_t flag, bool on) {
    mWinGenFlags = on ? (mWinGenFlags | flag) : (mWinGenFlags & ~flag);
    if (mTitleBar != nullptr) {
        for (const FlagHandOver& rule : kHandOver) {
            if ((flag & rule.windowFlag) != 0) {
                mTitleBar->SetTitleBarFlag(rule.barFlag, on);
            }
        }
    }
    const bool titleBarChange = (flag & kWinGenNoTitleBar) != 0;
    const bool sideBarChange = (flag & kWinGenSideBar) != 0;
    if (titleBarChange) {
        if (on) {
            remove_title_bar();
        } else {
            create_title_bar();
        }
    }
    if (sideBarChange) {
        if (on) {
            create_side_bar();
        } else {
            remove_side_bar();
        }
    }
    if (titleBarChange || sideBarChange) {
        compute_user_area();
        on_layout();
    }
    return true;
}

// Procedures.

bool cVXWinGen::SetWinProc(cIVXWinProc* procedure) {
    if (procedure == mWinProc) {
        return true;
    }
    if (mWinProc != nullptr) {
        send_proc(kWinGenMsgProcDetached, 0, 0);
        mWinProc = nullptr;
    }
    mWinProc = procedure;
    if (mWinProc != nullptr) {
        send_proc(kWinGenMsgProcAttached, 0, 0);
        send_proc(kWinGenMsgLayout, GetID(), 0);
    }
    return true;
}

bool cVXWinGen::SetUserTarget(cIVXWinProc* procedure) {
    return SetWinProc(procedure);
}

bool cVXWinGen::GetWinProcAs(uint32_t iid, void** out) {
    return mWinProc != nullptr && mWinProc->QueryInterface(iid, out);
}

// Areas, background and data.

bool cVXWinGen::GetUserArea(cKJRect& area) {
    area = mUserArea;
    return true;
}

bool cVXWinGen::SetUserArea(const cKJRect& area) {
    mUserArea = area;
    return true;
}

bool cVXWinGen::SetBackgroundBitmap(int32_t type, cIVXBuffer* bitmap) {
    if (type == mBlitType && bitmap == mBackground) {
        return true;
    }
    mBackground = bitmap;
    mBlitType = type;
    return true;
}

bool cVXWinGen::GetBackgroundBitmap(int32_t& type, cIVXBuffer*& bitmap) {
    type = mBlitType;
    bitmap = mBackground;
    return true;
}

bool cVXWinGen::SetBackgroundBitmap(cIVXBuffer* bitmap) {
    mBackground = bitmap;
    return true;
}

bool cVXWinGen::GetBackgroundBitmap(cIVXBuffer** out) {
    if (out == nullptr || mBackground == nullptr) {
        return false;
    }
    *out = mBackground;
    mBackground->AddRef();
    return true;
}

bool cVXWinGen::SetBackgroundBlitType(int32_t type) {
    mBlitType = type;
    return true;
}

bool cVXWinGen::GetBackgroundBlitType(int32_t& type) {
    type = mBlitType;
    return true;
}

bool cVXWinGen::SetUserData(uint32_t key, uint32_t value) {
    if (key != 0) {
        return false;
    }
    mUserData = value;
    return true;
}

bool cVXWinGen::GetUserData(uint32_t key, uint32_t& value) {
    if (key != 0) {
        return false;
    }
    value = mUserData;
    return true;
}

bool cVXWinGen::SetUserData(uint32_t value) {
    mUserData = value;
    return true;
}

bool cVXWinGen::SetUserData(uint32_t key, cIVXUnknown* object) {
    mUserObjects.erase(key);
    if (object != nullptr) {
        mUserObjects.emplace(key, cKJAutoRefCount<cIVXUnknown>(object));
    }
    return true;
}

bool cVXWinGen::GetUserData(uint32_t key, uint32_t iid, void** out) {
    auto found = mUserObjects.find(key);
    return found != mUserObjects.end() && found->second->QueryInterface(iid, out);
}

bool cVXWinGen::RemoveUserData(uint32_t key) {
    mUserObjects.erase(key);
    return true;
}

bool cVXWinGen::SetGutters(uint8_t horizontal, uint8_t vertical) {
    mGutterH = horizontal;
    mGutterV = vertical;
    return true;
}

bool cVXWinGen::GetGutters(int32_t& horizontal, int32_t& vertical) {
    horizontal = mGutterH;
    vertical = mGutterV;
    return true;
}

bool cVXWinGen::SetGutters(int8_t left, int8_t top, int8_t, int8_t) {
    return SetGutters(uint8_t(left), uint8_t(top));
}

bool cVXWinGen::GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = right = mGutterH;
    top = bottom = mGutterV;
    return true;
}

// Bars.

void cVXWinGen::apply_bar_colours(cIVXWin* bar) {
    cIVXWinFlatRect* flat = nullptr;
    if (!bar->QueryInterface(cIVXWinFlatRect::kIID, reinterpret_cast<void**>(&flat))) {
        return;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    flat->SetFillColor(factory != nullptr ? factory->DefaultColor(kBarFillColorID) : 0u);
    // The whole native value goes over, so formats wider than 16 bits keep their upper channels.
    flat->SetOutlineColor(factory != nullptr ? factory->DefaultColor(kBarOutlineColorID) : 0u);
    flat->Release();
}

bool cVXWinGen::AddColorBar(uint32_t id, int32_t sizeMode, int32_t outlineFlags, const cKJRect& area) {
    if (ChildExists(id)) {
        return false;
    }
    cKJAutoRefCount<cIVXUnknown> made;
    *made.AsPPTypeParam() = cVXWinCtrlMgr::create_control(cVXWinFlatRect::kCLSID, cIVXWinFlatRect::kIID);
    if (made == nullptr) {
        return true;
    }
    auto* bar = static_cast<cIVXWinFlatRect*>(static_cast<cIVXUnknown*>(made));
    cIVXWin* window = bar->AsIVXWin();
    window->SetID(id);
    window->SetArea(area);
    window->SetFlag(kWinFlagSortable, false);
    apply_bar_colours(window);
    bar->SetSizeMode(sizeMode);
    bar->SetOutlineFlags(outlineFlags);
    if (!ChildAdd(window)) {
        if (mWindowManager != nullptr) {
            mWindowManager->DestroyWindow(window);
        }
        return false;
    }
    return true;
}

bool cVXWinGen::AddDividerH(uint32_t id, int32_t y) {
    const int32_t left = GetWinGenFlag(kWinGenSideBar) ? mGutterH + 7 : mGutterH - 1;
    return AddColorBar(id, 3, 0x0E, {left, y, GetW() - mGutterH, y + 8});
}

bool cVXWinGen::RemoveColorBar(uint32_t id) {
    cIVXWin* bar = GetChildWindowFromID(id);
    return bar != nullptr && ChildDelete(bar);
}

void cVXWinGen::create_title_bar() {
    if (mTitleBar != nullptr) {
        return;
    }
    cKJAutoRefCount<cVXWinGenTitleBar> bar(new cVXWinGenTitleBar(mWindowManager, mKeyboard));
    bar->SetID(kWinGenTitleBarID);
    bar->VXWinMoveTo(mGutterH, mGutterV);
    bar->SetFlag(kWinFlagSortable, false);
    mTitleBar = bar;
    for (const FlagHandOver& rule : kHandOver) {
        SetWinGenFlag(rule.windowFlag, GetWinGenFlag(rule.windowFlag));
    }
    bar->SetOutlineFlags(kTitleBarOutline);
    bar->SetSizeMode(kTitleBarSizeMode);
    apply_bar_colours(bar);
    if (!ChildAdd(bar)) {
        mTitleBar = nullptr;
        return;
    }
    SetCaption(GetCaption());
    const int32_t width = GetW();
    const int32_t height = GetH();
    bar->AutoSize({mGutterH, mGutterV, width - mGutterH, height - mGutterV});
    int32_t barWidth = 0;
    int32_t barHeight = 0;
    bar->GetMinSize(barWidth, barHeight);
    mMinWidth = barWidth + 2 * mGutterH;
    mMinHeight = barHeight + 2 * mGutterV;
    if (width < mMinWidth || height < mMinHeight) {
        SetSize(std::max(width, mMinWidth), std::max(height, mMinHeight));
    }
    if (cIVXWin* side = GetChildWindowFromID(kWinGenSideBarID)) {
        Reorder(this, side, true);
        side->SetArea(mGutterH, bar->GetB() - 1, mGutterH + kSideBarWidth, GetH() - mGutterV);
    }
}

void cVXWinGen::remove_title_bar() {
    if (mTitleBar != nullptr) {
        const cKJAutoRefCount<cVXWinGenTitleBar> bar = mTitleBar;
        mTitleBar = nullptr;
        ChildRemove(bar);
    }
    mMinWidth = 2 * mGutterH;
    mMinHeight = 2 * mGutterV;
    if (cIVXWin* side = GetChildWindowFromID(kWinGenSideBarID)) {
        side->SetArea(mGutterH, mGutterV, mGutterH + kSideBarWidth, GetH() - mGutterV);
    }
}

void cVXWinGen::create_side_bar() {
    if (ChildExists(kWinGenSideBarID)) {
        return;
    }
    const int32_t top = mTitleBar != nullptr ? mTitleBar->GetB() - 1 : mGutterV;
    AddColorBar(kWinGenSideBarID, kSideBarSizeMode, kSideBarOutline,
                {mGutterH, top, mGutterH + kSideBarWidth, GetH() - mGutterV});
    if (cIVXWin* side = GetChildWindowFromID(kWinGenSideBarID)) {
        Reorder(this, side, false);
    }
    if (mTitleBar != nullptr) {
        Reorder(this, mTitleBar, false);
    }
}

void cVXWinGen::remove_side_bar() {
    if (cIVXWin* side = GetChildWindowFromID(kWinGenSideBarID)) {
        ChildDelete(side);
    }
}
