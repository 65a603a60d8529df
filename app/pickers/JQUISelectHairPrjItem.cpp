/*
 * Lists the hair that fits the preview character, filtered by the pressed tone button, puts a
 * clicked style on the preview and makes a hair project from it. The tone is read from the buttons
 * each time, so SetUIState has to run before GetHairEntries. A listing fills mEntries and
 * mFragments, ShowEntry records in mCells what each grid cell shows, and OnSelect finds the
 * clicked entry through that map. Work on the character uses the casual category, whatever the
 * preview wore before. Shutdown takes the hair off the preview again.
 */
#include "app/pickers/JQUISelectHairPrjItem.h"

#include <unordered_set>

#include "app/core/JQUIController.h"
#include "app/editor/JQHairTones.h"
#include "app/pickers/internal/JQItemCells.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/JQProjectHair.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/VXCOM.h"

namespace nPendra {

namespace {

using namespace nPickers;

constexpr tPickerLayout kLayout{0xEECA0004, cJQUISelectHairPrjItem::kGrid,
                                0x4601,     0x4602,
                                0x4604,     cJQUISelectHairPrjItem::kSectionButton,
                                1,          true,
                                2,          true};
// Class id used to create the fresh outfit records of PrepareKivo and AgeGenderChanged.
constexpr uint32_t kOutfitDataClass = 0xAC598EAC;
// Every part but the one of value 32 is already chosen: the mannequin is dressed, its hair is not chosen.
constexpr uint32_t kAllButPart32 = 0xFFFFFFDF;
// The hair style (4) and the outfits (32) left to Randomize.
constexpr uint32_t kAllButHairAndPart32 = 0xFFFFFFDB;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
// Part and category happen to share the value 1 but are separate arguments of ClearEntries and
// AddEntry; do not merge the two constants.
constexpr uint16_t kHairPart = 1;
constexpr uint16_t kCasual = 1;
constexpr uint32_t kHairBins = 0x80;
constexpr uint8_t kHairCamera = 15;
constexpr uint8_t kSkinOnCharacter = 1;
// Drops the top four bits of a control id: 0x10000003 becomes 3, which OnSelect compares with the
// number of thumbnail buttons.
constexpr uint32_t kCellNumberBits = 0x0FFFFFFF;
constexpr uint32_t kSkinToneButton = 0x4211;
constexpr uint32_t kEyeColourButton = 0x4212;
constexpr uint32_t kHairButton = 0x4213;

// No id is in both this list and the hidden one, so the order in which SetUIState applies them
// does not matter.
constexpr uint32_t kShownAlways[] = {0x4001, 0x4100, 0x4101, 0x4200, 0x4210, 0x4300, 0x4600, 0x4E00};
constexpr uint32_t kHiddenAlways[] = {0x4102, 0x4103, 0x4104, 0x4105, 0x4220,
                                      0x4230, 0x4240, 0x4605, 0x4604, 0x4C00};

// Mixes all four key fields, so keys equal in every field hash alike. Multiplying before each XOR
// makes the order count: type 1 with group 2 hashes differently from type 2 with group 1. The
// final shift folds high bits into the low ones that pick a bucket.
struct tKeyHash {
    std::size_t operator()(const cVXPersistResourceKey& key) const {
        uint64_t hash = key.type;
        hash = hash * 0x9E3779B97F4A7C15ull ^ key.group;
        hash = hash * 0x9E3779B97F4A7C15ull ^ key.instance;
        hash = hash * 0x9E3779B97F4A7C15ull ^ key.resource;
        return std::size_t(hash ^ (hash >> 29));
    }
};

cQVLID DefaultEyeColour() {
    cQVLID eyes;
    eyes.FromString(kDefaultEyeColour);
    return eyes;
}

} // namespace

cJQUISelectHairPrjItem::cJQUISelectHairPrjItem() : cJQPickerFrame(kLayout) {}

// Drops the choice, the cells, the list and the fragments before the base frame is destroyed.
cJQUISelectHairPrjItem::~cJQUISelectHairPrjItem() {
    mChosen = nullptr;
    mCells.clear();
    mEntries.clear();
    mFragments.clear();
}

bool cJQUISelectHairPrjItem::QueryInterface(uint32_t iid, void** out) {
    // Either id yields the same interface pointer with one reference added for the caller; a null
    // `out` fails.
    if (iid == cIJQUISelectHairPrjItem::kIID || iid == cIJQAgeGenderCallback::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIJQUISelectHairPrjItem*>(this);
        AddRef();
        return true;
    }
    return cJQPickerFrame::QueryInterface(iid, out);
}

uint32_t cJQUISelectHairPrjItem::AddRef() {
    return cJQPickerFrame::AddRef();
}

uint32_t cJQUISelectHairPrjItem::Release() {
    return cJQPickerFrame::Release();
}

// The key comes from the entry's base interface; a position past the end gives a default key.
cVXPersistResourceKey cJQUISelectHairPrjItem::EntryKey(std::size_t position) const {
    return position < mEntries.size() ? mEntries[position]->AsIQVSkinEntryBase()->GetKey()
                                      : cVXPersistResourceKey();
}

void cJQUISelectHairPrjItem::PrepareKivo() {
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    // Taken from the preview before the merge below can change it. Without a preview the character
    // gets age 8 and gender 1.
    const uint32_t age = preview != nullptr ? preview->Age() : 8;
    const uint32_t gender = preview != nullptr ? preview->Gender() : 1;
    ResetFace();
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (controller != nullptr && com != nullptr &&
        com->GetClassObject(kOutfitDataClass, nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam()) &&
        outfit != nullptr) {
        outfit->SetSpecies(1);
        // The mask is set before each Randomize call, so the part of value 32 is left out of it
        // both times.
        outfit->SetValidParts(kAllButPart32);
        outfit->SetAge(age);
        outfit->SetSkinColor(controller->GetMannequinTone());
        outfit->SetEyeColor(DefaultEyeColour());
        SetSkeletonForAge(*outfit, age);
        outfit->SetGender(gender);
        outfit->SetValidParts(kAllButPart32);
        outfit->Randomize(kAllParts, 9);
        outfit->SetValidParts(kAllButPart32);
        outfit->Randomize(4, 0);
        // The full mask replaces the narrowed one only after the last Randomize, so the merged
        // record carries every part as valid.
        outfit->SetValidParts(kAllParts);
        // Matches the category GetHairEntries filters by and OnSelect dresses.
        outfit->SetActiveCategory(kCasual);
        controller->MergeWithPreviewKivo(outfit);
    }
    // Lighting and camera are set even when no outfit could be made and the preview stayed as it
    // was.
    if (controller != nullptr) {
        controller->SetLightingState(true);
    }
    UpdateCamera();
}

// Only the controller's indicators are updated here; which buttons show is left to SetUIState,
// called from StartListing.
void cJQUISelectHairPrjItem::SetupControls() {
    if (GetUIController() != nullptr) {
        GetUIController()->UpdateIndicators();
    }
}

void cJQUISelectHairPrjItem::StartListing() {
    // State 0 has to be applied first, because the listing asks the tone buttons which tone is
    // active.
    SetUIState(0);
    GetHairEntries();
}

// Puts every control of the screen into a known state and hands the tone buttons to the shared
// helper. The state is 0 on opening and after an age or gender change, and 2 to 7 for a click on
// one of the six tone buttons.
void cJQUISelectHairPrjItem::SetUIState(int state) {
    for (uint32_t id : kShownAlways) {
        Show(id, true);
    }
    Press(kSectionButton, true);
    Press(kHairButton, true);
    for (uint32_t id : kHiddenAlways) {
        Show(id, false);
    }
    if (const cJQUISelectParts* controls = GetControls()) {
        SetHairToneState(*controls, GetUIController(), state);
    }
}

int cJQUISelectHairPrjItem::ActiveTone() const {
    const cJQUISelectParts* controls = GetControls();
    // The qualified name is needed: inside the class, a plain ActiveTone would find this member
    // and not the free function.
    return controls != nullptr ? nPendra::ActiveTone(*controls) : kHairToneNone;
}

// Rebuilds the list from the catalogue. The old entries go first, so every early return leaves an
// empty list rather than one for a former tone or character.
void cJQUISelectHairPrjItem::GetHairEntries() {
    mEntries.clear();
    RewindPage();
    const int tone = ActiveTone();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (tone == kHairToneNone || preview == nullptr) {
        return;
    }
    const auto catalog = nSupport::Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (catalog == nullptr || persist == nullptr) {
        return;
    }
    // Lives until the function returns, so it spans all the resource loads below.
    const nSupport::cJQBusyCursor busy;
    // The picker's rule: hair of the casual category whatever the preview wears, any skin tone.
    const tHairFit fit{preview->Age(), preview->Gender(), kCasual, nullptr, tone};
    // Spans all bins, so an entry that several bins or fragments lead to is listed once.
    std::unordered_set<cVXPersistResourceKey, tKeyHash> met;
    nQVMKRCore::tBinList bins;
    catalog->GetSortedBins(bins, kHairBins);
    nQVMKRCore::tFragmentList fragments;
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
        if (bin == nullptr) {
            continue;
        }
        catalog->GetSortedFragments(bin, fragments);
        for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment : fragments) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
            // The order of the tests matters: the fragment is checked before its key is read, and
            // the entry before HairFits dereferences it. A fragment that fails to load is skipped
            // and the listing goes on.
            if (fragment == nullptr ||
                !persist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVSkinEntry::kIID,
                                      entry.AsPPVoidParam(), 0, nullptr) ||
                entry == nullptr || !HairFits(*entry, fit)) {
                continue;
            }
            const cVXPersistResourceKey key = entry->AsIQVSkinEntryBase()->GetKey();
            // The first fragment met for a key is the one kept; later ones are skipped before they
            // can replace it in mFragments.
            if (!met.insert(key).second) {
                continue;
            }
            // Stored under the entry's own key, not the fragment's object key, because ShowEntry
            // passes the entry key along with this map. Keys from earlier listings are overwritten
            // when they turn up again.
            mFragments.insert_or_assign(key, fragment);
            // The move empties `entry`, which is why its key was taken beforehand.
            mEntries.push_back(std::move(entry));
        }
    }
    // Repeated because the first call saw an empty list.
    RewindPage();
}

