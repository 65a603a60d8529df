#include "ui/core/tools/VXWinTestService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/core/tools/tests/VXRecordingTestServiceMgr.h"

namespace {

using vx::toolstest::RecordingTestServiceMgr;

std::string Line(const std::string& name, bool running, const char* result) {
    cKJString line;
    line.Sprintf("%-32s | %-8s | %-8s", name.c_str(), running ? "running" : "", result);
    return line;
}

class VXWinTestService : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        mMainThread = std::this_thread::get_id();
        // The panel asks the font system for a font by number, which it picks among the fonts it knows.
        ASSERT_NE(KJ::FO(), nullptr);
        KJ::FO()->AddFont(cKJString(vx::controlstest::kDejaVuSans));
    }
    void TearDown() override {
        ControlsTest::TearDown();
        if (mService != nullptr) {
            program->Program().Framework().RemoveSystemService(mService);
            mService = nullptr;
        }
        KJ::ResetServiceCaches();
    }
    // The stand-in manager with the tests (name, running, result), registered before the panel's Init.
    RecordingTestServiceMgr* Install(const std::vector<RecordingTestServiceMgr::Test>& tests) {
        mService = new RecordingTestServiceMgr();
        mService->tests = tests;
        program->Program().Framework().AddSystemService(mService);
        KJ::ResetServiceCaches();
        return mService;
    }
    cVXWinTestService* MakePanel(int32_t x = 40, int32_t y = 40) {
        cVXWinTestService* panel = Own(new cVXWinTestService(x, y));
        EXPECT_TRUE(background->ChildAdd(panel));
        return panel;
    }
    static std::vector<std::string> Lines(cVXWinListBox* list) {
        std::vector<std::string> lines;
        for (int32_t index = 0; index < list->GetLineCount(); ++index) {
            cKJString text;
            list->GetStringFromIndex(index, text);
            lines.push_back(text);
        }
        return lines;
    }

    cKJAutoRefCount<RecordingTestServiceMgr> mService;
    std::thread::id mMainThread;
};

TEST_F(VXWinTestService, InitBuildsTheButtonsAndListsTheTestsInReverseWithTheFirstRowSelected) {
    Install({{"A", false, 0}, {"B", true, 1}});
    cVXWinTestService* panel = MakePanel(40, 30);
    EXPECT_EQ(panel->GetArea(), (cKJRect{40, 30, 520, 244}));
    EXPECT_STREQ(panel->GetCaption().Data(), "Test Service Control Center");
    ASSERT_NE(panel->GetFont(), nullptr);
    cVXWinListBox* list = panel->GetListBox();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetID(), cVXWinTestService::kListBoxID);
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{Line("B", true, "pass    "), Line("A", false, "    fail")}));
    EXPECT_EQ(list->GetSelection(), 0);

    // The buttons along the bottom, Done at the right edge.
    struct Place {
        uint32_t id;
        const char* caption;
    };
    const Place places[] = {{1, "Start"}, {2, "Stop"}, {4, "All"}, {3, "Done"}};
    int32_t h = 0;
    for (size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i].caption);
        cIVXWin* button = panel->GetChildWindowFromID(places[i].id);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->GetCaption().Data(), places[i].caption);
        // Each placed by its own width.
        const int32_t w = button->GetW();
        const int32_t lefts[] = {8, w + 16, 2 * w + 40, 472 - w};
        EXPECT_EQ(button->GetL(), lefts[i]);
        h = button->GetH();
        EXPECT_EQ(button->GetB(), 206);
    }
    EXPECT_EQ(list->GetL(), 8);
    EXPECT_EQ(list->GetT(), 20);
    EXPECT_LE(list->GetB(), 198 - h);
    EXPECT_NE(panel->GetPrivateBuffer(), nullptr);
}

TEST_F(VXWinTestService, RefreshRebuildsOnAChangedLineAndKeepsTheSelectedTextOrLosesIt) {
    RecordingTestServiceMgr* tests = Install({{"A", false, 0}, {"B", false, 0}});
    cVXWinTestService* panel = MakePanel();
    cVXWinListBox* list = panel->GetListBox();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSelection(), 0);

    // A passes: its line changes, the list is rebuilt and B stays selected.
    tests->SetResult(0, 1);
    panel->RefreshTestServiceList();
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{Line("B", false, "    fail"), Line("A", false, "pass    ")}));
    EXPECT_EQ(list->GetSelection(), 0);

    // The same lines enumerated the other way round change nothing.
    std::swap(tests->tests[0], tests->tests[1]);
    panel->RefreshTestServiceList();
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{Line("B", false, "    fail"), Line("A", false, "pass    ")}));

    // The selected line's own text changes (B, now enumerated first): the selection goes, and the
    // rebuilt list shows the new enumeration order reversed.
    tests->SetResult(0, 1);
    panel->RefreshTestServiceList();
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{Line("A", false, "pass    "), Line("B", false, "pass    ")}));
    EXPECT_EQ(list->GetSelection(), -1);

    // Nothing selected stays nothing selected.
    tests->tests.push_back({"C", false, 5});
    panel->RefreshTestServiceList();
    EXPECT_EQ(list->GetLineCount(), 3);
    EXPECT_EQ(list->GetSelection(), -1);
    EXPECT_EQ(Lines(list)[0], Line("C", false, "   ?    "));
}

