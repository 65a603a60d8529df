#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/library/VXWinIMEServer.h"
#include "ui/core/library/internal/VXWinIMEWindowLink.h"

class cIVXFont;
class cIVXString;

// The composition window: shows the string being composed over the insertion point of the focused text
// edit. Colours and the font come from that text edit; fonts and windows returned are borrowed.
class cIVXWinIMEComposition : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2AC44A90;
    // Switches the text edit's outline (its flag 0x10).
    static constexpr uint32_t kIMECompositionFlagOutline = 0x1;

    virtual cIVXWin* AsIVXWin() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIVXFont* GetFont() = 0;
    virtual bool SetFont(cIVXFont* font) = 0;
    // Indices 0 to 7 are the text edit's font colours (native values); others answer false.
    virtual bool GetCompositionFontColor(int32_t index, uint32_t& native) = 0;
    virtual bool SetCompositionFontColor(int32_t index, uint32_t native) = 0;
    virtual bool GetCaretColor(uint32_t& native) = 0;
    virtual bool SetCaretColor(uint32_t native) = 0;
    virtual uint32_t GetCaretPeriod() = 0;
    virtual bool SetCaretPeriod(uint32_t milliseconds) = 0;
    virtual bool GetOutlineUse(bool& use, uint32_t& native) = 0;
    virtual bool SetOutlineUse(bool use, uint32_t native) = 0;
    virtual uint32_t GetTextGutterX() = 0;
    virtual bool SetTextGutterX(uint32_t pixels) = 0;
    virtual uint32_t GetTextGutterY() = 0;
    virtual bool SetTextGutterY(uint32_t pixels) = 0;
    virtual bool ResizeWindowForExactLineHeights() = 0;
    // The window's text in the framework's 8-bit encoding.
    virtual const char* GetText() = 0;
    virtual uint32_t GetTextLength() = 0;
    virtual bool GetText(cIVXString& text) = 0;
    virtual bool GetText(char* buffer, uint32_t& length) = 0;
    // Nothing when any of the bits is already set.
    virtual bool SetCompositionFlag(uint32_t bits) = 0;
    virtual bool SetCompositionFlags(uint32_t flags) = 0;
    virtual bool ClearCompositionFlag(uint32_t bits) = 0;
    // Whether any of the bits is set.
    virtual bool IsCompositionFlagSet(uint32_t bits) = 0;
    virtual uint32_t GetCompositionFlags() = 0;

protected:
    virtual ~cIVXWinIMEComposition() = default;
};

// The composition window, a one-line text edit. Between Init and Shutdown it holds the window that had
// the focus at Init (and its text-edit interface), the mouse capture and its registration for the
// composition string, caret and result messages. Typed characters it receives go on to the held focus
// window. Main thread only.
class cVXWinIMEComposition : public cIVXWinIMEComposition, public cVXWinTextEdit {
public:
    static constexpr uint32_t kCLSID = 0x2AC45170;
    static constexpr uint32_t kIMECompositionWinID = 0x0AC57ECE;

    // A new window as its composition interface, with no reference yet.
    static cIVXUnknown* CreateNewObject();

    cVXWinIMEComposition();
    ~cVXWinIMEComposition() override;

    // kIID gives the composition interface; every other id goes to the text edit.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWinTextEdit::AddRef(); }
    uint32_t Release() override { return cVXWinTextEdit::Release(); }
    cIVXWin* AsIVXWin() override { return static_cast<cVXWinTextEdit*>(this); }

