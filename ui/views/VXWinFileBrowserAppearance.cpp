/*
 * Holds the look of the file browser: fonts, colors, column and row sizes, grid lines, background
 * and images. Most setters store a value in a member and call mark_for_update(), while the
 * background setters call InvalidateSelfAndParents() instead. VXPaint() draws the background on
 * every pass, but runs LayoutControls() and UpdatePath() only while mNeedsUpdate is set. Colors
 * exist in two encodings: the cell formats keep native values, whereas the grid lines and the
 * background keep packed RGB, so accessors convert whenever the caller's encoding differs from the
 * stored one.
 */
#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/VXWinFileBrowser.h"
#include "ui/views/internal/VXWinFileBrowserPaths.h"

using namespace vx::filebrowser;

namespace {

// Flag bits that SetBackgroundTransparent() passes to cVXWin::SetFlag().
constexpr uint32_t kWinFlagBufferTransparent = 0x20000;
constexpr uint32_t kWinFlagBufferErase = 0x40000;

} // namespace

// Fields.

bool cVXWinFileBrowser::set_field_font(cIVXWinGrid::CellFormat& format, cIVXFont* font) {
    // Setting the font already held, including null over null, succeeds without requesting an
    // update.
    if (format.mFont == font) {
        return true;
    }
    Replace(format.mFont, font);
    mark_for_update();
    return true;
}

// Records the style number and, when possible, turns it into a system font for the format. Because
// the fetched font goes through set_field_font(), a changed style replaces a font that was given
// explicitly for that field.
bool cVXWinFileBrowser::set_field_font_style(cIVXWinGrid::CellFormat& format, uint32_t& stored,
                                             uint32_t style) {
    if (stored == style) {
        return true;
    }
    stored = style;
    cIVXWinCtrlMgr* factory = KJ::WCM();
    // Before initialization, a format without a font only has its style number recorded. Once the
    // browser is initialized, or the format already has a font, the new style takes effect at
    // once.
    if (factory != nullptr && (get_init_flag() || format.mFont != nullptr)) {
        // Style 0 selects kDefaultFontStyle for the lookup only; the stored value stays 0, and
        // that is what the style getter reports.
        set_field_font(format, factory->SystemFont(style != 0 ? style : kDefaultFontStyle));
    }
    return true;
}

// Each cell format has six color slots, 0 to 5; any other index is refused with false and changes
// nothing. Slots 4 and 5 are the foreground and background that SetHighlightColor() writes.
bool cVXWinFileBrowser::set_field_color(cIVXWinGrid::CellFormat& format, int32_t index, uint32_t native) {
    if (index < 0 || index > 5) {
        return false;
    }
    format.mColors[index] = native;
    mark_for_update();
    return true;
}

// Generates the same set of accessors for each field, with Field pasted into the method names and
// format and style naming the members behind them. The one-argument color getter returns 0 for a
// bad index, which can't be told apart from a stored 0; the overload taking a cKJColor returns
// false instead. Alignment keeps only its low 8 bits, so 0x102 is stored as 2.
#define VX_FILE_BROWSER_FIELD(Field, format, style)                                                          \
    bool cVXWinFileBrowser::Get##Field##FieldFontStyle(uint32_t& out) {                                      \
        out = style;                                                                                         \
        return true;                                                                                         \
    }                                                                                                        \
    uint32_t cVXWinFileBrowser::Get##Field##FieldColors(int32_t index) {                                     \
        return index >= 0 && index <= 5 ? format.mColors[index] : 0;                                         \
    }                                                                                                        \
    bool cVXWinFileBrowser::Get##Field##FieldColors(int32_t index, cKJColor& color) {                        \
        if (index < 0 || index > 5) {                                                                        \
            return false;                                                                                    \
        }                                                                                                    \
        color = cKJColor(ConvertNativeToPackedRGB(format.mColors[index]));                                   \
        return true;                                                                                         \
    }                                                                                                        \
    bool cVXWinFileBrowser::Set##Field##FieldFont(cIVXFont* font) {                                          \
        return set_field_font(format, font);                                                                 \
    }                                                                                                        \
    bool cVXWinFileBrowser::Set##Field##FieldFontStyle(uint32_t value) {                                     \
        return set_field_font_style(format, style, value);                                                   \
    }                                                                                                        \
    bool cVXWinFileBrowser::Set##Field##FieldColors(int32_t index, uint32_t native) {                        \
        return set_field_color(format, index, native);                                                       \
    }                                                                                                        \
    bool cVXWinFileBrowser::Set##Field##FieldColors(int32_t index, cKJColor color) {                         \
        return set_field_color(format, index, ConvertPackedRGBToNative(color.value));                        \
    }                                                                                                        \
    bool cVXWinFileBrowser::Set##Field##FieldAlignment(uint32_t alignment) {                                 \
        format.mHorizontalAlignment = uint8_t(alignment);                                                    \
        mark_for_update();                                                                                   \
        return true;                                                                                         \
    }

