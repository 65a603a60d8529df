/*
 * Makes each kind of window the scripts are built from: it asks the builder for a window of the
 * class, then sets its properties through that kind's interface. The builder has already
 * initialised and attached the window when the setters run. If it refuses, the window is null, the
 * setters are skipped and null is returned, while the builder remembers the failure; a script can
 * thus go on and test once at the end. Several settings are chosen so that the written script
 * reads back as the same window.
 */
#include "ui/scripts/tools/internal/QVUIScriptWidgets.h"

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBMP.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinScrollbar2.h"
#include "ui/controls/VXWinText.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXWinCustom.h"
#include "resdb/VXPersistResourceKey.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"

namespace nQVSampleGame::nUIScripts {
namespace {

constexpr uint32_t kCentred = 4;

// One line, no scroll bars: editable, outlined, opaque, with caret, insertion, undo and the clipboard.
constexpr uint32_t kEditStyle = cIVXWinTextEdit::kEditable | cIVXWinTextEdit::kOutline |
                                cIVXWinTextEdit::kOpaque | cIVXWinTextEdit::kCaretVisible |
                                cIVXWinTextEdit::kAllowInsert | cIVXWinTextEdit::kAllowUndo |
                                cIVXWinTextEdit::kSingleLine | cIVXWinTextEdit::kEnableClipboard;

constexpr int32_t kSliderHeight = 18;
// Where the bitmap's reader keeps the key of the picture it was given, which its writer writes again.
constexpr uint32_t kBitmapImageKeyParam = 0xAB428C5D;

// Colours are packed as red, green, blue from the high byte down. 0x96A4C8 gives red 0x96 (150),
// green 0xA4 (164) and blue 0xC8 (200); the casts to eight bits drop the higher channels.
uint8_t Red(uint32_t rgb) {
    return uint8_t(rgb >> 16);
}
uint8_t Green(uint32_t rgb) {
    return uint8_t(rgb >> 8);
}
uint8_t Blue(uint32_t rgb) {
    return uint8_t(rgb);
}

} // namespace

cIVXWin* Panel(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, uint32_t rgb) {
    cIVXWin* window = builder.Add(parent, cVXWinFlatRect::kCLSID, id, area);
    // As answers null for a null window, so this one test covers both a failed build and a window
    // without the interface.
    if (auto* panel = cUIScriptBuilder::As<cIVXWinFlatRect>(window)) {
        panel->SetFillColor(Red(rgb), Green(rgb), Blue(rgb));
    }
    return window;
}

cIVXWin* Area(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area) {
    return builder.Add(parent, cVXWinCustom::kCLSID, id, area);
}

cIVXWin* Text(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area,
              const char* caption) {
    cIVXWin* window = builder.Add(parent, cVXWinText::kCLSID, id, area);
    if (auto* text = cUIScriptBuilder::As<cIVXWinText>(window)) {
        text->SetCaption(cKJString(caption));
        text->SetWinTextFlag(cIVXWinText::kWinTextFlagWrapped, true);
        text->SetAlignment(kCentred);
        text->SetBackgroundOpaque(false);
    }
    return window;
}

cIVXWin* Button(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area,
                const char* caption, bool toggle) {
    cIVXWin* window = builder.Add(parent, cVXWinBtn::kCLSID, id, area);
    if (auto* button = cUIScriptBuilder::As<cIVXWinBtn>(window)) {
        button->SetCaption(cKJString(caption));
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagShowCaption, true);
        // The reader would fit an autosized button to its caption, and the script would not read back.
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagAutoSize, false);
        // Without a control factory the button keeps the font it has. Otherwise the mapping name
        // gives an id and the id gives the font, which relies on the workshop having registered
        // that name in Start.
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            cKJString main9(kMain9FontName);
            button->SetFont(factory->SystemFont(uint32_t(factory->GetFontMappingID(&main9))));
        }
        if (toggle) {
            button->SetButtonStyle(cIVXWinBtn::kBtnStyleToggle);
        }
        window->SetFillColor(220, 226, 240);
    }
    return window;
}

// The extra style is combined with the common flags by OR, so a caller can add flags but not take
// one away.
cIVXWin* Edit(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, const char* text,
              uint32_t extraStyle) {
    cIVXWin* window = builder.Add(parent, cVXWinTextEdit::kCLSID, id, area);
    if (auto* edit = cUIScriptBuilder::As<cIVXWinTextEdit>(window)) {
        edit->SetFlags(int32_t(kEditStyle | extraStyle));
        edit->SetText(cKJString(text), false);
    }
    return window;
}

// The area's bottom is ignored: an area from top 20 to bottom 60 gives a bar from 20 to 38. The
// value starts at the minimum.
cIVXWin* Slider(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, int32_t minimum,
                int32_t maximum) {
    // A bar lower than its least height would grow when read back.
    const cKJRect bar{area.left, area.top, area.right, area.top + kSliderHeight};
    cIVXWin* window = builder.Add(parent, cVXWinScrollbar2::kCLSID, id, bar);
    if (auto* slider = cUIScriptBuilder::As<cIVXWinScrollbar2>(window)) {
        slider->SetOrientation(0);
        slider->SetPageOverlapRange(0);
        slider->SetVisibleRange(0, false);
        // Both limits are set before the value, so that the starting value is set against the new
        // range and not the class's initial one.
        slider->SetMinimumValue(minimum, false);
        slider->SetMaximumValue(maximum, false);
        slider->SetValue(minimum, false);
    }
    return window;
}

cIVXWin* Picture(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area) {
    return builder.Add(parent, cVXWinBMP::kCLSID, id, area);
}

// The size comes from the picture table, not from the caller: a picture 64 wide and 32 high placed
// at (10, 20) gets the area 10, 20, 74, 52.
cIVXWin* Picture(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, int32_t left, int32_t top,
                 uint32_t picture) {
    const tUIPackagePicture* found = FindUIPackagePicture(picture);
    // An unknown picture returns before the builder is asked for a window, so the builder's failed
    // state does not change; the null result is the only sign.
    if (found == nullptr) {
        return nullptr;
    }
    cIVXWin* window = Picture(builder, parent, id, {left, top, left + found->width, top + found->height});
    if (window != nullptr) {
        // The key alone: the picture itself is loaded when the script is read with the package.
        nsVXUIScriptUtils::SetResourceKeyParam(
            window, kBitmapImageKeyParam, cVXPersistResourceKey(kUIPictureType, kUIPictureGroup, picture, 0));
        // The same group and picture number are recorded a second time as the window's script key,
        // here without the type. Change the two calls together so that they keep naming one
        // picture.
        SetWinScriptKeyParam(window, kUIPictureGroup, picture, 0);
    }
    return window;
}

// The null parent puts the window at the script's top level. Caption and fill colour belong to the
// general window interface, so a null test is enough and no kind interface is asked for.
cIVXWin* Framed(cUIScriptBuilder& builder, uint32_t id, const cKJRect& area, const char* caption) {
    cIVXWin* window = builder.Add(nullptr, cVXWinGen::kCLSID, id, area);
    if (window != nullptr) {
        window->SetCaption(cKJString(caption));
        window->SetFillColor(232, 236, 246);
    }
    return window;
}

} // namespace nQVSampleGame::nUIScripts
