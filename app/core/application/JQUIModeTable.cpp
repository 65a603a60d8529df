#include "app/core/application/JQUIModeTable.h"

#include "app/core/application/JQUIBuildKivo.h"
#include "app/core/application/JQUIController.h"
#include "app/core/application/JQUIMain.h"
#include "app/core/application/JQUIParts.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/pickers/JQUISelectClothingPrjItem.h"
#include "app/pickers/JQUISelectEyeColorPrjItem.h"
#include "app/pickers/JQUISelectFullFacePrjItem.h"
#include "app/pickers/JQUISelectGeneticPrjItem.h"
#include "app/pickers/JQUISelectHairPrjItem.h"
#include "app/pickers/JQUISelectMakeupPrjItem.h"
#include "app/pickers/JQUISelectSkinTonePrjItem.h"
#include "app/screens/JQUIExportProject.h"
#include "app/screens/JQUIImportProject.h"
#include "app/screens/JQUIKivoBin.h"
#include "app/screens/JQUIMannequinBin.h"
#include "app/screens/JQUILoadProject.h"
#include "app/screens/JQUIPackageKivo.h"
#include "app/screens/previews/JQUIPreviewAccessoriesPrj.h"
#include "app/screens/previews/JQUIPreviewClothingPrj.h"
#include "app/screens/previews/JQUIPreviewEyeColorPrj.h"
#include "app/screens/previews/JQUIPreviewFacialHairPrj.h"
#include "app/screens/previews/JQUIPreviewFullFacePrj.h"
#include "app/screens/previews/JQUIPreviewHairPrj.h"
#include "app/screens/previews/JQUIPreviewMakeupPrj.h"
#include "app/screens/previews/JQUIPreviewSkinTonePrj.h"
#include "family/common/QVPersistSystem.h"

