/*
 * Implements the settings, set-up, teardown and repaint requests of a grid window. A setter that
 * affects the layout stores its value, marks the grid as needing recalculation and calls
 * Invalidate, which lets one repaint request through until its pending flag is cleared. Init fills
 * whatever formatting is still unset and then recalculates, and Shutdown gives back the fonts,
 * bitmaps, scroll bars and targets held by reference. Scroll bar commands come in through
 * DoMessage, which moves the first visible row or column and then takes the same recalculation
 * path.
 */
#include "ui/views/VXWinGrid.h"

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "system/KJFixedSizeAllocator.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

// One allocator per record type, sized when the program starts.
const cKJFastFixedAllocator sFormatAllocator(sizeof(cIVXWinGrid::CellFormat));
// Both allocators are built during static initialization. The order between source files is not
// fixed there, so a static object elsewhere must not create formats or cells.
const cKJFastFixedAllocator sCellAllocator(sizeof(cIVXWinGrid::CellData));

void Hold(cIVXFont* font) {
    if (font != nullptr) {
        font->AddRef();
    }
}

// Takes the pointer by reference and nulls it, so dropping the same member twice releases it once.
void Drop(cIVXFont*& font) {
    if (font != nullptr) {
        font->Release();
        font = nullptr;
    }
}

// The new reference is taken before the old one is released. If both are the same object with a
// count of 1, it goes to 2 and back to 1; the other order would destroy it in between. A null
// `fresh` just clears the member.
template <typename T> void Replace(T*& held, T* fresh) {
    if (fresh != nullptr) {
        fresh->AddRef();
    }
    if (held != nullptr) {
        held->Release();
    }
    held = fresh;
}

} // namespace

// Being noexcept, a null result makes the whole new expression yield null without running the
// constructor, so callers have to check it. The size argument is ignored: a larger derived type
// would not fit the block.
void* cIVXWinGrid::CellFormat::operator new(std::size_t) noexcept {
    return sFormatAllocator.New();
}

// Delete is static and gets only the block, so this does not have to name the allocator that
// supplied it.
void cIVXWinGrid::CellFormat::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

void* cIVXWinGrid::CellData::operator new(std::size_t) noexcept {
    return sCellAllocator.New();
}

void cIVXWinGrid::CellData::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

cVXWinGrid::cVXWinGrid(uint32_t flags) : mStyleFlags(flags) {}

cVXWinGrid::cVXWinGrid(cIVXWinMgr* manager, cIVXKeyboard* keyboard, uint32_t flags)
    : cVXWin(manager, keyboard), mStyleFlags(flags) {}

cVXWinGrid::~cVXWinGrid() {
    // Runs first, while the members it releases still exist. Called from a destructor, it resolves
    // to this class's Shutdown and not to an override in a derived class. An earlier explicit
    // Shutdown does no harm to the references released here, since each pointer is nulled after
    // its release.
    Shutdown();
    mColumnHeadings.clear();
    mRowHeadings.clear();
    mColumnExtraData.clear();
    mRowExtraData.clear();
    mCells.Clear();
    mColumnFormats.Clear();
    mRowFormats.Clear();
}

bool cVXWinGrid::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cast selects the cIVXWinGrid part of the object before the address becomes a void
    // pointer; a bare `this` could be a different address. The caller receives a reference of its
    // own and has to release it.
    if (iid == cIVXWinGrid::kIID) {
        *out = static_cast<cIVXWinGrid*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinGrid::Init() {
    // A repeated Init leaves the formats and the layout as they are.
    if (get_init_flag()) {
        return true;
    }
    cVXWin::Init();
    default_formatting();
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory != nullptr && mDefaultFormat.mFont == nullptr) {
        SetDefaultFont(factory->SystemFont(mDefaultFontStyle != 0 ? mDefaultFontStyle : kDefaultFontStyle));
    }
    RecalculateAll();
    return true;
}

