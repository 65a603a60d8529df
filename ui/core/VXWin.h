#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "draw/KJColor.h"
#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "draw/VXBuffer.h"
#include "framework/VXMessage.h"
#include "resdb/KJWinKeyAcceleratorRes.h"
#include "text/KJString.h"
#include "text/KJVariantInterface.h"
#include "ui/core/VXWinMessageFilter.h"
#include "ui/core/VXWinPlotContext.h"

class cIVXCursor;
class cIVXCursorManager;
class cIVXKeyboard;
class cIVXWinMgr;

// The base class of every window: a node of the window tree with its area, flags, ids, caption,
// parameters, message filters, notification target and cursor (see cIVXWin). Messages arrive through
// DoMessage, which offers them to the filters and then dispatches them by type to the virtual handlers
// (VXOnMouseDownL, VXOnKeyDown, ...), which derived windows override.
//
// A window registers with its window manager when it is made and leaves it when it is destroyed; the
// manager decides which pointers are alive (IsWindowValid), and operations given a pointer it does not
// know answer false without touching it. Made with a count of 0; Release at a count of 1 or 0 destroys the
// window. Windows are normally destroyed through the manager's DestroyWindow. Main thread only, but for
// AddRef and Release: a timer holding a window (a caret, a flashing button) counts on its callback thread.
class cVXWin : public cIVXWin, public cIVXMessageTarget {
public:
    // The class id of a plain window.
    static constexpr uint32_t kCLSID = 0xE2BA00EE;
    // The window manager service that a window leaves when it is destroyed.
    static constexpr uint32_t kWinMgrServiceID = 0xA417445E;

