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
struct cKJSize;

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

// The slider: a thumb standing for a value between two bounds.
class cIVXWinSlider : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x21325207;

    enum tSliderWindowDirection : int32_t { kDirectionHorizontal = 1, kDirectionVertical = 2 };

    virtual cIVXWin* AsIVXWin() = 0;
    virtual int32_t GetValue() = 0;
    virtual bool SetValue(int32_t value) = 0;
    virtual bool SetMinimumValue(int32_t minimum) = 0;
    virtual int32_t GetMinimumValue() = 0;
    virtual bool SetMaximumValue(int32_t maximum) = 0;
    virtual int32_t GetMaximumValue() = 0;
    virtual bool SetDirection(tSliderWindowDirection direction) = 0;
    virtual bool GetDirection(tSliderWindowDirection& direction) = 0;
    // The strip of the image the slider draws from, or the whole image for null.
    virtual bool SetImage(cIVXBuffer* image, const cKJRect* strip) = 0;
    virtual bool GetImage(cIVXBuffer*& image, cKJRect& strip) = 0;

protected:
    ~cIVXWinSlider() = default;
};

// The scroll bar: a slider with step buttons, page steps and auto-repeat.
class cIVXWinScrollbar : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x61325A2D;

    virtual cIVXWin* AsIVXWin() = 0;
    virtual cIVXWinSlider* AsIVXWinSlider() = 0;
    virtual bool SetValue(int32_t value) = 0;
    virtual int32_t GetValue() = 0;
    virtual bool SetMinMax(int32_t minimum, int32_t maximum) = 0;
    virtual bool GetMinMax(int32_t& minimum, int32_t& maximum) = 0;
    virtual bool SetOrientation(int32_t orientation) = 0;
    virtual int32_t GetOrientation() = 0;
    virtual bool SetPageSize(int32_t size) = 0;
    virtual uint32_t GetPageSize() = 0;
    virtual bool SetLineSize(int32_t size) = 0;
    virtual uint32_t GetLineSize() = 0;
    virtual bool SetLineAndPageCount(uint32_t lines, uint32_t pages) = 0;
    virtual bool GetLineAndPageCount(uint32_t& lines, uint32_t& pages) = 0;
    virtual bool ImageSetup(const cKJRect& strip, cIVXBuffer* image, int32_t value) = 0;
    virtual bool GetImage(cKJRect& strip, cIVXBuffer*& image, int32_t& value) = 0;
    virtual bool GetMinMaxInfo(cKJRect& info) = 0;

protected:
    ~cIVXWinScrollbar() = default;
};

// The image scroll bar: arrows, a track and a thumb, drawn flat or from an arrows, a container and a thumb
// image, keeping a value between a minimum and a maximum less the visible range.
class cIVXWinScrollbar2 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4B42DA53;

    virtual cIVXWin* AsIVXWin() = 0;
    // 0 horizontal, 1 vertical; other values are ignored.
    virtual bool SetOrientation(int32_t orientation) = 0;
    virtual bool GetOrientation(int32_t& orientation) = 0;
    virtual bool SetValue(int32_t value, bool notify) = 0;
    virtual int32_t GetValue() = 0;
    virtual bool GetValue(int32_t& value) = 0;
    virtual bool SetMinimumValue(int32_t minimum, bool notify) = 0;
    virtual bool GetMinimumValue(int32_t& minimum) = 0;
    virtual bool SetMaximumValue(int32_t maximum, bool notify) = 0;
    virtual bool GetMaximumValue(int32_t& maximum) = 0;
    virtual bool SetVisibleRange(int32_t range, bool notify) = 0;
    virtual bool GetVisibleRange(int32_t& range) = 0;
    virtual bool SetPageOverlapRange(int32_t range) = 0;
    virtual bool GetPageOverlapRange(int32_t& range) = 0;
    virtual bool SetIncrementDelta(int32_t delta) = 0;
    virtual bool GetIncrementDelta(int32_t& delta) = 0;
    virtual bool SetArrowsImage(cIVXBuffer* image) = 0;
    virtual cIVXBuffer* GetArrowsImage() = 0;
    virtual bool SetContainerImage(cIVXBuffer* image) = 0;
    virtual cIVXBuffer* GetContainerImage() = 0;
    virtual bool SetThumbImage(cIVXBuffer* image) = 0;
    virtual cIVXBuffer* GetThumbImage() = 0;
    virtual bool GetMinimumSize(cKJSize& size) = 0;

