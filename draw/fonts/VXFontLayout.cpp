/*
 * Measures text, cuts it into lines and draws it. Text is first converted to UTF-16 and then
 * measured through CharDetail, so measuring also fills the glyph cache. CalculateWordsToFitInWidth
 * decides where a line ends, and line counting, the width search, the ellipsis paragraph and
 * paragraph drawing take their lines from it one by one. A method that passes converted text on to
 * another sets mCodePage to UTF-16 for that time and relies on each operation having its own
 * scratch slot. Drawing opens the renderer when mLockCount is 0, so the lines of a paragraph share
 * one DrawBegin and DrawEnd.
 */
#include "draw/fonts/VXFont.h"

#include <algorithm>

#include "text/KJTextEncoding.h"
#include "text/KJUTF16.h"

namespace {

constexpr uint32_t kLineFeed = 0x000A;
constexpr uint32_t kCarriageReturn = 0x000D;
// The room an ellipsis paragraph keeps at its right edge, and the ellipsis widths its last line leaves.
constexpr int32_t kEllipsisParagraphMargin = 8;
constexpr int32_t kEllipsisLastLineWidths = 4;
// The widths the halving search of CalculateWidthOfLines tries.
constexpr int32_t kNarrowestLines = 20;
constexpr int32_t kWidestLines = 4000;

// The zero width space 0x200B counts as a space here; the no-break space and the tab do not.
bool IsSpace(uint32_t unit) {
    return unit == 0x0020 || (unit >= 0x2002 && unit <= 0x200B);
}

bool IsLineBreak(uint32_t unit) {
    return unit == kLineFeed || unit == kCarriageReturn;
}

// Sets the code page for as long as it lives and puts the old one back.
class CodePageScope {
public:
    // Measuring methods read mCodePage on each call, so units that are already UTF-16 would be
    // converted a second time without this. The destructor restores the value on every way out,
    // early returns included.
    CodePageScope(int32_t& codePage, int32_t temporary) : mCodePage(codePage), mSaved(codePage) {
        mCodePage = temporary;
    }
    ~CodePageScope() { mCodePage = mSaved; }
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    int32_t& mCodePage;
    int32_t mSaved;
};

// A line height of 0 or less (negative vertical spacing) counts as one pixel wherever text is divided
// into lines or lines are stepped through.
int32_t PositiveLineHeight(int32_t lineHeight) {
    return lineHeight > 0 ? lineHeight : 1;
}

} // namespace

// Callers use the result without a null test. GetCharData as defined for this class gives a detail
// for each character, so the second lookup matters only to an override that returns null.
const cVXFont::CachedBitmapDataDetail* cVXFont::CharDetail(uint32_t character) {
    const CachedBitmapDataDetail* detail = GetCharData(character);
    return detail != nullptr ? detail : GetCharData(mDefaultChar);
}

int32_t cVXFont::GetStringWidth(const void* text, uint32_t length) {
    if (!mInitialised || length == 0) {
        return 0;
    }
    const KJUnicodeChar* units = nullptr;
    uint32_t count = 0;
    GetTextAsUnicode(text, length, units, count, kSlotStringWidth, false);
    int32_t width = 0;
    uint32_t k = 0;
    while (k < count) {
        const uint32_t unit = units[k];
        const CachedBitmapDataDetail* detail = CharDetail(unit);
        // The spacing is added after the last cluster too: three letters of advance 8 with spacing
        // 1 measure 27. A Thai cluster adds the advance of its first unit alone.
        width += detail->advance + mHorizontalSpacing;
        // Plain units are their own cluster; only Thai ones gather marks.
        k += unit < 0x0E00
                 ? 1
                 : std::max<uint32_t>(1, GetComposedCharLength(units + k, count - k, kEncodingUTF16));
    }
    return width;
}

