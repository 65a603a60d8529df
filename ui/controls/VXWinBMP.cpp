/*
 * Implements a window that paints one image, unscaled, over an optional background fill and
 * reports mouse and key events to a notification target. The image area chosen by the setters
 * decides which part of the buffer VXPaint copies. Init and a change of image both reset that area
 * to the window's size, so a caller's own area has to be set after them. Messages pass the filters
 * first, then the window's dispatch to the handlers here, and may finally go on to the parent.
 */
#include "ui/controls/VXWinBMP.h"

#include <algorithm>

#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "ui/controls/VXWinFlatRect.h"

cVXWinBMP::~cVXWinBMP() {
    // Runs even if the owner has already shut the window down, so Shutdown has to bear a second
    // call.
    cVXWinBMP::Shutdown();
}

bool cVXWinBMP::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinBMP::kIID) {
        *out = static_cast<cIVXWinBMP*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinBMP::DoMessage(cVXMessage& message) {
    if (DoMessageFilters(message)) {
        return true;
    }
    switch (message.mType) {
    case kWinMsgTick:
    case kWinMsgKeyDown:
    case kWinMsgKeyUp:
        // The filters have had the message: the window's dispatch is what remains of its DoMessage.
        return DispatchMessage(message);
    case kWinMsgMouseDownL:
    case kWinMsgMouseUpL:
    case kWinMsgMouseMove:
        // The result is dropped on purpose of the flow below: a mouse message goes on to the
        // parent check whether or not a handler took it. With the notify flag set, the target can
        // get a notification and the parent the message itself.
        DispatchMessage(message);
        break;
    default:
        break;
    }
    // Without the flag the answer is false, even for a mouse message that a handler accepted.
    if ((mBMPFlags & kBMPFlagNotify) == 0) {
        return false;
    }
    return cVXWinFlatRect::PassToParent(this, message);
}

bool cVXWinBMP::Init() {
    if (get_init_flag()) {
        return true;
    }
    SetSourceBufferAreaFromWindowArea(cKJRect{0, 0, GetW(), GetH()});
    return cVXWin::Init();
}

bool cVXWinBMP::Shutdown() {
    mImage = nullptr;
    return cVXWin::Shutdown();
}

bool cVXWinBMP::IsPointInWindowScreenCoordinates(int32_t x, int32_t y) {
    // No point counts as inside, so hit tests pass this window by.
    if ((mBMPFlags & kBMPFlagMouseTransparent) != 0) {
        return false;
    }
    return cVXWin::IsPointInWindowScreenCoordinates(x, y);
}

bool cVXWinBMP::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    const cKJRect& area = GetAreaToDrawTo();
    // The fill covers the whole area, so the parts the image does not reach show the fill colour.
    if ((mBMPFlags & kBMPFlagTransparentBkg) == 0) {
        context->SetColor(GetFillColorARGB());
        context->Fill(area);
    }
    if (mImage == nullptr) {
        return true;
    }
    // Either flag selects the image area; the in-place flag also moves the destination further
    // down.
    const bool useArea = (mBMPFlags & (kBMPFlagImageArea | kBMPFlagImageAreaInPlace)) != 0;
    const cKJRect source = useArea ? mImageArea : mImage->GetBufferArea();
    // An inverted or empty area has nothing to show.
    if (source.IsEmpty()) {
        return true;
    }
    if ((mBMPFlags & kBMPFlagEdgeImage) != 0) {
        // The image is treated as a grid of three by three cells and only the top left cell is
        // passed on: a 30 by 30 source gives a 10 by 10 corner. This path returns before the shade
        // colour is looked up.
        const cKJRect corner{source.left, source.top, source.left + source.Width() / 3,
                             source.top + source.Height() / 3};
        KJDrawBltEdge(context, mImage, corner, area, true);
        return true;
    }
    // The destination takes the source's size, so nothing is stretched. With the window area at
    // 10,10 and a source of 4,6 to 20,22 it is 10,10 to 26,26; drawn in place it shifts by 4 and
    // 6, to 14,16 to 30,32.
    cKJRect destination{area.left, area.top, area.left + source.Width(), area.top + source.Height()};
    if ((mBMPFlags & kBMPFlagImageAreaInPlace) != 0) {
        destination.left += source.left;
        destination.right += source.left;
        destination.top += source.top;
        destination.bottom += source.top;
    }
    cKJColor shade(0xFFFFFFFF);
    if (GetFlag(kWinFlagShade)) {
        GetShadeColor(shade);
    }
    // The colour must be set again, since the background fill may have left its own in the
    // context.
    context->SetColor(shade.value);
    context->Blt(mImage, source, destination);
    return true;
}

