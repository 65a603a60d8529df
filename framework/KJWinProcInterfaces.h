#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"
#include "framework/VXUnknown.h"

// The window system's interfaces that the framework and the applications call: the window, the button,
// the generic window, the control factory and the window procedure. The window system implements them on
// its windows, its generic window and its control factory.

class cIVXBuffer;
class cIVXCursor;
class cIVXDrawContext;
class cIVXKeyboard;
class cIVXString;
class cIVXVariant;
class cIVXWinKeyAccelerator;
class cIVXWinMessageFilter;
class cIVXWinMgr;
class cVXWinPlotContext;
struct cKJColor;
struct cKJPoint;
struct cKJRect;

// A window of the window tree: a node with a parent, children ordered from the topmost, an area in its
// parent's coordinates, a flag word, ids, a caption, typed parameters, message filters, a notification
// target and a cursor. Messages reach it through DoMessage. The window system implements it (cVXWin);
// the framework and the applications call it.
//
// Results are true on success unless stated. Windows, buffers and other objects returned are borrowed
// (no reference added) unless stated. Main thread only.
class cIVXWin : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x22BA0121;

    // The flag word's bits (tWinFlag). A new window has kWinFlagDefault.
    static constexpr uint32_t kWinFlagVisible = 0x00000001;
    static constexpr uint32_t kWinFlagEnabled = 0x00000002;
    static constexpr uint32_t kWinFlagAlphaBlend = 0x00000004;
    static constexpr uint32_t kWinFlagShade = 0x00000008;
    static constexpr uint32_t kWinFlagFadeEffects = 0x00000020;
    static constexpr uint32_t kWinFlagPremulAlpha = 0x00000040;
    static constexpr uint32_t kWinFlagContainer = 0x00000080;
    static constexpr uint32_t kWinFlagMoveable = 0x00000100;
    static constexpr uint32_t kWinFlagDragging = 0x00000400;
    static constexpr uint32_t kWinFlagSortable = 0x00000800;
    static constexpr uint32_t kWinFlagModal = 0x00001000;
    static constexpr uint32_t kWinFlagTick = 0x00002000;
    static constexpr uint32_t kWinFlagInitialized = 0x00004000;
    static constexpr uint32_t kWinFlagAcceptFocus = 0x00008000;
    static constexpr uint32_t kWinFlagPBuff = 0x00010000;
    static constexpr uint32_t kWinFlagPBuffTrans = 0x00020000;
    static constexpr uint32_t kWinFlagPBuffErase = 0x00040000;
    static constexpr uint32_t kWinFlagMouseTrans = 0x00080000;
    static constexpr uint32_t kWinFlagBlendMode2 = 0x00100000;
    static constexpr uint32_t kWinFlagIgnoreMouse = 0x00200000;
    static constexpr uint32_t kWinFlagPBuffDrawn = 0x00400000;
    static constexpr uint32_t kWinFlagDelayedPlot = 0x08000000;
    static constexpr uint32_t kWinFlagDefault = 0x00008903;
    // The enabled flag: a disabled window takes no input.
    static constexpr uint32_t kFlagEnabled = kWinFlagEnabled;
    // Stops unhandled context-menu messages from travelling on to the parent.
    static constexpr uint32_t kFlagKeepContextMenu = 0x1000;

    // Window message types, with their data words: see cVXWin::DispatchMessage.
    static constexpr uint32_t kWinMsgChildDelete = 1;
    static constexpr uint32_t kWinMsgCommand = 3;
    static constexpr uint32_t kWinMsgCharacter = 4;
    static constexpr uint32_t kWinMsgKeyDown = 5;
    static constexpr uint32_t kWinMsgKeyUp = 6;
    static constexpr uint32_t kWinMsgMouseDownL = 7;
    static constexpr uint32_t kWinMsgMouseDownR = 8;
    static constexpr uint32_t kWinMsgMouseDownM = 9;
    static constexpr uint32_t kWinMsgMouseUpL = 10;
    static constexpr uint32_t kWinMsgMouseUpR = 11;
    static constexpr uint32_t kWinMsgMouseUpM = 12;
    static constexpr uint32_t kWinMsgMouseMove = 13;
    static constexpr uint32_t kWinMsgMouseWheel = 14;
    static constexpr uint32_t kWinMsgEndModal = 15;
    static constexpr uint32_t kWinMsgKillFocus = 16;
    static constexpr uint32_t kWinMsgSetFocus = 17;
    static constexpr uint32_t kWinMsgCaptureChanged = 18;
    static constexpr uint32_t kWinMsgMouseEnter = 19;
    static constexpr uint32_t kWinMsgMouseExit = 20;
    static constexpr uint32_t kWinMsgPlot = 22;
    static constexpr uint32_t kWinMsgKeyFilter = 26;
    static constexpr uint32_t kWinMsgKeyUnhandled = 27;
    static constexpr uint32_t kWinMsgTick = 28;
    static constexpr uint32_t kWinMsgAppActivate = 0x4348B111;

    // Key flags: in data 2 of key messages and in the high 16 bits of data 3 of mouse messages.
    static constexpr uint32_t kKeyFlagShift = 0x01;
    static constexpr uint32_t kKeyFlagControl = 0x02;
    static constexpr uint32_t kKeyFlagAlt = 0x04;
    static constexpr uint32_t kKeyFlagButtonL = 0x10;
    static constexpr uint32_t kKeyFlagButtonR = 0x20;
    static constexpr uint32_t kKeyFlagButtonM = 0x40;

    // EnumChildren's callback: the parent, the child's id, the child as the interface asked for (a cIVXWin*
    // for kIID) and the context; false marks the walk as failed but does not stop it.
    using tEnumChildrenCallback = bool (*)(cIVXWin* parent, uint32_t childId, void* child, cIVXWin* context);
    // SortChildren's order: whether `first` belongs before `second`.
    using tLessCallback = bool (*)(cIVXWin* first, cIVXWin* second, void* context);
    // EnumParams' callback; false stops the walk.
    using tEnumParamsCallback = bool (*)(cIVXWin* window, uint32_t id, cIVXVariant* value,
                                         cIVXVariant* context);

    // Offers the message to the window's filters, then dispatches it by type; true when it was handled.
    virtual bool DoMessage(cVXMessage& message) = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIVXWinMgr* GetWindowManager() = 0;
    virtual bool SetWindowManager(cIVXWinMgr* manager) = 0;
    virtual cIVXKeyboard* GetKeyboard() = 0;
    virtual bool SetKeyboard(cIVXKeyboard* keyboard) = 0;
    virtual cIVXWin* GetMainWindow() = 0;
    // The parent window, borrowed, or null.
    virtual cIVXWin* GetParentWin() = 0;
    virtual bool SetParentWin(cIVXWin* parent) = 0;

    // The children, the first being the topmost. The list holds a reference to each child.
    virtual uint32_t GetChildCount() = 0;
    virtual bool ChildAdd(cIVXWin* child) = 0;
    virtual bool ChildRemove(cIVXWin* child) = 0;
    // Destroys the child through the window manager (deferred while it is busy).
    virtual bool ChildDelete(cIVXWin* child) = 0;
    virtual bool ChildDeleteAbsolute(cIVXWin* child) = 0;
    virtual bool ChildDeleteAll() = 0;
    virtual bool ChildExists(cIVXWin* child) = 0;
    virtual bool ChildExists(uint32_t id) = 0;
    virtual bool IsWinInParentChain(cIVXWin* window) = 0;
    virtual bool IsWinInChildChain(cIVXWin* window) = 0;
    virtual bool PullToFront() = 0;
    virtual bool SendToBack() = 0;
    virtual bool ChildToFront(cIVXWin* child) = 0;
    virtual bool ChildToFront(uint32_t id) = 0;
    virtual bool ChildToBack(cIVXWin* child) = 0;
    virtual bool ChildStepFront(cIVXWin* child) = 0;
    virtual bool ChildStepBack(cIVXWin* child) = 0;
    virtual bool MoveRelativeTo(cIVXWin* reference, bool inFront) = 0;
    virtual bool ChildMoveRelative(cIVXWin* child, cIVXWin* reference, bool inFront) = 0;
    virtual bool EnumChildren(uint32_t iid, tEnumChildrenCallback callback, cIVXWin* context) = 0;
    // A null order sorts by ascending id.
    virtual bool SortChildren(tLessCallback less, void* context, bool includeAll) = 0;
    virtual cIVXWin* GetChildWindowFromID(uint32_t id) = 0;
    // The window with the id anywhere below this one (depth first), then this one; borrowed, or null.
    virtual cIVXWin* GetChildWindowFromIDRecursive(uint32_t id) = 0;
    // The found window's interface `iid` with a reference added.
    virtual bool GetChildAs(uint32_t id, uint32_t iid, void** out) = 0;
    virtual bool GetChildAsRecursive(uint32_t id, uint32_t iid, void** out) = 0;
    // Lookups by a point in screen coordinates.
    virtual cIVXWin* GetWindowFromPoint(int32_t x, int32_t y) = 0;
    virtual cIVXWin* GetChildWindowFromPoint(int32_t x, int32_t y) = 0;
    virtual cIVXWin* GetChildWindowFromCursorPoint(int32_t x, int32_t y) = 0;

    // The area in the parent's coordinates, and the absolute area in screen coordinates.
    virtual int32_t GetW() = 0;
    virtual int32_t GetH() = 0;
    virtual int32_t GetL() = 0;
    virtual int32_t GetT() = 0;
    virtual int32_t GetR() = 0;
    virtual int32_t GetB() = 0;
    virtual cKJRect GetArea() = 0;
    virtual bool GetArea(cKJRect& area) = 0;
    virtual cKJRect GetAreaAbsolute() = 0;
    virtual bool GetAreaAbsolute(cKJRect& area) = 0;
    virtual bool SetW(int32_t width) = 0;
    virtual bool SetH(int32_t height) = 0;
    virtual bool SetSize(int32_t width, int32_t height) = 0;
    virtual bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual bool SetArea(const cKJRect& area) = 0;
    virtual bool VXWinMoveTo(int32_t x, int32_t y) = 0;
    virtual bool VXWinOffset(int32_t dx, int32_t dy) = 0;
    // Shifts the rectangle into the window; true when it fits with the margin.
    virtual bool FitRectToWindow(cKJRect& rect, int32_t margin) = 0;
    virtual void ScreenToWindowCoordinates(int32_t& x, int32_t& y) = 0;
    // Turns window coordinates into screen coordinates in place.
    virtual void WindowToScreenCoordinates(int32_t& x, int32_t& y) = 0;
    virtual bool WindowToWindowCoordinates(cIVXWin* other, int32_t& x, int32_t& y) = 0;
    virtual bool IsPointInWindowScreenCoordinates(int32_t x, int32_t y) = 0;

    virtual uint32_t GetID() = 0;
    virtual bool SetID(uint32_t id) = 0;
    virtual uint32_t GetInstanceID() = 0;
    virtual bool SetInstanceID(uint32_t id) = 0;
    // Whether any of the flag bits is set.
    virtual bool GetFlag(uint32_t flags) = 0;
    // Sets (on) or clears the flag bits; answers the new flag word.
    virtual uint32_t SetFlag(uint32_t flags, bool on) = 0;
    virtual bool ShowWindow() = 0;
    virtual bool HideWindow() = 0;
    virtual bool IsVisible() = 0;
    virtual bool IsEnabled() = 0;
    virtual const cIVXString& GetCaption() = 0;
    virtual bool SetCaption(const cIVXString& caption) = 0;
    virtual cIVXWinKeyAccelerator* GetKeyboardAccelerator() = 0;
    // The window holds a reference to the accelerator.
    virtual bool SetKeyboardAccelerator(cIVXWinKeyAccelerator* accelerator) = 0;
    virtual bool AccelerateKeyboardMsg(cVXMessage& message) = 0;
    // Key equivalents are (modifiers << 16) | (key & 0xFFFF).
    virtual uint32_t GetKeyEquivalent() = 0;
    virtual bool SetKeyEquivalent(uint32_t value) = 0;
    virtual bool CheckKeyEquivalent(uint32_t key, uint32_t modifiers) = 0;
    virtual uint32_t MakeKeyEquivalent(uint32_t key, uint32_t modifiers) = 0;
    virtual cIVXWin* IsChildKeyEquivalent(uint32_t key, uint32_t modifiers) = 0;
    // Routes a mouse message in screen coordinates to the window under it.
    virtual bool ProcessCursorMessage(cVXMessage& message) = 0;
    virtual bool UpdateCursor() = 0;
    // The cursor is borrowed from the cursor manager.
    virtual bool SetCursor(cIVXCursor* cursor, bool updateNow) = 0;
    virtual bool SetNotificationTarget(cIVXWin* target) = 0;
    virtual cIVXWin* GetNotificationTarget() = 0;

    // Drawing.
    virtual bool VXPaint() = 0;
    virtual bool PlotBegin() = 0;
    virtual bool CalcAbsoluteArea() = 0;
    virtual bool InvalidateSelf() = 0;
    virtual bool InvalidateSelfAndParents() = 0;
    virtual cIVXDrawContext* GetDrawContext() = 0;
    virtual cIVXBuffer* GetBufferToDrawTo() = 0;
    virtual bool SetBufferToDrawTo() = 0;
    virtual bool SetBufferToDrawToRecursive() = 0;
    virtual bool SetAreaToDrawTo() = 0;
    virtual bool SetAreaToDrawToRecursive() = 0;
    virtual const cKJRect& GetAreaToDrawTo() = 0;
    virtual bool PrivateBuffer(bool on) = 0;
    virtual cIVXBuffer* GetPrivateBuffer() = 0;
    // Colours: packed fill colour 0x00RRGGBB, native values in the buffer's pixel format.
    virtual bool GetFillColor(uint8_t& red, uint8_t& green, uint8_t& blue) = 0;
    virtual bool SetFillColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual uint32_t GetFillColor() = 0;
    virtual bool SetFillColor(uint32_t native) = 0;
    virtual bool GetFillColor(cKJColor& color) = 0;
    virtual bool SetFillColor(cKJColor color) = 0;
    virtual uint32_t MakeFillColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual bool SetFadeEffectPeriod(int32_t fadeIn, int32_t fadeOut) = 0;
    virtual bool GetFadeEffectPeriod(int32_t& fadeIn, int32_t& fadeOut) = 0;
    virtual bool SetShadeColor(cKJColor color) = 0;
    virtual bool GetShadeColor(cKJColor& color) = 0;
    // Parameters by id; GetParam adds a reference to the value it gives.
    virtual bool GetParam(uint32_t id, cIVXVariant** out) = 0;
    virtual bool SetParam(uint32_t id, cIVXVariant* value) = 0;
    virtual bool EnumParams(tEnumParamsCallback callback, cIVXVariant* context) = 0;
    virtual bool AddMessageFilter(cIVXWinMessageFilter* filter) = 0;
    virtual bool RemoveMessageFilter(cIVXWinMessageFilter* filter) = 0;
    virtual bool SetSize(const cKJPoint& size) = 0;
    virtual bool CenterWindowInRect(const cKJRect* rect) = 0;
    virtual bool CenterWindowInRect(const cKJRect& rect) = 0;
    virtual bool IsPointInWindowWindowCoordinates(int32_t x, int32_t y) = 0;
    virtual bool IsPointInWindowParentCoordinates(int32_t x, int32_t y) = 0;
    virtual bool PlotComposite(cVXWinPlotContext& context) = 0;
    virtual bool PlotPresent(cVXWinPlotContext& context) = 0;
    virtual bool Plot(cVXWinPlotContext& context) = 0;
    virtual bool IsInvalidated() = 0;
    virtual bool SetFillColorRGB(uint32_t packed) = 0;
    virtual uint32_t GetFillColorRGB() = 0;
    virtual uint32_t GetFillColorARGB() = 0;
    virtual uint32_t ConvertPackedRGBToNative(uint32_t packed) = 0;
    virtual uint32_t ConvertNativeToPackedRGB(uint32_t native) = 0;

