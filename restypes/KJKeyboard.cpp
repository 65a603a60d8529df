/*
 * Tracks held keys from key events and also answers questions about the live system state.
 * ProcessKeyDown and ProcessKeyUp keep a table of flags and a list of pressed keys in step, and
 * IsKeyDown and the modifier state read the table. IsKeyDownNow and IsToggleKeySet ask Win32
 * instead, so their answers can differ from the table.
 */
#include "restypes/KJKeyboard.h"

#include <algorithm>

#include "shell/Win32InputState.h"
#include "shell/Win32Monitor.h"

namespace {

constexpr int kMetricSwapButton = 23;
constexpr uint32_t kKeyCount = 256;

} // namespace

cKJKeyboard::cKJKeyboard() {
    ClearKeyboard();
}

cKJKeyboard::~cKJKeyboard() {
    mPressedKeys.clear();
}

void cKJKeyboard::ClearKeyboard() {
    std::fill(std::begin(mKeyDown), std::end(mKeyDown), false);
    mPressedKeys.clear();
}

bool cKJKeyboard::IsKeyDown(uint32_t key) {
    return key < kKeyCount && mKeyDown[key];
}

bool cKJKeyboard::IsKeyDown(uint32_t key, uint32_t modifiers) {
    // The modifiers must match exactly: with Shift and Control held, asking for Shift alone gives
    // false.
    return IsKeyDown(key) && GetCurrentModifierState() == modifiers;
}

bool cKJKeyboard::IsKeyDownNow(uint32_t key) {
    return IsKeyDownNowStatic(key);
}

bool cKJKeyboard::IsKeyDownNowStatic(uint32_t key) {
    // GetAsyncKeyState reports physical buttons, so swapped buttons are exchanged to keep the
    // caller's left and right logical.
    if (GetSystemMetrics(kMetricSwapButton) != 0) {
        if (key == VK_LBUTTON) {
            key = VK_RBUTTON;
        } else if (key == VK_RBUTTON) {
            key = VK_LBUTTON;
        }
    }
    // The top bit means down at this moment; the other bits are ignored.
    return (static_cast<uint16_t>(GetAsyncKeyState(static_cast<int>(key))) & 0x8000) != 0;
}

bool cKJKeyboard::CharIsModifier(uint32_t key) {
    return key == kKeyShift || key == kKeyControl || key == kKeyAlternate;
}

uint32_t cKJKeyboard::GetCurrentModifierState() {
    uint32_t state = 0;
    if (mKeyDown[kKeyShift]) {
        state |= kModifierShift;
    }
    if (mKeyDown[kKeyControl]) {
        state |= kModifierControl;
    }
    if (mKeyDown[kKeyAlternate]) {
        state |= kModifierAlternate;
    }
    return state;
}

bool cKJKeyboard::IsToggleKeySet(uint32_t key) {
    return IsToggleKeySetStatic(key);
}

bool cKJKeyboard::IsToggleKeySetStatic(uint32_t key) {
    return (GetKeyState(static_cast<int>(key)) & 1) != 0;
}

void cKJKeyboard::ProcessKeyDown(uint32_t key) {
    // A code past the table would index outside it.
    if (key >= kKeyCount || mKeyDown[key]) {
        return;
    }
    mKeyDown[key] = true;
    // Reached only when the key goes from up to down, so auto-repeat adds no duplicates.
    mPressedKeys.push_back(key);
}

void cKJKeyboard::ProcessKeyUp(uint32_t key) {
    if (key >= kKeyCount || !mKeyDown[key]) {
        return;
    }
    mKeyDown[key] = false;
    mPressedKeys.remove(key);
}