protected:
    ~cIVXWinScrollbar2() = default;
};

// The spinner: an up and down pair stepping a number, with an optional text box showing it.
class cIVXWinSpinner : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x612CE0C3;

    // 0 buttons only, 1 text box left of the buttons, 2 right of them.
    enum tSpinnerType : int32_t { kSpinnerButtonsOnly = 0, kSpinnerTextLeft = 1, kSpinnerTextRight = 2 };
    enum tSpinnerFlag : uint32_t {
        kSpinnerFlagOutline = 0x1,
        kSpinnerFlagFill = 0x2,
        kSpinnerFlagAutoNumber = 0x1000,
        kSpinnerFlagAutoNumberComma = 0x2000,
        kSpinnerFlagAutoNumberCurrency = 0x4000,
        kSpinnerFlagImageArea = 0x8000,
    };
    // 0 normal, 1 highlighted, 2 disabled.
    enum tFontColorIdx : uint32_t { kFontColorNormal = 0, kFontColorHighlighted = 1, kFontColorDisabled = 2 };
    enum tTextAlignment : int32_t { kTextLeft = 0, kTextCentre = 1, kTextRight = 2 };
    // 0 left, 1 top, 2 right, 3 bottom.
    enum tOutlineIndex : uint32_t {
        kOutlineLeft = 0,
        kOutlineTop = 1,
        kOutlineRight = 2,
        kOutlineBottom = 3
    };

    virtual cIVXWin* AsIVXWin() = 0;
    virtual bool SetSpinnerType(tSpinnerType type) = 0;
    virtual bool GetSpinnerType(tSpinnerType& type) = 0;
    virtual bool SetSpinnerFlag(tSpinnerFlag flag, bool on) = 0;
    virtual bool GetSpinnerFlag(tSpinnerFlag flag) = 0;
    virtual int32_t GetValue() = 0;
    virtual bool SetValue(int32_t value) = 0;
    virtual bool SetMinMax(int32_t minimum, int32_t maximum) = 0;
    virtual bool GetMinMax(int32_t& minimum, int32_t& maximum) = 0;
    virtual bool SetStepSize(int32_t step) = 0;
    virtual bool GetStepSize(int32_t& step) = 0;
    virtual bool SetImage(cIVXBuffer* image, cKJRect* area) = 0;
    virtual bool SetButtonImage(cIVXBuffer* image) = 0;
    // Borrowed: no reference is added.
    virtual bool GetButtonImage(cIVXBuffer*& image) = 0;
    virtual bool SetButtonImageArea(const cKJRect& area) = 0;
    virtual bool GetButtonImageArea(cKJRect& area) = 0;
    virtual bool SetFont(cIVXFont* font) = 0;
    virtual bool SetFontStyle(uint32_t style) = 0;
    virtual bool GetFontStyle(uint32_t& style) = 0;
    virtual bool SetFontColor(tFontColorIdx index, uint32_t native) = 0;
    // False when the colour is unset.
    virtual bool GetFontColor(tFontColorIdx index, uint32_t& native) = 0;
    virtual bool SetFontColor(tFontColorIdx index, cKJColor color) = 0;
    virtual bool GetFontColor(tFontColorIdx index, cKJColor& color) = 0;
    virtual bool ClearFontColor(tFontColorIdx index) = 0;
    virtual bool SetTextAlignment(tTextAlignment alignment) = 0;
    virtual bool GetTextAlignment(tTextAlignment& alignment) = 0;
    virtual bool SetGutters(uint8_t horizontal, uint8_t vertical) = 0;
    virtual bool GetGutters(uint8_t& horizontal, uint8_t& vertical) = 0;
    virtual bool SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) = 0;
    virtual bool GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) = 0;
    virtual bool SetOutlineColor(tOutlineIndex index, const cKJColor& color) = 0;
    virtual bool GetOutlineColor(tOutlineIndex index, cKJColor& color) = 0;

