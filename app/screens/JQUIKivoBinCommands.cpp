// The character bin's commands: the cells, the bins and their pages, the ways out, the new random
// character and the deletion of a user-made character.
#include <algorithm>
#include <string>

#include "app/core/JQUIController.h"
#include "app/screens/JQTextMessageDialog.h"
#include "app/screens/JQUIKivoBin.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVPersistSystem.h"
#include "files/KJFile.h"
#include "files/KJPath.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;

using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;
using tRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;

// The class id NewRandomCharacter hands to the COM object for a fresh outfit.
constexpr uint32_t kOutfitClass = 0xAC598EAC;
// The resource type DoDeleteKivo lists to find the character's bin entries.
constexpr uint32_t kFragmentType = 0x0C560F39;
// The user-data root, inside which every user-made package lies.
constexpr uint32_t kUserDataDir = 0x2BCFCE83;
// Set and index of the delete question's text, looked up together with kTextGroup.
constexpr int16_t kDeleteQuestionSet = 8;
constexpr int16_t kDeleteQuestionIndex = 2;

// Whether the file lies below the folder (compared as resolved paths, component by component).
bool IsInside(const std::string& file, const std::string& folder) {
    // Both sides are resolved before comparing, so that two spellings of one folder are not told
    // apart by their text alone.
    const std::string resolved = cKJPath(file.c_str()).GetPath().ToChar();
    std::string root = cKJPath(folder.c_str()).GetPath().ToChar();
    // An unresolved folder contains nothing; the early return also keeps back() from being called
    // on an empty string, which is undefined.
    if (root.empty()) {
        return false;
    }
    // The closing separator makes the prefix end at a whole component: /u/Data becomes /u/Data/,
    // which /u/Database/a does not start with.
    if (root.back() != '/' && root.back() != '\\') {
        root += '/';
    }
    // The file must be longer than the root, so the folder itself does not count as inside. A path
    // that still holds /../ is refused, since /u/Data/../x starts with /u/Data/ and yet lies
    // elsewhere.
    return resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0 &&
           resolved.find("/../") == std::string::npos;
}

} // namespace

// True means the press was used up here, even where it changed nothing; false leaves the command
// to the caller. Cells and bin buttons have runs of ids whose length is known only at run time, so
// they are tested as ranges before the switch.
bool cJQUIKivoBin::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command != kCmdButtonPressed) {
        return false;
    }
    const uint32_t id = uint32_t(value);
    const size_t cells = mGrid.CellCount();
    if (id >= kFirstCellID && id < kFirstCellID + cells) {
        // A page with no characters uses up the press and leaves the selection as it was.
        if (mFirstShown >= mCharacters.size()) {
            return true;
        }
        // The cells before the pressed one, each with a button one position on; the reserved cell none.
        size_t position = mFirstShown;
        for (size_t cell = 0; cell < cells && position < mLastShown; ++cell) {
            const cKJAutoRefCount<cIVXWin>& button = mGrid.Buttons()[cell];
            // A null entry takes up a cell but no character, so the position stays put.
            if (button == nullptr) {
                continue;
            }
            if (button->GetID() == id) {
                break;
            }
            ++position;
        }
        // With mFirstShown 10 and cell 0 empty, the button in cell 3 has two buttons before it and
        // selects character 12.
        mSelected = mCharacters[position];
        // The grid's buttons act as one group: the pressed one is set on, whatever its state was,
        // and the others off.
        for (const cKJAutoRefCount<cIVXWin>& button : mGrid.Buttons()) {
            if (button != nullptr) {
                cJQThumbnailGrid::SetToggle(button, button->GetID() == id);
            }
        }
        SetupPreviewKivo(mSelected);
        return true;
    }
    if (id >= kFirstBinButtonID && id < kFirstBinButtonID + mBinButtons.size()) {
        // The offset counts within the shown page of bins: with 5 buttons on page 2, the third
        // button gives 2 + 5 * 2 = bin 12.
        SelectBin(int32_t(id - kFirstBinButtonID + uint32_t(mBinButtons.size()) * mBinPage));
        RefreshKivoBinList(mBinPage);
        return true;
    }
    switch (id) {
    case kBuildButtonID:
        nsVXWinUtils::SetButtonToggleState(this, kBuildButtonID, true);
        return true;
    case kPartsButtonID:
    case kBuildID:
    case kEditID:
        // Edit takes the last branch of the choice below, so a further case label here would also
        // lead to kUIModeCreateKivo unless the choice is extended. Without a controller the press
        // is used up and the mode stays.
        if (mUIController != nullptr) {
            mUIController->SetUIMode(id == kPartsButtonID ? cIJQUIController::kUIModeParts
                                     : id == kBuildID     ? cIJQUIController::kUIModeBuildKivo
                                                          : cIJQUIController::kUIModeCreateKivo);
        }
        return true;
    case kPreviousPageID:
        ScrollFragmentsLeft();
        return true;
    case kNextPageID:
        ScrollFragmentsRight();
        return true;
    case kDeleteID:
        return DoDeleteKivo();
    case kBinPageBackID:
        RefreshKivoBinList(mBinPage - 1);
        return true;
    case kBinPageOnID:
        RefreshKivoBinList(mBinPage + 1);
        return true;
    case kNewCharacterID:
        NewRandomCharacter();
        return true;
    default:
        return false;
    }
}

