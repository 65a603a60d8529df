// A script dialog of the pressable and adjustable kinds painted on the windowed device of a 320 x 240
// program start, compared with a reviewed picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tests/VXScriptKindTestSupport.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kImageGroup = 0x100;
constexpr uint32_t kMain9FontID = 0x7E570009;
constexpr const char* kOwnProcess = "VX_BUTTON_DIALOG_PROCESS";

// The strips: frame k of a standard or toggle strip (4 frames of 72 x 22) and of a check strip (8 frames of
// 16 x 16), each a bevelled face of its own shade.
uint32_t Face(uint32_t x, uint32_t y, uint32_t frameWidth, uint32_t height, uint32_t base) {
    const uint32_t frame = x / frameWidth;
    const uint32_t inX = x % frameWidth;
    if (inX == 0 || y == 0) {
        return 0xF0F0F0;
    }
    if (inX == frameWidth - 1 || y == height - 1) {
        return 0x303030;
    }
    return base + 0x141414 * frame;
}
uint32_t BlueStrip(uint32_t x, uint32_t y) {
    return Face(x, y, 72, 22, 0x204080);
}
uint32_t GreenStrip(uint32_t x, uint32_t y) {
    return Face(x, y, 72, 22, 0x206020);
}
uint32_t CheckStrip(uint32_t x, uint32_t y) {
    const uint32_t frame = x / 16;
    const uint32_t inX = x % 16;
    const bool mark = frame % 2 == 0 && inX > 3 && inX < 12 && y > 3 && y < 12;
    return mark ? 0x101010 : Face(x, y, 16, 16, 0xA0A0A0);
}
// A picture of four colour bands, shown half blended over the dialog.
uint32_t Bands(uint32_t x, uint32_t) {
    static const uint32_t kColours[] = {0xFF0000, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    return kColours[(x / 20) % 4];
}
// The spinner's two arrow buttons in four states side by side.
uint32_t Arrows(uint32_t x, uint32_t y) {
    return ((x / 8) + (y / 8)) % 2 == 0 ? 0xC0C0C0 : 0x606060;
}

std::string DialogScript() {
    const std::string plain = " winflag_pbuff=0 winflag_pbufftrans=0 winflag_pbufferase=0";
    return "<LEGACY clsid=0x478D1E6F id=100 area=(0,0,320,240) fillcolor=(60,70,90)" + plain +
           "><children>"
           "<LEGACY clsid=VXWinBtn id=1 area=(10,10,82,32) style=standard image={100,1} caption=\"OK\" "
           "showcaption=1" +
           plain +
           ">"
           "<LEGACY clsid=VXWinBtn id=2 area=(10,42,82,64) style=togglebtn image={100,2} toggle=1 "
           "caption=\"On\" showcaption=1" +
           plain +
           ">"
           "<LEGACY clsid=VXWinBtn id=3 area=(10,74,110,90) style=checkbox image={100,3} caption=\"Check\" "
           "showcaption=1 align=left toggle=1" +
           plain +
           ">"
           "<LEGACY clsid=VXWinBMP id=4 pos=(120,10) image={100,4} alpha=128" +
           plain +
           ">"
           "<LEGACY clsid=VXWinSlider id=5 area=(10,110,210,130) direction=horizontal minmaxvalue=(0,100) "
           "initvalue=30 fillcolor=(30,30,40)" +
           plain +
           ">"
           "<LEGACY clsid=VXWinScrollbar2 id=6 area=(290,10,306,220) orientation=vertical maxvalue=100 "
           "visiblerange=20 value=40" +
           plain +
           ">"
           "<LEGACY clsid=VXWinSpinner id=7 area=(10,150,110,174) digits=left autonumber=1 image={100,5} "
           "coloroutline=(250,250,250) colorfontnormal=(255,255,255) fill=1 outline=1 minmax=(0,99) "
           "initvalue=42 fillcolor=(20,20,20)" +
           plain +
           ">"
           "</children>";
}

// The program with the control factory (DejaVu Sans as the fonts it is asked for), the resource manager
// with the images' package and the script service.
class ButtonDialog : public ::testing::Test {
protected:
    static vx::testing::WindowProgram* Program() {
        // Started once for the test program and stopped after its last test, as the graphics stack starts
        // once per process.
        static vx::testing::WindowProgram* sProgram = [] {
            auto* program = new vx::testing::WindowProgram(kWidth, kHeight);
            class Stopper : public ::testing::Environment {
            public:
                explicit Stopper(vx::testing::WindowProgram* owned) : mOwned(owned) {}
                void TearDown() override { delete mOwned; }
                vx::testing::WindowProgram* mOwned;
            };
            ::testing::AddGlobalTestEnvironment(new Stopper(program));
            return program->Start() ? program : nullptr;
        }();
        return sProgram;
    }

    // The program's screen differs from the 160 x 120 of the folder's other picture test, and a process
    // holds one program start: the test runs itself again in a process of its own.
    static bool InOwnProcess() { return std::getenv(kOwnProcess) != nullptr; }

    void SetUp() override {
        if (!InOwnProcess()) {
            return;
        }
        program = Program();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
            return true;
        }();
        (void)sChained;
        cVXFramework& framework = program->Framework();
        framework.AddSystemService(mControls);
        framework.AddSystemService(mResources);
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mControls->Init());
        ASSERT_NE(KJ::FO(), nullptr);
        cIVXFont* font = KJ::FO()->FontAcquire(cKJString(vx::scripttest::kDejaVuSans), 11, 0, false);
        ASSERT_NE(font, nullptr);
        for (uint32_t id : {0x68963C4Cu, 0x68963C54u, kMain9FontID}) {
            mControls->SetSystemFont(id, font);
        }
        font->Release();
        cKJAutoRefCount<cIVXString> main9(new cKJString("main9"));
        mControls->SetFontMapping(kMain9FontID, main9);
        ASSERT_TRUE(mResources->Init());
        ASSERT_TRUE(mResources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                                      vx::scripttest::kImageType, mImages));
        mImages->SetColorType({cVXBufferColorType::kColorTypeARGB8888, 32});
        AddImages();
        mService->Init();
        AddBorrowedWords();
        cKJAutoRefCount<cIVXBuffer> probe;
        *probe.AsPPTypeParam() = LoadScriptImageByID(kImageGroup, 4);
        ASSERT_NE(probe, nullptr) << "the images' package is readable";
    }
    void TearDown() override {
        if (program == nullptr) {
            return;
        }
        mVocabularyHolder = nullptr;
        mService->Shutdown();
        mResources->Shutdown();
        mControls->Shutdown();
        program->Framework().RemoveSystemService(mResources);
        program->Framework().RemoveSystemService(mControls);
        KJ::ResetServiceCaches();
    }

    // "initvalue" (1035) belongs to the text editor's row; a live control keeps the shared vocabulary, and a
    // word already there keeps its first definition.
    void AddBorrowedWords() {
        ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                            mVocabularyHolder.AsPPVoidParam()));
        ASSERT_NE(cVXLegacyControl::spLocalVocab, nullptr);
        cVXLegacyControl::spLocalVocab->AddTranslation("initvalue", 1035);
    }

    void AddImages() {
        vx::scripttest::AddImagePackage(mDir / "dialog.package",
                                        {{kImageGroup, 1, 288, 22, &BlueStrip},
                                         {kImageGroup, 2, 288, 22, &GreenStrip},
                                         {kImageGroup, 3, 128, 16, &CheckStrip},
                                         {kImageGroup, 4, 80, 60, &Bands},
                                         {kImageGroup, 5, 64, 24, &Arrows}},
                                        mResources);
    }

    vx::testing::WindowProgram* program = nullptr;
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXWinCtrlMgr> mControls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
    cKJAutoRefCount<cVXUIScriptService> mService{new cVXUIScriptService()};
    cKJAutoRefCount<cIVXScriptableControl> mVocabularyHolder;
};

