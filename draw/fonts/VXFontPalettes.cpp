/*
 * Prepares two kinds of lookup table for a font: a 256-entry curve that reshapes antialiasing
 * levels, and palettes of native colours running from background to foreground. The curve depends
 * on gamma and sharpness, a palette on its colour pair and the installed screen conversions.
 * Palettes sit in a list with the latest chosen first, and mCurrentPalette points at the front
 * one, or is null after a failed request.
 */
#include "draw/fonts/VXFont.h"

#include <algorithm>
#include <cmath>

#include "draw/fonts/VXFontScreenColors.h"

void cVXFont::BuildAntialiasingLookupArray() {
    mAntialiasedCache.Clear();
    // Gamma 1 with sharpness 0 leaves the levels as they are, so an empty table stands for that
    // case.
    if (mGamma == 1.0f && mSharpness == 0.0f) {
        mAntialiasingTable.clear();
        return;
    }
    mAntialiasingTable.resize(256);
    // Sharpness 0 gives exponent 1, a straight line; sharpness 1 gives 10, because 2 raised to
    // 1/log10(2) is 10.
    const float steepness = static_cast<float>(std::pow(1.0 + mSharpness, 1.0 / std::log10(2.0)));
    for (int level = 0; level < 256; ++level) {
        float v = static_cast<float>(level) / 255.0f;
        if (mGamma != 1.0f) {
            v = std::pow(v, mGamma);
        }
        if (mSharpness != 0.0f) {
            v = std::min(v, 1.0f);
            // An S-curve that steepens with positive sharpness.
            v = level <= 127 ? 0.5f * std::pow(2.0f * v, steepness)
                             : 1.0f - 0.5f * std::pow(2.0f * (1.0f - v), steepness);
        }
        // The product is cut, not rounded: gamma 2 without sharpness turns level 128 into 64.25,
        // stored as 64.
        mAntialiasingTable[size_t(level)] = static_cast<uint8_t>(static_cast<int>(255.0f * v));
    }
}

bool cVXFont::SetCurrentPalette(uint32_t foreground, uint32_t background) {
    constexpr uint32_t kLast = kPaletteEntries - 1;
    if (mCurrentPalette != nullptr && (*mCurrentPalette)[kLast] == foreground &&
        (*mCurrentPalette)[0] == background) {
        return true;
    }
    for (auto entry = mPalettes.begin(); entry != mPalettes.end(); ++entry) {
        if ((**entry)[kLast] == foreground && (**entry)[0] == background) {
            mPalettes.splice(mPalettes.begin(), mPalettes, entry);
            mCurrentPalette = mPalettes.front().get();
            return true;
        }
    }
    const sVXScreenColorConversions* screen = VXFontGetScreenColorConversions();
    uint8_t from[3] = {};
    uint8_t to[3] = {};
    if (screen == nullptr || screen->nativeToRGB == nullptr || screen->rgbToNative == nullptr ||
        !screen->nativeToRGB(background, from[0], from[1], from[2]) ||
        !screen->nativeToRGB(foreground, to[0], to[1], to[2])) {
        mCurrentPalette = nullptr;
        return false;
    }
    auto palette = std::make_unique<Palette>();
    std::fill(palette->begin(), palette->begin() + 8, background);
    for (int level = 1; level < 16; ++level) {
        uint8_t mixed[3];
        for (int channel = 0; channel < 3; ++channel) {
            // Signed arithmetic lets a channel fall as well as rise: from 200 to 100, level 9
            // gives 200 + 8 * -100 / 16 = 150.
            mixed[channel] =
                static_cast<uint8_t>(from[channel] + ((level - 1) * (to[channel] - from[channel])) / 16);
        }
        const uint32_t native = screen->rgbToNative(mixed[0], mixed[1], mixed[2]);
        std::fill(palette->begin() + 8 * level, palette->begin() + 8 * level + 8, native);
    }
    // Level 15 only reached 14/16 of the way, so its entries are overwritten with the exact
    // foreground, which the lookups above compare against.
    std::fill(palette->begin() + 120, palette->end(), foreground);
    if (mPalettes.size() >= kMaximumPalettes) {
        mPalettes.pop_back();
    }
    mPalettes.push_front(std::move(palette));
    mCurrentPalette = mPalettes.front().get();
    return true;
}
