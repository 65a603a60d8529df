#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "family/common/tools/QVSampleGame.h"

// The sample game's UI package, "Res/Text/eMKR.package" (the folder of directory id 0xCC9F6E91): every
// UI script the program's screens and dialogs load, each built by direct calls on the window classes and
// written with the script writer, never copied from any game. WriteUIPackage (declared with the other
// areas in QVSampleGame.h) writes it.
namespace nQVSampleGame {

inline constexpr const char* kUIPackageFile = "Text/eMKR.package";
// UI scripts: type 0, group kUIScriptGroup unless a row names another, one instance per script.
inline constexpr uint32_t kUIScriptType = 0;
inline constexpr uint32_t kUIScriptGroup = 0xA99D8A11;
// The screen-size variants of the main window's sizes 800 x 600 and 1024 x 768.
inline constexpr uint32_t kUIScriptGroup800x600 = 0x08000600;
inline constexpr uint32_t kUIScriptGroup1024x768 = 0x10240768;

// The shared scripts.
inline constexpr uint32_t kFrameScript = 0xEECA0005;
inline constexpr uint32_t kMessageDialogScript = 0xEECA0020;
inline constexpr uint32_t kQuestionDialogScript = 0xEECA0021;
inline constexpr uint32_t kLoadingScreenScript = 0xEECA0022;
inline constexpr uint32_t kProgressDialogScript = 0xEECA0024;

// Window ids the scripts' users look up.
inline constexpr uint32_t kFrameTopID = 0x101;
inline constexpr uint32_t kFrameScreenID = 0x100;
inline constexpr uint32_t kFrameBuildButtonID = 0x502;
inline constexpr uint32_t kFramePartsButtonID = 0x503;
inline constexpr uint32_t kDialogID = 0x10000;
inline constexpr uint32_t kDialogCancelID = 0x10001;
inline constexpr uint32_t kDialogNoID = 0x10002;
inline constexpr uint32_t kDialogYesOKID = 0x10003;
inline constexpr uint32_t kDialogTextID = 0x10005;
inline constexpr uint32_t kProgressPanelID = 0x10020;
inline constexpr uint32_t kProgressBarID = 0x10021;
inline constexpr uint32_t kProgressAnimationID = 0x10100;
inline constexpr uint32_t kLoadingScreenID = 1;
inline constexpr uint32_t kLoadingBarID = 16;
inline constexpr int32_t kLoadingScreenWidth = 800;
inline constexpr int32_t kLoadingScreenHeight = 600;

// The fonts the scripts are built and drawn with (fonts-dejavu-core): DejaVu Sans 11 as the control
// factory's system and button fonts, and DejaVu Sans 9 under the mapping name "main9", which buttons
// without a font of their own take.
inline constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr uint32_t kSystemFontID = 0x68963C4C;
inline constexpr uint32_t kButtonFontID = 0x68963C54;
inline constexpr uint32_t kMain9FontID = 0x7F5A2009;
inline constexpr const char* kMain9FontName = "main9";

namespace nUIScripts {
class cUIScriptBuilder;
}

// One script of the package: its key and the function that builds its windows (false: not built).
struct tUIPackageScript {
    uint32_t instance;
    uint32_t group;
    bool (*build)(nUIScripts::cUIScriptBuilder& builder);
};

// The package's scripts in package order; later parts of the system add their rows to this table.
std::span<const tUIPackageScript> UIPackageScripts();

// The text of every script of the table, in table order, built in a window system of the generator's own
// (see WriteUIPackage). False, with `texts` untouched, when a script cannot be built or its text does not
// read back to the same tree.
bool GenerateUIScripts(std::vector<std::string>& texts);

} // namespace nQVSampleGame
