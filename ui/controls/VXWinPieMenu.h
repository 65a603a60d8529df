#pragma once

#include <cstdint>
#include <vector>

#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;
class cIVXWinBtn;
class cIVXWinPieMenuOwnerDraw;

// The pie menu's interface: up to eight labelled items on compass directions around the point where the
// menu pops up (more stack above and below), chosen by direction and distance from that point or by
// hitting a label. Directions are radians, 0 up, clockwise positive. Setters of plain fields store the
// value and do nothing else.
class cIVXWinPieMenu : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1AAD4A4A;

    // Command ids of the type-3 notifications: data 2 is the menu window (the key or character for the
    // last two, 0x1B for a cancel by Escape), data 3 is 0.
    static constexpr uint32_t kPieMenuMsgMove = 0x1AAD67D4;
    static constexpr uint32_t kPieMenuMsgSelect = 0x1AAD67D5;
    static constexpr uint32_t kPieMenuMsgChoose = 0x1AAD67D6;
    static constexpr uint32_t kPieMenuMsgCancel = 0x1AAD67D7;
    static constexpr uint32_t kPieMenuMsgChar = 0x1AAD67D8;
    static constexpr uint32_t kPieMenuMsgKey = 0x1AAD67D9;

    virtual cIVXWin* AsIVXWin() = 0;
    // 3.1415927.
    virtual float Pi() const = 0;
    virtual bool Clear() = 0;
    // Appends an enabled item; the menu holds a reference to the button (null allowed). True.
    virtual bool InsertString(const cIVXString& caption, cIVXWinBtn* button) = 0;
    // Clamps an index other than -1 to the items, makes it current and notifies; final chooses or cancels.
    virtual bool SetSelection(int32_t index, bool final) = 0;
    virtual int32_t GetSelection() const = 0;
    // Sizes the window and places title and items around the centre.
    virtual bool Layout() = 0;
    // Layout, then places the window so that its centre lies on the popup point.
    virtual bool ReLayout() = 0;
    virtual int32_t GetItemCount() const = 0;
    // The item under the window point by label, else by direction and distance; -1 for none. Stores the
    // distance and direction from the popup point.
    virtual int32_t CalcItem(int32_t x, int32_t y) = 0;
    virtual void EnableItem(int32_t index, bool enabled) = 0;
    virtual float GetDistance() const = 0;
    virtual float GetDirection() const = 0;
    virtual int32_t GetInactiveRadius() const = 0;
    virtual void SetInactiveRadius(int32_t radius) = 0;
    virtual int32_t GetCurrentItem() const = 0;
    virtual int32_t GetMaxRadius() const = 0;
    virtual void SetMaxRadius(int32_t radius) = 0;
    virtual int32_t GetAutoCancel() const = 0;
    virtual void SetAutoCancel(int32_t autoCancel) = 0;
    virtual bool GetPoppedUp() const = 0;
    virtual int32_t GetPopupX() const = 0;
    virtual int32_t GetPopupY() const = 0;
    virtual int32_t GetPopupDownX() const = 0;
    virtual int32_t GetPopupDownY() const = 0;
    virtual int32_t GetPopupCenterX() const = 0;
    virtual int32_t GetPopupCenterY() const = 0;
    virtual int32_t GetCurItemCenterX() const = 0;
    virtual int32_t GetCurItemCenterY() const = 0;
    virtual void SetTitle(const cIVXString& title) = 0;
    virtual bool GetTitle(cIVXString& title) const = 0;
    // The menu holds a reference to the picture and to the font.
    virtual void SetPopupBackgroundBuffer(cIVXBuffer* background) = 0;
    virtual void SetFont(cIVXFont* font) = 0;
    // Borrowed.
    virtual cIVXFont* GetFont() const = 0;
    // Native colours.
    virtual void SetLowlightColor(uint32_t native) = 0;
    virtual void SetHighlightColor(uint32_t native) = 0;
    virtual void SetSelectedColor(uint32_t native) = 0;
    virtual void SetLowlightColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void SetHighlightColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void SetSelectedColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    // Compass slot (0 north to 7 north-west, clockwise) of item 0.
    virtual void SetFirstDirection(uint32_t direction) = 0;
    virtual void SetSpokeRadius(uint32_t radius) = 0;
    virtual void SetAbbreviated(uint32_t abbreviated) = 0;
    virtual bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // PopupBegin, the modal loop, PopupEnd; answers the chosen index (-1 for a cancel).
    virtual int32_t Popup(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) = 0;
    // Takes the mouse capture and shows the menu centred on (x, y) of the parent.
    virtual bool PopupBegin(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) = 0;
    // The window manager's modal loop on the menu; answers the index the popup was ended with.
    virtual int32_t PopupEventLoop() = 0;
    virtual bool PopupEnd() = 0;
    virtual bool BeginPopupWindow(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) = 0;
    // Takes the item buttons out of the parent and gives the mouse capture back.
    virtual bool EndPopupWindow() = 0;
    virtual void SetRadii(int32_t orthogonal, int32_t diagonal) = 0;
    virtual bool EndPopup() = 0;
    virtual bool EndPopup(int32_t result) = 0;
    // The menu holds a reference to the owner draw (null allowed). True.
    virtual bool SetOwnerDraw(cIVXWinPieMenuOwnerDraw* ownerDraw) = 0;

