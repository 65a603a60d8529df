#pragma once

#include <cstdint>

#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

// A plain panel: fills its area with the fill colour and draws any of its four edges as one-pixel lines,
// each in its own colour. Input it does not handle goes on to its parent in the parent's coordinates.
// Flags and colours never repaint; the owner does.
class cVXWinFlatRect : public cVXWin, public cIVXWinFlatRect {
public:
    static constexpr uint32_t kCLSID = 0xC2AFA76E;

    cVXWinFlatRect() = default;
    cVXWinFlatRect(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {}
    ~cVXWinFlatRect() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool DoMessage(cVXMessage& message) override;
    bool VXPaint() override;

    bool SetFillColor(uint8_t red, uint8_t green, uint8_t blue) override;
    bool GetFillColor(uint8_t& red, uint8_t& green, uint8_t& blue) override;
    bool SetFillColor(uint32_t native) override;
    uint32_t GetFillColor() override;
    using cVXWin::GetFillColor;
    using cVXWin::SetFillColor;

    cIVXWin* AsIVXWin() override { return this; }
    void SetOutlineColor(uint32_t index, uint8_t red, uint8_t green, uint8_t blue) override;
    void GetOutlineColor(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) override;
    void SetOutlineColor(uint8_t red, uint8_t green, uint8_t blue) override;
    void SetOutlineFlags(int32_t flags) override;
    int32_t GetOutlineFlags() override { return mOutlineFlags; }
    bool GetOutlineFlag(uint32_t flags) override { return (mOutlineFlags & flags) != 0; }
    void SetOutlineColor(uint32_t native) override;
    bool SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) override;
    bool GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) override;
    bool AutoSize(const cKJRect& owner) override;
    void SetSizeMode(int32_t mode) override { mSizeMode = uint8_t(mode); }
    int32_t GetSizeMode() override { return mSizeMode; }

    // Sends a message the window did not handle on to the parent, mouse positions moved into the parent's
    // coordinates; false without a parent.
    static bool PassToParent(cIVXWin* window, cVXMessage& message);

private:
    uint8_t mSizeMode = 0;
    uint8_t mOutlineFlags = 0;
    // Left, top, right, bottom: 0xFF000000 | 0x00RRGGBB once set.
    uint32_t mOutlineColors[4] = {0, 0, 0, 0};
};

cIVXUnknown* VXCOM_CreatecVXWinFlatRect();