TEST_F(ButtonDialog, ScriptedControlsPaintAsReviewed) {
    if (!InOwnProcess()) {
        const std::string command = std::string(kOwnProcess) + "=1 '" + vx::testing::TestBinaryPath() +
                                    "' --gtest_filter=ButtonDialog.ScriptedControlsPaintAsReviewed";
        // The shared program of the other tests lends its X-input lock to the process it waits for.
        const vx::testing::WindowProgram::LendInput lent;
        EXPECT_EQ(std::system(command.c_str()), 0) << "the test in its own process failed: see its output";
        return;
    }
    cIVXWin* main = program->Manager()->GetMainWindow();
    ASSERT_NE(main, nullptr);
    main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    *set.AsPPTypeParam() = mService->ExecuteScriptString(cKJString(DialogScript()));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSize(), 8u);
    for (uint32_t id = 1; id <= 7; ++id) {
        ASSERT_NE(set->GetByIDAsIVXWin(id), nullptr) << id;
    }
    EXPECT_EQ(set->GetByIDAsIVXWin(4)->GetArea(), (cKJRect{120, 10, 200, 70}))
        << "the bitmap takes its image's size";
    main->SetBufferToDrawToRecursive();
    vx::testing::ExpectPicture(program->Frame(), "button_dialog");
    set = nullptr;
}

} // namespace
