// The console's object, its windows, showing and hiding, and the lines it runs.

#include "family/config/QVWinCheatConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdparser/VXCommandParserCommand.h"
#include "draw/VXFont.h"
#include "family/config/tests/console/QVWinCheatConsoleTestSupport.h"
#include "framework/KJSystemService.h"
#include "ui/controls/VXWinGen.h"

namespace nQVConsoleTest {
namespace {

// Knows no classes of its own, so a lookup through it reaches just the directors the test adds and
// doesn't lean on the process-wide COM object.
class cRoot : public cKJCOMDllDirector {
public:
    uint32_t GetDirectorID() override { return 0x7E57D1E1; }
};

TEST(QVWinCheatConsole, TheConfigDirectorMakesTheConsoleWithItsThreeInterfaces) {
    cRoot root;
    root.AddDirector(GetQVConfigCOMDirector());
    EXPECT_EQ(VXCOM_cQVWinCheatConsoleCLSID(), 0xE777F79Du);
    cKJAutoRefCount<cIQVWinCheatConsole> console;
    // The ids are written out as numbers here, so a changed constant in the headers makes the test
    // fail instead of following along.
    ASSERT_TRUE(root.GetClassObject(0xE777F79D, 0x477803BC, console.AsPPVoidParam()));
    auto* object = static_cast<cQVWinCheatConsole*>(static_cast<cIQVWinCheatConsole*>(console));

    cKJAutoRefCount<cIVXOStream> stream;
    ASSERT_TRUE(console->QueryInterface(0xC51B11CB, stream.AsPPVoidParam()));
    // Both sides are converted to the same interface first: the bases of an object with several
    // interfaces can lie at different addresses, and the cast adjusts for that.
    EXPECT_EQ(static_cast<cIVXOStream*>(stream), static_cast<cIVXOStream*>(object));

    // Every other id is the service base's answer.
    cKJAutoRefCount<cIVXSystemService> service;
    ASSERT_TRUE(console->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_EQ(static_cast<cIVXSystemService*>(service), static_cast<cIVXSystemService*>(object));
    EXPECT_EQ(service->GetServiceID(), 0x67780399u);
    EXPECT_EQ(service->GetServicePriority(), 0);
    EXPECT_EQ(service->GetServiceTickPriority(), 0);
    for (uint32_t iid : {cIVXUnknown::kIID, cIVXWinProc::kIID, cIVXMessageTarget2::kIID, 0x12345678u}) {
        SCOPED_TRACE(iid);
        cKJAutoRefCount<cIVXUnknown> mine;
        cKJAutoRefCount<cIVXUnknown> base;
        // The same id goes to the console and, by the qualified call, straight to the base class
        // past any override. Result and pointer must both agree; when neither call writes a
        // pointer, both stay null and compare equal.
        const bool answered = console->QueryInterface(iid, mine.AsPPVoidParam());
        EXPECT_EQ(answered, object->cKJSystemService::QueryInterface(iid, base.AsPPVoidParam()));
        EXPECT_EQ(static_cast<cIVXUnknown*>(mine), static_cast<cIVXUnknown*>(base));
    }
    // One count for the whole object, whichever interface holds it.
    const uint32_t count = console->AddRef();
    // The reference taken through one interface is given back through another. That yields count -
    // 1 only when both share one counter, and it leaves the automatic pointers to release just
    // their own references.
    EXPECT_EQ(stream->Release(), count - 1);
}

// By the time the body runs, the fixture has called Show(false) and Init and sent the loading
// message, but no tick has passed.
TEST_F(ConsoleTest, TheLoadingMessageBuildsAContractedHiddenFrameAcrossTheTop) {
    cIVXWin* frame = console->GetWindow();
    EXPECT_EQ(frame->GetParentWin(), main);
    EXPECT_EQ(frame->GetL(), 0);
    EXPECT_EQ(frame->GetT(), 0);
    EXPECT_EQ(frame->GetW(), int32_t(kWidth));
    EXPECT_FALSE(console->IsVisible());
    EXPECT_FALSE(frame->IsVisible());
    EXPECT_EQ(Focus(), static_cast<cIVXWin*>(before));

    // Contracted: the user area holds exactly the input line, and the pane is hidden.
    auto* gen = dynamic_cast<cVXWinGen*>(frame);
    // GetWindow hands out the plain window interface; the generated-window flags and the user area
    // need the concrete class.
    ASSERT_NE(gen, nullptr);
    EXPECT_TRUE(gen->GetWinGenFlag(cIVXWinGen::kWinGenNoTitleBar));
    cKJRect user;
    ASSERT_TRUE(gen->GetUserArea(user));
    EXPECT_FALSE(console->IsOutputExpanded());
    EXPECT_EQ(user.Height(), 16);
    EXPECT_EQ(InputWin()->GetArea(), user);
    EXPECT_FALSE(console->OutputPane()->AsIVXWin()->IsVisible());

    // Expanded it is 200 pixels high again, the pane above the input line.
    EXPECT_TRUE(console->ToggleOutputWindow());
    EXPECT_EQ(frame->GetH(), 200);
    ASSERT_TRUE(gen->GetUserArea(user));
    EXPECT_EQ(InputWin()->GetB(), user.bottom);
    EXPECT_EQ(InputWin()->GetH(), 16);
    cIVXWin* pane = console->OutputPane()->AsIVXWin();
    EXPECT_TRUE(pane->IsVisible());
    // The pane leaves 5 pixels free at the right and 5 above the 16 pixel input line. A user area
    // of 0, 0, 640, 200 would give a pane of 0, 0, 635, 179.
    EXPECT_EQ(pane->GetArea(), (cKJRect{user.left, user.top, user.right - 5, user.bottom - 16 - 5}));

    // Neither of the console's own faces is installed: both fields get the fixed-pitch DejaVu face.
    cIVXFont* font = console->InputField()->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(console->OutputPane()->GetFont(), font);
    EXPECT_EQ(font->GetAdvanceWidth("b", 1), font->GetAdvanceWidth(" ", 1));
    // A narrow and a wide letter have the same advance only in a fixed-pitch face, so this tells
    // the face without asking for its name.
    EXPECT_EQ(font->GetAdvanceWidth("i", 1), font->GetAdvanceWidth("W", 1));
    EXPECT_EQ(console->InputField()->GetMaximumTextToAllow(), 256u);
}

// Show, Escape and "hide" only leave a request; visibility and focus change in the tick that
// follows. Each step is therefore checked both before and after Tick.
TEST_F(ConsoleTest, ShowActsOnTheNextTickAndEscapeOrHideGiveTheFocusBack) {
    console->Show(true);
    EXPECT_FALSE(console->IsVisible());
    Tick();
    EXPECT_TRUE(console->IsVisible());
    EXPECT_EQ(Focus(), InputWin());

    // Shown again while open, it still gives the focus back to the window it came over.
    console->Show(true);
    // This second request must not record the console's own input line as the window to return to,
    // or the focus check after Escape would fail.
    Tick();
    Type("al");
    // Escape arrives as a bare character message with code 27. It must not end up in the input
    // text, which still reads "al" afterwards.
    Key(cIVXWin::kWinMsgCharacter, 27);
    EXPECT_EQ(Input(), "al");
    EXPECT_TRUE(console->IsVisible());
    Tick();
    EXPECT_FALSE(console->IsVisible());
    EXPECT_EQ(Focus(), static_cast<cIVXWin*>(before));

    // "hide" with the pane expanded, where a successful line alone keeps the console open.
    console->Show(true);
    Tick();
    console->ToggleOutputWindow();
    Enter("alpha");
    Tick();
    EXPECT_TRUE(console->IsVisible());
    Enter("hide");
    EXPECT_TRUE(console->IsVisible());
    Tick();
    EXPECT_FALSE(console->IsVisible());
    EXPECT_EQ(Focus(), static_cast<cIVXWin*>(before));
}

TEST_F(ConsoleTest, AnEnteredLineIsEchoedOnTheNextTickAndRunByTheCheatSystem) {
    struct Case {
        const char* line;
        // Whether the cheat system accepts the line; a refused one must leave an error text in the
        // pane.
        bool ran;
        // Whether the line opens the pane, which also decides whether the console stays up after
        // the tick.
        bool expands;
    } cases[] = {
        {"alpha one_two", true, false},
        {"nosuchcheat 1", false, true},
        {"Help alpha", true, true},
        {"HELP", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Cases share one console, so a pane opened by the case before is closed again. The toggle
        // needs the check, since it would open a pane that is already closed.
        if (console->IsOutputExpanded()) {
            console->ToggleOutputWindow();
        }
        console->ClearLog();
        alpha->mLines.clear();
        console->Show(true);
        Tick();
        ASSERT_TRUE(console->IsVisible());
        Enter(c.line);
        const std::string echo = std::string(">") + c.line + "\n";
        // Entering clears the input line and keeps the focus at once, while the echo waits for the
        // tick.
        EXPECT_EQ(Output().find(echo), std::string::npos);
        EXPECT_EQ(Input(), "");
        EXPECT_EQ(Focus(), InputWin());
        Tick();
        // Searching backwards from position 0 can match only at the very start, so the echo has to
        // be the first text in the cleared pane.
        EXPECT_EQ(Output().rfind(echo, 0), 0u) << Output();
        EXPECT_EQ(console->IsOutputExpanded(), c.expands);
        // A successful line in contracted mode closes the console; one that expands keeps it open.
        EXPECT_EQ(console->IsVisible(), c.expands);
        if (!c.ran) {
            EXPECT_NE(Output().find("ERROR IN CHEAT"), std::string::npos) << Output();
        }
    }
    ASSERT_EQ(alpha->mLines.size(), 0u);
    Enter("alpha one_two");
    // No tick comes between Enter and this check: the command runs while the Return key is
    // handled, and only the echo is late. The recorder joins name and arguments with "|".
    EXPECT_EQ(alpha->mLines, std::vector<std::string>{"alpha|one_two"});
}

TEST_F(ConsoleTest, KeysTypedOnTheXServerRunALine) {
    ASSERT_TRUE(program->PrepareXInput()) << "xdotool and the program's window are needed";
    // With the pane open, a successful line doesn't close the console.
    console->ToggleOutputWindow();
    console->Show(true);
    Tick();
    ASSERT_EQ(Focus(), InputWin());
    // The keys are named as xdotool knows them, 40 milliseconds apart. They arrive through the
    // host's queue, so the test waits on the recorded line as the sign that Return was handled.
    EXPECT_TRUE(program->XInput("key --delay 40 a l p h a space x underscore y Return",
                                [&] { return !alpha->mLines.empty(); }))
        << "typed: " << Input();
    EXPECT_EQ(alpha->mLines, std::vector<std::string>{"alpha|x_y"});
    EXPECT_EQ(Lines(), std::vector<std::string>{"alpha x_y"});
}

TEST_F(ConsoleTest, TheGraveAccentTogglesThePaneAndIsNotTyped) {
    console->Show(true);
    Tick();
    // Type sends the same key code, 0xDE, for the grave accent as for an underscore, so the
    // character message is what tells them apart. The toggle needs no tick.
    Type("a`");
    EXPECT_TRUE(console->IsOutputExpanded());
    EXPECT_TRUE(console->OutputPane()->AsIVXWin()->IsVisible());
    Type("b`");
    EXPECT_FALSE(console->IsOutputExpanded());
    EXPECT_FALSE(console->OutputPane()->AsIVXWin()->IsVisible());
    EXPECT_EQ(Input(), "ab");
    // "expand" does the same as a command.
    Enter("expand");
    EXPECT_TRUE(console->IsOutputExpanded());
}

TEST_F(ConsoleTest, TheConsoleHoldsItsFourCommandsInItsListUntilShutdown) {
    const cQVAutoCheats& commands = console->Commands();
    std::vector<std::string> names;
    for (const cKJAutoRefCount<nVXCommandParser::cICommand>& command : commands) {
        ASSERT_NE(command, nullptr);
        names.emplace_back(command->Name());
    }
    // Compared by position, so a changed order fails as well as a missing command.
    EXPECT_EQ(names, (std::vector<std::string>{"clear", "hide", "expand", "history"}));
    EXPECT_TRUE(console->Shutdown());
    EXPECT_TRUE(console->Commands().empty());
}

TEST_F(ConsoleTest, ShutdownRemovesTheCommandsAndTheFrame) {
    // A counted pointer of the test's own, since the parent is asked about this frame after the
    // console has given it up.
    cKJAutoRefCount<cIVXWin> frame(console->GetWindow());
    std::vector<const char*> names;
    ASSERT_TRUE(cheats->MatchingCheats("expand", &names));
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(console->Shutdown());
    EXPECT_EQ(console->GetWindow(), nullptr);
    EXPECT_FALSE(main->ChildExists(frame));
    EXPECT_FALSE(cheats->ParseCheat("clear"));
    // Emptied first so that the earlier match can't be counted again. MatchingCheats succeeds even
    // when nothing matches, which is why the list is checked separately.
    names.clear();
    ASSERT_TRUE(cheats->MatchingCheats("expand", &names));
    EXPECT_TRUE(names.empty());
    // Text written now is dropped, and a second Shutdown does nothing.
    EXPECT_TRUE(console->SetKJCharStr("late"));
    // The fixture's TearDown calls Shutdown once more, so repeated calls have to be harmless for
    // every test.
    EXPECT_TRUE(console->Shutdown());
}

} // namespace
} // namespace nQVConsoleTest
