/*
 * Lays out the labels of a pie menu around a centre and turns a pointer position into the item it
 * picks. Layout measures everything around the origin, then shifts it all into window coordinates,
 * and ReLayout puts the window where its centre falls on the press point. CalcItem relies on the
 * positions and the direction count that Layout leaves, so a layout has to come first.
 * SetSelection records the choice and tells the notification target. The font, the background
 * buffer and the owner-draw object are held by reference count.
 */
#include "ui/controls/VXWinPieMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"

namespace {

// Top-left corner of an item of size (w, h) on each compass slot, R the orthogonal radius and D the
// diagonal offset.
cKJPoint slot_corner(int32_t slot, int32_t w, int32_t h, int32_t R, int32_t D) {
    // Slots run clockwise from the top, with y growing downwards. For an item of 40 by 20 and R
    // 30, slot 0 gives (-20, -50), so its lower edge is 30 above the centre, and slot 2 gives (30,
    // -10), with its left edge 30 to the right.
    switch (slot) {
    case 0:
        return {-w / 2, -(R + h)};
    case 1:
        return {D, -(D + h)};
    case 2:
        return {R, -h / 2};
    case 3:
        return {D, D};
    case 4:
        return {-w / 2, R};
    case 5:
        return {-w - D, D};
    case 6:
        return {-w - R, -h / 2};
    default:
        return {-w - D, -(D + h)};
    }
}

void join(cKJRect& bounds, int32_t x, int32_t y, int32_t w, int32_t h) {
    bounds.left = std::min(bounds.left, x);
    bounds.top = std::min(bounds.top, y);
    bounds.right = std::max(bounds.right, x + w);
    bounds.bottom = std::max(bounds.bottom, y + h);
}

} // namespace

cVXWinPieMenu::cVXWinPieMenu() = default;

cVXWinPieMenu::cVXWinPieMenu(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {}

cVXWinPieMenu::~cVXWinPieMenu() {
    // Released here and not in release_held, because Shutdown calls that too and leaves the
    // owner-draw object in place.
    if (mOwnerDraw != nullptr) {
        mOwnerDraw->Release();
        mOwnerDraw = nullptr;
    }
    mItems.clear();
    release_held();
}

cIVXUnknown* VXCOM_CreatecVXWinPieMenu() {
    return static_cast<cIVXWin*>(new cVXWinPieMenu());
}

bool cVXWinPieMenu::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinPieMenu::kIID) {
        *out = static_cast<cIVXWinPieMenu*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

void cVXWinPieMenu::release_held() {
    if (mPopupBackground != nullptr) {
        mPopupBackground->Release();
        // Cleared pointers let Shutdown and the destructor both come through here without a second
        // Release.
        mPopupBackground = nullptr;
    }
    if (mFont != nullptr) {
        mFont->Release();
        mFont = nullptr;
    }
}

bool cVXWinPieMenu::Init() {
    // Layout calls this each time, so the defaults are filled in only while the initialized flag
    // is off. A null pointer or a colour of 0 counts as not set; other values set before are kept.
    if (!GetFlag(kWinFlagInitialized)) {
        cIVXWinCtrlMgr* factory = KJ::WCM();
        if (mFont == nullptr && factory != nullptr) {
            SetFont(factory->SystemFont(kSystemFontID));
        }
        if (mLowlightColor == 0) {
            mLowlightColor = MakeFillColor(0xB9, 0xB9, 0xD0);
        }
        if (mHighlightColor == 0) {
            mHighlightColor = MakeFillColor(0x00, 0xFF, 0xFF);
        }
        if (mSelectedColor == 0) {
            mSelectedColor = MakeFillColor(0xFF, 0xFF, 0xFF);
        }
        // Read as 0x00RRGGBB: black's native value carries an alpha byte in some formats.
        if (GetFillColorRGB() == 0) {
            cVXWin::SetFillColor(uint8_t(0x76), uint8_t(0x76), uint8_t(0x76));
        }
        if (mPopupBackground == nullptr && factory != nullptr) {
            SetPopupBackgroundBuffer(factory->SystemBMP(kBackgroundBitmapID));
        }
    }
    return cVXWin::Init();
}

bool cVXWinPieMenu::Shutdown() {
    release_held();
    return cVXWin::Shutdown();
}

bool cVXWinPieMenu::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return cVXWin::SetArea(left, top, right, bottom);
}