// Fills only those format fields that still hold their unset marker, so formatting chosen before
// Init survives. The outline and grid line colors have no such test and are assigned outright.
void cVXWinGrid::default_formatting() {
    cIVXWinCtrlMgr* factory = KJ::WCM();
    for (CellFormat* format : {&mDefaultFormat, &mHeadingFormat}) {
        if (format->mFont == nullptr && factory != nullptr) {
            format->mFont = factory->SystemFont(kDefaultFontStyle);
            // This reference is the one Shutdown gives back through Drop.
            Hold(format->mFont);
        }
    }
    const uint32_t black = MakeFillColor(0, 0, 0);
    const uint32_t white = MakeFillColor(255, 255, 255);
    mOutlineColor = black;
    mColumnGridColor = 0xFF000000;
    mRowGridColor = 0xFF000000;
    struct tDefaults {
        CellFormat* format;
        uint32_t colors[6];
        uint8_t vertical;
    };
    // The colors are listed in the order of the mColors indices, and the last number is the
    // vertical alignment. An unset color 2, for example, becomes the 192 gray in the default
    // format and the 128 gray in the heading format.
    const tDefaults defaults[] = {
        {&mDefaultFormat, {black, white, MakeFillColor(192, 192, 192), white, white, black}, 5},
        {&mHeadingFormat,
         {black, white, MakeFillColor(128, 128, 128), MakeFillColor(220, 220, 220), black,
          MakeFillColor(220, 220, 255)},
         6},
    };
    for (const tDefaults& entry : defaults) {
        CellFormat& format = *entry.format;
        for (int index = 0; index < 6; ++index) {
            if (format.mColors[index] == kNoColor) {
                format.mColors[index] = entry.colors[index];
            }
        }
        // Unset is 255 here, so a stored 0 is a real choice and stays. For the two alignments
        // below 0 itself means unset: a horizontal 0 becomes 2, while a 1 is kept.
        if (format.mWrapping == 255) {
            format.mWrapping = 1;
        }
        if (format.mHorizontalAlignment == 0) {
            format.mHorizontalAlignment = 2;
        }
        if (format.mVerticalAlignment == 0) {
            format.mVerticalAlignment = entry.vertical;
        }
        if (format.mBorderColor == kNoColor) {
            format.mBorderColor = black;
        }
    }
}

bool cVXWinGrid::Shutdown() {
    DisposeOfAllCellData();
    if (mBackgroundBitmap != nullptr) {
        mBackgroundBitmap->Release();
        mBackgroundBitmap = nullptr;
    }
    if (mOwnerDrawTarget != nullptr) {
        mOwnerDrawTarget->Release();
        mOwnerDrawTarget = nullptr;
    }
    Drop(mDefaultFormat.mFont);
    Drop(mHeadingFormat.mFont);
    release_bars_and_images();
    // The flag tells whether mExtraData is a counted object. A plain pointer is merely forgotten,
    // and its owner remains responsible for it.
    if (mExtraDataIsObject && mExtraData != nullptr) {
        static_cast<cIVXUnknown*>(mExtraData)->Release();
    }
    mExtraData = nullptr;
    mExtraDataIsObject = false;
    // The base class comes last, after the grid has let go of everything it holds itself.
    return cVXWin::Shutdown();
}

void cVXWinGrid::release_bars_and_images() {
    // Loops over the addresses of the members, not copies of their values, so that the members
    // themselves end up null.
    for (cIVXWinScrollbar** bar : {&mVerticalBar, &mHorizontalBar}) {
        if (*bar != nullptr) {
            (*bar)->Release();
            *bar = nullptr;
        }
    }
    for (cIVXBuffer*& image : mBarImage) {
        if (image != nullptr) {
            image->Release();
            image = nullptr;
        }
    }
}

bool cVXWinGrid::Refresh() {
    RecalculateAll();
    // Set after the recalculation, so the flag is true on return whatever RecalculateAll did to
    // it.
    mNeedsRecalculation = true;
    return true;
}