    // Takes the manager from KJ::WM() and registers with it.
    cVXWin();
    // Registers with `manager` when it is not null.
    cVXWin(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    cVXWin(const cVXWin&) = delete;
    cVXWin& operator=(const cVXWin&) = delete;

    // Answers 1, cIVXWin::kIID and cIVXMessageTarget::kIID with the window itself.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    cIVXWinMgr* GetWindowManager() override;
    bool SetWindowManager(cIVXWinMgr* manager) override;
    cIVXKeyboard* GetKeyboard() override;
    bool SetKeyboard(cIVXKeyboard* keyboard) override;
    cIVXWin* GetMainWindow() override;
    cIVXWin* GetParentWin() override;
    bool SetParentWin(cIVXWin* parent) override;

    uint32_t GetChildCount() override;
    // Refuses an invalid window, a child, this window and its ancestors.
    bool ChildAdd(cIVXWin* child) override;
    bool ChildRemove(cIVXWin* child) override;
    bool ChildDelete(cIVXWin* child) override;
    bool ChildDeleteAbsolute(cIVXWin* child) override;
    bool ChildDeleteAll() override;
    bool ChildExists(cIVXWin* child) override;
    bool ChildExists(uint32_t id) override;
    bool IsWinInParentChain(cIVXWin* window) override;
    bool IsWinInChildChain(cIVXWin* window) override;
    bool PullToFront() override;
    bool SendToBack() override;
    bool ChildToFront(cIVXWin* child) override;
    bool ChildToFront(uint32_t id) override;
    bool ChildToBack(cIVXWin* child) override;
    bool ChildStepFront(cIVXWin* child) override;
    bool ChildStepBack(cIVXWin* child) override;
    bool MoveRelativeTo(cIVXWin* reference, bool inFront) override;
    bool ChildMoveRelative(cIVXWin* child, cIVXWin* reference, bool inFront) override;
    bool EnumChildren(uint32_t iid, tEnumChildrenCallback callback, cIVXWin* context) override;
    // With include-all false the sortable children are passed over. An order that is no strict order
    // stops after n * n moves.
    bool SortChildren(tLessCallback less, void* context, bool includeAll) override;
    cIVXWin* GetChildWindowFromID(uint32_t id) override;
    cIVXWin* GetChildWindowFromIDRecursive(uint32_t id) override;
    bool GetChildAs(uint32_t id, uint32_t iid, void** out) override;
    bool GetChildAsRecursive(uint32_t id, uint32_t iid, void** out) override;
    cIVXWin* GetWindowFromPoint(int32_t x, int32_t y) override;
    cIVXWin* GetChildWindowFromPoint(int32_t x, int32_t y) override;
    cIVXWin* GetChildWindowFromCursorPoint(int32_t x, int32_t y) override;

    int32_t GetW() override;
    int32_t GetH() override;
    int32_t GetL() override;
    int32_t GetT() override;
    int32_t GetR() override;
    int32_t GetB() override;
    cKJRect GetArea() override;
    bool GetArea(cKJRect& area) override;
    cKJRect GetAreaAbsolute() override;
    bool GetAreaAbsolute(cKJRect& area) override;
    // The area forms work out sizes and offsets in 64 bits and keep them within 32-bit limits.
    bool SetW(int32_t width) override;
    bool SetH(int32_t height) override;
    bool SetSize(int32_t width, int32_t height) override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool SetArea(const cKJRect& area) override;
    bool VXWinMoveTo(int32_t x, int32_t y) override;
    bool VXWinOffset(int32_t dx, int32_t dy) override;
    bool FitRectToWindow(cKJRect& rect, int32_t margin) override;
    void ScreenToWindowCoordinates(int32_t& x, int32_t& y) override;
    void WindowToScreenCoordinates(int32_t& x, int32_t& y) override;
    bool WindowToWindowCoordinates(cIVXWin* other, int32_t& x, int32_t& y) override;
    bool IsPointInWindowScreenCoordinates(int32_t x, int32_t y) override;

    uint32_t GetID() override;
    bool SetID(uint32_t id) override;
    uint32_t GetInstanceID() override;
    bool SetInstanceID(uint32_t id) override;
    bool GetFlag(uint32_t flags) override;
    uint32_t SetFlag(uint32_t flags, bool on) override;
    bool ShowWindow() override;
    bool HideWindow() override;
    bool IsVisible() override;
    bool IsEnabled() override;
    const cIVXString& GetCaption() override;
    // Stores the text; does not repaint.
    bool SetCaption(const cIVXString& caption) override;
    cIVXWinKeyAccelerator* GetKeyboardAccelerator() override;
    bool SetKeyboardAccelerator(cIVXWinKeyAccelerator* accelerator) override;
    bool AccelerateKeyboardMsg(cVXMessage& message) override;
    uint32_t GetKeyEquivalent() override;
    bool SetKeyEquivalent(uint32_t value) override;
    bool CheckKeyEquivalent(uint32_t key, uint32_t modifiers) override;
    uint32_t MakeKeyEquivalent(uint32_t key, uint32_t modifiers) override;
    cIVXWin* IsChildKeyEquivalent(uint32_t key, uint32_t modifiers) override;
    bool ProcessCursorMessage(cVXMessage& message) override;
    bool UpdateCursor() override;
    bool SetCursor(cIVXCursor* cursor, bool updateNow) override;
    bool SetNotificationTarget(cIVXWin* target) override;
    cIVXWin* GetNotificationTarget() override;

    bool VXPaint() override;
    bool PlotBegin() override;
    bool CalcAbsoluteArea() override;
    bool InvalidateSelf() override;
    bool InvalidateSelfAndParents() override;
    cIVXDrawContext* GetDrawContext() override;
    cIVXBuffer* GetBufferToDrawTo() override;
    bool SetBufferToDrawTo() override;
    bool SetBufferToDrawToRecursive() override;
    bool SetAreaToDrawTo() override;
    bool SetAreaToDrawToRecursive() override;
    const cKJRect& GetAreaToDrawTo() override;
    bool PrivateBuffer(bool on) override;
    cIVXBuffer* GetPrivateBuffer() override;
    bool GetFillColor(uint8_t& red, uint8_t& green, uint8_t& blue) override;
    bool SetFillColor(uint8_t red, uint8_t green, uint8_t blue) override;
    uint32_t GetFillColor() override;
    bool SetFillColor(uint32_t native) override;
    bool GetFillColor(cKJColor& color) override;
    bool SetFillColor(cKJColor color) override;
    uint32_t MakeFillColor(uint8_t red, uint8_t green, uint8_t blue) override;
    bool SetFadeEffectPeriod(int32_t fadeIn, int32_t fadeOut) override;
    bool GetFadeEffectPeriod(int32_t& fadeIn, int32_t& fadeOut) override;
    bool SetShadeColor(cKJColor color) override;
    bool GetShadeColor(cKJColor& color) override;
    bool GetParam(uint32_t id, cIVXVariant** out) override;
    bool SetParam(uint32_t id, cIVXVariant* value) override;
    bool EnumParams(tEnumParamsCallback callback, cIVXVariant* context) override;
    bool AddMessageFilter(cIVXWinMessageFilter* filter) override;
    bool RemoveMessageFilter(cIVXWinMessageFilter* filter) override;
    bool SetSize(const cKJPoint& size) override;
    bool CenterWindowInRect(const cKJRect* rect) override;
    bool CenterWindowInRect(const cKJRect& rect) override;
    bool IsPointInWindowWindowCoordinates(int32_t x, int32_t y) override;
    bool IsPointInWindowParentCoordinates(int32_t x, int32_t y) override;
    bool PlotComposite(cVXWinPlotContext& context) override;
    bool PlotPresent(cVXWinPlotContext& context) override;
    bool Plot(cVXWinPlotContext& context) override;
    bool IsInvalidated() override;
    bool SetFillColorRGB(uint32_t packed) override;
    uint32_t GetFillColorRGB() override;
    uint32_t GetFillColorARGB() override;
    uint32_t ConvertPackedRGBToNative(uint32_t packed) override;
    uint32_t ConvertNativeToPackedRGB(uint32_t native) override;

    // The operations cVXWin adds. DoMessage asks DoMessageFilters only while the window has filters.
    virtual bool DoMessageFilters(cVXMessage& message);
    virtual bool DispatchMessage(cVXMessage& message);
    virtual bool VXOnCharacter(char character);
    virtual bool VXOnKeyDown(uint32_t key, uint32_t flags);
    virtual bool VXOnKeyUp(uint32_t key, uint32_t flags);
    // Hands the focus on to the notification target while the window is hidden.
    virtual bool VXOnSetFocus(cIVXWin* previous);
    virtual bool VXOnKillFocus(cIVXWin* next);
    virtual bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags);
    virtual bool VXOnMouseDownR(int32_t x, int32_t y, uint32_t flags);
    virtual bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags);
    virtual bool VXOnMouseUpR(int32_t x, int32_t y, uint32_t flags);
    virtual bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags);
    virtual bool VXOnMouseWheel(int32_t x, int32_t y, uint32_t flags, int32_t delta);
    virtual bool VXOnCaptureChanged(cIVXWin* previous, cIVXWin* next);
    virtual bool VXOnMouseEnter(cIVXWin* from);
    virtual bool VXOnMouseExit(cIVXWin* to);
    virtual bool VXOnTick(uint32_t milliseconds);
    virtual bool VXOnCommand(uintptr_t word1, uintptr_t word2);
    // Sends to a live window at once; false for a window the manager does not know.
    virtual bool SendMsg(cIVXWin* window, cVXMessage& message);
    virtual bool SendMsg(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2, uintptr_t data3);
    // Queues a copy for the manager's next tick; a null window means every live window.
    virtual bool PostMsg(cIVXWin* window, const cVXMessage& message);
    virtual bool PostMsg(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2, uintptr_t data3);
    virtual ~cVXWin();
    virtual bool is_point_transparent(int32_t x, int32_t y);
    virtual bool create_private_buffer(int32_t width, int32_t height);

    // The child list record: the children, front (topmost) first, each holding one reference, and the
    // number of walks reading it. A change during a walk copies the record (copy on write); the walk goes
    // on over the old one, which releases its children when the last walk ends.
    struct tChildList {
        std::vector<cIVXWin*> windows;
        uint32_t readers = 0;
    };
    tChildList* lock_child_list_read();
    void unlock_child_list_read(tChildList* list);
    tChildList* lock_child_list_write();
    void unlock_child_list_write(tChildList* list);

    void set_mouse_down_offset(int32_t x, int32_t y);
    bool get_init_flag();
    void set_init_flag(bool on);
    // Focus and capture through the window manager.
    bool SetFocus();
    bool SetFocusTo(cIVXWin* window);
    cIVXWin* GetFocus();
    bool VXSetCapture();
    bool VXAmCapturing();
    bool VXReleaseCapture();
    bool IsWindowValid(cIVXWin* window);
    cIVXCursorManager* GetCursorManager();
    bool InvalidateAllParents();

    // The fade parameters: start alpha (8 bits), start time (milliseconds of the fade clock), period
    // (milliseconds: positive fades in, negative out, 0 none running) and the mark of a fade-out window.
    static constexpr uint32_t kParamFadeAlpha = 0xE6E998FB;
    static constexpr uint32_t kParamFadeStart = 0xE6E998FC;
    static constexpr uint32_t kParamFadePeriod = 0xE6E998FD;
    static constexpr uint32_t kParamFadeWindow = 0xE6E998FE;
    // The control factory's default colour that keys transparent private buffers.
    static constexpr uint32_t kTransparentColorID = 0x08963F6C;
    // A private buffer's side may not pass this.
    static constexpr int32_t kMaxPrivateBufferSide = 16384;

    // The fade clock: the monotonic clock in milliseconds (unsigned, wrapping). A test replaces it; null
    // puts the monotonic clock back.
    using tFadeClock = uint32_t (*)();
    static void SetFadeClock(tFadeClock clock);
    static uint32_t FadeClock();

    bool add_delayedplot_windows(cVXWinPlotContext& context);
    bool fill_private_buffer_with_transparent_color();
    bool set_private_buffer_transparency(bool on);
    bool recalc_blt_area();
    void set_fade_state(uint8_t alpha, int32_t period);
    void fade_advance();
    bool fade_in_progress();
    bool GetBufferFromWindowChain() const { return mBufferFromWindowChain; }
    const cKJRect& GetBlitArea() const { return mBlitArea; }
    const cKJRect& GetDrawOriginArea() const { return mDrawOriginArea; }

