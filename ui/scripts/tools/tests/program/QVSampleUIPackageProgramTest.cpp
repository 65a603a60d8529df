// The sample game's UI package on the real program: a windowed device of the Direct3D emulation with an
// 800 x 600 main window, the control factory with DejaVu Sans, the UI-script service and the resource
// manager over the package of a sample installation. Run under xvfb-run -a.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"

namespace {

using namespace nQVSampleGame;

constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 600;

vx::testing::WindowProgram* Program() {
    // Started once for the test program and stopped after its last test: the graphics stack starts once
    // per process.
    static vx::testing::WindowProgram* sProgram = [] {
        AddComponentDirectors();
        AddUIPackageDirectors();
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

// The package's record of a row, read from the file.
std::string RecordText(const std::string& path, const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString(path.c_str()));
    if (!package->Open(true, false) || !package->TestForRecord(key)) {
        return {};
    }
    uint32_t size = package->GetRecordSize(key);
    std::string text(size, '\0');
    package->ReadRecord(key, text.data(), size);
    text.resize(size);
    package->Close();
    return text;
}

// A picture scaled down by two: the top-left pixel of every 2 x 2 block.
vx::testing::BackBufferPicture Halved(const vx::testing::BackBufferPicture& picture) {
    vx::testing::BackBufferPicture half;
    half.width = picture.width / 2;
    half.height = picture.height / 2;
    for (uint32_t y = 0; y < half.height; ++y) {
        for (uint32_t x = 0; x < half.width; ++x) {
            half.pixels.push_back(picture.At(x * 2, y * 2));
        }
    }
    return half;
}

vx::testing::BackBufferPicture Crop(const vx::testing::BackBufferPicture& picture, const cKJRect& area) {
    vx::testing::BackBufferPicture crop;
    if (picture.width < uint32_t(area.right) || picture.height < uint32_t(area.bottom)) {
        return crop;
    }
    crop.width = uint32_t(area.Width());
    crop.height = uint32_t(area.Height());
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            crop.pixels.push_back(picture.At(uint32_t(x), uint32_t(y)));
        }
    }
    return crop;
}

class QVSampleUIPackageProgram : public ::testing::Test {
protected:
    void SetUp() override {
        program = Program();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        program->Resume();
        cVXFramework& framework = program->Framework();
        main = program->Manager()->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        nQVUI::ResetUIScriptLoadResolution();

        // The installation's archive is written through the program's component object.
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        ASSERT_TRUE(WriteUIPackage(mHome->Layout()));
        mPackagePath = mHome->Layout().resDir + kUIPackageFile;

        framework.AddSystemService(mControls);
        framework.AddSystemService(mResources);
        framework.AddSystemService(mService);
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mControls->Init());
        ASSERT_NE(KJ::FO(), nullptr);
        struct Font {
            uint32_t size;
            uint32_t id;
        };
        for (const Font& font : {Font{11, kSystemFontID}, Font{11, kButtonFontID}, Font{9, kMain9FontID}}) {
            cIVXFont* face = KJ::FO()->FontAcquire(cKJString(kFontPath), font.size, 0, false);
            ASSERT_NE(face, nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
            mControls->SetSystemFont(font.id, face);
            face->Release();
        }
        cKJAutoRefCount<cIVXString> main9(new cKJString(kMain9FontName));
        mControls->SetFontMapping(kMain9FontID, main9);
        // The application's default colours (title bars, bars, captions).
        struct Colour {
            uint32_t id;
            uint8_t red;
            uint8_t green;
            uint8_t blue;
        };
        const Colour kColours[] = {
            {0xBB5B2EC6, 124, 144, 255}, {0xBB5B2EC7, 168, 180, 255}, {0x08963F6C, 255, 0, 255},
            {0x68963F6F, 218, 221, 255}, {0xC8963F7A, 255, 255, 255}, {0xA8963FB2, 255, 255, 255},
            {0x88963FB4, 26, 32, 107},   {0x28963FBC, 255, 255, 255}, {0x08963FB9, 160, 160, 160},
            {0xA8963FAD, 127, 136, 255}, {0x08963FAF, 255, 242, 255}};
        for (const Colour& colour : kColours) {
            mControls->SetDefaultColor(colour.id, colour.red, colour.green, colour.blue);
        }
        ASSERT_TRUE(mResources->Init());
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(mPackagePath.c_str()));
        ASSERT_TRUE(package->Open(true, false));
        ASSERT_TRUE(mResources->RegisterDBSegmentFront(package));
        ASSERT_TRUE(mService->Init());
    }
    void TearDown() override {
        if (program == nullptr) {
            return;
        }
        main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        nQVUI::ResetUIScriptLoadResolution();
        mService->Shutdown();
        mResources->Shutdown();
        mControls->Shutdown();
        program->Framework().RemoveSystemService(mService);
        program->Framework().RemoveSystemService(mResources);
        program->Framework().RemoveSystemService(mControls);
        KJ::ResetServiceCaches();
    }

    // The script loaded under the main window as the screens load it, with its set (held).
    cKJAutoRefCount<cIVXScriptableControlSet> Load(uint32_t script) {
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        cIVXScriptableControlSet* loaded = nullptr;
        if (nQVUI::LoadUIScript(script, main, nullptr, &loaded, true)) {
            *set.AsPPTypeParam() = loaded;
        }
        return set;
    }

    vx::testing::BackBufferPicture Frame() {
        main->SetBufferToDrawToRecursive();
        return program->Frame();
    }

    vx::testing::WindowProgram* program = nullptr;
    cIVXWin* main = nullptr;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::string mPackagePath;
    cKJAutoRefCount<cVXWinCtrlMgr> mControls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXUIScriptService> mService{new cVXUIScriptService()};
};

