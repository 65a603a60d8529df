#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/core/JQUIController.h"
#include "app/screens/internal/JQThumbnailGrid.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "ui/core/VXWin.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
class cIQVSkinToneEntry;
} // namespace nQVMKRCore

namespace nPendra {

// The mannequin bin's interface.
class cIJQUIMannequinBin : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6D4D6FB6;

    virtual cIVXWin* AsIVXWin() = 0;
    // The mode OK and Cancel go back to (5, the parts menu, until set).
    virtual void SetReturnMode(cIJQUIController::eUIModes mode) = 0;

protected:
    ~cIJQUIMannequinBin() = default;
};

// The screen of UI mode 31: the standard skin tones and those of the skin-tone bins as thumbnails of the
// mannequin wearing them; a click puts that mannequin on the preview, OK keeps the tone as the controller's
// mannequin tone, Cancel puts back the preview character held at the start. Main thread only.
class cJQUIMannequinBin : public cVXWin, public cIJQUIMannequinBin {
public:
    static constexpr uint32_t kPanelScript = 0xEECA000D;
    static constexpr uint32_t kGridID = 0x2700;
    static constexpr uint32_t kFirstCellID = 0xF0000000;
    static constexpr uint32_t kPreviousPageID = 0x2612;
    static constexpr uint32_t kNextPageID = 0x2613;
    static constexpr uint32_t kScrollBarID = 0x2614;
    static constexpr uint32_t kOKID = 0x2616;
    static constexpr uint32_t kCancelID = 0x2617;
    static constexpr uint32_t kMsgScrollChanged = 0x4B42DCC7;
    // The skin-tone bins.
    static constexpr uint32_t kToneBinType = 8;

    cJQUIMannequinBin() = default;
    cJQUIMannequinBin(const cJQUIMannequinBin&) = delete;
    cJQUIMannequinBin& operator=(const cJQUIMannequinBin&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }
    void SetReturnMode(cIJQUIController::eUIModes mode) override { mReturnMode = mode; }

    // The scroll bar's change goes on to VXOnCommand.
    bool DoMessage(cVXMessage& message) override;
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;
    bool Init() override;
    bool Shutdown() override;
    // The next thumbnail, the preview's face put back after each.
    bool VXPaint() override;

    // The standard tones in their order, then the tones of every skin-tone bin, each resource once; the
    // controller's tone selected.
    void GetEntries();
    void UpdateThumbnails();
    // The mannequin in the selected tone on the preview (none without a selection).
    void SetupPreview();
    void ScrollLeft();
    void ScrollRight();
    cIJQUIController* GetUIController() const { return mUIController; }

    // What the tests look at.
    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry>>& Tones() const { return mTones; }
    nQVMKRCore::cIQVSkinToneEntry* SelectedTone() const { return mSelected; }
    cIJQUIController::eUIModes ReturnMode() const { return mReturnMode; }
    const nProjectScreens::cJQThumbnailGrid& Grid() const { return mGrid; }
    size_t QueuedThumbnails() const { return mThumbnails.Size(); }

protected:
    ~cJQUIMannequinBin() override;

private:
    void ScrollTo(size_t start);
    // The preview character back in the face system after a thumbnail.
    void RestorePreviewFace();

    nProjectScreens::cJQThumbnailQueue mThumbnails;
    bool mInitialised = false;
    cIJQUIController* mUIController = nullptr;
    cIJQUIController::eUIModes mReturnMode = cIJQUIController::kUIModeParts;
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> mHeldPreview;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry>> mTones;
    size_t mPageStart = 0;
    size_t mLastShown = 0;
    std::unordered_map<uint32_t, cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry>> mButtonMap;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> mSelected;
    nProjectScreens::cJQThumbnailGrid mGrid;
};

} // namespace nPendra
