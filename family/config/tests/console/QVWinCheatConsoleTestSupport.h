#pragma once

// The console on a real program start (testing/VXWindowProgram.h on a 640 x 480 screen, run under
// xvfb-run -a): the controls' and the configuration's directors chained into the COM object, the DejaVu
// fonts registered with the font system, a real cheat system and a real log service as services, and the
// console made by class id, started, registered as the "AppConsole" reporter at ALWAYS and given the
// "loading finished" message. Keys go to the window manager as the host's key messages do.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "draw/VXFontSys.h"
#include "family/config/QVCheatCommands.h"
#include "family/config/QVCheatSystem.h"
#include "family/config/QVConfigCOMDirector.h"
#include "family/config/QVWinCheatConsole.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXMessage2.h"
#include "framework/KJMessage2Standard.h"
#include "system/VXLogService.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWin.h"

namespace nQVConsoleTest {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyDown = 0x28;
constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// The one program of the test run, started on first use; null when it did not start.
inline vx::testing::WindowProgram* Program() {
    static vx::testing::WindowProgram* sProgram = [] {
        static bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()),
                                KJGetCOMDllDirector()->AddDirector(GetQVConfigCOMDirector()), true);
        (void)sChained;
        auto* program = new vx::testing::WindowProgram(kWidth, kHeight);
        class Stopper : public ::testing::Environment {
        public:
            explicit Stopper(vx::testing::WindowProgram* owned) : mOwned(owned) {}
            void TearDown() override { delete mOwned; }
            vx::testing::WindowProgram* mOwned;
        };
        ::testing::AddGlobalTestEnvironment(new Stopper(program));
        if (!program->Start() || KJ::FO() == nullptr ||
            KJ::FO()->AddAllFontsFromDirectory(cKJString(kDejaVuFolder)) == 0) {
            return static_cast<vx::testing::WindowProgram*>(nullptr);
        }
        return program;
    }();
    return sProgram;
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = Program();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        manager = program->Manager();
        main = manager->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        // A window of the application that has the focus before the console comes up.
        before = new cVXWin(manager, manager->GetKeyboard());
        before->SetArea(0, 300, 100, 400);
        ASSERT_TRUE(main->ChildAdd(before));
        manager->VXSetFocus(before);

        mLog = new nVXLog::cService();
        program->Framework().AddSystemService(mLog);
        cheats = new cQVCheatSystem();
        ASSERT_TRUE(cheats->Init());
        program->Framework().AddSystemService(cheats);
        KJ::ResetServiceCaches();
        RegisterCommonCommands(cheats->AsParser());
        cheats->RegisterCheat(alpha);
        cheats->RegisterCheat(alphabet);

        ASSERT_TRUE(VXCOM()->GetClassObject(cQVWinCheatConsole::kCLSID, cIQVWinCheatConsole::kIID,
                                            reinterpret_cast<void**>(made.AsPPTypeParam())));
        console = static_cast<cQVWinCheatConsole*>(static_cast<cIQVWinCheatConsole*>(made));
        // As the application's logging set-up does.
        console->Show(false);
        cKJAutoRefCount<cIVXOStream> stream;
        ASSERT_TRUE(console->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()));
        mLog->AddOutputStream("AppConsole", stream);
        mLog->AddPreset("MessageOnly", "%M");
        mLog->SetFormatterPreset("AppConsole", 7, "MessageOnly");
        mLog->SetReporterLevel("AppConsole", "NoGroup", 4);
        if (StartsAtOnce()) {
            Start();
        }
    }
    void TearDown() override {
        if (console != nullptr) {
            console->Shutdown();
        }
        mLog->RemoveOutputBackEnd("AppConsole");
        made = nullptr;
        console = nullptr;
        cheats->Shutdown();
        program->Framework().RemoveSystemService(cheats);
        program->Framework().RemoveSystemService(mLog);
        KJ::ResetServiceCaches();
        manager->DestroyWindow(before);
        before = nullptr;
        vx::testing::WindowProgram::PumpHostQueue();
    }
    // Whether SetUp starts the console (Init and the loading message); a test that writes first says no.
    virtual bool StartsAtOnce() { return true; }
    void Start() {
        ASSERT_TRUE(console->Init());
        cKJAutoRefCount<cIVXMessage2> loaded(new cKJMessage2Standard());
        loaded->SetType(cQVWinCheatConsole::kMsgLoadingFinished);
        ASSERT_NE(KJ::MS2(), nullptr);
        KJ::MS2()->MessageSend(loaded);
        ASSERT_NE(console->GetWindow(), nullptr);
    }

    // One framework tick: every service of the tick list.
    void Tick() { program->Framework().OnTick(++mFrame); }

    void Key(uint32_t type, uint32_t data1, uint32_t data2 = 0) {
        cVXMessage message;
        message.mType = type;
        message.mData1 = data1;
        message.mData2 = data2;
        manager->ProcessKeyboardMessage(message);
    }
    // Each character as the host sends a typed key to the focus window: key down, character, key up.
    void Type(const std::string& text) {
        for (char c : text) {
            const uint32_t key = std::isalnum(static_cast<unsigned char>(c))
                                     ? uint32_t(std::toupper(static_cast<unsigned char>(c)))
                                     : (c == ' ' ? 0x20u : 0xDEu);
            Key(cIVXWin::kWinMsgKeyDown, key);
            Key(cIVXWin::kWinMsgCharacter, static_cast<unsigned char>(c));
            Key(cIVXWin::kWinMsgKeyUp, key);
        }
    }
    void Press(uint32_t key, uint32_t flags = 0) {
        Key(cIVXWin::kWinMsgKeyDown, key, flags);
        Key(cIVXWin::kWinMsgKeyUp, key, flags);
    }
    void Enter(const std::string& line) {
        Type(line);
        Press(kKeyReturn);
    }
    std::string Input() { return console->InputField()->GetText(); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const cKJString& line : console->History()) {
            lines.emplace_back(line.Data(), line.Strlen());
        }
        return lines;
    }
    std::string Output() { return console->OutputPane()->GetText(); }
    cIVXWin* Focus() { return manager->VXGetFocus(); }
    cIVXWin* InputWin() { return console->InputField()->AsIVXWin(); }

    vx::testing::WindowProgram* program = nullptr;
    cVXWinMgrW32* manager = nullptr;
    cIVXWin* main = nullptr;
    cKJAutoRefCount<cVXWin> before;
    cKJAutoRefCount<cQVCheatSystem> cheats;
    cKJAutoRefCount<vx::testing::RecordingCommand> alpha{new vx::testing::RecordingCommand("alpha", "a")};
    cKJAutoRefCount<vx::testing::RecordingCommand> alphabet{new vx::testing::RecordingCommand("alphabet")};
    cKJAutoRefCount<cIQVWinCheatConsole> made;
    cQVWinCheatConsole* console = nullptr;

private:
    cKJAutoRefCount<nVXLog::cService> mLog;
    uint32_t mFrame = 0;

protected:
    nVXLog::cService* Log() { return mLog; }
};

} // namespace nQVConsoleTest
