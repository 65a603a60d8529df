#pragma once

#include <cstdint>
#include <list>

#include "draw/KJColor.h"
#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;
class cIVXWinTextEdit;

// The combo box's interface: a one-line text field with a drop-down button over an ordered list of
// entries (a text and a 32-bit id each). Colours are kept packed (0xAARRGGBB); 0xDEADBEEF marks an unset
// colour. The font-colour and named colour operations take and give native colours of the window's
// buffer. Indices outside the entries are refused with false and change nothing.
class cIVXWinCombo : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x412CE496;

    enum tColorIndex : int32_t {
        kComboColorText = 0,
        kComboColorTextDisabled = 1,
        kComboColorTextHilited = 2,
        kComboColorHighlight = 3,
        kComboColorOutline = 4,
        kComboColorButton = 5,
    };

    // The only combo flag with an effect: the list is as wide as the widest entry, within the main window.
    static constexpr uint32_t kComboFlagAutoWidth = 0x1;
    // A command to the notification target: data 2 the combo box's id, data 3 0.
    static constexpr uint32_t kComboMsgChanged = 0xE8711255;
    // The window ids of the text field child and of the drop-down list.
    static constexpr uint32_t kComboTextFieldID = 0x53430D98;
    static constexpr uint32_t kComboListID = 0x53430D99;

    virtual cIVXWin* AsIVXWin() = 0;
    // Both give the text field, made on demand, null when it cannot be made; no reference added.
    virtual cIVXWinTextEdit* GetLineInput() = 0;
    virtual cIVXWinTextEdit* GetTextEdit() = 0;
    virtual void SetFlag(int32_t mask) = 0;
    virtual void SetFlags(int32_t flags) = 0;
    virtual void ClearFlag(int32_t mask) = 0;
    virtual bool IsFlagSet(int32_t mask) = 0;
    virtual int32_t GetFlags() = 0;
    // The combo box holds a reference and hands the font to the text field and to the list.
    virtual void SetFont(cIVXFont* font) = 0;
    // False when no style is set.
    virtual bool GetFontStyle(uint32_t& style) = 0;
    virtual bool SetFontStyle(uint32_t style) = 0;
    // False for an index outside 0..5.
    virtual bool SetColor(tColorIndex index, cKJColor color) = 0;
    // False when the colour is unset or the index is outside 0..5.
    virtual bool GetColor(tColorIndex index, cKJColor& color) = 0;
    virtual bool ClearColor(tColorIndex index) = 0;
    virtual bool GetEditable() = 0;
    virtual bool SetEditable(bool editable) = 0;
    // The first entry with exactly the text.
    virtual bool RemoveString(const cIVXString& text) = 0;
    virtual bool RemoveString(int32_t index) = 0;
    // A count past the end is cut to the entries left.
    virtual bool RemoveStrings(int32_t first, uint32_t count) = 0;
    // Leaves no selection; the text field keeps its text.
    virtual bool RemoveAllStrings() = 0;
    // Index 0 inserts first, -2 or an index at or past the count appends; other negative indices fail.
    virtual bool InsertString(const cIVXString& text, int32_t index, uint32_t id) = 0;
    // Shows the entry's text, trimmed, in the text field; with notify sends kComboMsgChanged, changed or not.
    virtual bool SetSelection(int32_t index, bool notify) = 0;
    virtual int32_t GetSelection() = 0;
    virtual bool GetSelection(int32_t& index, cIVXString& text) = 0;
    virtual bool GetStringFromIndex(int32_t index, cIVXString& text) = 0;
    virtual bool GetStringFromIndex(int32_t index, cIVXString& text, uint32_t& id) = 0;
    // Case-sensitive.
    virtual bool GetIndexFromString(int32_t& index, const cIVXString& text) = 0;
    virtual bool GetIndexFromID(int32_t& index, uint32_t id) = 0;
    virtual bool GetCount(uint32_t& count) = 0;
    // Four frames side by side (disabled, normal, open, unused); null strip: the whole image. The combo box
    // holds a reference.
    virtual bool SetComboDownArrow(cIVXBuffer* image, const cKJRect* strip) = 0;
    virtual bool GetComboDownArrow(cIVXBuffer*& image, cKJRect& strip) = 0;
    virtual bool SetComboDownColor(uint32_t native) = 0;
    virtual bool GetComboDownColor(uint32_t& native) = 0;
    virtual bool SetBtnGutter(int8_t gutter) = 0;
    virtual bool GetBtnGutter(int8_t& gutter) = 0;
    virtual bool SetTextGutters(int8_t x, int8_t y) = 0;
    virtual bool GetTextGutters(int8_t& x, int8_t& y) = 0;
    // Left and top: the minimum width and height; right and bottom: the maximum.
    virtual bool GetMinMaxInfo(cKJRect& info) = 0;
    virtual bool SetFontColor(tColorIndex index, uint32_t native) = 0;
    virtual uint32_t GetFontColor(tColorIndex index) = 0;
    virtual bool GetFontColor(tColorIndex index, uint32_t& native) = 0;
    virtual bool ClearFontColor(tColorIndex index) = 0;
    virtual bool SetHighlightColor(uint32_t native) = 0;
    virtual bool GetHighlightColor(uint32_t& native) = 0;
    // Clamped to [0, 1] (NaN as 0) and kept as the top byte of the highlight colour.
    virtual bool SetHighlightFillAlpha(float alpha) = 0;
    virtual bool GetHighlightFillAlpha(float& alpha) = 0;
    virtual bool SetDropDownOutlineColor(uint32_t native) = 0;
    virtual bool GetDropDownOutlineColor(uint32_t& native) = 0;