protected:
    ~cIVXWin() = default;
};

class cIVXFont;

// The button window: push button, toggle, check box, radio button or caption-only label, drawn from an
// image strip or as a raised face, with a caption, a tooltip, sounds and flashing. Every operation answers
// true unless its comment says otherwise.
class cIVXWinBtn : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x00008810;

    enum tBtnSnd : uint32_t { kBtnSndClick = 0, kBtnSndUp = 1, kBtnSndActivate = 2, kBtnSndCount = 3 };
    enum tBtnStyle : int32_t {
        kBtnStyleLabel = 1,
        kBtnStyleStandard = 2,
        kBtnStyleToggle = 3,
        kBtnStyleRadioCheck = 4
    };
    enum tCaptionStyle : int32_t { kCaptionCenter = 0, kCaptionLeft = 1, kCaptionRight = 2 };
    enum tBtnColor : uint32_t {
        kBtnColorNormal = 0,
        kBtnColorNormalBkg = 1,
        kBtnColorHilited = 2,
        kBtnColorHilitedBkg = 3,
        kBtnColorDisabled = 4,
        kBtnColorDisabledBkg = 5,
        kBtnColorCount = 6
    };
    static constexpr uint32_t kBtnFlagOn = 0x00000001;
    static constexpr uint32_t kBtnFlagTriggerOnDown = 0x00000002;
    static constexpr uint32_t kBtnFlagShowCaption = 0x00000004;
    static constexpr uint32_t kBtnFlagNoFill = 0x00000010;
    static constexpr uint32_t kBtnFlagAutoSize = 0x00000020;
    static constexpr uint32_t kBtnFlagWrapCaption = 0x00000040;
    static constexpr uint32_t kBtnFlagShiftCaption = 0x00000080;
    static constexpr uint32_t kBtnFlagTips = 0x00000100;
    static constexpr uint32_t kBtnFlagTipNoDelay = 0x00000200;
    static constexpr uint32_t kBtnFlagTipNoTimeout = 0x00000400;
    static constexpr uint32_t kBtnFlagRightActivates = 0x00000800;
    static constexpr uint32_t kBtnFlagPressed = 0x00001000;
    static constexpr uint32_t kBtnFlagHilited = 0x00002000;
    static constexpr uint32_t kBtnFlagSpaceDown = 0x00004000;
    static constexpr uint32_t kBtnFlagRedraw = 0x01000000;
    static constexpr uint32_t kBtnFlagTrackPress = 0x10000000;
    // Commands posted to the notification target (word 1), with the button's id (word 2).
    static constexpr uint32_t kBtnMsgActivated = 0x287259F6;
    static constexpr uint32_t kBtnMsgToggled = 0x287259F7;
    static constexpr uint32_t kBtnMsgPressed = 0x287259F8;
    static constexpr uint32_t kBtnMsgHilited = 0x287259F9;
    static constexpr uint32_t kBtnMsgRightClicked = 0x287259F0;
    // The flash tick, posted to the button itself.
    static constexpr uint32_t kBtnMsgFlashTick = 0xC7EC278E;

    virtual cIVXWin* AsIVXWin() = 0;
    // Whether any of the bits is set.
    virtual bool GetBtnFlag(int32_t flags) = 0;
    virtual bool SetBtnFlag(int32_t flags, bool on) = 0;
    virtual bool ToggleOn() = 0;
    virtual bool ToggleOff() = 0;
    virtual bool IsOn() = 0;
    virtual bool SetChecked(bool on) = 0;
    virtual bool IsChecked() = 0;
    virtual int32_t GetStyle() = 0;
    // False for style 0 or an unknown style, and for an image style given neither image nor strip.
    virtual bool SetStyle(int32_t style, cIVXBuffer* image, const cKJRect* strip) = 0;
    virtual bool SetButtonStyle(int32_t style) = 0;
    virtual int32_t GetImageW() = 0;
    virtual int32_t GetImageH() = 0;
    virtual bool GetImageArea(cKJRect& area) = 0;
    virtual bool SetBuffer(cIVXBuffer* image) = 0;
    // The held image, no reference added.
    virtual bool GetBuffer(cIVXBuffer*& image) = 0;
    virtual bool SetFont(cIVXFont* font) = 0;
    virtual bool SetFontStyle(uint32_t fontId) = 0;
    // False when no font style is set.
    virtual bool GetFontStyle(uint32_t& fontId) = 0;
    // The colour setters and getters answer false for an index outside tBtnColor; the getters also for
    // an unset colour, leaving the output untouched.
    virtual bool SetFontColor(uint32_t index, uint32_t native) = 0;
    virtual bool GetFontColor(uint32_t index, uint32_t& native) = 0;
    virtual bool SetFontColor(uint32_t index, cKJColor color) = 0;
    virtual bool GetFontColor(uint32_t index, cKJColor& color) = 0;
    virtual bool ClearFontColor(uint32_t index) = 0;
    virtual bool SetCaptionStyle(int32_t style) = 0;
    virtual bool GetCaptionStyle(int32_t& style) = 0;
    // Left and right take the first, top and bottom the second.
    virtual bool SetGutters(uint8_t horizontal, uint8_t vertical) = 0;
    // Left and top.
    virtual bool GetGutters(int32_t& left, int32_t& top) = 0;
    virtual bool SetGutters(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) = 0;
    virtual bool GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) = 0;
    virtual bool FitSizeToContent() = 0;
    // Minimum width, minimum height, maximum width, maximum height in left, top, right, bottom.
    virtual bool GetMinMaxInfo(cKJRect& info) = 0;
    virtual bool SetTipText(const cIVXString& text) = 0;
    virtual bool GetTipText(cIVXString& text) = 0;
    virtual bool ClearTipText() = 0;
    virtual bool SetTipPlacementType(int32_t type) = 0;
    virtual bool GetTipPlacementType(int32_t& type) = 0;
    virtual bool SetTipPlacementOffsets(int32_t x, int32_t y) = 0;
    virtual bool GetTipPlacementOffsets(int32_t& x, int32_t& y) = 0;
    // Index 0..2 (text, background, outline); false outside.
    virtual bool SetTipColor(uint32_t index, uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual bool GetTipColor(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) = 0;
    // Count ticks of the period (negative: until called again).
    virtual bool Flash(uint32_t count, uint32_t milliseconds) = 0;
    // False for a sound outside tBtnSnd.
    virtual bool SetSoundID(uint32_t which, uint32_t soundId) = 0;
    // 0 for a sound outside tBtnSnd.
    virtual uint32_t GetSoundID(uint32_t which) = 0;
    virtual bool SetID(uint32_t id) = 0;
    virtual uint32_t GetID() = 0;
    virtual bool SetCaption(const cIVXString& caption) = 0;
    virtual const cIVXString& GetCaption() = 0;

protected:
    ~cIVXWinBtn() = default;
};

