/*
 * Loads UI scripts from packages through nQVUI::LoadUIScript and judges the result by what stands
 * under main afterwards: window ids, flags, sizes and scroll bars. AddPackage puts scripts in
 * front of the resource manager, and the load picks between the variant of the kept screen
 * resolution and the default group. That resolution outlives a load, so a new size of main counts
 * only after a reset or an update. Releasing a returned set removes its windows, so anything read
 * from them is read before the release. Tests that swap the framework or a service put the
 * program's own back and drop the service caches.
 */
#include "family/common/ui/QVUIScriptLoading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/common/ui/tests/QVUIScriptLoadingTestSupport.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJSystemService.h"
#include "framework/KJWinProc4.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWin.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"

namespace {

using vx::uiloadtest::UIScriptLoadingTest;

// Shared by the tests as the script part of the key, so variants differ by group alone. The next
// id, kScript + 1, serves as a script without windows in one test and as a key that no package
// holds in another.
constexpr uint32_t kScript = 0xEECA0099;

// A framed window whose id tells which variant of the script ran.
std::string Frame(uint32_t id) {
    // The id is written in decimal: Frame(0x51) gives id=81, which GetChildWindowFromID(0x51)
    // finds again. The default keys are asked for on purpose, so that a test can see the load take
    // them away.
    return "<LEGACY clsid=VXWinGen id=" + std::to_string(id) + " area=(0,0,60,40) defaultkeys=yes>";
}

// The id of the set's first window, 0 when there is none.
uint32_t FirstId(cIVXScriptableControlSet* set) {
    // A null set and an empty one both give 0, which no variant uses as its id, so a failed choice
    // can't pass for a real one. The set stays the caller's to release.
    cIVXWin* first = set != nullptr && set->GetSize() > 0 ? set->GetByIndexAsIVXWin(0) : nullptr;
    return first != nullptr ? first->GetID() : 0;
}

// A procedure that counts the framed windows it is attached to.
class CountingProc : public cKJWinProc4 {
public:
    bool onAttach(cIVXWin*, cVXMessage&) override {
        ++attached;
        return true;
    }
    // Adds up over several loads with the same procedure, so a later load that attaches nothing
    // leaves the earlier count standing.
    int attached = 0;
};

// A window that ends the modal loop it runs in when its posted message arrives.
class EndingWin : public cVXWin {
public:
    // A message type of the tests' own; the dialog test posts it before the modal loop starts.
    static constexpr uint32_t kEndNow = 0x7E570001;
    using cVXWin::cVXWin;
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == kEndNow) {
            // Called from inside the loop's own message handling. The 7 is the code that
            // DoModalWin must hand back to the test.
            nQVUI::VXEndDialog(this, 7);
            return true;
        }
        // Everything else goes to the base class, so the window behaves as a plain one while the
        // loop runs.
        return cVXWin::DoMessage(message);
    }
};

// A UI-script service that offers no legacy interface.
class BareScriptService : public cKJSystemService, public cIVXUIScriptService {
public:
    BareScriptService() : cKJSystemService(kServiceID, 0) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        // Answers for the script service's interface alone and leaves other ids to the system
        // service base, so a query for the legacy interface fails.
        if (iid != cIVXUIScriptService::kIID) {
            return cKJSystemService::QueryInterface(iid, out);
        }
        *out = static_cast<cIVXUIScriptService*>(this);
        // The pointer given out carries a reference for the caller to release; the balance check
        // in the failure test counts on it.
        AddRef();
        return true;
    }
    // AddRef and Release both go to the count kept by cKJSystemService, whichever base the caller
    // holds the object through.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    // From here on the methods hand back null or false, so a load can get neither a window nor a
    // set from this service.
    cIVXWin* CreateWindowFromScript(const cVXPersistResourceKey&, cIVXWin*, uint32_t) override {
        return nullptr;
    }
    bool CreateWindowFromScript(const cVXPersistResourceKey&, cIVXWin*, uint32_t, uint32_t, void**) override {
        return false;
    }
    cIVXScriptableControlSet* ExecuteScriptString(const cIVXString&) override { return nullptr; }
    cIVXScriptableControlSet* ExecuteScriptFile(const cIVXString&) override { return nullptr; }
    cIVXScriptableControlSet* ExecuteScriptResource(const cVXPersistResourceKey&) override { return nullptr; }
    cIVXScriptTerp* GetScriptInterpreter() override { return nullptr; }
    cIVXUIScriptServiceResourceFactory* GetResourceFactory() override { return nullptr; }
    bool SetResourceFactory(cIVXUIScriptServiceResourceFactory*) override { return false; }
};

