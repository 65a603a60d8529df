#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

class cIVXFont;

// The one-line text entry: bytes in the framework code page with a caret, a selection between an anchor
// and an end (the end may lie left of the anchor), the first byte shown (the view start) and an optional
// limit in bytes. It draws its fill, the visible part of the text, the selection, a caret while focused
// and editable, and one of three outlines; it edits with typed bytes and editing keys, selects with the
// mouse, sends kLineInputMsgChanged for every change of its text and kLineInputMsgCompleted for Return to
// its notification target (sent, so the receiver runs inside the edit), and plays a sound when it refuses
// a byte. Offsets are byte offsets that stay within the text and, as far as its own editing goes, on
// character starts; the limit never splits a character. Tab and Escape go on to the notification target.
// Main thread only.
class cVXWinLineInput : public cVXWin, public cIVXWinLineInput {
public:
    static constexpr uint32_t kCLSID = 0x21335C5A;
    // The colour slot of a colour never set.
    static constexpr uint32_t kUnsetColor = 0xDEADBEEF;
    // No limit on the text's length.
    static constexpr uint32_t kNoLimit = 0xFFFFFFFF;

    // The sound slots: invalid character, limit and one played only when asked for.
    static constexpr int32_t kSoundCount = 3;

    explicit cVXWinLineInput(bool editable);
    ~cVXWinLineInput() override;

    // A new editable line input for the class table.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    // Raises the size to the minimum of GetMinMaxInfo.
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    uint32_t SetFlag(uint32_t flags, bool on) override;
    bool VXPaint() override;
    bool VXOnCharacter(char character) override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnSetFocus(cIVXWin* previous) override;
    bool VXOnKillFocus(cIVXWin* next) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

    cIVXWin* AsIVXWin() override { return this; }
    // Holds a reference to the font (null allowed); the font height follows it. No redraw.
    bool SetFont(cIVXFont* font) override;
    bool SetFontColor(uint32_t native) override { return SetFontColor(kLineInputColorNormal, native); }
    bool SetFontColor(tFontColorIdx index, uint32_t native) override;
    // False for an unset colour.
    bool GetFontColor(tFontColorIdx index, uint32_t& native) const override;
    bool ClearFontColor(tFontColorIdx index) override { return SetFontColor(index, kUnsetColor); }
    bool SetFilled(bool filled) override;
    bool IsFilled() const override { return mFilled; }
    bool SetOutlineType(tOutlineType type) override;
    bool GetOutlineType(tOutlineType& type) const override;
    bool SetOutlineColor(tOutlineColorIdx index, uint32_t native) override;
    bool GetOutlineColor(tOutlineColorIdx index, uint32_t& native) const override;
    bool SetOutline(bool on) override;
    bool SetOutlineColor(uint32_t native) override {
        return SetOutlineColor(kLineInputOutlineColorTopLeft, native);
    }
    bool SetHighlightFillColor(uint32_t native) override;
    bool GetHighlightFillColor(uint32_t& native) const override;
    // Stored within [0, 1]; only 1 fills the selection, any other alpha shows it by its text colour alone.
    bool SetHighlightFillAlpha(float alpha) override;
    bool GetHighlightFillAlpha(float& alpha) const override;
    uint32_t GetText(cIVXString& text) const override;
    // Replaces the text, cut to the limit in whole characters, puts caret and selection at 0 and notifies
    // once (a SetText made by the receiver of that notification does not notify again). Null empties.
    bool SetText(const cIVXString& text) override { return SetText(&text); }
    bool SetText(const cIVXString* text) override;
    bool SetText(char* text) override;
    // Caret, anchor and end at the offset, clamped to the text. No redraw, no scrolling.
    bool SetCursorLoc(uint32_t offset) override;
    bool GetCursorLoc(uint32_t& offset) const override;
    bool IsEditable() const override { return mEditable; }
    bool SetEditable(bool editable) override;
    // The current text is not cut.
    bool SetCharacterLimit(uint32_t limit) override;
    bool GetCharacterLimit(uint32_t& limit) const override;
    // Anchor at the start, end and caret at start + count, both clamped to the text.
    bool SetSelection(uint32_t start, uint32_t count) override;
    // Start is the anchor; count is end − anchor modulo 2^32 (a leftward selection gives its negative).
    bool GetSelection(uint32_t& start, uint32_t& count) const override;
    bool SetGutters(int8_t left, int8_t top, int8_t right, int8_t bottom) override;
    bool GetGutters(int8_t& left, int8_t& top, int8_t& right, int8_t& bottom) const override;
    // Minimum width and height in left and top, 0x7FFFFFFF in right and bottom.
    bool GetMinMaxInfo(cKJRect& minMax) override;
    // False for an index outside 0..2; sound id 0 is silence.
    bool SetSoundID(int32_t index, int32_t soundId) override;
    // Plays the sound of the index through the sound service in the text category; false for an index
    // outside 0..2, a sound id of 0, no sound service, or a sound the service did not play.
    bool VXPlaySound(int32_t index) override;

