#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "draw/KJRect.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;
class cIVXWinScrollbar;

// One node's properties as GetNodeInfo hands them out and SetNodeInfo takes them in. The record owns its
// text string (made empty by the constructor, released by the destructor); copies copy the text.
struct TV_NodeInfo {
    TV_NodeInfo();
    TV_NodeInfo(const TV_NodeInfo& other);
    TV_NodeInfo& operator=(const TV_NodeInfo& other);
    ~TV_NodeInfo();

    cIVXString* text;
    void* userData = nullptr;
    // Image indices in TV_NodeIconIdx order; -1 is none.
    int32_t icons[4] = {-1, -1, -1, -1};
    // Null means the view's default font.
    cIVXFont* font = nullptr;
    uint32_t foreground = 0;
    uint32_t foregroundHilited = 0xFFFFFFFF;
    uint32_t background = 0xFFFFFFFF;
    uint32_t backgroundHilited = 0;
    bool expanded = true;
    // Read only: true for the root.
    bool root = false;
    bool visible = true;
    bool selected = false;
    // Filled by GetNodeInfo with the children in order; ignored by SetNodeInfo.
    std::vector<int32_t> children;
};

struct TV_NodeInsertInfo {
    int32_t parent = 0;
    int32_t insertAfter = -3;
    TV_NodeInfo info;
};

