/*
 * Drives the full-face overlay screen: it sets up the buttons, turns a click on a tab into a new
 * list, and turns the chosen overlay into a project. The pressed tab is not stored in a member but
 * read back from the buttons, so a tab has to be pressed before a listing or a create that depends
 * on it. The preview character decides what fits, so a change of its age or gender drops the
 * choice and rebuilds the list. Thumbnails are refreshed after the list they show.
 */
#include "app/pickers/JQUISelectFullFacePrjItem.h"

#include "app/core/JQUIController.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/JQProjectMeshOverlay.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/VXCOM.h"

namespace nPendra {

namespace {

using namespace nPickers;
using nQVMKRCore::cIQVMeshOverlayEntry;
using nQVMKRCore::cIQVTextureOverlayEntry;

constexpr tPickerLayout kLayout{0xEECA0004, 0x4901, 0x4902, 0x4903, 0x4904, 0x4104, 2, true};
// Every bit except 0x20 is set, which keeps the part of value 32 out of the mask AgeGenderChanged
// sets before each Randomize call.
constexpr uint32_t kPartsButHair = 0xFFFFFFDF;
constexpr uint32_t kAllParts = 0xFFFFFFFF;

// The tab pressed first for each UI mode, from mode 18.
constexpr uint32_t kModeTabs[5] = {0x4232, 0x4233, 0x4236, 0x4234, 0x4235};

// What the create button makes under a tab: which overlay kinds it takes and the project type.
struct tTabProject {
    uint32_t tab;
    // When both flags are set, the texture form is tried first, and the mesh form only if the
    // entry has no texture interface.
    bool texture;
    bool mesh;
    uint32_t type;
};
// In the order the tabs are read.
constexpr tTabProject kProjects[] = {
    {0x4232, true, false, 0x6D2CA972}, {0x4233, false, true, 0xCCAE1B65}, {0x4236, true, true, 0xCCAE1B5E},
    {0x4235, true, true, 0xAD7BE059},  {0x4234, true, true, 0xAD7BE049},
};

} // namespace

cJQUISelectFullFacePrjItem::cJQUISelectFullFacePrjItem() : cJQPickerFrame(kLayout) {}

// References are dropped while the frame is still whole, since the base destructor runs after this
// body.
cJQUISelectFullFacePrjItem::~cJQUISelectFullFacePrjItem() {
    mChosen = nullptr;
    mEntries.clear();
    mKeys.clear();
    mFragments.clear();
}

bool cJQUISelectFullFacePrjItem::QueryInterface(uint32_t iid, void** out) {
    // Both ids get the same interface pointer. The caller receives one added reference and has to
    // release it; a null `out` fails without adding any.
    if (iid == cIJQUISelectFullFacePrjItem::kIID || iid == cIJQAgeGenderCallback::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIJQUISelectFullFacePrjItem*>(this);
        AddRef();
        return true;
    }
    return cJQPickerFrame::QueryInterface(iid, out);
}

// Counting is passed to the frame, so references taken through the window or through the interface
// share one count.
uint32_t cJQUISelectFullFacePrjItem::AddRef() {
    return cJQPickerFrame::AddRef();
}

uint32_t cJQUISelectFullFacePrjItem::Release() {
    return cJQPickerFrame::Release();
}

// Only stores the mode. SetupControls reads it when it presses the first tab, so a later call
// moves no button.
void cJQUISelectFullFacePrjItem::SetMode(uint32_t mode) {
    mMode = mode;
}

// The first pressed tab in kTabs order wins: with 0x4236 and 0x4232 both on, the answer is 0x4236.
// Without controls nothing counts as pressed.
uint32_t cJQUISelectFullFacePrjItem::PressedTab() const {
    const cJQUISelectParts* controls = GetControls();
    for (uint32_t tab : kTabs) {
        if (controls != nullptr && controls->IsOn(tab)) {
            return tab;
        }
    }
    return 0;
}

// A position past the end gives a default key instead of reading outside the vector.
cVXPersistResourceKey cJQUISelectFullFacePrjItem::EntryKey(std::size_t position) const {
    return position < mKeys.size() ? mKeys[position] : cVXPersistResourceKey();
}

cVXPersistResourceKey cJQUISelectFullFacePrjItem::ChosenKey() const {
    return mChosen != nullptr ? mChosen->GetKey() : cVXPersistResourceKey();
}

void cJQUISelectFullFacePrjItem::SetupControls() {
    for (uint32_t id : {0x4001u, 0x4100u, 0x4200u, 0x4230u, 0x4300u, 0x4900u, 0x4E00u}) {
        Show(id, true);
    }
    for (uint32_t id : {0x4101u, 0x4102u, 0x4103u, 0x4105u, 0x4210u, 0x4220u, 0x4240u, 0x4C00u, 0x4905u}) {
        Show(id, false);
    }
    Show(0x4104, true);
    Press(0x4104, true);
    Press(kMakeupTab, false);
    // All tabs are released first, so at most the one chosen by the mode is on afterwards.
    for (uint32_t tab : kTabs) {
        Press(tab, false);
    }
    // The range check guards the table index. Mode 20 gives 20 - 18 = 2 and presses 0x4236; a mode
    // outside 18 to 22 leaves every tab released and PressedTab answers 0.
    if (mMode >= cIJQUIController::kUIModeSelectFullFace1 &&
        mMode <= cIJQUIController::kUIModeSelectFullFace5) {
        Press(kModeTabs[mMode - cIJQUIController::kUIModeSelectFullFace1], true);
    }
}

// The button record is filled from the controls on each call and handed over with the current
// preview, so call this again whenever the preview changes.
void cJQUISelectFullFacePrjItem::UpdateCosmetics() {
    cJQUISelectParts* controls = GetControls();
    if (controls == nullptr) {
        return;
    }
    tCosmeticButtons buttons;
    controls->GetCosmeticButtons(buttons);
    UpdateCosmeticsOptions(GetUIController(), &buttons, Preview(), true);
}

void cJQUISelectFullFacePrjItem::StartListing() {
    UpdateCosmetics();
    GetEntries();
}

// The thumbnails come last because they show the entries that the listing has just replaced.
void cJQUISelectFullFacePrjItem::OnCatalogsChanged() {
    UpdateCosmetics();
    GetEntries();
    UpdateThumbnails();
}

bool cJQUISelectFullFacePrjItem::OnPickerCommand(uint32_t id) {
    if (id == kMakeupTab) {
        if (GetUIController() != nullptr) {
            GetUIController()->SetUIMode(cIJQUIController::kUIModeSelectMakeup);
        }
        // The makeup tab counts as handled even without a controller to switch the mode.
        return true;
    }
    for (uint32_t tab : kTabs) {
        if (tab != id) {
            continue;
        }
        // Presses the clicked tab and releases the other four. This has to precede GetEntries,
        // which lists for the pressed tab.
        for (uint32_t other : kTabs) {
            Press(other, other == id);
        }
        // The character is renewed before the listing, because the list holds what fits the
        // preview.
        ResetKivo();
        GetEntries();
        UpdateThumbnails();
        return true;
    }
    return false;
}

void cJQUISelectFullFacePrjItem::OnCreateProject() {
    const cJQUISelectParts* controls = GetControls();
    cIJQUIController* controller = GetUIController();
    if (controls == nullptr || controller == nullptr || mChosen == nullptr) {
        return;
    }
    // The chosen entry is asked for both forms; a form it does not support leaves its pointer
    // null, and the rows below test for that.
    cKJAutoRefCount<cIQVTextureOverlayEntry> texture;
    cKJAutoRefCount<cIQVMeshOverlayEntry> mesh;
    mChosen->QueryInterface(cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam());
    mChosen->QueryInterface(cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam());
    // The first row whose tab is on decides. Under 0x4236 a mesh-only entry fails the texture test
    // and becomes a mesh project of type 0xCCAE1B5E; under 0x4232 the same entry makes nothing, as
    // that row takes textures only.
    for (const tTabProject& row : kProjects) {
        if (!controls->IsOn(row.tab)) {
            continue;
        }
        cIVXCOM* com = VXCOM();
        if (row.texture && texture != nullptr) {
            cKJAutoRefCount<cIJQProjectTextureOverlay> project;
            if (com != nullptr &&
                com->GetClassObject(cJQProjectTextureOverlay::kCLSID, cIJQProjectTextureOverlay::kIID,
                                    project.AsPPVoidParam()) &&
                project != nullptr) {
                project->SetProjectType(row.type);
                controller->SetCurrentProject(project);
                project->SetTemplate(texture);
                // The mode changes last, when the current project already has its type and
                // template.
                controller->SetUIMode(cIJQUIController::kUIModeExportProject);
            }
        } else if (row.mesh && mesh != nullptr) {
            cKJAutoRefCount<cIJQProjectMeshOverlay> project;
            if (com != nullptr &&
                com->GetClassObject(cJQProjectMeshOverlay::kCLSID, cIJQProjectMeshOverlay::kIID,
                                    project.AsPPVoidParam()) &&
                project != nullptr) {
                project->SetProjectType(row.type);
                controller->SetCurrentProject(project);
                project->SetTemplate(mesh);
                controller->SetUIMode(cIJQUIController::kUIModeExportProject);
            }
        }
        // Ends the search even if no project was made, so a later row is not tried for the same
        // click.
        return;
    }
}

void cJQUISelectFullFacePrjItem::AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t, uint32_t) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    // Compared before SetAge overwrites the old value; the result is needed twice, for the
    // skeleton and for the early return.
    const bool ageChanged = age != preview->Age();
    if (ageChanged) {
        SetSkeletonForAge(*preview, age);
    }
    if (!ageChanged && gender == preview->Gender()) {
        return;
    }
    // From here the old face and choice no longer apply, so both go before the character is
    // dressed for the new age.
    ResetFace();
    mChosen = nullptr;
    preview->SetAge(age);
    preview->SetGender(gender);
    // The tone follows the new age and is stored first, because the next call reads it back from
    // the record.
    preview->SetHairColor(HairToneFor(age));
    ApplyHairColor(preview, FACEAGE(uint16_t(age)), FACEGENDER(uint16_t(gender)), preview->HairColor());
    if (const auto skins =
            nSupport::Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID)) {
        const uint32_t naked = skins->GetNakedCategory();
        // Empties parts 4, 16 and 8 in every category except the naked one before the character is
        // randomized.
        for (uint32_t value : skins->GetCategoryValues()) {
            if (value == naked) {
                continue;
            }
            preview->ClearEntries(4, uint16_t(value));
            preview->ClearEntries(16, uint16_t(value));
            preview->ClearEntries(8, uint16_t(value));
        }
    }
    preview->SetValidParts(kPartsButHair);
    preview->Randomize(kAllParts, 9);
    preview->SetValidParts(kPartsButHair);
    preview->Randomize(4, 0);
    // The controller may replace the record it is given: the preview is read again after the merge.
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> held(preview);
    GetUIController()->MergeWithPreviewKivo(held);
    GetUIController()->UpdateIndicators();
    // These steps fetch the preview afresh, so they have to follow the merge; the local `preview`
    // may no longer be the current record.
    UpdateCosmetics();
    GetEntries();
    UpdateThumbnails();
    UpdateCamera();
}

} // namespace nPendra
