/*
 * Lists the characters held in the catalog's bins, shows them page by page as thumbnails and
 * previews the selected one. `SelectBin` fills `mCharacters` from one bin or from all of them, and
 * `UpdateKivoBin` turns the part that starts at `mFirstShown` into cells, thumbnail requests and
 * pager state. Scrolling only moves `mFirstShown` and calls `UpdateKivoBin` again. `Init` has to
 * build the grid and load `mBins` before it selects a tab, because the later steps read both. The
 * thumbnails themselves are worked on during `VXPaint`.
 */
#include "app/screens/JQUIKivoBin.h"

#include <algorithm>

#include "app/core/JQUIController.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessageServer.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;

using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;

constexpr uint32_t kCharacterBinType = 1;
constexpr uint32_t kLookatAge = 8;
constexpr uint32_t kLookatGender = 2;
constexpr uint32_t kLookatOutfit = 8;
constexpr uint8_t kThumbnailCamera = 18;
// The first cell of the grid shows no character.
constexpr uint32_t kReservedCells = 1;
constexpr uint32_t kBinsTab = 1;

// Copies what identifies the picture out of the outfit, so the request holds the key and not the
// outfit itself.
cJQImageGenData ThumbnailRequest(nQVMKRCore::cIQVKivoOutfitData* outfit) {
    cJQImageGenData request;
    request.cameraSetting = kThumbnailCamera;
    request.itemKey = outfit->GetKey();
    request.age = outfit->Age();
    request.gender = outfit->Gender();
    request.categoryFlags = outfit->ActiveCategory();
    return request;
}

} // namespace

cJQUIKivoBin::cJQUIKivoBin() = default;

cJQUIKivoBin::~cJQUIKivoBin() = default;

bool cJQUIKivoBin::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIJQUIKivoBin::kIID || out == nullptr) {
        return cVXWin::QueryInterface(iid, out);
    }
    *out = static_cast<cIJQUIKivoBin*>(this);
    AddRef();
    return true;
}

uint32_t cJQUIKivoBin::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUIKivoBin::Release() {
    return cVXWin::Release();
}

// Characters per page, without the reserved cell: 13 cells give 12, and 1 or 0 cells give 0. The
// comparison keeps the unsigned subtraction from wrapping to a huge number, so callers must be
// ready for 0.
uint32_t cJQUIKivoBin::PageSize() const {
    return mGrid.CellsPerPage() > kReservedCells ? mGrid.CellsPerPage() - kReservedCells : 0;
}

bool cJQUIKivoBin::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = cVXWin::Init();
    if (cIVXMessageServer* server = KJ::MS()) {
        // Paired with the removal in `Shutdown`. The early return above prevents a second
        // registration when `Init` is called again.
        server->AddNotification(this, kMsgBinsChanged);
    }
    if (mUIController == nullptr) {
        mUIController = FindUIController();
    }
    if (mUIController != nullptr) {
        mUIController->SetLightingState(true);
        mUIController->SetLookatTarget(kLookatAge, kLookatGender, kLookatOutfit);
    }
    mInitialised = LoadScreenScripts(this, kPanelScript) || mInitialised;
    mGrid.Build(this, GetChildWindowFromIDRecursive(kGridID), kFirstCellID, kCharacterCellScript,
                kReservedCells);
    mBinButtons.clear();
    mBinPage = 0;
    // The button ids must be consecutive. The first id without a button ends the search, so a gap
    // in the script hides the buttons behind it. The number found is the page size of the bin
    // list.
    for (uint32_t id = kFirstBinButtonID;; ++id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        if (!GetChildAsRecursive(id, cIVXWinBtn::kIID, button.AsPPVoidParam()) || button == nullptr) {
            break;
        }
        mBinButtons.push_back(button);
    }
    // The order matters: `SelectTab` reads `mBins` through `SelectBin`, and `UpdateKivoBin` fills
    // the cells built above.
    LoadKivoBins();
    SelectTab(0);
    UpdateKivoBin();
    if (mUIController != nullptr) {
        mUIController->EnableAgeGenderButtons(false);
    }
    return mInitialised;
}

bool cJQUIKivoBin::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    if (cIVXMessageServer* server = KJ::MS()) {
        server->RemoveNotification(this, kMsgBinsChanged);
    }
    // The requests were added with the grid's buttons, so they are dropped before the grid is
    // cleared.
    mThumbnails.Reset();
    mGrid.Clear();
    mUIController = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

// Rebuilds `mBins` in the catalog's sorted order with character bins only. An index into `mBins`,
// such as `mSelectedBin`, therefore counts character bins and is not a position in the catalog.
// Without a catalog the list is empty.
void cJQUIKivoBin::LoadKivoBins() {
    mBins.clear();
    const tBinCatalog bins;
    if (bins == nullptr) {
        return;
    }
    nQVMKRCore::tBinList sorted;
    bins->GetSortedBins(sorted);
    for (auto& bin : sorted) {
        if (bin != nullptr && bin->BinType() == kCharacterBinType) {
            mBins.emplace_back(bin);
        }
    }
}

