/*
 * Declares a strip of folder tabs stacked in rows, built from two kinds of window behind two
 * reference-counted interfaces. cVXWinFolders holds the full list of folders and the row windows,
 * while a cVXWinFolderRow holds its own tabs, their summed width and its selection. The strip
 * starts out in need of a layout, and NeedsLayout tells whether one is still due. Font and outline
 * bitmap have setters of the same name on the strip and on the row.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "draw/KJRect.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;

// One folder tab: its name, its rectangle in the row's window coordinates and its caller-chosen id.
struct tFolderTab {
    cKJString name;
    cKJRect rect;
    uint32_t id = 0;
};

// One row of tabs, drawn from the outline bitmap (left half the normal look, right half the selected one).
class cIVXWinFolderRow : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA13351A3;

    virtual bool CanThisTabBeAdded(const cIVXString* name) = 0;
    virtual bool AddTab(const cIVXString* name, uint32_t id) = 0;
    virtual bool StretchToFit() = 0;
    virtual void SetFont(cIVXFont* font) = 0;
    virtual void ClearSelection() = 0;
    virtual int32_t GetSelection() = 0;
    virtual bool GetSelectedTabName(cIVXString& name) = 0;
    virtual bool GetSelectedTabID(uint32_t& id) = 0;
    virtual bool SelectTab(const cIVXString& name) = 0;
    virtual bool SelectTab(uint32_t id) = 0;

protected:
    // Protected and non-virtual, so code that holds only the interface cannot delete the row and
    // has to give up its reference with Release.
    ~cIVXWinFolderRow() = default;
};

// The tab strip of folders laid out in stacked rows, the row of the selected tab in front.
class cIVXWinFolders : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA13351B8;
    // Data word 1 of the command sent when the user picks a row.
    static constexpr uint32_t kWinFoldersCommand = 0xE87111BE;

    virtual cIVXWin* AsIVXWin() = 0;
    virtual bool AddFolder(uint32_t index, const cIVXString& name, uint32_t id) = 0;
    virtual bool AddFolder(const cIVXString& name, uint32_t id) = 0;
    virtual bool SetSelectedFolder(const cIVXString& name) = 0;
    virtual bool SetSelectedFolder(uint32_t id) = 0;
    // `first` is signed but `count` is not: a count of -1 would arrive as 4294967295.
    virtual bool DeleteFolders(int32_t first, uint32_t count) = 0;
    virtual void DeleteAllFolders() = 0;
    virtual bool GetSelectedFolderName(cIVXString& name) = 0;
    virtual bool GetSelectedFolderID(uint32_t& id) = 0;
    virtual void SetFont(cIVXFont* font) = 0;
    virtual bool GetFontStyle(uint32_t& style) = 0;
    virtual bool SetFontStyle(uint32_t style) = 0;
    virtual void SetOutlineBmp(cIVXBuffer* bitmap) = 0;
    virtual cIVXBuffer* GetOutlineBmp() = 0;
    virtual bool RecalcTabs() = 0;
    virtual void GetCount(uint32_t& count) = 0;
    virtual bool GetFolderByIndex(int32_t index, cIVXString& name) = 0;
    virtual bool GetFolderByIndex(int32_t index, cIVXString& name, uint32_t& id) = 0;

protected:
    ~cIVXWinFolders() = default;
};

// The width of the slanted end of a tab for an outline look `halfWidth` wide, and a tab's whole width.
int32_t FolderTabSlant(uint32_t halfWidth);
// Measured from the font and the outline look as well as the name, so a width worked out for one
// font or bitmap does not hold for another.
int32_t FolderTabWidth(cIVXFont* font, uint32_t halfWidth, const cIVXString& name);

// A row is at once an interface object and a window. It is constructed with no bitmap, no font and
// no tabs, so these have to be supplied afterwards.
class cVXWinFolderRow : public cIVXWinFolderRow, public cVXWin {
public:
    cVXWinFolderRow() = default;
    cVXWinFolderRow(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {}
    ~cVXWinFolderRow() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    // Both bases declare the counting methods; forwarding them to cVXWin gives the object one
    // lifetime whichever interface pointer is held.
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }

    bool CanThisTabBeAdded(const cIVXString* name) override;
    bool AddTab(const cIVXString* name, uint32_t id) override;
    bool StretchToFit() override;
    // Stores the pointer without adding a reference, so the font has to stay alive while the row
    // uses it. Tabs already in the row keep the rectangles they were given.
    void SetFont(cIVXFont* font) override { mFont = font; }
    // -1 stands for no selection and is also the starting value, so test for it before using
    // GetSelection's result as an index.
    void ClearSelection() override { mSelection = -1; }
    int32_t GetSelection() override { return mSelection; }
    bool GetSelectedTabName(cIVXString& name) override;
    bool GetSelectedTabID(uint32_t& id) override;
    // Both overloads are overridden together, because declaring just one here would hide the other
    // from calls made on a cVXWinFolderRow.
    bool SelectTab(const cIVXString& name) override;
    bool SelectTab(uint32_t id) override;

    bool Init() override;
    bool Shutdown() override;
    bool VXPaint() override;

    void SetOutlineBmp(cIVXBuffer* bitmap);
    int32_t CurrentTabsWidth() const;
    // The tabs, left to right.
    const std::vector<tFolderTab>& Tabs() const { return mTabs; }
    // AddTab with the tab's width already measured.
    bool add_tab_of_width(const cIVXString& name, uint32_t id, int32_t width);

protected:
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;

private:
    void DrawTab(const tFolderTab& tab, bool selected, bool first, bool last);

    cIVXBuffer* mOutlineBmp = nullptr;
    uint32_t mHalfWidth = 0;
    uint32_t mTabHeight = 0;
    std::vector<tFolderTab> mTabs;
    cIVXFont* mFont = nullptr;
    int32_t mSelection = -1;
    int32_t mTabCount = 0;
    // The sum of the tabs' widths.
    int32_t mTabsWidth = 0;
};

class cVXWinFolders : public cIVXWinFolders, public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0x078E8055;
    static constexpr uint32_t kDefaultFontStyle = 0x68963C4C;
    static constexpr uint32_t kOutlineBmpID = 0xE8963EDF;

    cVXWinFolders();
    cVXWinFolders(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinFolders() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }

    // Adds no reference, so the window pointer is good only while the caller keeps the strip
    // itself alive.
    cIVXWin* AsIVXWin() override { return this; }
    bool AddFolder(uint32_t index, const cIVXString& name, uint32_t id) override;
    bool AddFolder(const cIVXString& name, uint32_t id) override;
    bool SetSelectedFolder(const cIVXString& name) override;
    bool SetSelectedFolder(uint32_t id) override;
    bool DeleteFolders(int32_t first, uint32_t count) override;
    void DeleteAllFolders() override;
    bool GetSelectedFolderName(cIVXString& name) override;
    bool GetSelectedFolderID(uint32_t& id) override;
    void SetFont(cIVXFont* font) override;
    bool GetFontStyle(uint32_t& style) override;
    bool SetFontStyle(uint32_t style) override;
    void SetOutlineBmp(cIVXBuffer* bitmap) override;
    cIVXBuffer* GetOutlineBmp() override { return mOutlineBmp; }
    bool RecalcTabs() override;
    // Counts the strip's own list and not the tabs in the rows, so the result does not depend on a
    // layout having been done.
    void GetCount(uint32_t& count) override { count = uint32_t(mFolders.size()); }
    bool GetFolderByIndex(int32_t index, cIVXString& name) override;
    bool GetFolderByIndex(int32_t index, cIVXString& name, uint32_t& id) override;

    bool Init() override;
    bool Shutdown() override;
    bool VXPaint() override;

    // The rows, front row first (the one lying lowest, next to the page).
    const std::vector<cVXWinFolderRow*>& Rows() const { return mRows; }
    bool NeedsLayout() const { return mNeedsLayout; }

protected:
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;

private:
    cVXWinFolderRow* make_row(bool firstPass);
    void remove_rows();
    void move_to_front(size_t index);
    // Its body is not in the class, so it can be instantiated only where the definition is
    // visible.
    template <typename Key> bool select_folder(const Key& key);

    // The rows hold tFolderTab values of their own, so a change to a name or id here does not
    // reach a tab already placed in a row.
    std::vector<tFolderTab> mFolders;
    // Plain pointers: clearing the vector by itself releases no row window.
    std::vector<cVXWinFolderRow*> mRows;
    uint32_t mFontStyle = 0;
    cIVXFont* mFont = nullptr;
    cIVXBuffer* mOutlineBmp = nullptr;
    uint32_t mHalfWidth = 0;
    // Signed here but unsigned in the row, so take care when comparing the two: a negative value
    // converts to a huge one.
    int32_t mTabHeight = 0;
    // Starts true so that a strip that has never been laid out counts as out of date.
    bool mNeedsLayout = true;
    int32_t mRowCount = 0;
};

// Hands back the base interface; a caller reaches cIVXWinFolders by passing its kIID to
// QueryInterface.
cIVXUnknown* CreateVXWinFolders();