// Both sides of the window have to reach a variant's size: 1024 x 700 and 1023 x 768 still run the
// 800 x 600 script, and 640 x 480 falls to it as the smallest. The group's hexadecimal digits
// spell the size, as 0x10240768 does for 1024 x 768.
TEST_F(UIScriptLoadingTest, TheVariantOfTheScreenResolutionRunsWhenThePackageHasIt) {
    AddPackage({{Key(nQVUI::kDefaultScriptGroup, kScript), Frame(1)},
                {Key(0x08000600, kScript), Frame(2)},
                {Key(0x10240768, kScript), Frame(3)}});
    struct Case {
        int32_t width;
        int32_t height;
        uint32_t id;
    };
    // 1280 x 1024 asks for group 0x12801024, which the package lacks at this point, so the default
    // group's window 1 is expected.
    const Case kCases[] = {{800, 600, 2},  {1024, 700, 2}, {640, 480, 2},
                           {1023, 768, 2}, {1024, 768, 3}, {1280, 1024, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Without the reset the first case's resolution would be kept and each later case would
        // run the 800 x 600 variant.
        nQVUI::ResetUIScriptLoadResolution();
        main->SetArea(0, 0, c.width, c.height);
        cIVXScriptableControlSet* set = nullptr;
        ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, true));
        EXPECT_EQ(FirstId(set), c.id);
        // Takes the case's window away from main before the next case loads its own.
        set->Release();
    }
    // The resolution is kept: a later size change needs an update.
    main->SetArea(0, 0, 1024, 768);
    // The kept group is still 0x12801024 from the last case. Had the load looked at the new size,
    // it would have given window 3 and not 1.
    cIVXScriptableControlSet* set = nullptr;
    ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, true));
    EXPECT_EQ(FirstId(set), 1u);
    set->Release();

    // The missing variant now exists, and the next load finds it with no reset in between: the
    // resolution is kept, but the search for its variant is made anew at each load.
    AddPackage({{Key(0x12801024, kScript), Frame(4)}});
    ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, true));
    EXPECT_EQ(FirstId(set), 4u);
    set->Release();
    // Without the flag the default group runs whatever the size.
    ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, false));
    EXPECT_EQ(FirstId(set), 1u);
    set->Release();
}

// The frame of the sample UI package: its 800 x 600 variant under 0x08000600, the 1024 x 768 layout under
// 0x10240768 and the default group; a test package adds a 1280 x 1024 variant.
TEST_F(UIScriptLoadingTest, TheSampleFrameRunsInTheVariantOfTheResolution) {
    const nQVSampleGame::tLayout layout = nQVSampleGame::MakeLayout(mDir / "Game", mDir / "Documents");
    ASSERT_TRUE(nQVSampleGame::WriteUIPackage(layout));
    // Makes the program's framework the current one after the package was written and drops the
    // cached services, so that the loads below find this program's services.
    KJSetFramework(&sProgram->Framework());
    KJ::ResetServiceCaches();
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString((layout.resDir + nQVSampleGame::kUIPackageFile).c_str()));
    ASSERT_TRUE(package->Open(true, false));
    // The package goes in front of the manager's others, and the one added at the end of the test
    // goes in front of this one.
    ASSERT_TRUE(mPackages->RegisterDBSegmentFront(package));

    struct Case {
        int32_t width;
        int32_t height;
        uint32_t group;
        int32_t frameWidth;
    };
    // Returns the width of the frame the load made, or a negative number no case expects: -1 when
    // the load failed, -2 when the first window isn't the frame.
    const auto frameOf = [&](int32_t width, int32_t height) {
        nQVUI::ResetUIScriptLoadResolution();
        main->SetArea(0, 0, width, height);
        cIVXScriptableControlSet* set = nullptr;
        int32_t frameWidth = -1;
        if (nQVUI::LoadUIScript(nQVSampleGame::kFrameScript, main, nullptr, &set, true)) {
            cIVXWin* top = set->GetSize() > 0 ? set->GetByIndexAsIVXWin(0) : nullptr;
            // The width is taken before the release, because the release removes the window it is
            // read from.
            frameWidth = top != nullptr && top->GetID() == nQVSampleGame::kFrameTopID ? top->GetW() : -2;
            set->Release();
        }
        return frameWidth;
    };
    // In the last row group and width part ways: the resolution's group is 0x12801024, but the
    // frame comes from the default group and is 1024 wide.
    const Case kCases[] = {{800, 600, 0x08000600, 800},   {1024, 700, 0x08000600, 800},
                           {640, 480, 0x08000600, 800},   {1023, 768, 0x08000600, 800},
                           {1024, 768, 0x10240768, 1024}, {1280, 1024, 0x12801024, 1024}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(frameOf(c.width, c.height), c.frameWidth);
        // Has to follow frameOf, whose load settles the group after the reset.
        EXPECT_EQ(nQVUI::GetUIScriptResolutionGroup(), c.group);
        // The variant of the group when the package holds it, else the default group's.
        EXPECT_EQ(mPackages->TestForKey(Key(c.group, nQVSampleGame::kFrameScript)), c.group != 0x12801024);
    }
    // The id must equal kFrameTopID, or frameOf would answer -2 instead of the width.
    AddPackage({{Key(0x12801024, nQVSampleGame::kFrameScript),
                 "<LEGACY clsid=VXWinGen id=0x101 area=(0,0,1280,1024)>"}});
    EXPECT_EQ(frameOf(1280, 1024), 1280);
}

