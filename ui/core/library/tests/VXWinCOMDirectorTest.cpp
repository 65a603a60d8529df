/*
 * Tests the window library's class director from three sides. The tree tests read the enumeration
 * to see that the child directors are chained once and in order, the fixture tests make real
 * objects through the COM object and watch the manager's live windows, and the start test runs
 * OnStart against a COM object that can make only some classes. The fixture tests rely on the
 * counting manager being the registered window manager, since new windows enter its list.
 */
#include "ui/core/library/VXWinCOMDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinMsgBox.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinMgrW32.h"
#include "ui/core/library/VXWin32COMDirector.h"
#include "ui/core/library/tests/VXWinLibraryTestSupport.h"
#include "ui/views/VXWinViewsCOMDirector.h"

namespace {

using vx::librarytest::EnumeratedClasses;
using vx::librarytest::LibraryTest;

// Used where objects are really made; the tests that need no started manager or set up their own
// framework are plain ones under other suite names.
class VXWinCOMDirector : public LibraryTest {};

constexpr uint32_t kServiceIID = cIVXSystemService::kIID;
// An interface id the classes are expected to refuse, to reach the path where the object exists
// but cannot be handed out.
constexpr uint32_t kNoSuchInterface = 0x7E57DEAD;

size_t Count(const std::vector<uint32_t>& classes, uint32_t clsid) {
    return static_cast<size_t>(std::count(classes.begin(), classes.end(), clsid));
}

// Gives the size of the list for a missing id, which compares as later than every real position;
// check with Count first that the id is there.
size_t Position(const std::vector<uint32_t>& classes, uint32_t clsid) {
    return static_cast<size_t>(std::find(classes.begin(), classes.end(), clsid) - classes.begin());
}

// The ids picked below stand for one director each, so their counts and positions show the
// chaining without listing every class. The sum at the end adds 9 for the classes that come from
// none of the three children; a class added to a child's table moves both sides alike, one added
// to the library's own table changes the 9.
TEST(VXWinCOMDirectorTree, OneDirectorChainsTheHostControlsAndViewsDirectorsOnceEach) {
    cKJCOMDllDirector* director = GetVXWinCOMDllDirector();
    EXPECT_EQ(director, GetVXWinCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xA41740D1u);
    EXPECT_EQ(GetVXWin32COMDllDirector()->GetDirectorID(), 0x041740BAu);
    // A child added twice would enumerate its classes twice; children come first, in the order added.
    const std::vector<uint32_t> classes = EnumeratedClasses(director);
    const uint32_t host = 0x84174448;     // the host part's window manager
    const uint32_t controls = 0xC2C2EB0F; // the controls' control factory
    const uint32_t views = 0x078E8055;    // the views' folders
    const uint32_t own = 0xE2BA00EE;      // the plain window
    // Runs before the order checks because they need each id present: with the plain window
    // missing, its position would be the list's size and the last comparison would still hold.
    for (uint32_t clsid : {host, controls, views, own}) {
        EXPECT_EQ(Count(classes, clsid), 1u) << std::hex << clsid;
    }
    EXPECT_LT(Position(classes, host), Position(classes, controls));
    EXPECT_LT(Position(classes, controls), Position(classes, views));
    EXPECT_LT(Position(classes, views), Position(classes, own));
    // Every class comes from one place.
    std::vector<uint32_t> sorted = classes;
    // Sorting a copy brings equal ids next to each other, so one pass over neighbours finds a
    // duplicate anywhere in the tree.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // The controls' and views' rows are theirs: the window library's count is the sum of the four tables.
    EXPECT_EQ(classes.size(), EnumeratedClasses(GetVXWin32COMDllDirector()).size() +
                                  EnumeratedClasses(GetVXWinControlsCOMDllDirector()).size() +
                                  EnumeratedClasses(GetVXWinViewsCOMDllDirector()).size() + 9);
}

TEST_F(VXWinCOMDirector, GivesAPlainWindowAndTheBridgeThroughItsChild) {
    cKJAutoRefCount<cIVXWin> window;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xE2BA00EE, cIVXWin::kIID, window.AsPPVoidParam()));
    // Compares the exact type: an object of a class derived from cVXWin would pass a dynamic_cast
    // but fails here.
    EXPECT_EQ(typeid(*static_cast<cVXWin*>(window.operator->())), typeid(cVXWin));
    // No manager was passed in, so the new window must have got the fixture's manager by itself.
    EXPECT_EQ(window->GetWindowManager(), static_cast<cIVXWinMgr*>(mManager.operator->()));
    cKJAutoRefCount<cIVXWinMgr> bridge;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x84174448, cIVXWinMgr::kIID, bridge.AsPPVoidParam()));
    EXPECT_NE(dynamic_cast<cVXWinMgrW32*>(bridge.operator->()), nullptr);
    cKJAutoRefCount<cIVXWinTextEdit> edit;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x231A1C58, cIVXWinTextEdit::kIID, edit.AsPPVoidParam()));
    // A second edit built directly with the style gives the expected flags, so the test need not
    // know how a style turns into flags.
    cKJAutoRefCount<cVXWinTextEdit> styled(new cVXWinTextEdit(0x11FF));
    EXPECT_EQ(edit->GetFlags(), styled->GetFlags()) << "the class's text edit is built with style 0x11FF";
}