int32_t cVXFont::GetStringVisibleWidth(const void* text, uint32_t length, uint32_t& visibleLength) {
    visibleLength = 0;
    if (!mInitialised || length == 0) {
        return 0;
    }
    const KJUnicodeChar* units = nullptr;
    uint32_t count = 0;
    GetTextAsUnicode(text, length, units, count, kSlotVisibleWidth, false);
    // Trailing spaces are dropped before measuring; text made of nothing but spaces has width 0
    // and visible length 0.
    while (count > 0 && IsSpace(units[count - 1])) {
        --count;
    }
    if (count == 0) {
        return 0;
    }
    int32_t width = 0;
    {
        CodePageScope scope(mCodePage, kEncodingUTF16);
        width = GetStringWidth(units, count);
    }
    // The scope has ended, so mCodePage is the caller's again. The count of units is turned back
    // into the caller's units, which may be more than one per character in other code pages.
    visibleLength = (mCodePage == kEncodingUTF16 || mCodePage == kEncodingASCII)
                        ? count
                        : LengthFromGlyphCount(text, count, mCodePage, length);
    return width;
}

// Returns how much of the text, in the caller's units, goes on the first line. Words are added
// while their visible part fits; if not even the first one does, the mode decides what is taken. A
// result of 0 means that nothing could be placed, and callers that loop must stop on it.
uint32_t cVXFont::CalculateWordsToFitInWidth(const void* text, uint32_t length, int32_t width,
                                             int32_t* widthOut, WordWrapMode mode) {
    if (widthOut != nullptr) {
        *widthOut = 0;
    }
    if (!mInitialised || width == 0 || length == 0) {
        return 0;
    }
    const KJUnicodeChar* units = nullptr;
    uint32_t count = 0;
    // The index map is built for this text and read further down. The measuring calls in between
    // ask for no map, so it still describes this text then.
    GetTextAsUnicode(text, length, units, count, kSlotWordsToFit, true);
    uint32_t n = 0;
    {
        CodePageScope scope(mCodePage, kEncodingUTF16);
        int32_t sum = 0;
        while (sum <= width && n < count) {
            // The break belongs to the line it ends, so the next line starts after it.
            if (IsLineBreak(units[n])) {
                ++n;
                break;
            }
            const uint32_t word = UTF16GetWord(units + n, count - n);
            uint32_t visible = 0;
            // Only the visible part has to fit; the spaces behind a word may hang over the edge.
            // With width 50 and 30 used, a word of 18 plus a space of 6 is taken, and the sum of
            // 54 then ends the loop.
            if (sum + GetStringVisibleWidth(units + n, word, visible) > width) {
                break;
            }
            sum += GetStringWidth(units + n, word);
            n += word;
        }

        if (n == 0 && mode == kWrapOverflowFirstWord) {
            // The first word is taken whole, up to a space, a line break or a zero unit, however
            // wide it is.
            while (n < count && units[n] != 0 && !IsSpace(units[n]) && !IsLineBreak(units[n])) {
                ++n;
            }
        } else if (n == 0 && mode == kWrapBreakFirstWord) {
            uint32_t m = 0;
            uint32_t firstGroup = 0;
            while (m < count) {
                const uint32_t group =
                    UTF16IsThaiChar(units[m])
                        ? std::max<uint32_t>(1, UTF16ThaiCharGroupLength(units + m, count - m))
                        : 1;
                if (firstGroup == 0) {
                    firstGroup = group;
                }
                // The prefix must stay below the width, not just reach it: with width 50 and
                // letters of 10, four are taken. Thai groups are added whole so that marks are not
                // parted from their base.
                if (GetStringWidth(units, m + group) >= width) {
                    break;
                }
                m += group;
            }
            // If the first group alone is too wide it is taken anyway, so that the caller moves
            // forward.
            n = m != 0 ? m : firstGroup;
            // The two halves of a decomposed sara am stay on one line.
            if (n < count && !mIndexMap.empty() && n < mIndexMap.size() && mIndexMap[n - 1] == mIndexMap[n]) {
                ++n;
            }
        }

        // One space after the last word goes with the line.
        if (n > 1 && n < count && !IsSpace(units[n - 1]) && IsSpace(units[n])) {
            ++n;
        }
    }
    // Substitution can make one source unit into two, so the position is mapped back. With the map
    // 0, 1, 1, 2, a line ending before unit 3 ends before source unit 2.
    if (!mIndexMap.empty() && n < mIndexMap.size()) {
        n = mIndexMap[n];
    }
    // A line that reaches the end of the substituted text may count more units than the source
    // has, hence the cap at the length.
    const uint32_t result = (mCodePage == kEncodingUTF16 || mCodePage == kEncodingASCII)
                                ? std::min(n, length)
                                : LengthFromGlyphCount(text, n, mCodePage, length);
    // The reported width covers all that was taken, trailing spaces included, and so can be larger
    // than the width asked for.
    if (widthOut != nullptr) {
        *widthOut = GetStringWidth(text, result);
    }
    return result;
}

