// The property sheet's buttons and its size edit.

#include <cctype>
#include <charconv>

#include "draw/KJRect.h"
#include "draw/VXBuffer.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/tools/VXWinProcShowProperties.h"
#include "ui/core/tools/VXWinProcSpy.h"
#include "ui/core/tools/VXWinSpyFilters.h"
#include "ui/core/tools/internal/VXWinSpyDetailFrame.h"
#include "ui/views/VXWinGridInterface.h"

namespace {

constexpr uint32_t kFramedWindowClassID = 0x4386D516;
constexpr uint32_t kBitmapClassID = 0x82FE68C4;
constexpr uint32_t kFlagButtonCount = 256;

// Skips spaces and tabs only. It stops at the terminator, so an empty string is returned
// unchanged.
const char* SkipBlanks(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

// Reads a number of decimal digits up to `largest`; null when there is none or it is larger.
const char* ReadNumber(const char* text, uint32_t largest, uint32_t& value) {
    const char* end = text;
    // The cast keeps characters with a negative value out of isdigit, where they would be
    // undefined. Scanning digits first also rules out a sign.
    while (std::isdigit(static_cast<unsigned char>(*end))) {
        ++end;
    }
    // Read in 64 bits so that a long number is compared whole: "4294967297" is refused as too
    // large, where 32 bits would wrap it to 1. Longer digit strings that overflow even this come
    // back as an error. `value` is written only on success.
    uint64_t read = 0;
    const auto [stop, error] = std::from_chars(text, end, read);
    if (end == text || error != std::errc() || stop != end || read > largest) {
        return nullptr;
    }
    value = uint32_t(read);
    return end;
}

} // namespace

bool cVXWinProcShowProperties::IsWindowAlive() {
    // The sheet's reference keeps a destroyed window's object, so the manager still knows it; its
    // shutdown has cleared its initialised flag.
    cIVXWinMgr* manager = mWindow != nullptr ? mWindow->GetWindowManager() : nullptr;
    // After the detach mWindow is null, which leaves the manager null and ends the test before the
    // window is touched.
    return manager != nullptr && manager->IsWindowValid(mWindow) &&
           mWindow->GetFlag(cIVXWin::kWinFlagInitialized);
}

void cVXWinProcShowProperties::Command(uint32_t id) {
    // A window destroyed meanwhile is not acted on.
    if (!IsWindowAlive()) {
        return;
    }
    switch (id) {
    case kBreakButtonID: {
        cKJAutoRefCount<cVXWinSpyMessageFilterBreak> filter(new cVXWinSpyMessageFilterBreak(mWindow));
        mWindow->AddMessageFilter(filter);
        return;
    }
    case kRepaintButtonID:
        mWindow->InvalidateSelfAndParents();
        return;
    case kFindButtonID:
        if (mInspector != nullptr) {
            // The target is read at the moment of the press, so it may differ from the one listed
            // when the sheet was built.
            mInspector->JumpToWindow(mWindow->GetNotificationTarget());
        }
        return;
    case kShowButtonID:
        ShowImage();
        return;
    default:
        break;
    }
    // Flag ids run from 0x4D753900 for 256 values. Smaller ids are refused before the unsigned
    // subtraction, and anything else unknown ends here.
    if (id < kFlagButtonID || id - kFlagButtonID >= kFlagButtonCount) {
        return;
    }
    // The base's low five bits are zero, so id & 31 is the bit number: 0x4D753904 gives 4 and the
    // mask 0x10.
    const uint32_t mask = 1u << (id & 31);
    const uint32_t flags = mWindow->SetFlag(mask, !mWindow->GetFlag(mask));
    mWindow->InvalidateSelfAndParents();
    if (mGrid != nullptr) {
        if (cIVXWin* button = mGrid->AsIVXWin()->GetChildWindowFromIDRecursive(id)) {
            // The caption follows the word SetFlag returned rather than the value asked for.
            button->SetCaption(cKJString((flags & mask) != 0 ? "Yes" : "No"));
        }
    }
}

// Accepts " 640 , 480" and refuses "640x480" at the x and "70000, 10" for its range. Text after
// the second number is not looked at. The outputs are written only when both numbers are good, so
// a failed call leaves them alone.
bool cVXWinProcShowProperties::ParseSize(const char* text, uint32_t& width, uint32_t& height) {
    if (text == nullptr) {
        return false;
    }
    uint32_t first = 0;
    uint32_t second = 0;
    const char* at = ReadNumber(SkipBlanks(text), kLargestSize, first);
    if (at == nullptr) {
        return false;
    }
    at = SkipBlanks(at);
    if (*at != ',') {
        return false;
    }
    if (ReadNumber(SkipBlanks(at + 1), kLargestSize, second) == nullptr) {
        return false;
    }
    width = first;
    height = second;
    return true;
}

void cVXWinProcShowProperties::ApplySize(const char* text) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (!IsWindowAlive() || !ParseSize(text, width, height)) {
        return;
    }
    // Return followed by a loss of focus applies the same text twice; the second call stops here
    // without another resize or repaint.
    if (int32_t(width) == mWindow->GetW() && int32_t(height) == mWindow->GetH()) {
        return;
    }
    const int32_t left = mWindow->GetL();
    const int32_t top = mWindow->GetT();
    // The area takes edges, not extents: at left 10 and top 20, "300, 200" becomes 10, 20, 310,
    // 220.
    mWindow->SetArea(left, top, left + int32_t(width), top + int32_t(height));
    mWindow->InvalidateSelfAndParents();
}