protected:
    ~cIVXWinPieMenu() = default;
};

// The pie menu window. It notifies its target of every move, selection, choice, cancel, character and
// key; an owner draw may measure and paint the labels. Main thread only.
class cVXWinPieMenu : public cVXWin, public cIVXWinPieMenu {
public:
    static constexpr uint32_t kCLSID = 0x86CB8B28;
    static constexpr uint32_t kBackgroundBitmapID = 0xA8963EE8;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;
    static constexpr float kPi = 3.1415927f;
    static constexpr float kQuarterPi = 0.7853982f;
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kThreePi = 9.424778f;

    struct _PieMenuItem {
        cKJString caption;
        cKJAutoRefCount<cIVXWinBtn> button;
        bool enabled = true;
        float angle = 0.0f;
        int32_t x = 0, y = 0, width = 0, height = 0;
    };

    cVXWinPieMenu();
    cVXWinPieMenu(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinPieMenu() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    bool VXPaint() override;

    cIVXWin* AsIVXWin() override { return this; }
    float Pi() const override { return kPi; }
    bool Clear() override;
    bool InsertString(const cIVXString& caption, cIVXWinBtn* button) override;
    bool SetSelection(int32_t index, bool final) override;
    int32_t GetSelection() const override { return mCurrentItem; }
    bool Layout() override;
    bool ReLayout() override;
    int32_t GetItemCount() const override { return int32_t(mItems.size()); }
    int32_t CalcItem(int32_t x, int32_t y) override;
    void EnableItem(int32_t index, bool enabled) override;
    float GetDistance() const override { return mDistance; }
    float GetDirection() const override { return mDirection; }
    int32_t GetInactiveRadius() const override { return mInactiveRadius; }
    void SetInactiveRadius(int32_t radius) override { mInactiveRadius = radius; }
    int32_t GetCurrentItem() const override { return mCurrentItem; }
    int32_t GetMaxRadius() const override { return mMaxRadius; }
    void SetMaxRadius(int32_t radius) override { mMaxRadius = radius; }
    int32_t GetAutoCancel() const override { return mAutoCancel; }
    void SetAutoCancel(int32_t autoCancel) override { mAutoCancel = autoCancel; }
    bool GetPoppedUp() const override { return mPoppedUp; }
    int32_t GetPopupX() const override { return mPopupX; }
    int32_t GetPopupY() const override { return mPopupY; }
    int32_t GetPopupDownX() const override { return mPopupDownX; }
    int32_t GetPopupDownY() const override { return mPopupDownY; }
    int32_t GetPopupCenterX() const override { return mPopupCenterX; }
    int32_t GetPopupCenterY() const override { return mPopupCenterY; }
    int32_t GetCurItemCenterX() const override;
    int32_t GetCurItemCenterY() const override;
    void SetTitle(const cIVXString& title) override { mTitle.Copy(title); }
    bool GetTitle(cIVXString& title) const override;
    void SetPopupBackgroundBuffer(cIVXBuffer* background) override;
    void SetFont(cIVXFont* font) override;
    cIVXFont* GetFont() const override { return mFont; }
    void SetLowlightColor(uint32_t native) override { mLowlightColor = native; }
    void SetHighlightColor(uint32_t native) override { mHighlightColor = native; }
    void SetSelectedColor(uint32_t native) override { mSelectedColor = native; }
    void SetLowlightColor(uint8_t red, uint8_t green, uint8_t blue) override;
    void SetHighlightColor(uint8_t red, uint8_t green, uint8_t blue) override;
    void SetSelectedColor(uint8_t red, uint8_t green, uint8_t blue) override;
    void SetFirstDirection(uint32_t direction) override { mFirstDirection = direction; }
    void SetSpokeRadius(uint32_t radius) override { mSpokeRadius = int32_t(radius); }
    void SetAbbreviated(uint32_t abbreviated) override { mAbbreviated = int32_t(abbreviated); }
    int32_t Popup(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) override;
    bool PopupBegin(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) override;
    int32_t PopupEventLoop() override;
    bool PopupEnd() override;
    bool BeginPopupWindow(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) override;
    bool EndPopupWindow() override;
    void SetRadii(int32_t orthogonal, int32_t diagonal) override;
    bool EndPopup() override { return EndPopup(mCurrentItem); }
    bool EndPopup(int32_t result) override;
    bool SetOwnerDraw(cIVXWinPieMenuOwnerDraw* ownerDraw) override;

    const _PieMenuItem& GetItem(int32_t index) const { return mItems[size_t(index)]; }
    // The title's and the background's rectangles in window coordinates after Layout.
    cKJRect GetTitleRect() const { return {mTitleX, mTitleY, mTitleX + mTitleW, mTitleY + mTitleH}; }
    cKJRect GetBackgroundRect() const {
        return {mBackgroundX, mBackgroundY, mBackgroundX + mBackgroundW, mBackgroundY + mBackgroundH};
    }
    bool GetClamped() const { return mClamped; }
    bool GetActive() const { return mActive; }

    // A rounded rectangle filled in the colour (native), window coordinates.
    virtual void DrawLabelFrame(uint32_t color, int32_t x, int32_t y, int32_t width, int32_t height);
    // The frame, then the text in the text colour (native) at the item's or title's text offset. An
    // index below 0 names the title.
    virtual void DrawFramedLabel(const cIVXString& text, int32_t index, uint32_t length, cIVXFont* font,
                                 uint32_t textColor, uint32_t frameColor, int32_t x, int32_t y, int32_t width,
                                 int32_t height);

protected:
    bool VXOnCharacter(char character) override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

private:
    void notify(uint32_t command, uintptr_t value);
    uintptr_t self_word() { return reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(this)); }
    void release_held();
    cKJRect text_size(const cIVXString& text);