protected:
    ~cIVXWinSpinner() = default;
};

// The option group: a captioned group of option buttons, one of them on.
class cIVXWinOptGrp : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA1336CC0;

    // Label colours 0 and 1, button colours 2 to 4, outline colours 5 to 8 (left, top, right, bottom).
    enum tOptGrpFontColorIdx : uint32_t {
        kOptGrpColorLabel = 0,
        kOptGrpColorLabelDisabled = 1,
        kOptGrpColorBtn = 2,
        kOptGrpColorBtnHilited = 3,
        kOptGrpColorBtnDisabled = 4,
        kOptGrpColorOutlineLeft = 5,
        kOptGrpColorOutlineTop = 6,
        kOptGrpColorOutlineRight = 7,
        kOptGrpColorOutlineBottom = 8,
        kOptGrpColorCount = 9,
    };

    // The group's caption shows as a static text child.
    static constexpr uint32_t kOptGrpFlagMainCaption = 0x00000001;
    // Every button added shows its caption.
    static constexpr uint32_t kOptGrpFlagItemCaption = 0x00000002;
    // Without a back bitmap the background is filled with the fill colour.
    static constexpr uint32_t kOptGrpFlagDrawFill = 0x00000004;
    static constexpr uint32_t kOptGrpFlagOutline = 0x00000008;
    // Posted to the notification target whenever the value is set: data 2 the group's id, data 3 the value.
    static constexpr uint32_t kOptGrpValueCommand = 0x88710F1C;
    // The window id of the caption child.
    static constexpr uint32_t kOptGrpCaptionID = 0x02E3A3E5;
    // A colour slot never set.
    static constexpr uint32_t kOptGrpColorUnset = 0x00FF00FF;

    virtual cIVXWin* AsIVXWin() = 0;
    virtual bool GetOptGrpFlag(int32_t mask) const = 0;
    virtual bool SetOptGrpFlag(int32_t mask, bool on) = 0;
    virtual bool SetGutters(uint8_t x, uint8_t y) = 0;
    virtual bool GetGutters(int32_t& x, int32_t& y) const = 0;
    // The group holds a reference to each font.
    virtual bool SetLabelFont(cIVXFont* font) = 0;
    virtual bool SetBtnFont(cIVXFont* font) = 0;
    virtual bool GetLabelFontStyle(uint32_t& style) const = 0;
    virtual bool SetLabelFontStyle(uint32_t style) = 0;
    virtual bool GetBtnFontStyle(uint32_t& style) const = 0;
    virtual bool SetBtnFontStyle(uint32_t style) = 0;
    virtual bool SetFontColor(tOptGrpFontColorIdx index, uint32_t native) = 0;
    virtual bool GetFontColor(tOptGrpFontColorIdx index, uint32_t& native) const = 0;
    virtual bool GetColor(tOptGrpFontColorIdx index, uint32_t& packed) const = 0;
    virtual bool SetColor(tOptGrpFontColorIdx index, uint32_t packed) = 0;
    virtual bool GetColor(tOptGrpFontColorIdx index, cKJColor& color) const = 0;
    virtual bool SetColor(tOptGrpFontColorIdx index, cKJColor color) = 0;
    virtual bool ClearFontColor(tOptGrpFontColorIdx index) = 0;
    virtual uint32_t GetValue() const = 0;
    virtual bool SetValue(uint32_t id) = 0;
    virtual bool OptBtnAdd(uint32_t id, const cIVXString& caption, uint32_t unused, cIVXBuffer* image,
                           cKJRect* imageArea) = 0;
    virtual bool OptBtnDelete(uint32_t id) = 0;
    virtual bool OptBtnMoveTo(uint32_t id, int32_t x, int32_t y) = 0;
    virtual bool OptBtnSize(uint32_t id, int32_t width, int32_t height) = 0;
    // The button with a reference added.
    virtual bool GetOptBtn(uint32_t id, cIVXWinBtn** out) = 0;
    virtual bool SetBackBMP(cIVXBuffer* image) = 0;
    virtual bool SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) = 0;
    // True only when all four are set.
    virtual bool GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) const = 0;
    virtual bool SetBtnCLSID(uint32_t clsid) = 0;
    virtual bool AutoSize() = 0;
    virtual int32_t LayoutW(int32_t width) = 0;
    virtual int32_t LayoutH(int32_t height) = 0;
    // Minimum width and height in left and top, maximum in right and bottom.
    virtual bool GetMinMaxInfo(cKJRect& minMax) = 0;
    virtual bool SetAutoFillType(int32_t type, int32_t columnHeight) = 0;
    virtual bool GetAutoFillType(int32_t& type, int32_t& columnHeight) const = 0;