    // Once; true.
    bool Init() override;
    bool Shutdown() override;
    cIVXFont* GetFont() override { return cVXWinTextEdit::GetFont(); }
    bool SetFont(cIVXFont* font) override { return cVXWinTextEdit::SetFont(font); }
    bool GetCompositionFontColor(int32_t index, uint32_t& native) override;
    bool SetCompositionFontColor(int32_t index, uint32_t native) override;
    bool GetCaretColor(uint32_t& native) override { return cVXWinTextEdit::GetCaretColor(native); }
    bool SetCaretColor(uint32_t native) override { return cVXWinTextEdit::SetCaretColor(native); }
    uint32_t GetCaretPeriod() override { return cVXWinTextEdit::GetCaretPeriod(); }
    bool SetCaretPeriod(uint32_t milliseconds) override {
        return cVXWinTextEdit::SetCaretPeriod(milliseconds);
    }
    bool GetOutlineUse(bool& use, uint32_t& native) override {
        return cVXWinTextEdit::GetOutlineUse(use, native);
    }
    bool SetOutlineUse(bool use, uint32_t native) override {
        return cVXWinTextEdit::SetOutlineUse(use, native);
    }
    uint32_t GetTextGutterX() override { return cVXWinTextEdit::GetTextGutterX(); }
    bool SetTextGutterX(uint32_t pixels) override { return cVXWinTextEdit::SetTextGutterX(pixels); }
    uint32_t GetTextGutterY() override { return cVXWinTextEdit::GetTextGutterY(); }
    bool SetTextGutterY(uint32_t pixels) override { return cVXWinTextEdit::SetTextGutterY(pixels); }
    bool ResizeWindowForExactLineHeights() override {
        return cVXWinTextEdit::ResizeWindowForExactLineHeights();
    }
    const char* GetText() override { return cVXWinTextEdit::GetText(); }
    uint32_t GetTextLength() override { return cVXWinTextEdit::GetTextLength(); }
    bool GetText(cIVXString& text) override { return cVXWinTextEdit::GetText(text); }
    bool GetText(char* buffer, uint32_t& length) override { return cVXWinTextEdit::GetText(buffer, length); }
    bool SetCompositionFlag(uint32_t bits) override;
    bool SetCompositionFlags(uint32_t flags) override;
    bool ClearCompositionFlag(uint32_t bits) override;
    bool IsCompositionFlagSet(uint32_t bits) override { return (mCompositionFlags & bits) != 0; }
    uint32_t GetCompositionFlags() override { return mCompositionFlags; }

    // Characters go to the held focus window; the composition messages update the window; then the plain
    // window's handling (not the text edit's) gives the answer.
    bool DoMessage(cVXMessage& message) override;
    // The text edit's picture, then one line under each character marked 1 or 3 and two under those marked
    // 2; nothing more for Korean input.
    bool VXPaint() override;
    // Over the focused text edit's insertion point, at (2, 2) of a focus window that is no text edit, or
    // at (2, 2) without one; then the height of whole lines (2 more except for Korean input).
    virtual bool SetWindowPosition();
    virtual bool SetWindowColors();
    // The record's text (converted into the framework's encoding) and attributes, then its caret. Nothing
    // for a null record.
    virtual bool SetCompositionString(const cVXIMECompositionStringData* record);
    // The insertion point after as many UTF-16 code units as the record's caret, on a character boundary
    // and never past the text.
    virtual bool SetCompositionCaretPosition(const cVXIMECompositionStringData* record);

    // Read-only views for tests and the proxy.
    const std::vector<uint8_t>& GetAttributes() const { return mAttributes; }
    uint32_t GetLanguage() const { return mLanguage; }
    uint32_t GetAttributeColor(uint32_t attribute) const {
        return attribute < 4 ? mAttributeColors[attribute] : 0;
    }
    cIVXWin* GetFocusWindow() const { return mLink.FocusWindow(); }

private:
    // The messages the window registers for between Init and Shutdown.
    static constexpr uint32_t kMessages[] = {kMsgIMECompositionString, kMsgIMECompositionCaret,
                                             kMsgIMECompositionResult};

    uint32_t mCompositionFlags = 0;
    vx::ime::cWindowLink mLink;
    cKJAutoRefCount<cIVXWinTextEdit> mFocusTextEdit;
    uint32_t mLanguage = 0;
    std::vector<uint8_t> mAttributes;
    uint32_t mAttributeColors[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};