// mIconFormat gets no accessors here; within this group of setters it is reached through
// SetHighlightColor().
VX_FILE_BROWSER_FIELD(Name, mNameFormat, mNameFontStyle)
VX_FILE_BROWSER_FIELD(Type, mTypeFormat, mTypeFontStyle)
VX_FILE_BROWSER_FIELD(Drive, mDriveFormat, mDriveFontStyle)
#undef VX_FILE_BROWSER_FIELD

// Columns, rows and grid lines.

bool cVXWinFileBrowser::SetIconColumnWidth(uint32_t width) {
    mColumns[kColumnIcon].width = int32_t(width);
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::SetTypeColumnWidth(uint32_t width) {
    mColumns[kColumnExtension].width = int32_t(width);
    mark_for_update();
    return true;
}

// Zero and negative heights are stored as 1, so passing -5 gives a row height of 1.
bool cVXWinFileBrowser::SetRowHeight(int32_t height) {
    // The listing divides by the row height.
    mRowHeight = std::max(height, 1);
    mark_for_update();
    return true;
}

// Pushes the stored grid settings to the list control, column color first and line color second.
// It reads the members, so callers must assign them before calling. The setters ignore a false
// result when there is no list, as their values are already kept in the members.
bool cVXWinFileBrowser::apply_grid_colors() {
    cIVXWinGrid* list = file_list();
    if (list == nullptr) {
        return false;
    }
    return list->SetGridColors(mColumnGrid ? cIVXWinGrid::kNoColor
                                           : ConvertPackedRGBToNative(mColumnGridColor),
                               mLineGrid ? cIVXWinGrid::kNoColor : ConvertPackedRGBToNative(mLineGridColor));
}

bool cVXWinFileBrowser::GetLineGrid(bool& enabled, uint32_t& native) {
    enabled = mLineGrid;
    native = ConvertPackedRGBToNative(mLineGridColor);
    return true;
}

// The color arrives in native form and is stored packed; GetLineGrid() converts it back.
bool cVXWinFileBrowser::SetLineGrid(bool enabled, uint32_t native) {
    mLineGrid = enabled;
    mLineGridColor = ConvertNativeToPackedRGB(native);
    apply_grid_colors();
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::GetLineGridColor(cKJColor& color) {
    color = cKJColor(mLineGridColor);
    return true;
}

// Changes the color alone and leaves the mLineGrid flag as it was.
bool cVXWinFileBrowser::SetLineGridColor(cKJColor color) {
    mLineGridColor = color.value;
    apply_grid_colors();
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::GetColumnGrid(bool& enabled, uint32_t& native) {
    enabled = mColumnGrid;
    native = ConvertPackedRGBToNative(mColumnGridColor);
    return true;
}

bool cVXWinFileBrowser::SetColumnGrid(bool enabled, uint32_t native) {
    mColumnGrid = enabled;
    mColumnGridColor = ConvertNativeToPackedRGB(native);
    apply_grid_colors();
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::GetColumnGridColor(cKJColor& color) {
    color = cKJColor(mColumnGridColor);
    return true;
}

bool cVXWinFileBrowser::SetColumnGridColor(cKJColor color) {
    mColumnGridColor = color.value;
    apply_grid_colors();
    mark_for_update();
    return true;
}

// Reads the name format as representative of all four. The answer holds for the others only until
// a per-field color setter changes slot 4 or 5 of one of them.
bool cVXWinFileBrowser::GetHighlightColor(uint32_t& foreground, uint32_t& background) {
    foreground = mNameFormat.mColors[4];
    background = mNameFormat.mColors[5];
    return true;
}

bool cVXWinFileBrowser::SetHighlightColor(uint32_t foreground, uint32_t background) {
    // Overwrites slots 4 and 5 in every format, including values set earlier through the per-field
    // color setters.
    for (cIVXWinGrid::CellFormat* format : {&mNameFormat, &mTypeFormat, &mIconFormat, &mDriveFormat}) {
        format->mColors[4] = foreground;
        format->mColors[5] = background;
    }
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::GetGutters(uint32_t& first, uint32_t& second, uint32_t& third) {
    first = mGutters[0];
    second = mGutters[1];
    third = mGutters[2];
    return true;
}

bool cVXWinFileBrowser::SetGutters(uint32_t first, uint32_t second, uint32_t third) {
    mGutters[0] = first;
    mGutters[1] = second;
    mGutters[2] = third;
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::SetOutlineUse(bool use) {
    if (use != mOutlineUse) {
        mOutlineUse = use;
        mark_for_update();
    }
    return true;
}

bool cVXWinFileBrowser::SetDriveListSize(uint32_t rows) {
    // Sizes below 4 are raised to 4, so 0 and 3 both store 4, while 10 is kept.
    mDriveListSize = std::max<uint32_t>(rows, 4);
    return true;
}

bool cVXWinFileBrowser::SetDefaultFont(cIVXFont* font) {
    Replace(mDefaultFont, font);
    mark_for_update();
    return true;
}

// Background.

uint32_t cVXWinFileBrowser::GetBackgroundColor() {
    return ConvertPackedRGBToNative(mBackgroundColor);
}

bool cVXWinFileBrowser::GetBackgroundColor(cKJColor& color) {
    color = cKJColor(mBackgroundColor);
    return true;
}

// Converts and forwards, so the painting switch and the invalidation are handled in the cKJColor
// overload alone.
bool cVXWinFileBrowser::SetBackgroundColor(uint32_t native) {
    return SetBackgroundColor(cKJColor(ConvertNativeToPackedRGB(native)));
}

bool cVXWinFileBrowser::SetBackgroundColor(cKJColor color) {
    mBackgroundColor = color.value;
    // Choosing a color turns background painting back on after SetBackgroundTransparent(true). If
    // an image is held, paint_background() still prefers it, and the new color shows only once the
    // image is set to null.
    mBackgroundPainted = true;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinFileBrowser::SetBackgroundImage(cIVXBuffer* image) {
    if (image == mBackgroundImage) {
        return true;
    }
    // A null image drops the current one, after which paint_background() fills with
    // mBackgroundColor.
    Replace(mBackgroundImage, image);
    mBackgroundPainted = true;
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinFileBrowser::SetBackgroundTransparent(bool transparent) {
    mBackgroundPainted = !transparent;
    if (transparent) {
        // The qualified calls go straight to the base class implementation, bypassing any override
        // of SetFlag().
        cVXWin::SetFlag(kWinFlagBufferTransparent, true);
        cVXWin::SetFlag(kWinFlagBufferErase, true);
    }
    InvalidateSelfAndParents();
    return true;
}

// Draws nothing when the background is transparent or no draw context is available. Otherwise a
// held image is tiled over the whole area and takes precedence over the solid color.
void cVXWinFileBrowser::paint_background() {
    cIVXDrawContext* context = GetDrawContext();
    if (!mBackgroundPainted || context == nullptr) {
        return;
    }
    const cKJRect& area = GetAreaToDrawTo();
    if (mBackgroundImage != nullptr) {
        context->BltTiled(mBackgroundImage, mBackgroundImage->GetBufferArea(), area, 0, 0);
    } else {
        context->SetColor(mBackgroundColor);
        context->Fill(area);
    }
}

// The background is drawn first, then any pending layout is done.
bool cVXWinFileBrowser::VXPaint() {
    paint_background();
    if (mNeedsUpdate) {
        LayoutControls();
        UpdatePath();
        // Cleared only after both calls, so a request raised while they run is absorbed here and
        // does not cause another layout on the next paint.
        mNeedsUpdate = false;
    }
    return true;
}

// Images held.

bool cVXWinFileBrowser::SetIconBuffer(uint32_t type, cIVXBuffer* image) {
    // An out-of-range type is refused before it can index past mIcons.
    if (type >= kIconCount) {
        return false;
    }
    if (image != mIcons[type]) {
        Replace(mIcons[type], image);
    }
    return true;
}

// Stores the image and hands it to the matching button if that control exists. The image is kept
// in mButtons even when there is no button to receive it.
bool cVXWinFileBrowser::SetButtonBuffer(uint32_t type, cIVXBuffer* image) {
    if (type >= kButtonCount) {
        return false;
    }
    if (image == mButtons[type]) {
        return true;
    }
    Replace(mButtons[type], image);
    // Maps the type index to a control ID, so the order here must match the meaning of the
    // mButtons slots; type 2, for instance, is the up-one-level button.
    const uint32_t ids[kButtonCount] = {kOKButtonID, kCancelButtonID, kUpOneLevelButtonID,
                                        kNewFolderButtonID};
    // mChildren is indexed by control ID relative to kDriveFieldID, the ID of its first slot. The
    // cast yields null for an empty slot or a child that is not a button, and the update is then
    // skipped.
    if (auto* button = dynamic_cast<cIVXWinBtn*>(mChildren[ids[type] - kDriveFieldID])) {
        button->SetBuffer(image);
    }
    return true;
}