TEST_F(QVSampleUIPackageProgram, EveryScriptBuildsWindowsThatWriteItsOwnText) {
    for (const tUIPackageScript& row : UIPackageScripts()) {
        SCOPED_TRACE(std::to_string(row.instance) + " of group " + std::to_string(row.group));
        const cVXPersistResourceKey key(kUIScriptType, row.group, row.instance, 0);
        const std::string text = RecordText(mPackagePath, key);
        ASSERT_FALSE(text.empty());
        mService->SetLegacyParent(main);
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        *set.AsPPTypeParam() = mService->ExecuteScriptResource(key);
        ASSERT_NE(set, nullptr);
        std::string again;
        ASSERT_TRUE(nUIScripts::WriteScriptTree(nUIScripts::TreeOfSet(set), again));
        EXPECT_EQ(again, text);
    }
}

TEST_F(QVSampleUIPackageProgram, TheIdsTheScreensLookUpAnswerTheirInterfaces) {
    struct Case {
        uint32_t script;
        uint32_t id;
        uint32_t iid;
    };
    const Case kCases[] = {
        {kFrameScript, kFrameScreenID, cIVXWin::kIID},
        {kFrameScript, kFrameBuildButtonID, cIVXWinBtn::kIID},
        {kFrameScript, kFramePartsButtonID, cIVXWinBtn::kIID},
        {kMessageDialogScript, kDialogID, cIVXWinGen::kIID},
        {kMessageDialogScript, kDialogTextID, cIVXWinText::kIID},
        {kMessageDialogScript, kDialogYesOKID, cIVXWinBtn::kIID},
        {kQuestionDialogScript, kDialogID, cIVXWinGen::kIID},
        {kQuestionDialogScript, kDialogTextID, cIVXWinText::kIID},
        {kQuestionDialogScript, kDialogNoID, cIVXWinBtn::kIID},
        {kQuestionDialogScript, kDialogYesOKID, cIVXWinBtn::kIID},
        {kLoadingScreenScript, kLoadingScreenID, cIVXWin::kIID},
        {kLoadingScreenScript, kLoadingBarID, cIVXWin::kIID},
        {kProgressDialogScript, kDialogID, cIVXWinGen::kIID},
        {kProgressDialogScript, kDialogTextID, cIVXWinText::kIID},
        {kProgressDialogScript, kDialogCancelID, cIVXWinBtn::kIID},
        {kProgressDialogScript, kProgressPanelID, cIVXWin::kIID},
        {kProgressDialogScript, kProgressBarID, cIVXWin::kIID},
        {kProgressDialogScript, kProgressAnimationID, cIVXWinBMP::kIID},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.script) + ": " + std::to_string(c.id));
        auto set = Load(c.script);
        ASSERT_NE(set, nullptr);
        cIVXWin* window = set->GetByIDAsIVXWin(c.id);
        ASSERT_NE(window, nullptr);
        cKJAutoRefCount<cIVXUnknown> kind;
        EXPECT_TRUE(window->QueryInterface(c.iid, kind.AsPPVoidParam()));
    }
}