    // Reading the state, for the window's owners and tests.
    uint32_t GetViewStart() const { return mViewStart; }
    uint32_t GetSelectionAnchor() const { return mSelectionAnchor; }
    uint32_t GetSelectionEnd() const { return mSelectionEnd; }
    int32_t GetFontHeight() const { return mFontHeight; }
    cIVXFont* GetFont() const { return mFont; }

    // The offset nearest to x (window coordinates): the view start left of the text box, the text's
    // length right of the text, ties to the left.
    uint32_t FindTextIndexFromCursorLocation(int32_t x);
    // Moves the view start so that the caret shows; always true.
    bool UpdateViewLocation();

protected:
    // Puts the byte before the offset and notifies; false at the limit, with the limit sound.
    bool InsertChar(char byte, uint32_t position);
    // Removes up to `count` bytes from the one-based position (1 is the first byte) and notifies; false for
    // position 0, a position beyond the text or a count of 0.
    bool DeleteChar(uint32_t position, uint32_t count);

private:
    bool has_selection() const { return mSelectionAnchor != mSelectionEnd; }
    uint32_t selection_low() const;
    uint32_t selection_high() const;
    uint32_t length() const { return mText.Strlen(); }
    // The start of the character that holds the offset (the offset itself when it starts one).
    uint32_t character_start(uint32_t offset) const;
    int32_t text_width(uint32_t start, uint32_t count);
    void collapse_at(uint32_t offset);
    // Keeps every offset within the text after a notification's receiver changed it.
    void clamp_offsets();
    void set_text_cursor();

    bool draw_text(int32_t x, int32_t y, uint32_t start, uint32_t count, tFontColorIdx colorIndex);
    void paint_outline();
    void send_line_input_changed_msg();
    void send_line_input_completed_msg();
    bool delete_selection();
    bool key_backspace();
    bool key_move(uint32_t key, bool shift);

    int32_t mCodePage = 0;
    uint32_t mCaret = 0;
    uint32_t mSelectionAnchor = 0;
    uint32_t mSelectionEnd = 0;
    uint32_t mViewStart = 0;
    cKJString mText;
    bool mChangedGuard = false;
    cKJAutoRefCount<cIVXFont> mFont;
    int32_t mFontHeight = 1;
    uint32_t mFontColors[3] = {0, 0, 0xFFFFFFFF};
    tOutlineType mOutlineType = kLineInputOutlineFlat;
    uint32_t mOutlineColors[4] = {0, 0, 0, 0};
    uint32_t mHighlightFillColor = kUnsetColor;
    float mHighlightFillAlpha = 1.0f;
    bool mFilled = true;
    bool mEditable = true;
    uint32_t mCharacterLimit = kNoLimit;
    int8_t mGutters[4] = {2, 0, 2, 0};
    uint32_t mSoundIds[kSoundCount] = {0, 0, 0};
    // Continuation bytes still to drop of a character whose lead byte the limit refused.
    uint32_t mRefusedContinuations = 0;
};
