#pragma once

#include <cstdint>

#include "draw/KJColor.h"
#include "draw/KJRect.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXUnknown.h"

// The interfaces of the window controls. Each control answers its own interface id through QueryInterface
// (a reference added) and every other id as a window; AsIVXWin gives the window without a reference. All
// operations return true when done unless stated. Main thread only.

class cIVXBuffer;
class cIVXFont;
class cIVXString;

// The static text: a caption in a font, wrapped or on one line, placed by one of nine alignments.
class cIVXWinText : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x212CDC1F;

    // Index 0 is the text colour, 1 the background the font draws behind its glyphs.
    enum tFontColorIdx : uint32_t { kFontColorText = 0, kFontColorBackground = 1 };

    static constexpr uint32_t kWinTextFlagNotify = 0x00000001;
    static constexpr uint32_t kWinTextFlagWrapped = 0x00000002;
    static constexpr uint32_t kWinTextFlagOpaque = 0x00000004;
    static constexpr uint32_t kWinTextFlagOutline = 0x00000008;
    // Both colours equal the font's own; kept by the colour setters.
    static constexpr uint32_t kWinTextFlagFontColors = 0x10000000;

    virtual cIVXWin* AsIVXWin() = 0;
    virtual bool SetCaption(const cIVXString& caption) = 0;
    // Sizes the window to its text plus the gutters.
    virtual bool FitWindowToText(bool freeWidth, bool lineBreakWidth) = 0;
    // Whether any bit of the mask is set.
    virtual bool GetWinTextFlag(int32_t mask) = 0;
    virtual bool SetWinTextFlag(int32_t mask, bool on) = 0;
    // Colours in native values; a colour never set reads as false.
    virtual bool SetTextColor(uint32_t native) = 0;
    virtual bool GetTextColor(uint32_t& native) = 0;
    virtual bool ClearTextColor() = 0;
    virtual bool SetTextColor(tFontColorIdx index, uint32_t native) = 0;
    virtual bool GetTextColor(tFontColorIdx index, uint32_t& native) = 0;
    virtual bool SetTextColor(tFontColorIdx index, cKJColor color) = 0;
    virtual bool GetTextColor(tFontColorIdx index, cKJColor& color) = 0;
    // The colour of the index becomes the font's; false without a font or for a bad index.
    virtual bool ClearTextColor(tFontColorIdx index) = 0;
    virtual bool SetBackgroundOpaque(bool opaque) = 0;
    virtual bool IsBackgroundOpaque() = 0;
    // The text holds a reference to the font (null allowed).
    virtual bool SetFont(cIVXFont* font) = 0;
    // The control factory's font-style id; 0 is the system font.
    virtual bool SetFontStyle(uint32_t style) = 0;
    virtual bool GetFontStyle(uint32_t& style) = 0;
    // 0 to 8: the vertical part is the value modulo 3, the horizontal the value divided by 3.
    virtual bool SetAlignment(uint32_t alignment) = 0;
    virtual bool GetAlignment(uint32_t& alignment) = 0;
    virtual bool SetGutters(int8_t x, int8_t y) = 0;
    virtual bool GetGutters(int8_t& x, int8_t& y) = 0;
    virtual bool SetTextOffsets(int8_t x, int8_t y) = 0;
    virtual bool GetTextOffsets(int8_t& x, int8_t& y) = 0;
    virtual void SetOutlineUse(bool use, uint32_t native) = 0;
    virtual void GetOutlineUse(bool& use, uint32_t& native) const = 0;

protected:
    ~cIVXWinText() = default;
};

// The bitmap control: an image, an area of it, or the image stretched as a frame over the window.
class cIVXWinBMP : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC12CEA13;

    // Mouse and other input goes on to the parent.
    static constexpr uint32_t kBMPFlagNotify = 0x01;
    static constexpr uint32_t kBMPFlagTransparentBkg = 0x02;
    // The mouse goes to what lies below.
    static constexpr uint32_t kBMPFlagMouseTransparent = 0x04;
    static constexpr uint32_t kBMPFlagEdgeImage = 0x08;
    static constexpr uint32_t kBMPFlagImageArea = 0x10;
    static constexpr uint32_t kBMPFlagImageAreaInPlace = 0x20;
    static constexpr uint32_t kBMPFlagDefault = kBMPFlagTransparentBkg | kBMPFlagImageArea;

    // Sent to the notification target: data 1 x, data 2 y (the bitmap's coordinates), data 3 its id.
    static constexpr uint32_t kBMPMsgMouseMove = 0xC89155E3;
    static constexpr uint32_t kBMPMsgMouseDown = 0x68915615;
    static constexpr uint32_t kBMPMsgMouseUp = 0x28916985;

    virtual cIVXWin* AsIVXWin() = 0;
    // The control holds a reference to the image (null allowed); the image area follows the window's size.
    virtual bool SetBMP(cIVXBuffer* image) = 0;
    // The image's interface `iid` with a reference added; false without an image.
    virtual bool GetBMP(uint32_t iid, void** out) = 0;
    virtual bool SetAlphaBlending(bool on, float alpha) = 0;
    virtual bool GetAlphaBlending(bool& on, float& alpha) = 0;
    // The area is limited to the image's size.
    virtual bool SetImageArea(cKJRect& area) = 0;
    virtual bool GetImageArea(cKJRect& area) = 0;
    virtual bool GetWinBMPFlag(uint32_t flags) = 0;
    virtual bool SetWinBMPFlag(uint32_t flags, bool on) = 0;

protected:
    ~cIVXWinBMP() = default;
};

// The flat rectangle: a panel filled with its fill colour and any of its four edges drawn.
class cIVXWinFlatRect : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC2AFA76F;

    static constexpr uint32_t kOutlineLeft = 0x01;
    static constexpr uint32_t kOutlineTop = 0x02;
    static constexpr uint32_t kOutlineRight = 0x04;
    static constexpr uint32_t kOutlineBottom = 0x08;
    static constexpr uint32_t kOutlineRaised = 0x10;
    static constexpr uint32_t kOutlineSunken = 0x20;
    static constexpr uint32_t kOutlineNoFill = 0x40;
    // Outline colour indexes.
    static constexpr uint32_t kEdgeLeft = 0;
    static constexpr uint32_t kEdgeTop = 1;
    static constexpr uint32_t kEdgeRight = 2;
    static constexpr uint32_t kEdgeBottom = 3;

    virtual cIVXWin* AsIVXWin() = 0;
    virtual bool SetFillColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual bool GetFillColor(uint8_t& red, uint8_t& green, uint8_t& blue) = 0;
    // Other indexes than 0 to 3 are ignored.
    virtual void SetOutlineColor(uint32_t index, uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void GetOutlineColor(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) = 0;
    virtual void SetOutlineColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    // Raised or sunken colours the edges from the control factory and turns all four on.
    virtual void SetOutlineFlags(int32_t flags) = 0;
    virtual int32_t GetOutlineFlags() = 0;
    virtual bool GetOutlineFlag(uint32_t flags) = 0;
    virtual bool SetFillColor(uint32_t native) = 0;
    virtual uint32_t GetFillColor() = 0;
    virtual void SetOutlineColor(uint32_t native) = 0;
    // False without the graphic system.
    virtual bool SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) = 0;
    virtual bool GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) = 0;
    virtual bool AutoSize(const cKJRect& owner) = 0;
    virtual void SetSizeMode(int32_t mode) = 0;
    virtual int32_t GetSizeMode() = 0;

protected:
    ~cIVXWinFlatRect() = default;
};