// The tree view's interface. Handles are signed 32-bit; colours are native values of the window.
class cIVXWinTreeView : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3AE8BAD2;

    enum TV_Flag : uint32_t {
        kTVFlagDisplayRoot = 0x02,
        kTVFlagDisplayNodeIcons = 0x04,
        kTVFlagDisplayTreeLines = 0x08,
        kTVFlagMultiSelect = 0x10,
        kTVFlagFillBackground = 0x20,
    };
    enum TV_NodeIconIdx : int32_t {
        kTVNodeIcon = 0,
        kTVNodeIconSelected = 1,
        kTVNodeIconExpanded = 2,
        kTVNodeIconExpandedSelected = 3,
    };
    enum TV_NodeTextColorIdx : int32_t {
        kTVTextColorForeground = 0,
        kTVTextColorBackground = 1,
        kTVTextColorForegroundHilited = 2,
        kTVTextColorBackgroundHilited = 3,
    };
    enum TV_DefaultImageHandle : int32_t {
        kTVDefaultImageNode = 0,
        kTVDefaultImageNodeSelected = 1,
        kTVDefaultImageExpanded = 2,
        kTVDefaultImageExpandedSelected = 3,
    };
    // Insert positions; any other value is a sibling's handle.
    static constexpr int32_t kTVPositionFirst = -2;
    static constexpr int32_t kTVPositionLast = -3;
    static constexpr int32_t kTVPositionSorted = -4;

    // Notifications sent to the notification target.
    static constexpr uint32_t kTVMsgSelectionChanged = 0x1AF5A13A;
    static constexpr uint32_t kTVMsgNodeActivated = 0x1AF5A13B;
    static constexpr uint32_t kTVMsgNodeExpanded = 0x1AF5A13C;
    static constexpr uint32_t kTVMsgNodeCollapsed = 0x1AF5A13D;
    static constexpr uint32_t kTVMsgNodeRightClick = 0x1AF5A13E;
    static constexpr uint32_t kTVMsgNodeMouseDown = 0x1AF5A13F;
    static constexpr uint32_t kTVMsgDragQuery = 0x1AF5A140;
    static constexpr uint32_t kTVMsgDrop = 0x1AF5A141;

    virtual void SetTVFlag(uint32_t flags, bool on) = 0;
    virtual bool GetTVFlag(uint32_t flags) = 0;
    virtual void SetGutters(uint32_t horizontal, uint32_t vertical) = 0;
    virtual void GetGutters(uint32_t& horizontal, uint32_t& vertical) = 0;
    virtual void SetIconGutter(uint32_t gutter) = 0;
    virtual uint32_t GetIconGutter() = 0;
    virtual void SetLineProperties(uint32_t color, uint32_t style) = 0;
    virtual void GetLineProperties(uint32_t& color, uint32_t& style) const = 0;
    // Values below 1 are stored as 1.
    virtual void SetRowHeight(uint32_t pixels) = 0;
    virtual uint32_t GetRowHeight() = 0;
    // Lowered to the largest box size (11).
    virtual void SetMinMaxBoxSize(uint32_t pixels) = 0;
    virtual uint32_t GetMinMaxBoxSize() = 0;
    virtual void SetBackgroundColor(uint32_t color) = 0;
    virtual uint32_t GetBackgroundColor() = 0;
    virtual void SetHighlightColor(uint32_t color) = 0;
    virtual uint32_t GetHighlightColor() = 0;
    // The image list holds a reference to each buffer. An empty rectangle means the whole buffer.
    virtual bool AddDefaultImage(TV_DefaultImageHandle handle, cIVXBuffer* image, const cKJRect& rect) = 0;
    virtual int32_t AddImage(cIVXBuffer* image, const cKJRect& rect) = 0;
    // The buffer is borrowed.
    virtual bool GetImage(int32_t index, cIVXBuffer*& image, cKJRect& rect) = 0;
    // Keeps the four built-in images.
    virtual void ClearImageList() = 0;
    // The new handle, or -1 for a parent or sibling position that names no node.
    virtual int32_t InsertNode(TV_NodeInsertInfo* info) = 0;
    virtual int32_t InsertNode(int32_t parent, int32_t insertAfter, const cIVXString& text,
                               void* userData) = 0;
    virtual int32_t InsertNode(int32_t parent, int32_t insertAfter, const cIVXString& text, int32_t icon,
                               int32_t iconSelected, int32_t iconExpanded, int32_t iconExpandedSelected) = 0;
    // Does nothing for unknown handles, the root, or a new parent inside the node's own subtree.
    virtual void TransferNode(int32_t node, int32_t newParent, int32_t insertAfter) = 0;
    // Removing the root removes every other node.
    virtual bool RemoveNode(int32_t node) = 0;
    virtual bool RemoveAllNodes() = 0;
    virtual bool GetNodeInfo(int32_t node, TV_NodeInfo& info) = 0;
    virtual bool SetNodeInfo(int32_t node, const TV_NodeInfo& info) = 0;
    // The view's empty string for an unknown handle.
    virtual const cIVXString& GetNodeText(int32_t node) = 0;
    virtual bool SetNodeText(int32_t node, const cIVXString& text) = 0;
    virtual void* GetNodeUserData(int32_t node) = 0;
    virtual bool SetNodeUserData(int32_t node, void* userData) = 0;
    virtual int32_t GetNodeIcon(int32_t node, TV_NodeIconIdx index) = 0;
    virtual bool SetNodeIcon(int32_t node, TV_NodeIconIdx index, int32_t image) = 0;
    // The view holds one reference to its default font; nodes hold theirs without one.
    virtual void SetDefaultFont(cIVXFont* font) = 0;
    virtual cIVXFont* GetNodeFont(int32_t node) = 0;
    virtual bool SetNodeFont(int32_t node, cIVXFont* font) = 0;
    virtual uint32_t GetDefaultNodeTextColor(TV_NodeTextColorIdx index) const = 0;
    virtual void SetDefaultNodeTextColor(TV_NodeTextColorIdx index, uint32_t color) = 0;
    virtual uint32_t GetNodeTextColor(int32_t node, TV_NodeTextColorIdx index) = 0;
    virtual bool SetNodeTextColor(int32_t node, TV_NodeTextColorIdx index, uint32_t color) = 0;
    virtual bool GetNodeExpanded(int32_t node) = 0;
    virtual bool SetNodeExpanded(int32_t node, bool expanded) = 0;
    // Whether the node's row lies wholly in view.
    virtual bool GetNodeVisible(int32_t node) = 0;
    // Expands the collapsed ancestors and scrolls the node's row into view.
    virtual bool SetNodeVisible(int32_t node) = 0;
    virtual uint32_t GetNodeChildrenCount(int32_t node) = 0;
    // The caller sizes the array by GetNodeChildrenCount.
    virtual bool GetNodeChildren(int32_t node, int32_t* children) = 0;
    virtual bool GetNodeSelected(int32_t node) = 0;
    virtual int32_t GetNodeParent(int32_t node) = 0;
    virtual int32_t GetNodeInsertAfter(int32_t node) = 0;
    virtual uint32_t GetSelectionSize() = 0;
    // The caller sizes the array by GetSelectionSize.
    virtual bool GetSelection(int32_t* selection) = 0;
    virtual int32_t GetSelection() = 0;
    virtual bool AddSelection(int32_t node, bool exclusive) = 0;
    virtual bool RemoveSelection(int32_t node) = 0;
    virtual bool ClearSelection() = 0;
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIVXWinTreeView() = default;
};