class cIVXWinProc;

// The generic framed window: background, title bar with system buttons, side bar, colour bars, gutters
// around a user area, moving and sizing by the frame, and an attached procedure that takes part in
// painting, sizing, hit tests and messages. Rectangles are in window coordinates. Main thread only.
class cIVXWinGen : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5386D516;

    enum BGBltType : int32_t { kBGBltTile = 0, kBGBltCopy = 1, kBGBltEdge = 2 };

    // The framed-window flags.
    static constexpr uint32_t kWinGenMoveable = 0x00000001;
    static constexpr uint32_t kWinGenSizeable = 0x00000002;
    static constexpr uint32_t kWinGenCloseOnEscape = 0x00000004;
    static constexpr uint32_t kWinGenCloseBtn = 0x00000010;
    static constexpr uint32_t kWinGenSysBtn2 = 0x00000020;
    static constexpr uint32_t kWinGenSysBtn3 = 0x00000040;
    static constexpr uint32_t kWinGenCloseBtnDisabled = 0x00000100;
    static constexpr uint32_t kWinGenSysBtn2Disabled = 0x00000200;
    static constexpr uint32_t kWinGenSysBtn3Disabled = 0x00000400;
    static constexpr uint32_t kWinGenNoTitleBar = 0x00001000;
    static constexpr uint32_t kWinGenNoBackground = 0x00002000;
    static constexpr uint32_t kWinGenNoFrame = 0x00004000;
    static constexpr uint32_t kWinGenNoPaint = 0x00008000;
    static constexpr uint32_t kWinGenSideBar = 0x00010000;

    // Child window ids, and the command ids of the title bar's buttons.
    static constexpr uint32_t kWinGenTitleBarID = 0x42B7C351;
    static constexpr uint32_t kWinGenSideBarID = 0x42B7C352;
    static constexpr uint32_t kSysBtnClose = 0x42B7C353;
    static constexpr uint32_t kSysBtn3 = 0x42B7C354;
    static constexpr uint32_t kSysBtn2 = 0x42B7C355;
    static constexpr uint32_t kWinGenCloseAltID = 0x42B7C356;

    // The messages the window sends its procedure (data words not named are 0).
    // Data 1: the draw area (cKJRect*). Handled: no background is drawn.
    static constexpr uint32_t kWinGenMsgPaintBackground = 0xA2BF8ACD;
    static constexpr uint32_t kWinGenMsgPaintAfterBackground = 0xA2BF8ACE;
    static constexpr uint32_t kWinGenMsgPaintDone = 0xA2BF8ACF;
    // Must be handled, or Init fails.
    static constexpr uint32_t kWinGenMsgInit = 0xA2BF8AD0;
    static constexpr uint32_t kWinGenMsgShutdown = 0xA2BF8AD1;
    // Data 1: the limits (cKJRect*: minimum width, minimum height, maximum width, maximum height in left,
    // top, right, bottom); data 2: the proposed user area (cKJRect*). Handled: the limits apply.
    static constexpr uint32_t kWinGenMsgGetSizeLimits = 0xA2BF8AD2;
    // Data 1: the user area, data 2: the window's area (cKJRect*).
    static constexpr uint32_t kWinGenMsgSized = 0xA2BF8AD3;
    // Data 1: x << 16 | y (window coordinates); data 2: the answer (uint32_t*, preset 0). Handled: the
    // answer decides whether the point is in the window.
    static constexpr uint32_t kWinGenMsgHitTest = 0xA2BF8AD4;
    static constexpr uint32_t kWinGenMsgProcAttached = 0xA2BF8AD5;
    static constexpr uint32_t kWinGenMsgProcDetached = 0xA2BF8AD6;
    // Data 1: a window id; the window with that id lays itself out.
    static constexpr uint32_t kWinGenMsgLayout = 0xA2BF8AD8;

    virtual cIVXWin* AsIVXWin() = 0;
    virtual uint32_t GetCLSID() = 0;
    // Whether any of the flag bits is set.
    virtual bool GetWinGenFlag(uint32_t flags) = 0;
    virtual bool SetWinGenFlag(uint32_t flag, bool on) = 0;
    // Attaches `procedure` (the window keeps a reference), or clears the procedure with null.
    virtual bool SetWinProc(cIVXWinProc* procedure) = 0;
    // Borrowed, or null.
    virtual cIVXWinProc* GetWinProc() = 0;
    // The procedure's interface `iid` with a reference added; false without a procedure.
    virtual bool GetWinProcAs(uint32_t iid, void** out) = 0;
    virtual bool GetUserArea(cKJRect& area) = 0;
    // Only stored: the next size change or bar change computes the user area anew.
    virtual bool SetUserArea(const cKJRect& area) = 0;
    // The window holds the bitmap (null allowed). No repaint.
    virtual bool SetBackgroundBitmap(int32_t type, cIVXBuffer* bitmap) = 0;
    // The bitmap borrowed.
    virtual bool GetBackgroundBitmap(int32_t& type, cIVXBuffer*& bitmap) = 0;
    virtual bool SetBackgroundBitmap(cIVXBuffer* bitmap) = 0;
    // The bitmap with a reference added; false without one or for a null out pointer.
    virtual bool GetBackgroundBitmap(cIVXBuffer** out) = 0;
    virtual bool SetBackgroundBlitType(int32_t type) = 0;
    virtual bool GetBackgroundBlitType(int32_t& type) = 0;
    // Key 0 only: the one free value.
    virtual bool SetUserData(uint32_t key, uint32_t value) = 0;
    virtual bool GetUserData(uint32_t key, uint32_t& value) = 0;
    virtual bool SetUserData(uint32_t value) = 0;
    virtual uint32_t GetUserData() = 0;
    // Objects kept by key (a reference held); null removes the key's object.
    virtual bool SetUserData(uint32_t key, cIVXUnknown* object) = 0;
    // The key's object's interface `iid` with a reference added; false when there is none.
    virtual bool GetUserData(uint32_t key, uint32_t iid, void** out) = 0;
    virtual bool RemoveUserData(uint32_t key) = 0;
    // Horizontal (left and right) and vertical (top and bottom) gutters; nothing is laid out again.
    virtual bool SetGutters(uint8_t horizontal, uint8_t vertical) = 0;
    virtual bool GetGutters(int32_t& horizontal, int32_t& vertical) = 0;
    // Only the first two are used, as horizontal and vertical.
    virtual bool SetGutters(int8_t left, int8_t top, int8_t right, int8_t bottom) = 0;
    // Horizontal, vertical, horizontal, vertical.
    virtual bool GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) = 0;
    // A flat rectangle child with the id; false when the id is taken or the child cannot be added.
    virtual bool AddColorBar(uint32_t id, int32_t sizeMode, int32_t outlineFlags, const cKJRect& area) = 0;
    // A horizontal divider bar 8 high at y.
    virtual bool AddDividerH(uint32_t id, int32_t y) = 0;
    // False when no child has the id.
    virtual bool RemoveColorBar(uint32_t id) = 0;