// Answers what ShowEntry last put in a cell, or null for an id that is no cell or has shown
// nothing. FindCell serves only as a test here; its position is not used. The pointer is not
// counted for the caller, so store it in a counted reference to keep it.
nQVMKRCore::cIQVSkinEntry* cJQUISelectHairPrjItem::CellEntry(uint32_t id) const {
    std::size_t position = 0;
    if (!FindCell(id, position)) {
        return nullptr;
    }
    auto found = mCells.find(id);
    return found != mCells.end() ? static_cast<nQVMKRCore::cIQVSkinEntry*>(found->second) : nullptr;
}

bool cJQUISelectHairPrjItem::IsOutfitOn(uint32_t id) const {
    nQVMKRCore::cIQVSkinEntry* shown = CellEntry(id);
    // Keys are compared rather than pointers, so the choice is still recognised if a new listing
    // holds it as another object.
    return mChosen != nullptr && shown != nullptr &&
           shown->AsIQVSkinEntryBase()->GetKey() == mChosen->AsIQVSkinEntryBase()->GetKey();
}

// `position` has to be below the entry count, as it is not checked here.
void cJQUISelectHairPrjItem::ShowEntry(std::size_t position, cIVXWin* button) {
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>& entry = mEntries[position];
    const uint32_t id = button->GetID();
    // Recorded before the toggle is set, because IsOutfitOn looks the entry up through this map.
    mCells[id] = entry;
    const cVXPersistResourceKey key = entry->AsIQVSkinEntryBase()->GetKey();
    SetToggle(Control(kGrid), id, IsOutfitOn(id));
    MarkItemCell(button, key, mFragments);
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    // The thumbnail request copies the preview's age, gender and category at this moment, so one
    // queued before a change of character describes the old one. Without a preview all three are
    // 0.
    cJQImageGenData request;
    request.cameraSetting = kHairCamera;
    request.imageKind = kSkinOnCharacter;
    request.itemKey = key;
    request.age = preview != nullptr ? preview->Age() : 0;
    request.gender = preview != nullptr ? preview->Gender() : 0;
    request.categoryFlags = preview != nullptr ? preview->ActiveCategory() : 0;
    request.outfitPart = uint8_t(kHairPart);
    QueueThumbnail(button, request);
}