// Builds an outfit that exists apart from mCharacters and hands it to the controller's preview. If
// the class object cannot be had, the preview and the mode stay as they were.
void cJQUIKivoBin::NewRandomCharacter() {
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(kOutfitClass, nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam()) ||
        outfit == nullptr) {
        return;
    }
    outfit->SetSpecies(1);
    outfit->SetValidParts(0x3C0);
    outfit->SetFitnessLevel(nQVMKRCore::eSEFitnessFlags(0));
    outfit->SetAge(8);
    outfit->SetStretch(1.0F);
    cVXPersistResourceKey skeleton;
    // The key is computed from the resource name auskel_cres, so it has to match the name the
    // skeleton was stored under.
    nKJSceneGraph::CreateKeyFromName(&skeleton, (std::string("auskel") + "_cres").c_str(), 0, nullptr);
    outfit->SetSkeletonKey(skeleton);
    // A draw of 1 gives gender 1 and any other draw gives 2, so the value is never 0.
    outfit->SetGender(mRandom.RandomUint32Uniform(2) == 1 ? 1 : 2);
    outfit->Randomize(0xFFFFFFFF, 9);
    // Two passes with different part masks: the first ran with bits 6 to 9 (0x3C0), this one runs
    // with every bit but 2 and 5. Each mask must be set before its own Randomize call.
    outfit->SetValidParts(0xFFFFFFDB);
    outfit->Randomize(4, 0);
    if (mUIController != nullptr) {
        // The null merge comes before the new outfit's; the indicators are updated and the mode is
        // changed once the preview has been given the outfit.
        mUIController->MergeWithPreviewKivo(nullptr);
        mUIController->MergeWithPreviewKivo(outfit);
        mUIController->UpdateIndicators();
        mUIController->SetUIMode(cIJQUIController::kUIModeCreateKivo);
    }
}

bool cJQUIKivoBin::DoDeleteKivo() {
    if (mSelected == nullptr) {
        return true;
    }
    // The dialog belongs to the controller's window where there is one, otherwise to this screen.
    cIVXWin* parent = mUIController != nullptr && mUIController->AsIVXWin() != nullptr
                          ? mUIController->AsIVXWin()
                          : static_cast<cIVXWin*>(this);
    cKJAutoRefCount<cTextMessageDialog> question(new cTextMessageDialog(kQuestionDialogScript));
    question->SetMessageString(kDeleteQuestionSet, kDeleteQuestionIndex, kTextGroup);
    // Any answer but yes leaves everything untouched; nothing has been changed up to this point.
    if (question->DoDialog(parent, true) != cConfirmationDialog::kResultYesOK) {
        return true;
    }
    // This key serves both to find the package and to recognise the character's fragments.
    const cVXPersistResourceKey key = mSelected->GetKey();
    const tBinCatalog bins;
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    if (bins == nullptr || persist == nullptr ||
        !persist->FindPreferredGameSegment(key, cIVXPersistDBSegment::kIID, package.AsPPVoidParam()) ||
        package == nullptr) {
        // Without the character's package nothing is deleted, not even its bin entries.
        return true;
    }
    const tRegistry registry;
    // The registry hears of the removal while the package is still registered and open. A missing
    // registry does not stop the deletion.
    if (registry != nullptr) {
        registry->UpdateOnSegmentRemoval(package);
    }
    // The path is read now because the package is closed before its file is removed.
    cKJString path("");
    package->GetPath(path);
    // The fragments of all bins are searched, not just those of the selected bin, since one
    // character can stand in several.
    cVXPersistResourceKeyList fragments;
    persist->AsIVXPersistResourceManager()->GetAvailableResourceListForType(&fragments, kFragmentType);
    for (const cVXPersistResourceKey& fragmentKey : fragments) {
        cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
        if (persist->GetResource(fragmentKey, nQVMKRCore::cIQVKivoFragment::kIID, fragment.AsPPVoidParam(), 0,
                                 nullptr) &&
            fragment != nullptr && fragment->ObjectKey() == key) {
            // The bin key comes from the fragment, so the cache is cleared before the fragment is
            // deleted.
            if (mUIController != nullptr) {
                mUIController->ClearBinFragmentCache(fragment->BinKey());
            }
            bins->DeleteFragment(fragment);
        }
    }
    // Holds a reference until the method returns, past the clearing of mSelected. The erase takes
    // out every occurrence, as a single bin's list may repeat a character.
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> gone = mSelected;
    mCharacters.erase(std::remove(mCharacters.begin(), mCharacters.end(), gone), mCharacters.end());
    // Both positions are cut to the new size: with 5 characters left, a start of 8 becomes 5. A
    // start equal to the size means an empty page, which VXOnCommand checks for before it indexes.
    if (mFirstShown >= mCharacters.size()) {
        mFirstShown = mCharacters.size();
    }
    if (mLastShown >= mCharacters.size()) {
        mLastShown = mCharacters.size();
    }
    // Cleared before the update, so that the screen is not rebuilt around the deleted character.
    mSelected = nullptr;
    UpdateKivoBin();
    // The order matters: the package leaves the resource manager, then it is closed and shut down,
    // and its file is touched last.
    persist->AsIVXPersistResourceManager()->UnregisterDBSegment(package);
    package->Close();
    package->Shutdown();
    // Only a package of the user's own data is deleted: a game file never is, whatever the key claimed.
    cKJString userData("");
    // If the user-data folder cannot be found, the file stays.
    if (QV::Dir(kUserDataDir, &userData, true, false) && IsInside(path.ToChar(), userData.ToChar())) {
        cKJFile::Remove(path);
    }
    return true;
}

} // namespace nPendra