    int32_t mCurrentItem = -1;
    uint32_t mLowlightColor = 0;
    uint32_t mHighlightColor = 0;
    uint32_t mSelectedColor = 0;
    cIVXFont* mFont = nullptr;
    cIVXBuffer* mPopupBackground = nullptr;
    cKJString mTitle;
    int32_t mBackgroundX = 0, mBackgroundY = 0, mBackgroundW = 0, mBackgroundH = 0;
    int32_t mTitleX = 0, mTitleY = 0, mTitleW = 0, mTitleH = 0;
    int32_t mPopupDownX = 0, mPopupDownY = 0;
    int32_t mPopupCenterX = 0, mPopupCenterY = 0;
    int32_t mPopupX = 0, mPopupY = 0;
    int32_t mWindowW = 0, mWindowH = 0;
    bool mPoppedUp = false;
    bool mActive = false;
    bool mButtonSeen = false;
    bool mClamped = false;
    bool mPressed = false;
    int32_t mDirectionCount = 0;
    uint32_t mFirstDirection = 0;
    int32_t mInactiveRadius = 0;
    float mDistance = 0.0f;
    float mDirection = 0.0f;
    int32_t mSpokeRadius = 8;
    int32_t mAbbreviated = 1;
    int32_t mMaxRadius = 0;
    int32_t mAutoCancel = 0;
    int32_t mEndOnSelect = 1;
    int32_t mOrthogonalRadius = 40;
    int32_t mDiagonalOffset = 20;
    bool mModal = false;
    cIVXWinPieMenuOwnerDraw* mOwnerDraw = nullptr;
    std::vector<_PieMenuItem> mItems;
    // The union of the label rectangles of the last Layout (items inserted since have no rectangle).
    cKJRect mLabelBounds{0, 0, 0, 0};
};

// Measures and paints a pie menu's labels in place of the menu; no implementation ships with the system.
// Every hook gets the menu first; the item hooks of painting get the menu's title, not the item's caption.
class cIVXWinPieMenuOwnerDraw : public cIVXUnknown {
public:
    using tItem = cVXWinPieMenu::_PieMenuItem;

    // True: the rectangle holds the label's size.
    virtual bool MeasureItem(cIVXWinPieMenu* menu, int32_t index, const tItem& item, cKJRect& rect) = 0;
    virtual bool MeasureTitle(cIVXWinPieMenu* menu, const cIVXString& title, cKJRect& rect) = 0;
    // True: the owner drew the item and the menu does not.
    virtual bool DrawItemLabel(cIVXWinPieMenu* menu, int32_t index, const cIVXString& title, int32_t x,
                               int32_t y, int32_t width, int32_t height, uint32_t stateColor,
                               uint32_t fillColor) = 0;
    // The text offset inside the frame; both are 3 on entry.
    virtual bool GetItemTextOffset(cIVXWinPieMenu* menu, int32_t index, const tItem& item, int32_t& dx,
                                   int32_t& dy) = 0;
    virtual bool ItemLabelDrawn(cIVXWinPieMenu* menu, int32_t index, const cIVXString& title, int32_t x,
                                int32_t y, int32_t width, int32_t height, uint32_t stateColor,
                                uint32_t fillColor) = 0;
    virtual bool DrawTitleLabel(cIVXWinPieMenu* menu, const cIVXString& title, int32_t x, int32_t y,
                                int32_t width, int32_t height, uint32_t selectedColor,
                                uint32_t fillColor) = 0;
    virtual bool GetTitleTextOffset(cIVXWinPieMenu* menu, int32_t& dx, int32_t& dy) = 0;
    virtual bool TitleLabelDrawn(cIVXWinPieMenu* menu, const cIVXString& title, int32_t x, int32_t y,
                                 int32_t width, int32_t height, uint32_t selectedColor,
                                 uint32_t fillColor) = 0;

protected:
    ~cIVXWinPieMenuOwnerDraw() = default;
};

cIVXUnknown* VXCOM_CreatecVXWinPieMenu();