bool cVXWinBMP::notify(uint32_t type, int32_t x, int32_t y) {
    cIVXWin* target = GetNotificationTarget();
    if (target == nullptr) {
        return false;
    }
    // A negative coordinate is sign-extended by the cast, so the receiver has to convert it back
    // to int32_t to get, say, -1 again.
    return SendMsg(target, type, uintptr_t(x), uintptr_t(y), GetID());
}

bool cVXWinBMP::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    return notify(kBMPMsgMouseMove, x, y);
}

bool cVXWinBMP::VXOnMouseDownL(int32_t x, int32_t y, uint32_t) {
    return notify(kBMPMsgMouseDown, x, y);
}

bool cVXWinBMP::VXOnMouseUpL(int32_t x, int32_t y, uint32_t) {
    return notify(kBMPMsgMouseUp, x, y);
}

bool cVXWinBMP::VXOnKeyDown(uint32_t key, uint32_t flags) {
    cIVXWin* target = GetNotificationTarget();
    // Keys are forwarded as ordinary window messages with 0 in the last place, where notify passes
    // this window's id.
    return target != nullptr && SendMsg(target, kWinMsgKeyDown, key, flags, 0);
}

bool cVXWinBMP::VXOnKeyUp(uint32_t key, uint32_t flags) {
    cIVXWin* target = GetNotificationTarget();
    return target != nullptr && SendMsg(target, kWinMsgKeyUp, key, flags, 0);
}

bool cVXWinBMP::SetBMP(cIVXBuffer* image) {
    // Setting the same image again keeps the current image area and causes no repaint.
    if (image == mImage) {
        return true;
    }
    mImage = image;
    SetSourceBufferAreaFromWindowArea(GetArea());
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinBMP::GetBMP(uint32_t iid, void** out) {
    return mImage != nullptr && mImage->QueryInterface(iid, out);
}

bool cVXWinBMP::SetAlphaBlending(bool on, float alpha) {
    mAlphaBlending = on;
    mAlpha = alpha;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinBMP::GetAlphaBlending(bool& on, float& alpha) {
    on = mAlphaBlending;
    alpha = mAlpha;
    return true;
}

bool cVXWinBMP::SetImageArea(cKJRect& area) {
    mImageArea = area;
    // Without an image there is nothing to limit against, so the area is stored as given.
    if (mImage != nullptr) {
        // Every side is limited to the image, so no area reaches outside it or ends before it starts.
        const cKJRect& image = mImage->GetBufferArea();
        const int32_t width = image.Width();
        const int32_t height = image.Height();
        // Left and top come first because they are the lower bounds for right and bottom. With a
        // width of 100, a left of 120 and a right of 50 both become 100, an empty area for which
        // VXPaint draws no image.
        mImageArea.left = std::clamp(mImageArea.left, 0, width);
        mImageArea.top = std::clamp(mImageArea.top, 0, height);
        mImageArea.right = std::clamp(mImageArea.right, mImageArea.left, width);
        mImageArea.bottom = std::clamp(mImageArea.bottom, mImageArea.top, height);
    }
    return true;
}

bool cVXWinBMP::GetImageArea(cKJRect& area) {
    area = mImageArea;
    return true;
}

bool cVXWinBMP::SetWinBMPFlag(uint32_t flags, bool on) {
    // Nothing is invalidated here, so a changed flag shows at the next paint.
    mBMPFlags = on ? (mBMPFlags | flags) : (mBMPFlags & ~flags);
    return true;
}

void cVXWinBMP::SetSourceBufferAreaFromWindowArea(const cKJRect& area) {
    mImageArea = cKJRect{0, 0, area.Width(), area.Height()};
    if (mImage != nullptr) {
        const cKJRect& image = mImage->GetBufferArea();
        // A 200 by 50 window with a 64 by 64 image gets the area 0,0 to 64,50.
        mImageArea.right = std::min(mImageArea.right, image.Width());
        mImageArea.bottom = std::min(mImageArea.bottom, image.Height());
    }
}

cIVXUnknown* VXCOM_CreatecVXWinBMP() {
    // The cast settles which base the returned cIVXUnknown pointer is taken from. No reference is
    // added here.
    return static_cast<cIVXWin*>(new cVXWinBMP());
}