// The classes of the window library that are in the tree. Not yet here, to be added with its class: the
// host input-method server 0x2AC4516B (the base server has no class id of its own).
struct ClassCase {
    const char* name;
    uint32_t clsid;
    // The interface the object is asked for. 1 is the id of cIVXUnknown; the drag-and-drop manager
    // refuses it, so its row names the service interface.
    uint32_t iid;
    // Whether making the object brings a window into the manager's live set. This is true of the
    // drag-and-drop manager too, although it is asked for as a service.
    bool window;
};
const ClassCase kClasses[] = {
    {"control factory", 0xC2C2EB0F, 1, false},
    {"drag-and-drop manager", 0xAC0874D8, kServiceIID, true},
    {"tooltip manager", 0x22C010CE, 1, false},
    {"framed window", 0x4386D516, 1, true},
    {"flat rectangle", 0xC2AFA76E, 1, true},
    {"text", 0x00000592, 1, true},
    {"text edit", 0x231A1C58, 1, true},
    {"message box", 0x00000593, 1, true},
    {"list box", 0x00000598, 1, true},
    {"combo box", 0x0000059B, 1, true},
    {"tree view", 0x3AE8BAE1, 1, true},
    {"pie menu", 0x86CB8B28, 1, true},
    {"button", 0x22ECFC47, 1, true},
    {"bitmap", 0x82FE68C4, 1, true},
    {"slider", 0x21325208, 1, true},
    {"scroll bar", 0x61325A2E, 1, true},
    {"image scroll bar", 0x4B42DA5D, 1, true},
    {"line input", 0x21335C5A, 1, true},
    {"option group", 0xA1336CC1, 1, true},
    {"spinner", 0x612CE0C4, 1, true},
    {"outline", 0x4303E5B6, 1, true},
    {"text ticker", 0xE32F0B31, 1, true},
    {"folders", 0x078E8055, 1, true},
    {"grid", 0xDAA6B9BF, 1, true},
    {"file browser", 0x1AA52EA4, 1, true},
    {"plain window", 0xE2BA00EE, 1, true},
    {"key accelerator", 0x42E967BE, 1, false},
    {"real-time debug display", 0x0414A2B1, 1, false},
    {"debug display window", 0xC414BAE9, 1, true},
    {"window manager bridge", 0x84174448, 1, false},
    {"input-method proxy", 0x2AC4516D, 0x2AC44AE9, false},
    {"input-method composition window", 0x2AC45170, 0x2AC44A90, true},
    {"input-method candidate window", 0x2AC45173, 0x2AC44A93, true},
};

TEST_F(VXWinCOMDirector, EachClassMakesAnObjectAndOneThatRefusesTheInterfaceIsReleased) {
    // The main window stays live.
    const int live = mManager->added - mManager->removed;
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row. The check at the end of the round asks only whether the number
        // grew, not by how much, because each row makes its object twice and an object may bring
        // more than one window.
        const int addedBefore = mManager->added;
        void* object = nullptr;
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, c.iid, &object));
        ASSERT_NE(object, nullptr);
        // Gives back the reference GetClassObject handed out; if it were kept, the window would
        // stay in the live set and the count below would be off.
        static_cast<cIVXUnknown*>(object)->Release();

        // Starts as a valid address rather than null, so a refusal that cleared the pointer would
        // be noticed as well as one that stored an object.
        void* untouched = &object;
        EXPECT_FALSE(VXCOM()->GetClassObject(c.clsid, kNoSuchInterface, &untouched));
        EXPECT_EQ(untouched, &object);
        // Each window made left the manager's live set again: nobody kept the refused object.
        EXPECT_EQ(mManager->added > addedBefore, c.window);
        // Additions minus removals must be back at the starting value: an object that adds three
        // windows has to take three out again.
        EXPECT_EQ(mManager->added - mManager->removed, live);
    }
    void* object = nullptr;
    EXPECT_FALSE(VXCOM()->GetClassObject(0xAC0874D8, cIVXUnknown::kIID, &object))
        << "the drag-and-drop manager answers the service interface, not 1";
    EXPECT_EQ(mManager->added - mManager->removed, live);
}

// Records the services in the order they are added.
class RecordingFrameWork : public vx::testing::FakeFrameWork {
public:
    // Notes the id before passing the service on, so the list shows what was offered, in order,
    // whatever the base class answers.
    bool AddSystemService(cIVXSystemService* service) override {
        if (service != nullptr) {
            added.push_back(service->GetServiceID());
        }
        return FakeFrameWork::AddSystemService(service);
    }
    std::vector<uint32_t> added;
};