protected:
    ~cIVXWinGen() = default;
};

class cIVXFont;
class cIVXWinOptGrp;
class cIVXWinSlider;
class cIVXWinScrollbar;
class cIVXWinSpinner;
class cIVXWinLineInput;
class cIVXWinText;
class cIVXWinBMP;

// Lets other code add or replace control kinds of the control factory: the factory asks its registered
// creators, newest first, before it builds a preset itself.
class cIVXCtrlCreator : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA2ED067F;

    // Never called by the factory.
    virtual bool Reserved() = 0;
    // Called when the creator is registered; false refuses the registration.
    virtual bool OnRegister() = 0;
    // Called when the creator is removed.
    virtual void OnUnregister() = 0;
    // True when the creator made the object and stored its interface `iid`, with one reference, in *out.
    virtual bool TryCreateCtrl(uint32_t clsid, uint32_t iid, void** out) = 0;

protected:
    ~cIVXCtrlCreator() = default;
};

// The system-sound settings the control factory passes on. Nothing in the programs provides it.
class cIVXSndMgr : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3AF85BB7;
    static constexpr uint32_t kServiceID = 0x1AF85BFB;

    virtual void SetSystemSndVol(int32_t volume) = 0;
    virtual int32_t GetSystemSndVol() = 0;
    virtual uint32_t SystemSndID(int32_t index) = 0;
    virtual void SetSystemSndID(int32_t index, uint32_t soundId, uint32_t reserved) = 0;