void cJQUISelectHairPrjItem::OnSelect(uint32_t id) {
    // An id whose low 28 bits reach the button count is refused before the cell lookup. With eight
    // buttons, numbers 0 to 7 pass and 8 gives no entry.
    nQVMKRCore::cIQVSkinEntry* entry =
        (id & kCellNumberBits) < ThumbnailButtons().size() ? CellEntry(id) : nullptr;
    if (entry != nullptr) {
        // An id without an entry leaves the former choice in place, and the loop at the end shows
        // it again.
        mChosen = entry;
        if (nQVMKRCore::cIQVKivoOutfitData* preview = Preview()) {
            preview->SetHairColor(entry->HairTone());
            // The old hair is removed before the new one is added, so the casual category does not
            // collect one style per click.
            preview->ClearEntries(kHairPart, kCasual);
            preview->AddEntry(kHairPart, kCasual, entry->AsIQVSkinEntryBase()->GetKey());
            preview->SetActiveCategory(kCasual);
            GetUIController()->UpdatePreviewKivo(-1, false, true);
        }
    }
    // Every button is set from the choice, not just the clicked one: this releases the former cell
    // and presses a repeated click on again.
    for (const cKJAutoRefCount<cIVXWin>& button : ThumbnailButtons()) {
        SetToggle(this, button->GetID(), IsOutfitOn(button->GetID()));
    }
}

