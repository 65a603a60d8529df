/*
 * Gives each window operation an inert body, so that a derived test class replaces just the calls
 * its code makes. The answers are constants and don't build on one another: overriding one method
 * changes no other. Setters keep nothing, and output arguments are left as the caller passed them.
 * The two members exist because two getters return references and need an object to refer to.
 */
#pragma once

#include <cstdint>

#include "draw/KJColor.h"
#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"

namespace vx::testing {

// A window stand-in for tests of code below the window system that calls windows through cIVXWin: every
// operation does nothing and answers false, zero or null (an empty area and caption). A test derives from
// it and overrides what its code calls; the count and QueryInterface are the derived class's. Header-only.
class WinStandIn : public cIVXWin {
public:
    // False reports the message as not handled, and the message itself is left unchanged.
    bool DoMessage(cVXMessage&) override { return false; }
    // Code that takes false for a failed start sees a failure here, so a test that runs Init
    // through such code has to override it.
    bool Init() override { return false; }
    bool Shutdown() override { return false; }
    cIVXWinMgr* GetWindowManager() override { return nullptr; }
    // The manager is not stored and no reference to it is taken; GetWindowManager stays null
    // afterwards.
    bool SetWindowManager(cIVXWinMgr*) override { return false; }
    cIVXKeyboard* GetKeyboard() override { return nullptr; }
    bool SetKeyboard(cIVXKeyboard*) override { return false; }
    cIVXWin* GetMainWindow() override { return nullptr; }
    cIVXWin* GetParentWin() override { return nullptr; }
    bool SetParentWin(cIVXWin*) override { return false; }
    // Agrees with the child lookups below, which find nothing. A test that overrides the count
    // alone gets a window that claims children but returns null for each of them.
    uint32_t GetChildCount() override { return 0; }
    // False, and the child is neither kept nor referenced, so its lifetime remains wholly with the
    // caller. Its parent isn't set either.
    bool ChildAdd(cIVXWin*) override { return false; }
    bool ChildRemove(cIVXWin*) override { return false; }
    bool ChildDelete(cIVXWin*) override { return false; }
    bool ChildDeleteAbsolute(cIVXWin*) override { return false; }
    bool ChildDeleteAll() override { return false; }
    bool ChildExists(cIVXWin*) override { return false; }
    // Separate from the overload that takes a window: a test whose code asks both ways has to
    // override both.
    bool ChildExists(uint32_t) override { return false; }
    bool IsWinInParentChain(cIVXWin*) override { return false; }
    bool IsWinInChildChain(cIVXWin*) override { return false; }
    bool PullToFront() override { return false; }
    bool SendToBack() override { return false; }
    bool ChildToFront(cIVXWin*) override { return false; }
    bool ChildToFront(uint32_t) override { return false; }
    bool ChildToBack(cIVXWin*) override { return false; }
    bool ChildStepFront(cIVXWin*) override { return false; }
    bool ChildStepBack(cIVXWin*) override { return false; }
    bool MoveRelativeTo(cIVXWin*, bool) override { return false; }
    bool ChildMoveRelative(cIVXWin*, cIVXWin*, bool) override { return false; }
    // The callback is never called, so whatever the caller gathers through it stays as it was
    // before the call.
    bool EnumChildren(uint32_t, tEnumChildrenCallback, cIVXWin*) override { return false; }
    bool SortChildren(tLessCallback, void*, bool) override { return false; }
    cIVXWin* GetChildWindowFromID(uint32_t) override { return nullptr; }
    cIVXWin* GetChildWindowFromIDRecursive(uint32_t) override { return nullptr; }
    // The output pointer isn't written, not even with null: a caller must look at the result or
    // initialize the pointer first.
    bool GetChildAs(uint32_t, uint32_t, void**) override { return false; }
    bool GetChildAsRecursive(uint32_t, uint32_t, void**) override { return false; }
    cIVXWin* GetWindowFromPoint(int32_t, int32_t) override { return nullptr; }
    cIVXWin* GetChildWindowFromPoint(int32_t, int32_t) override { return nullptr; }
    cIVXWin* GetChildWindowFromCursorPoint(int32_t, int32_t) override { return nullptr; }
    // Not derived from GetArea: a test that overrides GetArea to answer a 100 by 50 rectangle
    // still gets 0 here and from GetH until it overrides these too.
    int32_t GetW() override { return 0; }
    int32_t GetH() override { return 0; }
    int32_t GetL() override { return 0; }
    int32_t GetT() override { return 0; }
    int32_t GetR() override { return 0; }
    int32_t GetB() override { return 0; }
    cKJRect GetArea() override { return {}; }
    // Leaves the caller's rectangle untouched, while the overload above returns a fresh one. Code
    // that ignores the false goes on with its old values.
    bool GetArea(cKJRect&) override { return false; }
    cKJRect GetAreaAbsolute() override { return {}; }
    bool GetAreaAbsolute(cKJRect&) override { return false; }
    bool SetW(int32_t) override { return false; }
    bool SetH(int32_t) override { return false; }
    bool SetSize(int32_t, int32_t) override { return false; }
    bool SetArea(int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool SetArea(const cKJRect&) override { return false; }
    bool VXWinMoveTo(int32_t, int32_t) override { return false; }
    bool VXWinOffset(int32_t, int32_t) override { return false; }
    bool FitRectToWindow(cKJRect&, int32_t) override { return false; }
    // Leaves both coordinates as they are, so the point (10, 20) comes back as (10, 20), as if the
    // window's corner lay at the screen's origin. That fits the zero GetL and GetT.
    void ScreenToWindowCoordinates(int32_t&, int32_t&) override {}
    void WindowToScreenCoordinates(int32_t&, int32_t&) override {}
    // Coordinates stay unchanged here as well, but the false marks the conversion as failed.
    bool WindowToWindowCoordinates(cIVXWin*, int32_t&, int32_t&) override { return false; }
    bool IsPointInWindowScreenCoordinates(int32_t, int32_t) override { return false; }
    uint32_t GetID() override { return 0; }
    bool SetID(uint32_t) override { return false; }
    uint32_t GetInstanceID() override { return 0; }
    bool SetInstanceID(uint32_t) override { return false; }
    bool GetFlag(uint32_t) override { return false; }
    // Returns 0 and keeps no flag, so GetFlag goes on answering false after a flag was set.
    uint32_t SetFlag(uint32_t, bool) override { return 0; }
    bool ShowWindow() override { return false; }
    bool HideWindow() override { return false; }
    // Code that skips hidden or disabled windows passes this one over unless the test overrides
    // this method and IsEnabled.
    bool IsVisible() override { return false; }
    bool IsEnabled() override { return false; }
    // Returns a reference, so the string has to outlive the call; a local or temporary one would
    // dangle. The member lives as long as the window.
    const cIVXString& GetCaption() override { return mNoCaption; }
    bool SetCaption(const cIVXString&) override { return false; }
    cIVXWinKeyAccelerator* GetKeyboardAccelerator() override { return nullptr; }
    bool SetKeyboardAccelerator(cIVXWinKeyAccelerator*) override { return false; }
    bool AccelerateKeyboardMsg(cVXMessage&) override { return false; }
    uint32_t GetKeyEquivalent() override { return 0; }
    bool SetKeyEquivalent(uint32_t) override { return false; }
    // False even for 0 and 0, although GetKeyEquivalent and MakeKeyEquivalent both answer 0, so no
    // key matches by accident.
    bool CheckKeyEquivalent(uint32_t, uint32_t) override { return false; }
    uint32_t MakeKeyEquivalent(uint32_t, uint32_t) override { return 0; }
    cIVXWin* IsChildKeyEquivalent(uint32_t, uint32_t) override { return nullptr; }
    bool ProcessCursorMessage(cVXMessage&) override { return false; }
    bool UpdateCursor() override { return false; }
    bool SetCursor(cIVXCursor*, bool) override { return false; }
    bool SetNotificationTarget(cIVXWin*) override { return false; }
    cIVXWin* GetNotificationTarget() override { return nullptr; }
    bool VXPaint() override { return false; }
    bool PlotBegin() override { return false; }
    bool CalcAbsoluteArea() override { return false; }
    bool InvalidateSelf() override { return false; }
    bool InvalidateSelfAndParents() override { return false; }
    cIVXDrawContext* GetDrawContext() override { return nullptr; }
    cIVXBuffer* GetBufferToDrawTo() override { return nullptr; }
    bool SetBufferToDrawTo() override { return false; }
    bool SetBufferToDrawToRecursive() override { return false; }
    bool SetAreaToDrawTo() override { return false; }
    bool SetAreaToDrawToRecursive() override { return false; }
    // Refers to the member for the same reason as GetCaption. The reference is valid until the
    // window is destroyed.
    const cKJRect& GetAreaToDrawTo() override { return mNoArea; }
    bool PrivateBuffer(bool) override { return false; }
    cIVXBuffer* GetPrivateBuffer() override { return nullptr; }
    // The three bytes are not written, so a caller has to set them beforehand or heed the false.
    bool GetFillColor(uint8_t&, uint8_t&, uint8_t&) override { return false; }
    bool SetFillColor(uint8_t, uint8_t, uint8_t) override { return false; }
    uint32_t GetFillColor() override { return 0; }
    bool SetFillColor(uint32_t) override { return false; }
    bool GetFillColor(cKJColor&) override { return false; }
    bool SetFillColor(cKJColor) override { return false; }
    uint32_t MakeFillColor(uint8_t, uint8_t, uint8_t) override { return 0; }
    bool SetFadeEffectPeriod(int32_t, int32_t) override { return false; }
    bool GetFadeEffectPeriod(int32_t&, int32_t&) override { return false; }
    bool SetShadeColor(cKJColor) override { return false; }
    bool GetShadeColor(cKJColor&) override { return false; }
    // Writes no variant pointer and hands over no reference, so there is nothing for the caller to
    // release.
    bool GetParam(uint32_t, cIVXVariant**) override { return false; }
    bool SetParam(uint32_t, cIVXVariant*) override { return false; }
    bool EnumParams(tEnumParamsCallback, cIVXVariant*) override { return false; }
    bool AddMessageFilter(cIVXWinMessageFilter*) override { return false; }
    bool RemoveMessageFilter(cIVXWinMessageFilter*) override { return false; }
    bool SetSize(const cKJPoint&) override { return false; }
    bool CenterWindowInRect(const cKJRect*) override { return false; }
    bool CenterWindowInRect(const cKJRect&) override { return false; }
    bool IsPointInWindowWindowCoordinates(int32_t, int32_t) override { return false; }
    bool IsPointInWindowParentCoordinates(int32_t, int32_t) override { return false; }
    // The plot calls leave the context alone, so one that is passed on to further windows reaches
    // them unchanged.
    bool PlotComposite(cVXWinPlotContext&) override { return false; }
    bool PlotPresent(cVXWinPlotContext&) override { return false; }
    bool Plot(cVXWinPlotContext&) override { return false; }
    bool IsInvalidated() override { return false; }
    bool SetFillColorRGB(uint32_t) override { return false; }
    uint32_t GetFillColorRGB() override { return 0; }
    uint32_t GetFillColorARGB() override { return 0; }
    // Zero for any color, not the color itself: 0x00FF8040 becomes 0, and converting back gives 0
    // too. A test that compares colors needs its own versions of both conversions.
    uint32_t ConvertPackedRGBToNative(uint32_t) override { return 0; }
    uint32_t ConvertNativeToPackedRGB(uint32_t) override { return 0; }

protected:
    // Protected, so outside code can't delete a window through a WinStandIn pointer or declare a
    // plain WinStandIn variable; destruction belongs to the derived class, which also owns the
    // count.
    ~WinStandIn() = default;

private:
    // Returned by const reference and written by no method of this class, so it keeps its initial
    // state.
    cKJRect mNoArea;
    cKJString mNoCaption;
};

} // namespace vx::testing
