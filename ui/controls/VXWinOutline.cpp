/*
 * Keeps the outline window's colours, flags and polygon, and rebuilds the fill rows when a new
 * shape or area makes them stale. Dark and light colours are stored as 0xFFRRGGBB and pass through
 * the graphic system only when a caller uses native values, while the fill colour stays with the
 * base window. SetShapePoly copies the vertices, finds their bounds, may resize the window and
 * then builds the rows. The poly flag decides whether that polygon or the window's rectangle is
 * reported.
 */
#include "ui/controls/VXWinOutline.h"

#include <algorithm>
#include <limits>

#include "draw/KJColor.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "ui/controls/VXWinFlatRect.h"

cVXWinOutline::cVXWinOutline() {
    init_defaults();
}

cVXWinOutline::cVXWinOutline(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {
    init_defaults();
}

cVXWinOutline::~cVXWinOutline() = default;

cIVXUnknown* cVXWinOutline::CreateNewObject() {
    return static_cast<cIVXWin*>(new cVXWinOutline());
}

void cVXWinOutline::init_defaults() {
    // It takes no input, so never the focus either.
    SetFlag(kWinFlagAcceptFocus, false);
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory == nullptr) {
        // Without the control manager the dark and light colours keep the black and white of their
        // initializers.
        return;
    }
    struct Default {
        uint32_t id;
        int32_t index;
    };
    const Default defaults[] = {
        {kDarkColorID, kColorDark}, {kLightColorID, kColorLight}, {kFillColorID, kColorFill}};
    for (const Default& entry : defaults) {
        uint8_t red = 0, green = 0, blue = 0;
        factory->DefaultColor(entry.id, red, green, blue);
        SetColor(entry.index, red, green, blue);
    }
}

bool cVXWinOutline::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinOutline::kIID) {
        *out = static_cast<cIVXWinOutline*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinOutline::DoMessage(cVXMessage& message) {
    return cVXWinFlatRect::PassToParent(this, message);
}

bool cVXWinOutline::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const bool result = cVXWin::SetArea(left, top, right, bottom);
    // BuildScanlines returns at once while a table is built, so the old one is dropped first. Both
    // come after the base call, because the number of rows follows the new height.
    FreeScanlines();
    BuildScanlines();
    return result;
}

void cVXWinOutline::SetColor(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    // The top byte is made opaque: 0x12, 0x34, 0x56 become 0xFF123456.
    const uint32_t packed = 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    switch (index) {
    case kColorFill:
        cVXWin::SetFillColor(red, green, blue);
        break;
    case kColorDark:
        mDarkColor = packed;
        break;
    case kColorLight:
        mLightColor = packed;
        break;
    default:
        break;
    }
}

void cVXWinOutline::GetColor(int32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    switch (index) {
    case kColorFill:
        cVXWin::GetFillColor(red, green, blue);
        break;
    case kColorDark:
    case kColorLight: {
        const cKJColor color(index == kColorDark ? mDarkColor : mLightColor);
        red = color.Red();
        green = color.Green();
        blue = color.Blue();
        break;
    }
    default:
        break;
    }
}

void cVXWinOutline::set_outline_native(int32_t index, uint32_t native) {
    uint8_t red = 0, green = 0, blue = 0;
    // Without a graphic system the colour becomes black.
    if (cIVXGraphicSystem* graphics = KJ::GS()) {
        graphics->ConvertNativeValueToRGB(native, red, green, blue);
    }
    SetColor(index, red, green, blue);
}

uint32_t cVXWinOutline::outline_native(uint32_t packed) {
    cIVXGraphicSystem* graphics = KJ::GS();
    if (graphics == nullptr) {
        return 0;
    }
    const cKJColor color(packed);
    return graphics->ConvertRGBValueToNative(color.Red(), color.Green(), color.Blue());
}

void cVXWinOutline::SetDarkOutlineColor(uint32_t native) {
    set_outline_native(kColorDark, native);
}

uint32_t cVXWinOutline::GetDarkOutlineColor() {
    return outline_native(mDarkColor);
}

uint32_t cVXWinOutline::GetLightOutlineColor() {
    return outline_native(mLightColor);
}

void cVXWinOutline::SetLightOutlineColor(uint32_t native) {
    set_outline_native(kColorLight, native);
}

bool cVXWinOutline::SetShapePoly(int32_t count, const cKJPoint* points, bool resize, bool exact) {
    if (count < 0 || (count > 0 && points == nullptr)) {
        return false;
    }
    // The old array is freed here, before points is read, so points must not lie inside it.
    mVertices.reset(count > 0 ? new cKJPoint[size_t(count)] : nullptr);
    mVertexCount = count;
    mFlags |= kOutlineFlagPoly;
    // With no points the bounds stay inverted, and ResizeToFitVertexBounds then falls back to 0
    // or, when not exact, to the current size.
    mBounds = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
               std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    int32_t start = 0;
    for (int32_t index = 0; index < count; ++index) {
        const cKJPoint& point = points[index];
        const cKJPoint& best = points[start];
        // The topmost vertex wins, then the leftmost: (5,9), (2,1), (8,1) gives start 1 and is
        // stored as (2,1), (8,1), (5,9). Turning the list keeps its winding, on which the light
        // and dark sides depend.
        if (point.y < best.y || (point.y == best.y && point.x < best.x)) {
            start = index;
        }
        mBounds.left = std::min(mBounds.left, point.x);
        mBounds.top = std::min(mBounds.top, point.y);
        mBounds.right = std::max(mBounds.right, point.x);
        mBounds.bottom = std::max(mBounds.bottom, point.y);
    }
    for (int32_t index = 0; index < count; ++index) {
        mVertices[size_t(index)] = points[(start + index) % count];
    }
    if (resize) {
        ResizeToFitVertexBounds(exact);
    }
    // Done here too, since without a resize nothing else drops the rows of the previous polygon.
    FreeScanlines();
    BuildScanlines();
    InvalidateSelf();
    return true;
}

void cVXWinOutline::ResizeToFitVertexBounds(bool exact) {
    int32_t width = mBounds.right;
    int32_t height = mBounds.bottom;
    if (!exact) {
        width = std::max(width, GetW());
        height = std::max(height, GetH());
    }
    SetSize(std::max(width, 0), std::max(height, 0));
}

int32_t cVXWinOutline::GetPolyCount() const {
    // SetFlags may clear the poly flag; the vertices stay, but the shape then counts as the
    // rectangle. GetShapePoly tests the same flag, so a buffer of this many points holds what it
    // writes.
    return (mFlags & kOutlineFlagPoly) != 0 ? mVertexCount : 4;
}

bool cVXWinOutline::GetShapePoly(cKJPoint* out) const {
    if (out == nullptr) {
        return false;
    }
    if ((mFlags & kOutlineFlagPoly) != 0) {
        std::copy(mVertices.get(), mVertices.get() + mVertexCount, out);
        return true;
    }
    const cKJRect area = const_cast<cVXWinOutline*>(this)->GetAreaToDrawTo();
    out[0] = {area.left, area.top};
    out[1] = {area.left, area.bottom};
    out[2] = {area.right, area.bottom};
    out[3] = {area.right, area.top};
    return true;
}
