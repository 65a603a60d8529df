#include "ui/core/tools/VXWinTestService.h"

#include "draw/KJSpanList.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/core/tools/VXTestServiceMgr.h"

namespace {

constexpr uint32_t kFontNumber = 6;
constexpr uint32_t kFontSize = 15;
// Both caption colours: the font's own.
constexpr uint32_t kFontOwnColor = 0x08000000;

} // namespace

cVXWinTestService::cVXWinTestService(int32_t x, int32_t y) {
    SetArea(x, y, x + kWidth, y + kHeight);
}

cVXWinTestService::~cVXWinTestService() {
    mRefreshTimer.Stop();
}

bool cVXWinTestService::DoMessage(cVXMessage& message) {
    if (message.mType == kMsgRefreshList) {
        ListRefreshTimerCallback();
        return true;
    }
    return cVXWin::DoMessage(message);
}

bool cVXWinTestService::Init() {
    if (get_init_flag()) {
        return true;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory == nullptr) {
        return false;
    }
    SetCaption(cKJString("Test Service Control Center"));
    SetFillColor(MakeFillColor(64, 128, 128));

    cIVXFontSys* fonts = KJ::FO();
    cIVXFont* font = fonts != nullptr ? fonts->FontAcquire(kFontNumber, kFontSize, 0, 0, false) : nullptr;
    if (font == nullptr) {
        return false;
    }
    mFont = font;
    font->Release();

    struct ButtonPlace {
        uint32_t id;
        const char* caption;
    };
    constexpr ButtonPlace kButtons[] = {
        {kButtonStart, "Start"}, {kButtonStop, "Stop"}, {kButtonAll, "All"}, {kButtonDone, "Done"}};
    int32_t doneHeight = 0;
    for (const ButtonPlace& place : kButtons) {
        cKJAutoRefCount<cIVXWinBtn> button;
        *button.AsPPTypeParam() =
            factory->CreateButton(place.id, cKJString(place.caption), nullptr, nullptr, 0);
        if (button == nullptr || !ChildAdd(button->AsIVXWin())) {
            continue;
        }
        cIVXWin* window = button->AsIVXWin();
        const int32_t w = window->GetW();
        const int32_t h = window->GetH();
        int32_t x = 8;
        switch (place.id) {
        case kButtonStop:
            x = w + 16;
            break;
        case kButtonAll:
            x = 2 * w + 40;
            break;
        case kButtonDone:
            x = 472 - w;
            doneHeight = h;
            break;
        default:
            break;
        }
        window->VXWinMoveTo(x, 206 - h);
    }

    mListBox = new cVXWinListBox(false);
    mListBox->SetID(kListBoxID);
    mListBox->SetArea(8, 20, 472, 198 - doneHeight);
    mListBox->SetFillColor(MakeFillColor(160, 160, 160));
    mListBox->SetFontColor(cIVXWinListBox::kListBoxColorTextSelected, ConvertPackedRGBToNative(0x000000));
    mListBox->SetHighlightColor(ConvertPackedRGBToNative(0xFFFFFF));
    mListBox->SetFont(mFont);
    mListBox->SetOutlineColors(0, MakeFillColor(224, 224, 224));
    mListBox->ResizeWindowForExactLineHeights();
    ChildAdd(mListBox);

    mTestManager = KJ::QV();
    if (mTestManager != nullptr) {
        InitializeTestServiceList();
    }

    mRefreshTimer.SetCallbackFunction(&cVXWinTestService::StaticListRefreshTimerCallback,
                                      static_cast<void*>(static_cast<cIVXWin*>(this)));
    mRefreshTimer.SetResolution(250);
    mRefreshTimer.StartPeriodic(kRefreshPeriod);

    PrivateBuffer(true);
    return cVXWin::Init();
}

bool cVXWinTestService::Shutdown() {
    HideWindow();
    mRefreshTimer.Stop();
    mFont = nullptr;
    mListBox = nullptr;
    return cVXWin::Shutdown();
}

bool cVXWinTestService::VXPaint() {
    DrawRaisedRect(GetBufferToDrawTo(), GetAreaToDrawTo(), 192, 192, 192, true, true);
    if (mFont != nullptr) {
        const cKJRect& area = GetAreaToDrawTo();
        const cIVXString& caption = GetCaption();
        mFont->DrawTextLine(GetBufferToDrawTo(), area.left + 8,
                            area.top + (20 - mFont->CharHeight(nullptr, 0)) / 2, caption.Data(),
                            caption.Strlen(), kFontOwnColor, kFontOwnColor, nullptr, nullptr);
    }
    return true;
}

bool cVXWinTestService::VXOnCommand(uintptr_t word1, uintptr_t word2) {
    if (word1 == cIVXWinListBox::kListBoxMsgSelChanged) {
        return ProcessListBoxClick(uint32_t(word2));
    }
    if (word1 == cIVXWinBtn::kBtnMsgActivated) {
        return ProcessButtonClick(uint32_t(word2));
    }
    return false;
}

// Dragging by the background: the children take the presses made on them.

bool cVXWinTestService::VXOnMouseDownL(int32_t x, int32_t y, uint32_t) {
    set_mouse_down_offset(x, y);
    SetFlag(kWinFlagDragging, true);
    VXSetCapture();
    return true;
}

bool cVXWinTestService::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (!GetFlag(kWinFlagDragging)) {
        return false;
    }
    VXWinOffset(x - mMouseDownOffsetX, y - mMouseDownOffsetY);
    return true;
}

bool cVXWinTestService::VXOnMouseUpL(int32_t, int32_t, uint32_t) {
    if (!GetFlag(kWinFlagDragging)) {
        return false;
    }
    SetFlag(kWinFlagDragging, false);
    VXReleaseCapture();
    return true;
}

void cVXWinTestService::StaticListRefreshTimerCallback(void* panel) {
    // The panel may be gone by the time the message is delivered; the manager then drops it.
    if (cIVXWinMgr* manager = KJ::WM()) {
        manager->PostMessageToTarget(static_cast<cIVXWin*>(panel), kMsgRefreshList, 0, 0, 0);
    }
}

void cVXWinTestService::ListRefreshTimerCallback() {
    RefreshTestServiceList();
}

uint32_t VXCOM_cVXWinTestServiceCLSID() {
    return cVXWinTestService::kCLSID;
}

cIVXUnknown* VXCOM_CreatecVXWinTestService() {
    return static_cast<cIVXWin*>(new cVXWinTestService(16, 16));
}
