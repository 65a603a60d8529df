/*
 * Builds the transfer dialog's window tree and computes the pixels of its check image. Small
 * helpers each add one window through the builder and then set it up through its control
 * interface. The dialog window is made first, then its texts, the four panels with their contents
 * and the button row, with child areas given relative to the parent. Apart from the dialog itself
 * no window is checked on its own; the builder's failure state is read once at the end.
 */
#include "ui/scripts/tools/QVSampleUIAssetTeleporterBox.h"

#include <cstdint>
#include <string>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinText.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXWinCustom.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"

// The web transfer dialog's script: the ids are the ones the dialog looks up; the layout, captions and
// colours are ours. The panels lie on one another in the dialog's middle; the dialog shows one at a time.
namespace nQVSampleGame {
namespace {

using nUIScripts::cUIScriptBuilder;

// From this size the panel area comes to 388 x 188, and the fields and bars inside the panels are
// laid out to that width.
constexpr int32_t kWidth = 420;
constexpr int32_t kHeight = 300;
// The area every panel takes.
constexpr cKJRect kPanelArea{16, 56, kWidth - 16, kHeight - 56};

// The colour is set only if the window offers the flat rectangle's interface; the window is
// returned either way, to serve as a parent.
cIVXWin* Panel(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, uint8_t red,
               uint8_t green, uint8_t blue) {
    cIVXWin* window = builder.Add(parent, cVXWinFlatRect::kCLSID, id, area);
    if (auto* panel = cUIScriptBuilder::As<cIVXWinFlatRect>(window)) {
        panel->SetFillColor(red, green, blue);
    }
    return window;
}

cIVXWin* Text(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area,
              const char* caption) {
    cIVXWin* window = builder.Add(parent, cVXWinText::kCLSID, id, area);
    if (auto* text = cUIScriptBuilder::As<cIVXWinText>(window)) {
        text->SetCaption(cKJString(caption));
        text->SetWinTextFlag(cIVXWinText::kWinTextFlagWrapped, true);
        // Lets the colour of the panel or dialog behind the text show through.
        text->SetBackgroundOpaque(false);
    }
    return window;
}

cIVXWin* Button(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area,
                const char* caption, int32_t style) {
    cIVXWin* window = builder.Add(parent, cVXWinBtn::kCLSID, id, area);
    if (auto* button = cUIScriptBuilder::As<cIVXWinBtn>(window)) {
        button->SetCaption(cKJString(caption));
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagShowCaption, true);
        // Keeps the button at the given area whatever the length of its caption.
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagAutoSize, false);
        // The font is found in two steps, from name to font id and from id to system font. Without
        // a control manager the button keeps the font it has.
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            cKJString main9(kMain9FontName);
            button->SetFont(factory->SystemFont(uint32_t(factory->GetFontMappingID(&main9))));
        }
        button->SetButtonStyle(style);
        window->SetFillColor(220, 226, 240);
    }
    return window;
}

// The caller's flags decide between a single line and wrapped text, and they are set before the
// text goes in.
cIVXWin* Field(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, int32_t flags,
               const char* text = "") {
    cIVXWin* window = builder.Add(parent, cVXWinTextEdit::kCLSID, id, area);
    if (auto* edit = cUIScriptBuilder::As<cIVXWinTextEdit>(window)) {
        edit->SetFlags(flags);
        edit->SetText(cKJString(text), false);
        window->SetFillColor(255, 255, 255);
    }
    return window;
}

// The colour (0xRRGGBB) of a point of one check state: a dark outline around a light box, a blue mark
// inside when on; the highlighted states have a blue outline.
uint32_t CheckStatePixel(uint32_t state, uint32_t x, uint32_t y) {
    constexpr uint32_t kLast = kAssetTeleporterBoxCheckStateSize - 1;
    // States 0 to 3 are off, on, off highlighted and on highlighted, so odd means on and 2 or more
    // means highlighted.
    const bool on = state == 1 || state == 3;
    const bool highlighted = state >= 2;
    // Tested first, so the outline is the same whether the box is on or off.
    if (x == 0 || y == 0 || x == kLast || y == kLast) {
        return highlighted ? 0x3C50C8 : 0x1A206B;
    }
    // With 16 pixels a side the mark covers 4 to 11 both ways, which leaves three light pixels
    // between it and the outline.
    if (on && x >= 4 && y >= 4 && x <= kLast - 4 && y <= kLast - 4) {
        return 0x7C90FF;
    }
    return highlighted ? 0xE8ECFF : 0xFFFFFF;
}

} // namespace