// Adds one character at a time and measures the whole prefix again, so clusters are counted as
// GetStringWidth counts them. An exact fit is accepted: with letters of 10, width 20 takes two and
// width 25 also two. If the first character is too wide the result is 0.
uint32_t cVXFont::CalculateCharsToFitInWidth(const void* text, uint32_t length, int32_t width,
                                             int32_t* widthOut) {
    const uint32_t unitBytes = mCodePage == kEncodingUTF16 ? 2 : 1;
    const auto* bytes = static_cast<const uint8_t*>(text);
    uint32_t n = 0;
    int32_t measured = 0;
    while (mInitialised && n < length && measured < width) {
        // At least one unit is taken per step, or the loop could stand still. A character whose
        // length runs past the end of the text is cut at the end.
        const uint32_t step =
            std::max<uint32_t>(1, GetCharLength(bytes + size_t(n) * unitBytes, length - n, mCodePage));
        const uint32_t next = std::min(length, n + step);
        const int32_t nextWidth = GetStringWidth(text, next);
        if (nextWidth > width) {
            break;
        }
        n = next;
        measured = nextWidth;
    }
    if (widthOut != nullptr) {
        *widthOut = measured;
    }
    return n;
}

uint32_t cVXFont::CalculateNumberOfLines(const void* text, uint32_t length, int32_t width) {
    bool overflow = false;
    return CalculateNumberOfLines(text, length, width, true, &overflow);
}

// Takes line after line until the text is used up. Width 0 counts as one line whatever the text;
// otherwise empty text gives 0. Without breakWords a word wider than the line stays whole and is
// reported through `overflow`.
uint32_t cVXFont::CalculateNumberOfLines(const void* text, uint32_t length, int32_t width, bool breakWords,
                                         bool* overflow) {
    if (overflow != nullptr) {
        *overflow = false;
    }
    if (width == 0) {
        return 1;
    }
    const uint32_t unitBytes = mCodePage == kEncodingUTF16 ? 2 : 1;
    const auto* bytes = static_cast<const uint8_t*>(text);
    uint32_t lines = 0;
    uint32_t position = 0;
    while (position < length) {
        const void* rest = bytes + size_t(position) * unitBytes;
        const uint32_t taken =
            CalculateWordsToFitInWidth(rest, length - position, width, nullptr,
                                       breakWords ? kWrapBreakFirstWord : kWrapOverflowFirstWord);
        if (taken == 0) {
            // A line that takes nothing ends the count.
            break;
        }
        ++lines;
        uint32_t visible = 0;
        // One line that is too wide sets the flag for the whole text. Trailing spaces do not count
        // as overflow.
        if (overflow != nullptr && GetStringVisibleWidth(rest, taken, visible) > width) {
            *overflow = true;
        }
        position += taken;
    }
    return lines;
}

