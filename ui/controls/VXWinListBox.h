#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "system/KJTimer.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;

// The list box (see cIVXWinListBox). An ordinary list box holds the mouse capture from a press to its
// release, selects with the mouse and the keys and reports selection changes and double clicks (Return
// too) to its notification target, sent or, with use post, posted. In drop mode it is a combo box's pop-up
// list run as a modal window: Init fits it to its entries and takes the capture for good, the entry under
// the pointer follows the mouse without notifying, and a click, Return or Escape ends the modal loop with
// the chosen index or -1. The vertical scroll bar is a child with the id kListBoxScrollBarID, found again by
// id; every paint takes the top line from it, so dragging it scrolls the list. Entries live in a vector, so
// an index reaches its entry at once. Without the control factory there is no default font, colour, frame
// image or scroll bar, and no double click. Main thread only.
class cVXWinListBox : public cVXWin, public cIVXWinListBox {
public:
    static constexpr uint32_t kCLSID = 0x00000598;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;
    static constexpr uint32_t kUnsetColor = 0xDEADBEEF;
    static constexpr uint32_t kColorCount = 6;
    static constexpr uint32_t kScrollBarWidth = 16;
    // Posted to itself after appending; its only effect is the scroll bar's update.
    static constexpr uint32_t kMsgSyncScrollBar = 0x08710E11;

    struct cListEntry {
        cKJString text;
        uint32_t id = 0;
    };

    explicit cVXWinListBox(bool drop);
    ~cVXWinListBox() override;

    // A list box outside drop mode for the class table, as its list-box interface.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    // Brings a scroll bar left behind by appending up to date, then dispatches.
    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    uint32_t SetFlag(uint32_t flags, bool on) override;
    bool VXPaint() override;

    cIVXWin* AsIVXWin() override { return this; }
    bool RemoveString(const cIVXString& text) override;
    bool RemoveString(int32_t index, uint32_t count) override;
    bool RemoveAllStrings() override;
    bool InsertString(const cIVXString& text, int32_t index, uint32_t id) override;
    bool ModifyString(const cIVXString& text, int32_t index) override;
    bool ModifyString(const cIVXString& text, int32_t index, uint32_t id) override;
    bool ResizeWindowForExactLineHeights() override;
    bool SetSelection(int32_t index, bool notify) override;
    bool SetSelectionByID(uint32_t id, bool notify) override;
    int32_t GetSelection() const override { return mSelection; }
    uint32_t GetSelectionID() const override;
    bool SetShouldSort() override;
    bool GetShouldSort() const override { return mSort; }
    bool Sort() override;
    bool SetDrop(bool drop) override;
    bool GetDrop() const override { return mDrop; }
    int32_t GetTextArea(cKJRect& area) const override;
    bool MoveLineUp() override;
    bool MoveLineDown() override;
    bool ScrollToStart() override;
    bool ScrollToEnd() override;
    bool ScrollPageUp() override;
    bool ScrollPageDown() override;
    bool IsIndexInView(int32_t index) const override;
    bool PutIndexInView(int32_t index) override;
    bool ScrollToFirstLetter(char letter) override;
    bool SetIndexOfTopLine(int32_t index) override;
    int32_t GetLineCount() const override { return int32_t(mEntries.size()); }
    int32_t GetLineHeight() const override { return mLineHeight; }
    int32_t GetVisibleLines() const override { return mVisibleLines; }
    int32_t GetIndexOfTopLine() const override { return mTopIndex; }
    int32_t GetItemIndexFromCursorPosition(int32_t x, int32_t y, bool clamp) const override;
    bool EnableScrollBar(bool vertical, bool horizontal) override;
    bool AreScrollBarsEnabled(bool& vertical, bool& horizontal) const override;
    bool SetLineItemBackgroundBuffer(cIVXBuffer* image) override;
    bool SetFontStyle(uint32_t style) override;
    bool GetFontStyle(uint32_t& style) override;
    bool SetFont(cIVXFont* font) override;
    bool SetFontColor(tFontColorIdx index, uint32_t native) override;
    bool GetFontColor(tFontColorIdx index, uint32_t& native) override;
    bool ClearFontColor(tFontColorIdx index) override { return ClearColor(index); }
    bool SetHighlightDrawFlag(bool draw) override;
    bool GetHighlightDrawFlag() const override { return mHighlightDraw; }
    bool SetHighlightFillAlpha(float alpha) override;
    bool ResizeBoxToFitContents() override;
    bool ResizeBoxToFitContentsHorizontal() override;
    bool GetStringFromIndex(int32_t index, cIVXString& text, uint32_t* id) const override;
    bool GetIndexFromString(int32_t& index, const cIVXString& text) const override;
    bool SetOutlineDrawing(bool on) override;
    bool GetOutlineDrawing() const override { return mFlatOutline; }
    bool SetDrawSunkenRect(bool on) override;
    bool GetDrawSunkenRect() const override { return mSunkenOutline; }
    bool SetScrollbarGutters(int8_t gutter, int8_t second) override;
    bool GetScrollbarGutters(int8_t& gutter, int8_t& second) const override;
    bool SetTextGutters(int8_t horizontal, int8_t vertical) override;
    bool GetTextGutters(int8_t& horizontal, int8_t& vertical) const override;
    bool SetMinimumLineHeight(uint8_t height) override;
    bool SetScrollBarImageVertical(cIVXBuffer* image, const cKJRect& strip) override;
    bool SetScrollBarImageHorizontal(cIVXBuffer*, const cKJRect&) override { return false; }
    bool SetUsePostMsg(bool post) override;
    bool GetUsePostMsg() const override { return mUsePost; }
    bool SetColor(tFontColorIdx index, cKJColor color) override;
    bool GetColor(tFontColorIdx index, cKJColor& color) override;
    bool ClearColor(tFontColorIdx index) override { return SetColor(index, cKJColor(kUnsetColor)); }
    bool SetHighlightColor(uint32_t native) override;
    bool GetHighlightColor(uint32_t& native) const override;
    bool SetOutlineColors(uint32_t topLeft, uint32_t bottomRight) override;
    bool GetOutlineColors(uint32_t& topLeft, uint32_t& bottomRight) const override;

