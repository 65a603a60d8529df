/*
 * Builds and runs the window that shows the input method's candidates. Init places it under the
 * focus window, creates the display-only grid and then registers for the candidate messages;
 * DoMessage hands each arriving record on to SetupWindow, which refills the grid. mLink holds the
 * focus window and the registration from Init until Shutdown, and typed characters pass through
 * it. Colours and font are members here, and the grid receives them during Init.
 */
#include "ui/core/library/VXWinIMECandidateList.h"

#include <new>

#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "ui/views/VXWinGrid.h"

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;
// Where the window opens without a focus window, and its gap below the focus window.
constexpr int32_t kNoFocusCorner = 32;
constexpr int32_t kGapBelowFocus = 2;
constexpr uint8_t kGutter = 16;

// The framed-window flags, set in this order at Init.
struct WinGenFlag {
    uint32_t flag;
    bool on;
};
constexpr WinGenFlag kWinGenFlags[] = {
    {cIVXWinGen::kWinGenMoveable, true},         {cIVXWinGen::kWinGenSizeable, false},
    {cIVXWinGen::kWinGenCloseOnEscape, false},   {cIVXWinGen::kWinGenCloseBtn, false},
    {cIVXWinGen::kWinGenSysBtn2, false},         {cIVXWinGen::kWinGenSysBtn3, false},
    {cIVXWinGen::kWinGenCloseBtnDisabled, true}, {cIVXWinGen::kWinGenSysBtn2Disabled, true},
    {cIVXWinGen::kWinGenSysBtn3Disabled, true},  {cIVXWinGen::kWinGenNoTitleBar, true},
    {cIVXWinGen::kWinGenNoBackground, false},    {cIVXWinGen::kWinGenNoFrame, true},
    {cIVXWinGen::kWinGenNoPaint, false},
};

// The grid's flags ("fhscroll", "fvscroll", "fdoutline", "fcolgrid", "frowgrid", "fallownosel", "fedit").
constexpr uint32_t kGridEdit = 0x1;
constexpr uint32_t kGridHScroll = 0x2;
constexpr uint32_t kGridVScroll = 0x4;
constexpr uint32_t kGridColumnGrid = 0x20;
constexpr uint32_t kGridRowGrid = 0x40;
constexpr uint32_t kGridOutline = 0x200;
constexpr uint32_t kGridAllowNoSelection = 0x1000;

} // namespace

cIVXUnknown* cVXWinIMECandidateList::CreateNewObject() {
    return static_cast<cIVXWinIMECandidateList*>(new (std::nothrow) cVXWinIMECandidateList());
}

cVXWinIMECandidateList::cVXWinIMECandidateList() = default;

cVXWinIMECandidateList::~cVXWinIMECandidateList() = default;

bool cVXWinIMECandidateList::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinIMECandidateList::kIID) {
        *out = static_cast<cIVXWinIMECandidateList*>(this);
        // The caller now owns a reference; AddRef goes to the framed window's count, which both
        // interfaces share.
        AddRef();
        return true;
    }
    return cVXWinGen::QueryInterface(iid, out);
}