protected:
    ~cIVXWinOptGrp() = default;
};

// The line input: one line of editable text.
class cIVXWinLineInput : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x21335C59;

    // Command words sent to the notification target (data 2 the control's id, data 3 0): every change of
    // the text, and Return in an editable line input.
    static constexpr uint32_t kLineInputMsgChanged = 0xA871112F;
    static constexpr uint32_t kLineInputMsgCompleted = 0xA8711130;
    // Sound indexes: a control byte typed, a byte the limit refused; index 2 plays only when asked for.
    enum tLineInputSnd : int32_t { kLineInputSndInvalidChar = 0, kLineInputSndLimit = 1 };

    enum tFontColorIdx : uint32_t {
        kLineInputColorNormal = 0,
        kLineInputColorDisabled = 1,
        kLineInputColorSelected = 2,
    };
    enum tOutlineType : int32_t {
        kLineInputOutlineNone = 0,
        kLineInputOutlineFlat = 1,
        kLineInputOutline3D = 2,
        kLineInputOutline3DEx = 3,
    };
    enum tOutlineColorIdx : uint32_t {
        kLineInputOutlineColorTopLeft = 0,
        kLineInputOutlineColorBottomRight = 1,
        kLineInputOutlineColorTopLeftInside = 2,
        kLineInputOutlineColorBottomRightInside = 3,
    };

    virtual cIVXWin* AsIVXWin() = 0;
    // The line input holds a reference to the font.
    virtual bool SetFont(cIVXFont* font) = 0;
    virtual bool SetFontColor(uint32_t native) = 0;
    virtual bool SetFontColor(tFontColorIdx index, uint32_t native) = 0;
    virtual bool GetFontColor(tFontColorIdx index, uint32_t& native) const = 0;
    virtual bool ClearFontColor(tFontColorIdx index) = 0;
    virtual bool SetFilled(bool filled) = 0;
    virtual bool IsFilled() const = 0;
    virtual bool SetOutlineType(tOutlineType type) = 0;
    virtual bool GetOutlineType(tOutlineType& type) const = 0;
    virtual bool SetOutlineColor(tOutlineColorIdx index, uint32_t native) = 0;
    virtual bool GetOutlineColor(tOutlineColorIdx index, uint32_t& native) const = 0;
    virtual bool SetOutline(bool on) = 0;
    virtual bool SetOutlineColor(uint32_t native) = 0;
    virtual bool SetHighlightFillColor(uint32_t native) = 0;
    virtual bool GetHighlightFillColor(uint32_t& native) const = 0;
    virtual bool SetHighlightFillAlpha(float alpha) = 0;
    virtual bool GetHighlightFillAlpha(float& alpha) const = 0;
    // The text's length in bytes.
    virtual uint32_t GetText(cIVXString& text) const = 0;
    virtual bool SetText(const cIVXString& text) = 0;
    virtual bool SetText(const cIVXString* text) = 0;
    virtual bool SetText(char* text) = 0;
    virtual bool SetCursorLoc(uint32_t offset) = 0;
    virtual bool GetCursorLoc(uint32_t& offset) const = 0;
    virtual bool IsEditable() const = 0;
    virtual bool SetEditable(bool editable) = 0;
    virtual bool SetCharacterLimit(uint32_t limit) = 0;
    virtual bool GetCharacterLimit(uint32_t& limit) const = 0;
    virtual bool SetSelection(uint32_t start, uint32_t count) = 0;
    virtual bool GetSelection(uint32_t& start, uint32_t& count) const = 0;
    virtual bool SetGutters(int8_t left, int8_t top, int8_t right, int8_t bottom) = 0;
    virtual bool GetGutters(int8_t& left, int8_t& top, int8_t& right, int8_t& bottom) const = 0;
    virtual bool GetMinMaxInfo(cKJRect& minMax) = 0;
    virtual bool SetSoundID(int32_t index, int32_t soundId) = 0;
    virtual bool VXPlaySound(int32_t index) = 0;

