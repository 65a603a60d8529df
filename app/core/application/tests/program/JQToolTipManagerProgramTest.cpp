/*
 * Drives the tooltip manager through real messages in real time and checks the callout box it puts
 * on the main window. The fixture makes a counting manager on the shared program; Show sends a
 * request, PumpUntil ticks the message server so that delayed work can arrive, and the tests then
 * read the box. Title, body and position are set by the request itself, while showing and timed
 * hiding need ticks. The request message carries only the address of a record, so the record and
 * its text are kept in the fixture.
 */
#include "app/core/application/JQToolTipManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/tools/QVSampleUIData.h"
#include "draw/VXBuffer.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVWinCalloutBox.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJString.h"
#include "ui/core/VXWinToolTip.h"

// The tooltip manager on the program's main window, message server and shared timer thread.
namespace {

using nPendra::cJQToolTipManager;
using Clock = std::chrono::steady_clock;
using nQVSampleGame::nUIData::kUITextPackage;

// Counts what reaches the manager through the message server.
class CountingManager : public cJQToolTipManager {
public:
    // Counts before forwarding, so a message is counted whatever the manager answers to it.
    bool DoMessage(cVXMessage& message) override {
        ++received;
        return cJQToolTipManager::DoMessage(message);
    }
    int received = 0;
};

// Copies by the stored length, so the comparison does not depend on a terminator.
std::string Text(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

class JQToolTipManagerProgram : public JQAppFWProgram {
protected:
    void SetUp() override {
        JQAppFWProgram::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so the failure has to be looked
        // for here before the services are used.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NE(KJ::WM(), nullptr);
        ASSERT_NE(KJ::MS(), nullptr);
        mMain = KJ::WM()->GetMainWindow();
        ASSERT_NE(mMain, nullptr);
        mManager = new CountingManager();
        ASSERT_TRUE(mManager->Init(nullptr, 0, 0));
        ASSERT_NE(mManager->CalloutBox(), nullptr);
        // A plain pointer into the manager's box. It may be used only until the manager's
        // Shutdown, after which CalloutBox() is null.
        mBox = mManager->CalloutBox()->AsIVXWin();
    }
    void TearDown() override {
        // The manager is still null when SetUp stopped early. A test may already have shut it
        // down, and a second Shutdown is accepted.
        if (mManager != nullptr) {
            mManager->Shutdown();
        }
    }

    // Sends a show request for the text through the message server.
    bool Show(const char* text, uint32_t flags = 0) {
        mText = cKJString(text);
        // Clears tipId as well, so a 1 found there afterwards comes from this request.
        mRecord = tVXTipInfo{};
        mRecord.flags = flags;
        mRecord.text = &mText;
        // The anchor is 80 wide and 40 high, which puts its centre at (140, 220).
        mRecord.anchorLeft = 100;
        mRecord.anchorTop = 200;
        mRecord.anchorRight = 180;
        mRecord.anchorBottom = 240;
        cVXMessage message{kMsgTipStart, reinterpret_cast<uintptr_t>(&mRecord), 0, 0};
        return KJ::MS()->MessageSend(message);
    }

    // Ticks the message server until `done` or the time is up; the time it took.
    std::chrono::milliseconds PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        // The condition is tested before the first tick, so one that already holds returns at
        // about 0 ms. The result does not tell a met condition from a timeout, so callers test the
        // condition again. The short sleep leaves the timer thread time to run.
        const Clock::time_point start = Clock::now();
        while (!done() && Clock::now() - start < limit) {
            KJ::MS()->OnTick(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }

    cIVXWin* mMain = nullptr;
    cIVXWin* mBox = nullptr;
    cKJAutoRefCount<CountingManager> mManager;
    cKJString mText;
    tVXTipInfo mRecord;
};

TEST_F(JQToolTipManagerProgram, ShowsTheTipAfterFiftyMillisecondsAndHidesItThreeSecondsLater) {
    EXPECT_FALSE(mBox->IsVisible());
    EXPECT_EQ(mBox->GetParentWin(), mMain);
    ASSERT_TRUE(Show("Title|Body"));
    // The send is synchronous: the record is already marked here although no tick has run and the
    // box is still hidden.
    EXPECT_EQ(mRecord.tipId, 1u) << "the record's handled flag";
    EXPECT_FALSE(mBox->IsVisible()) << "shown before the delay";
    const auto shown = PumpUntil([this] { return mBox->IsVisible(); }, std::chrono::milliseconds(1000));
    ASSERT_TRUE(mBox->IsVisible());
    // The clock starts after Show has returned, so part of the 50 ms may be gone already; 40
    // allows for that, and 500 for a slow machine.
    EXPECT_GE(shown.count(), 40);
    EXPECT_LT(shown.count(), 500);
    EXPECT_EQ(Text(mManager->CalloutBox()->GetTitle()), "Title");
    EXPECT_EQ(Text(mManager->CalloutBox()->GetText()), "Body");
    const auto hidden = PumpUntil([this] { return !mBox->IsVisible(); }, std::chrono::milliseconds(5000));
    EXPECT_FALSE(mBox->IsVisible());
    // Adding both waits measures from the request: about 50 + 3000 = 3050 ms, inside the range of
    // 2900 to 4000.
    EXPECT_GE(hidden.count() + shown.count(), 2900);
    EXPECT_LT(hidden.count() + shown.count(), 4000);
    EXPECT_FALSE(mManager->IsShowing());
}

TEST_F(JQToolTipManagerProgram, TakesItsBackgroundFromTheInterfaceImages) {
    // The sample's UI-text package holds the background, as the start-up opens it.
    const cVXPersistResourceKey background(0x856DDBAC, 0x499DB772, cJQToolTipManager::kBackgroundImage);
    cKJAutoRefCount<cVXDBSegmentPackedFile> package;
    // The package stays null when the image can already be found, and the second half of the test,
    // which takes the package away, is then skipped.
    if (!KJ::RM()->TestForKey(background)) {
        const nQVSampleGame::tLayout& layout = program->Layout();
        ASSERT_TRUE(nQVSampleGame::WriteApplicationData(layout));
        package = new cVXDBSegmentPackedFile();
        ASSERT_TRUE(package->Init() &&
                    package->SetPath(cKJString((layout.gameDataDir + kUITextPackage).c_str())) &&
                    package->Open(true, false) && KJ::RM()->RegisterDBSegment(package));
    }
    // The image factory for interface images, as a registration file's "ResourceFactories" names it.
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    if (!KJ::RM()->FindObjectFactory(background.type, factory.AsPPTypeParam())) {
        ASSERT_TRUE(KJ::RM()->RegisterObjectFactory(0xA2FFB5D3, background.type, nullptr));
    }
    // A separate manager is needed, since the fixture's one was initialised before the package and
    // the factory were put in place here.
    cKJAutoRefCount<cJQToolTipManager> manager(new cJQToolTipManager());
    ASSERT_TRUE(manager->Init(nullptr, 0, 0));
    cIVXBuffer* image = manager->CalloutBox()->GetBackgroundImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 32u);
    EXPECT_EQ(image->Height(), 24u);
    manager->Shutdown();
    // Without the image the box has no background (the package registered here is taken away again).
    if (package != nullptr) {
        KJ::RM()->UnregisterDBSegment(package);
        // The box gets its image during Init, so a new manager has to be made to see the effect of
        // the missing package.
        manager = new cJQToolTipManager();
        ASSERT_TRUE(manager->Init(nullptr, 0, 0));
        EXPECT_EQ(manager->CalloutBox()->GetBackgroundImage(), nullptr);
        manager->Shutdown();
        package->Close();
        package->Shutdown();
    }
}

TEST_F(JQToolTipManagerProgram, SplitsTheTitleAndTheBodyAtTheFirstTwoBars) {
    // Text after a second bar is dropped: "A|B|C" gives "A" and "B". Without a bar the whole text
    // is the title, and a leading bar leaves the title empty.
    const struct {
        const char* text;
        const char* title;
        const char* body;
    } cases[] = {
        {"Title|Body", "Title", "Body"}, {"Only", "Only", ""}, {"A|B|C", "A", "B"},
        {"|Body", "", "Body"},           {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No ticks are needed between the cases, because each request replaces the title and body
        // at once.
        ASSERT_TRUE(Show(c.text));
        EXPECT_EQ(Text(mManager->CalloutBox()->GetTitle()), c.title);
        EXPECT_EQ(Text(mManager->CalloutBox()->GetText()), c.body);
    }
}

TEST_F(JQToolTipManagerProgram, PointsAtTheCentreInsideTheMainAreaInsetBySixteen) {
    // Halves go toward zero: -5 and 0 give -2, not -3, and 0 and 1 give 0.
    const struct {
        cKJRect window;
        cKJPoint centre;
    } cases[] = {
        {{100, 200, 180, 240}, {140, 220}},
        {{-5, -5, 0, 0}, {-2, -2}},
        {{0, 0, 1, 1}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cJQToolTipManager::PointOfInterest(c.window), c.centre);
    }
    ASSERT_TRUE(Show("Title|Body"));
    EXPECT_EQ(mManager->CalloutBox()->GetPointOfInterest(), (cKJPoint{140, 220}));
    const cKJRect area = mMain->GetArea();
    // With an area of 0, 0, 800, 600 the box would have to stay within 16, 16, 784, 584.
    EXPECT_EQ(mManager->CalloutBox()->GetConstraintRect(),
              (cKJRect{area.left + 16, area.top + 16, area.right - 16, area.bottom - 16}));
    EXPECT_EQ(mManager->CalloutBox()->GetAvoidanceRect(), (cKJRect{-8, -8, 8, 8}));
}

TEST_F(JQToolTipManagerProgram, AKeptTipStaysUntilAHideMessage) {
    ASSERT_TRUE(Show("Kept|Until hidden", cJQToolTipManager::kKeepFlag));
    // The condition never holds, so this waits the full 3500 ms, beyond the roughly 3050 ms after
    // which an ordinary tip is gone.
    PumpUntil([] { return false; }, std::chrono::milliseconds(3500));
    EXPECT_TRUE(mBox->IsVisible());
    cVXMessage hide{kMsgTipStop, 0, 0, 0};
    // The hide takes effect inside the send; no tick follows before the checks.
    EXPECT_TRUE(KJ::MS()->MessageSend(hide));
    EXPECT_FALSE(mBox->IsVisible());
    EXPECT_FALSE(mManager->IsShowing());
}

TEST_F(JQToolTipManagerProgram, AHideWithNothingShownChangesNothing) {
    cVXMessage hide{kMsgTipStop, 0, 0, 0};
    // Calling DoMessage directly gives the manager's own answer, with no other receiver of the
    // message server involved.
    EXPECT_TRUE(mManager->DoMessage(hide));
    EXPECT_FALSE(mBox->IsVisible());
    EXPECT_FALSE(mManager->IsShowing());
    // A show timer without a request shows nothing; a request without text does nothing.
    cVXMessage timer{cJQToolTipManager::kMsgShowTimer, 0, 0, 0};
    EXPECT_TRUE(mManager->DoMessage(timer));
    EXPECT_FALSE(mBox->IsVisible());
    tVXTipInfo empty{};
    cVXMessage show{kMsgTipStart, reinterpret_cast<uintptr_t>(&empty), 0, 0};
    // True says that the type belongs to the manager, not that a tip is coming; tipId left at 0
    // shows that the request was not taken.
    EXPECT_TRUE(mManager->DoMessage(show));
    EXPECT_FALSE(mManager->IsShowing());
    EXPECT_EQ(empty.tipId, 0u);
    // The colour requests go on to others.
    for (uint32_t type : {kMsgTipForeColor, kMsgTipBackColor, 0x12345678u}) {
        cVXMessage other{type, 0, 0, 0};
        EXPECT_FALSE(mManager->DoMessage(other));
    }
}

TEST_F(JQToolTipManagerProgram, AfterShutdownTheSevenTypesReachNothing) {
    const uint32_t types[] = {0xCA56DD76, 0x22C010D0, 0x22C010D1, 0x22C010D2,
                              0x22C010D8, 0x22C010D5, 0x22C010D6};
    for (uint32_t type : types) {
        cVXMessage message{type, 0, 0, 0};
        // The answer is ignored, as only the delivery counts. The messages carry zeros, so the
        // handlers must also cope with a missing record.
        KJ::MS()->MessageSend(message);
    }
    // One delivery for each type; a type the manager had not registered for would leave the count
    // at 6.
    EXPECT_EQ(mManager->received, 7);
    ASSERT_TRUE(mManager->Shutdown());
    EXPECT_EQ(mManager->CalloutBox(), nullptr);
    EXPECT_EQ(mMain->GetChildWindowFromID(cQVWinCalloutBox::kWindowID), nullptr);
    for (uint32_t type : types) {
        cVXMessage message{type, 0, 0, 0};
        KJ::MS()->MessageSend(message);
    }
    EXPECT_EQ(mManager->received, 7);
    // Shutdown can be repeated, which TearDown relies on when it calls it once more.
    EXPECT_TRUE(mManager->Shutdown());
}

} // namespace