void cVXWinProcShowProperties::ShowImage() {
    cKJAutoRefCount<cIVXBuffer> image;
    cKJAutoRefCount<cIVXWinBMP> bitmap;
    cKJAutoRefCount<cIVXWinBtn> button;
    // The bitmap interface is tried first and the button's buffer only if it is absent. A window
    // that answers neither leaves the image null, and nothing is opened.
    if (mWindow->QueryInterface(cIVXWinBMP::kIID, bitmap.AsPPVoidParam())) {
        bitmap->GetBMP(cIVXBuffer::kIID, image.AsPPVoidParam());
    } else if (mWindow->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam())) {
        cIVXBuffer* held = nullptr;
        if (button->GetBuffer(held)) {
            image = held;
        }
    }
    // The new window goes into the sheet frame's parent, making it a sibling of the sheet and not
    // part of it.
    cIVXWin* parent = mFrame != nullptr ? mFrame->GetParentWin() : nullptr;
    cIVXCOM* com = VXCOM();
    if (image == nullptr || parent == nullptr || com == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXWinGen> framed;
    cKJAutoRefCount<cIVXWinBMP> shown;
    if (!com->GetClassObject(kFramedWindowClassID, cIVXWinGen::kIID, framed.AsPPVoidParam()) ||
        framed == nullptr || !com->GetClassObject(kBitmapClassID, cIVXWinBMP::kIID, shown.AsPPVoidParam()) ||
        shown == nullptr) {
        return;
    }
    cIVXWin* window = framed->AsIVXWin();
    framed->SetWinGenFlag(cIVXWinGen::kWinGenMoveable, true);
    nVXSpyDetails::MarkAsOwnWindow(window);
    // A provisional size, set so that the user area and gutters can be measured before the final
    // size is worked out from them.
    window->SetArea(0, 0, 100, 100);
    parent->ChildAdd(window);
    shown->SetBMP(image);
    cKJRect user;
    framed->GetUserArea(user);
    int32_t gutterH = 0;
    int32_t gutterV = 0;
    framed->GetGutters(gutterH, gutterV);
    const cKJRect imageArea = image->GetBufferArea();
    const int32_t width = imageArea.Width();
    const int32_t height = imageArea.Height();
    // With a user area starting at 4, 20, gutters of 8 and 24 and a 64 by 32 image at the origin,
    // the picture takes 4, 20, 68, 52 and the window 4, 20, 76, 76.
    shown->AsIVXWin()->SetArea(imageArea.left + user.left, imageArea.top + user.top,
                               imageArea.right + user.left, imageArea.bottom + user.top);
    window->SetArea(user.left, user.top, user.left + width + gutterH, user.top + height + gutterV);
    window->ShowWindow();
    window->ChildAdd(shown->AsIVXWin());
}
