/*
 * Runs the clothing screen on top of the picker frame. PrepareKivo builds a fresh outfit and
 * merges it into the preview, then SetUIState and the listing decide what the strip holds.
 * ShowEntry notes in mCells which entry a cell shows, and OnSelect reads that note back to dress
 * the preview and remember the chosen category and part. OnCreateProject turns the remembered
 * choice into a project. A category or part button, a catalog change and a new age or gender lead
 * to Relist, which fetches the list before redrawing the thumbnails.
 */
#include "app/pickers/JQUISelectClothingPrjItem.h"

#include "app/core/JQUIController.h"
#include "app/pickers/internal/JQItemCells.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/VXCOM.h"

namespace nPendra {

namespace {

using namespace nPickers;

constexpr tPickerLayout kLayout{0xEECA001A, cJQUISelectClothingPrjItem::kGrid,
                                0x4B02,     0x4B03,
                                0x4B04,     cJQUISelectClothingPrjItem::kStepButton,
                                8,          true,
                                3,          false};
constexpr uint32_t kOutfitDataClass = 0xAC598EAC;
// Every part but the one of value 32 is already chosen, so Randomize picks that one only.
constexpr uint32_t kAllButPart32 = 0xFFFFFFDF;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kMannequinAge = 8;
constexpr uint32_t kMannequinGender = 1;
constexpr uint16_t kUnderwear = 64;
constexpr uint8_t kSkinOnCharacter = 1;
// The low 28 bits of a button id give its number on the page: 0x10000003 gives 3, which OnSelect
// compares with the number of thumbnail buttons.
constexpr uint32_t kCellNumberBits = 0x0FFFFFFF;
constexpr uint32_t kFrameWindow = 0x4300;

constexpr uint32_t kShownAlways[] = {0x4001, 0x4100, 0x4105, 0x4200, 0x4240, 0x4E00};
constexpr uint32_t kHiddenAlways[] = {0x4101, 0x4102, 0x4103, 0x4104, 0x4210,
                                      0x4220, 0x4230, 0x4B05, 0x4B04, 0x4C00};

} // namespace

cJQUISelectClothingPrjItem::cJQUISelectClothingPrjItem() : cJQPickerFrame(kLayout) {}

cJQUISelectClothingPrjItem::~cJQUISelectClothingPrjItem() {
    mListing.SetChosen(nullptr);
    mListing.ResetCache();
    mCells.clear();
}

// Both ids answer with the same pointer, since the picker's interface derives from the age and
// gender callback. The cast names that base because the class also inherits from the frame. A null
// out is refused before the count is touched, and a successful call leaves the caller one
// reference to release.
bool cJQUISelectClothingPrjItem::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQUISelectClothingPrjItem::kIID || iid == cIJQAgeGenderCallback::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIJQUISelectClothingPrjItem*>(this);
        AddRef();
        return true;
    }
    return cJQPickerFrame::QueryInterface(iid, out);
}

// Forwards to the frame so that the object keeps one reference count, whichever base it is held
// through.
uint32_t cJQUISelectClothingPrjItem::AddRef() {
    return cJQPickerFrame::AddRef();
}

uint32_t cJQUISelectClothingPrjItem::Release() {
    return cJQPickerFrame::Release();
}

// Builds the outfit apart from the preview and merges it once it is complete. If the controller,
// VXCOM or the class object is missing, the outfit is skipped, but the face reset and the camera
// update still happen, and so does the lighting when there is a controller.
void cJQUISelectClothingPrjItem::PrepareKivo() {
    cIJQUIController* controller = GetUIController();
    ResetFace();
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (controller != nullptr && com != nullptr &&
        com->GetClassObject(kOutfitDataClass, nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam()) &&
        outfit != nullptr) {
        cQVLID eyes;
        eyes.FromString(kDefaultEyeColour);
        outfit->SetSpecies(1);
        outfit->SetValidParts(kAllButPart32);
        outfit->SetAge(kMannequinAge);
        outfit->SetSkinColor(controller->GetMannequinTone());
        outfit->SetEyeColor(eyes);
        SetSkeletonForAge(*outfit, kMannequinAge);
        outfit->SetGender(kMannequinGender);
        outfit->Randomize(kAllParts, 9);
        // The mask is set again so that the second Randomize starts from the same one as the
        // first. It is then opened to all parts before the merge, so the narrowed mask is not what
        // the controller receives.
        outfit->SetValidParts(kAllButPart32);
        outfit->Randomize(4, 0);
        outfit->SetValidParts(kAllParts);
        outfit->SetActiveCategory(kUnderwear);
        controller->MergeWithPreviewKivo(outfit);
    }
    if (controller != nullptr) {
        controller->SetLightingState(true);
    }
    UpdateCamera();
}