bool cVXWinIMECandidateList::Init() {
    // A repeated call must not add a second grid or register for the messages twice.
    if (get_init_flag()) {
        return true;
    }
    SetArea(10, 10, 100, 100);
    cVXWin::SetFlag(kWinFlagPBuff, true);
    SetID(kIMECandidateListWinID);
    int32_t x = kNoFocusCorner;
    int32_t y = kNoFocusCorner;
    mLink.HoldFocusWindow(this);
    if (cIVXWin* focus = mLink.FocusWindow()) {
        x = 0;
        // The point starts in the focus window's coordinates and is converted to the parent's. A
        // focus window 20 high gives (0, 22): its left edge, 2 below its bottom.
        y = focus->GetH() + kGapBelowFocus;
        focus->WindowToWindowCoordinates(GetParentWin(), x, y);
    }
    VXWinMoveTo(x, y);
    for (const WinGenFlag& setting : kWinGenFlags) {
        SetWinGenFlag(setting.flag, setting.on);
    }
    SetFillColor(uint8_t(128), uint8_t(128), uint8_t(128));
    SetGutters(kGutter, kGutter);
    cVXWinGen::Init();
    // A font given through SetFont before Init is kept. Without a factory the font stays null,
    // which SetupWindow accepts.
    if (mFont == nullptr) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            mFont = factory->SystemFont(kSystemFontID);
        }
    }
    const uint32_t black = MakeFillColor(0, 0, 0);
    const uint32_t white = MakeFillColor(255, 255, 255);
    const uint32_t colors[kColorCount] = {black, white, black, white, white, black};
    for (uint32_t index = 0; index < kColorCount; ++index) {
        // All six entries are written here, so a colour stored before Init is replaced.
        mColors[index] = colors[index];
    }
    mGrid = new (std::nothrow) cVXWinGrid(cIVXWinGrid::kGridFlagsDefault);
    // If the grid cannot be allocated, Init still answers true and SetupWindow then does nothing.
    if (mGrid != nullptr) {
        mGrid->SetDefaultFont(mFont);
        mGrid->SetGutters(0, 0, 0, 0);
        mGrid->ActLikeAListbox(2, 1, true);
        mGrid->ClearFlag(kGridHScroll | kGridVScroll);
        mGrid->SetFlag(kGridOutline);
        mGrid->SetFlag(kGridColumnGrid);
        mGrid->ClearFlag(kGridRowGrid);
        mGrid->SetFlag(kGridAllowNoSelection);
        mGrid->ClearFlag(kGridEdit);
        // The list only shows: the input method chooses.
        mGrid->cVXWin::SetFlag(kWinFlagEnabled, false);
        mGrid->cVXWin::SetFillColor(mColors[1]);
        for (uint32_t index = 0; index < kColorCount; ++index) {
            mGrid->SetDefaultFontColor(mColors[index], int32_t(index));
        }
        ChildAdd(mGrid->AsIVXWin());
    }
    // Registering comes last so that the first candidate message finds the grid ready.
    mLink.Register(this, kMessages);
    return true;
}

bool cVXWinIMECandidateList::Shutdown() {
    if (!get_init_flag()) {
        return true;
    }
    // The link may hold the last reference: keep the window to the end.
    const cKJAutoRefCount<cIVXWin> hold(AsIVXWin());
    // The registration ends before the framed window is taken down, so no candidate message
    // reaches a half-closed window.
    mLink.Release(this);
    return cVXWinGen::Shutdown();
}

bool cVXWinIMECandidateList::SetFont(cIVXFont* font) {
    mFont = font;
    return true;
}

bool cVXWinIMECandidateList::GetCandidateListFontColor(int32_t index, uint32_t& native) {
    // The sign is tested before the cast, and a refused index leaves native untouched.
    if (index < 0 || uint32_t(index) >= kColorCount) {
        return false;
    }
    native = mColors[index];
    return true;
}

bool cVXWinIMECandidateList::SetCandidateListFontColor(int32_t index, uint32_t native) {
    if (index < 0 || uint32_t(index) >= kColorCount) {
        return false;
    }
    // Changes the stored value only; the grid got its colours in Init and is not told.
    mColors[index] = native;
    return true;
}

bool cVXWinIMECandidateList::SetCandidateListFlags(uint32_t flags) {
    mCandidateListFlags = flags;
    return true;
}

bool cVXWinIMECandidateList::SetCandidateListFlag(uint32_t bits) {
    if ((mCandidateListFlags & bits) == 0) {
        SetCandidateListFlags(mCandidateListFlags | bits);
    }
    return true;
}

bool cVXWinIMECandidateList::ClearCandidateListFlag(uint32_t bits) {
    if ((mCandidateListFlags & bits) != 0) {
        SetCandidateListFlags(mCandidateListFlags & ~bits);
    }
    return true;
}

bool cVXWinIMECandidateList::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kWinMsgCharacter:
        // ForwardCharacter reports whether it dealt with the character and puts the result in
        // answer; otherwise the character goes on to the plain window below.
        if (bool answer = false; mLink.ForwardCharacter(message, answer)) {
            return answer;
        }
        break;
    case kMsgIMECandidateListChange:
        // mData1 carries the record's address as an integer, so the record must stay valid while
        // this call runs.
        SetCandidateListData(reinterpret_cast<const cVXIMECandidateListData*>(message.mData1));
        break;
    case kMsgIMECandidateListSelection:
        SetCandidateListSelectionPosition(reinterpret_cast<const cVXIMECandidateListData*>(message.mData1));
        break;
    default:
        break;
    }
    return cVXWin::DoMessage(message);
}

bool cVXWinIMECandidateList::SetCandidateListData(const cVXIMECandidateListData* record) {
    return SetupWindow(record);
}

bool cVXWinIMECandidateList::SetCandidateListSelectionPosition(const cVXIMECandidateListData* record) {
    // A moved selection rebuilds the whole list, since the record brings the candidates along with
    // the selected index.
    return SetupWindow(record);
}