// Searches for the smallest width from 20 to 4000 at which the text fits the lines the height has
// room for, with no word broken or sticking out. A height of 40 with lines of 18 allows 2 lines.
// The result is 0 when no width in the range will do.
int32_t cVXFont::CalculateWidthOfLines(const void* text, uint32_t length, int32_t height) {
    const uint32_t limit =
        static_cast<uint32_t>(height) / static_cast<uint32_t>(PositiveLineHeight(GetLineHeight()));
    int32_t low = kNarrowestLines;
    int32_t high = kWidestLines;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        bool overflow = false;
        // A width that fails is ruled out, while one that fits stays in the range as its upper
        // end. The first trial is 2010, so the range becomes 2011 to 4000 or 20 to 2010.
        if (CalculateNumberOfLines(text, length, middle, false, &overflow) > limit || overflow) {
            low = middle + 1;
        } else if (low == high) {
            return low;
        } else {
            high = middle;
        }
    }
    return 0;
}

// Left and top stay as they are. Unwrapped text sets both right and bottom; with a fixed width the
// area's width is input and the bottom is computed; otherwise its height is input and the right
// edge is computed, which falls on the left edge when no width fits.
void cVXFont::CalculateTextArea(const void* text, uint32_t length, cKJRect& area, bool wrap,
                                bool fixedWidth) {
    if (text == nullptr || length == 0) {
        area.right = area.left;
        area.bottom = area.top + GetLineHeight();
    } else if (!wrap) {
        area.right = area.left + GetStringWidth(text, length);
        area.bottom = area.top + GetLineHeight();
    } else if (fixedWidth) {
        area.bottom =
            area.top + GetLineHeight() *
                           static_cast<int32_t>(CalculateNumberOfLines(text, length, area.right - area.left));
    } else {
        area.right = area.left + CalculateWidthOfLines(text, length, area.bottom - area.top);
    }
}

// Tries shapes in order of preference: one line below the preferred width, two lines, one line
// below the maximum width, then more and more lines. The first that fits sets right and bottom.
bool cVXFont::CalculateTextArea(const void* text, uint32_t length, cKJRect& area, int32_t preferredWidth,
                                int32_t maximumWidth, int32_t maximumHeight) {
    const int32_t line = PositiveLineHeight(GetLineHeight());
    maximumHeight = std::max(maximumHeight, line);
    // -1 asks for a default measured in letters: if `a` is 8 wide, the preferred width is 96 and
    // the maximum 256.
    if (preferredWidth == -1 || maximumWidth == -1) {
        const KJUnicodeChar wide = u'a';
        const int32_t a = mCodePage == kEncodingUTF16 ? CharWidth(&wide, 1) : CharWidth("a", 1);
        if (preferredWidth == -1) {
            preferredWidth = 12 * a;
        }
        if (maximumWidth == -1) {
            maximumWidth = 32 * a;
        }
        // Reached only when one of the widths was left to default. A preferred width of 300
        // against a default maximum of 256 raises the maximum to 600.
        if (maximumWidth <= preferredWidth) {
            maximumWidth = 2 * preferredWidth;
        }
    }
    auto place = [&](int32_t width, int32_t height) {
        area.right = area.left + width;
        area.bottom = area.top + height;
        return true;
    };

    int32_t width = 1;
    // Text with a line feed cannot be one plain line, so it goes straight to the search by line
    // count, with the width left at 1.
    if (Find(text, length, kLineFeed) < 0) {
        width = GetStringWidth(text, length);
        if (width < preferredWidth && line <= maximumHeight) {
            return place(width, line);
        }
        int32_t twoLines = 0;
        // Two lines are worth trying only for text shorter than two preferred widths: at 96, a
        // text of 150 is tried and one of 200 is not.
        if (width < 2 * preferredWidth) {
            twoLines = CalculateWidthOfLines(text, length, 2 * line);
        }
        // A text that fits no two lines has no two-line width.
        if (twoLines != 0 && twoLines < maximumWidth && 2 * line <= maximumHeight) {
            return place(twoLines, 2 * line);
        }
        if (width < maximumWidth && line <= maximumHeight) {
            return place(width, line);
        }
    }
    const int32_t most = maximumHeight / line;
    // Starts at the fewest lines that could hold the full width: 700 in a maximum of 256 starts at
    // 3. Each step allows one more line, up to the maximum height.
    for (int32_t lines = width / std::max(maximumWidth, 1) + 1; lines <= most; ++lines) {
        const int32_t linesWidth = CalculateWidthOfLines(text, length, lines * line);
        if (linesWidth != 0 && linesWidth < maximumWidth && lines * line <= maximumHeight) {
            return place(linesWidth, lines * line);
        }
    }
    // Nothing fits: the area collapses to its top left corner.
    area.right = area.left;
    area.bottom = area.top;
    return false;
}

