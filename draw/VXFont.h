#pragma once

#include <cstdint>

#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "framework/VXUnknown.h"

class cIVXFontRenderer;
class cIVXString;

// As a foreground colour: the font's own colour; as a background: no background.
constexpr uint32_t kDefaultFontColor = 0x08000000;

// One font file at one size and style, ready to measure and draw text. Text is given as a pointer and a
// length in the font's code page: bytes, or 16-bit units for code page 16. Colours are native values of
// the target. A font is used by one thread at a time; its reference count is a plain count.
class cIVXFont : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x10673960;

    // Style bits: bold and italic come from the file, the others from the caller.
    static constexpr uint32_t kStyleBold = 1;
    static constexpr uint32_t kStyleItalic = 2;
    static constexpr uint32_t kStyleUnderline = 4;
    static constexpr uint32_t kStyleStrikeout = 8;
    static constexpr uint32_t kStyleCallerBits = 0x3C;

    // Type: proportional or fixed-pitch.
    static constexpr uint32_t kTypeProportional = 1;
    static constexpr uint32_t kTypeFixedPitch = 2;

    enum eAntialiasing : int32_t {
        kAntialiasNone = 1,
        kAntialiasAgainstColor = 2,
        kAntialiasAgainstBackground = 3,
    };

    // What CalculateWordsToFitInWidth does when not even the first word fits.
    enum WordWrapMode : int32_t {
        kWrapWholeWordsOnly = 0,
        kWrapOverflowFirstWord = 1,
        kWrapBreakFirstWord = 2,
    };

    // False when the file cannot be opened, the size cannot be set or the family name is empty.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void GetName(cIVXString& name) = 0;
    virtual uint32_t GetStyle() = 0;
    // True when all the given bits are set.
    virtual bool GetStyle(uint32_t bits) = 0;
    // Sets or clears the given bits that lie in kStyleCallerBits.
    virtual bool SetStyle(uint32_t bits, bool on) = 0;
    virtual uint32_t GetType() = 0;
    virtual uint32_t GetSize() = 0;
    // False for 0 and once a glyph has been cached; sizes above 2048 become 2048.
    virtual bool SetSize(uint32_t size) = 0;
    virtual uint32_t GetFontColor() = 0;
    virtual uint32_t GetFontBackgroundColor() = 0;
    virtual bool SetFontColor(uint32_t foreground, uint32_t background) = 0;
    virtual int32_t GetAntialiasing() = 0;
    // 0 is ignored.
    virtual bool SetAntialiasing(int32_t mode) = 0;
    virtual float GetAntialiasingGammaCorrection() = 0;
    virtual bool SetAntialiasingGammaCorrection(float gamma) = 0;
    virtual float GetAntialiasingSharpness() = 0;
    virtual bool SetAntialiasingSharpness(float sharpness) = 0;
    virtual void GetFilePath(cIVXString& path) = 0;
    virtual void SetFilePath(const cIVXString& path) = 0;
    virtual bool GetCodePage(int32_t& codePage) = 0;
    // -1 stands for the system code page, -2 for the framework's (UTF-8).
    virtual bool SetCodePage(int32_t codePage) = 0;
    virtual bool IsCodePageAvailable(int32_t codePage) = 0;
    virtual bool IsCharEncodingAvailable(int32_t encoding) = 0;
    virtual bool IsCharAvailable(const void* text, uint32_t length) = 0;
    virtual bool PreloadChars(const void* text, uint32_t length) = 0;
    virtual void GetScaling(float& x, float& y) = 0;
    virtual bool SetScaling(float x, float y) = 0;
    virtual void GetAdvanceScaling(float& x, float& y) = 0;
    virtual bool SetAdvanceScaling(float x, float y) = 0;
    virtual void GetSpacingAdjustment(int32_t& horizontal, int32_t& vertical) = 0;
    virtual bool SetSpacingAdjustment(int32_t horizontal, int32_t vertical) = 0;
    virtual int32_t GetLineHeight() = 0;
    virtual int32_t CharWidth(const void* text, uint32_t length) = 0;
    virtual int32_t CharHeight(const void* text, uint32_t length) = 0;
    virtual int32_t GetSizeAboveBaseline() = 0;
    virtual int32_t GetSizeBelowBaseline() = 0;
    virtual int32_t GetAdvanceWidth(const void* text, uint32_t length) = 0;

    // Measuring and layout. Lengths are in the caller's units; width outputs may be null.
    virtual uint32_t CalculateWordsToFitInWidth(const void* text, uint32_t length, int32_t width,
                                                int32_t* widthOut, WordWrapMode mode) = 0;
    virtual uint32_t CalculateCharsToFitInWidth(const void* text, uint32_t length, int32_t width,
                                                int32_t* widthOut) = 0;
    virtual uint32_t CalculateNumberOfLines(const void* text, uint32_t length, int32_t width) = 0;
    virtual uint32_t CalculateNumberOfLines(const void* text, uint32_t length, int32_t width, bool breakWords,
                                            bool* overflow) = 0;
    virtual int32_t CalculateWidthOfLines(const void* text, uint32_t length, int32_t height) = 0;
    virtual void CalculateTextArea(const void* text, uint32_t length, cKJRect& area, bool wrap,
                                   bool fixedWidth) = 0;
    virtual bool CalculateTextArea(const void* text, uint32_t length, cKJRect& area, int32_t preferredWidth,
                                   int32_t maximumWidth, int32_t maximumHeight) = 0;
    virtual void TextArea(const void* text, uint32_t length, cKJRect& area) = 0;
    virtual int32_t GetStringWidth(const void* text, uint32_t length) = 0;
    virtual int32_t GetStringVisibleWidth(const void* text, uint32_t length, uint32_t& visibleLength) = 0;
    virtual uint32_t FormatForEllipsis(cIVXString& text, const cIVXString& ellipsis, const cKJRect& area,
                                       bool paragraph) = 0;
    // Drawing. `clip` and `pen` may be null; the pen is where the next glyph would go.
    virtual bool DrawTextLine(cIVXUnknown* target, int32_t x, int32_t y, const void* text, uint32_t length,
                              uint32_t foreground, uint32_t background, const cKJRect* clip,
                              cKJPoint* pen) = 0;
    virtual bool DrawTextParagraph(cIVXUnknown* target, const cKJRect& area, const void* text,
                                   uint32_t length, int32_t alignment, uint32_t foreground,
                                   uint32_t background, const cKJRect* clip, cKJPoint* pen) = 0;

    // Borrowed: no reference is added.
    virtual cIVXFontRenderer* GetRenderer() = 0;
    virtual bool SetRenderer(cIVXFontRenderer* renderer) = 0;
    // Begin and end one renderer draw around several drawing calls on one target.
    virtual bool LockSurfaceForFontUse(cIVXUnknown* target) = 0;
    virtual bool UnlockSurfaceForFontUse(cIVXUnknown* target) = 0;

protected:
    ~cIVXFont() = default;
};
