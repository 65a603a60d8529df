#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIVXWinText;
class cIVXWinTreeView;
class cVXWinSpyMessageFilterProfiler;

// What the inspector's detail windows ask of the inspector.
class cIVXWinProcSpy : public cIVXUnknown {
public:
    // Selects the node of the window in the tree and scrolls it into view; nothing when none holds it.
    virtual void JumpToWindow(cIVXWin* window) = 0;

protected:
    ~cIVXWinProcSpy() = default;
};

// The window inspector: the procedure of a framed window that shows the live tree of windows under the
// main window (pre-order, front to back), leaving out the inspector itself and every window that carries
// kSpyOwnWindowParam; the mouse, focus and capture windows and the draw system's buffer caches; Find, which
// picks a window on the screen; and the More menu (flush caches, profiling mode, show addresses). Every
// tick it checks, without allocating, whether the tree still matches the windows and rebuilds it when not
// (in profiling mode also once a second). The framed window holds the procedure. Main thread only.
//
// The framed window's messages carry rectangles and windows as pointers, which do not fit DoWinMsg's
// 32-bit words here, so the procedure handles its messages in DoWinProcMessage.
class cVXWinProcSpy : public cIVXWinProc, public cIVXWinProcSpy {
public:
    static constexpr uint32_t kSpyWindowID = 0x89668381;
    static constexpr uint32_t kSpyOwnWindowParam = 0x696A3AFF;
    static constexpr uint32_t kFindButtonID = 0x6B3BE3E1;
    static constexpr uint32_t kMoreButtonID = 0x2CFBD2B5;
    static constexpr uint32_t kButtonImageID = 0xE8963EF1;
    // The tree view's node notifications: activated, right-clicked.
    static constexpr uint32_t kTreeMsgActivated = 0x1AF5A13B;
    static constexpr uint32_t kTreeMsgRightClick = 0x1AF5A13E;

    struct cWinNode {
        cWinNode* parent = nullptr;
        cIVXWin* window = nullptr;
        int32_t treeNode = -1;
        bool expanded = true;
        bool selected = false;
        cKJAutoRefCount<cVXWinSpyMessageFilterProfiler> profiler;
    };

    explicit cVXWinProcSpy(bool interrupt);
    virtual ~cVXWinProcSpy();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    void JumpToWindow(cIVXWin* window) override;

    // The name of the first interface of the table the window answers, or "unknown".
    const char* InterfaceName(cIVXWin* window) const;
    // The text colour from the brightness of a button image: black for a bright one, white for a dark one;
    // black without an image or pixels.
    static uint32_t TextColorFromImage(cIVXBuffer* image);

    // The steps, public for the tools' own use and tests.
    bool CreateControls(cIVXWin* frame);
    bool Layout(const cKJRect& userArea, const cKJRect& windowArea);
    // True when the windows under the main window differ from the nodes; allocates nothing.
    bool CheckForChanges();
    void Rebuild();
    void UpdateTree();
    void UpdateStatusTexts();
    void ShowMoreMenu();
    void Find();
    void Close();

    // Where the More menu opens for a pointer at (x, y): left of and above the pointer when the box would
    // pass the right or bottom edge, never below 0.
    static void PlaceMenu(int32_t& x, int32_t& y, int32_t width, int32_t height, int32_t rootWidth,
                          int32_t rootHeight);

    const std::list<cWinNode>& Nodes() const { return mNodes; }
    cIVXWinTreeView* Tree() const { return mTree; }
    // The tree the rebuild fills (held); CreateControls makes its own.
    void SetTree(cIVXWinTreeView* tree);
    cIVXWinText* StatusText(int index) const { return mTexts[index]; }
    cIVXWin* Frame() const { return mFrame; }
    bool IsProfiling() const { return mProfiling; }
    void SetProfiling(bool on) { mProfiling = on; }
    bool IsShowingAddresses() const { return mShowAddresses; }
    void SetShowAddresses(bool on) { mShowAddresses = on; }
    uint32_t GetTextColor() const { return mTextColor; }
    bool IsInterrupt() const { return mInterrupt; }

private:
    static bool IsLeftOut(cIVXWin* window, cIVXWin* frame);
    static bool CheckChild(cIVXWin* parent, uint32_t id, void* child, cIVXWin* context);
    static bool BuildChild(cIVXWin* parent, uint32_t id, void* child, cIVXWin* context);
    void CheckWindow(cIVXWin* window);
    void BuildWindow(cIVXWin* window);
    void OpenDetail(uint32_t notification);
    void ReleaseNodes(std::list<cWinNode>& nodes);
    cKJString WindowLine(const char* prefix, cIVXWin* window) const;

    uint32_t mRefCount = 0;
    std::list<cWinNode> mNodes;
    std::list<cWinNode> mPreviousNodes;
    cIVXWin* mFrame = nullptr;
    std::list<cWinNode>::const_iterator mCheckPosition;
    cWinNode* mTallyParent = nullptr;
    cKJAutoRefCount<cIVXWinTreeView> mTree;
    cKJAutoRefCount<cIVXWinText> mTexts[4];
    cKJAutoRefCount<cIVXWinBtn> mFindButton;
    cKJAutoRefCount<cIVXWinBtn> mMoreButton;
    std::vector<std::pair<uint32_t, const char*>> mInterfaces;
    bool mChanged = false;
    bool mInterrupt;
    bool mProfiling = false;
    bool mShowAddresses = false;
    std::chrono::steady_clock::time_point mProfileStart;
    uint32_t mTextColor = 0xFF000000;
    bool mLayoutReady = false;
    cKJRect mStoredUserArea;
    cKJRect mStoredWindowArea;
};

// The transparent full-screen window of Find: while it holds the capture, the window under the pointer is
// found and outlined; the release of the button ends its modal loop.
class cVXWinSpyFinder : public cVXWin {
public:
    cVXWinSpyFinder() = default;
    ~cVXWinSpyFinder() override;

    bool Init() override;
    bool VXPaint() override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;

    cIVXWin* GetFoundWindow() const { return mFound; }

private:
    cKJAutoRefCount<cIVXWin> mFound;
};