    // Typed characters, which the owner may hand on: outside a held capture they select by first letter.
    // Always false.
    virtual bool VXCharacter(uint32_t character);
    // The frame image of a drop list; the list box holds a reference.
    virtual bool SetPopupBackgroundBuffer(cIVXBuffer* image);
    virtual bool GetStringFromIndex(int32_t index, cKJString& text) const;
    virtual bool GetIndexFromString(int32_t& index, const cKJString& text) const;
    virtual bool RemoveString(const cKJString& text);
    virtual void CalculateAllMetrics();
    // The entry, or null outside the list; borrowed until the list changes.
    virtual const cListEntry* GetEntryAtIndex(int32_t index) const;
    // Index 0 is the front; a negative index or one at or beyond the count appends.
    virtual bool InsertEntryAtIndex(int32_t index, const cListEntry& entry);
    virtual void SetScrollBarValue();
    virtual void SetScrollBarSizes();
    virtual bool AddScrollBar(bool vertical, bool horizontal);
    virtual bool RemoveScrollBar(bool vertical, bool horizontal);
    virtual bool emit_selection_changed_msg();
    virtual bool emit_dblclick_msg();
    // Drop mode only: ends the modal loop showing the list with `result`; false outside drop mode.
    virtual bool end_dialog(int32_t result);
    virtual bool send_selection_changed_msg() { return emit_selection_changed_msg(); }
    virtual bool send_dblclick_msg() { return emit_dblclick_msg(); }

    // The scroll-bar children, borrowed, or null. The vertical one is brought up to date first.
    cIVXWinScrollbar* get_scrollbar_v() const;
    cIVXWinScrollbar* get_scrollbar_h() const;

    float GetHighlightFillAlpha() const { return mHighlightAlpha; }
    bool GetFitVertically() const { return mFitVertically; }
    bool GetFitHorizontally() const { return mFitHorizontally; }
    cIVXFont* GetFont() const { return mFont; }
    cIVXBuffer* GetPopupBackgroundBuffer() const { return mPopupBackground; }
    bool IsScrollBarTracking() const { return mScrollBarTracking; }

protected:
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

private:
    cIVXWinScrollbar* find_scrollbar(uint32_t id) const;
    // Appending leaves the scroll bar's range and value to the next paint, message or look-up.
    void sync_scrollbar() const;
    // Drop mode: the box follows its entries in the directions asked for before.
    void refit();
    void redraw() { InvalidateSelfAndParents(); }
    bool notify(uint32_t command);
    // The point in the scroll bar's coordinates, and whether it lies inside it.
    bool point_in_scrollbar(cIVXWinScrollbar* scrollbar, int32_t& x, int32_t& y);
    bool forward_to_scrollbar(cIVXWinScrollbar* scrollbar, uint32_t type, int32_t x, int32_t y,
                              uint32_t flags, bool track);
    bool drop_mouse_down(int32_t x, int32_t y, uint32_t flags);
    bool drop_mouse_up(int32_t x, int32_t y, uint32_t flags);
    bool drop_mouse_move(int32_t x, int32_t y, uint32_t flags);
    void release_double_click();
    bool set_held_buffer(cKJAutoRefCount<cIVXBuffer>& holder, cIVXBuffer* image);
    uint32_t packed_to_native(uint32_t packed) const;

    std::vector<cListEntry> mEntries;
    cKJAutoRefCount<cIVXFont> mFont;
    uint32_t mFontStyle = 0;
    cKJColor mColors[kColorCount];
    float mHighlightAlpha = 1.0f;
    bool mHighlightDraw = true;
    int32_t mSelection = -1;
    int32_t mVisibleLines = 0;
    int32_t mTopIndex = 0;
    int32_t mLineHeight = 10;
    uint8_t mMinimumLineHeight = 0;
    bool mSort = false;
    bool mFlatOutline = false;
    bool mSunkenOutline = false;
    bool mDrop;
    bool mFitVertically = true;
    bool mFitHorizontally = false;
    cKJAutoRefCount<cIVXBuffer> mPopupBackground;
    cKJAutoRefCount<cIVXBuffer> mLineItemBackground;
    bool mDoubleClickPending = false;
    int32_t mLastClickedIndex = -1;
    int8_t mScrollBarGutter = 3;
    int8_t mSecondScrollBarGutter = 0;
    int8_t mTextGutterHorizontal = 3;
    int8_t mTextGutterVertical = 1;
    bool mVerticalScrollBarEnabled = true;
    bool mHorizontalScrollBarEnabled = false;
    cKJAutoRefCount<cIVXBuffer> mVerticalScrollBarImage;
    cKJRect mVerticalScrollBarStrip;
    cKJAutoRefCount<cIVXBuffer> mHorizontalScrollBarImage;
    cKJTimer mClickTimer{cKJTimer::kMilliseconds};
    bool mUsePost = false;
    bool mScrollBarTracking = false;
    mutable bool mScrollBarValueStale = false;
};
