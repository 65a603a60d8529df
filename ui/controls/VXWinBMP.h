#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;

// Shows an image: the whole image, an area of it, or the image stretched as a frame over the window. Left
// button and move events go to the notification target as the bitmap messages; with kBMPFlagNotify the
// mouse and other input also goes on to the parent.
class cVXWinBMP : public cVXWin, public cIVXWinBMP {
public:
    static constexpr uint32_t kCLSID = 0x82FE68C4;

    cVXWinBMP() = default;
    cVXWinBMP(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {}
    ~cVXWinBMP() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool IsPointInWindowScreenCoordinates(int32_t x, int32_t y) override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

    cIVXWin* AsIVXWin() override { return this; }
    bool SetBMP(cIVXBuffer* image) override;
    bool GetBMP(uint32_t iid, void** out) override;
    bool SetAlphaBlending(bool on, float alpha) override;
    bool GetAlphaBlending(bool& on, float& alpha) override;
    bool SetImageArea(cKJRect& area) override;
    bool GetImageArea(cKJRect& area) override;
    bool GetWinBMPFlag(uint32_t flags) override { return (mBMPFlags & flags) != 0; }
    bool SetWinBMPFlag(uint32_t flags, bool on) override;

    // Image area = (0, 0, width, height) of the rectangle, limited to the image's size.
    void SetSourceBufferAreaFromWindowArea(const cKJRect& area);

private:
    bool notify(uint32_t type, int32_t x, int32_t y);

    cKJAutoRefCount<cIVXBuffer> mImage;
    bool mAlphaBlending = false;
    float mAlpha = 0.5f;
    cKJRect mImageArea;
    uint32_t mBMPFlags = kBMPFlagDefault;
};

cIVXUnknown* VXCOM_CreatecVXWinBMP();
