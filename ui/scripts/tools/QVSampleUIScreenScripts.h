#pragma once

#include <cstdint>
#include <span>
#include <string>

// The scripts of the editor, its task panels, the item pickers and the project screens, with the cells
// those screens fill their grids with. Screens are laid out for the frame's window 0x100 at 800 x 600
// (800 x 560); every cell's top window has id 1, the load list's row id 9.
namespace nQVSampleGame {

namespace nUIScripts {
class cUIScriptBuilder;
}

inline constexpr uint32_t kCharacterCellScript = 0xEECA0001;
inline constexpr uint32_t kCharacterBinScript = 0xEECA0002;
inline constexpr uint32_t kHairCellScript = 0xEECA0004;
inline constexpr uint32_t kPreviewPanelScript = 0xEECA0006;
inline constexpr uint32_t kBuildScreenScript = 0xEECA0007;
inline constexpr uint32_t kArchetypeCellScript = 0xEECA0008;
inline constexpr uint32_t kLoadRowScript = 0xEECA0009;
inline constexpr uint32_t kModifierCellScript = 0xEECA000A;
inline constexpr uint32_t kMannequinBinScript = 0xEECA000D;
inline constexpr uint32_t kPartsScreenScript = 0xEECA000E;
inline constexpr uint32_t kExportScreenScript = 0xEECA0010;
inline constexpr uint32_t kLoadScreenScript = 0xEECA0011;
inline constexpr uint32_t kImportScreenScript = 0xEECA0012;
inline constexpr uint32_t kPickerCellScript = 0xEECA0013;
inline constexpr uint32_t kNameDialogScript = 0xEECA0014;
inline constexpr uint32_t kLoginDialogScript = 0xEECA0015;
inline constexpr uint32_t kFilteredNameDialogScript = 0xEECA0016;
inline constexpr uint32_t kPackageScreenScript = 0xEECA0017;
inline constexpr uint32_t kPackagedMessageScript = 0xEECA0018;
inline constexpr uint32_t kClothingCellScript = 0xEECA001A;
inline constexpr uint32_t kEditorScreenScript = 0xEECA001B;

inline constexpr uint32_t kCellID = 1;
inline constexpr uint32_t kLoadRowID = 9;
inline constexpr int32_t kScreenWidth = 800;
inline constexpr int32_t kScreenHeight = 560;

// The package's pictures: images of type 0x856DDBAC in the script group, drawn by code (flat colours and
// outlines), stored as 24-bit bitmap files (32-bit with alpha for an alpha mask). A bitmap window that shows
// one is made at the picture's size, as the reader sizes it to the picture it loads.
inline constexpr uint32_t kUIPictureType = 0x856DDBAC;
inline constexpr uint32_t kUIPictureGroup = 0xA99D8A11;
inline constexpr uint32_t kThumbnailMaskPicture = 0xEECA1001;
// The swatch cells' mask (the eye-colour, skin-tone and make-up cells of kPickerCellScript), clear at its
// cut corners.
inline constexpr uint32_t kSwatchMaskPicture = 0xEECA1013;
inline constexpr uint32_t kCharacterMaskPicture = 0xEECA1002;
inline constexpr uint32_t kArchetypeMaskPicture = 0xEECA1003;
inline constexpr uint32_t kPreviewMaskPicture = 0xEECA1004;
inline constexpr uint32_t kUploadMaskPicture = 0xEECA1005;
inline constexpr uint32_t kClothingMaskPicture = 0xEECA1006;
inline constexpr uint32_t kMakeupMaskPicture = 0xEECA1007;

struct tUIPackagePicture {
    uint32_t instance;
    int32_t width;
    int32_t height;
    // The colour (0xRRGGBB) of the pixel at (x, y), top row first.
    uint32_t (*draw)(int32_t x, int32_t y, int32_t width, int32_t height);
    // The screens' pictures are in the scripts' group; a few images their users load by id have their own.
    uint32_t group = kUIPictureGroup;
    // A picture whose users mask by its alpha is stored as a 32-bit file, transparent where it is black.
    bool alphaMask = false;
    // Such a mask stored as a 32-bit Targa file (top row first, 8 alpha bits), the form in which the image
    // resources keep its alpha, rather than as a bitmap file.
    bool targa = false;
};

// The pictures in package order.
std::span<const tUIPackagePicture> UIPackagePictures();
// The picture of the table with that instance, or null.
const tUIPackagePicture* FindUIPackagePicture(uint32_t instance);
// The picture as a bitmap file (bottom row first, rows padded to four bytes), or as the Targa file its
// row asks for.
std::string UIPackagePictureFile(const tUIPackagePicture& picture);

// The builders of the table's rows (QVSampleUIPackage.h); false when a window cannot be made.
bool BuildBuildScreen(nUIScripts::cUIScriptBuilder& builder);
bool BuildPartsScreen(nUIScripts::cUIScriptBuilder& builder);
bool BuildEditorScreen(nUIScripts::cUIScriptBuilder& builder);
bool BuildPickerCell(nUIScripts::cUIScriptBuilder& builder);
bool BuildHairCell(nUIScripts::cUIScriptBuilder& builder);
bool BuildClothingCell(nUIScripts::cUIScriptBuilder& builder);
bool BuildCharacterCell(nUIScripts::cUIScriptBuilder& builder);
bool BuildArchetypeCell(nUIScripts::cUIScriptBuilder& builder);
bool BuildModifierCell(nUIScripts::cUIScriptBuilder& builder);
bool BuildLoadRow(nUIScripts::cUIScriptBuilder& builder);
bool BuildCharacterBin(nUIScripts::cUIScriptBuilder& builder);
bool BuildPreviewPanel(nUIScripts::cUIScriptBuilder& builder);
bool BuildMannequinBin(nUIScripts::cUIScriptBuilder& builder);
bool BuildExportScreen(nUIScripts::cUIScriptBuilder& builder);
bool BuildLoadScreen(nUIScripts::cUIScriptBuilder& builder);
bool BuildImportScreen(nUIScripts::cUIScriptBuilder& builder);
bool BuildNameDialog(nUIScripts::cUIScriptBuilder& builder);
bool BuildLoginDialog(nUIScripts::cUIScriptBuilder& builder);
bool BuildFilteredNameDialog(nUIScripts::cUIScriptBuilder& builder);
bool BuildPackageScreen(nUIScripts::cUIScriptBuilder& builder);
bool BuildPackagedMessage(nUIScripts::cUIScriptBuilder& builder);

} // namespace nQVSampleGame
