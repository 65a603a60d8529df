#include "ui/views/VXWinFolders.h"

#include <algorithm>
#include <cmath>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"

namespace {

// The font's own colour, for the text and its background.
constexpr uint32_t kFontOwnColor = 0x08000000;
// Rows overlap by this many pixels.
constexpr int32_t kRowOverlap = 4;

} // namespace

int32_t FolderTabSlant(uint32_t halfWidth) {
    return std::max<int32_t>(4, int32_t(halfWidth / 8));
}

int32_t FolderTabWidth(cIVXFont* font, uint32_t halfWidth, const cIVXString& name) {
    const int32_t text = font != nullptr ? font->GetStringWidth(name.Data(), name.Strlen()) : 0;
    return text + 2 * FolderTabSlant(halfWidth) + 10;
}

// ---- row ----

cVXWinFolderRow::~cVXWinFolderRow() {
    if (mOutlineBmp != nullptr) {
        mOutlineBmp->Release();
        mOutlineBmp = nullptr;
    }
    mTabs.clear();
}

bool cVXWinFolderRow::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinFolderRow::kIID) {
        *out = static_cast<cIVXWinFolderRow*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinFolderRow::Init() {
    cVXWin::Init();
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (mFont == nullptr && factory != nullptr) {
        mFont = factory->SystemFont(cVXWinFolders::kDefaultFontStyle);
    }
    if (mOutlineBmp == nullptr && factory != nullptr) {
        SetOutlineBmp(factory->SystemBMP(cVXWinFolders::kOutlineBmpID));
    }
    return true;
}

bool cVXWinFolderRow::Shutdown() {
    SetOutlineBmp(nullptr);
    mFont = nullptr;
    return cVXWin::Shutdown();
}

void cVXWinFolderRow::SetOutlineBmp(cIVXBuffer* bitmap) {
    if (bitmap == mOutlineBmp) {
        return;
    }
    if (bitmap != nullptr) {
        bitmap->AddRef();
    }
    if (mOutlineBmp != nullptr) {
        mOutlineBmp->Release();
    }
    mOutlineBmp = bitmap;
    mHalfWidth = bitmap != nullptr ? bitmap->Width() / 2 : 0;
    mTabHeight = bitmap != nullptr ? bitmap->Height() : 0;
}

int32_t cVXWinFolderRow::CurrentTabsWidth() const {
    return mTabsWidth;
}

bool cVXWinFolderRow::CanThisTabBeAdded(const cIVXString* name) {
    if (name == nullptr) {
        return false;
    }
    const int32_t width = GetW();
    const int32_t text = mFont != nullptr ? mFont->GetStringWidth(name->Data(), name->Strlen()) : 0;
    if (text >= width && mTabs.empty()) {
        return true;
    }
    return width >= CurrentTabsWidth() + FolderTabWidth(mFont, mHalfWidth, *name);
}

bool cVXWinFolderRow::AddTab(const cIVXString* name, uint32_t id) {
    if (mFont == nullptr || name == nullptr) {
        return false;
    }
    return add_tab_of_width(*name, id, FolderTabWidth(mFont, mHalfWidth, *name));
}

bool cVXWinFolderRow::add_tab_of_width(const cIVXString& name, uint32_t id, int32_t width) {
    if (mFont == nullptr) {
        return false;
    }
    const int32_t left = mTabsWidth;
    const cKJRect rect{left, 0, left + width, int32_t(mTabHeight)};
    if (GetW() < rect.right) {
        return false;
    }
    mTabs.push_back(tFolderTab{cKJString(name), rect, id});
    mTabsWidth += width;
    ++mTabCount;
    return true;
}

bool cVXWinFolderRow::StretchToFit() {
    // One pixel at a time round-robin from the left: every tab grows by the same share, the first ones by
    // one more for what remains.
    const int32_t width = GetW();
    if (mTabs.empty() || mTabsWidth >= width) {
        return true;
    }
    const int64_t extra = int64_t(width) - mTabsWidth;
    const int64_t count = int64_t(mTabs.size());
    int32_t shift = 0;
    for (int64_t index = 0; index < count; ++index) {
        tFolderTab& tab = mTabs[size_t(index)];
        const int32_t grow = int32_t(extra / count + (index < extra % count ? 1 : 0));
        tab.rect.left += shift;
        shift += grow;
        tab.rect.right += shift;
    }
    mTabsWidth = width;
    return true;
}

bool cVXWinFolderRow::GetSelectedTabName(cIVXString& name) {
    if (mSelection < 0 || size_t(mSelection) >= mTabs.size()) {
        return false;
    }
    name.Copy(mTabs[size_t(mSelection)].name);
    return true;
}

bool cVXWinFolderRow::GetSelectedTabID(uint32_t& id) {
    if (mSelection < 0 || size_t(mSelection) >= mTabs.size()) {
        return false;
    }
    id = mTabs[size_t(mSelection)].id;
    return true;
}

bool cVXWinFolderRow::SelectTab(const cIVXString& name) {
    for (size_t index = 0; index < mTabs.size(); ++index) {
        if (mTabs[index].name.IsEqual(name, true)) {
            mSelection = int32_t(index);
            return true;
        }
    }
    return false;
}

bool cVXWinFolderRow::SelectTab(uint32_t id) {
    for (size_t index = 0; index < mTabs.size(); ++index) {
        if (mTabs[index].id == id) {
            mSelection = int32_t(index);
            return true;
        }
    }
    return false;
}

bool cVXWinFolderRow::VXPaint() {
    const int32_t last = mTabCount - 1;
    for (size_t index = 0; index < mTabs.size(); ++index) {
        if (int32_t(index) != mSelection) {
            DrawTab(mTabs[index], false, index == 0, int32_t(index) == last);
        }
    }
    if (mSelection >= 0 && size_t(mSelection) < mTabs.size()) {
        DrawTab(mTabs[size_t(mSelection)], true, mSelection == 0, mSelection == last);
    }
    return true;
}

void cVXWinFolderRow::DrawTab(const tFolderTab& tab, bool selected, bool first, bool last) {
    cIVXDrawContext* context = GetDrawContext();
    const cKJRect& area = GetAreaToDrawTo();
    const int32_t dx = area.left;
    const int32_t dy = area.top;
    const int32_t d = FolderTabSlant(mHalfWidth);
    const int32_t h = int32_t(mHalfWidth);
    const int32_t height = int32_t(mTabHeight);
    const int32_t leftOffset = selected && !first ? -2 : 0;
    const int32_t rightOffset = selected && !last ? 2 : 0;
    const int32_t base = selected ? h : 0;
    const int32_t l = tab.rect.left + leftOffset;
    const int32_t r = tab.rect.right + rightOffset;
    if (context != nullptr && mOutlineBmp != nullptr) {
        context->Blt(mOutlineBmp, {base, 0, base + d, height}, {dx + l, dy, dx + l + d, dy + height});
        context->BltTiled(mOutlineBmp, {base + d, 0, base + 2 * d, height},
                          {dx + l + d, dy, dx + r - d, dy + height}, 0, 0);
        context->Blt(mOutlineBmp, {base + h - d, 0, base + h, height}, {dx + r - d, dy, dx + r, dy + height});
    }
    if (mFont != nullptr) {
        const int32_t top =
            tab.rect.top + (tab.rect.bottom - tab.rect.top - mFont->CharHeight(nullptr, 0)) / 2;
        const cKJRect text{dx + l, dy + top, dx + r, dy + tab.rect.bottom};
        if (context != nullptr) {
            context->Flush();
        }
        mFont->DrawTextParagraph(GetBufferToDrawTo(), text, tab.name.Data(), tab.name.Strlen(), 1,
                                 kFontOwnColor, kFontOwnColor, nullptr, nullptr);
    }
}

bool cVXWinFolderRow::VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) {
    for (size_t index = 0; index < mTabs.size(); ++index) {
        if (mTabs[index].rect.left <= x && x <= mTabs[index].rect.right) {
            mSelection = int32_t(index);
            break;
        }
    }
    cIVXWin* parent = GetParentWin();
    if (parent == nullptr) {
        return false;
    }
    WindowToWindowCoordinates(parent, x, y);
    return SendMsg(parent, kWinMsgMouseDownL, uintptr_t(uint32_t(x)), uintptr_t(uint32_t(y)), flags);
}

