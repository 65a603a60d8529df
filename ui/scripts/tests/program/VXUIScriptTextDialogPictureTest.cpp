/*
 * Builds a dialog of panels, texts, an editor, a list box and a combo box from one script and
 * compares it with the stored picture. The dialog is larger than the shared program's usual
 * screen, so the test enlarges the host window first and restores it at the end. It also registers
 * a control manager for the fonts, which is removed again after the script's windows and the
 * service are gone. The order of these closing steps matters, because other tests use the same
 * program.
 */
#include <gtest/gtest.h>

#include <string>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

// These match the area of window 1 in the script and also set the size of the host window, so that
// one frame holds the whole dialog.
constexpr int kDialogWidth = 320;
constexpr int kDialogHeight = 240;
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A dialog of the five kinds: raised and sunken panels, three aligned texts, an editor with text, a list
// box of five lines with the third selected and a combo box. Caret and scroll bars are off, so that the
// picture does not depend on time. The windows draw straight into the screen, without buffers of their own.
#define VX_DIRECT " winflag_pbuff=0 winflag_pbufftrans=0 winflag_pbufferase=0"
// The macro is a string literal that the compiler joins to its neighbours, so its leading space is
// needed to keep it apart from the attribute before it. The list box counts initselection from
// zero: 2 selects "Cherry", the third line.
const char* const kDialog =
    "<LEGACY clsid=VXWinFlatRect id=1 area=(0,0,320,240) fillcolor=(200,200,190) style=raised" VX_DIRECT ">\n"
    "<children>\n"
    "<LEGACY clsid=VXWinFlatRect id=2 area=(8,8,312,92) fillcolor=(170,180,200) style=sunken" VX_DIRECT ">\n"
    "<children>\n"
    "<LEGACY clsid=VXWinText id=3 area=(4,4,300,24) caption=\"Left top\" align=lefttop "
    "forecolor=(0,0,0) gutters=(2,2) fillcolor=(170,180,200)" VX_DIRECT ">\n"
    "<LEGACY clsid=VXWinText id=4 area=(4,30,300,52) caption=\"Centred\" align=center forecolor=(120,0,0) "
    "fillcolor=(170,180,200)" VX_DIRECT ">\n"
    "<LEGACY clsid=VXWinText id=5 area=(4,58,300,80) caption=\"Right bottom\" align=rightbottom "
    "forecolor=(0,0,120) opaque=yes bkgcolor=(250,250,210) fillcolor=(170,180,200)" VX_DIRECT ">\n"
    "</children>\n"
    "<LEGACY clsid=VXWinTextEdit id=6 area=(8,100,160,180) fillcolor=(255,255,255) "
    "caption=\"Kivos text editor with a line that wraps\" vscrollbar=no caretvisible=no outline=yes "
    "outlinecolor=(40,40,40) colorfontnormal=(10,10,60) gutters=(4,3)" VX_DIRECT ">\n"
    "<LEGACY clsid=VXWinListBox id=7 area=(168,100,312,200) fillcolor=(240,240,240) vscrollbar=no "
    "colorfontnormal=(0,0,0) colorfonthilited=(255,255,255) highlightcolor=(40,80,160) "
    "listelement=\"Apple\" listelement=\"Banana\" listelement=\"Cherry\" listelement=\"Damson\" "
    "listelement=\"Elder\" initselection=2" VX_DIRECT ">\n"
    "<LEGACY clsid=VXWinCombo id=8 area=(8,200,160,222) fillcolor=(255,255,255) "
    "listelement=\"First\" listelement=\"Second\" initselection=1 colorfontnormal=(0,0,0)" VX_DIRECT ">\n"
    "</children>\n";
#undef VX_DIRECT

// The program's window, and so the device's back buffer, set to the size.
void ResizeProgram(vx::testing::WindowProgram* program, int width, int height) {
    HWND handle = program->DeviceCanvas()->Handle();
    // The current position is read so that MoveWindow_Win32 can be given the same left and top,
    // and the size alone changes.
    RECT frame{};
    GetWindowRect(handle, &frame);
    MoveWindow_Win32(handle, frame.left, frame.top, width, height, TRUE);
    // The queue is pumped so that the messages of the resize are handled before a frame is
    // rendered, and pumped again for whatever the frame leaves behind. Callers can then take a
    // frame at the new size.
    vx::testing::WindowProgram::PumpHostQueue();
    program->RenderedFrame();
    vx::testing::WindowProgram::PumpHostQueue();
}

TEST(VXUIScriptPicture, ATextDialogOfTheFiveKindsPaintsAsReviewed) {
    vx::testing::WindowProgram* program = vx::testing::WindowProgram::Shared();
    ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
    // The directors are chained once, however often this test is repeated in the process.
    static const bool sChained = [] {
        KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
        // The controls' classes, without the window library's services.
        KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector());
        return true;
    }();
    (void)sChained;

    // The controls' fonts come from a control manager with DejaVu Sans as the system font.
    cKJAutoRefCount<cVXWinCtrlMgr> factory(new cVXWinCtrlMgr());
    // The manager has to be registered, and the cached services reset, before Init and before the
    // font system is asked for.
    program->Framework().AddSystemService(factory);
    KJ::ResetServiceCaches();
    ASSERT_TRUE(factory->Init());
    ASSERT_NE(KJ::FO(), nullptr);
    cIVXFont* font = KJ::FO()->FontAcquire(cKJString(kDejaVuSans), 11, 0, false);
    ASSERT_NE(font, nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    // The font is set before the script runs, because the controls look for their fonts while they
    // are built and painted.
    factory->SetSystemFont(kSystemFontID, font);
    font->Release();

    ResizeProgram(program, kDialogWidth, kDialogHeight);
    cIVXWin* main = program->Manager()->GetMainWindow();
    ASSERT_NE(main, nullptr);
    // The main window is given the new size explicitly, after the host window, so that it covers
    // the whole enlarged screen.
    main->SetArea(0, 0, kDialogWidth, kDialogHeight);

    cKJAutoRefCount<cVXUIScriptService> service(new cVXUIScriptService());
    service->Init();
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    *set.AsPPTypeParam() = service->ExecuteScriptString(cKJString(kDialog));
    ASSERT_NE(set, nullptr);
    // All eight windows count, the outer panel and those nested two levels down included.
    ASSERT_EQ(set->GetSize(), 8u);
    main->SetBufferToDrawToRecursive();
    const vx::testing::BackBufferPicture frame = program->Frame();
    // Checks that the resize reached the back buffer, which tells a wrong screen size apart from
    // wrong painting.
    EXPECT_EQ(frame.width, uint32_t(kDialogWidth));
    vx::testing::ExpectPicture(frame, "text_dialog");

    // The set goes first, so that its controls are released while the service and the control
    // manager still run. The manager is then shut down and taken out of the framework, and the
    // caches are reset so that later tests do not reach it through them.
    set = nullptr;
    service->Shutdown();
    factory->Shutdown();
    program->Framework().RemoveSystemService(factory);
    KJ::ResetServiceCaches();
    // The host window and the main window return to the shared size, which the other tests that
    // use this program expect.
    ResizeProgram(program, int(vx::testing::WindowProgram::kWidth), int(vx::testing::WindowProgram::kHeight));
    main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
}

} // namespace