bool cVXWinPieMenu::Clear() {
    mItems.clear();
    mCurrentItem = -1;
    return true;
}

bool cVXWinPieMenu::InsertString(const cIVXString& caption, cIVXWinBtn* button) {
    _PieMenuItem item;
    item.caption.Copy(caption);
    item.button = button;
    mItems.push_back(item);
    return true;
}

void cVXWinPieMenu::EnableItem(int32_t index, bool enabled) {
    if (index >= 0 && index < GetItemCount()) {
        mItems[size_t(index)].enabled = enabled;
    }
}

int32_t cVXWinPieMenu::GetCurItemCenterX() const {
    if (mCurrentItem < 0 || mCurrentItem >= GetItemCount()) {
        return 0;
    }
    const _PieMenuItem& item = mItems[size_t(mCurrentItem)];
    return item.x + item.width / 2;
}

int32_t cVXWinPieMenu::GetCurItemCenterY() const {
    if (mCurrentItem < 0 || mCurrentItem >= GetItemCount()) {
        return 0;
    }
    const _PieMenuItem& item = mItems[size_t(mCurrentItem)];
    return item.y + item.height / 2;
}

bool cVXWinPieMenu::GetTitle(cIVXString& title) const {
    title.Copy(mTitle);
    return true;
}

void cVXWinPieMenu::SetPopupBackgroundBuffer(cIVXBuffer* background) {
    if (background == mPopupBackground) {
        return;
    }
    if (background != nullptr) {
        background->AddRef();
    }
    if (mPopupBackground != nullptr) {
        mPopupBackground->Release();
    }
    mPopupBackground = background;
}

void cVXWinPieMenu::SetFont(cIVXFont* font) {
    if (font == mFont) {
        return;
    }
    if (font != nullptr) {
        font->AddRef();
    }
    if (mFont != nullptr) {
        mFont->Release();
    }
    mFont = font;
}

void cVXWinPieMenu::SetLowlightColor(uint8_t red, uint8_t green, uint8_t blue) {
    mLowlightColor = MakeFillColor(red, green, blue);
}

void cVXWinPieMenu::SetHighlightColor(uint8_t red, uint8_t green, uint8_t blue) {
    mHighlightColor = MakeFillColor(red, green, blue);
}

void cVXWinPieMenu::SetSelectedColor(uint8_t red, uint8_t green, uint8_t blue) {
    mSelectedColor = MakeFillColor(red, green, blue);
}

void cVXWinPieMenu::SetRadii(int32_t orthogonal, int32_t diagonal) {
    mOrthogonalRadius = orthogonal;
    mDiagonalOffset = diagonal;
}

bool cVXWinPieMenu::SetOwnerDraw(cIVXWinPieMenuOwnerDraw* ownerDraw) {
    // There is no test for the same object, so taking the new reference first is what keeps an
    // object alive when it is set again and this menu is its last holder.
    if (ownerDraw != nullptr) {
        ownerDraw->AddRef();
    }
    if (mOwnerDraw != nullptr) {
        mOwnerDraw->Release();
    }
    mOwnerDraw = ownerDraw;
    return true;
}

cKJRect cVXWinPieMenu::text_size(const cIVXString& text) {
    cKJRect area{0, 0, 0, 0};
    if (mFont != nullptr) {
        mFont->TextArea(text.Data(), text.Strlen(), area);
    }
    // A text of 50 by 12 asks for 56 by 18; without a font the size is 6 by 6.
    return {0, 0, area.Width() + 6, area.Height() + 6};
}

