#pragma once

#include <cstdint>
#include <vector>

#include "draw/KJColor.h"
#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "system/KJCallbackTimer.h"
#include "system/KJTimer.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXClipboardManager;
class cIVXFont;

// The text editor's interface: one text in the framework code page, shown on one line or many, with a
// caret, a selection, limits, undo and redo. Every position is a byte index, or a line with a byte column.
class cIVXWinTextEdit : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x231A1C57;

    // The text colours; the disabled pair is stored only.
    enum ColorIndex : int32_t {
        kColorText = 0,
        kColorTextBackground = 1,
        kColorTextDisabled = 2,
        kColorTextDisabledBackground = 3,
        kColorTextHighlighted = 4,
        kColorTextHighlightedBackground = 5,
        kColorIndexCount = 6,
    };

    // The caret and the selection: the selection runs between its start (the anchor) and its end (the
    // moving end), whichever is smaller first.
    struct InsertionPosition {
        uint32_t line = 0;
        uint32_t column = 0;
        uint32_t index = 0;
        uint32_t selectionStart = 0;
        uint32_t selectionEnd = 0;
        bool operator==(const InsertionPosition&) const = default;
    };

    // Style flags.
    static constexpr uint32_t kEditable = 0x1;
    static constexpr uint32_t kWrapped = 0x2;
    static constexpr uint32_t kHScrollbar = 0x4;
    static constexpr uint32_t kVScrollbar = 0x8;
    static constexpr uint32_t kOutline = 0x10;
    static constexpr uint32_t kOpaque = 0x20;
    static constexpr uint32_t kCaretVisible = 0x40;
    static constexpr uint32_t kAllowInsert = 0x80;
    static constexpr uint32_t kAllowUndo = 0x100;
    static constexpr uint32_t kSingleLine = 0x200;
    static constexpr uint32_t kNotifyOnReturn = 0x400;
    static constexpr uint32_t kNotifyOnChange = 0x800;
    static constexpr uint32_t kEnableClipboard = 0x1000;
    static constexpr uint32_t kPasswordMode = 0x2000;
    static constexpr uint32_t kOverwrite = 0x4000;
    static constexpr uint32_t kNotifyOnLostFocus = 0x8000;
    static constexpr uint32_t kKeepSelectionShown = 0x10000;
    static constexpr uint32_t kNotifyOnGainedFocus = 0x20000;
    // Caret movement and selection work with either.
    static constexpr uint32_t kNavigable = kEditable | kEnableClipboard;

    // Notifications: data word 1 is the editor as cIVXWinTextEdit*.
    static constexpr uint32_t kMsgKeyPassedOn = 0x9B1552D5;
    static constexpr uint32_t kMsgLeftClick = 0x9B1552D6;
    static constexpr uint32_t kMsgRightClick = 0x9B1552D7;
    static constexpr uint32_t kMsgTextChanged = 0x9B1552D8;
    static constexpr uint32_t kMsgFocusLost = 0x9B1552D9;
    static constexpr uint32_t kMsgFocusGained = 0x9B1552DA;

    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIVXWin* AsIVXWin() = 0;
    virtual bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual bool GetTextArea(cKJRect& area) = 0;
    virtual cIVXFont* GetFont() = 0;
    virtual bool SetFont(cIVXFont* font) = 0;
    virtual bool SetFontStyle(uint32_t style) = 0;
    virtual bool GetFontStyle(uint32_t& style) = 0;
    // The font-colour, caret, highlight and outline operations take and give native colours of the
    // window's buffer and store them packed; SetColor and GetColor move packed colours as they are.
    // SetFontColor and GetFontColor also take 6 (caret), 7 (highlight fill) and 8 (outline).
    virtual bool SetFontColor(uint32_t native) = 0;
    virtual bool SetFontColor(ColorIndex index, uint32_t native) = 0;
    virtual bool GetFontColor(ColorIndex index, uint32_t& native) = 0;
    virtual bool SetColor(ColorIndex index, cKJColor color) = 0;
    virtual bool GetColor(ColorIndex index, cKJColor& color) = 0;
    // Restores the index's default: 0xFF000000 for 0 and 2, 0xFFFFFFFF for 4, 0x40000000 otherwise.
    virtual bool ClearFontColor(ColorIndex index) = 0;
    virtual bool SetCaretColor(uint32_t native) = 0;
    virtual bool GetCaretColor(uint32_t& native) = 0;
    virtual bool SetFillColor(uint32_t native) = 0;
    virtual bool SetFillColor(cKJColor color) = 0;
    virtual bool GetHighlightFillColor(uint32_t& native) = 0;
    virtual bool SetHighlightFillColor(uint32_t native) = 0;
    virtual cIVXBuffer* GetBackgroundImage() = 0;
    virtual bool SetBackgroundImage(cIVXBuffer* image, bool edgeMode) = 0;
    virtual bool ScrollLineUp() = 0;
    virtual bool ScrollLineDown() = 0;
    virtual bool ScrollToStart() = 0;
    virtual bool ScrollToEnd() = 0;
    virtual bool ScrollPageUp() = 0;
    virtual bool ScrollPageDown() = 0;
    virtual uint32_t GetMaximumTextToAllow() = 0;
    virtual bool SetMaximumTextToAllow(uint32_t bytes) = 0;
    virtual uint32_t GetMaximumGlyphsToAllow() = 0;
    virtual bool SetMaximumGlyphsToAllow(uint32_t glyphs) = 0;
    virtual uint32_t GetFirstVisibleLine() = 0;
    virtual uint32_t GetLineCount() = 0;
    virtual uint32_t GetLineHeight() = 0;
    // Sets or clears the outline flag (0x10) and stores the colour.
    virtual bool SetOutlineUse(bool use, uint32_t native) = 0;
    virtual bool GetOutlineUse(bool& use, uint32_t& native) = 0;
    virtual uint32_t GetTextGutterX() = 0;
    virtual bool SetTextGutterX(uint32_t pixels) = 0;
    virtual uint32_t GetTextGutterY() = 0;
    virtual bool SetTextGutterY(uint32_t pixels) = 0;
    virtual bool ResizeWindowForExactLineHeights() = 0;
    virtual const char* GetText() = 0;
    virtual uint32_t GetTextLength() = 0;
    virtual bool GetText(cIVXString& text) = 0;
    virtual bool GetText(char* buffer, uint32_t& length) = 0;
    virtual bool SetText(const char* bytes, uint32_t length, bool notify) = 0;
    virtual bool SetText(const cIVXString& text, bool notify) = 0;
    virtual uint32_t InsertText(const char* bytes, uint32_t length, uint32_t index) = 0;
    virtual uint32_t InsertText(const char* bytes, uint32_t length, uint32_t line, uint32_t column) = 0;
    virtual bool RemoveChar(uint32_t index, bool single, cIVXString* removed) = 0;
    virtual uint32_t RemoveText(uint32_t index, uint32_t count, cIVXString* removed) = 0;
    virtual uint32_t RemoveText(uint32_t line, uint32_t column, uint32_t count, cIVXString* removed) = 0;
    virtual uint32_t RemoveText(uint32_t line1, uint32_t column1, uint32_t line2, uint32_t column2,
                                cIVXString* removed) = 0;
    virtual uint32_t VXFindText(const char* pattern, uint32_t length, uint32_t start, bool forward) = 0;
    virtual bool GetIndexFromPosition(uint32_t& index, int32_t x, int32_t y) = 0;
    virtual bool GetColumnFromPosition(uint32_t line, uint32_t& column, int32_t x) = 0;
    virtual bool GetLineAndColumnFromPosition(uint32_t& line, uint32_t& column, int32_t x, int32_t y) = 0;
    virtual bool GetPositionFromLineAndColumn(uint32_t line, uint32_t column, int32_t& x, int32_t& y) = 0;
    virtual bool GetLineAndColumnFromIndex(uint32_t& line, uint32_t& column, uint32_t index) = 0;
    virtual bool GetIndexFromLineAndColumn(uint32_t line, uint32_t column, uint32_t& index) = 0;
    virtual uint32_t GetCharacterCountOfLine(uint32_t line) = 0;
    virtual bool SetInsertMode(bool insert) = 0;
    virtual bool GetInsertMode() = 0;
    virtual bool SetInsertionIndex(uint32_t index) = 0;
    virtual bool GetInsertionIndex(uint32_t& index) = 0;
    virtual bool SetInsertionLineAndColumn(uint32_t line, uint32_t column) = 0;
    virtual bool GetInsertionLineAndColumn(uint32_t& line, uint32_t& column) = 0;
    virtual bool IncrementInsertionPosition(int32_t count) = 0;
    virtual bool IncrementInsertionPositionByWord(int32_t count) = 0;
    virtual bool SetCaretPeriod(uint32_t milliseconds) = 0;
    virtual uint32_t GetCaretPeriod() = 0;
    virtual bool GetSelection(uint32_t& start, uint32_t& end) = 0;
    virtual bool SetSelection(uint32_t start, uint32_t end) = 0;
    virtual bool SetFlag(int32_t mask) = 0;
    virtual bool SetFlags(int32_t flags) = 0;
    virtual bool ClearFlag(int32_t mask) = 0;
    virtual bool IsFlagSet(int32_t mask) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual bool SetMaxUndoLevelCount(uint32_t count) = 0;
    virtual uint32_t GetMaxUndoLevelCount() = 0;
    virtual bool Undo() = 0;
    virtual bool Redo() = 0;
    virtual cIVXBuffer* GetScrollBarImageVertical() = 0;
    virtual cIVXBuffer* GetScrollBarImageHorizontal() = 0;
    virtual bool SetScrollBarImageVertical(cIVXBuffer* image) = 0;
    virtual bool SetScrollBarImageHorizontal(cIVXBuffer* image) = 0;
    virtual bool SetScrollBarVertical(cIVXUnknown* scrollbar) = 0;
    virtual bool SetScrollBarHorizontal(cIVXUnknown* scrollbar) = 0;
    virtual bool IsVerticalScrollBarShown() = 0;
    virtual bool IsHorizontalScrollBarShown() = 0;
    virtual bool SetSoundID(int32_t index, int32_t id) = 0;