// Tab 1 shows the bin list at the page it was last left on. Any other tab goes back to the
// characters of all bins.
void cJQUIKivoBin::SelectTab(uint32_t tab) {
    mSelectedTab = tab;
    if (tab == kBinsTab) {
        SelectBin(mSelectedBin);
        RefreshKivoBinList(mBinPage);
    } else {
        SelectBin(kAllBins);
    }
}

// An outfit the persist system cannot deliver is left out without a message, so `mCharacters` can
// be shorter than the fragment list and holds no null entries from here.
void cJQUIKivoBin::AppendOutfit(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    if (QV::PersistSystem()->GetResource(key, nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam(), 0,
                                         nullptr) &&
        outfit != nullptr) {
        mCharacters.push_back(outfit);
    }
}

void cJQUIKivoBin::SelectBin(int32_t index) {
    // Selecting the current bin again does nothing, which keeps the list and the scroll position.
    // Callers that need fresh cells must call `UpdateKivoBin` themselves.
    if (index == mSelectedBin) {
        return;
    }
    mCharacters.clear();
    const tBinCatalog bins;
    const bool ready = QV::PersistSystem() != nullptr && bins != nullptr;
    if (index == kAllBins) {
        mSelectedBin = kAllBins;
        nQVMKRCore::cIQVBinInfo* userBin =
            ready ? bins->GetUserBin(nQVMKRCore::eBITypeFlags(kCharacterBinType)) : nullptr;
        if (ready && mUIController != nullptr) {
            // Keys already taken, since one character can be in several bins. The first meeting
            // decides its place. With A, B, C in the user bin and B, D in another, the list
            // becomes C, B, A, D.
            std::vector<cVXPersistResourceKey> met;
            const auto take = [this, &met](const nQVMKRCore::cIQVKivoFragment* fragment) {
                if (fragment == nullptr) {
                    return;
                }
                const cVXPersistResourceKey key = fragment->ObjectKey();
                if (std::find(met.begin(), met.end(), key) == met.end()) {
                    met.push_back(key);
                    AppendOutfit(key);
                }
            };
            if (userBin != nullptr) {
                const nQVMKRCore::tFragmentList fragments = mUIController->GetBinFragments(userBin->GetKey());
                // Walked backwards, so the user bin's last fragment leads the list.
                for (auto fragment = fragments.rbegin(); fragment != fragments.rend(); ++fragment) {
                    take(*fragment);
                }
            }
            for (const auto& bin : mBins) {
                // The user bin was handled above and is skipped here.
                if (bin->BinType() != kCharacterBinType || bin == userBin) {
                    continue;
                }
                for (const auto& fragment : mUIController->GetBinFragments(bin->GetKey())) {
                    take(fragment);
                }
            }
        }
    } else if (index >= 0 && size_t(index) < mBins.size()) {
        mSelectedBin = index;
        if (ready) {
            nQVMKRCore::tFragmentList fragments;
            // A single bin keeps the catalog's sorted order, and no duplicates are filtered.
            bins->GetSortedFragments(mBins[size_t(index)], fragments);
            for (const auto& fragment : fragments) {
                if (fragment != nullptr) {
                    AppendOutfit(fragment->ObjectKey());
                }
            }
        }
    }
    // A first position equal to the count is the sign for `UpdateKivoBin` to start from the top.
    // The same value in `mLastShown` means that no cell has been filled yet.
    mFirstShown = mLastShown = mCharacters.size();
    UpdateKivoBin();
}

void cJQUIKivoBin::RefreshKivoBinList(uint32_t page) {
    nsVXWinUtils::SetButtonToggleState(this, kAllCharactersID, mSelectedBin == kAllBins);
    nsVXWinUtils::SetWindowEnabled(this, kBinToolsID, mSelectedBin != kAllBins && mSelectedBin != 0);
    const uint32_t buttons = uint32_t(mBinButtons.size());
    const uint32_t count = uint32_t(mBins.size());
    uint32_t start = page * buttons;
    // Steps back to the last page that still has bins, for instance after the list shrank. With 6
    // buttons and 10 bins, page 3 starts at 18, then 12, then 6, which is page 1. With no buttons
    // `start` is 0 and the loop does not run.
    while (start != 0 && start >= count) {
        start -= buttons;
        page -= 1;
    }
    for (uint32_t k = 0; k < buttons; ++k) {
        cIVXWinBtn* button = mBinButtons[k];
        if (start + k < count && mBins[start + k] != nullptr) {
            button->AsIVXWin()->ShowWindow();
            button->SetBtnFlag(cIVXWinBtn::kBtnFlagOn, int32_t(start + k) == mSelectedBin);
        } else {
            button->AsIVXWin()->HideWindow();
        }
    }
    nsVXWinUtils::SetWindowEnabled(this, kBinPageBackID, page != 0);
    // In the same example `start` is 6 and 10 > 12 is false, so there is no page further on. On
    // page 0, 10 > 6 enables the button.
    nsVXWinUtils::SetWindowEnabled(this, kBinPageOnID, count > start + buttons);
    mBinPage = page;
}