TEST_F(VXWinTestService, ALongNameFillsTheColumnReadsBackCutAndStartsTheTestOfItsFullName) {
    const std::string name = "ThisTestNameHasExactlyFortyCharacters.40";
    ASSERT_EQ(name.size(), 40u);
    RecordingTestServiceMgr* tests = Install({{name, false, 1}});
    cVXWinTestService* panel = MakePanel();
    const std::vector<std::string> lines = Lines(panel->GetListBox());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], name + " |          | pass    ");
    cKJString readBack;
    cVXWinTestService::ConvertListBoxStringToName(cKJString(lines[0]), readBack);
    EXPECT_EQ(static_cast<const std::string&>(readBack), name.substr(0, 32));
    EXPECT_TRUE(panel->ProcessButtonClick(cVXWinTestService::kButtonStart));
    EXPECT_EQ(tests->started, std::vector<std::string>{name});
}

TEST(VXWinTestServiceNames, ReadBackTrimsTheNameColumn) {
    struct Case {
        const char* line;
        const char* name;
    };
    const Case cases[] = {
        {"Alpha                            | running  | pass    ", "Alpha"},
        {"   padded both sides             |          |    ?    ", "padded both sides"},
        {"                                 |          |    ?    ", ""},
        {"short", "short"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        cKJString name("stale");
        cVXWinTestService::ConvertListBoxStringToName(cKJString(c.line), name);
        EXPECT_EQ(static_cast<const std::string&>(name), c.name);
    }
}

TEST_F(VXWinTestService, ButtonsStartStopOnlyWhenTheStateDiffersAndRunAll) {
    RecordingTestServiceMgr* tests = Install({{"Idle", false, 0}, {"Busy", true, 0}});
    cVXWinTestService* panel = MakePanel();
    cVXWinListBox* list = panel->GetListBox();
    ASSERT_NE(list, nullptr);
    // Row 0 is Busy, row 1 Idle.
    struct Case {
        int32_t row;
        uint32_t button;
        bool result;
    };
    const Case cases[] = {{0, cVXWinTestService::kButtonStart, false},
                          {1, cVXWinTestService::kButtonStop, false},
                          {1, cVXWinTestService::kButtonStart, true},
                          {0, cVXWinTestService::kButtonStop, true},
                          {0, 99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " button " << c.button);
        ASSERT_TRUE(list->SetSelection(c.row, false));
        EXPECT_EQ(panel->VXOnCommand(cIVXWinBtn::kBtnMsgActivated, c.button), c.result);
    }
    EXPECT_EQ(tests->started, std::vector<std::string>{"Idle"});
    EXPECT_EQ(tests->stopped, std::vector<std::string>{"Busy"});
    EXPECT_TRUE(panel->VXOnCommand(cIVXWinBtn::kBtnMsgActivated, cVXWinTestService::kButtonAll));
    EXPECT_EQ(tests->runAll, 1);
    EXPECT_TRUE(panel->VXOnCommand(cIVXWinListBox::kListBoxMsgSelChanged, cVXWinTestService::kListBoxID));
    EXPECT_FALSE(panel->VXOnCommand(0x12345678, 1));
    // With no selection Start and Stop find nothing.
    list->SetSelection(-1, false);
    EXPECT_FALSE(panel->ProcessButtonClick(cVXWinTestService::kButtonStart));
}

TEST_F(VXWinTestService, WithoutAManagerTheListStaysEmptyAndOnlyDoneActs) {
    cVXWinTestService* panel = MakePanel();
    ASSERT_NE(panel->GetListBox(), nullptr);
    EXPECT_EQ(panel->GetListBox()->GetLineCount(), 0);
    panel->RefreshTestServiceList();
    EXPECT_EQ(panel->GetListBox()->GetLineCount(), 0);
    for (uint32_t id :
         {cVXWinTestService::kButtonStart, cVXWinTestService::kButtonStop, cVXWinTestService::kButtonAll}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(panel->ProcessButtonClick(id));
    }
}

TEST_F(VXWinTestService, InitAndSoChildAddFailWithoutTheControlFactory) {
    cVXWinTestService* panel = Own(new cVXWinTestService(0, 0));
    program->Program().Framework().RemoveSystemService(factory);
    KJ::ResetServiceCaches();
    const bool added = background->ChildAdd(panel);
    program->Program().Framework().AddSystemService(factory);
    KJ::ResetServiceCaches();
    EXPECT_FALSE(added);
    EXPECT_EQ(panel->GetListBox(), nullptr);
    EXPECT_EQ(panel->GetChildCount(), 0u);
    // With the factory back the same panel initialises.
    EXPECT_TRUE(background->ChildAdd(panel));
    EXPECT_NE(panel->GetListBox(), nullptr);
}

TEST_F(VXWinTestService, ClickingDoneDeletesThePanel) {
    cVXWinTestService* panel = MakePanel(40, 40);
    cIVXWin* done = panel->GetChildWindowFromID(cVXWinTestService::kButtonDone);
    ASSERT_NE(done, nullptr);
    const cKJRect area = done->GetAreaAbsolute();
    ASSERT_TRUE(program->XInput((area.left + area.right) / 2, (area.top + area.bottom) / 2, "click 1", [&] {
        manager->ProcessPostedMessages();
        return !background->ChildExists(panel);
    })) << "the click never reached Done";
    EXPECT_EQ(panel->GetListBox(), nullptr) << "shut down";
}

TEST_F(VXWinTestService, ADragOnTheBackgroundMovesThePanelByThePointersTravel) {
    cVXWinTestService* panel = MakePanel(40, 40);
    const cKJRect before = panel->GetArea();
    // The caption strip above the list is the panel's own background.
    ASSERT_TRUE(
        program->XInput(200, 48,
                        "mousedown 1 sleep 0.2 mousemove --window $w 230 58 sleep 0.2 mousemove --window $w "
                        "260 68 sleep 0.2 mouseup 1",
                        [&] {
                            manager->ProcessPostedMessages();
                            return panel->GetL() != before.left && !panel->GetFlag(cIVXWin::kWinFlagDragging);
                        }))
        << "the drag never reached the panel";
    EXPECT_EQ(panel->GetArea(),
              (cKJRect{before.left + 60, before.top + 20, before.right + 60, before.bottom + 20}));
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
}

TEST_F(VXWinTestService, TheTimerRefreshesTheListOnTheMainThread) {
    RecordingTestServiceMgr* tests = Install({{"A", false, 0}});
    cVXWinTestService* panel = MakePanel();
    cVXWinListBox* list = panel->GetListBox();
    ASSERT_NE(list, nullptr);
    const int resets = tests->Resets();
    tests->SetResult(0, 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end && Lines(list)[0] != Line("A", false, "pass    ")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Before the posted refresh is delivered nothing touched the manager.
        manager->ProcessPostedMessages();
    }
    EXPECT_EQ(Lines(list)[0], Line("A", false, "pass    "));
    EXPECT_GT(tests->Resets(), resets);
    for (const std::thread::id& thread : tests->Threads()) {
        EXPECT_EQ(thread, mMainThread);
    }
}

} // namespace