protected:
    // Marks `window` and its ancestors as possibly holding delayed-plot windows.
    static void mark_possible_delayed_plot_recursive(cIVXWin* window);
    bool child_private_buffers(bool visible);
    // The selection of blending for drawing into or presenting onto `context`.
    void SelectBlending(cIVXDrawContext* context, bool intoOwnBuffer);

    cIVXWinMgr* mWindowManager = nullptr;
    cIVXKeyboard* mKeyboard = nullptr;
    std::atomic<uint32_t> mRefCount{0};
    uint32_t mId = 0;
    cKJRect mAbsoluteArea;
    cKJRect mLocalArea;
    cKJRect mDrawOriginArea;
    tChildList* mChildList;
    cIVXWin* mParent = nullptr;
    cIVXWin* mNotificationTarget = nullptr;
    cKJString mCaption;
    cKJAutoRefCount<cIVXBuffer> mPrivateBuffer;
    cIVXBuffer* mBufferToDrawTo = nullptr;
    cIVXDrawContext* mDrawContext = nullptr;
    bool mInvalidated = true;
    bool mBufferFromWindowChain = false;
    bool mMayHoldDelayedPlot = true;
    cIVXCursor* mCursor = nullptr;
    cKJAutoRefCount<cIVXWinKeyAccelerator> mKeyboardAccelerator;
    std::map<uint32_t, cKJAutoRefCount<cIVXVariant>> mParams;
    std::vector<cKJAutoRefCount<cIVXWinMessageFilter>> mFilters;
    std::vector<cKJAutoRefCount<cIVXWinMessageFilter>> mPendingFilterRemovals;
    bool mWalkingFilters = false;
    int32_t mFadeInPeriod = 500;
    int32_t mFadeOutPeriod = 500;
    uint32_t mKeyEquivalent = 0;
    int32_t mMouseDownOffsetX = 0;
    int32_t mMouseDownOffsetY = 0;
    cKJRect mArea;
    cKJRect mBlitArea;
    uint32_t mFlags = kWinFlagDefault;
    uint32_t mInstanceID = 0;
    uint32_t mShadeColor = 0xFFFFFFFF;
    uint32_t mFillColor = 0;

private:
    // The child at `index` of the current list moved to `position` (both in range).
    void MoveChild(size_t index, size_t position);
    // The index of `child` in the current list, or -1.
    int64_t IndexOfChild(cIVXWin* child);
    void ApplyPendingFilterRemovals();
};