bool cVXWinGrid::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const bool result = cVXWin::SetArea(left, top, right, bottom);
    // Before Init only the window rectangle changes; the cached sizes are left alone. Afterwards
    // both pairs are refreshed from the new rectangle, so the base call has to come first.
    if (get_init_flag()) {
        cKJRect area;
        GetGridArea(area);
        mGridAreaWidth = area.Width();
        mGridAreaHeight = area.Height();
        GetCellArea(area);
        mCellAreaWidth = area.Width();
        mCellAreaHeight = area.Height();
        mNeedsRecalculation = true;
        Invalidate();
    }
    return result;
}

// The one-argument form works on the grid's style bits. The overload with a bool sets window
// flags, which are a separate set, so the second argument decides which word is changed.
bool cVXWinGrid::SetFlag(uint32_t bits) {
    if ((mStyleFlags & bits) == 0) {
        SetFlags(mStyleFlags | bits);
    }
    return true;
}

// Clears the whole mask if at least one of its bits is set: style 7 with bits 5 leaves 2.
bool cVXWinGrid::ClearFlag(uint32_t bits) {
    if ((mStyleFlags & bits) != 0) {
        SetFlags(mStyleFlags & ~bits);
    }
    return true;
}

bool cVXWinGrid::SetFlags(uint32_t flags) {
    if (flags == mStyleFlags) {
        return true;
    }
    // The exclusive or leaves just the bits that differ, so the side effects below run only for
    // real changes. The new word is stored before they run, so methods called from here already
    // see it.
    const uint32_t changed = flags ^ mStyleFlags;
    mStyleFlags = flags;
    if ((changed & (kGridFlagHScroll | kGridFlagVScroll)) != 0) {
        // The arguments say which bars to remove, vertical first. Going from both bars to the
        // vertical one alone passes false, true.
        RemoveScrollBar((flags & kGridFlagVScroll) == 0, (flags & kGridFlagHScroll) == 0);
        mNeedsRecalculation = true;
        Invalidate();
    }
    // Mouse capture follows this bit. Testing VXAmCapturing first avoids taking capture twice or
    // releasing one the grid does not have.
    if ((changed & kGridFlagDropDownMenu) != 0) {
        if ((flags & kGridFlagDropDownMenu) != 0) {
            if (!VXAmCapturing()) {
                VXSetCapture();
            }
        } else if (VXAmCapturing()) {
            VXReleaseCapture();
        }
    }
    return true;
}

uint32_t cVXWinGrid::SetFlag(uint32_t flags, bool on) {
    // The scroll bars are windows with an enabled state of their own, so it has to be passed on.
    // The test is for equality: a mask that combines this flag with others reaches the grid window
    // alone.
    if (flags == kWinFlagEnabled) {
        for (cIVXWinScrollbar* bar : {mVerticalBar, mHorizontalBar}) {
            if (bar != nullptr) {
                bar->AsIVXWin()->SetFlag(flags, on);
            }
        }
    }
    return cVXWin::SetFlag(flags, on);
}

bool cVXWinGrid::SetDefaultFont(cIVXFont* font) {
    // Setting the same font again costs no recalculation or repaint. Null is accepted and leaves
    // the grid without a default font.
    if (font == mDefaultFormat.mFont) {
        return true;
    }
    Replace(mDefaultFormat.mFont, font);
    mNeedsRecalculation = true;
    Invalidate();
    return true;
}

bool cVXWinGrid::SetDefaultFontStyle(uint32_t style) {
    mDefaultFontStyle = style;
    cIVXWinCtrlMgr* factory = KJ::WCM();
    // A grid that is not yet initialized and has no font only remembers the style. Otherwise the
    // font is replaced at once, with style 0 standing for kDefaultFontStyle.
    if (factory != nullptr && (get_init_flag() || mDefaultFormat.mFont != nullptr)) {
        SetDefaultFont(factory->SystemFont(style != 0 ? style : kDefaultFontStyle));
    }
    return true;
}

