#pragma once

#include <cstdint>
#include <map>

#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/core/VXWin.h"

class cIVXCursor;
class cVXWinGenTitleBar;

// The generic framed window (see cIVXWinGen): a background (tiled, copied or frame-drawn bitmap, or a raised
// face), an optional title bar with up to three system buttons, an optional side bar, colour bars and
// dividers, gutters around a user area, moving by the title bar, sizing by the frame, closing by Escape or
// the close button, user data, and an attached window procedure that sees the window's messages first and
// receives the framed window's own messages (cIVXWinGen::kWinGenMsg...). The title bar, side bar and colour
// bars are ordinary children found again by id. The window holds a reference to itself while its procedure
// runs. Main thread only.
class cVXWinGen : public cVXWin, public cIVXWinGen {
public:
    static constexpr uint32_t kCLSID = 0x4386D516;

    // Size modes: the frame hit test's result, held while the left button drags.
    enum tSizeMode : int32_t {
        kSizeNone = 0,
        kSizeMove = 1,
        kSizeLeft = 2,
        kSizeRight = 3,
        kSizeTop = 4,
        kSizeBottom = 5,
        kSizeTopLeft = 6,
        kSizeTopRight = 7,
        kSizeBottomLeft = 8,
        kSizeBottomRight = 9,
    };

    cVXWinGen();
    cVXWinGen(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinGen() override;

    // A new framed window as its cIVXWin, with no reference yet.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool DoMessage(cVXMessage& message) override;
    // Fails when an attached procedure leaves kWinGenMsgInit unhandled; the window is initialised all the
    // same.
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    bool IsPointInWindowScreenCoordinates(int32_t x, int32_t y) override;
    bool SetCaption(const cIVXString& caption) override;
    // Keeps the cursor (a reference held); it shows while the pointer is not over the frame.
    bool SetCursor(cIVXCursor* cursor, bool updateNow) override;
    bool VXPaint() override;
    bool IsPointInWindowWindowCoordinates(int32_t x, int32_t y) override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnCommand(uintptr_t word1, uintptr_t word2) override;

    cIVXWin* AsIVXWin() override { return this; }
    uint32_t GetCLSID() override { return kCLSID; }
    bool GetWinGenFlag(uint32_t flags) override { return (mWinGenFlags & flags) != 0; }
    bool SetWinGenFlag(uint32_t flag, bool on) override;
    bool SetWinProc(cIVXWinProc* procedure) override;
    cIVXWinProc* GetWinProc() override { return mWinProc; }
    bool GetWinProcAs(uint32_t iid, void** out) override;
    bool GetUserArea(cKJRect& area) override;
    bool SetUserArea(const cKJRect& area) override;
    bool SetBackgroundBitmap(int32_t type, cIVXBuffer* bitmap) override;
    bool GetBackgroundBitmap(int32_t& type, cIVXBuffer*& bitmap) override;
    bool SetBackgroundBitmap(cIVXBuffer* bitmap) override;
    bool GetBackgroundBitmap(cIVXBuffer** out) override;
    bool SetBackgroundBlitType(int32_t type) override;
    bool GetBackgroundBlitType(int32_t& type) override;
    bool SetUserData(uint32_t key, uint32_t value) override;
    bool GetUserData(uint32_t key, uint32_t& value) override;
    bool SetUserData(uint32_t value) override;
    uint32_t GetUserData() override { return mUserData; }
    bool SetUserData(uint32_t key, cIVXUnknown* object) override;
    bool GetUserData(uint32_t key, uint32_t iid, void** out) override;
    bool RemoveUserData(uint32_t key) override;
    bool SetGutters(uint8_t horizontal, uint8_t vertical) override;
    bool GetGutters(int32_t& horizontal, int32_t& vertical) override;
    bool SetGutters(int8_t left, int8_t top, int8_t right, int8_t bottom) override;
    bool GetGutters(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) override;
    bool AddColorBar(uint32_t id, int32_t sizeMode, int32_t outlineFlags, const cKJRect& area) override;
    bool AddDividerH(uint32_t id, int32_t y) override;
    bool RemoveColorBar(uint32_t id) override;
    // The same as SetWinProc.
    virtual bool SetUserTarget(cIVXWinProc* procedure);

    // The frame hit test of a point in window coordinates (tSizeMode).
    int32_t calc_size_mode(int32_t x, int32_t y);
    int32_t GetDragMode() const { return mDragMode; }
    int32_t GetHoverMode() const { return mHoverMode; }
    // The title bar child, borrowed, or null.
    cVXWinGenTitleBar* GetTitleBar() { return mTitleBar; }
    // Closes the window with the id: ends its modal loop with it, or has its parent delete it.
    bool kill_self(uint32_t id);

private:
    // Sends a framed-window message to the procedure (DoWinProcMessage, then DoWinMsg); true when handled.
    bool send_proc(uint32_t type, uintptr_t data1, uintptr_t data2);
    bool offer_proc(cVXMessage& message);
    cKJRect user_area_for(int32_t width, int32_t height);
    cKJRect window_area_for(const cKJRect& user);
    // Clamps the user area to the limits (minimum wins over maximum); only the right and bottom edges move.
    static void clamp_user_area(cKJRect& user, const cKJRect& limits);
    void compute_user_area();
    void place_controls();
    void on_layout();
    void create_title_bar();
    void remove_title_bar();
    void create_side_bar();
    void remove_side_bar();
    void apply_bar_colours(cIVXWin* bar);
    void paint_background(const cKJRect& area);
    void update_hover_cursor(int32_t mode);

    uint32_t mWinGenFlags = 0;
    int32_t mDragMode = kSizeNone;
    int32_t mHoverMode = kSizeNone;
    int32_t mMinWidth = 0;
    int32_t mMinHeight = 0;
    cKJAutoRefCount<cVXWinGenTitleBar> mTitleBar;
    int32_t mBlitType = kBGBltEdge;
    cKJAutoRefCount<cIVXBuffer> mBackground;
    cKJRect mUserArea;
    cKJAutoRefCount<cIVXWinProc> mWinProc;
    uint32_t mUserData = 0;
    uint8_t mGutterH = 4;
    uint8_t mGutterV = 4;
    cKJAutoRefCount<cIVXCursor> mOwnCursor;
    std::map<uint32_t, cKJAutoRefCount<cIVXUnknown>> mUserObjects;
};
