#include "draw/VXBuffer.h"
#include "ui/core/VXWin.h"

// Drawing: the pass, the buffers and areas to draw to, private buffers and colours.

bool cVXWin::VXPaint() {
    return true;
}

bool cVXWin::PlotBegin() {
    cVXWinPlotContext context;
    return Plot(context);
}

bool cVXWin::Plot(cVXWinPlotContext&) {
    return false;
}

bool cVXWin::PlotComposite(cVXWinPlotContext&) {
    return false;
}

bool cVXWin::PlotPresent(cVXWinPlotContext&) {
    return true;
}

cIVXDrawContext* cVXWin::GetDrawContext() {
    return mDrawContext;
}

cIVXBuffer* cVXWin::GetBufferToDrawTo() {
    return mBufferToDrawTo;
}

bool cVXWin::SetBufferToDrawTo() {
    return true;
}

bool cVXWin::SetBufferToDrawToRecursive() {
    SetBufferToDrawTo();
    tChildList* list = lock_child_list_read();
    for (cIVXWin* child : list->windows) {
        child->SetBufferToDrawToRecursive();
    }
    unlock_child_list_read(list);
    return true;
}

bool cVXWin::SetAreaToDrawTo() {
    mLocalArea = {0, 0, GetW(), GetH()};
    return true;
}

bool cVXWin::SetAreaToDrawToRecursive() {
    SetAreaToDrawTo();
    tChildList* list = lock_child_list_read();
    for (cIVXWin* child : list->windows) {
        child->SetAreaToDrawToRecursive();
    }
    unlock_child_list_read(list);
    return true;
}

const cKJRect& cVXWin::GetAreaToDrawTo() {
    return mLocalArea;
}

bool cVXWin::PrivateBuffer(bool) {
    return true;
}

cIVXBuffer* cVXWin::GetPrivateBuffer() {
    return mPrivateBuffer;
}

bool cVXWin::create_private_buffer(int32_t, int32_t) {
    return false;
}

bool cVXWin::is_point_transparent(int32_t, int32_t) {
    return false;
}

bool cVXWin::child_private_buffers(bool) {
    return true;
}

// Colours.

bool cVXWin::SetFillColorRGB(uint32_t packed) {
    mFillColor = packed;
    return true;
}

uint32_t cVXWin::GetFillColorRGB() {
    return mFillColor;
}

uint32_t cVXWin::GetFillColorARGB() {
    return mFillColor | 0xFF000000;
}

bool cVXWin::SetFillColor(uint8_t red, uint8_t green, uint8_t blue) {
    mFillColor = (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    return true;
}

bool cVXWin::GetFillColor(uint8_t& red, uint8_t& green, uint8_t& blue) {
    red = uint8_t(mFillColor >> 16);
    green = uint8_t(mFillColor >> 8);
    blue = uint8_t(mFillColor);
    return true;
}

bool cVXWin::SetFillColor(cKJColor color) {
    mFillColor = color.value;
    return true;
}

bool cVXWin::GetFillColor(cKJColor& color) {
    color = cKJColor(mFillColor);
    return true;
}

bool cVXWin::SetFillColor(uint32_t native) {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    if (mBufferToDrawTo == nullptr || !mBufferToDrawTo->ConvertNativeValueToRGB(native, red, green, blue)) {
        return false;
    }
    return SetFillColor(red, green, blue);
}

uint32_t cVXWin::GetFillColor() {
    return ConvertPackedRGBToNative(mFillColor);
}

uint32_t cVXWin::MakeFillColor(uint8_t red, uint8_t green, uint8_t blue) {
    return mBufferToDrawTo != nullptr ? mBufferToDrawTo->ConvertRGBValueToNative(red, green, blue) : 0;
}

uint32_t cVXWin::ConvertPackedRGBToNative(uint32_t packed) {
    return MakeFillColor(uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed));
}

uint32_t cVXWin::ConvertNativeToPackedRGB(uint32_t native) {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    if (mBufferToDrawTo == nullptr || !mBufferToDrawTo->ConvertNativeValueToRGB(native, red, green, blue)) {
        return 0xFF000000;
    }
    return 0xFF000000 | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

bool cVXWin::SetShadeColor(cKJColor color) {
    mShadeColor = color.value;
    return true;
}

bool cVXWin::GetShadeColor(cKJColor& color) {
    color = cKJColor(mShadeColor);
    return true;
}

bool cVXWin::SetFadeEffectPeriod(int32_t fadeIn, int32_t fadeOut) {
    mFadeInPeriod = fadeIn;
    mFadeOutPeriod = fadeOut;
    return true;
}

bool cVXWin::GetFadeEffectPeriod(int32_t& fadeIn, int32_t& fadeOut) {
    fadeIn = mFadeInPeriod;
    fadeOut = mFadeOutPeriod;
    return true;
}