void cJQUISelectClothingPrjItem::SetupControls() {
    mListing.Attach(GetControls(), GetUIController());
    if (GetUIController() != nullptr) {
        GetUIController()->UpdateIndicators();
    }
}

void cJQUISelectClothingPrjItem::StartListing() {
    SetUIState(0);
    GetClothingEntries();
}

// State 0 returns before SetChoiceState, which is therefore not given 0. It releases the category
// buttons but leaves the part buttons as they were.
void cJQUISelectClothingPrjItem::SetUIState(uint32_t state) {
    for (uint32_t id : kShownAlways) {
        Show(id, true);
    }
    for (uint32_t id : kHiddenAlways) {
        Show(id, false);
    }
    Press(kStepButton, true);
    if (state == 0) {
        for (const cJQClothingListing::tChoice& category : cJQClothingListing::kCategories) {
            Press(category.button, false);
        }
        Show(kFrameWindow, false);
        return;
    }
    mListing.SetChoiceState(state);
}

// CurrentEntryList is asked for only when both values are nonzero: category 64 with part 0 still
// counts 0 entries.
std::size_t cJQUISelectClothingPrjItem::EntryCount() const {
    if (mListing.Category() == 0 || mListing.Outfit() == 0) {
        return 0;
    }
    return mListing.CurrentEntryList().size();
}

nQVMKRCore::cIQVSkinEntry* cJQUISelectClothingPrjItem::CellEntry(uint32_t id) const {
    // The page keeps what it shows when the preview (and with it the current list) goes away.
    if (!IsMapped(id)) {
        return nullptr;
    }
    // ShowEntry overwrites cells but does not erase them, so a shorter page leaves old entries in
    // the map. The IsMapped test above keeps those from being returned.
    auto found = mCells.find(id);
    return found != mCells.end() ? static_cast<nQVMKRCore::cIQVSkinEntry*>(found->second) : nullptr;
}

bool cJQUISelectClothingPrjItem::IsOutfitOn(uint32_t id) const {
    return mListing.IsOutfitOn(CellEntry(id));
}

void cJQUISelectClothingPrjItem::ShowEntry(std::size_t position, cIVXWin* button) {
    const cJQClothingListing::tEntry& entry = mListing.CurrentEntryList()[position];
    const uint32_t id = button->GetID();
    // Stored before IsOutfitOn is called below, because that looks the cell up through CellEntry.
    // Otherwise the toggle would reflect the entry the cell showed before.
    mCells[id] = entry;
    const cVXPersistResourceKey key = entry->AsIQVSkinEntryBase()->GetKey();
    SetToggle(Control(kGrid), id, IsOutfitOn(id));
    MarkItemCell(button, key, mListing.Fragments());
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    cJQImageGenData request;
    const uint32_t outfit = Outfit();
    request.cameraSetting = cJQClothingListing::ThumbnailCamera(outfit);
    request.imageKind = kSkinOnCharacter;
    request.itemKey = key;
    // Without a preview, age and gender go into the request as 0.
    request.age = preview != nullptr ? preview->Age() : 0;
    request.gender = preview != nullptr ? preview->Gender() : 0;
    request.categoryFlags = Category();
    request.outfitPart = uint8_t(outfit);
    QueueThumbnail(button, request);
}

void cJQUISelectClothingPrjItem::OnSelect(uint32_t id) {
    // A number outside the page gives no entry, and neither does an unmapped cell. The earlier
    // choice then stays.
    nQVMKRCore::cIQVSkinEntry* entry =
        (id & kCellNumberBits) < ThumbnailButtons().size() ? CellEntry(id) : nullptr;
    if (entry != nullptr) {
        mListing.SetChosen(entry);
        // Copied at the click because the category and part buttons can change afterwards.
        // OnCreateProject uses these copies, not what is pressed at that later time.
        mChosenCategory = Category();
        mChosenPart = Outfit();
        cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> preview(Preview());
        if (preview != nullptr) {
            ApplyHairClothing(preview, entry, FACEAGE(preview->Age()), FACEGENDER(preview->Gender()),
                              uint8_t(mChosenPart), uint16_t(mChosenCategory));
            preview->SetActiveCategory(uint16_t(mChosenCategory));
            GetUIController()->UpdatePreviewKivo(-1, false, true);
        }
    }
    // Rewritten for the whole page, so a click that hit no entry also ends with the toggles
    // matching the choice.
    for (const cKJAutoRefCount<cIVXWin>& button : ThumbnailButtons()) {
        SetToggle(this, button->GetID(), IsOutfitOn(button->GetID()));
    }
}