protected:
    ~cIVXWinCombo() = default;
};

// The combo box (see cIVXWinCombo). The text field is a text editor child with the id kComboTextFieldID,
// found again by id; the button is drawn from the image strip or as a raised face. Pressing the button (or
// Alt+Down) runs a drop-mode list box under the combo box as a modal window; Up and Down step the selection.
// Main thread only.
class cVXWinCombo : public cVXWin, public cIVXWinCombo {
public:
    static constexpr uint32_t kCLSID = 0x0000059B;
    static constexpr uint32_t kUnsetColor = 0xDEADBEEF;
    static constexpr uint32_t kColorCount = 6;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;

    struct cListEntry {
        cKJString text;
        uint32_t id = 0;
    };

    explicit cVXWinCombo(bool editable);
    ~cVXWinCombo() override;
    // An editable combo box for the class table.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }

    // cVXWin.
    bool DoMessage(cVXMessage& message) override;
    // False without a font (none set and none from the control factory).
    bool Init() override;
    bool Shutdown() override;
    // Never smaller than GetMinMaxInfo's minimum.
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    // Refuses (0) any change of kWinFlagEnabled while the list is open.
    uint32_t SetFlag(uint32_t flags, bool on) override;
    bool VXPaint() override;
    bool SetFillColor(uint32_t native) override;
    using cVXWin::SetFillColor;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;