bool cVXWinGrid::GetDefaultFontStyle(uint32_t& style) {
    style = mDefaultFontStyle;
    return true;
}

bool cVXWinGrid::SetDefaultFontColor(uint32_t native, int32_t index) {
    // The cast checks both ends in one comparison: -1 becomes 4294967295, which is above 5, the
    // last color index.
    if (uint32_t(index) > 5) {
        return false;
    }
    mDefaultFormat.mColors[index] = native;
    return true;
}

bool cVXWinGrid::GetDefaultFontColor(uint32_t& native, int32_t index) {
    if (uint32_t(index) > 5) {
        return false;
    }
    native = mDefaultFormat.mColors[index];
    return true;
}

// The index comes first here but second in the native overload. The packed color is converted,
// because mColors holds native values.
bool cVXWinGrid::SetDefaultFontColor(int32_t index, cKJColor color) {
    return SetDefaultFontColor(ConvertPackedRGBToNative(color.value), index);
}

bool cVXWinGrid::GetDefaultFontColor(int32_t index, cKJColor& color) {
    if (uint32_t(index) > 5) {
        return false;
    }
    color = cKJColor(ConvertNativeToPackedRGB(mDefaultFormat.mColors[index]));
    return true;
}

bool cVXWinGrid::SetDefaultFontColorByColumns(uint32_t native, int32_t index, int32_t first, int32_t count) {
    // Checked before any record is touched, since the lambda indexes mColors without a test of its
    // own.
    if (uint32_t(index) > 5) {
        return false;
    }
    return update_records(kColumns, first, count,
                          [&](CellFormatExtra& record) { record.mFormat.mColors[index] = native; });
}

bool cVXWinGrid::SetDefaultFontColorByRows(uint32_t native, int32_t index, int32_t first, int32_t count) {
    if (uint32_t(index) > 5) {
        return false;
    }
    return update_records(kRows, first, count,
                          [&](CellFormatExtra& record) { record.mFormat.mColors[index] = native; });
}

bool cVXWinGrid::SetDefaultTextWrapping(bool wrap) {
    if (IsFlagSet(kGridFlagCellWrap) == wrap) {
        return true;
    }
    if (wrap) {
        SetFlag(kGridFlagCellWrap);
    } else {
        ClearFlag(kGridFlagCellWrap);
    }
    // SetFlags does not react to the wrap bit by itself, so the recalculation and repaint are
    // requested here.
    mNeedsRecalculation = true;
    Invalidate();
    return true;
}

bool cVXWinGrid::SetDefaultTextAlignment(int32_t alignment) {
    mDefaultTextAlignment = alignment;
    return true;
}

bool cVXWinGrid::SetDefaultTextAlignmentByColumns(int32_t first, int32_t count, int32_t alignment) {
    return update_records(kColumns, first, count, [&](CellFormatExtra& record) {
        // Narrowed to one byte, so only 0 to 255 survive: 258 would be stored as 2.
        record.mFormat.mHorizontalAlignment = uint8_t(alignment);
    });
}

bool cVXWinGrid::SetDefaultTextAlignmentByRows(int32_t first, int32_t count, int32_t alignment) {
    return update_records(kRows, first, count, [&](CellFormatExtra& record) {
        record.mFormat.mHorizontalAlignment = uint8_t(alignment);
    });
}

bool cVXWinGrid::GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = mGutters[0];
    top = mGutters[1];
    right = mGutters[2];
    bottom = mGutters[3];
    return true;
}

bool cVXWinGrid::SetGutters(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mGutters[0] = left;
    mGutters[1] = top;
    mGutters[2] = right;
    mGutters[3] = bottom;
    // Unlike a color, a gutter takes up space, so a repaint alone would not be enough.
    mNeedsRecalculation = true;
    Invalidate();
    return true;
}