protected:
    ~cIVXWinLineInput() = default;
};

// The list box: a column of text entries, each with a 32-bit id, at most one of them selected, scrolled by
// whole lines with a vertical scroll bar it adds and removes itself. Colours are kept packed (0xAARRGGBB);
// 0xDEADBEEF marks an unset colour, which the getters answer with false. Indices outside the list are
// clamped where an operation says so and refused (false) elsewhere.
class cIVXWinListBox : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4132242B;

    enum tFontColorIdx : uint32_t {
        kListBoxColorText = 0,
        kListBoxColorTextDisabled = 1,
        kListBoxColorTextSelected = 2,
        kListBoxColorHighlight = 3,
        kListBoxColorOutlineTopLeft = 4,
        kListBoxColorOutlineBottomRight = 5,
    };

    // The scroll bars' window ids; the horizontal one is reserved and never made.
    static constexpr uint32_t kListBoxScrollBarID = 0x4377EA2C;
    static constexpr uint32_t kListBoxHScrollBarID = 0x4377EA2D;
    // Commands to the notification target: data 2 the list box's id, data 3 the selection.
    static constexpr uint32_t kListBoxMsgSelChanged = 0x08710E0F;
    static constexpr uint32_t kListBoxMsgDoubleClick = 0x08710E10;

    virtual cIVXWin* AsIVXWin() = 0;
    // The first entry with exactly the text; false when none has it.
    virtual bool RemoveString(const cIVXString& text) = 0;
    // False for a negative index or one beyond the end; a count past the end is cut to the entries left.
    virtual bool RemoveString(int32_t index, uint32_t count) = 0;
    // Leaves no selection and sends nothing.
    virtual bool RemoveAllStrings() = 0;
    // -2 or an index beyond the count appends; any other negative index inserts first.
    virtual bool InsertString(const cIVXString& text, int32_t index, uint32_t id) = 0;
    // False for an empty list; an index beyond the end names the last entry, a negative one the first.
    virtual bool ModifyString(const cIVXString& text, int32_t index) = 0;
    virtual bool ModifyString(const cIVXString& text, int32_t index, uint32_t id) = 0;
    // Trims the height to whole lines; false while the line height is 0.
    virtual bool ResizeWindowForExactLineHeights() = 0;
    // -1 clears; other indices are clamped to the list. With notify the selection-changed command is sent
    // (outside drop mode), changed or not.
    virtual bool SetSelection(int32_t index, bool notify) = 0;
    // False when no entry has the id.
    virtual bool SetSelectionByID(uint32_t id, bool notify) = 0;
    virtual int32_t GetSelection() const = 0;
    // 0 without a selection.
    virtual uint32_t GetSelectionID() const = 0;
    // Sorts once, the first time; later insertions are not sorted.
    virtual bool SetShouldSort() = 0;
    virtual bool GetShouldSort() const = 0;
    // Orders the entries in the user's locale, case-sensitive, and selects the selected text again.
    virtual bool Sort() = 0;
    virtual bool SetDrop(bool drop) = 0;
    virtual bool GetDrop() const = 0;
    // The area the lines are drawn in; answers the scroll bar's width, 0 without one.
    virtual int32_t GetTextArea(cKJRect& area) const = 0;
    virtual bool MoveLineUp() = 0;
    virtual bool MoveLineDown() = 0;
    virtual bool ScrollToStart() = 0;
    virtual bool ScrollToEnd() = 0;
    virtual bool ScrollPageUp() = 0;
    virtual bool ScrollPageDown() = 0;
    virtual bool IsIndexInView(int32_t index) const = 0;
    virtual bool PutIndexInView(int32_t index) = 0;
    // Selects (with notification) the first entry starting with the byte, case-sensitive; false when none.
    virtual bool ScrollToFirstLetter(char letter) = 0;
    virtual bool SetIndexOfTopLine(int32_t index) = 0;
    virtual int32_t GetLineCount() const = 0;
    virtual int32_t GetLineHeight() const = 0;
    virtual int32_t GetVisibleLines() const = 0;
    virtual int32_t GetIndexOfTopLine() const = 0;
    // The entry at the window-local point, -1 for none; with clamp a point off the ends gives the nearest.
    virtual int32_t GetItemIndexFromCursorPosition(int32_t x, int32_t y, bool clamp) const = 0;
    // Stores the flags only; scroll bars already there stay.
    virtual bool EnableScrollBar(bool vertical, bool horizontal) = 0;
    virtual bool AreScrollBarsEnabled(bool& vertical, bool& horizontal) const = 0;
    // The image tiled behind the lines; the list box holds a reference.
    virtual bool SetLineItemBackgroundBuffer(cIVXBuffer* image) = 0;
    virtual bool SetFontStyle(uint32_t style) = 0;
    // False when no style is set.
    virtual bool GetFontStyle(uint32_t& style) = 0;
    // The list box holds a reference to the font.
    virtual bool SetFont(cIVXFont* font) = 0;
    virtual bool SetFontColor(tFontColorIdx index, uint32_t native) = 0;
    virtual bool GetFontColor(tFontColorIdx index, uint32_t& native) = 0;
    virtual bool ClearFontColor(tFontColorIdx index) = 0;
    virtual bool SetHighlightDrawFlag(bool draw) = 0;
    virtual bool GetHighlightDrawFlag() const = 0;
    // Clamped to [0, 1]; only 1 draws the highlight bar.
    virtual bool SetHighlightFillAlpha(float alpha) = 0;
    // Drop mode only: the height follows the entries within the room below the top in the parent.
    virtual bool ResizeBoxToFitContents() = 0;
    // Drop mode only: the width follows the widest entry.
    virtual bool ResizeBoxToFitContentsHorizontal() = 0;
    // False for an index outside the list; `id` may be null.
    virtual bool GetStringFromIndex(int32_t index, cIVXString& text, uint32_t* id) const = 0;
    // The first entry whose text equals `text` byte for byte; false when none does.
    virtual bool GetIndexFromString(int32_t& index, const cIVXString& text) const = 0;
    // The flat and the sunken outline exclude each other.
    virtual bool SetOutlineDrawing(bool on) = 0;
    virtual bool GetOutlineDrawing() const = 0;
    virtual bool SetDrawSunkenRect(bool on) = 0;
    virtual bool GetDrawSunkenRect() const = 0;
    // Pixels between the text and the scroll bar; the second is stored only.
    virtual bool SetScrollbarGutters(int8_t gutter, int8_t second) = 0;
    virtual bool GetScrollbarGutters(int8_t& gutter, int8_t& second) const = 0;
    virtual bool SetTextGutters(int8_t horizontal, int8_t vertical) = 0;
    virtual bool GetTextGutters(int8_t& horizontal, int8_t& vertical) const = 0;
    virtual bool SetMinimumLineHeight(uint8_t height) = 0;
    // The list box holds a reference; an empty rectangle means the whole image.
    virtual bool SetScrollBarImageVertical(cIVXBuffer* image, const cKJRect& strip) = 0;
    // No horizontal scroll bar exists: always false.
    virtual bool SetScrollBarImageHorizontal(cIVXBuffer* image, const cKJRect& strip) = 0;
    // Notifications are posted instead of sent.
    virtual bool SetUsePostMsg(bool post) = 0;
    virtual bool GetUsePostMsg() const = 0;
    virtual bool SetColor(tFontColorIdx index, cKJColor color) = 0;
    virtual bool GetColor(tFontColorIdx index, cKJColor& color) = 0;
    virtual bool ClearColor(tFontColorIdx index) = 0;
    virtual bool SetHighlightColor(uint32_t native) = 0;
    virtual bool GetHighlightColor(uint32_t& native) const = 0;
    virtual bool SetOutlineColors(uint32_t topLeft, uint32_t bottomRight) = 0;
    // False when either is unset.
    virtual bool GetOutlineColors(uint32_t& topLeft, uint32_t& bottomRight) const = 0;

protected:
    ~cIVXWinListBox() = default;
};