protected:
    ~cIVXWinTextEdit() = default;
};

// The text editor. Text is kept as bytes with a table of line starts (byte indexes; one entry per line, none
// for an empty text). Lines end after a newline byte or, with kWrapped, where the font fits whole words into
// the visible width. Main thread only.
class cVXWinTextEdit : public cVXWin, public cIVXWinTextEdit {
public:
    static constexpr uint32_t kCLSID = 0x231A1C58;
    // The style the class id's creation function gives.
    static constexpr uint32_t kDefaultStyle = 0x11FF;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;
    static constexpr uint32_t kDefaultMaxUndoLevels = 0x4000;
    static constexpr uint32_t kDoubleClickMilliseconds = 500;
    // The colour of a background slot never set.
    static constexpr uint32_t kUnsetBackground = 0x40000000;

    // One undo or redo step; a replacement has both parts at the same index.
    struct UndoRedoAction {
        bool hasInsertion = false;
        uint32_t insertionIndex = 0;
        uint32_t insertionLength = 0;
        bool hasDeletion = false;
        uint32_t deletionIndex = 0;
        cKJString deletedText;
        InsertionPosition position;
    };

    explicit cVXWinTextEdit(int32_t style = 0);
    cVXWinTextEdit(cIVXWinMgr* manager, cIVXKeyboard* keyboard, int32_t style = 0);
    ~cVXWinTextEdit() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }

    // cVXWin.
    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    uint32_t SetFlag(uint32_t flags, bool on) override;
    bool ShowWindow() override;
    const cIVXString& GetCaption() override { return mText; }
    bool SetCaption(const cIVXString& caption) override { return SetText(caption, false); }
    bool VXPaint() override;
    bool SetFillColor(uint32_t native) override;
    bool SetFillColor(cKJColor color) override;
    using cVXWin::SetFillColor;
    bool VXOnCharacter(char character) override;
    bool VXOnKeyDown(uint32_t key, uint32_t modifiers) override;
    bool VXOnKeyUp(uint32_t key, uint32_t modifiers) override;
    bool VXOnSetFocus(cIVXWin* previous) override;
    bool VXOnKillFocus(cIVXWin* next) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t keys) override;
    bool VXOnMouseDownR(int32_t x, int32_t y, uint32_t keys) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t keys) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t keys) override;
    bool VXOnMouseWheel(int32_t x, int32_t y, uint32_t keys, int32_t delta) override;

    virtual bool InitializeMemberVariables(int32_t style);

    // cIVXWinTextEdit.
    cIVXWin* AsIVXWin() override { return this; }
    bool GetTextArea(cKJRect& area) override;
    cIVXFont* GetFont() override { return mFont; }
    bool SetFont(cIVXFont* font) override;
    bool SetFontStyle(uint32_t style) override;
    bool GetFontStyle(uint32_t& style) override;
    bool SetFontColor(uint32_t native) override { return SetFontColor(kColorText, native); }
    bool SetFontColor(ColorIndex index, uint32_t native) override;
    bool GetFontColor(ColorIndex index, uint32_t& native) override;
    bool SetColor(ColorIndex index, cKJColor color) override;
    bool GetColor(ColorIndex index, cKJColor& color) override;
    bool ClearFontColor(ColorIndex index) override;
    bool SetCaretColor(uint32_t native) override;
    bool GetCaretColor(uint32_t& native) override;
    bool GetHighlightFillColor(uint32_t& native) override;
    bool SetHighlightFillColor(uint32_t native) override;
    cIVXBuffer* GetBackgroundImage() override { return mBackgroundImage; }
    bool SetBackgroundImage(cIVXBuffer* image, bool edgeMode) override;
    bool ScrollLineUp() override;
    bool ScrollLineDown() override;
    bool ScrollToStart() override;
    bool ScrollToEnd() override;
    bool ScrollPageUp() override;
    bool ScrollPageDown() override;
    uint32_t GetMaximumTextToAllow() override { return mMaximumText; }
    bool SetMaximumTextToAllow(uint32_t bytes) override;
    uint32_t GetMaximumGlyphsToAllow() override { return mMaximumGlyphs; }
    bool SetMaximumGlyphsToAllow(uint32_t glyphs) override;
    uint32_t GetFirstVisibleLine() override { return mFirstVisibleLine; }
    uint32_t GetLineCount() override { return static_cast<uint32_t>(mLineStarts.size()); }
    uint32_t GetLineHeight() override { return mLineHeight; }
    bool SetOutlineUse(bool use, uint32_t native) override;
    bool GetOutlineUse(bool& use, uint32_t& native) override;
    uint32_t GetTextGutterX() override { return mGutterX; }
    bool SetTextGutterX(uint32_t pixels) override;
    uint32_t GetTextGutterY() override { return mGutterY; }
    bool SetTextGutterY(uint32_t pixels) override;
    bool ResizeWindowForExactLineHeights() override;
    const char* GetText() override { return mText.Data(); }
    uint32_t GetTextLength() override { return mText.Strlen(); }
    bool GetText(cIVXString& text) override;
    bool GetText(char* buffer, uint32_t& length) override;
    bool SetText(const char* bytes, uint32_t length, bool notify) override;
    bool SetText(const cIVXString& text, bool notify) override;
    uint32_t InsertText(const char* bytes, uint32_t length, uint32_t index) override;
    uint32_t InsertText(const char* bytes, uint32_t length, uint32_t line, uint32_t column) override;
    bool RemoveChar(uint32_t index, bool single, cIVXString* removed) override;
    uint32_t RemoveText(uint32_t index, uint32_t count, cIVXString* removed) override;
    uint32_t RemoveText(uint32_t line, uint32_t column, uint32_t count, cIVXString* removed) override;
    uint32_t RemoveText(uint32_t line1, uint32_t column1, uint32_t line2, uint32_t column2,
                        cIVXString* removed) override;
    uint32_t VXFindText(const char* pattern, uint32_t length, uint32_t start, bool forward) override;
    bool GetIndexFromPosition(uint32_t& index, int32_t x, int32_t y) override;
    bool GetColumnFromPosition(uint32_t line, uint32_t& column, int32_t x) override;
    bool GetLineAndColumnFromPosition(uint32_t& line, uint32_t& column, int32_t x, int32_t y) override;
    bool GetPositionFromLineAndColumn(uint32_t line, uint32_t column, int32_t& x, int32_t& y) override;
    bool GetLineAndColumnFromIndex(uint32_t& line, uint32_t& column, uint32_t index) override;
    bool GetIndexFromLineAndColumn(uint32_t line, uint32_t column, uint32_t& index) override;
    uint32_t GetCharacterCountOfLine(uint32_t line) override;
    bool SetInsertMode(bool insert) override;
    bool GetInsertMode() override { return (mStyle & kOverwrite) == 0; }
    bool SetInsertionIndex(uint32_t index) override;
    bool GetInsertionIndex(uint32_t& index) override;
    bool SetInsertionLineAndColumn(uint32_t line, uint32_t column) override;
    bool GetInsertionLineAndColumn(uint32_t& line, uint32_t& column) override;
    bool IncrementInsertionPosition(int32_t count) override;
    bool IncrementInsertionPositionByWord(int32_t count) override;
    bool SetCaretPeriod(uint32_t milliseconds) override;
    uint32_t GetCaretPeriod() override { return mCaretPeriod; }
    bool GetSelection(uint32_t& start, uint32_t& end) override;
    bool SetSelection(uint32_t start, uint32_t end) override;
    bool SetFlag(int32_t mask) override;
    bool SetFlags(int32_t flags) override;
    bool ClearFlag(int32_t mask) override;
    bool IsFlagSet(int32_t mask) override { return (uint32_t(mask) & mStyle) != 0; }
    uint32_t GetFlags() override { return mStyle; }
    bool SetMaxUndoLevelCount(uint32_t count) override;
    uint32_t GetMaxUndoLevelCount() override { return mMaxUndoLevels; }
    bool Undo() override;
    bool Redo() override;
    cIVXBuffer* GetScrollBarImageVertical() override { return mScrollBarImageV; }
    cIVXBuffer* GetScrollBarImageHorizontal() override { return mScrollBarImageH; }
    bool SetScrollBarImageVertical(cIVXBuffer* image) override;
    bool SetScrollBarImageHorizontal(cIVXBuffer* image) override;
    bool SetScrollBarVertical(cIVXUnknown* scrollbar) override;
    bool SetScrollBarHorizontal(cIVXUnknown* scrollbar) override;
    bool IsVerticalScrollBarShown() override;
    bool IsHorizontalScrollBarShown() override;
    bool SetSoundID(int32_t index, int32_t id) override;

    // The class's own operations.
    // Single-line mode: one character of the text; otherwise one line height of horizontal scroll. True.
    virtual bool ScrollLeft();
    virtual bool ScrollRight();
    virtual bool IncrementInsertionPositionByComposedCharacter(int32_t count);
    virtual bool VXPlaySound(int32_t index);

    // Editing as the user does it; the input-method window calls these too.
    bool InsertTextHighLevel(const cIVXString& text);
    bool SelectCurrentWord();
    bool MoveInsertionPositionToBeforeReturnIfNecessary();
    bool FixInsertionPositionIfBroken();
    bool PutInsertionPositionInView();
    bool MakeCaretVisible();
    bool AddUndoRecordForTextInsertion(const InsertionPosition& position, uint32_t index,
                                       const char* inserted, uint32_t insertedLength, const char* replaced,
                                       uint32_t replacedLength);
    bool AddUndoRecordForTextTextDeletion(const InsertionPosition& position, uint32_t index,
                                          const char* deleted, uint32_t deletedLength);

    // Layout.
    bool RecalculateAll();
    bool CalculateAllLineLengths(uint32_t first);
    bool AdjustLinePositionArray(uint32_t length, uint32_t line);
    // How many bytes of `text` (`length` long) the line that starts at `p` (< length) takes: up to
    // and with its newline, or as much as fits the width when wrapped; at least one character.
    uint32_t line_length_at(const char* text, uint32_t p, uint32_t length);
    bool AddFirstLineLength();
    uint32_t RemoveBadCharacters(cIVXString& text);
    uint32_t RemoveBadCharacters(char* bytes, uint32_t& length);
    uint32_t FixBadCharacterComposition(cIVXString& inserted, const cIVXString& text, uint32_t index);

    // Display: the caret's blinking timer (half the caret period) and the drag scroll timer (100 ms) only
    // post their ticks to the editor through the window manager; the ticks are handled on the main thread.
    static constexpr uint32_t kMsgCaretToggle = 0x631B56CC;
    static constexpr uint32_t kMsgDragScroll = 0x631B56CD;
    // The value change of a slider scroll bar (a command) and of an image scroll bar.
    static constexpr uint32_t kScrollbarValueCommand = 0x887113A3;
    static constexpr uint32_t kScrollbar2ValueChanged = 0x4B42DCC7;
    static constexpr uint32_t kVerticalScrollBarID = 0;
    static constexpr uint32_t kHorizontalScrollBarID = 1;
    static constexpr uint32_t kMinimumCaretPeriod = 250;
    static constexpr uint32_t kMaximumCaretPeriod = 10000;
    static constexpr uint32_t kDragScrollMilliseconds = 100;
    static constexpr int32_t kWheelStep = 100;
    // The colour indexes beyond ColorIndex that SetFontColor and GetFontColor also take.
    static constexpr int32_t kColorCaret = 6;
    static constexpr int32_t kColorHighlightFill = 7;
    static constexpr int32_t kColorOutline = 8;

    // True when the timer was started (start) or stopped; false when it already was in that state.
    bool StartCaretTimer(bool start);
    bool IsCaretTimerRunning() const { return mCaretTimer.IsRunning(); }
    bool ToggleCaretVisibility();
    bool IsCaretShown() const { return mCaretShown; }
    bool StartScrollTimer();
    bool StopScrollTimer();
    bool IsScrollTimerRunning() const { return mScrollTimer.IsRunning(); }
    // Every 100 ms of a drag: scrolls towards the pointer when it is off the editor and extends the
    // selection to it.
    bool DoCursorScroll();
    bool UpdateScrollBarsAndWindowPosition();
    bool TestForPossibleScrollBarAdditionOrRemoval();
    bool AddScrollBar(bool vertical, bool horizontal);
    bool RemoveScrollBar(bool vertical, bool horizontal);
    // ranges: also the bars' minimum, maximum and page sizes, not only their values.
    bool SetScrollBarValues(bool ranges);
    bool SetScrollBarSizes();
    // The image handed to a slider bar made later; an empty rectangle means the whole image. The editor
    // holds a reference.
    bool SetScrollBarImageVertical(cIVXBuffer* image, const cKJRect& strip);
    bool SetScrollBarImageHorizontal(cIVXBuffer* image, const cKJRect& strip);
    // False when no image is set; the outputs are written either way, no reference added.
    bool GetScrollBarImageVertical(cIVXBuffer*& image, cKJRect& strip);
    bool GetScrollBarImageHorizontal(cIVXBuffer*& image, cKJRect& strip);
    // The slider bars the editor made and the image bars it shows, borrowed, or null.
    cIVXWinScrollbar* GetSliderBarVertical() const { return mSliderV; }
    cIVXWinScrollbar* GetSliderBarHorizontal() const { return mSliderH; }
    cIVXWinScrollbar2* GetShownImageBarVertical() const { return mShownV; }
    cIVXWinScrollbar2* GetShownImageBarHorizontal() const { return mShownH; }
    uint32_t CalculateVisibleWidth() { return calculate_visible_width(); }
    uint32_t CalculateVisibleHeight() { return calculate_visible_height(); }
    // The widest line (all) or the widest visible line, in pixels.
    int32_t GetPixelWidthOfLongestLine(bool all);
    int32_t GetHorizontalScrollPixels() { return horizontal_scroll(); }
    int32_t GetHorizontalScroll() const { return mHorizontalScroll; }
    uint32_t GetFirstVisibleByte() const { return mFirstVisibleByte; }
    // The bytes [start, end) of the line that show with `scroll` pixels scrolled away, and the x of the
    // first of them relative to the text area's left (0 or negative).
    bool GetHorizontalLineMetrics(uint32_t line, int32_t scroll, uint32_t& start, uint32_t& end,
                                  int32_t& offset);
    bool GetBackgroundImage(cIVXBuffer*& image, bool& edgeMode);

    // Read-only views for callers that draw or inspect the editor.
    const InsertionPosition& GetInsertionPosition() const { return mPosition; }
    const std::vector<uint32_t>& GetLineStarts() const { return mLineStarts; }
    size_t GetUndoCount() const { return mUndo.size(); }
    size_t GetRedoCount() const { return mRedo.size(); }
    uint32_t GetVisibleWidth() const { return mVisibleWidth; }
    uint32_t GetVisibleLineCount() const { return mVisibleLineCount; }