TEST_F(UIScriptLoadingTest, WithoutAWindowManagerTheResolutionStaysAsItWas) {
    main->SetArea(0, 0, 1024, 768);
    // The update takes main's size at once, without a load, which gives a known group to compare
    // with below.
    nQVUI::UpdateUIScriptLoadResolution();
    EXPECT_EQ(nQVUI::GetUIScriptResolutionGroup(), 0x10240768u);
    {
        vx::testing::FakeFrameWork other;
        // Drops the cached services; otherwise the program's window manager could still be found
        // while the other framework is in place.
        KJ::ResetServiceCaches();
        nQVUI::UpdateUIScriptLoadResolution();
        EXPECT_EQ(nQVUI::GetUIScriptResolutionGroup(), 0x10240768u);
    }
    // The other framework is gone at the end of the block, so the program's own is set again
    // before anything looks up a service.
    KJSetFramework(&sProgram->Framework());
    KJ::ResetServiceCaches();
}

TEST_F(UIScriptLoadingTest, FramedWindowsLoseTheirDefaultKeysAndTheFirstGetsTheProcedure) {
    // Two scripts' text joined into one, so a single load makes two framed windows in one set.
    AddPackage({{Key(nQVUI::kDefaultScriptGroup, kScript), Frame(1) + Frame(2)}});
    cKJAutoRefCount<CountingProc> procedure(new CountingProc());
    cIVXScriptableControlSet* set = nullptr;
    ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, procedure, &set, false));
    ASSERT_EQ(set->GetSize(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        cKJAutoRefCount<cIVXWinGen> framed;
        ASSERT_TRUE(set->GetByIndexAsIVXWin(i)->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam()));
        // Both frames were written with defaultkeys=yes, so a cleared flag is the load's doing and
        // not a default.
        EXPECT_FALSE(framed->GetWinGenFlag(4)) << i;
    }
    // One attachment for two framed windows: a count of 2 would mean that the procedure went to
    // the second as well.
    EXPECT_EQ(procedure->attached, 1);
    set->Release();

    // A script that makes no window gives an empty set and attaches the procedure to nothing.
    AddPackage({{Key(nQVUI::kDefaultScriptGroup, kScript + 1), "<define name=\"unused\" val=1>"}});
    ASSERT_TRUE(nQVUI::LoadUIScript(kScript + 1, main, procedure, &set, false));
    EXPECT_EQ(set->GetSize(), 0u);
    EXPECT_EQ(procedure->attached, 1);
    set->Release();
}

