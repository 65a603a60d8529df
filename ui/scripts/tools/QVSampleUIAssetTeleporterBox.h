#pragma once

#include <cstdint>
#include <string>

#include "ui/scripts/tools/QVSampleUIPackage.h"

// The web transfer dialog's script in the sample UI package: one framed window with the login,
// description, categories and progress panels and the button row, under the ids the dialog looks up.
namespace nQVSampleGame {

inline constexpr uint32_t kAssetTeleporterBoxScript = 0x6CA51461;
inline constexpr uint32_t kAssetTeleporterBoxID = 0x1000;
// The description field's text until the user writes one.
inline constexpr const char* kAssetTeleporterBoxDescriptionPlaceholder = "Describe the item here.";

// The categories list's check image: an image resource (type 0x856DDBAC, group 0x499DB772) holding the
// four check states side by side, each a quarter of its width (off, on, off highlighted, on highlighted).
inline constexpr uint32_t kAssetTeleporterBoxImageType = 0x856DDBAC;
inline constexpr uint32_t kAssetTeleporterBoxImageGroup = 0x499DB772;
inline constexpr uint32_t kAssetTeleporterBoxCheckImage = 0xAC76E159;
inline constexpr uint32_t kAssetTeleporterBoxCheckStateSize = 16;

// The colour (0xRRGGBB) of the check image's pixel (x, y), top row first: its row of UIPackagePictures.
uint32_t AssetTeleporterBoxCheckPixel(int32_t x, int32_t y, int32_t width, int32_t height);

// Builds the dialog's windows (its row of UIPackageScripts); false when a window cannot be made.
bool BuildAssetTeleporterBox(nUIScripts::cUIScriptBuilder& builder);

} // namespace nQVSampleGame
