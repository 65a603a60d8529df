#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/screens/internal/JQThumbnailGrid.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "system/KJRandom.h"
#include "ui/core/VXWin.h"

class cIVXWinBtn;

namespace nQVMKRCore {
class cIQVBinInfo;
class cIQVKivoOutfitData;
} // namespace nQVMKRCore

namespace nPendra {

class cIJQUIController;

// The character bin's interface.
class cIJQUIKivoBin : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0C814E4B;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIKivoBin() = default;
};

// The screen of UI mode 1: the characters of every character bin, or of one, as a paged grid of thumbnails
// whose first cell stays empty; the chosen one on the controller's preview, to edit, and a user-made one to
// delete with its bin entries and its package file; a new random character. Main thread only.
class cJQUIKivoBin : public cVXWin, public cIJQUIKivoBin {
public:
    static constexpr uint32_t kPanelScript = 0xEECA0002;
    static constexpr uint32_t kGridID = 0xA100;
    static constexpr uint32_t kFirstCellID = 0xA101;
    static constexpr uint32_t kPreviousPageID = 0xA200;
    static constexpr uint32_t kNextPageID = 0xA300;
    static constexpr uint32_t kEditID = 0xA400;
    static constexpr uint32_t kDeleteID = 0xA500;
    static constexpr uint32_t kScrollBarID = 0xA600;
    static constexpr uint32_t kBinPageBackID = 0xA810;
    static constexpr uint32_t kBinPageOnID = 0xA820;
    static constexpr uint32_t kBinToolsID = 0xA840;
    static constexpr uint32_t kAllCharactersID = 0xA850;
    static constexpr uint32_t kFirstBinButtonID = 0xA851;
    static constexpr uint32_t kBuildID = 0xA900;
    static constexpr uint32_t kNewCharacterID = 0xA960;
    static constexpr uint32_t kMsgBinsChanged = 0x0D6C65FB;
    static constexpr uint32_t kMsgScrollChanged = 0x4B42DCC7;
    // SelectBin's index of every character; the selected bin before the first selection.
    static constexpr int32_t kAllBins = -1;
    static constexpr int32_t kNoBinYet = -2;

    cJQUIKivoBin();
    cJQUIKivoBin(const cJQUIKivoBin&) = delete;
    cJQUIKivoBin& operator=(const cJQUIKivoBin&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }

    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    // The next thumbnail, then edit and delete enabled for the selection (delete for user-made ones only).
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;

    // The bins of character type, in catalog order.
    void LoadKivoBins();
    void SelectTab(uint32_t tab);
    // kAllBins: the user's bin newest first, then the other character bins, each character once; an index:
    // that bin's fragments in order, repeats kept; the same bin again, or any other index, loads nothing.
    void SelectBin(int32_t index);
    void RefreshKivoBinList(uint32_t page);
    void UpdateKivoBin();
    void ScrollFragmentsLeft();
    void ScrollFragmentsRight();
    void SetupPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit);
    // Asks, then deletes the selected character's bin entries and package file. Always true.
    bool DoDeleteKivo();
    cIJQUIController* GetUIController() const { return mUIController; }

    // What the tests look at.
    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData>>& Characters() const {
        return mCharacters;
    }
    nQVMKRCore::cIQVKivoOutfitData* Selection() const { return mSelected; }
    int32_t SelectedBin() const { return mSelectedBin; }
    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>>& Bins() const { return mBins; }
    uint32_t BinPage() const { return mBinPage; }
    size_t FirstShown() const { return mFirstShown; }
    const nProjectScreens::cJQThumbnailGrid& Grid() const { return mGrid; }
    cKJRandom& Random() { return mRandom; }

protected:
    ~cJQUIKivoBin() override;

private:
    // Characters per page: the cells less the reserved one.
    uint32_t PageSize() const;
    void ScrollTo(size_t first);
    void NewRandomCharacter();
    void AppendOutfit(const cVXPersistResourceKey& key);

    nProjectScreens::cJQThumbnailQueue mThumbnails;
    bool mInitialised = false;
    uint32_t mSelectedTab = 0;
    int32_t mSelectedBin = kNoBinYet;
    cIJQUIController* mUIController = nullptr;
    cKJRandom mRandom{cKJRandom::kSeedFromClock};
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> mSelected;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData>> mCharacters;
    size_t mFirstShown = 0;
    size_t mLastShown = 0;
    nProjectScreens::cJQThumbnailGrid mGrid;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>> mBins;
    std::vector<cKJAutoRefCount<cIVXWinBtn>> mBinButtons;
    uint32_t mBinPage = 0;
};

} // namespace nPendra
