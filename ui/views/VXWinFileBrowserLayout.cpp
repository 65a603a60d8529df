/*
 * Creates and places the browser's child controls and shortens text to a given width. AddControls
 * goes through the controls one by one: it makes each by class id or directly, places it from the
 * kLayout table, sets it up, adds it as a child and keeps a reference in mChildren. It takes
 * fonts, colours, button images, column count and filter descriptions from the members as they
 * stand, so these should be set beforehand. FitStringIntoWidth stands apart from this; the drive
 * field and drive list use it for their names.
 */
#include <algorithm>
#include <tuple>
#include <utility>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "text/KJTextEncoding.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCombo.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinText.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/views/VXWinFileBrowser.h"
#include "ui/views/internal/VXWinFileBrowserPaths.h"
#include "ui/views/VXWinGrid.h"

using namespace vx::filebrowser;

namespace {

constexpr uint32_t kButtonFlagAutoSize = 32;
constexpr uint32_t kTextFlagOpaque = 4;
// These flags and the text edit style below apply to controls constructed directly, when the
// lookup by class id yields nothing.
constexpr uint32_t kDirectGridFlags = 0x19BFF;
constexpr int32_t kDirectTextEditStyle = 0x11FF;
constexpr uint32_t kButtonCLSID = 0x22ECFC47;
constexpr uint32_t kTextCLSID = 0x00000592;
constexpr uint32_t kTextEditCLSID = 0x231A1C58;

struct tLayoutEntry {
    uint32_t id;
    cKJRect rect;
};

// The children's places in a browser of the default size.
const tLayoutEntry kLayout[] = {
    {cIVXWinFileBrowser::kDriveFieldID, {64, 4, 310, 26}},
    {cIVXWinFileBrowser::kDriveButtonID, {312, 7, 326, 25}},
    {cIVXWinFileBrowser::kUpOneLevelButtonID, {335, 4, 356, 26}},
    {cIVXWinFileBrowser::kNewFolderButtonID, {360, 4, 381, 26}},
    {cIVXWinFileBrowser::kFileListID, {4, 32, 390, 170}},
    {cIVXWinFileBrowser::kFileNameFieldID, {86, 180, 302, 200}},
    {cIVXWinFileBrowser::kFileTypeBoxID, {86, 210, 302, 230}},
    {cIVXWinFileBrowser::kOKButtonID, {316, 178, 390, 200}},
    {cIVXWinFileBrowser::kCancelButtonID, {316, 208, 390, 230}},
    {cIVXWinFileBrowser::kLookInLabelID, {8, 4, 64, 24}},
    {cIVXWinFileBrowser::kFileNameLabelID, {8, 180, 86, 200}},
    {cIVXWinFileBrowser::kFileTypeLabelID, {8, 210, 86, 230}},
};

// A control made by class id, or constructed when the class is not registered; one reference held.
template <typename Interface, typename Make>
cKJAutoRefCount<Interface> MakeControl(uint32_t clsid, const Make& construct) {
    cKJAutoRefCount<Interface> control;
    if (!VXCOM()->GetClassObject(clsid, Interface::kIID, control.AsPPVoidParam()) || control == nullptr) {
        control = construct();
    }
    return control;
}

} // namespace

// Returns false and leaves the rectangle alone for an id without an entry. The drop-down drive
// list is such a case, as PullDriveListDown works out its place from the drive field.
bool cVXWinFileBrowser::GetLayoutRect(uint32_t id, cKJRect& rect) {
    for (const tLayoutEntry& entry : kLayout) {
        if (entry.id == id) {
            rect = entry.rect;
            return true;
        }
    }
    return false;
}