bool cVXWinPieMenu::Layout() {
    Init();
    mBackgroundW = mPopupBackground != nullptr ? int32_t(mPopupBackground->Width()) : 0;
    mBackgroundH = mPopupBackground != nullptr ? int32_t(mPopupBackground->Height()) : 0;
    mBackgroundX = -mBackgroundW / 2;
    mBackgroundY = -mBackgroundH / 2;
    // 0 asks for a derived radius: half the shorter side of the background, 24 for one of 64 by
    // 48, or 8 without a background. The result is stored, so later layouts use it as it is.
    if (mInactiveRadius == 0) {
        mInactiveRadius =
            mPopupBackground == nullptr ? 8 : std::max(1, std::min(mBackgroundW, mBackgroundH) / 2);
    }
    cKJRect bounds{mBackgroundX - mSpokeRadius, mBackgroundY - mSpokeRadius,
                   mBackgroundX + mBackgroundW + mSpokeRadius, mBackgroundY + mBackgroundH + mSpokeRadius};

    cKJRect title{0, 0, 0, 0};
    if (mOwnerDraw == nullptr || !mOwnerDraw->MeasureTitle(this, mTitle, title)) {
        title = text_size(mTitle);
    }
    mTitleW = title.Width();
    mTitleH = title.Height();
    mTitleX = -mTitleW / 2;
    mTitleY = -mTitleH / 2;
    join(bounds, mTitleX, mTitleY, mTitleW, mTitleH);

    const int32_t count = GetItemCount();
    // The item count is rounded up to 2, 4 or 8 directions. Three items get 4 directions and a
    // step of 2, so with first direction 0 they take slots 0, 2 and 4, and the left one stays
    // empty.
    mDirectionCount = count == 0 ? 1 : count <= 2 ? 2 : count <= 4 ? 4 : 8;
    const int32_t step = mDirectionCount == 1 ? 0 : 8 / mDirectionCount;
    for (int32_t i = 0; i < count; ++i) {
        _PieMenuItem& item = mItems[size_t(i)];
        if (item.button != nullptr) {
            item.width = item.button->AsIVXWin()->GetW();
            item.height = item.button->AsIVXWin()->GetH();
        } else {
            cKJRect size{0, 0, 0, 0};
            if (mOwnerDraw == nullptr || !mOwnerDraw->MeasureItem(this, i, item, size)) {
                size = text_size(item.caption);
            }
            item.width = size.Width();
            item.height = size.Height();
        }
        if (i < mDirectionCount) {
            const int32_t slot = int32_t((uint32_t(step * i) + mFirstDirection) & 7);
            // This angle runs counter-clockwise from the right: slot 0 gets half pi, slot 2 gets
            // 0, and slot 3 starts at minus a quarter pi, which the loop lifts to seven quarters.
            item.angle = float(2 - slot) * kQuarterPi;
            while (item.angle < 0.0f) {
                item.angle += kTwoPi;
            }
            const cKJPoint corner =
                slot_corner(slot, item.width, item.height, mOrthogonalRadius, mDiagonalOffset);
            item.x = corner.x;
            item.y = corner.y;
        } else {
            // Items past the eighth stack above the first one's neighbour and below the opposite one.
            const int32_t k = i - 8;
            // This branch needs more than eight items, so k starts at 0. With first direction 0,
            // item 8 goes above item 0, item 9 below item 4, item 10 above item 8 and item 11
            // below item 9. The neighbour comes earlier in the list and is already placed.
            const bool above = k % 2 == 0;
            const int32_t under = k == 0   ? int32_t(mFirstDirection & 7)
                                  : k == 1 ? int32_t((mFirstDirection + 4) & 7)
                                           : i - 2;
            const _PieMenuItem& neighbour = mItems[size_t(under)];
            item.x = -item.width / 2;
            item.y = above ? neighbour.y - item.height : neighbour.y + neighbour.height;
            item.angle = above ? kThreePi : kPi;
        }
        join(bounds, item.x, item.y, item.width, item.height);
    }

    // Leaves a margin of 4 on each side: a left bound of -80 gives a shift of 84, and the width
    // grows by 8. The menu's centre, until now at (0, 0), lands on (dx, dy).
    const int32_t dx = 4 - bounds.left;
    const int32_t dy = 4 - bounds.top;
    mPopupCenterX = dx;
    mPopupCenterY = dy;
    mWindowW = bounds.right - bounds.left + 8;
    mWindowH = bounds.bottom - bounds.top + 8;
    mBackgroundX += dx;
    mBackgroundY += dy;
    mTitleX += dx;
    mTitleY += dy;
    mLabelBounds = {0, 0, 0, 0};
    for (_PieMenuItem& item : mItems) {
        item.x += dx;
        item.y += dy;
        mLabelBounds.left = std::min(mLabelBounds.left, item.x);
        mLabelBounds.top = std::min(mLabelBounds.top, item.y);
        mLabelBounds.right = std::max(mLabelBounds.right, item.x + item.width);
        mLabelBounds.bottom = std::max(mLabelBounds.bottom, item.y + item.height);
    }
    InvalidateSelf();
    return true;
}

