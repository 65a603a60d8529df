/*
 * Checks the running program through its framework and COM director: which services were added and
 * in what order, which classes can be created, and what the cheat console prints. The tests share
 * the `JQAppFWProgram` fixture and reach the program through `program`. Service tests compare ids
 * with the framework's record and lookup, class tests go through the COM directors, and the
 * console test sends a message, logs and ticks as a running program would.
 */
#include "app/core/application/tests/program/JQAppFWProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQAppFWCOMDirector.h"
#include "app/core/application/tests/JQAppFWTestSupport.h"
#include "draw/VXFontSys.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/config/QVWinCheatConsole.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "framework/VXMessageServer2.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Message.h"
#include "shell/Win32Window.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "system/KJCmdLine.h"
#include "system/VXLog.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowTestHost.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXLegacyControl.h"

namespace {

using nPendra::cJQAppFW;
using nPendra::cJQAppFWCOMDirector;

TEST_F(JQAppFWProgram, AddsItsServicesInTableOrderWithTheConsoleAfterTheFileSystem) {
    // The console's id, 0x67780399, stands eighth of the twelve. The position counts, so a new
    // service has to be put in this list where the program adds it.
    const std::vector<uint32_t> expected = {0x3AE4BEA3, 0x654383C9, 0x2C805C54, 0x09B69C4E,
                                            0x0AC1887E, 0x68E9565A, 0x2073215D, 0x67780399,
                                            0x25076B9E, 0x27EBFFFD, 0x8BFC2F67, 0xA76C78E7};
    // Comparing whole vectors makes a missing, extra, repeated or swapped id fail alike.
    EXPECT_EQ(program->Framework().added, expected);
    // `added` is a record of calls; this loop also asks the lookup, so an id that was added but
    // can't be found fails here.
    for (uint32_t id : expected) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(program->IsService(id));
    }
}

TEST_F(JQAppFWProgram, TheDirectorsStartAddsTheApplicationLevelServices) {
    struct Case {
        const char* name;
        uint32_t serviceId;
    };
    // Only the cheat console's id is also in the exact list of the test above. The other seven
    // would break that comparison if they turned up in `added`.
    const Case cases[] = {
        {"second-generation message server", 0x04FA845B},
        {"language manager", 0x441E5070},
        {"message server", 0x64063387},
        {"drag-and-drop manager", 0x0C0874C6},
        {"project system", 0x0CA398CA},
        {"scene factory", 0xECBF23D2},
        {"window manager", 0xA417445E},
        {"cheat console", 0x67780399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(program->IsService(c.serviceId));
    }
}

TEST_F(JQAppFWProgram, InstallsTheEditorsSubstitutionsOfTheUIScriptStrings) {
    // The installer installs none; the editor's three packaging texts come only through this hook.
    EXPECT_EQ(GetScriptStringSubstitution(), &EditorScriptStringSubstitution);
}

// Callback for `EnumClassObjects`. It ignores both ids, and `context` must point to an int that
// outlives the enumeration.
void CountClass(uint32_t, uint32_t, void* context) {
    ++*static_cast<int*>(context);
}

int ClassCount(cKJCOMDllDirector* director) {
    int count = 0;
    director->EnumClassObjects(CountClass, &count);
    return count;
}

TEST_F(JQAppFWProgram, ASecondGetAddsNothingTwice) {
    cJQAppFWCOMDirector* first = cJQAppFWCOMDirector::Get();
    // Both counts are taken before the second `Get()`, so anything that call registers again shows
    // up as a difference.
    const int own = ClassCount(first);
    const int all = ClassCount(KJGetCOMDllDirector());
    // Without this, a director that lists no classes would pass the comparisons below with 0 equal
    // to 0.
    EXPECT_GT(own, 0);
    EXPECT_EQ(cJQAppFWCOMDirector::Get(), first);
    EXPECT_EQ(ClassCount(first), own);
    // The process-wide director is counted too, since a repeated registration could leave the
    // application's own count unchanged.
    EXPECT_EQ(ClassCount(KJGetCOMDllDirector()), all);
    EXPECT_EQ(first->GetDirectorID(), 0x4C3F67B3u);
}

TEST_F(JQAppFWProgram, EveryClassOfTheTableCreatesItsObject) {
    struct Case {
        const char* name;
        uint32_t clsid;
        uint32_t iid;
    };
    // Services are asked for through `cIVXSystemService`, most other classes through interface 1,
    // and the login box through an interface id of its own.
    const Case cases[] = {
        {"language manager", 0xA3024279, cIVXSystemService::kIID},
        {"message server", 0x04063236, cIVXSystemService::kIID},
        {"file", 0xEB0ABB55, 1},
        {"project system", 0xECA398A7, cIVXSystemService::kIID},
        {"project", 0xECA3A0A8, 1},
        {"clothing project", 0x6CC631BF, 1},
        {"skin-tone project", 0x6CC603F8, 1},
        {"eye-colour project", 0x6D1BA05D, 1},
        {"texture-overlay project", 0x8CC631E2, 1},
        {"mesh-overlay project", 0xACC63204, 1},
        {"hair project", 0xECC6313D, 1},
        {"scene factory", 0xCCBF23AD, cIVXSystemService::kIID},
        {"callout box", 0xC9B432D0, 1},
        {"property-set factory", 0xEBFEEC33, 1},
        {"drag-and-drop manager", 0xAC0874D8, cIVXSystemService::kIID},
        {"cheat console", 0xE777F79D, cIVXSystemService::kIID},
        {"login box", 0xCD22FE2F, 0x2C76F0F1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = nullptr;
        // A failure ends the whole test at that class, because the lines below use the pointer.
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, c.iid, &out));
        ASSERT_NE(out, nullptr);
        // Gives back the reference that came with the object. The cast from `void*` adjusts
        // nothing, so the requested interface must begin with `cIVXUnknown`.
        static_cast<cIVXUnknown*>(out)->Release();
    }
}