TEST_F(UIScriptLoadingTest, TheSetGoesToTheCallerOrTheWindowsStayUnderTheParent) {
    AddPackage({{Key(nQVUI::kDefaultScriptGroup, kScript), Frame(0x51)}});
    // Counts are compared with this one, so children that main already has don't matter.
    const uint32_t before = main->GetChildCount();
    cIVXScriptableControlSet* set = nullptr;
    ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, false));
    EXPECT_EQ(main->GetChildCount(), before + 1);
    set->Release();
    EXPECT_EQ(main->GetChildCount(), before) << "releasing the set removes its windows";

    ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, nullptr, nullptr, false));
    cIVXWin* kept = main->GetChildWindowFromID(0x51);
    ASSERT_NE(kept, nullptr) << "the window stays under the parent";
    // One reference left shows that the load let go of its own when no set was asked for.
    EXPECT_EQ(vx::testing::CurrentRefs(kept), 1u) << "only the parent holds it";
    // No set exists to remove this window, so the test deletes it itself.
    main->ChildDelete(kept);
}

TEST_F(UIScriptLoadingTest, FailuresGiveNothingBack) {
    AddPackage({{Key(nQVUI::kDefaultScriptGroup, kScript), "<LEGACY id=>"}});
    // A made-up address that is compared but not followed. If it is still there after the failed
    // loads, none of them wrote to the out parameter.
    cIVXScriptableControlSet* const untouched = reinterpret_cast<cIVXScriptableControlSet*>(0x10);
    cIVXScriptableControlSet* set = untouched;
    EXPECT_FALSE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, false)) << "a script with an error";
    EXPECT_FALSE(nQVUI::LoadUIScript(kScript + 1, main, nullptr, &set, false)) << "a key no segment holds";
    EXPECT_EQ(set, untouched);

    // The service is taken out and the caches dropped together, since a cached pointer would keep
    // the removed service in use.
    sProgram->Framework().RemoveSystemService(mService);
    KJ::ResetServiceCaches();
    EXPECT_FALSE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, false)) << "no service";
    cKJAutoRefCount<BareScriptService> bare(new BareScriptService());
    ASSERT_TRUE(sProgram->Framework().AddSystemService(bare));
    EXPECT_FALSE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, false)) << "no legacy interface";
    // Runs the failing load once more and compares the service's references before and after: a
    // load that gives up must still release what it took.
    EXPECT_TRUE(vx::testing::RefsBalanced(bare.operator->(),
                                          [&] { nQVUI::LoadUIScript(kScript, main, nullptr, &set, false); }));
    // Puts the real service back in place of the bare one for the fixture's teardown and the tests
    // that follow.
    sProgram->Framework().RemoveSystemService(bare);
    ASSERT_TRUE(sProgram->Framework().AddSystemService(mService));
    KJ::ResetServiceCaches();
    EXPECT_EQ(set, untouched);
}

TEST_F(UIScriptLoadingTest, EndDialogEndsTheModalLoopWithItsCode) {
    cKJAutoRefCount<EndingWin> dialog(new EndingWin(sProgram->Manager(), sProgram->Manager()->GetKeyboard()));
    dialog->SetArea(0, 0, 40, 40);
    ASSERT_TRUE(main->ChildAdd(dialog));
    // Posted before the loop is entered, because DoModalWin doesn't return until the dialog ends.
    // The loop picks the message up, DoMessage ends the dialog with 7, and the next line sees that
    // code.
    sProgram->Manager()->PostMessageToTarget(dialog, EndingWin::kEndNow, 0, 0, 0);
    EXPECT_EQ(sProgram->Manager()->DoModalWin(dialog), 7);
    main->ChildDelete(dialog);
    // Nothing to end: posts nothing.
    nQVUI::VXEndDialog(nullptr, 3);
}

} // namespace