void cJQUIKivoBin::UpdateKivoBin() {
    // Resolves the start mark set by `SelectBin`, and also a scroll target that was capped at the
    // count.
    if (mFirstShown == mCharacters.size()) {
        mFirstShown = 0;
    }
    mGrid.HideCells();
    const tBinCatalog bins;
    if (bins != nullptr) {
        bins->ClearOutfitCache();
    }
    // The selection is dropped only when the list is empty and chosen only when there is none.
    // Otherwise it stays as it is, so turning pages does not change the preview.
    if (mCharacters.empty()) {
        mSelected = nullptr;
        SetupPreviewKivo(nullptr);
    } else if (mSelected == nullptr && mFirstShown < mCharacters.size()) {
        mSelected = mCharacters[mFirstShown];
        SetupPreviewKivo(mSelected);
    }
    // Requests of the page shown before are discarded, because the same buttons are about to get
    // other characters.
    mThumbnails.Reset();
    size_t position = mFirstShown;
    const size_t cells = std::min<size_t>(mGrid.CellsPerPage(), mGrid.CellCount());
    // A grid of one cell (the reserved one) shows no character.
    for (size_t cell = 0; PageSize() > 0 && cell < cells && position < mCharacters.size(); ++cell) {
        cIVXWin* button = mGrid.Buttons()[cell];
        if (button == nullptr) {
            // A missing button uses up a cell but no character: `position` does not move, so
            // nobody is skipped.
            continue;
        }
        nQVMKRCore::cIQVKivoOutfitData* character = mCharacters[position];
        cJQThumbnailGrid::SetToggle(button, character == mSelected);
        cJQThumbnailGrid::SetBadge(button, IsKeyUserContent(character->GetKey()));
        mThumbnails.Add(button, ThumbnailRequest(character));
        mLastShown = position;
        ++position;
    }
    const bool back = mFirstShown != 0;
    // With 30 characters and 12 per page, the first page ends at 11 and 12 != 30 allows paging on.
    // The last page ends at 29 and 30 == 30 does not. When nothing was filled, `mLastShown` may
    // still equal the count, which the first test turns down.
    const bool on = mLastShown < mCharacters.size() && mLastShown + 1 != mCharacters.size();
    SetPager(this, tPagerIds{kPreviousPageID, kNextPageID, kScrollBarID}, back, on, mCharacters.size(),
             PageSize(), mFirstShown);
}

// A null outfit is passed on to the controller as well. The camera then follows the age and gender
// of the merged preview, not those of the outfit, so the merge has to come first.
void cJQUIKivoBin::SetupPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit) {
    if (mUIController == nullptr) {
        return;
    }
    mUIController->MergeWithPreviewKivo(outfit);
    if (nQVMKRCore::cIQVKivoOutfitData* preview = mUIController->GetPreviewKivo()) {
        mUIController->SetLookatTarget(preview->Age(), preview->Gender(), kLookatOutfit);
    }
}

// The cursor shows busy only around the refill, which runs to its end before this returns.
void cJQUIKivoBin::ScrollTo(size_t first) {
    nProjectScreens::SetCursor(kBusyCursor);
    mFirstShown = first;
    UpdateKivoBin();
    nProjectScreens::SetCursor(kArrowCursor);
}

void cJQUIKivoBin::ScrollFragmentsLeft() {
    ScrollTo(PageBack(mFirstShown, PageSize()));
}

void cJQUIKivoBin::ScrollFragmentsRight() {
    ScrollTo(PageOn(mFirstShown, mCharacters.size(), PageSize()));
}

bool cJQUIKivoBin::VXPaint() {
    mThumbnails.Paint(mUIController);
    const bool selected = mSelected != nullptr;
    // Set again on every paint, so the code that changes `mSelected` need not update these
    // buttons. Deleting also requires user content, and the null test comes before the key is
    // read.
    nsVXWinUtils::SetWindowEnabled(this, kEditID, selected);
    nsVXWinUtils::SetWindowEnabled(this, kDeleteID, selected && IsKeyUserContent(mSelected->GetKey()));
    return cVXWin::VXPaint();
}

bool cJQUIKivoBin::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return cVXWin::VXOnKeyDown(key, flags);
}

bool cJQUIKivoBin::DoMessage(cVXMessage& message) {
    if (message.mType == kMsgScrollChanged) {
        int32_t value = 0;
        if (!ReadScrollBar(this, kScrollBarID, value)) {
            return cVXWin::DoMessage(message);
        }
        const uint32_t perPage = PageSize();
        // The bar's value is a page number: value 2 with 12 per page starts at character 24. A
        // value that names the page already shown is ignored, so the cells are not refilled for
        // nothing.
        if (perPage > 0 && value >= 0 && size_t(value) != PageIndex(mFirstShown, perPage)) {
            ScrollTo(std::min(mCharacters.size(), size_t(value) * perPage));
        }
        return true;
    }
    if (message.mType == kMsgBinsChanged) {
        // With every character listed this loads nothing anew: the cells are refilled from the list.
        SelectBin(kAllBins);
        // Needed when `SelectBin` returned early because all bins were already selected. The
        // message still goes on to the base class.
        UpdateKivoBin();
    }
    return cVXWin::DoMessage(message);
}

} // namespace nPendra