private:
    static void caret_timer_callback(void* editor);
    static void scroll_timer_callback(void* editor);
    // Paints one visible line at (x, y) of the draw area; the helpers of VXPaint.
    void paint_line(uint32_t line, int32_t y, const cKJRect& clip, const char* shown, uint32_t low,
                    uint32_t high, bool showSelection);
    void paint_caret(const cKJRect& area, const char* shown);
    int32_t vertical_bar_width();
    int32_t horizontal_bar_height();
    bool has_vertical_bar() const { return mSliderV != nullptr || mShownV != nullptr; }
    bool has_horizontal_bar() const { return mSliderH != nullptr || mShownH != nullptr; }
    // Whether the text may run past the visible width, so that it scrolls horizontally.
    bool scrolls_horizontally() const;
    bool take_bar_value(bool vertical, int32_t value);
    bool add_scroll_bar(bool vertical);
    bool set_template_bar(bool vertical, cIVXUnknown* scrollbar);
    bool after_scroll();
    // The width of the `column` bytes from `start`, measured again only past a remembered prefix that ends
    // one character before the last caret measured, so that typing on a long line measures little.
    int32_t prefix_width(uint32_t start, uint32_t column);
    // Forgets the remembered prefix when the text changed at or before its end (or everywhere: kNotFound).
    void text_changed_at(uint32_t index);
    // The bytes that show (the mask in password mode) and a byte index of the text in them.
    const char* shown_text();
    uint32_t shown_index(uint32_t index);
    uint32_t calculate_visible_width();
    uint32_t calculate_visible_height();
    int32_t horizontal_scroll();
    int32_t width_of(const char* bytes, uint32_t length);
    void rebuild_mask();
    void collapse_or_extend(bool extend);
    void collapse() { mPosition.selectionStart = mPosition.selectionEnd = mPosition.index; }
    bool selection_empty() const { return mPosition.selectionStart == mPosition.selectionEnd; }
    uint32_t selection_low() const;
    uint32_t selection_high() const;
    void notify(uint32_t type, uintptr_t word2, uintptr_t word3);
    void notify_changed();
    void after_removal(bool resetFirstLine, uint32_t at, uint32_t removed);
    // CalculateAllLineLengths (first) after `removed` bytes at `at` were replaced by `inserted` bytes: the
    // scan stops at the first new line start, after the edit, that is an old one moved by the edit, since
    // the lines from there on are the old ones.
    void relayout_after_edit(uint32_t first, uint32_t at, uint32_t removed, uint32_t inserted);
    void recompute_line_and_column();
    // Keeps only as much of `text` as the limits allow into a text of `existing` bytes (`forSet`: the
    // text-length limit counts from 0). Answers whether anything was cut.
    bool apply_limits(cKJString& text, bool forSet);
    bool filter(cKJString& text, uint32_t index);
    uint32_t glyphs_of(const char* bytes, uint32_t length) const;
    bool step_by_character(int32_t count, bool composed);
    bool key_vertical(uint32_t key, uint32_t modifiers);
    bool key_delete(bool backspace);
    bool apply_undo_record(std::vector<UndoRedoAction>& from, std::vector<UndoRedoAction>& to);
    void place_caret_at_point(int32_t x, int32_t y);

    cKJString mText;
    cKJString mMaskText;
    char mMaskCharacter = '*';
    std::vector<uint32_t> mLineStarts;
    InsertionPosition mPosition;
    uint32_t mStyle = 0;
    int32_t mCodePage = 8;
    cKJString mPendingCharacter;
    uint32_t mGutterX = 5;
    uint32_t mGutterY = 0;
    uint32_t mVisibleWidth = 0;
    uint32_t mVisibleHeight = 0;
    uint32_t mVisibleLineCount = 0;
    uint32_t mFirstVisibleLine = 0;
    int32_t mRememberedCaretX = -1;
    uint32_t mFirstVisibleByte = 0;
    int32_t mHorizontalScroll = 0;
    cKJAutoRefCount<cIVXBuffer> mBackgroundImage;
    bool mBackgroundEdgeMode = true;
    uint32_t mMaxUndoLevels = kDefaultMaxUndoLevels;
    std::vector<UndoRedoAction> mUndo;
    std::vector<UndoRedoAction> mRedo;
    cKJAutoRefCount<cIVXFont> mFont;
    uint32_t mFontStyle = 0;
    uint32_t mColors[kColorIndexCount] = {};
    uint32_t mCaretColor = 0xFF000000;
    uint32_t mHighlightFillColor = 0xFF000000;
    uint32_t mOutlineColor = 0xFF000000;
    uint32_t mLineHeight = 1;
    uint32_t mMaximumText = 0xFFFFFFFF;
    uint32_t mMaximumGlyphs = 0;
    uint32_t mCaretPeriod = 1000;
    bool mCaretShown = false;
    uint32_t mSoundIDs[4] = {};
    cKJAutoRefCount<cIVXClipboardManager> mClipboard;
    cKJAutoRefCount<cIVXBuffer> mScrollBarImageV;
    cKJAutoRefCount<cIVXBuffer> mScrollBarImageH;
    cKJRect mScrollBarStripV;
    cKJRect mScrollBarStripH;
    cKJAutoRefCount<cIVXWinScrollbar> mSliderV;
    cKJAutoRefCount<cIVXWinScrollbar> mSliderH;
    cKJAutoRefCount<cIVXWinScrollbar2> mTemplateV;
    cKJAutoRefCount<cIVXWinScrollbar2> mTemplateH;
    cKJAutoRefCount<cIVXWinScrollbar2> mShownV;
    cKJAutoRefCount<cIVXWinScrollbar2> mShownH;
    bool mPrefixKnown = false;
    uint32_t mPrefixStart = 0;
    uint32_t mPrefixLength = 0;
    int32_t mPrefixWidth = 0;
    cKJCallbackTimer mCaretTimer;
    cKJCallbackTimer mScrollTimer;
    std::vector<uint32_t> mOldLineStarts;
    cKJTimer mDoubleClickTimer;
    bool mDoubleClickRunning = false;
};

// The window library's creation function for the class id: an editor with kDefaultStyle.
cIVXUnknown* VXCOM_CreatecVXWinTextEdit();