namespace {

// The one image scroll bar among the window's children, or null.
cIVXWin* OnlyBar(cIVXWin* window) {
    cIVXWin* found = nullptr;
    // The enumeration hands its context on as a window pointer, so the address of found travels
    // under that type and is cast back inside. With more than one bar the last one visited would
    // be returned.
    window->EnumChildren(
        cIVXWinScrollbar2::kIID,
        [](cIVXWin*, uint32_t, void* child, cIVXWin* context) {
            auto** out = reinterpret_cast<cIVXWin**>(context);
            *out = static_cast<cIVXWinScrollbar2*>(child)->AsIVXWin();
            return true;
        },
        reinterpret_cast<cIVXWin*>(&found));
    return found;
}

TEST_F(UIScriptLoadingTest, ButtonsLeaveTheFocusOrderAndTextEditorsTakeTheirScrollBars) {
    // One editor whose only bar is child 1 (vertical), one whose only bar is child 0 (horizontal).
    const std::string editors =
        "<LEGACY clsid=VXWinTextEdit id=0x71 area=(0,0,120,80) vscrollbar=yes>"
        "<children><LEGACY clsid=VXWinScrollbar2 id=1 area=(0,0,10,10) orientation=vertical></children>"
        "<LEGACY clsid=VXWinTextEdit id=0x72 area=(0,0,120,80) wrapped=no hscrollbar=yes vscrollbar=no>"
        "<children><LEGACY clsid=VXWinScrollbar2 id=0 area=(0,0,10,10) orientation=horizontal></children>";
    // The button is written first to make it the set's first control, which shows that the
    // procedure isn't passed on to a later one.
    AddPackage({{Key(nQVUI::kDefaultScriptGroup, kScript),
                 "<LEGACY clsid=VXWinBtn id=0x61 area=(0,0,40,20) winflag_acceptfocus=yes>" + editors}});
    cKJAutoRefCount<CountingProc> procedure(new CountingProc());
    cIVXScriptableControlSet* set = nullptr;
    ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, procedure, &set, false));
    cIVXWin* button = main->GetChildWindowFromID(0x61);
    ASSERT_NE(button, nullptr);
    // The script asked for the focus with winflag_acceptfocus=yes, so the load must have cleared
    // the flag.
    EXPECT_FALSE(button->GetFlag(0x8000)) << "no keyboard focus";
    EXPECT_EQ(procedure->attached, 0) << "control 0 is a button";

    struct Case {
        uint32_t id;
        std::string text;
        bool vertical;
    };
    // The first text overflows in height with 80 line breaks, the second in width with 200 letters
    // on one line, which stays one line because that editor doesn't wrap.
    const Case kCases[] = {{0x71, std::string(20 * 4, '\n'), true}, {0x72, std::string(200, 'w'), false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        cIVXWin* window = main->GetChildWindowFromID(c.id);
        ASSERT_NE(window, nullptr);
        cKJAutoRefCount<cIVXWinTextEdit> edit;
        ASSERT_TRUE(window->QueryInterface(cIVXWinTextEdit::kIID, edit.AsPPVoidParam()));
        // Taken before the text is set, so that the same pointer afterwards proves the script's
        // bar is the one in use.
        cIVXWin* bar = OnlyBar(window);
        ASSERT_NE(bar, nullptr);
        // Text that overflows shows the editor's bar, and the one shown is the script's, along its edge.
        edit->SetText(c.text.data(), uint32_t(c.text.size()), false);
        EXPECT_TRUE(c.vertical ? edit->IsVerticalScrollBarShown() : edit->IsHorizontalScrollBarShown());
        EXPECT_EQ(OnlyBar(window), bar) << "the editor made no bar of its own";
        EXPECT_TRUE(bar->IsVisible());
        // The script put the bar at 0, 0; a position above 0 means that the editor moved it to its
        // edge.
        EXPECT_GT(c.vertical ? bar->GetArea().left : bar->GetArea().top, 0);
    }
    set->Release();
}

} // namespace