// The program's modes: what each switch builds and how it sets the frame. A screen class adds its maker
// to its row when it joins the program; until then the mode is refused at the tick.
namespace nPendra {
namespace {

using eUIModes = cIJQUIController::eUIModes;

constexpr bool kOn = true;
constexpr bool kOff = false;
constexpr bool kReset = true;
constexpr bool kKeep = false;

constexpr tUIModeRow Screen(bool resetsPreview, bool buildToggle, bool partsToggle, bool mannequinEnabled) {
    return tUIModeRow{eUIModeKind::kScreen, nullptr,     resetsPreview,
                      buildToggle,          partsToggle, mannequinEnabled};
}

// The plain rows: the screen constructed with no extra call.
template <typename tScreen> cKJAutoRefCount<cIVXWin> MakeScreen(cJQUIController&, eUIModes, eUIModes) {
    return cKJAutoRefCount<cIVXWin>((new tScreen())->AsIVXWin());
}

cKJAutoRefCount<cIVXWin> MakePartsSubMode(cJQUIController&, eUIModes, eUIModes) {
    cJQUIParts* parts = new cJQUIParts();
    parts->SetSubMode(true);
    return cKJAutoRefCount<cIVXWin>(parts->AsIVXWin());
}

// The editor takes the bin character the controller holds for it, if any.
cKJAutoRefCount<cIVXWin> MakeCharacterEditor(cJQUIController& controller, eUIModes, eUIModes) {
    cJQUICreateKivo* editor = new cJQUICreateKivo();
    uint32_t segmentId = 0;
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    if (controller.TakeEditKivoSegment(segmentId, segment)) {
        editor->SetTargetSegment(segmentId, segment);
    }
    return cKJAutoRefCount<cIVXWin>(editor->AsIVXWin());
}

// The mannequin bin goes back to the mode it was opened from.
cKJAutoRefCount<cIVXWin> MakeMannequinBin(cJQUIController&, eUIModes, eUIModes previous) {
    cJQUIMannequinBin* bin = new cJQUIMannequinBin();
    bin->SetReturnMode(previous);
    return cKJAutoRefCount<cIVXWin>(bin->AsIVXWin());
}

// The full-face picker learns which of its five modes it was made for.
cKJAutoRefCount<cIVXWin> MakeFullFacePicker(cJQUIController&, eUIModes mode, eUIModes) {
    cJQUISelectFullFacePrjItem* picker = new cJQUISelectFullFacePrjItem();
    picker->SetMode(uint32_t(mode));
    return cKJAutoRefCount<cIVXWin>(picker->AsIVXWin());
}

tUIModeTable MakeDefaultTable() {
    tUIModeTable table{};
    table[cIJQUIController::kUIModeKivoBin] = Screen(kReset, kOn, kOff, kOff);
    table[cIJQUIController::kUIModeBuildKivo] = Screen(kReset, kOn, kOff, kOff);
    table[cIJQUIController::kUIModeCreateKivo] = Screen(kKeep, kOn, kOff, kOff);
    table[cIJQUIController::kUIModeMain] = Screen(kReset, kOff, kOff, kOff);
    table[cIJQUIController::kUIModeParts] = Screen(kReset, kOff, kOn, kOn);
    table[cIJQUIController::kUIModePartsSubMode] = Screen(kReset, kOff, kOn, kOn);
    table[cIJQUIController::kUIModeLoadProject] = Screen(kReset, kOff, kOn, kOff);
    table[cIJQUIController::kUIModeExportProject] = Screen(kKeep, kOff, kOn, kOff);
    table[cIJQUIController::kUIModeImportProject] = Screen(kReset, kOff, kOn, kOff);
    table[cIJQUIController::kUIModePackageKivo] = Screen(kReset, kOn, kOff, kOff);
    for (int mode = cIJQUIController::kUIModeSelectClothing; mode <= cIJQUIController::kUIModeSelectFullFace5;
         ++mode) {
        table[mode] = Screen(kKeep, kOff, kOn, kOff);
    }
    for (int mode = cIJQUIController::kUIModePreviewSkinTone;
         mode <= cIJQUIController::kUIModePreviewAccessories; ++mode) {
        table[mode] = Screen(kReset, kOff, kOn, kOff);
    }
    table[cIJQUIController::kUIModeMannequinBin] = Screen(kKeep, kOff, kOn, kOff);
    table[cIJQUIController::kUIModeNoScreen] = tUIModeRow{eUIModeKind::kNoScreen};
    table[cIJQUIController::kUIModeQuit] = tUIModeRow{eUIModeKind::kQuit, nullptr, kReset};

    // The screens of the program, one row each.
    table[cIJQUIController::kUIModeBuildKivo].makeScreen = &MakeScreen<cJQUIBuildKivo>;
    table[cIJQUIController::kUIModeCreateKivo].makeScreen = &MakeCharacterEditor;
    table[cIJQUIController::kUIModeMain].makeScreen = &MakeScreen<cJQUIMain>;
    table[cIJQUIController::kUIModeParts].makeScreen = &MakeScreen<cJQUIParts>;
    table[cIJQUIController::kUIModePartsSubMode].makeScreen = &MakePartsSubMode;
    // The project store's screens: load, export and import.
    table[cIJQUIController::kUIModeLoadProject].makeScreen = &MakeScreen<cJQUILoadProject>;
    table[cIJQUIController::kUIModeExportProject].makeScreen = &MakeScreen<cJQUIExportProject>;
    table[cIJQUIController::kUIModeImportProject].makeScreen = &MakeScreen<cJQUIImportProject>;
    // The project previews: skin tone, eye colour and clothing.
    table[cIJQUIController::kUIModePreviewSkinTone].makeScreen = &MakeScreen<cJQUIPreviewSkinTonePrj>;
    table[cIJQUIController::kUIModePreviewEyeColor].makeScreen = &MakeScreen<cJQUIPreviewEyeColorPrj>;
    table[cIJQUIController::kUIModePreviewClothing].makeScreen = &MakeScreen<cJQUIPreviewClothingPrj>;
    table[cIJQUIController::kUIModePreviewMakeup].makeScreen = &MakeScreen<cJQUIPreviewMakeupPrj>;
    // The face-overlay previews: full face, facial hair and accessories.
    table[cIJQUIController::kUIModePreviewFullFace].makeScreen = &MakeScreen<cJQUIPreviewFullFacePrj>;
    table[cIJQUIController::kUIModePreviewFacialHair].makeScreen = &MakeScreen<cJQUIPreviewFacialHairPrj>;
    table[cIJQUIController::kUIModePreviewAccessories].makeScreen = &MakeScreen<cJQUIPreviewAccessoriesPrj>;
    // The package-character screen.
    table[cIJQUIController::kUIModePackageKivo].makeScreen = &MakeScreen<cJQUIPackageKivo>;
    // The character bin.
    table[cIJQUIController::kUIModeKivoBin].makeScreen = &MakeScreen<cJQUIKivoBin>;
    // The mannequin bin.
    table[cIJQUIController::kUIModeMannequinBin].makeScreen = &MakeMannequinBin;
    // The skin-tone picker.
    table[cIJQUIController::kUIModeSelectSkinTone].makeScreen = &MakeScreen<cJQUISelectSkinTonePrjItem>;
    // The make-up picker.
    table[cIJQUIController::kUIModeSelectMakeup].makeScreen = &MakeScreen<cJQUISelectMakeupPrjItem>;
    // The eye-colour picker.
    table[cIJQUIController::kUIModeSelectEyeColor].makeScreen = &MakeScreen<cJQUISelectEyeColorPrjItem>;
    // The genetics menu and the full-face picker.
    table[cIJQUIController::kUIModeSelectGenetic].makeScreen = &MakeScreen<cJQUISelectGeneticPrjItem>;
    for (int mode = cIJQUIController::kUIModeSelectFullFace1;
         mode <= cIJQUIController::kUIModeSelectFullFace5; ++mode) {
        table[mode].makeScreen = &MakeFullFacePicker;
    }
    // The clothing and hair pickers.
    table[cIJQUIController::kUIModeSelectClothing].makeScreen = &MakeScreen<cJQUISelectClothingPrjItem>;
    table[cIJQUIController::kUIModeSelectHair].makeScreen = &MakeScreen<cJQUISelectHairPrjItem>;
    // The hair preview.
    table[cIJQUIController::kUIModePreviewHair].makeScreen = &MakeScreen<cJQUIPreviewHairPrj>;
    return table;
}

} // namespace

const tUIModeTable& DefaultUIModeTable() {
    static const tUIModeTable table = MakeDefaultTable();
    return table;
}

} // namespace nPendra