namespace {

TEST_F(VXWinTestService, PaintsARaisedGreyPanelWithItsCaption) {
    cVXWinTestService* panel = MakePanel(40, 40);
    const vx::testing::BackBufferPicture picture = Frame(panel->GetAreaAbsolute());
    ASSERT_EQ(picture.width, uint32_t(cVXWinTestService::kWidth));
    // Right of the caption in the strip above the list: the raised rectangle's grey.
    EXPECT_EQ(picture.At(400, 10) & 0xFFFFFF, 0xC0C0C0u);
    // The caption's glyphs differ from the grey somewhere in its first 200 pixels.
    bool drawn = false;
    for (uint32_t y = 2; y < 19 && !drawn; ++y) {
        for (uint32_t x = 8; x < 200 && !drawn; ++x) {
            drawn = (picture.At(x, y) & 0xFFFFFF) != 0xC0C0C0u;
        }
    }
    EXPECT_TRUE(drawn) << "no caption";
}

TEST_F(VXWinTestService, ARefreshPostedForAPanelDestroyedSinceIsDropped) {
    auto* panel = new cVXWinTestService(40, 40);
    ASSERT_TRUE(background->ChildAdd(panel));
    cVXWinTestService::StaticListRefreshTimerCallback(static_cast<cIVXWin*>(panel));
    // The parent's reference was the last: the panel is gone before the message is delivered.
    manager->DestroyWindow(panel);
    EXPECT_FALSE(manager->IsWindowValid(panel));
    manager->ProcessPostedMessages();
}

} // namespace