// The tree view: rows of the expanded branches drawn into an off-screen content buffer, scrolled by two
// factory-made scroll bars that exist only while the rows overflow. Setters store, mark the layout for
// recalculation and ask for one repaint; the layout is rebuilt at the next paint or query. Layout,
// painting and removal walk the tree without recursion, so any depth is safe. Main thread only.
class cVXWinTreeView : public cIVXWinTreeView, public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0x3AE8BAE1;
    static constexpr uint32_t kDefaultFontStyle = 0x68963C4C;
    // The control factory's transparency colour of the built-in images.
    static constexpr uint32_t kImageTransparencyColorID = 0x08963F6C;
    static constexpr uint32_t kTVHorizontalBarID = 0x1756BAC7;
    static constexpr uint32_t kTVVerticalBarID = 0x1756BAC6;
    // The scroll bars' value-changed command.
    static constexpr uint32_t kScrollValueChanged = 0x887113A3;
    static constexpr uint32_t kLargestBoxSize = 11;
    // A content buffer side may not pass this; a larger layout draws the background only.
    static constexpr uint32_t kMaxContentSide = 65535;

    struct VXWinTreeView_TreeNode {
        int32_t handle = 0;
        int32_t insertAfter = -3;
        cKJString text;
        void* userData = nullptr;
        // Never null; borrowed (the font outlives the node).
        cIVXFont* font = nullptr;
        uint32_t foreground = 0;
        uint32_t foregroundHilited = 0;
        uint32_t background = 0;
        uint32_t backgroundHilited = 0;
        int32_t icons[4] = {0, 1, 2, 3};
        bool expanded = true;
        bool root = false;
        bool selected = false;
        bool shown = false;
        bool boxValid = false;
        bool textValid = false;
        bool iconValid = false;
        bool flaggedForRemoval = false;
        // In content-buffer coordinates, from the last paint.
        cKJRect boxRect;
        cKJRect textRect;
        cKJRect iconRect;
        uint32_t row = 0;
        VXWinTreeView_TreeNode* parent = nullptr;
        std::list<VXWinTreeView_TreeNode*> children;
        uint32_t childCount = 0;

        // Where this node sits in its parent's children.
        std::list<VXWinTreeView_TreeNode*>::iterator place;
        // The row's width from the last layout.
        int64_t rowWidth = 0;
        // The text's width in the node's font, measured once per text and font.
        int32_t textWidth = 0;
        bool textWidthValid = false;
        // While the children are known to be in text order, each child's text keyed to its place, so that
        // sorted insertion finds its place by search.
        // The keys view the children's own texts, which an index never outlives unchanged.
        using SortedIndex = std::multimap<std::string_view, VXWinTreeView_TreeNode*>;
        std::unique_ptr<SortedIndex> sortedIndex;
        // This node's entry in its parent's index, while the parent has one.
        SortedIndex::iterator indexPlace;
        bool childrenUnsorted = false;
    };
    using TreeNode = VXWinTreeView_TreeNode;

    struct IconImage {
        cIVXBuffer* buffer = nullptr;
        cKJRect rect;
    };

    cVXWinTreeView();
    cVXWinTreeView(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinTreeView() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    // The last reference shuts the view down and destroys it.
    uint32_t Release() override;

    void SetTVFlag(uint32_t flags, bool on) override;
    bool GetTVFlag(uint32_t flags) override { return (mFlagWord & flags) != 0; }
    void SetGutters(uint32_t horizontal, uint32_t vertical) override;
    void GetGutters(uint32_t& horizontal, uint32_t& vertical) override;
    void SetIconGutter(uint32_t gutter) override;
    uint32_t GetIconGutter() override { return mIconGutter; }
    void SetLineProperties(uint32_t color, uint32_t style) override;
    void GetLineProperties(uint32_t& color, uint32_t& style) const override;
    void SetRowHeight(uint32_t pixels) override;
    uint32_t GetRowHeight() override { return mRowHeight; }
    void SetMinMaxBoxSize(uint32_t pixels) override;
    uint32_t GetMinMaxBoxSize() override { return mBoxSize; }
    void SetBackgroundColor(uint32_t color) override;
    uint32_t GetBackgroundColor() override;
    void SetHighlightColor(uint32_t color) override;
    uint32_t GetHighlightColor() override { return mDefaultColors[3]; }
    bool AddDefaultImage(TV_DefaultImageHandle handle, cIVXBuffer* image, const cKJRect& rect) override;
    int32_t AddImage(cIVXBuffer* image, const cKJRect& rect) override;
    bool GetImage(int32_t index, cIVXBuffer*& image, cKJRect& rect) override;
    void ClearImageList() override;
    int32_t InsertNode(TV_NodeInsertInfo* info) override;
    int32_t InsertNode(int32_t parent, int32_t insertAfter, const cIVXString& text, void* userData) override;
    int32_t InsertNode(int32_t parent, int32_t insertAfter, const cIVXString& text, int32_t icon,
                       int32_t iconSelected, int32_t iconExpanded, int32_t iconExpandedSelected) override;
    void TransferNode(int32_t node, int32_t newParent, int32_t insertAfter) override;
    bool RemoveNode(int32_t node) override;
    bool RemoveAllNodes() override { return RemoveNode(0); }
    bool GetNodeInfo(int32_t node, TV_NodeInfo& info) override;
    bool SetNodeInfo(int32_t node, const TV_NodeInfo& info) override;
    const cIVXString& GetNodeText(int32_t node) override;
    bool SetNodeText(int32_t node, const cIVXString& text) override;
    void* GetNodeUserData(int32_t node) override;
    bool SetNodeUserData(int32_t node, void* userData) override;
    int32_t GetNodeIcon(int32_t node, TV_NodeIconIdx index) override;
    bool SetNodeIcon(int32_t node, TV_NodeIconIdx index, int32_t image) override;
    void SetDefaultFont(cIVXFont* font) override;
    cIVXFont* GetNodeFont(int32_t node) override;
    bool SetNodeFont(int32_t node, cIVXFont* font) override;
    uint32_t GetDefaultNodeTextColor(TV_NodeTextColorIdx index) const override;
    void SetDefaultNodeTextColor(TV_NodeTextColorIdx index, uint32_t color) override;
    uint32_t GetNodeTextColor(int32_t node, TV_NodeTextColorIdx index) override;
    bool SetNodeTextColor(int32_t node, TV_NodeTextColorIdx index, uint32_t color) override;
    bool GetNodeExpanded(int32_t node) override;
    bool SetNodeExpanded(int32_t node, bool expanded) override;
    bool GetNodeVisible(int32_t node) override;
    bool SetNodeVisible(int32_t node) override;
    uint32_t GetNodeChildrenCount(int32_t node) override;
    bool GetNodeChildren(int32_t node, int32_t* children) override;
    bool GetNodeSelected(int32_t node) override;
    int32_t GetNodeParent(int32_t node) override;
    int32_t GetNodeInsertAfter(int32_t node) override;
    uint32_t GetSelectionSize() override { return uint32_t(mSelection.size()); }
    bool GetSelection(int32_t* selection) override;
    int32_t GetSelection() override;
    bool AddSelection(int32_t node, bool exclusive) override;
    bool RemoveSelection(int32_t node) override;
    bool ClearSelection() override;
    cIVXWin* AsIVXWin() override { return this; }

    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    bool VXPaint() override;

    // The layout, rebuilt when a change asked for it.
    void RecalculateAll();
    // The node whose row holds the window point, or null.
    TreeNode* GetNodeAtCursorPosition(int32_t x, int32_t y);
    // A drag over the view point (x, y): the node there (or, near a row's top, the boundary above it)
    // becomes the selection, unless it is one of the dragged nodes or lies beneath one. Handles of nodes
    // removed meanwhile are passed over. The flag is not used.
    void NotifyDrag(const std::vector<int32_t>& dragged, int32_t x, int32_t y, bool flag);
    // What the layout worked out, for the owner's tests and tools.
    TreeNode* GetNodeByHandle(int32_t handle) const;
    const std::vector<TreeNode*>& DisplayList() const { return mDisplayList; }
    cIVXBuffer* ContentBuffer() const { return mContentReady ? static_cast<cIVXBuffer*>(mContent) : nullptr; }
    // The size the layout wants for the content buffer (0 x 0 before the first layout).
    uint32_t ContentWidth() const { return mContentWidth; }
    uint32_t ContentHeight() const { return mContentHeight; }
    cIVXWinScrollbar* HorizontalBar() const { return mHorizontalBar; }
    cIVXWinScrollbar* VerticalBar() const { return mVerticalBar; }
    uint32_t FirstRow() const { return mFirstRow; }
    uint32_t LastRow() const { return mLastRow; }
    uint32_t RowCount() const { return mRowCount; }
    uint32_t FullRowsVisible() const { return mFullRowsVisible; }
    int32_t HorizontalOffset() const { return mHorizontalOffset; }
    uint32_t WidestIcon() const { return mWidestIcon; }
    const cKJRect& SourceRect() const { return mSourceRect; }
    const cKJRect& DestinationRect() const { return mDestinationRect; }

protected:
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseDownR(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseExit(cIVXWin* to) override;
    bool VXOnMouseWheel(int32_t x, int32_t y, uint32_t flags, int32_t delta) override;

private:
    void InternalInit();
    void InitializeImageList();
    void CreateRootNode();
    void Invalidate();
    void EnsureLayout();
    void ReleaseEverything();
    void DestroyAllNodes();
    void Notify(uint32_t type, uintptr_t data1, uintptr_t data2, uintptr_t data3);
    void NotifyExpanded(TreeNode* node);
    void apply_image_metrics(const cKJRect& rect);
    static void normalise_rect(cIVXBuffer* image, cKJRect& rect);

    // Children lists and their sorted index.
    void link_child(TreeNode* parent, std::list<TreeNode*>::iterator before, TreeNode* child);
    void unlink_child(TreeNode* child);
    std::list<TreeNode*>::iterator sorted_place(TreeNode* parent, const std::string& text);
    void text_changed(TreeNode* node);
    int32_t TextWidth(TreeNode* node);

    // Removal.
    void FlagNodeForRemoval(TreeNode* node, std::vector<TreeNode*>& flagged);
    void UpdateSelectionList();
    void clear_painted();

    // Input.
    void Toggle(TreeNode* node, bool fromMouse);
    void UpdateTreeNodesOnExpandCollapse(TreeNode* node);
    void StartDrag();
    bool point_in(const cKJRect& rect, int32_t x, int32_t y) const;

    // Layout.
    int32_t CentringOffset() const;
    void FindTreeInfo(uint32_t& widestRow);
    void update_changed_widths();
    bool size_content_buffer(uint32_t width, uint32_t height);
    void CheckForScrollbars();
    void CreateHorizontalScrollbar();
    void CreateVerticalScrollbar();
    void RemoveHorizontalScrollbar();
    void RemoveVerticalScrollbar();
    void LayoutScrollbars();
    void UpdateScrollbarValues();
    void scroll_to_row(uint32_t row);

    // Painting.
    void DrawVisibleRows();
    void DrawRow(TreeNode* node, uint32_t row);
    void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawItem(cIVXBuffer* buffer, TreeNode* node, int32_t x, int32_t y);
    uint32_t background_native(cIVXBuffer* buffer);

    int32_t mNextHandle = 0;
    std::map<int32_t, TreeNode*> mHandleMap;
    std::vector<TreeNode*> mDisplayList;
    std::vector<TreeNode*> mSelection;
    TreeNode* mRoot = nullptr;
    cIVXFont* mDefaultFont = nullptr;
    uint32_t mLargestBoxSize = kLargestBoxSize;
    bool mInitialised = false;
    bool mNeedsRecalculation = false;
    // The rows themselves must be found again (not only the area or one row's text changed).
    bool mRowsDirty = true;
    uint32_t mWidestRow = 0;
    // Shown nodes whose text changed since the last layout.
    std::vector<TreeNode*> mTextChanged;
    bool mSelectionDirty = false;
    bool mHorizontalShown = false;
    bool mVerticalShown = false;
    bool mDropBetween = false;
    bool mBackgroundSet = false;
    uint32_t mBackgroundColor = 0xFFFFFFFF;
    uint32_t mRowHeight = 16;
    uint32_t mWidestIcon = 0;
    uint32_t mBoxSize = 9;
    uint32_t mIconGutter = 3;
    uint32_t mHorizontalGutter = 3;
    uint32_t mVerticalGutter = 3;
    int32_t mHorizontalOffset = 0;
    uint32_t mThickness = 0;
    uint32_t mFlagWord = 0x2C;
    cKJAutoRefCount<cIVXBuffer> mContent;
    bool mContentReady = false;
    uint32_t mContentWidth = 0;
    uint32_t mContentHeight = 0;
    cIVXWinScrollbar* mHorizontalBar = nullptr;
    cIVXWinScrollbar* mVerticalBar = nullptr;
    uint32_t mFirstRow = 0;
    uint32_t mLastRow = 0;
    uint32_t mRowCount = 0;
    uint32_t mRowsShown = 0;
    uint32_t mFullRowsVisible = 0;
    uint32_t mLineColor = 0;
    uint32_t mLineStyle = 1;
    uint32_t mDefaultColors[4] = {0, 0, 0, 0};
    uint32_t mDefaultColorsSet = 0;
    cKJRect mSourceRect;
    cKJRect mDestinationRect;
    cKJString mEmptyString;
    std::vector<IconImage> mImages;
    // A left press on the view not yet released; the host's move messages may carry no button bits.
    bool mLeftButtonDown = false;
    // Nodes whose rectangles the last paint recorded.
    std::vector<TreeNode*> mPainted;
};

// The window that follows the pointer during a drag of tree-view nodes, showing their image; it holds the
// mouse capture from Init to Shutdown, reports each move to the view and ends its modal run when the left
// button is released. Borrows the view, the dragged handles and the image from the drag start.
class cVXWinTreeViewDrag : public cVXWin {
public:
    cVXWinTreeViewDrag(cVXWinTreeView* view, const std::vector<int32_t>* dragged, cIVXBuffer* image);
    ~cVXWinTreeViewDrag() override;

    bool Init() override;
    bool Shutdown() override;
    bool VXPaint() override;

protected:
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

private:
    cVXWinTreeView* mView;
    const std::vector<int32_t>* mDragged;
    cIVXBuffer* mImage;
    int32_t mCursorOffsetX = 0;
    int32_t mCursorOffsetY = 0;
};

cIVXUnknown* CreateVXWinTreeView();