TEST_F(QVSampleUIPackageProgram, DialogsSitUnderTheirParentAndNoKeyReachesTheirButtons) {
    struct Case {
        uint32_t script;
        std::vector<uint32_t> buttons;
    };
    const Case kCases[] = {{kMessageDialogScript, {kDialogYesOKID}},
                           {kQuestionDialogScript, {kDialogNoID, kDialogYesOKID}},
                           {kProgressDialogScript, {kDialogCancelID}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        auto set = Load(c.script);
        ASSERT_NE(set, nullptr);
        cIVXWin* dialog = main->GetChildWindowFromID(kDialogID);
        ASSERT_NE(dialog, nullptr) << "the dialog window is a direct child of the parent";
        cKJAutoRefCount<cIVXWinGen> framed;
        ASSERT_TRUE(dialog->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam()));
        EXPECT_FALSE(framed->GetWinGenFlag(cIVXWinGen::kWinGenCloseOnEscape)) << "default keys cleared";
        EXPECT_NE(dialog->GetChildWindowFromIDRecursive(kDialogTextID), nullptr);
        for (uint32_t id : c.buttons) {
            cIVXWin* button = dialog->GetChildWindowFromIDRecursive(id);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_FALSE(button->GetFlag(0x8000)) << "button " << id << " takes no keyboard focus";
        }
        // Only the buttons the dialog's users close it with.
        for (uint32_t id : {kDialogCancelID, kDialogNoID, kDialogYesOKID, 0x10004u}) {
            const bool expected = std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end();
            EXPECT_EQ(dialog->GetChildWindowFromIDRecursive(id) != nullptr, expected) << id;
        }
    }
    // The progress panel waits hidden for the upload's thumbnails.
    auto set = Load(kProgressDialogScript);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->GetByIDAsIVXWin(kProgressPanelID)->IsVisible());
    EXPECT_TRUE(set->GetByIDAsIVXWin(kDialogTextID)->IsVisible());
}

TEST_F(QVSampleUIPackageProgram, TheFrameIsTakenFromTheVariantOfTheMainWindowsSize) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t frameWidth;
    };
    for (const Case& c : {Case{800, 600, 800}, Case{1024, 768, 1024}, Case{1280, 1024, 1024}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        nQVUI::ResetUIScriptLoadResolution();
        main->SetArea(0, 0, c.width, c.height);
        auto set = Load(kFrameScript);
        ASSERT_NE(set, nullptr);
        cIVXWin* top = set->GetByIDAsIVXWin(kFrameTopID);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->GetW(), c.frameWidth);
        EXPECT_EQ(set->GetByIDAsIVXWin(kFrameScreenID)->GetParentWin(), top);
    }
    EXPECT_EQ(nQVUI::GetUIScriptResolutionGroup(), 0x12801024u) << "no variant of that size: the default";
}

TEST_F(QVSampleUIPackageProgram, TheLoadingScreenComesFromItsScriptWithItsBar) {
    cKJAutoRefCount<cIVXWin> screen;
    *screen.AsPPTypeParam() = mService->CreateWindowFromScript(
        cVXPersistResourceKey(kUIScriptType, kUIScriptGroup, kLoadingScreenScript, 0), nullptr,
        kLoadingScreenID);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetParentWin(), main) << "top-level tags go to the main window";
    EXPECT_EQ(screen->GetW(), kLoadingScreenWidth);
    EXPECT_EQ(screen->GetH(), kLoadingScreenHeight);
    cIVXWin* bar = main->GetChildWindowFromIDRecursive(kLoadingBarID);
    ASSERT_NE(bar, nullptr);
    const int32_t full = bar->GetW();
    EXPECT_GT(full, 5);
    // As the loader does: the bar at 0.4 of its full width.
    bar->SetW(int32_t(0.4 * full));
    vx::testing::ExpectPicture(Halved(Frame()), "loading_screen");
    main->ChildRemove(screen);
    screen->Shutdown();
}

TEST_F(QVSampleUIPackageProgram, TheDialogsAndTheFrameMatchTheirPictures) {
    {
        auto set = Load(kMessageDialogScript);
        ASSERT_NE(set, nullptr);
        cKJAutoRefCount<cIVXWinText> text;
        ASSERT_TRUE(
            set->GetByIDAsIVXWin(kDialogTextID)->QueryInterface(cIVXWinText::kIID, text.AsPPVoidParam()));
        text->SetCaption(cKJString("Hello"));
        vx::testing::ExpectPicture(Crop(Frame(), set->GetByIDAsIVXWin(kDialogID)->GetArea()),
                                   "message_dialog");
    }
    {
        auto set = Load(kQuestionDialogScript);
        ASSERT_NE(set, nullptr);
        cKJAutoRefCount<cIVXWinText> text;
        ASSERT_TRUE(
            set->GetByIDAsIVXWin(kDialogTextID)->QueryInterface(cIVXWinText::kIID, text.AsPPVoidParam()));
        text->SetCaption(cKJString("Do you want to quit Morphery?"));
        vx::testing::ExpectPicture(Crop(Frame(), set->GetByIDAsIVXWin(kDialogID)->GetArea()),
                                   "question_dialog");
    }
    {
        auto set = Load(kFrameScript);
        ASSERT_NE(set, nullptr);
        vx::testing::ExpectPicture(Crop(Frame(), {400, 0, 800, 300}), "frame");
    }
}

} // namespace