void cVXFont::TextArea(const void* text, uint32_t length, cKJRect& area) {
    area = cKJRect{0, 0, GetStringWidth(text, length), CharHeight(text, length)};
}

// Strlen and Resize count bytes, while the measuring methods count units, hence the divisions and
// multiplications by unitBytes. For a single line the return value is the byte length on entry,
// whether or not the text was shortened.
uint32_t cVXFont::FormatForEllipsis(cIVXString& text, const cIVXString& ellipsis, const cKJRect& area,
                                    bool paragraph) {
    if (paragraph) {
        return FormatForEllipsisParagraph(text, ellipsis, area);
    }
    const uint32_t unitBytes = mCodePage == kEncodingUTF16 ? 2 : 1;
    const uint32_t entryLength = text.Strlen();
    const int32_t room = area.right - area.left;
    if (GetStringWidth(text.Data(), entryLength / unitBytes) <= room) {
        return entryLength;
    }
    const int32_t ellipsisWidth = GetStringWidth(ellipsis.Data(), ellipsis.Strlen() / unitBytes);
    // With no room for any text beside the ellipsis, the result is empty, without even the
    // ellipsis.
    if (ellipsisWidth >= room) {
        text.Resize(0);
        return entryLength;
    }
    uint32_t kept =
        CalculateCharsToFitInWidth(text.Data(), entryLength / unitBytes, room - ellipsisWidth, nullptr) *
        unitBytes;
    while (kept > 0 && text.Data()[kept - 1] == ' ') {
        --kept;
    }
    text.Resize(kept);
    text.Append(ellipsis);
    return entryLength;
}

uint32_t cVXFont::FormatForEllipsisParagraph(cIVXString& text, const cIVXString& ellipsis,
                                             const cKJRect& area) {
    const uint32_t unitBytes = mCodePage == kEncodingUTF16 ? 2 : 1;
    const int32_t line = PositiveLineHeight(GetLineHeight());
    // Only whole lines count: a height of 40 with lines of 18 allows 2. If not even one fits, the
    // loop is skipped and non-empty text becomes the ellipsis alone.
    int32_t allowed = (area.bottom - area.top) / line;
    const int32_t wrapWidth = area.right - area.left - kEllipsisParagraphMargin;
    const int32_t ellipsisWidth = GetStringWidth(ellipsis.Data(), ellipsis.Strlen() / unitBytes);
    const cKJString source(text);
    const uint32_t total = static_cast<uint32_t>(source.size()) / unitBytes;
    cKJString kept;
    uint32_t position = 0;
    bool ellipsized = false;
    while (position < total && allowed > 0) {
        const uint32_t taken =
            CalculateWordsToFitInWidth(source.data() + size_t(position) * unitBytes, total - position,
                                       wrapWidth, nullptr, kWrapBreakFirstWord);
        if (taken == 0) {
            break;
        }
        cKJString piece(source.data() + size_t(position) * unitBytes, taken * unitBytes);
        const bool last = allowed == 1;
        if (last) {
            // FormatForEllipsis returns the entry length even when it shortens, so a comparison
            // with the copy shows whether the ellipsis has been added.
            const cKJString before = piece;
            // In an area 200 wide with an ellipsis of 12, the last line has 200 - 48 = 152 pixels.
            // It is shortened when it is wider than that, even if no text follows it.
            FormatForEllipsis(
                piece, ellipsis,
                cKJRect{0, 0, area.right - area.left - kEllipsisLastLineWidths * ellipsisWidth, line}, false);
            ellipsized = piece != before;
        }
        kept.Append(piece);
        position += taken;
        if (last) {
            break;
        }
        --allowed;
    }
    // The ellipsis marks text that was cut off, once: a last line shortened above already ends with it.
    if (position < total && !ellipsized) {
        kept.Append(ellipsis);
    }
    text.Copy(kept);
    return 1;
}

