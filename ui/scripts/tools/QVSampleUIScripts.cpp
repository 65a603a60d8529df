#include "ui/scripts/tools/QVSampleUIPackage.h"

#include <cstdint>
#include <span>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBMP.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinText.h"
#include "ui/scripts/VXWinCustom.h"
#include "ui/scripts/tools/QVSampleUIAssetTeleporterBox.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"
#include "ui/scripts/tools/internal/QVUIScriptWidgets.h"

// The shared scripts' layout, captions and colours are ours; the ids are the ones their users look up.
namespace nQVSampleGame {
namespace {

using nUIScripts::cUIScriptBuilder;

cIVXWin* Panel(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, uint8_t red,
               uint8_t green, uint8_t blue) {
    return nUIScripts::Panel(builder, parent, id, area, uint32_t(red) << 16 | uint32_t(green) << 8 | blue);
}

using nUIScripts::Button;
using nUIScripts::Text;

cIVXWin* Dialog(cUIScriptBuilder& builder, const cKJRect& area, const char* caption) {
    cIVXWin* window = builder.Add(nullptr, cVXWinGen::kCLSID, kDialogID, area);
    if (window != nullptr) {
        window->SetCaption(cKJString(caption));
        window->SetFillColor(232, 236, 246);
    }
    return window;
}

// A window that paints nothing and is hit only where one of its children is: the stage behind it shows
// and takes the cursor.
cIVXWin* Container(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area) {
    cIVXWin* window = nUIScripts::Area(builder, parent, id, area);
    if (window != nullptr) {
        window->SetFlag(cIVXWin::kWinFlagContainer, true);
    }
    return window;
}

// The frame every screen is built in: a bar with the build and parts buttons over the window that takes
// the screen's own script. Below the bar the frame draws nothing, so the preview stage the controller
// renders first shows through wherever the screen's script leaves room.
bool BuildFrame(cUIScriptBuilder& builder, int32_t width, int32_t height) {
    cIVXWin* top = Container(builder, nullptr, kFrameTopID, {0, 0, width, height});
    Panel(builder, top, 0x102, {0, 0, width, 40}, 150, 164, 200);
    Text(builder, top, 0x103, {12, 8, 212, 32}, "Morphery");
    Button(builder, top, kFrameBuildButtonID, {width - 216, 8, width - 116, 32}, "Build", true);
    Button(builder, top, kFramePartsButtonID, {width - 108, 8, width - 8, 32}, "Parts", true);
    Container(builder, top, kFrameScreenID, {0, 40, width, height});
    return !builder.Failed();
}

bool BuildFrameDefault(cUIScriptBuilder& builder) {
    return BuildFrame(builder, 1024, 768);
}

bool BuildFrame800x600(cUIScriptBuilder& builder) {
    return BuildFrame(builder, 800, 600);
}

// A message: the text and OK, which the dialog also presses for Return.
bool BuildMessageDialog(cUIScriptBuilder& builder) {
    cIVXWin* dialog = Dialog(builder, {0, 0, 320, 140}, "Message");
    Text(builder, dialog, kDialogTextID, {16, 32, 304, 94}, "");
    Button(builder, dialog, kDialogYesOKID, {120, 104, 200, 128}, "OK");
    return !builder.Failed();
}

// A question: No and Yes; Return means Yes.
bool BuildQuestionDialog(cUIScriptBuilder& builder) {
    cIVXWin* dialog = Dialog(builder, {0, 0, 320, 140}, "Question");
    Text(builder, dialog, kDialogTextID, {16, 32, 304, 94}, "");
    Button(builder, dialog, kDialogNoID, {72, 104, 152, 128}, "No");
    Button(builder, dialog, kDialogYesOKID, {168, 104, 248, 128}, "Yes");
    return !builder.Failed();
}

// The loading screen: the bar grows from its left edge as the catalogs load.
bool BuildLoadingScreen(cUIScriptBuilder& builder) {
    cIVXWin* screen = Panel(builder, nullptr, kLoadingScreenID,
                            {0, 0, kLoadingScreenWidth, kLoadingScreenHeight}, 28, 34, 56);
    Panel(builder, screen, 2, {160, 200, 640, 320}, 232, 236, 246);
    Text(builder, screen, 3, {160, 220, 640, 300}, "Morphery is loading");
    Panel(builder, screen, 15, {196, 476, 604, 500}, 12, 16, 28);
    Panel(builder, screen, kLoadingBarID, {200, 480, 600, 496}, 124, 144, 255);
    return !builder.Failed();
}

// The progress dialog of the logins and uploads: the message, or the panel with the progress bar; the
// busy animation and Cancel. The dialogs end it themselves when the work is done, so it has no OK.
bool BuildProgressDialog(cUIScriptBuilder& builder) {
    cIVXWin* dialog = Dialog(builder, {0, 0, 360, 160}, "Please wait");
    Text(builder, dialog, kDialogTextID, {16, 32, 344, 92}, "");
    cIVXWin* panel = Panel(builder, dialog, kProgressPanelID, {16, 32, 344, 92}, 232, 236, 246);
    Panel(builder, panel, 0x10022, {8, 22, 320, 38}, 12, 16, 28);
    Panel(builder, panel, kProgressBarID, {10, 24, 318, 36}, 124, 144, 255);
    if (panel != nullptr) {
        panel->HideWindow();
    }
    builder.Add(dialog, cVXWinBMP::kCLSID, kProgressAnimationID, {16, 112, 48, 144});
    Button(builder, dialog, kDialogCancelID, {264, 120, 344, 144}, "Cancel");
    return !builder.Failed();
}

constexpr tUIPackageScript kUIPackageScripts[] = {
    {kFrameScript, kUIScriptGroup, &BuildFrameDefault},
    {kFrameScript, kUIScriptGroup800x600, &BuildFrame800x600},
    {kFrameScript, kUIScriptGroup1024x768, &BuildFrameDefault},
    {kMessageDialogScript, kUIScriptGroup, &BuildMessageDialog},
    {kQuestionDialogScript, kUIScriptGroup, &BuildQuestionDialog},
    {kLoadingScreenScript, kUIScriptGroup, &BuildLoadingScreen},
    {kProgressDialogScript, kUIScriptGroup, &BuildProgressDialog},
    // The editor, the pickers, the project screens and their cells (QVSampleUIScreenScripts.h).
    {kCharacterCellScript, kUIScriptGroup, &BuildCharacterCell},
    {kCharacterBinScript, kUIScriptGroup, &BuildCharacterBin},
    {kHairCellScript, kUIScriptGroup, &BuildHairCell},
    {kPreviewPanelScript, kUIScriptGroup, &BuildPreviewPanel},
    {kBuildScreenScript, kUIScriptGroup, &BuildBuildScreen},
    {kArchetypeCellScript, kUIScriptGroup, &BuildArchetypeCell},
    {kLoadRowScript, kUIScriptGroup, &BuildLoadRow},
    {kModifierCellScript, kUIScriptGroup, &BuildModifierCell},
    {kMannequinBinScript, kUIScriptGroup, &BuildMannequinBin},
    {kPartsScreenScript, kUIScriptGroup, &BuildPartsScreen},
    {kExportScreenScript, kUIScriptGroup, &BuildExportScreen},
    {kLoadScreenScript, kUIScriptGroup, &BuildLoadScreen},
    {kImportScreenScript, kUIScriptGroup, &BuildImportScreen},
    {kPickerCellScript, kUIScriptGroup, &BuildPickerCell},
    {kNameDialogScript, kUIScriptGroup, &BuildNameDialog},
    {kLoginDialogScript, kUIScriptGroup, &BuildLoginDialog},
    {kFilteredNameDialogScript, kUIScriptGroup, &BuildFilteredNameDialog},
    {kPackageScreenScript, kUIScriptGroup, &BuildPackageScreen},
    {kPackagedMessageScript, kUIScriptGroup, &BuildPackagedMessage},
    {kClothingCellScript, kUIScriptGroup, &BuildClothingCell},
    {kEditorScreenScript, kUIScriptGroup, &BuildEditorScreen},
    {kAssetTeleporterBoxScript, kUIScriptGroup, &BuildAssetTeleporterBox},
};

} // namespace

std::span<const tUIPackageScript> UIPackageScripts() {
    return kUIPackageScripts;
}

} // namespace nQVSampleGame