// Nothing changes unless the controller, a chosen entry and the new project object are all there.
void cJQUISelectClothingPrjItem::OnCreateProject() {
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVSkinEntry* chosen = mListing.Chosen();
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIJQProjectSkin> project;
    if (controller == nullptr || chosen == nullptr || com == nullptr ||
        !com->GetClassObject(cJQProjectSkin::kCLSID, cIJQProjectSkin::kIID, project.AsPPVoidParam()) ||
        project == nullptr) {
        return;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    controller->SetCurrentProject(project);
    project->SetTemplate(chosen);
    project->SetAge(preview != nullptr ? preview->Age() : 0);
    project->SetGender(preview != nullptr ? preview->Gender() : 0);
    project->SetOutfit(mChosenPart);
    project->SetCategory(mChosenCategory);
    // Switching the mode comes last, so the project already has its template, age, gender, part
    // and category when the export screen takes over.
    controller->SetUIMode(cIJQUIController::kUIModeExportProject);
}

bool cJQUISelectClothingPrjItem::OnPickerCommand(uint32_t id) {
    if (!cJQClothingListing::IsChoiceButton(id)) {
        return false;
    }
    // The part button with no category pressed lists again without a new state.
    if (const uint32_t state = mListing.StateOfButton(id); state != 0) {
        SetUIState(state);
    }
    Relist();
    return true;
}

void cJQUISelectClothingPrjItem::Relist() {
    GetClothingEntries();
    UpdateThumbnails();
}

// Before initialisation the message is still answered true, but nothing is listed. Afterwards the
// cache must go before Relist, or the strip could be filled from lists made before the catalogs
// changed.
bool cJQUISelectClothingPrjItem::DoMessage(cVXMessage& message) {
    if (message.mType != kCatalogsChangedMessage) {
        return cJQPickerFrame::DoMessage(message);
    }
    if (IsInitialised()) {
        mListing.ResetCache();
        Relist();
    }
    return true;
}

bool cJQUISelectClothingPrjItem::Shutdown() {
    const bool done = cJQPickerFrame::Shutdown();
    // The listing no longer reaches the controller the frame has forgotten.
    mListing.Attach(GetControls(), nullptr);
    return done;
}

void cJQUISelectClothingPrjItem::AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t, uint32_t) {
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> preview(Preview());
    if (preview == nullptr) {
        return;
    }
    // Read before SetAge, after which the ages would match. Going from age 8 to 16 redoes the
    // skeleton and all that follows; a change of gender alone skips the skeleton but redoes the
    // rest.
    const bool ageChanged = age != preview->Age();
    if (ageChanged) {
        SetSkeletonForAge(*preview, age);
    }
    if (ageChanged || gender != preview->Gender()) {
        preview->SetAge(age);
        preview->SetGender(gender);
        // The present hair colour may not suit the new age and gender, so the helper is asked for
        // a valid one, which is both stored and applied.
        const cQVLID hair =
            GetValidHairColorForAgeGender(uint8_t(age), uint8_t(gender), preview->HairColor());
        preview->SetHairColor(hair);
        ApplyHairColor(preview, FACEAGE(uint16_t(age)), FACEGENDER(uint16_t(gender)), hair);
        if (const auto skins =
                nSupport::Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID)) {
            const uint32_t naked = skins->GetNakedCategory();
            for (uint32_t value : skins->GetCategoryValues()) {
                // The naked category is spared, so its entries survive the clearing.
                if (value != naked) {
                    preview->ClearEntries(4, uint16_t(value));
                    preview->ClearEntries(16, uint16_t(value));
                    preview->ClearEntries(8, uint16_t(value));
                }
            }
        }
        preview->SetValidParts(kAllButPart32);
        preview->Randomize(kAllParts, 9);
        preview->SetValidParts(kAllButPart32);
        preview->Randomize(4, 0);
        cIJQUIController* controller = GetUIController();
        controller->MergeWithPreviewKivo(preview);
        controller->UpdateIndicators();
        // Asked for again because the merge may have put another object in place of the one held
        // above.
        if (nQVMKRCore::cIQVKivoOutfitData* merged = Preview()) {
            controller->SetLookatTarget(merged->Age(), merged->Gender(), kLayout.cameraParts);
        }
    }
    mListing.SetChosen(nullptr);
    Relist();
}

} // namespace nPendra