// ---- folders ----

cVXWinFolders::cVXWinFolders() {
    SetArea(16, 16, 32, 32);
}

cVXWinFolders::cVXWinFolders(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {
    SetArea(16, 16, 32, 32);
}

cVXWinFolders::~cVXWinFolders() {
    if (mFont != nullptr) {
        mFont->Release();
        mFont = nullptr;
    }
    if (mOutlineBmp != nullptr) {
        mOutlineBmp->Release();
        mOutlineBmp = nullptr;
    }
    mFolders.clear();
    mRows.clear();
}

bool cVXWinFolders::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinFolders::kIID) {
        *out = static_cast<cIVXWinFolders*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinFolders::Init() {
    cVXWin::Init();
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (mFont == nullptr && factory != nullptr) {
        mFont = factory->SystemFont(mFontStyle != 0 ? mFontStyle : kDefaultFontStyle);
        if (mFont != nullptr) {
            mFont->AddRef();
        }
    }
    if (mOutlineBmp == nullptr && factory != nullptr) {
        mOutlineBmp = factory->SystemBMP(kOutlineBmpID);
        if (mOutlineBmp != nullptr) {
            mOutlineBmp->AddRef();
            mHalfWidth = mOutlineBmp->Width() / 2;
            mTabHeight = int32_t(mOutlineBmp->Height());
        }
    }
    if (mNeedsLayout) {
        RecalcTabs();
    }
    return true;
}

bool cVXWinFolders::Shutdown() {
    if (mOutlineBmp != nullptr) {
        mOutlineBmp->Release();
        mOutlineBmp = nullptr;
    }
    if (mFont != nullptr) {
        mFont->Release();
        mFont = nullptr;
    }
    return cVXWin::Shutdown();
}

bool cVXWinFolders::AddFolder(uint32_t index, const cIVXString& name, uint32_t id) {
    tFolderTab folder{cKJString(name), {}, id};
    if (index < mFolders.size()) {
        mFolders.insert(mFolders.begin() + index, std::move(folder));
    } else {
        mFolders.push_back(std::move(folder));
    }
    mNeedsLayout = true;
    return true;
}

bool cVXWinFolders::AddFolder(const cIVXString& name, uint32_t id) {
    mFolders.push_back(tFolderTab{cKJString(name), {}, id});
    mNeedsLayout = true;
    return true;
}

bool cVXWinFolders::DeleteFolders(int32_t first, uint32_t count) {
    // A negative first index removes nothing.
    if (first < 0 || size_t(first) >= mFolders.size()) {
        mNeedsLayout = true;
        return true;
    }
    const size_t end = std::min<size_t>(mFolders.size(), size_t(first) + count);
    mFolders.erase(mFolders.begin() + first, mFolders.begin() + std::ptrdiff_t(end));
    mNeedsLayout = true;
    return true;
}

void cVXWinFolders::DeleteAllFolders() {
    mFolders.clear();
    mNeedsLayout = true;
}

bool cVXWinFolders::GetFolderByIndex(int32_t index, cIVXString& name) {
    uint32_t id = 0;
    return GetFolderByIndex(index, name, id);
}

bool cVXWinFolders::GetFolderByIndex(int32_t index, cIVXString& name, uint32_t& id) {
    if (index < 0 || size_t(index) >= mFolders.size()) {
        return false;
    }
    name.Copy(mFolders[size_t(index)].name);
    id = mFolders[size_t(index)].id;
    return true;
}

bool cVXWinFolders::GetSelectedFolderName(cIVXString& name) {
    return !mRows.empty() && mRows.front()->GetSelectedTabName(name);
}

bool cVXWinFolders::GetSelectedFolderID(uint32_t& id) {
    return !mRows.empty() && mRows.front()->GetSelectedTabID(id);
}

void cVXWinFolders::SetFont(cIVXFont* font) {
    if (font == mFont) {
        return;
    }
    if (font != nullptr) {
        font->AddRef();
    }
    cIVXFont* old = mFont;
    mFont = font;
    if (old != nullptr) {
        old->Release();
    }
    mNeedsLayout = true;
    InvalidateSelfAndParents();
}

bool cVXWinFolders::GetFontStyle(uint32_t& style) {
    if (mFontStyle == 0) {
        return false;
    }
    style = mFontStyle;
    return true;
}

bool cVXWinFolders::SetFontStyle(uint32_t style) {
    mFontStyle = style;
    if (get_init_flag() || mFont != nullptr) {
        cIVXWinCtrlMgr* factory = KJ::WCM();
        static_cast<cIVXWinFolders*>(this)->SetFont(
            factory != nullptr ? factory->SystemFont(style != 0 ? style : kDefaultFontStyle) : nullptr);
    }
    return true;
}

void cVXWinFolders::SetOutlineBmp(cIVXBuffer* bitmap) {
    if (bitmap == mOutlineBmp) {
        return;
    }
    if (bitmap != nullptr) {
        bitmap->AddRef();
    }
    if (mOutlineBmp != nullptr) {
        mOutlineBmp->Release();
    }
    mOutlineBmp = bitmap;
    mHalfWidth = bitmap != nullptr ? bitmap->Width() / 2 : 0;
    mTabHeight = bitmap != nullptr ? int32_t(bitmap->Height()) : 0;
    mNeedsLayout = true;
    InvalidateSelfAndParents();
}

cVXWinFolderRow* cVXWinFolders::make_row(bool firstPass) {
    auto* row = new cVXWinFolderRow(GetWindowManager(), GetKeyboard());
    row->AddRef();
    row->SetFont(mFont);
    row->SetOutlineBmp(mOutlineBmp);
    row->SetArea(0, 0, GetW(), mTabHeight);
    ChildAdd(row);
    // Rows dealt beyond the first pass are not sortable.
    row->SetFlag(kWinFlagSortable, firstPass);
    mRows.push_back(row);
    ++mRowCount;
    row->Release();
    return row;
}

void cVXWinFolders::remove_rows() {
    const std::vector<cVXWinFolderRow*> rows = mRows;
    mRows.clear();
    mRowCount = 0;
    for (cVXWinFolderRow* row : rows) {
        row->Shutdown();
        ChildDelete(row);
    }
}

bool cVXWinFolders::RecalcTabs() {
    if (!mNeedsLayout) {
        return true;
    }
    if (!get_init_flag()) {
        return false;
    }
    remove_rows();
    // Without a font every row refuses every tab, and without a bitmap taller than the overlap the rows
    // cannot be stacked: no layout.
    if (mFont == nullptr || mOutlineBmp == nullptr || mTabHeight <= kRowOverlap) {
        return false;
    }
    const int32_t width = GetW();
    int64_t sum = 0;
    int32_t largest = 0;
    std::vector<int32_t> widths;
    widths.reserve(mFolders.size());
    for (const tFolderTab& folder : mFolders) {
        widths.push_back(FolderTabWidth(mFont, mHalfWidth, folder.name));
        sum += widths.back();
        largest = std::max(largest, widths.back());
    }
    if (sum < 0 || largest > width || (width <= 0 && !mFolders.empty())) {
        return false;
    }
    const int32_t rows = width > 0 ? std::max(1, int32_t(std::ceil(double(sum) / double(width)))) : 1;
    for (int32_t index = 0; index < rows; ++index) {
        make_row(true);
    }
    size_t start = 0;
    for (size_t index = 0; index < mFolders.size(); ++index) {
        const tFolderTab& folder = mFolders[index];
        size_t row = start;
        bool madeFresh = false;
        // A row whose tabs leave too little room refuses at once.
        while (int64_t(mRows[row]->CurrentTabsWidth()) + widths[index] > width ||
               !mRows[row]->add_tab_of_width(folder.name, folder.id, widths[index])) {
            if (row + 1 < mRows.size()) {
                ++row;
                continue;
            }
            if (madeFresh) {
                // A fresh row refused it: cannot happen with the checks above; never deal for ever.
                return false;
            }
            make_row(false);
            madeFresh = true;
            row = 0;
        }
        start = (row + 1) % mRows.size();
    }
    for (cVXWinFolderRow* row : mRows) {
        row->StretchToFit();
    }
    SetH(mRowCount * (mTabHeight - kRowOverlap) + kRowOverlap);
    InvalidateSelfAndParents();
    mNeedsLayout = false;
    return true;
}

void cVXWinFolders::move_to_front(size_t index) {
    if (index == 0 || index >= mRows.size()) {
        return;
    }
    cVXWinFolderRow* row = mRows[index];
    mRows.erase(mRows.begin() + std::ptrdiff_t(index));
    mRows.insert(mRows.begin(), row);
}

template <typename Key> bool cVXWinFolders::select_folder(const Key& key) {
    if (mNeedsLayout) {
        RecalcTabs();
    }
    for (size_t index = 0; index < mRows.size(); ++index) {
        if (mRows[index]->SelectTab(key)) {
            move_to_front(index);
            return true;
        }
        mRows[index]->ClearSelection();
    }
    return false;
}

bool cVXWinFolders::SetSelectedFolder(const cIVXString& name) {
    return select_folder(name);
}

bool cVXWinFolders::SetSelectedFolder(uint32_t id) {
    return select_folder(id);
}

bool cVXWinFolders::VXPaint() {
    if (mNeedsLayout) {
        RecalcTabs();
    }
    // The back row lies highest; each row further front lies lower and overlaps the one behind it. The
    // window pass paints the children back to front, so the child order follows the row order: the front
    // row is painted last.
    const size_t count = mRows.size();
    for (size_t k = 0; k < count; ++k) {
        cVXWinFolderRow* row = mRows[count - 1 - k];
        row->VXWinMoveTo(0, int32_t(k) * (mTabHeight - kRowOverlap));
    }
    for (size_t index = 1; index < count; ++index) {
        ChildMoveRelative(mRows[index], mRows[index - 1], false);
    }
    return true;
}

bool cVXWinFolders::VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) {
    (void)x;
    (void)flags;
    const int32_t step = mTabHeight - kRowOverlap;
    if (mRows.empty() || step <= 0 || y < 0 || y >= mRowCount * step + kRowOverlap) {
        return false;
    }
    const int32_t picked = std::max(0, mRowCount - y / step - 1);
    for (size_t index = 0; index < mRows.size(); ++index) {
        if (int32_t(index) != picked) {
            mRows[index]->ClearSelection();
        }
    }
    move_to_front(size_t(picked));
    SendMsg(GetNotificationTarget(), kWinMsgCommand, kWinFoldersCommand, GetID(), 0);
    InvalidateSelfAndParents();
    return false;
}

cIVXUnknown* CreateVXWinFolders() {
    return static_cast<cIVXWinFolders*>(new cVXWinFolders());
}
