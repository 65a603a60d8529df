/*
 * Builds the installer's window scripts in code and packs them. Each entry of kScripts pairs a
 * script instance with a function that puts the window together through the builder: Frame makes
 * the ground and title band, then Text, Button and the list controls are added below the ground.
 * Wording is never stored, only keys into the UI-text package, set by CaptionFrom. The helpers do
 * not report failures themselves; each build function asks the builder once at its end.
 * WriteUIPackage hands the table to the package writer.
 */
#include "installer/tools/ui/ParcelorUIPackage.h"

#include <cstdint>
#include <span>
#include <string>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/controls/VXWinScrollbar2.h"
#include "ui/controls/VXWinText.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"

// The five windows' scripts. Layout and colours are ours; the ids are the ones the installer looks up.
namespace nParcelorUI {
namespace {

using nQVSampleGame::nUIScripts::cUIScriptBuilder;

constexpr uint32_t kScriptGroup = 0xA99D8A11;
constexpr uint32_t kConfirmScript = 0xCD535839;
constexpr uint32_t kSuccessScript = 0x8D5381B6;
constexpr uint32_t kMissingArchiveScript = 0xED465E96;
constexpr uint32_t kIncompatibleArchiveScript = 0xADFAE3A8;
constexpr uint32_t kFailedInstallationScript = 0x2D538D64;
constexpr uint32_t kTextID = 0x300;
// The problem windows' message has an id of its own, apart from kTextID, because its caption is
// fixed in the script.
constexpr uint32_t kMessageID = 0x301;
constexpr uint32_t kScrollBarID = 1;
constexpr uint32_t kInstallID = 0x100;
constexpr uint32_t kCancelID = 0x200;
// The same id as kInstallID: the two buttons never stand in one window, and the installer looks up
// one id for both.
constexpr uint32_t kCloseID = 0x100;

// Where a window keeps the key of its "captionres", which the script writer writes again.
constexpr uint32_t kCaptionKeyParam = 0x0B31771A;
// Must stay equal to nParcelorData::kTextType, under which the text package's records are written;
// the value is repeated here by hand.
constexpr uint32_t kUITextType = 0x2026960B;
constexpr uint32_t kCentred = 4;
constexpr int32_t kVertical = 1;
// The controls' system font, which the installer sets up (SetupWinCtrlMgr) before any script runs.
constexpr uint32_t kSystemFontID = 0x68963C4C;

// A read-only list: wrapped, outlined and opaque, without a caret.
constexpr uint32_t kListStyle =
    cIVXWinTextEdit::kWrapped | cIVXWinTextEdit::kOutline | cIVXWinTextEdit::kOpaque;

// Accepts null so that a window can be passed on straight from the builder. Group 0 names no
// language, which leaves the choice to the installer's factory when the script is read.
void CaptionFrom(cIVXWin* window, uint32_t text) {
    if (window != nullptr) {
        nsVXUIScriptUtils::SetResourceKeyParam(window, kCaptionKeyParam,
                                               cVXPersistResourceKey(kUITextType, 0, text, 0));
    }
}

// A null `parent` makes the window the root of its script, as Frame does for the ground.
cIVXWin* Panel(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, uint8_t red,
               uint8_t green, uint8_t blue) {
    cIVXWin* window = builder.Add(parent, cVXWinFlatRect::kCLSID, id, area);
    if (auto* panel = cUIScriptBuilder::As<cIVXWinFlatRect>(window)) {
        panel->SetFillColor(red, green, blue);
    }
    return window;
}

cIVXWin* Text(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area,
              uint32_t caption) {
    cIVXWin* window = builder.Add(parent, cVXWinText::kCLSID, id, area);
    if (auto* text = cUIScriptBuilder::As<cIVXWinText>(window)) {
        text->SetWinTextFlag(cIVXWinText::kWinTextFlagWrapped, true);
        text->SetAlignment(kCentred);
        text->SetBackgroundOpaque(false);
    }
    // Caption 0 means that the window gets no key at all, as for the success window's text.
    if (caption != 0) {
        CaptionFrom(window, caption);
    }
    return window;
}

cIVXWin* Button(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area,
                uint32_t caption) {
    cIVXWin* window = builder.Add(parent, cVXWinBtn::kCLSID, id, area);
    if (auto* button = cUIScriptBuilder::As<cIVXWinBtn>(window)) {
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagShowCaption, true);
        // The reader would fit an autosized button to its caption, and the script would not read back.
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagAutoSize, false);
        // Without a control manager the button keeps the font it has.
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            button->SetFont(factory->SystemFont(kSystemFontID));
        }
        window->SetFillColor(214, 222, 236);
    }
    CaptionFrom(window, caption);
    return window;
}