// Can be called again: controls that already exist or are disabled are passed over, so a further
// call adds just what is missing. It returns true even if some child could not be added.
bool cVXWinFileBrowser::AddControls() {
    const uint32_t black = MakeFillColor(0, 0, 0);
    const uint32_t white = MakeFillColor(255, 255, 255);
    cIVXWinCtrlMgr* factory = KJ::WCM();
    auto enabled = [this](uint32_t id) {
        // Both arrays are indexed from kDriveFieldID, so the child ids must not lie below it.
        return mChildEnabled[id - kDriveFieldID] && mChildren[id - kDriveFieldID] == nullptr;
    };
    // Adds the child (unless it was added already) and keeps the reference.
    auto add = [this](uint32_t id, cIVXWin* window, bool added) {
        // If the child cannot be added, its slot stays null and the control goes away with the
        // local reference in the calling block.
        if (!added && !ChildAdd(window)) {
            return;
        }
        mChildren[id - kDriveFieldID] = window;
        window->AddRef();
    };
    auto place = [](uint32_t id, cIVXWin* window) {
        cKJRect rect;
        window->SetID(id);
        if (GetLayoutRect(id, rect)) {
            window->SetArea(rect);
        }
    };
    auto makeGrid = [] {
        return MakeControl<cIVXWinGrid>(cVXWinGrid::kCLSID, [] { return new cVXWinGrid(kDirectGridFlags); });
    };
    auto makeButton = [] {
        return MakeControl<cIVXWinBtn>(kButtonCLSID,
                                       [] { return static_cast<cIVXWinBtn*>(new cVXWinBtn()); });
    };
    auto makeLabel = [] {
        return MakeControl<cIVXWinText>(kTextCLSID,
                                        [] { return static_cast<cIVXWinText*>(new cVXWinText()); });
    };

    if (enabled(kDriveFieldID)) {
        cKJAutoRefCount<cIVXWinGrid> field = makeGrid();
        place(kDriveFieldID, field->AsIVXWin());
        // Two columns: the icon in column 0 and the name in column 1, where UpdateDirectoryList
        // writes them.
        field->ActLikeAListbox(2, 0, true);
        if (mDefaultFont != nullptr) {
            field->SetDefaultFont(mDefaultFont);
        }
        field->SetGridColors(cIVXWinGrid::kNoColor, cIVXWinGrid::kNoColor);
        field->SetBackgroundColor(white);
        field->SetGutters(1, 1, 1, 1);
        field->SetOutlineUse(mOutlineUse, black);
        field->SetDefaultFontColor(black, 0);
        field->SetDefaultFontColor(white, 1);
        for (uint32_t bit :
             {cIVXWinGrid::kGridFlagCellWrap, cIVXWinGrid::kGridFlagHScroll, cIVXWinGrid::kGridFlagVScroll}) {
            field->ClearFlag(bit);
        }
        field->SetFlag(cIVXWinGrid::kGridFlagCellOverlap);
        // Replaces the height that place took from the table, so that the field follows the row
        // height: rows of 18 give 20 instead of 22.
        field->AsIVXWin()->SetH(mRowHeight + 2);
        field->SetCellFormat(-1, -1, mDriveFormat);
        add(kDriveFieldID, field->AsIVXWin(), false);
    }
    if (enabled(kDriveButtonID)) {
        cKJAutoRefCount<cIVXWinBtn> button = makeButton();
        place(kDriveButtonID, button->AsIVXWin());
        button->SetBtnFlag(kButtonFlagAutoSize, false);
        // The system's arrow is preferred. The drawn one is the fallback, also when there is no
        // control manager.
        cKJAutoRefCount<cIVXBuffer> image(factory != nullptr ? factory->SystemBMP(kDriveArrowBitmapID)
                                                             : nullptr);
        if (image == nullptr) {
            cIVXBuffer* drawn = nullptr;
            if (CreateComboDownArrowBuffer(drawn)) {
                image = drawn;
                // CreateComboDownArrowBuffer returned a reference of its own; image has taken
                // another by now, so the first is given back.
                drawn->Release();
            }
        }
        if (image != nullptr) {
            const cKJRect whole = image->GetBufferArea();
            button->SetStyle(cIVXWinBtn::kBtnStyleStandard, image, &whole);
        }
        add(kDriveButtonID, button->AsIVXWin(), false);
    }
    if (enabled(kFileListID)) {
        cKJAutoRefCount<cIVXWinGrid> list = makeGrid();
        place(kFileListID, list->AsIVXWin());
        // The grid gets as many columns as SetFileListLayout last settled on.
        list->ActLikeAListbox(int32_t(mColumnCount), 1, false);
        if (mDefaultFont != nullptr) {
            list->SetDefaultFont(mDefaultFont);
        }
        list->SetBackgroundColor(white);
        list->SetDefaultFontColor(black, 0);
        list->SetDefaultFontColor(white, 1);
        list->SetGutters(1, 1, 1, 1);
        list->SetOutlineUse(mOutlineUse, black);
        list->ClearFlag(cIVXWinGrid::kGridFlagHScroll);
        list->SetFlag(cIVXWinGrid::kGridFlagCellOverlap);
        add(kFileListID, list->AsIVXWin(), false);
        // Called after add, when the list is already in mChildren.
        apply_grid_colors();
    }
    for (const auto& [id, type] : {std::pair{kUpOneLevelButtonID, kButtonUpOneLevel},
                                   std::pair{kNewFolderButtonID, kButtonNewFolder}}) {
        if (!enabled(id)) {
            continue;
        }
        cKJAutoRefCount<cIVXWinBtn> button = makeButton();
        place(id, button->AsIVXWin());
        button->SetBtnFlag(kButtonFlagAutoSize, false);
        // Without an image in mButtons the button is still added, just with no picture.
        if (cIVXBuffer* image = mButtons[type]) {
            button->SetBuffer(image);
            const cKJRect whole = image->GetBufferArea();
            button->SetStyle(cIVXWinBtn::kBtnStyleStandard, image, &whole);
        }
        add(id, button->AsIVXWin(), false);
    }
    if (enabled(kFileNameFieldID)) {
        cKJAutoRefCount<cIVXWinTextEdit> field = MakeControl<cIVXWinTextEdit>(kTextEditCLSID, [] {
            return static_cast<cIVXWinTextEdit*>(new cVXWinTextEdit(kDirectTextEditStyle));
        });
        place(kFileNameFieldID, field->AsIVXWin());
        field->SetFlag(int32_t(cIVXWinTextEdit::kSingleLine));
        field->SetFlag(int32_t(cIVXWinTextEdit::kNotifyOnChange));
        field->SetFont(mDefaultFont);
        field->SetFontColor(cIVXWinTextEdit::kColorText, black);
        field->SetFontColor(cIVXWinTextEdit::kColorTextBackground, white);
        // Highlighted text swaps the two colours, white on black.
        field->SetFontColor(cIVXWinTextEdit::kColorTextHighlighted, white);
        field->SetFontColor(cIVXWinTextEdit::kColorTextHighlightedBackground, black);
        add(kFileNameFieldID, field->AsIVXWin(), false);
    }
    if (enabled(kFileTypeBoxID)) {
        cKJAutoRefCount<cIVXWinCombo> box = MakeControl<cIVXWinCombo>(
            cVXWinCombo::kCLSID, [] { return static_cast<cIVXWinCombo*>(new cVXWinCombo(true)); });
        cIVXWin* window = box->AsIVXWin();
        place(kFileTypeBoxID, window);
        box->SetEditable(false);
        box->SetFont(mDefaultFont);
        window->SetFillColor(white);
        // Unlike the other controls, the box becomes a child before its colours and strings are
        // set. That is why add is told it was added already and does not call ChildAdd twice.
        if (ChildAdd(window)) {
            add(kFileTypeBoxID, window, true);
            box->SetFontColor(cIVXWinCombo::kComboColorText, black);
            box->SetFontColor(cIVXWinCombo::kComboColorTextHilited, white);
            box->SetHighlightColor(black);
            for (size_t set = 0; set < mFilterDescriptions.size(); ++set) {
                // Every set gets an entry, even one with an empty description, so that the
                // position in the box equals the set number. SetCurrentFilterSet selects by that
                // number.
                box->InsertString(mFilterDescriptions[set], int32_t(set), 0);
            }
            if (!mFilterDescriptions.empty()) {
                box->SetSelection(int32_t(mCurrentFilterSet), false);
            }
        }
    }
    for (const auto& [id, type, caption] :
         {std::tuple{kOKButtonID, kButtonOK, SZ_DEFAULT_OK_TEXT},
          std::tuple{kCancelButtonID, kButtonCancel, SZ_DEFAULT_CANCEL_TEXT}}) {
        if (!enabled(id)) {
            continue;
        }
        cKJAutoRefCount<cIVXWinBtn> button = makeButton();
        place(id, button->AsIVXWin());
        button->AsIVXWin()->SetCaption(cKJString(caption));
        // No image here: these buttons show their caption, and a buffer is set below if mButtons
        // has one.
        button->SetStyle(cIVXWinBtn::kBtnStyleStandard, nullptr, nullptr);
        button->SetBtnFlag(kButtonFlagAutoSize, false);
        if (mButtons[type] != nullptr) {
            button->SetBuffer(mButtons[type]);
        }
        add(id, button->AsIVXWin(), false);
    }
    for (const auto& [id, caption] : {std::pair{kLookInLabelID, SZ_DEFAULT_DIRECTORY_TEXT},
                                      std::pair{kFileNameLabelID, SZ_DEFAULT_FILE_NAME_TEXT},
                                      std::pair{kFileTypeLabelID, SZ_DEFAULT_FILE_TYPE_TEXT}}) {
        if (!enabled(id)) {
            continue;
        }
        cKJAutoRefCount<cIVXWinText> label = makeLabel();
        place(id, label->AsIVXWin());
        label->SetCaption(cKJString(caption));
        label->SetTextColor(black);
        label->SetWinTextFlag(int32_t(kTextFlagOpaque), false);
        add(id, label->AsIVXWin(), false);
    }
    return true;
}