// Collects the visible glyphs of one line and hands them to the renderer in a single call. Without
// a target nothing is drawn, but `pen` still moves, so the call can be used to find where the text
// ends.
bool cVXFont::DrawTextLine(cIVXUnknown* target, int32_t x, int32_t y, const void* text, uint32_t length,
                           uint32_t foreground, uint32_t background, const cKJRect* clip, cKJPoint* pen) {
    if (!mInitialised || length == 0) {
        return mInitialised;
    }
    const KJUnicodeChar* units = nullptr;
    uint32_t count = 0;
    GetTextAsUnicode(text, length, units, count, kSlotLine, false);
    if (foreground == kDefaultFontColor) {
        foreground = mFontColor;
    }
    int32_t mode = mAntialiasing;
    const uint32_t* color = &foreground;
    // The renderer gets either one colour or, in this mode, the start of the current palette.
    // Without a given background the default background mode is used, with white behind a
    // foreground of 0 and 0 behind any other.
    if (mode == kAntialiasAgainstColor) {
        if (background == kDefaultFontColor) {
            mode = mDefaultBackgroundMode;
            background = foreground == 0 ? 0xFFFFFFFF : 0;
        }
        // Without the screen's conversions there is no palette to draw with.
        color = SetCurrentPalette(foreground, background) ? mCurrentPalette->data() : nullptr;
    }
    const cIVXFontRenderer::eRenderingMode renderMode = AntialiasModeToRenderMode(mode);
    bool begun = false;
    // Inside DrawTextParagraph the count is already above 0, so the line draws within the
    // paragraph's begin and end.
    if (target != nullptr && mLockCount == 0) {
        if (mRenderer == nullptr || !mRenderer->DrawBegin(this, target, renderMode)) {
            return false;
        }
        ++mLockCount;
        begun = true;
    }
    // A pen replaces the x and y arguments as the starting point.
    if (pen != nullptr) {
        x = pen->x;
        y = pen->y;
    }

    mGlyphInfos.clear();
    mGlyphDetails.clear();
    CachedBitmapData& cache = GetAppropriateCachedBitmapData();
    const int32_t top = y + mVerticalSpacing;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t unit = units[k];
        const CachedBitmapDataDetail* detail = CharDetail(unit);
        const int32_t width = detail->right - detail->left;
        const int32_t height = detail->bottom - detail->top;
        if (width != 0 && height != 0) {
            cIVXFontRenderer::sGlyphInfo info;
            info.destination.left = x + detail->xOffset;
            info.destination.top = top + detail->yOffset;
            info.destination.right = info.destination.left + width;
            info.destination.bottom = info.destination.top + height;
            // Glyphs that merely touch the clip's edge are dropped. One that is partly inside goes
            // on at full size, and the clip is passed to the renderer as well.
            if (clip == nullptr ||
                (info.destination.left < clip->right && info.destination.top < clip->bottom &&
                 clip->left < info.destination.right && clip->top < info.destination.bottom)) {
                info.width = width;
                info.height = height;
                info.character = unit;
                mGlyphInfos.push_back(info);
                // Both lists grow together, so index k means the same glyph in each. The detail
                // pointers stay valid while more characters are cached; the strip's address may
                // not.
                mGlyphDetails.push_back(detail);
            }
        }
        // Every character moves the pen, drawn or clipped away.
        x += detail->advance + mHorizontalSpacing;
    }
    // The strip may have grown while glyphs were added: coverage pointers are taken only now.
    for (size_t k = 0; k < mGlyphInfos.size(); ++k) {
        const CachedBitmapDataDetail* detail = mGlyphDetails[k];
        mGlyphInfos[k].coverage =
            cache.row0 + size_t(cache.stride) * uint32_t(detail->top) + uint32_t(detail->left);
        mGlyphInfos[k].rowStep = cache.stride;
    }
    if (target != nullptr && !mGlyphInfos.empty() && color != nullptr && mRenderer != nullptr) {
        mRenderer->DrawChars(this, target, mGlyphInfos.data(), static_cast<uint32_t>(mGlyphInfos.size()),
                             renderMode, color, clip);
    }
    // The pen ends behind the last advance, spacing included. Its y stays at the given line,
    // without the vertical spacing.
    if (pen != nullptr) {
        pen->x = x;
        pen->y = y;
    }
    // Only the call that began the drawing ends it, which keeps the lock count balanced.
    if (begun) {
        mRenderer->DrawEnd(this, target, renderMode);
        --mLockCount;
    }
    return mInitialised;
}