// A COM object that makes only the classes it is told to, through the window library's director.
class PartialCOM : public cIVXCOM {
public:
    explicit PartialCOM(std::vector<uint32_t> classes) : mClasses(std::move(classes)) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The counts are constant because the object lives on the test's stack and must not be deleted
    // through a reference.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool GetClassObject(uint32_t clsid, uint32_t iid, void** out) override {
        // Counts refused requests too, which lets the test see that the director went on after a
        // class could not be made.
        ++asked;
        // A listed class is made by the real director; for one not listed `out` is left as it was.
        return std::find(mClasses.begin(), mClasses.end(), clsid) != mClasses.end() &&
               GetVXWinCOMDllDirector()->GetClassObject(clsid, iid, out);
    }
    // Looked up at each call, so the answer follows the framework that exists at that moment and
    // is null when there is none.
    cIVXFrameWork* FrameWork() override { return KJGetFramework(); }
    bool AddLibrary(const cIVXString&) override { return false; }
    void FreeUnusedLibraries() override {}
    bool CreateGuid(uint32_t*) override { return false; }
    bool CreateGuids(uint32_t*, uint32_t) override { return false; }
    bool RealInit() override { return true; }
    void RealShutdown() override {}
    void SetServiceRunning(bool) override {}
    uint32_t EnumerateLibraries(cIVXCOMLibrary**, uint32_t& count) override { return count = 0; }
    void EnumerateLibraries(LibraryCallback, void*) override {}
    int asked = 0;

private:
    std::vector<uint32_t> mClasses;
};

// Each row lists the classes that can be made and the services expected from them, in order. A
// missing class only leaves its own service out: with no manager, the factory is still added.
TEST(VXWinCOMDirectorStart, AddsTheManagerThenTheFactorySkippingWhatCannotBeMade) {
    constexpr uint32_t kManagerService = 0xA417445E;
    constexpr uint32_t kFactoryService = 0xC2C2EB0F;
    struct Case {
        const char* name;
        std::vector<uint32_t> classes;
        std::vector<uint32_t> added;
    };
    const Case cases[] = {
        {"both", {0x84174448, 0xC2C2EB0F}, {kManagerService, kFactoryService}},
        {"no manager", {0xC2C2EB0F}, {kFactoryService}},
        {"no factory", {0x84174448}, {kManagerService}},
        {"neither", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop so that each row starts with an empty record and no framework is
        // left when the loop ends, which the checks after it need.
        RecordingFrameWork framework;
        PartialCOM com(c.classes);
        EXPECT_TRUE(GetVXWinCOMDllDirector()->OnStart(&com));
        EXPECT_EQ(framework.added, c.added);
        // Two in every row, even in "neither": failing to get the manager does not stop the
        // request for the factory.
        EXPECT_EQ(com.asked, 2);
        cKJAutoRefCount<cIVXSystemService> manager;
        // Rows without a manager find no such service and skip these checks.
        if (framework.GetSystemService(kManagerService, kServiceIID, manager.AsPPVoidParam())) {
            auto* base = dynamic_cast<cVXWinMgrBase*>(manager.operator->());
            ASSERT_NE(base, nullptr);
            // After OnStart the manager must already carry the function that makes message boxes.
            EXPECT_EQ(base->GetMsgBoxFallback(), &cVXWinMsgBox::CreateForWindowManager);
            EXPECT_FALSE(base->IsServiceRunning()) << "the framework starts it, not the director";
        }
    }
    // Without a COM object or a framework there is nothing to make; still true.
    PartialCOM com({0x84174448, 0xC2C2EB0F});
    // No framework exists here, as the one below is declared later. Moving that declaration up
    // would give the director a framework and make it ask for classes.
    EXPECT_TRUE(GetVXWinCOMDllDirector()->OnStart(&com));
    EXPECT_EQ(com.asked, 0);
    // The opposite case: a framework is there, but the COM object is null.
    RecordingFrameWork framework;
    EXPECT_TRUE(GetVXWinCOMDllDirector()->OnStart(nullptr));
    EXPECT_TRUE(framework.added.empty());
}

TEST(VXWinCOMDirectorTree, TheTwoHooksItReplacesAnswerTrueFromBothSides) {
    cKJCOMDllDirector* director = GetVXWinCOMDllDirector();
    // The same object through its base interface, so the calls below must reach the same overrides
    // as those made through the director.
    cIVXFrameWorkHooks* hooks = director;
    EXPECT_TRUE(director->PreFrameWorkInit());
    EXPECT_TRUE(director->PostSystemServiceShutdown());
    EXPECT_TRUE(hooks->PreFrameWorkInit());
    EXPECT_TRUE(hooks->PostSystemServiceShutdown());
}

} // namespace