// Text fitting.

bool cVXWinFileBrowser::FitStringIntoWidth(cIVXString& text, int32_t width, cIVXFont* font) {
    const uint32_t length = text.Strlen();
    if (font == nullptr || length == 0) {
        return true;
    }
    const char* bytes = text.Data();
    // The whole text fits exactly when every character does; one measure answers that without a walk.
    if (width > 0 && font->GetStringWidth(bytes, length) <= width) {
        return true;
    }
    // The first character may take several bytes, depending on the code page, and has to be
    // measured whole. The lower bound of 1 covers a length of 0, and the minimum below keeps a
    // cut-off character from reading past the end.
    const uint32_t first = std::max<uint32_t>(1, GetCharLength(bytes, length, GetCurrentFrameworkCodePage()));
    // Callers subtract icon and scroll bar widths, so the width can arrive as zero or less; the
    // text is then emptied.
    if (width <= 0 || font->GetStringWidth(bytes, std::min(first, length)) > width) {
        text.FromChar("", 0);
        return true;
    }
    cKJString ellipsis(SZ_DEFAULT_ELLIPSIS_TEXT);
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        // The control manager's own ellipsis text, if it has one, replaces the default.
        if (const cIVXString* stock = factory->DefaultText(kEllipsisTextID)) {
            ellipsis = cKJString(*stock);
        }
    }
    int32_t ellipsisWidth = 0;
    if (!ellipsis.empty()) {
        cKJRect area;
        font->TextArea(ellipsis.c_str(), uint32_t(ellipsis.size()), area);
        ellipsisWidth = area.Width();
    }
    // An empty ellipsis has width 0 and passes this test, so the text is then cut without a mark.
    if (ellipsisWidth >= width) {
        text.FromChar("", 0);
        return true;
    }
    // The ellipsis takes its room first: a width of 100 and an ellipsis of 9 leave 91 for the
    // text. If not even one character fits in the rest, the result is the ellipsis alone.
    const uint32_t kept = font->CalculateCharsToFitInWidth(bytes, length, width - ellipsisWidth, nullptr);
    // The cut is built in a string of its own, because bytes points into the text that FromChar is
    // about to overwrite.
    cKJString cut(bytes, kept);
    // Removes blanks at the cut, so that "My Documents" cut after "My " has the ellipsis directly
    // behind "My".
    cut.RTrim();
    cut += ellipsis;
    text.FromChar(cut.c_str(), uint32_t(cut.size()));
    return true;
}