// The window's ground and its title band.
cIVXWin* Frame(cUIScriptBuilder& builder, uint32_t title) {
    cIVXWin* ground = Panel(builder, nullptr, kBackgroundID, {0, 0, kWidth, kHeight}, 240, 242, 246);
    Panel(builder, ground, kBandID, kBandArea, 196, 210, 232);
    // The title hangs below the ground, not the band, so kTitleArea can be given in the window's
    // coordinates.
    Text(builder, ground, kTitleID, kTitleArea, title);
    return ground;
}

bool BuildConfirmation(cUIScriptBuilder& builder) {
    cIVXWin* ground = Frame(builder, kConfirmTitleText);
    cIVXWin* list = builder.Add(ground, cVXWinTextEdit::kCLSID, kTextID, kListArea);
    if (auto* edit = cUIScriptBuilder::As<cIVXWinTextEdit>(list)) {
        edit->SetFlags(int32_t(kListStyle));
    }
    // The bar is a child of the list, so its area counts from the list's corner. The list is 464 -
    // 16 = 448 wide and 300 - 60 = 240 high, which puts the bar at {430, 0, 448, 240}, along the
    // right edge.
    const int32_t width = kListArea.right - kListArea.left;
    const int32_t height = kListArea.bottom - kListArea.top;
    cIVXWin* bar = builder.Add(list, cVXWinScrollbar2::kCLSID, kScrollBarID,
                               {width - kScrollBarWidth, 0, width, height});
    if (auto* scroll = cUIScriptBuilder::As<cIVXWinScrollbar2>(bar)) {
        scroll->SetOrientation(kVertical);
    }
    // The buttons span 248 to 352 and 360 to 464, which leaves 8 between them and lines the right
    // one up with the list's edge.
    Button(builder, ground, kInstallID, kInstallButtonArea, kInstallText);
    Button(builder, ground, kCancelID, kCancelButtonArea, kCancelText);
    return !builder.Failed();
}

// The text window carries the id the installer looks up but no caption, so the script holds no
// wording for it.
bool BuildSuccess(cUIScriptBuilder& builder) {
    cIVXWin* ground = Frame(builder, kSuccessTitleText);
    Text(builder, ground, kTextID, kMessageArea, 0);
    Button(builder, ground, kCloseID, kCloseButtonArea, kCloseText);
    return !builder.Failed();
}

// Shared by the three problem windows, which differ only in their message.
bool BuildProblem(cUIScriptBuilder& builder, uint32_t message) {
    cIVXWin* ground = Frame(builder, kProblemTitleText);
    Text(builder, ground, kMessageID, kMessageArea, message);
    Button(builder, ground, kCloseID, kCloseButtonArea, kCloseText);
    return !builder.Failed();
}

bool BuildMissing(cUIScriptBuilder& builder) {
    return BuildProblem(builder, kMissingArchiveText);
}

bool BuildIncompatible(cUIScriptBuilder& builder) {
    return BuildProblem(builder, kIncompatibleArchiveText);
}

bool BuildFailed(cUIScriptBuilder& builder) {
    return BuildProblem(builder, kFailedInstallationText);
}

// The package writer calls these functions, and a false result marks a script that could not be
// built. A new window needs an entry here and in kInstances.
constexpr nQVSampleGame::tUIPackageScript kScripts[] = {
    {kConfirmScript, kScriptGroup, &BuildConfirmation},
    {kSuccessScript, kScriptGroup, &BuildSuccess},
    {kMissingArchiveScript, kScriptGroup, &BuildMissing},
    {kIncompatibleArchiveScript, kScriptGroup, &BuildIncompatible},
    {kFailedInstallationScript, kScriptGroup, &BuildFailed},
};

// Repeats the instances of kScripts by hand and must keep the same order, since ScriptInstances
// promises the package's order.
constexpr uint32_t kInstances[] = {kConfirmScript, kSuccessScript, kMissingArchiveScript,
                                   kIncompatibleArchiveScript, kFailedInstallationScript};

} // namespace

std::span<const uint32_t> ScriptInstances() {
    return kInstances;
}

bool WriteUIPackage(const std::string& folder) {
    std::string root = folder;
    // "out" and "out/" both give "out/Res/UI/ParcelorUI.package". An empty folder gets no '/', so
    // the path stays relative instead of starting at the file system's root.
    if (!root.empty() && root.back() != '/') {
        root.push_back('/');
    }
    return nQVSampleGame::nUIScripts::WriteScriptPackage(root + kUIPackage, kScripts);
}

} // namespace nParcelorUI