    // cIVXWinCombo.
    cIVXWin* AsIVXWin() override { return this; }
    cIVXWinTextEdit* GetLineInput() override { return GetTextEdit(); }
    cIVXWinTextEdit* GetTextEdit() override;
    void SetFlag(int32_t mask) override;
    void SetFlags(int32_t flags) override;
    void ClearFlag(int32_t mask) override;
    bool IsFlagSet(int32_t mask) override { return (mComboFlags & uint32_t(mask)) != 0; }
    int32_t GetFlags() override { return int32_t(mComboFlags); }
    void SetFont(cIVXFont* font) override;
    bool GetFontStyle(uint32_t& style) override;
    bool SetFontStyle(uint32_t style) override;
    bool SetColor(tColorIndex index, cKJColor color) override;
    bool GetColor(tColorIndex index, cKJColor& color) override;
    bool ClearColor(tColorIndex index) override { return SetColor(index, cKJColor(kUnsetColor)); }
    bool GetEditable() override { return mEditable; }
    bool SetEditable(bool editable) override;
    bool RemoveString(const cIVXString& text) override;
    bool RemoveString(int32_t index) override;
    bool RemoveStrings(int32_t first, uint32_t count) override;
    bool RemoveAllStrings() override;
    bool InsertString(const cIVXString& text, int32_t index, uint32_t id) override;
    bool SetSelection(int32_t index, bool notify) override;
    int32_t GetSelection() override { return mSelection; }
    bool GetSelection(int32_t& index, cIVXString& text) override;
    bool GetStringFromIndex(int32_t index, cIVXString& text) override;
    bool GetStringFromIndex(int32_t index, cIVXString& text, uint32_t& id) override;
    bool GetIndexFromString(int32_t& index, const cIVXString& text) override;
    bool GetIndexFromID(int32_t& index, uint32_t id) override;
    bool GetCount(uint32_t& count) override;
    bool SetComboDownArrow(cIVXBuffer* image, const cKJRect* strip) override;
    bool GetComboDownArrow(cIVXBuffer*& image, cKJRect& strip) override;
    bool SetComboDownColor(uint32_t native) override { return SetFontColor(kComboColorButton, native); }
    bool GetComboDownColor(uint32_t& native) override { return GetFontColor(kComboColorButton, native); }
    bool SetBtnGutter(int8_t gutter) override;
    bool GetBtnGutter(int8_t& gutter) override;
    bool SetTextGutters(int8_t x, int8_t y) override;
    bool GetTextGutters(int8_t& x, int8_t& y) override;
    bool GetMinMaxInfo(cKJRect& info) override;
    bool SetFontColor(tColorIndex index, uint32_t native) override;
    uint32_t GetFontColor(tColorIndex index) override;
    bool GetFontColor(tColorIndex index, uint32_t& native) override;
    bool ClearFontColor(tColorIndex index) override { return ClearColor(index); }
    bool SetHighlightColor(uint32_t native) override { return SetFontColor(kComboColorHighlight, native); }
    bool GetHighlightColor(uint32_t& native) override { return GetFontColor(kComboColorHighlight, native); }
    bool SetHighlightFillAlpha(float alpha) override;
    bool GetHighlightFillAlpha(float& alpha) override;
    bool SetDropDownOutlineColor(uint32_t native) override {
        return SetFontColor(kComboColorOutline, native);
    }
    bool GetDropDownOutlineColor(uint32_t& native) override {
        return GetFontColor(kComboColorOutline, native);
    }

    // Read-only views for callers that draw or inspect the combo box.
    cIVXFont* GetFont() const { return mFont; }
    bool IsListOpen() const { return mListOpen; }
    // The left edge, in the image, of the button frame drawn now.
    int32_t GetFrameLeft() const { return mFrameLeft; }
    cKJRect GetButtonArea() const {
        return {mButtonX, mButtonY, mButtonX + mButtonWidth, mButtonY + mButtonHeight};
    }
    // Opens the list and runs it until a choice or a cancel; false when it is open already or cannot be made.
    bool do_drop_down();

private:
    cIVXWinTextEdit* get_text_edit();
    bool create_text_edit();
    const cListEntry* get_entry_from_index(int32_t index) const;
    bool layout(int32_t width, int32_t height);
    bool send_combo_changed_msg();
    // The entry's text, trimmed, as the text field's text.
    void show_entry(const cListEntry& entry);

    uint32_t mComboFlags = 0;
    std::list<cListEntry> mEntries;
    int32_t mSelection = -1;
    bool mListOpen = false;
    int32_t mEntryCount = 0;
    uint32_t mFontStyle = 0;
    cKJAutoRefCount<cIVXFont> mFont;
    uint32_t mColors[kColorCount] = {};
    bool mEditable = true;
    cKJAutoRefCount<cIVXBuffer> mButtonImage;
    int32_t mStripLeft = 0;
    int32_t mStripTop = 0;
    int32_t mButtonWidth = 16;
    int32_t mButtonHeight = 8;
    int32_t mButtonX = 0;
    int32_t mButtonY = 0;
    int32_t mFrameLeft = 0;
    int8_t mButtonGutter = 1;
    int8_t mTextGutterX = 3;
    int8_t mTextGutterY = 0;
    bool mWidthsStale = false;
    int32_t mWidestEntry = 0;
};

// The window library's creation function for the class id: an editable combo box.
cIVXUnknown* VXCOM_CreatecVXWinCombo();
