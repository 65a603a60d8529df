/*
 * Keeps a window's fill and shade colours and runs the fade of its private buffer. The fill colour
 * is stored packed, red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and is turned into
 * a native value only on request. A fade lives in three window parameters: set_fade_state writes
 * its first alpha, start time and period, and fade_advance works out the present alpha from them,
 * until it writes period 0.
 */
#include "draw/VXBuffer.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "text/KJVariant.h"
#include "ui/core/VXWin.h"

// Colours and fades.

bool cVXWin::SetFillColorRGB(uint32_t packed) {
    // The top byte is kept as given, so GetFillColorRGB hands it back, while the three-byte setter
    // below leaves it 0.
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
    // Red 0x12, green 0x34 and blue 0x56 give 0x00123456.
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
    cIVXGraphicSystem* graphics = KJ::GS();
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    // When the conversion fails, the old fill colour stays.
    if (graphics == nullptr || !graphics->ConvertNativeValueToRGB(native, red, green, blue)) {
        return false;
    }
    return SetFillColor(red, green, blue);
}

uint32_t cVXWin::GetFillColor() {
    cIVXGraphicSystem* graphics = KJ::GS();
    // The answer 0 also stands for a missing graphic system, so it does not prove that a colour
    // was converted.
    return graphics != nullptr ? graphics->ConvertRGBValueToNative(
                                     uint8_t(mFillColor >> 16), uint8_t(mFillColor >> 8), uint8_t(mFillColor))
                               : 0;
}

uint32_t cVXWin::MakeFillColor(uint8_t red, uint8_t green, uint8_t blue) {
    // The buffer being drawn to comes first, since its pixel format may differ from the graphic
    // system's.
    if (mBufferToDrawTo != nullptr) {
        return mBufferToDrawTo->ConvertRGBValueToNative(red, green, blue);
    }
    cIVXGraphicSystem* graphics = KJ::GS();
    return graphics != nullptr ? graphics->ConvertRGBValueToNative(red, green, blue) : 0;
}

uint32_t cVXWin::ConvertPackedRGBToNative(uint32_t packed) {
    return MakeFillColor(uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed));
}

uint32_t cVXWin::ConvertNativeToPackedRGB(uint32_t native) {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool converted = false;
    if (mBufferToDrawTo != nullptr) {
        converted = mBufferToDrawTo->ConvertNativeValueToRGB(native, red, green, blue);
    } else if (cIVXGraphicSystem* graphics = KJ::GS()) {
        converted = graphics->ConvertNativeValueToRGB(native, red, green, blue);
    }
    if (!converted) {
        // A failed conversion gives opaque black, which callers cannot tell from a real black.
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
    // A running fade does not change: it reads its period from kParamFadePeriod.
    mFadeInPeriod = fadeIn;
    mFadeOutPeriod = fadeOut;
    return true;
}

bool cVXWin::GetFadeEffectPeriod(int32_t& fadeIn, int32_t& fadeOut) {
    fadeIn = mFadeInPeriod;
    fadeOut = mFadeOutPeriod;
    return true;
}

namespace {

// Replaces the parameter with a new variant made by `fill`.
template <typename Fill> void SetVariant(cVXWin* window, uint32_t id, Fill fill) {
    cKJAutoRefCount<cKJVariant> value(new cKJVariant());
    fill(*value);
    window->SetParam(id, value);
}

void ShadeBuffer(cIVXBuffer* buffer, uint8_t alpha) {
    cKJAutoRefCount<cIVXBufferShader> shader;
    // A buffer that does not offer the shader interface stays unshaded. The shade is white, so
    // only the alpha has an effect.
    if (buffer != nullptr && buffer->QueryInterface(cIVXBufferShader::kIID, shader.AsPPVoidParam())) {
        shader->SetShadeColor(255, 255, 255, alpha);
    }
}

} // namespace

void cVXWin::set_fade_state(uint8_t alpha, int32_t period) {
    if (!GetFlag(kWinFlagPBuff)) {
        return;
    }
    // Without fade effects no fade is recorded, and the alpha below simply applies at once.
    if (GetFlag(kWinFlagFadeEffects)) {
        SetVariant(this, kParamFadeAlpha, [&](cKJVariant& value) { value.SetValUint8(alpha); });
        SetVariant(this, kParamFadeStart, [&](cKJVariant& value) { value.SetValUint32(FadeClock()); });
        SetVariant(this, kParamFadePeriod, [&](cKJVariant& value) { value.SetValSint32(period); });
    }
    ShadeBuffer(mPrivateBuffer, alpha);
}

bool cVXWin::fade_in_progress() {
    if (!GetFlag(kWinFlagFadeEffects) || !GetFlag(kWinFlagPBuff)) {
        return false;
    }
    auto found = mParams.find(kParamFadePeriod);
    return found != mParams.end() && found->second->AsSint32() != 0;
}

void cVXWin::fade_advance() {
    if (!GetFlag(kWinFlagFadeEffects) || !GetFlag(kWinFlagPBuff)) {
        return;
    }
    auto period = mParams.find(kParamFadePeriod);
    auto alpha = mParams.find(kParamFadeAlpha);
    auto start = mParams.find(kParamFadeStart);
    if (period == mParams.end() || alpha == mParams.end() || start == mParams.end() ||
        period->second->AsSint32() == 0) {
        return;
    }
    const int32_t length = period->second->AsSint32();
    // The unsigned difference stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give
    // 32.
    const uint32_t elapsed = FadeClock() - start->second->AsUint32();
    // The period is the time for the full 255 steps, and its sign is the direction. From alpha 0
    // with period 500, 250 elapsed gives 127.5, stored as 127; from 255 with period -500 it gives
    // the same. Period 0 has returned above, before this division.
    const double position = alpha->second->AsUint8() + 255.0 * double(elapsed) / double(length);
    uint8_t now = 0;
    if (position >= 0.0 && position < 256.0) {
        now = static_cast<uint8_t>(position);
    } else {
        // Out of range means finished: period 0 makes fade_in_progress false, and the alpha
        // settles at the end it passed.
        SetVariant(this, kParamFadePeriod, [](cKJVariant& value) { value.SetValSint32(0); });
        now = position >= 0.0 ? 255 : 0;
    }
    // Without a private buffer the fade still runs out by the clock; only the shading and the
    // repaint are skipped.
    if (GetFlag(kWinFlagFadeEffects) && GetFlag(kWinFlagPBuff) && mPrivateBuffer != nullptr) {
        ShadeBuffer(mPrivateBuffer, now);
        InvalidateSelfAndParents();
    }
}