// Dividing x by the state size gives the state, the remainder the column within it: (53, 5) is
// state 3, column 5, inside the mark, so 0x7C90FF. Meant for x from 0 to 63 and y from 0 to 15;
// the picture's size is not needed because the state size is fixed.
uint32_t AssetTeleporterBoxCheckPixel(int32_t x, int32_t y, int32_t, int32_t) {
    return CheckStatePixel(uint32_t(x) / kAssetTeleporterBoxCheckStateSize,
                           uint32_t(x) % kAssetTeleporterBoxCheckStateSize, uint32_t(y));
}

bool BuildAssetTeleporterBox(cUIScriptBuilder& builder) {
    using Edit = cVXWinTextEdit;
    cIVXWin* dialog = builder.Add(nullptr, cVXWinGen::kCLSID, kAssetTeleporterBoxID, {0, 0, kWidth, kHeight});
    // Everything else hangs below this window, and the calls that follow use the pointer directly.
    if (dialog == nullptr) {
        return false;
    }
    dialog->SetCaption(cKJString("Exchange"));
    dialog->SetFillColor(232, 236, 246);
    Text(builder, dialog, 0x1003, {16, 28, kWidth - 16, 50}, "");
    // Lies within the panels' area but ends at 140, above the progress panel's top at 150, so the
    // two can be seen together.
    Text(builder, dialog, 0x1004, {16, 100, kWidth - 16, 140}, "");

    // For the two single-line login fields; the description below takes kWrapped in place of
    // kSingleLine.
    const int32_t fieldFlags = int32_t(Edit::kEditable | Edit::kSingleLine | Edit::kAllowInsert |
                                       Edit::kEnableClipboard | Edit::kOutline | Edit::kOpaque);
    // No panel is hidden here. Inside it the labels take the left 120 pixels and the fields run to
    // 388, the panel's right edge.
    cIVXWin* login = Panel(builder, dialog, 0x2000, kPanelArea, 232, 236, 246);
    Text(builder, login, 0x2010, {0, 8, 120, 30}, "Screen name");
    Field(builder, login, 0x2002, {124, 6, 388, 30}, fieldFlags);
    Text(builder, login, 0x2011, {0, 48, 120, 70}, "Password");
    Field(builder, login, 0x2003, {124, 46, 388, 70}, fieldFlags);
    Button(builder, login, 0x2001, {124, 86, 300, 106}, "Remember me", cIVXWinBtn::kBtnStyleRadioCheck);
    Button(builder, login, 0x2004, {124, 140, 300, 164}, "New account", cIVXWinBtn::kBtnStyleStandard);

    cIVXWin* description = Panel(builder, dialog, 0x3000, kPanelArea, 232, 236, 246);
    Field(builder, description, 0x3001, {0, 0, kPanelArea.Width(), kPanelArea.Height()},
          int32_t(Edit::kEditable | Edit::kWrapped | Edit::kAllowInsert | Edit::kEnableClipboard |
                  Edit::kOutline | Edit::kOpaque),
          kAssetTeleporterBoxDescriptionPlaceholder);

    // The categories control's window; the list that fills it is the categories panel's own business.
    cIVXWin* categories = Panel(builder, dialog, 0x4000, kPanelArea, 232, 236, 246);
    // Covers the whole panel, starting at 0, 0 because the area is relative to it.
    builder.Add(categories, cVXWinCustom::kCLSID, 0x4001, {0, 0, kPanelArea.Width(), kPanelArea.Height()});

    // The progress frame's width is the bar's whole range.
    cIVXWin* progress = Panel(builder, dialog, 0x5000, {16, 150, kWidth - 16, 190}, 232, 236, 246);
    // kWidth - 32 is 388, the width of the panel around it.
    Panel(builder, progress, 0x5001, {0, 8, kWidth - 32, 32}, 12, 16, 28);
    // The bar starts one pixel wide, with the frame's top and height, and is made after the frame
    // so that it is drawn over it. Half way would be 194 wide.
    Panel(builder, progress, 0x5002, {0, 8, 1, 32}, 124, 144, 255);

    // The row runs from 260 to 284, below the panels' end at 244. Help stands at the left margin;
    // Cancel and OK end at the right one, 8 apart.
    Button(builder, dialog, 0x1005, {16, kHeight - 40, 112, kHeight - 16}, "Help",
           cIVXWinBtn::kBtnStyleStandard);
    Button(builder, dialog, 0x1001, {kWidth - 200, kHeight - 40, kWidth - 112, kHeight - 16}, "Cancel",
           cIVXWinBtn::kBtnStyleStandard);
    Button(builder, dialog, 0x1002, {kWidth - 104, kHeight - 40, kWidth - 16, kHeight - 16}, "OK",
           cIVXWinBtn::kBtnStyleStandard);
    // Covers every window added above, since the helpers pass a failed one on without reporting
    // it.
    return !builder.Failed();
}

} // namespace nQVSampleGame