protected:
    ~cIVXSndMgr() = default;
};

// A sound event the sound service makes for one sound id (interface 0x5B523BA4). Controls only hand it
// back to the service to be played and release it.
class cIVXSndEventStd : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5B523BA4;

protected:
    ~cIVXSndEventStd() = default;
};

// The sound service through which controls play their sounds (KJ::SS). Nothing in the programs registers
// it, so controls are silent unless one is supplied. How a sound id becomes audio is the service's own.
class cIVXSoundService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x106077D2;
    static constexpr uint32_t kServiceID = 0x23CECBA0;
    // The categories the controls ask for.
    static constexpr uint32_t kCategoryButton = 1;
    static constexpr uint32_t kCategoryText = 5;

    // Makes a sound event for the sound id in the category and stores its interface `iid` in *event with
    // one reference for the caller; the last three arguments are reserved (0). False when it cannot; an
    // event stored even then is still the caller's to release.
    virtual bool CreateSoundEvent(uint32_t category, uint32_t iid, void** event, uint32_t soundId,
                                  uint32_t reserved1, uint32_t reserved2, uint32_t reserved3) = 0;
    // Plays an event made by CreateSoundEvent; true when it started. The caller keeps its reference.
    virtual bool PlaySoundEvent(cIVXUnknown* event) = 0;