bool cVXWinGrid::GetCellGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = mCellGutters[0];
    top = mCellGutters[1];
    right = mCellGutters[2];
    bottom = mCellGutters[3];
    return true;
}

bool cVXWinGrid::SetCellGutters(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mCellGutters[0] = left;
    mCellGutters[1] = top;
    mCellGutters[2] = right;
    mCellGutters[3] = bottom;
    return true;
}

bool cVXWinGrid::SetOutlineUse(bool use, uint32_t native) {
    // Straight into the word: the outline has none of the side effects of SetFlags.
    mStyleFlags = use ? (mStyleFlags | kGridFlagDrawOutline) : (mStyleFlags & ~kGridFlagDrawOutline);
    // Stored even when `use` is false, so switching the outline off also replaces its color.
    mOutlineColor = native;
    return true;
}

bool cVXWinGrid::SetOutlineColor(cKJColor color) {
    mOutlineColor = color.value;
    return true;
}

bool cVXWinGrid::GetOutlineColor(cKJColor& color) {
    color = cKJColor(mOutlineColor);
    return true;
}

bool cVXWinGrid::SetFillColor(uint32_t native) {
    const bool result = cVXWin::SetFillColor(native);
    // Repaints only for an opaque background; otherwise the new color is kept without a repaint
    // request.
    if (IsFlagSet(kGridFlagOpaqueBackground)) {
        Invalidate();
    }
    return result;
}

bool cVXWinGrid::SetBackgroundColor(uint32_t native) {
    // Goes through the override above and so follows its repaint rule. The result of that call is
    // not passed on.
    SetFillColor(native);
    return true;
}

bool cVXWinGrid::SetBackgroundBitmap(cIVXBuffer* bitmap) {
    // Replace takes the grid's own reference, so the caller keeps and releases its own. Null
    // removes the bitmap.
    Replace(mBackgroundBitmap, bitmap);
    return true;
}

bool cVXWinGrid::SetGridColors(uint32_t column, uint32_t row) {
    // The members hold packed colors while the arguments are native. kNoColor is a marker and not
    // a color, so it bypasses the conversion, which could turn it into an ordinary value.
    mColumnGridColor = column == kNoColor ? kNoColor : ConvertNativeToPackedRGB(column);
    mRowGridColor = row == kNoColor ? kNoColor : ConvertNativeToPackedRGB(row);
    return true;
}

bool cVXWinGrid::GetGridColors(uint32_t& column, uint32_t& row) {
    column = mColumnGridColor;
    row = mRowGridColor;
    return true;
}

bool cVXWinGrid::SetOwnerDrawNotification(cIVXMessageTarget* target) {
    Replace(mOwnerDrawTarget, target);
    return true;
}

bool cVXWinGrid::GetBufferToDrawTo(cIVXBuffer*& buffer, cKJRect& area) {
    buffer = cVXWin::GetBufferToDrawTo();
    // The window's area as its buffer and draw context address it, which is where painting happens.
    area = GetAreaToDrawTo();
    return true;
}

bool cVXWinGrid::GetMatrixData(tCellMatrix*& matrix) {
    // Hands out the live matrix, not a copy. The pointer is good only as long as the grid, and
    // changes made through it mark nothing for recalculation.
    matrix = &mCells;
    return true;
}

// ---- headers and headings ----

bool cVXWinGrid::EnableHeaders(bool columns, bool rows) {
    if (columns) {
        SetFlag(kGridFlagColHeading);
    } else {
        ClearFlag(kGridFlagColHeading);
    }
    if (rows) {
        SetFlag(kGridFlagRowHeading);
    } else {
        ClearFlag(kGridFlagRowHeading);
    }
    return true;
}

bool cVXWinGrid::GetHeaderSizes(int32_t& columnHeaderHeight, int32_t& rowHeaderWidth) {
    columnHeaderHeight = mColumnHeaderHeight;
    rowHeaderWidth = mRowHeaderWidth;
    return true;
}