TEST_F(JQAppFWProgram, TheConsoleShowsAlwaysMessagesAndNotInfoOnes) {
    ASSERT_NE(KJ::FO(), nullptr);
    // The fonts are added before the loading-finished message, on which the console builds its
    // window and text pane.
    KJ::FO()->AddAllFontsFromDirectory(cKJString("/usr/share/fonts/truetype/dejavu"));
    void* out = nullptr;
    ASSERT_TRUE(program->Framework().GetSystemService(cQVWinCheatConsole::kServiceID,
                                                      cIQVWinCheatConsole::kIID, &out));
    // `held` takes its own reference, so the `Release()` below drops only the one from
    // `GetSystemService`.
    cKJAutoRefCount<cIQVWinCheatConsole> held(static_cast<cIQVWinCheatConsole*>(out));
    static_cast<cIQVWinCheatConsole*>(out)->Release();
    auto* console = static_cast<cQVWinCheatConsole*>(held.operator cIQVWinCheatConsole*());
    // The end of loading, on which the console builds its window.
    cKJAutoRefCount<cIVXMessage2> loaded(new cKJMessage2Standard());
    loaded->SetType(cQVWinCheatConsole::kMsgLoadingFinished);
    ASSERT_NE(KJ::MS2(), nullptr);
    KJ::MS2()->MessageSend(loaded);
    // Checked straight after the send, so the message has to be handled within `MessageSend` and
    // not on a later tick.
    ASSERT_NE(console->OutputPane(), nullptr);

    void* found = nullptr;
    ASSERT_TRUE(program->Framework().GetSystemService(nVXLog::cIService::kServiceID, nVXLog::cIService::kIID,
                                                      &found));
    cKJAutoRefCount<nVXLog::cIService> log(static_cast<nVXLog::cIService*>(found));
    log->Release();
    // The two calls differ in level and text only: 4 has to reach the pane and 5 has to be held
    // back.
    log->OutputLevel(nullptr, 0, "NoGroup", 4, "an always message", nullptr);
    log->OutputLevel(nullptr, 0, "NoGroup", 5, "an info message", nullptr);
    // The pane is read after one tick, so the test doesn't depend on the console writing a line at
    // the moment it is logged.
    console->OnTick(1);
    const std::string shown = console->OutputPane()->GetText();
    EXPECT_NE(shown.find("an always message"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("an info message"), std::string::npos) << shown;
}

} // namespace
