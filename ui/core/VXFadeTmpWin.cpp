/*
 * Keeps a hidden window's last image on screen while it fades: StealBuffer joins the window tree,
 * takes over the buffer and starts the fade, and each tick then checks whether the fade has ended.
 */
#include "ui/core/VXFadeTmpWin.h"

#include "framework/VXWinMgr.h"
#include "text/KJVariant.h"

cVXFadeTmpWin::cVXFadeTmpWin(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {
    cKJAutoRefCount<cKJVariant> mark(new cKJVariant());
    SetParam(kParamFadeWindow, mark);
    SetFlag(kWinFlagTick, true);
}

cVXFadeTmpWin::~cVXFadeTmpWin() = default;

bool cVXFadeTmpWin::VXOnTick(uint32_t) {
    if (!fade_in_progress() && mWindowManager != nullptr) {
        mWindowManager->DestroyWindow(this);
    }
    return true;
}

bool cVXFadeTmpWin::StealBuffer(cIVXWin* window) {
    cIVXWin* parent = window->GetParentWin();
    if (parent != nullptr) {
        // Joining the parent comes first because it can fail; until it succeeds, neither the area
        // nor the buffer has been touched.
        if (!parent->ChildAdd(this)) {
            return false;
        }
        SetArea(window->GetArea());
        MoveRelativeTo(window, false);
    } else {
        // Without a parent or a main window there is nothing to fade on: the caller drops the buffer.
        cIVXWin* main = GetMainWindow();
        if (main == nullptr || !main->ChildAdd(this)) {
            return false;
        }
        SetArea(window->GetAreaAbsolute());
    }
    mFlags |=
        kWinFlagVisible | kWinFlagFadeEffects | kWinFlagPBuff | kWinFlagPBuffTrans | kWinFlagIgnoreMouse;
    mFlags &= ~kWinFlagPBuffErase;
    mPrivateBuffer = window->GetPrivateBuffer();
    SetBufferToDrawTo();
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    window->GetFadeEffectPeriod(fadeIn, fadeOut);
    // The fade starts at 255 with the period negated: a fade-out period of 500 is passed as -500.
    set_fade_state(255, -fadeOut);
    return true;
}