namespace {

// The editor's image scroll bars among its children.
std::vector<cIVXWinScrollbar2*> Bars(cIVXWin* window) {
    std::vector<cIVXWinScrollbar2*> bars;
    // Passes the vector's address through the window-typed context, as OnlyBar does, and gathers
    // the bars in the order of the enumeration. Plain pointers are kept, good only while the
    // editor lives.
    window->EnumChildren(
        cIVXWinScrollbar2::kIID,
        [](cIVXWin*, uint32_t, void* child, cIVXWin* context) {
            reinterpret_cast<std::vector<cIVXWinScrollbar2*>*>(context)->push_back(
                static_cast<cIVXWinScrollbar2*>(child));
            return true;
        },
        reinterpret_cast<cIVXWin*>(&bars));
    return bars;
}

TEST_F(UIScriptLoadingTest, ATextEditorWithTwoScrollBarsTakesEachForItsOwnSide) {
    struct Case {
        const char* name;
        const char* firstOrientation;
        const char* secondOrientation;
    };
    // The same two child ids with their orientations swapped: taking bars by id or position alone
    // would fail in one of the two cases.
    const Case kCases[] = {{"horizontal first", "horizontal", "vertical"},
                           {"vertical first", "vertical", "horizontal"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both passes use one key. The second package is registered in front of the first, so its
        // script is the one that runs.
        AddPackage(
            {{Key(nQVUI::kDefaultScriptGroup, kScript),
              std::string("<LEGACY clsid=VXWinTextEdit id=0x73 area=(0,0,120,80) wrapped=no "
                          "hscrollbar=yes vscrollbar=yes><children>") +
                  "<LEGACY clsid=VXWinScrollbar2 id=0 area=(0,0,10,10) orientation=" + c.firstOrientation +
                  ">" + "<LEGACY clsid=VXWinScrollbar2 id=1 area=(0,0,10,10) orientation=" +
                  c.secondOrientation + "></children>"}});
        cIVXScriptableControlSet* set = nullptr;
        ASSERT_TRUE(nQVUI::LoadUIScript(kScript, main, nullptr, &set, false));
        cIVXWin* window = main->GetChildWindowFromID(0x73);
        ASSERT_NE(window, nullptr);
        auto* edit = dynamic_cast<cVXWinTextEdit*>(window);
        ASSERT_NE(edit, nullptr);
        const std::vector<cIVXWinScrollbar2*> scripted = Bars(window);
        ASSERT_EQ(scripted.size(), 2u) << "both of the script's bars are the editor's children";

        // Lines longer and more than the editor shows: both bars show, the script's own, each on its side.
        std::string text;
        // 20 lines of 60 letters are too many for 80 pixels of height and too long for 120 of
        // width, so both bars are needed at once.
        for (int line = 0; line < 20; ++line) {
            text += std::string(60, 'w') + "\n";
        }
        edit->SetText(text.data(), uint32_t(text.size()), false);
        EXPECT_TRUE(edit->IsVerticalScrollBarShown());
        EXPECT_TRUE(edit->IsHorizontalScrollBarShown());
        cIVXWinScrollbar2* vertical = edit->GetShownImageBarVertical();
        cIVXWinScrollbar2* horizontal = edit->GetShownImageBarHorizontal();
        ASSERT_NE(vertical, nullptr) << "the vertical bar was not attached";
        ASSERT_NE(horizontal, nullptr) << "the horizontal bar was not attached";
        EXPECT_NE(vertical, horizontal);
        EXPECT_EQ(edit->GetSliderBarVertical(), nullptr) << "the editor made a bar of its own";
        EXPECT_EQ(edit->GetSliderBarHorizontal(), nullptr) << "the editor made a bar of its own";
        // Compares pointers and their order with the list taken before the text was set.
        EXPECT_EQ(Bars(window), scripted) << "the editor's bars are the script's two, and only those";
        // Starts at a value that is neither orientation; vertical reads as 1 and horizontal as 0.
        int32_t orientation = -1;
        ASSERT_TRUE(vertical->GetOrientation(orientation));
        EXPECT_EQ(orientation, 1);
        ASSERT_TRUE(horizontal->GetOrientation(orientation));
        EXPECT_EQ(orientation, 0);
        const cKJRect right = vertical->AsIVXWin()->GetArea();
        const cKJRect bottom = horizontal->AsIVXWin()->GetArea();
        EXPECT_TRUE(vertical->AsIVXWin()->IsVisible());
        EXPECT_TRUE(horizontal->AsIVXWin()->IsVisible());
        // 60 and 40 are half of the editor's 120 x 80. The script made both bars 10 x 10 at 0, 0,
        // so passing these checks takes a move to the right edge or the bottom and a stretch along
        // it.
        EXPECT_GT(right.left, 60) << "the vertical bar stands along the right edge";
        EXPECT_GT(right.Height(), right.Width());
        EXPECT_GT(bottom.top, 40) << "the horizontal bar lies along the bottom edge";
        EXPECT_GT(bottom.Width(), bottom.Height());
        set->Release();
        main->ChildDelete(window);
    }
}

} // namespace
