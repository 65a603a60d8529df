#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "system/KJCallbackTimer.h"
#include "system/KJCriticalSection.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIVXFont;
class cIVXTestServiceMgr;
class cVXWinListBox;

// The test-service panel: a 480 x 214 window listing every test the test-service manager (KJ::QV())
// knows, one line each with its name, whether it runs and its last result, with the buttons Start, Stop,
// All and Done and a list box. The list is refreshed every 500 ms: the timer's callback only posts
// kMsgRefreshList to the panel, and the refresh runs when the window manager delivers it on the main
// thread (a panel destroyed by then gets nothing). The panel is dragged by its background.
//
// Without the control factory or a font Init fails. Without a test manager the list stays empty and the
// buttons other than Done do nothing. Start and Stop act on the full name of the selected line, kept for
// each line, so a name longer than the name column still reaches its test. Main thread only, apart from
// the timer's callback.
class cVXWinTestService : public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0x440DF2A6;
    static constexpr int32_t kWidth = 480;
    static constexpr int32_t kHeight = 214;
    // Child ids.
    static constexpr uint32_t kButtonStart = 1;
    static constexpr uint32_t kButtonStop = 2;
    static constexpr uint32_t kButtonDone = 3;
    static constexpr uint32_t kButtonAll = 4;
    static constexpr uint32_t kListBoxID = 5;
    // Posted to the panel by the refresh timer; its delivery refreshes the list.
    static constexpr uint32_t kMsgRefreshList = 0x440DF2A7;
    static constexpr uint32_t kRefreshPeriod = 500;
    // Characters of the name column.
    static constexpr uint32_t kNameColumn = 32;

    // The panel with the area (x, y, x + 480, y + 214).
    cVXWinTestService(int32_t x, int32_t y);
    ~cVXWinTestService() override;

    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;
    bool VXPaint() override;
    bool VXOnCommand(uintptr_t word1, uintptr_t word2) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;

    // Fills the empty list from the manager, in the reverse of its enumeration order, and selects row 0.
    void InitializeTestServiceList();
    // Rebuilds the list when its lines differ from the manager's as a set, keeping the selected line when
    // its text is found again.
    void RefreshTestServiceList();
    // The manager's names in enumeration order; `names` is left alone without a manager.
    void GetAllTestNames(std::vector<cKJString>& names);
    // "%-32s | %-8s | %-8s": the name, "running" or nothing, and "pass    ", "    fail" or "   ?    ".
    void ConvertNameToListBoxString(const cKJString& name, cKJString& line);
    // The line's first 32 characters with the blanks around them removed.
    static void ConvertListBoxStringToName(const cKJString& line, cKJString& name);
    bool ProcessButtonClick(uint32_t id);
    bool ProcessListBoxClick(uint32_t id);
    void ListRefreshTimerCallback();
    // The timer's function, on the callback thread: posts kMsgRefreshList to `panel` without touching it.
    static void StaticListRefreshTimerCallback(void* panel);

    cVXWinListBox* GetListBox() const { return mListBox; }
    cIVXFont* GetFont() const { return mFont; }

private:
    // The full name of the selected line, or false when none is selected.
    bool selected_name(cKJString& name);
    // The lines of `names`, in order, remembering each line's full name.
    std::vector<cKJString> make_lines(const std::vector<cKJString>& names);

    cKJAutoRefCount<cIVXFont> mFont;
    cIVXTestServiceMgr* mTestManager = nullptr;
    cKJAutoRefCount<cVXWinListBox> mListBox;
    cKJCriticalSection mLock;
    cKJCallbackTimer mRefreshTimer;
    // The full name behind each line shown.
    std::map<cKJString, cKJString> mLineNames;
};

// The class table's creator: a panel at (16, 16).
cIVXUnknown* VXCOM_CreatecVXWinTestService();
uint32_t VXCOM_cVXWinTestServiceCLSID();