bool cVXWinGrid::SetHeaderSizes(int32_t columnHeaderHeight, int32_t rowHeaderWidth) {
    mColumnHeaderHeight = columnHeaderHeight;
    mRowHeaderWidth = rowHeaderWidth;
    mNeedsRecalculation = true;
    Invalidate();
    return true;
}

bool cVXWinGrid::SetHeadingFormat(const CellFormat& format) {
    // The old font is saved because the assignment overwrites the pointer. The new one is held
    // before the old one is dropped, so passing a format with the same font cannot destroy it on
    // the way.
    cIVXFont* font = mHeadingFormat.mFont;
    Hold(format.mFont);
    mHeadingFormat = format;
    Drop(font);
    mNeedsRecalculation = true;
    Invalidate();
    return true;
}

bool cVXWinGrid::GetColumnHeading(int32_t column, cIVXString& heading) {
    const cKJString& text = mColumnHeadings[uint32_t(column)];
    heading.FromChar(text.Data(), text.Strlen());
    return true;
}

bool cVXWinGrid::SetColumnHeading(int32_t column, const cIVXString& heading) {
    mColumnHeadings[uint32_t(column)].FromChar(heading.Data(), heading.Strlen());
    return true;
}

bool cVXWinGrid::GetRowHeading(int32_t row, cIVXString& heading) {
    const cKJString& text = mRowHeadings[uint32_t(row)];
    heading.FromChar(text.Data(), text.Strlen());
    return true;
}

bool cVXWinGrid::SetRowHeading(int32_t row, const cIVXString& heading) {
    mRowHeadings[uint32_t(row)].FromChar(heading.Data(), heading.Strlen());
    return true;
}

bool cVXWinGrid::ClearAllRowHeadings() {
    // Only the texts go. The heading flag and the header sizes stay, so this does not switch the
    // headers off.
    mRowHeadings.clear();
    return true;
}

bool cVXWinGrid::ClearAllColumnHeadings() {
    mColumnHeadings.clear();
    return true;
}

// ---- painting and messages ----

void cVXWinGrid::Invalidate() {
    // Several setters in a row cause a single request: the first call sets the flag, and later
    // ones do nothing until it is cleared.
    if (!mInvalidationPending) {
        mInvalidationPending = true;
        InvalidateSelfAndParents();
    }
}

bool cVXWinGrid::DoMessage(cVXMessage& message) {
    constexpr uint32_t kCommandMessage = 3;
    // While mUpdatingBars is set, value changes reported by the bars are not taken as scrolling,
    // so adjusting a bar does not feed back into the grid's position.
    if (message.mType == kCommandMessage && message.mData1 == kBarValueChanged && !mUpdatingBars) {
        const struct {
            uintptr_t id;
            cIVXWinScrollbar* bar;
            tAxis axis;
        } bars[] = {{kVerticalBarID, mVerticalBar, kRows}, {kHorizontalBarID, mHorizontalBar, kColumns}};
        // The vertical bar moves through rows and the horizontal one through columns. A bar that
        // does not exist is skipped, and a value equal to the current first visible index causes
        // no work: with row 12 in front, a report of 12 changes nothing, while 13 scrolls.
        for (const auto& entry : bars) {
            if (message.mData2 == entry.id && entry.bar != nullptr) {
                const int32_t value = entry.bar->GetValue();
                if (value != mFirstVisible[entry.axis]) {
                    mFirstVisible[entry.axis] = value;
                    mNeedsRecalculation = true;
                    Invalidate();
                }
            }
        }
    }
    // The base class sees every message, including a scroll command already acted on above.
    return cVXWin::DoMessage(message);
}

cIVXUnknown* CreateVXWinGrid() {
    // The cast settles which base the returned cIVXUnknown pointer is reached through. The grid is
    // only constructed here, so the caller still has to run Init.
    return static_cast<cIVXWinGrid*>(new cVXWinGrid(cIVXWinGrid::kGridFlagsDefault));
}