bool cVXWinPieMenu::ReLayout() {
    Layout();
    // Layout has to run first, as it sets the centre and size used here. A press at x 300 with the
    // centre at 84 puts the window at 216.
    mPopupX = mPopupDownX - mPopupCenterX;
    mPopupY = mPopupDownY - mPopupCenterY;
    return SetArea(mPopupX, mPopupY, mPopupX + mWindowW, mPopupY + mWindowH);
}

int32_t cVXWinPieMenu::CalcItem(int32_t x, int32_t y) {
    if (mItems.empty()) {
        return -1;
    }
    const int64_t dx = int64_t(x) + mPopupX - mPopupDownX;
    const int64_t dy = int64_t(y) + mPopupY - mPopupDownY;
    // 64 bits: a 32-bit sum turns negative past about 46,000 pixels and its root would be NaN.
    mDistance = std::sqrt(float(dx * dx + dy * dy));
    if (mDistance < 1.0f) {
        return -1;
    }
    // Unlike the item angles this one runs clockwise from straight up, so right is half pi and
    // left is minus half pi.
    mDirection = std::atan2(float(dx), float(-dy));
    // Labels are tested before the radii, so a pointer on a label picks it even inside the
    // inactive radius or past the maximum one. A disabled item is passed over.
    for (size_t index = 0; index < mItems.size(); ++index) {
        const _PieMenuItem& item = mItems[index];
        if (item.enabled && x >= item.x && x < item.x + item.width && y >= item.y &&
            y < item.y + item.height) {
            return int32_t(index);
        }
    }
    if (mDistance <= float(mInactiveRadius)) {
        mDirection = 0.0f;
        return -1;
    }
    if (mMaxRadius != 0 && mDistance > float(mMaxRadius)) {
        return -1;
    }
    // Before the first Layout there are no directions to choose from.
    if (mDirectionCount <= 0) {
        return -1;
    }
    const float count = float(mDirectionCount);
    // The added half centres each sector on its slot. With 4 directions, first direction 0 and the
    // pointer to the right, f is 1 + 0.5, so item 1, on slot 2, is picked.
    float f = (mDirection - float(mFirstDirection) * kQuarterPi) * count / kTwoPi + 0.5f;
    // Within [-count, 2 count) one add or one subtract brings f into [0, count), as repeated ones would
    // (the add first, so that a tiny negative f rounding up to count still ends at 0); a huge first
    // direction takes one remainder before.
    if (f < -count || f >= 2.0f * count) {
        f = std::fmod(f, count);
    }
    f += f < 0.0f ? count : 0.0f;
    f -= f >= count ? count : 0.0f;
    const int32_t index = int32_t(f);
    // A direction may have no item, as the fourth has with three items. Items past the eighth
    // cannot be reached by direction, only by their labels.
    if (size_t(index) >= mItems.size() || !mItems[size_t(index)].enabled) {
        return -1;
    }
    return index;
}

bool cVXWinPieMenu::SetSelection(int32_t index, bool final) {
    // -1 means no item. Other values are brought into range, so with three items -5 becomes 0 and
    // 99 becomes 2.
    if (index != -1) {
        index = GetItemCount() == 0 ? -1 : std::clamp(index, 0, GetItemCount() - 1);
    }
    mCurrentItem = index;
    notify(kPieMenuMsgSelect, self_word());
    if (!final) {
        InvalidateSelf();
        return true;
    }
    // A final choice sends select first and then cancel or choose. mCurrentItem is read again
    // here, so a change made while the first message was handled counts.
    notify(mCurrentItem == -1 ? kPieMenuMsgCancel : kPieMenuMsgChoose, self_word());
    if (mEndOnSelect != 0) {
        EndPopup();
    }
    return true;
}

void cVXWinPieMenu::notify(uint32_t command, uintptr_t value) {
    if (cIVXWin* target = GetNotificationTarget()) {
        SendMsg(target, kWinMsgCommand, command, value, 0);
    }
}