void cJQUISelectHairPrjItem::OnCreateProject() {
    cIJQUIController* controller = GetUIController();
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIJQProjectHair> project;
    // The class is asked for only once a controller and a choice exist, so a click without a
    // choice creates no project.
    if (controller == nullptr || mChosen == nullptr || com == nullptr ||
        !com->GetClassObject(cJQProjectHair::kCLSID, cIJQProjectHair::kIID, project.AsPPVoidParam()) ||
        project == nullptr) {
        return;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    const uint32_t age = preview != nullptr ? preview->Age() : 0;
    project->SetAge(age);
    project->SetGender(preview != nullptr ? preview->Gender() : 0);
    project->SetTemplateFamilyId(mChosen->FamilyId());
    // An elder's project starts from the first tone whatever the hair's own.
    const cQVLID wanted = age == kElderAge ? cQVLID(1, 0, 0, 0) : mChosen->HairTone();
    const auto skins = nSupport::Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
    if (skins == nullptr) {
        return;
    }
    // The template needs a tone entry, not just an id, so the catalogue's tones are searched for
    // the wanted family.
    ivector<const nQVMKRCore::cIQVHairToneEntry*> tones;
    skins->QueryHairTones(&tones, 0xFF, 0xFF, 1, 0xFFFFFFFF, nullptr);
    // The first tone of the wanted family completes the project. If none matches, it is never made
    // current, the screen stays as it is, and the local reference lets it go.
    for (const nQVMKRCore::cIQVHairToneEntry* tone : tones) {
        if (tone != nullptr && tone->FamilyId() == wanted) {
            project->SetTemplateTone(tone);
            controller->SetCurrentProject(project);
            controller->SetUIMode(cIJQUIController::kUIModeExportProject);
            return;
        }
    }
}

bool cJQUISelectHairPrjItem::OnPickerCommand(uint32_t id) {
    cIJQUIController* controller = GetUIController();
    switch (id) {
    case kSkinToneButton:
    case kEyeColourButton:
        if (controller != nullptr) {
            controller->SetUIMode(id == kSkinToneButton ? cIJQUIController::kUIModeSelectSkinTone
                                                        : cIJQUIController::kUIModeSelectEyeColor);
        }
        return true;
    // This screen is already the hair picker, so the button is only pressed again to keep it from
    // ending up released.
    case kHairButton:
        Press(kHairButton, true);
        return true;
    default:
        return false;
    }
}

bool cJQUISelectHairPrjItem::VXOnCommand(uintptr_t type, uintptr_t data) {
    if (type == kButtonCommand) {
        // The index plus 2 is the state: the first tone button gives 2 and the sixth gives 7. The
        // state is set before the listing, which reads the active tone from the buttons.
        for (int index = 0; index < 6; ++index) {
            if (data == kHairToneButtons[index]) {
                // The tone buttons only filter the strip, and leave the command to the parent.
                SetUIState(index + 2);
                GetHairEntries();
                UpdateThumbnails();
                return false;
            }
        }
    }
    return cJQPickerFrame::VXOnCommand(type, data);
}

// The active tone is left alone, so the rebuilt list keeps the current filter.
void cJQUISelectHairPrjItem::OnCatalogsChanged() {
    GetHairEntries();
    UpdateThumbnails();
}

// Builds a new outfit from the given age and gender instead of editing the preview. There is no
// test for unchanged values, so each call resets the choice and the tone filter.
void cJQUISelectHairPrjItem::AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t, uint32_t) {
    cIJQUIController* controller = GetUIController();
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (controller != nullptr && com != nullptr &&
        com->GetClassObject(kOutfitDataClass, nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam()) &&
        outfit != nullptr) {
        ResetFace();
        outfit->SetSpecies(1);
        // 0xFFFFFFDB is the full mask without 4 and 32, so the style bit is open when Randomize(4,
        // 0) runs below.
        outfit->SetValidParts(kAllButHairAndPart32);
        outfit->SetAge(age);
        outfit->SetSkinColor(controller->GetMannequinTone());
        outfit->SetHairColor(HairToneFor(age));
        // The face takes the same hair and skin tones as the outfit. They are read back from it,
        // so this has to follow both setters and the face reset.
        if (const auto face = FaceSystem()) {
            face->SetHairTone(outfit->HairColor());
            face->SetSkinTone(outfit->SkinColor());
        }
        SetSkeletonForAge(*outfit, age);
        outfit->SetGender(gender);
        outfit->Randomize(4, 0);
        outfit->SetValidParts(kAllParts);
        outfit->SetEyeColor(DefaultEyeColour());
        outfit->SetActiveCategory(kCasual);
        controller->MergeWithPreviewKivo(outfit);
        controller->UpdateIndicators();
        // The camera is aimed from the new outfit's own age and gender, so it does not depend on
        // which record the preview is after the merge.
        controller->SetLookatTarget(outfit->Age(), outfit->Gender(), kLayout.cameraParts);
    }
    // From here on the steps run even if no outfit could be made, so the picker still drops its
    // choice and lists again.
    mChosen = nullptr;
    SetUIState(0);
    GetHairEntries();
    UpdateThumbnails();
}

bool cJQUISelectHairPrjItem::Shutdown() {
    // Without a completed Init the preview is left alone.
    nQVMKRCore::cIQVKivoOutfitData* preview = IsInitialised() ? Preview() : nullptr;
    const auto skins = nSupport::Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
    if (preview != nullptr && skins != nullptr) {
        const uint32_t naked = skins->GetNakedCategory();
        for (uint32_t value : skins->GetCategoryValues()) {
            // The hair part is emptied in every category except the naked one, which keeps its
            // entries.
            if (value != naked) {
                preview->ClearEntries(kHairPart, uint16_t(value));
            }
        }
    }
    // The frame shuts down last, after the preview obtained through it has been cleared.
    return cJQPickerFrame::Shutdown();
}

} // namespace nPendra