// Converts the text once, then places it line by line from the top of the area, drawing each
// through DrawTextLine. An alignment of 0 is left, 1 centred and 2 right; with any other value x
// stays at the pen, or at the left edge without one.
bool cVXFont::DrawTextParagraph(cIVXUnknown* target, const cKJRect& area, const void* text, uint32_t length,
                                int32_t alignment, uint32_t foreground, uint32_t background,
                                const cKJRect* clip, cKJPoint* pen) {
    if (!mInitialised || length == 0) {
        return mInitialised;
    }
    const KJUnicodeChar* units = nullptr;
    uint32_t count = 0;
    GetTextAsUnicode(text, length, units, count, kSlotParagraph, false);
    CodePageScope scope(mCodePage, kEncodingUTF16);
    const cIVXFontRenderer::eRenderingMode renderMode = AntialiasModeToRenderMode(mAntialiasing);
    bool begun = false;
    if (target != nullptr && mLockCount == 0) {
        if (mRenderer == nullptr || !mRenderer->DrawBegin(this, target, renderMode)) {
            return false;
        }
        ++mLockCount;
        begun = true;
    }

    int32_t x = pen != nullptr ? pen->x : area.left;
    int32_t y = area.top;
    const int32_t line = PositiveLineHeight(GetLineHeight());
    const int32_t width = area.right - area.left;
    if (width > 0) {
        bool laidOut = false;
        cKJPoint last;
        uint32_t position = 0;
        // A line is drawn if its top is inside the area, so the last may reach below it: a height
        // of 40 with lines of 18 gets tops at 0, 18 and 36.
        while (y < area.bottom && position < count) {
            const KJUnicodeChar* rest = units + position;
            const uint32_t taken =
                CalculateWordsToFitInWidth(rest, count - position, width, nullptr, kWrapBreakFirstWord);
            if (taken == 0) {
                break;
            }
            uint32_t kept = taken;
            // Spaces and breaks at the end are not drawn and do not shift centred or right aligned
            // text. A line of nothing else still takes up its height.
            while (kept > 0 && (IsSpace(rest[kept - 1]) || IsLineBreak(rest[kept - 1]))) {
                --kept;
            }
            if (alignment == 0) {
                x = area.left;
            } else if (alignment == 1) {
                // In a width of 200, text 61 wide starts at 100 - 30 = 70 from the left.
                x = area.left + width / 2 - GetStringWidth(rest, kept) / 2;
            } else if (alignment == 2) {
                x = area.right - GetStringWidth(rest, kept);
            }
            // Carries the line's start into DrawTextLine and its end back out, so that `last`
            // holds the end of the latest line.
            cKJPoint linePen{x, y};
            if (kept > 0 && target != nullptr) {
                DrawTextLine(target, x, y, rest, kept, foreground, background, clip,
                             pen != nullptr ? &linePen : nullptr);
            }
            last = linePen;
            laidOut = true;
            position += taken;
            y += line;
        }
        // The caller's pen is left alone when no line was placed, as with an area of no width or
        // height.
        if (laidOut && pen != nullptr) {
            *pen = last;
        }
    }
    if (begun) {
        mRenderer->DrawEnd(this, target, renderMode);
        --mLockCount;
    }
    return true;
}