protected:
    ~cIVXSoundService() = default;
};

// The control factory service: the fonts, images, colours, texts and font-style names every control falls
// back on, each under a 32-bit id, the double-click time, and standard controls built with those defaults.
// Fonts, images and texts returned are borrowed; created controls come with one reference for the caller.
// Main thread only.
class cIVXWinCtrlMgr : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x22C2EB1F;
    static constexpr uint32_t kServiceID = 0xC2C2EB0F;
    // The preset id of the generic window.
    static constexpr uint32_t kGenericWindowCLSID = 0x88963E39;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIVXFont* SystemFont(uint32_t id) = 0;
    // Replaces the entry of the id; null removes it. The map holds its own reference.
    virtual void SetSystemFont(uint32_t id, cIVXFont* font) = 0;
    virtual cIVXBuffer* SystemBMP(uint32_t id) = 0;
    virtual void SetSystemBMP(uint32_t id, cIVXBuffer* image) = 0;
    virtual cIVXWinBtn* CreateButton(uint32_t style, uint32_t id, const cIVXString& caption,
                                     cIVXBuffer* image, const cKJRect* strip, uint32_t keyEquivalent) = 0;
    virtual cIVXWinBtn* CreateButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                     const cKJRect* strip, uint32_t keyEquivalent) = 0;
    virtual cIVXWinBtn* CreateToggleButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                           const cKJRect* strip, uint32_t keyEquivalent) = 0;
    virtual cIVXWinBtn* CreateRadioCheck(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                         const cKJRect* strip, uint32_t keyEquivalent) = 0;
    virtual cIVXWinText* CreateLabel(uint32_t id, const cIVXString& caption) = 0;
    virtual cIVXWinOptGrp* CreateOptGrp(uint32_t id, const cIVXString& caption, const cKJRect* area) = 0;
    virtual cIVXWinBMP* CreateWinBMP(uint32_t id, cIVXBuffer* image, bool sizeToImage) = 0;
    virtual cIVXWinSlider* CreateSlider(uint32_t id, int32_t direction, int32_t minimum, int32_t maximum,
                                        int32_t value) = 0;
    virtual cIVXWinScrollbar* CreateScrollbar(uint32_t id, int32_t direction, int32_t minimum,
                                              int32_t maximum, int32_t value) = 0;
    virtual cIVXWinSpinner* CreateSpinner(uint32_t id, int32_t spinnerType, int32_t minimum, int32_t maximum,
                                          int32_t step, int32_t value) = 0;
    virtual cIVXWinLineInput* CreateLineInput(uint32_t id, bool editable) = 0;
    virtual cIVXWinBtn* CreateFixedButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                          const cKJRect* strip, uint32_t keyEquivalent) = 0;
    virtual cIVXWinBtn* CreateFixedToggleButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                                const cKJRect* strip, uint32_t keyEquivalent) = 0;
    virtual cIVXWinBtn* CreateCheckBox(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                       const cKJRect* strip, uint32_t keyEquivalent) = 0;
    virtual cIVXWinBtn* CreateRadioButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                          const cKJRect* strip, uint32_t keyEquivalent) = 0;
    // The list holds a reference; the newest registration is asked first.
    virtual bool RegisterCtrlCreator(cIVXCtrlCreator* creator) = 0;
    virtual bool RemoveCtrlCreator(cIVXCtrlCreator* creator) = 0;
    // Creates a control of the class or preset and stores its interface `iid` in `control` with one
    // reference; `control` is untouched when the result is false.
    virtual bool CreateCtrl(uint32_t clsid, uint32_t iid, cKJAutoRefCount<cIVXUnknown>& control) = 0;
    virtual void SetSystemSndVol(int32_t volume) = 0;
    virtual int32_t GetSystemSndVol() = 0;
    virtual uint32_t SystemSndID(int32_t index) = 0;
    virtual void SetSystemSndID(int32_t index, uint32_t soundId) = 0;
    // The default colour of the id as a native colour value, or 0 when the id has none.
    virtual uint32_t DefaultColor(uint32_t id) = 0;
    virtual void SetDefaultColor(uint32_t id, uint32_t native) = 0;
    virtual void SetDefaultColor(uint32_t id, uint8_t red, uint8_t green, uint8_t blue) = 0;
    // All three components 0 when the id has no entry.
    virtual void DefaultColor(uint32_t id, uint8_t& red, uint8_t& green, uint8_t& blue) = 0;
    virtual cIVXString* DefaultText(uint32_t id) = 0;
    virtual void SetDefaultText(uint32_t id, const cIVXString* text) = 0;
    virtual cIVXString* GetFontMapping(uint32_t id) = 0;
    // The id whose font-style name equals `name` exactly (case-sensitive), or 0.
    virtual int32_t GetFontMappingID(const cIVXString* name) = 0;
    virtual void SetFontMapping(uint32_t id, const cIVXString* name) = 0;
    virtual uint32_t GetDoubleClickTimeMilliseconds() = 0;
    virtual void SetDoubleClickTimeMilliseconds(uint32_t milliseconds) = 0;
    // Builds the preset control without asking the creators; *out is untouched when the result is false.
    virtual bool CreateDefaultCtrl(uint32_t presetId, uint32_t iid, void** out) = 0;

protected:
    ~cIVXWinCtrlMgr() = default;
};

// A window procedure: receives the messages of the window it is attached to.
class cIVXWinProc : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x22E85D8E;

    // True when the procedure handled the message.
    virtual bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) = 0;
    virtual bool DoWinMsg(cIVXWin* window, uint32_t type, uint32_t data1, uint32_t data2, uint32_t data3);

protected:
    ~cIVXWinProc() = default;
};

namespace nKJWin {
// The window's DoMessage answer for a copy of the message; false for a null window.
bool SendMsg(cIVXWin* window, const cVXMessage& message);
} // namespace nKJWin
