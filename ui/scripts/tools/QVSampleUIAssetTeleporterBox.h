#pragma once

#include <cstdint>

#include "ui/scripts/tools/QVSampleUIPackage.h"

// The web transfer dialog's script in the sample UI package: one framed window with the login,
// description, categories and progress panels and the button row, under the ids the dialog looks up.
namespace nQVSampleGame {

inline constexpr uint32_t kAssetTeleporterBoxScript = 0x6CA51461;
inline constexpr uint32_t kAssetTeleporterBoxID = 0x1000;
// The description field's text until the user writes one.
inline constexpr const char* kAssetTeleporterBoxDescriptionPlaceholder = "Describe the item here.";

// Builds the dialog's windows (its row of UIPackageScripts); false when a window cannot be made.
bool BuildAssetTeleporterBox(nUIScripts::cUIScriptBuilder& builder);

} // namespace nQVSampleGame
