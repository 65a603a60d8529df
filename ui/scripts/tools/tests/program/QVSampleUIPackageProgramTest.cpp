// The sample game's UI package on the real program: a windowed device of the Direct3D emulation with an
// 800 x 600 main window, the control factory with DejaVu Sans, the UI-script service and the resource
// manager over the package of a sample installation. Run under xvfb-run -a.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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
#include "restypes/VXPersistBufferResource.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/controls/VXWinScrollbar2.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"

namespace {

using namespace nQVSampleGame;

// The size of the device's main window, to which SetUp and TearDown also return it after a test
// has resized it.
constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 600;

// Gives the one program of this process, or null when it did not start. The result is kept in a
// static, so a failed start is not tried again and each later test stops at the check in SetUp.
vx::testing::WindowProgram* Program() {
    // Started once for the test program and stopped after its last test: the graphics stack starts once
    // per process.
    static vx::testing::WindowProgram* sProgram = [] {
        // The directors are added before the program object is made, the same order
        // StartComponents uses for its component object.
        AddComponentDirectors();
        AddUIPackageDirectors();
        auto* program = new vx::testing::WindowProgram(kWidth, kHeight);
        // Owns the program until the end of the run. googletest takes over the environment object
        // and calls its TearDown after the last test; it is registered before Start, so a program
        // that failed to start is deleted too.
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
    // An empty result stands for a package that does not open as well as for a key without a
    // record, so callers check for empty text before they use it.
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

// Copies the area row by row, with right and bottom excluded: {400, 0, 800, 40} gives a picture of
// 400 x 40, or 16000 pixels. Left and top must not be negative, since the coordinates are cast to
// unsigned.
vx::testing::BackBufferPicture Crop(const vx::testing::BackBufferPicture& picture, const cKJRect& area) {
    vx::testing::BackBufferPicture crop;
    // An area that reaches past the picture gives an empty picture and not a clipped one, so a
    // comparison with a stored picture cannot pass on a part of it.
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

// Builds the services afresh for each test on top of the one shared program: controls, resources
// and scripts, over a package written into a new sample installation. Tests load scripts with Load
// or through mService and take pictures with Frame. The main window outlives each test, so windows
// placed under it have to be gone by the end.
class QVSampleUIPackageProgram : public ::testing::Test {
protected:
    void SetUp() override {
        program = Program();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        program->Resume();
        cVXFramework& framework = program->Framework();
        main = program->Manager()->GetMainWindow();
        ASSERT_NE(main, nullptr);
        // An earlier test may have left another size, and the size decides which variant of a
        // script is loaded.
        main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        // The group chosen for an earlier window size is forgotten, so the next load works it out
        // again.
        nQVUI::ResetUIScriptLoadResolution();

        // The installation's archive is written through the program's component object.
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        // The file has to exist before the resource manager is set up, since it is opened and
        // registered further down.
        ASSERT_TRUE(WriteUIPackage(mHome->Layout()));
        mPackagePath = mHome->Layout().resDir + kUIPackageFile;

        // The services are added first and the cached getters reset after that, so KJ::FO() and
        // its like find the objects of this test and not those of the one before.
        framework.AddSystemService(mControls);
        framework.AddSystemService(mResources);
        framework.AddSystemService(mService);
        KJ::ResetServiceCaches();
        // The control manager comes up before any font is asked for, because the faces acquired
        // below are handed to it.
        ASSERT_TRUE(mControls->Init());
        ASSERT_NE(KJ::FO(), nullptr);
        struct Font {
            uint32_t size;
            uint32_t id;
        };
        for (const Font& font : {Font{11, kSystemFontID}, Font{11, kButtonFontID}, Font{9, kMain9FontID}}) {
            // The reference from FontAcquire belongs to this loop and is released after the
            // manager has been given the face.
            cIVXFont* face = KJ::FO()->FontAcquire(cKJString(kFontPath), font.size, 0, false);
            ASSERT_NE(face, nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
            mControls->SetSystemFont(font.id, face);
            face->Release();
        }
        // The third font is also mapped by name, so a script can refer to it by either its id or
        // kMain9FontName.
        cKJAutoRefCount<cIVXString> main9(new cKJString(kMain9FontName));
        mControls->SetFontMapping(kMain9FontID, main9);
        // The application's default colours (title bars, bars, captions).
        struct Colour {
            uint32_t id;
            uint8_t red;
            uint8_t green;
            uint8_t blue;
        };
        // Each row is an id followed by red, green and blue. The stored pictures are drawn with
        // these values, so a change here alters what the picture tests compare.
        const Colour kColours[] = {
            {0xBB5B2EC6, 124, 144, 255}, {0xBB5B2EC7, 168, 180, 255}, {0x08963F6C, 255, 0, 255},
            {0x68963F6F, 218, 221, 255}, {0xC8963F7A, 255, 255, 255}, {0xA8963FB2, 255, 255, 255},
            {0x88963FB4, 26, 32, 107},   {0x28963FBC, 255, 255, 255}, {0x08963FB9, 160, 160, 160},
            {0xA8963FAD, 127, 136, 255}, {0x08963FAF, 255, 242, 255}};
        for (const Colour& colour : kColours) {
            mControls->SetDefaultColor(colour.id, colour.red, colour.green, colour.blue);
        }
        ASSERT_TRUE(mResources->Init());
        // The package's pictures load as buffer resources, as the application registers them.
        ASSERT_TRUE(mResources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID, kUIPictureType,
                                                      mImages));
        // A second package object reads the file that WriteUIPackage produced; it is opened before
        // it is registered, so the manager receives a segment that is ready to answer.
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(mPackagePath.c_str()));
        ASSERT_TRUE(package->Open(true, false));
        ASSERT_TRUE(mResources->RegisterDBSegmentFront(package));
        // The script service starts last, when the controls it creates and the records it reads
        // are in place.
        ASSERT_TRUE(mService->Init());
    }
    void TearDown() override {
        // googletest calls TearDown even after a fatal failure in SetUp, so a program that did not
        // start has to be handled here.
        if (program == nullptr) {
            return;
        }
        // The main window is shared by the tests, so the size and the chosen group are put back
        // for whichever test runs next.
        main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        nQVUI::ResetUIScriptLoadResolution();
        // Shut down in the reverse order of their start: scripts, then resources, then controls.
        // They leave the framework only after all three have stopped, and the caches are reset
        // last so that no getter keeps a removed service.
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
        // Stays null when the load fails, so callers assert on the set before they look up windows
        // in it.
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
    // Borrowed from the program's window manager and not released here.
    cIVXWin* main = nullptr;
    // Declared before the services, so it is destroyed after them: the temporary installation is
    // still there while the objects that use its package go away.
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::string mPackagePath;
    cKJAutoRefCount<cVXWinCtrlMgr> mControls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXUIScriptService> mService{new cVXUIScriptService()};
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
};

// A round trip for each row: the stored text is run as a script, the resulting windows are written
// out as a script again, and the two texts must be equal. A property that is read but not written,
// or the reverse, shows up as a difference.
TEST_F(QVSampleUIPackageProgram, EveryScriptBuildsWindowsThatWriteItsOwnText) {
    for (const tUIPackageScript& row : UIPackageScripts()) {
        SCOPED_TRACE(std::to_string(row.instance) + " of group " + std::to_string(row.group));
        const cVXPersistResourceKey key(kUIScriptType, row.group, row.instance, 0);
        const std::string text = RecordText(mPackagePath, key);
        // RecordText gives empty text for a missing record, so this separates a missing script
        // from one that builds the wrong windows.
        ASSERT_FALSE(text.empty());
        // Set before each script because the top-level windows of the script go under this parent.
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
        // The script is loaded anew for each case, so a lookup does not depend on what an earlier
        // case did to the windows.
        auto set = Load(c.script);
        ASSERT_NE(set, nullptr);
        cIVXWin* window = set->GetByIDAsIVXWin(c.id);
        // Fatal, since the window is used on the next lines; the interface check is not, so the
        // remaining cases still run.
        ASSERT_NE(window, nullptr);
        // Receives the reference that QueryInterface hands out and gives it back at the end of the
        // iteration.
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
        // The three dialogs share kDialogID. The set is local to the iteration, so the dialog
        // before is gone when the lookup from the main window asks for that id.
        auto set = Load(c.script);
        ASSERT_NE(set, nullptr);
        // This lookup sees direct children only, while the text and the buttons may lie deeper and
        // are searched for recursively.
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
            // Checks absence as well as presence: for the question dialog kDialogNoID and
            // kDialogYesOKID must be found, while kDialogCancelID and 0x10004 must not.
            const bool expected = std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end();
            EXPECT_EQ(dialog->GetChildWindowFromIDRecursive(id) != nullptr, expected) << id;
        }
    }
    // The progress panel waits hidden for the upload's thumbnails.
    auto set = Load(kProgressDialogScript);
    // The set is loaded again because the one from the loop has ended with its iteration.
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
    // The third size has no variant in the package, so the frame comes from the default script,
    // which is 1024 wide and not 1280.
    for (const Case& c : {Case{800, 600, 800}, Case{1024, 768, 1024}, Case{1280, 1024, 1024}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The group is worked out once and then kept, so without the reset the second and third
        // sizes would still load the variant of the first.
        nQVUI::ResetUIScriptLoadResolution();
        main->SetArea(0, 0, c.width, c.height);
        auto set = Load(kFrameScript);
        ASSERT_NE(set, nullptr);
        cIVXWin* top = set->GetByIDAsIVXWin(kFrameTopID);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->GetW(), c.frameWidth);
        // The screens are loaded into this window, so it has to hang directly under the top window
        // in each variant.
        EXPECT_EQ(set->GetByIDAsIVXWin(kFrameScreenID)->GetParentWin(), top);
    }
    // The group carries the size in its hex digits, 1280 and 1024. It still belongs to the last
    // case, since nothing has reset it after the loop.
    EXPECT_EQ(nQVUI::GetUIScriptResolutionGroup(), 0x12801024u) << "no variant of that size: the default";
}

TEST_F(QVSampleUIPackageProgram, TheLoadingScreenComesFromItsScriptWithItsBar) {
    cKJAutoRefCount<cIVXWin> screen;
    *screen.AsPPTypeParam() = mService->CreateWindowFromScript(
        cVXPersistResourceKey(kUIScriptType, kUIScriptGroup, kLoadingScreenScript, 0), nullptr,
        kLoadingScreenID);
    // The window comes back on its own and not in a set, so this test has to remove it from the
    // main window itself.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetParentWin(), main) << "top-level tags go to the main window";
    EXPECT_EQ(screen->GetW(), kLoadingScreenWidth);
    EXPECT_EQ(screen->GetH(), kLoadingScreenHeight);
    cIVXWin* bar = main->GetChildWindowFromIDRecursive(kLoadingBarID);
    ASSERT_NE(bar, nullptr);
    // Taken before the bar is shortened, as the share is always counted from the full width. The
    // product is cut to a whole number: a bar 403 wide would become 161.
    const int32_t full = bar->GetW();
    EXPECT_GT(full, 5);
    // As the loader does: the bar at 0.4 of its full width.
    bar->SetW(int32_t(0.4 * full));
    vx::testing::ExpectPicture(vx::testing::Halved(Frame()), "loading_screen");
    // Taken out of the main window before it is shut down. Left in place, it would still lie in
    // the main window for the tests that follow.
    main->ChildRemove(screen);
    screen->Shutdown();
}

TEST_F(QVSampleUIPackageProgram, TheDialogsAndTheFrameMatchTheirPictures) {
    {
        // Each picture has a block of its own, so the windows of one script are released before
        // the next is loaded and cannot appear in its picture.
        auto set = Load(kMessageDialogScript);
        ASSERT_NE(set, nullptr);
        cKJAutoRefCount<cIVXWinText> text;
        ASSERT_TRUE(
            set->GetByIDAsIVXWin(kDialogTextID)->QueryInterface(cIVXWinText::kIID, text.AsPPVoidParam()));
        // The scripts leave the text to their users, so a caption is set here to have something to
        // draw.
        text->SetCaption(cKJString("Hello"));
        // The dialog is a direct child of the main window, which sits at (0, 0), so its area can
        // be used on the captured frame as it is.
        vx::testing::ExpectPicture(Crop(Frame(), set->GetByIDAsIVXWin(kDialogID)->GetArea()),
                                   "message_dialog");
    }
    {
        auto set = Load(kQuestionDialogScript);
        ASSERT_NE(set, nullptr);
        cKJAutoRefCount<cIVXWinText> text;
        ASSERT_TRUE(
            set->GetByIDAsIVXWin(kDialogTextID)->QueryInterface(cIVXWinText::kIID, text.AsPPVoidParam()));
        // A longer sentence than in the message dialog, so this picture also covers how the text
        // fills its area.
        text->SetCaption(cKJString("Do you want to quit Morphery?"));
        vx::testing::ExpectPicture(Crop(Frame(), set->GetByIDAsIVXWin(kDialogID)->GetArea()),
                                   "question_dialog");
    }
    {
        auto set = Load(kFrameScript);
        ASSERT_NE(set, nullptr);
        // Below its bar the frame draws nothing (the preview stage shows there): the bar is its picture.
        vx::testing::ExpectPicture(Crop(Frame(), {400, 0, 800, 40}), "frame");
    }
}

// The screens' scripts: each id a screen, panel, picker or cell looks up, with the interface it asks for.
struct tScreenID {
    // The number a user of the script passes to the lookup; it has to be present in the set of the
    // loaded script.
    uint32_t id;
    uint32_t iid;
};
// Short names for the interface ids, so that the long table below stays readable as pairs of id
// and kind.
constexpr uint32_t kWindow = cIVXWin::kIID;
constexpr uint32_t kButton = cIVXWinBtn::kIID;
constexpr uint32_t kBitmap = cIVXWinBMP::kIID;
constexpr uint32_t kText = cIVXWinText::kIID;
constexpr uint32_t kEdit = cIVXWinTextEdit::kIID;
constexpr uint32_t kSlider = cIVXWinScrollbar2::kIID;
constexpr uint32_t kFramed = cIVXWinGen::kIID;

// `count` consecutive ids from `first`, each answering `iid`.
std::vector<tScreenID> Run(uint32_t first, uint32_t count, uint32_t iid) {
    // Run(0x1111, 3, kButton) gives 0x1111, 0x1112 and 0x1113, and a count of 0 gives an empty
    // list.
    std::vector<tScreenID> ids;
    for (uint32_t index = 0; index < count; ++index) {
        ids.push_back({first + index, iid});
    }
    return ids;
}

// Puts the lists one after the other, which lets a row mix single ids with runs and panels. The
// order matters only for which missing id is reported first.
std::vector<tScreenID> Joined(std::initializer_list<std::vector<tScreenID>> parts) {
    std::vector<tScreenID> ids;
    for (const auto& part : parts) {
        ids.insert(ids.end(), part.begin(), part.end());
    }
    return ids;
}

// One loaded script with what its users expect of it. A script shared by several screens has one
// row that holds the ids of them all.
struct tScreenRow {
    uint32_t script;
    // The window directly under the window the script is loaded into.
    uint32_t top;
    // The screens that name the ids.
    const char* users;
    std::vector<tScreenID> ids;
};

// Builds the table the lookup test goes through. When a screen starts to look up another id, its
// row here has to gain that id, or the test will not notice a script that lacks it.
std::vector<tScreenRow> ScreenRows() {
    // A task panel's area: grid, page buttons, page scroll bar and, for most, the delete button.
    const auto Panel = [](uint32_t area, uint32_t grid, uint32_t left, uint32_t right, uint32_t slider,
                          uint32_t remove) {
        // The ids are passed one by one because the panels do not number their parts alike: the
        // grid is 0x4403 in the panel 0x4400 but 0x4701 in 0x4700.
        std::vector<tScreenID> ids{
            {area, kWindow}, {grid, kWindow}, {left, kButton}, {right, kButton}, {slider, kSlider}};
        // Zero means that the panel has no delete button, as with 0x4700 and 0x4800; it is not
        // looked up as an id.
        if (remove != 0) {
            ids.push_back({remove, kButton});
        }
        return ids;
    };
    const auto Cell = [](std::vector<tScreenID> children) {
        // The list is taken by value, so the cell's own window can be put in front without
        // changing the caller's list.
        children.insert(children.begin(), {kCellID, kWindow});
        return children;
    };
    // Four cell scripts share this shape, so code that fills a thumbnail can use the same child
    // ids 2 to 5 in each of them.
    const std::vector<tScreenID> kThumbnailCell =
        Cell({{2, kButton}, {3, kBitmap}, {4, kBitmap}, {5, kWindow}});
    return {
        {kBuildScreenScript,
         0xD000,
         "build screen",
         {{0xD002, kButton}, {0xD003, kButton}, {0xD004, kButton}}},
        {kPartsScreenScript, 0x1001, "parts screen",
         Joined({{{0x1100, kWindow}, {0x1200, kWindow}}, Run(0x1111, 3, kButton), Run(0x1211, 4, kButton)})},
        {kEditorScreenScript, 0x4001, "editor, its task panels and the pickers",
         Joined({{{0x4001, kWindow}, {0x4100, kWindow}, {0x4200, kWindow}, {0x4300, kWindow}},
                 Run(0x4101, 5, kButton),
                 {{0x4210, kWindow}},
                 Run(0x4211, 3, kButton),
                 {{0x4220, kWindow}},
                 Run(0x4221, 6, kButton),
                 {{0x4230, kWindow}},
                 Run(0x4231, 6, kButton),
                 {{0x4240, kWindow}},
                 Run(0x4241, 6, kButton),
                 Run(0x4C00, 1, kButton),
                 Run(0x4D00, 1, kButton),
                 Run(0x4E00, 1, kButton),
                 Panel(0x4400, 0x4403, 0x4401, 0x4402, 0x4404, 0x4405),
                 Panel(0x4500, 0x4503, 0x4501, 0x4502, 0x4504, 0x4505),
                 Panel(0x4600, 0x4603, 0x4601, 0x4602, 0x4604, 0x4605),
                 Run(0x4611, 6, kButton),
                 Panel(0x4700, 0x4701, 0x4703, 0x4704, 0x4705, 0),
                 Panel(0x4800, 0x4801, 0x4803, 0x4804, 0x4805, 0),
                 Panel(0x4900, 0x4901, 0x4902, 0x4903, 0x4904, 0x4905),
                 Panel(0x4A00, 0x4A03, 0x4A01, 0x4A02, 0x4A04, 0x4A05),
                 Run(0x4A06, 4, kButton),
                 Panel(0x4B00, 0x4B01, 0x4B02, 0x4B03, 0x4B04, 0x4B05),
                 {{0x4B06, kWindow}},
                 Run(0x4B07, 3, kButton),
                 {{0x500, kButton},
                  {0x401, kButton},
                  {0x402, kButton},
                  {0x411, kButton},
                  {0x412, kButton},
                  {0x40B000, kButton},
                  {0x40B001, kButton}}})},
        {kPickerCellScript, kCellID, "skin-tone, eye-colour and make-up panels and pickers", kThumbnailCell},
        {kHairCellScript, kCellID, "hair and accessories panels, hair preview", kThumbnailCell},
        {kClothingCellScript, kCellID, "clothing panel and picker", kThumbnailCell},
        {kCharacterCellScript, kCellID, "mannequin bin, package screen, character bin", kThumbnailCell},
        {kArchetypeCellScript, kCellID, "archetypes panel",
         Cell({{2, kButton}, {3, kBitmap}, {4, kSlider}, {5, kBitmap}})},
        {kModifierCellScript, kCellID, "modifiers panel", Cell({{2, kButton}, {3, kButton}, {4, kSlider}})},
        {kLoadRowScript, kLoadRowID, "load screen", {{kLoadRowID, kButton}, {10, kText}, {11, kText}}},
        {kCharacterBinScript, 0xA000, "character bin",
         Joined({{{0xA100, kWindow},
                  {0xA200, kButton},
                  {0xA300, kButton},
                  {0xA400, kButton},
                  {0xA500, kButton},
                  {0xA600, kSlider},
                  {0xA810, kButton},
                  {0xA820, kButton},
                  {0xA840, kWindow},
                  {0xA850, kButton},
                  {0xA900, kButton},
                  {0xA960, kButton}},
                 Run(0xA851, 2, kButton)})},
        {kPreviewPanelScript, 0x1500, "project preview screens",
         Joined({{{0x1500, kWindow},
                  {0x1505, kText},
                  {0x1504, kEdit},
                  {0x1506, kButton},
                  {0x1508, kButton},
                  {0x1509, kButton},
                  {0x1507, kText},
                  {0x1600, kWindow},
                  {0x1623, kBitmap},
                  {0x1624, kBitmap}},
                 Run(0x1601, 6, kButton),
                 Run(0x1610, 2, kButton),
                 Run(0x1620, 3, kButton),
                 {{0x1700, kWindow},
                  {0x1710, kWindow},
                  {0x1720, kSlider},
                  {0x1730, kButton},
                  {0x1740, kButton},
                  {0x1800, kWindow},
                  {0x1810, kBitmap},
                  {0x1811, kBitmap},
                  {0x1A00, kWindow},
                  {0x1A10, kBitmap},
                  {0x1A11, kBitmap},
                  {0x1900, kWindow},
                  {0x1910, kBitmap},
                  {0x1911, kBitmap},
                  {0x1B00, kWindow},
                  {0x1B10, kBitmap},
                  {0x1B11, kBitmap}},
                 Run(0x1B20, 6, kButton),
                 {{0x1C00, kWindow}, {0x1C10, kBitmap}, {0x1C11, kBitmap}},
                 {{0x1D00, kWindow}},
                 Run(0x1D10, 6, kButton),
                 Run(0x1D20, 6, kButton)})},
        {kMannequinBinScript,
         0x2600,
         "mannequin bin",
         {{0x2700, kWindow},
          {0x2612, kButton},
          {0x2613, kButton},
          {0x2614, kSlider},
          {0x2616, kButton},
          {0x2617, kButton}}},
        {kExportScreenScript,
         0x1300,
         "export screen",
         {{0x1400, kWindow},
          {0x1401, kEdit},
          {0x1411, kButton},
          {0x1412, kButton},
          {0x1500, kWindow},
          {0x1501, kText},
          {0x1502, kBitmap}}},
        {kLoadScreenScript, 0x2900, "load screen",
         Joined({{{0x2A00, kWindow}, {0x2920, kSlider}}, Run(0x2911, 4, kButton), Run(0x2916, 3, kButton)})},
        {kImportScreenScript,
         0x1003,
         "import screen",
         {{0x1000, kWindow}, {0x1010, kText}, {0x1020, kBitmap}}},
        {kNameDialogScript,
         kDialogID,
         "upload dialog",
         {{kDialogID, kFramed},
          {kDialogCancelID, kButton},
          {kDialogYesOKID, kButton},
          {0x10100, kEdit},
          {0x10200, kEdit},
          {0x10300, kBitmap},
          {0x10350, kBitmap}}},
        {kFilteredNameDialogScript,
         kDialogID,
         "upload dialog with the file-name filter",
         {{kDialogID, kFramed},
          {kDialogCancelID, kButton},
          {kDialogYesOKID, kButton},
          {0x10100, kEdit},
          {0x10200, kEdit},
          {0x10300, kBitmap},
          {0x10350, kBitmap}}},
        {kLoginDialogScript,
         0x20000,
         "login box and login-information dialog",
         {{0x20000, kFramed},
          {0x20001, kEdit},
          {0x20002, kEdit},
          {0x20003, kButton},
          {0x20004, kButton},
          {kDialogID, kFramed},
          {kDialogCancelID, kButton},
          {kDialogNoID, kButton},
          {kDialogYesOKID, kButton}}},
        {kPackageScreenScript,
         0xB000,
         "package screen",
         {{0xB001, kWindow},
          {0xB100, kWindow},
          {0xB200, kButton},
          {0xB300, kButton},
          {0xB400, kSlider},
          {0xB500, kButton},
          {0xB600, kButton},
          {0xB900, kButton}}},
        {kPackagedMessageScript,
         kDialogID,
         "packaging-done message",
         {{kDialogID, kFramed}, {kDialogTextID, kText}, {kDialogYesOKID, kButton}}},
    };
}

TEST_F(QVSampleUIPackageProgram, TheScreensScriptsAnswerEveryIdTheirUsersLookUp) {
    // Each script is loaded alone and its set ends with the iteration, so an id used by two
    // scripts, such as 0x1500, is answered by the script under test.
    for (const tScreenRow& row : ScreenRows()) {
        SCOPED_TRACE(std::string(row.users) + ": script " + std::to_string(row.script));
        auto set = Load(row.script);
        ASSERT_NE(set, nullptr);
        // Looked up from the main window and not in the set, which shows that the window hangs
        // directly under the parent the script was loaded into.
        EXPECT_NE(main->GetChildWindowFromID(row.top), nullptr) << "the top window " << row.top;
        for (const tScreenID& id : row.ids) {
            cIVXWin* window = set->GetByIDAsIVXWin(id.id);
            // A missing id ends the test, as the window is needed below, while a wrong interface
            // is only recorded so that further ones are reported too.
            ASSERT_NE(window, nullptr) << std::hex << "id 0x" << id.id;
            cKJAutoRefCount<cIVXUnknown> kind;
            EXPECT_TRUE(window->QueryInterface(id.iid, kind.AsPPVoidParam()))
                << std::hex << "id 0x" << id.id << " does not answer 0x" << id.iid;
        }
    }
    // The login-information dialog is a direct child too, and the screens' shared ids are not taken.
    auto login = Load(kLoginDialogScript);
    ASSERT_NE(login, nullptr);
    // The row of this script names 0x20000 as its top window, so the second dialog in the same
    // script needs a check of its own.
    EXPECT_NE(main->GetChildWindowFromID(kDialogID), nullptr);
    auto editor = Load(kEditorScreenScript);
    ASSERT_NE(editor, nullptr);
    for (uint32_t frameID : {kFrameScreenID, kFrameBuildButtonID, kFramePartsButtonID}) {
        // The editor is loaded inside the frame's screen. If it used one of these ids itself, a
        // lookup from above could find the editor's window in place of the frame's.
        EXPECT_EQ(editor->GetByIDAsIVXWin(frameID), nullptr) << frameID;
    }
}

TEST_F(QVSampleUIPackageProgram, CellsMadeOneAfterAnotherUnderAGridAreAlike) {
    cKJAutoRefCount<cIVXWin> grid;
    // Made directly by class id, with no script, as the test needs nothing of it but a parent
    // window 400 wide.
    ASSERT_TRUE(VXCOM()->GetClassObject(0x478D1E6F, cIVXWin::kIID, grid.AsPPVoidParam()));
    grid->SetArea(0, 0, 400, 300);
    ASSERT_TRUE(main->ChildAdd(grid));
    const cVXPersistResourceKey key(kUIScriptType, kUIScriptGroup, kPickerCellScript, 0);
    std::vector<cKJAutoRefCount<cIVXWin>> cells;
    // Twenty runs of the same script show whether one run leaves something behind that changes the
    // next, such as a shifted size or a lost child.
    for (int made = 0; made < 20; ++made) {
        SCOPED_TRACE(made);
        cKJAutoRefCount<cIVXWin> cell;
        *cell.AsPPTypeParam() = mService->CreateWindowFromScript(key, grid, kCellID);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetID(), kCellID);
        // The cell must be under the grid that was passed in and not under the main window, where
        // a null parent would put it.
        EXPECT_EQ(cell->GetParentWin(), grid.operator->());
        if (!cells.empty()) {
            // Compared with the first cell and not with the one before, so a small change per run
            // would add up and be seen.
            EXPECT_EQ(cell->GetW(), cells.front()->GetW());
            EXPECT_EQ(cell->GetH(), cells.front()->GetH());
        }
        for (uint32_t child = 2; child <= 5; ++child) {
            EXPECT_NE(cell->GetChildWindowFromID(child), nullptr) << child;
        }
        // The swatch's mask, child 4, comes with the package's picture, which sizes it; child 3, the
        // swatch, starts empty.
        cKJAutoRefCount<cIVXWinBMP> mask;
        ASSERT_TRUE(cell->GetChildWindowFromID(4)->QueryInterface(cIVXWinBMP::kIID, mask.AsPPVoidParam()));
        cKJAutoRefCount<cIVXBuffer> picture;
        ASSERT_TRUE(mask->GetBMP(cIVXBuffer::kIID, picture.AsPPVoidParam()));
        ASSERT_NE(picture, nullptr);
        // The width is compared with the picture table and the height with the window itself, so
        // both the loaded picture and the fitted window are covered.
        EXPECT_EQ(int32_t(picture->Width()), FindUIPackagePicture(kSwatchMaskPicture)->width);
        EXPECT_EQ(int32_t(picture->Height()), cell->GetChildWindowFromID(4)->GetH());
        cKJAutoRefCount<cIVXWinBMP> swatch;
        ASSERT_TRUE(cell->GetChildWindowFromID(3)->QueryInterface(cIVXWinBMP::kIID, swatch.AsPPVoidParam()));
        cKJAutoRefCount<cIVXBuffer> empty;
        // GetBMP reports failure while no picture is set, which is the state the code that fills
        // the cell starts from.
        EXPECT_FALSE(swatch->GetBMP(cIVXBuffer::kIID, empty.AsPPVoidParam()));
        // Keeps a reference past the iteration, since the cells are compared with each other and
        // cleaned up together at the end.
        cells.push_back(cell);
    }
    // Integer division counts whole columns: with the grid 400 wide, a cell may be at most 200
    // wide for two to fit side by side.
    EXPECT_GE(grid->GetW() / cells.front()->GetW(), 2);
    // The archetype and modifier sliders run from 0 to 100.
    for (uint32_t script : {kArchetypeCellScript, kModifierCellScript}) {
        SCOPED_TRACE(script);
        cKJAutoRefCount<cIVXWin> cell;
        *cell.AsPPTypeParam() = mService->CreateWindowFromScript(
            cVXPersistResourceKey(kUIScriptType, kUIScriptGroup, script, 0), grid, kCellID);
        ASSERT_NE(cell, nullptr);
        cKJAutoRefCount<cIVXWinScrollbar2> slider;
        ASSERT_TRUE(
            cell->GetChildWindowFromID(4)->QueryInterface(cIVXWinScrollbar2::kIID, slider.AsPPVoidParam()));
        // Both start at -1, a value outside the expected range, so a getter that reports success
        // without writing anything is caught.
        int32_t minimum = -1;
        int32_t maximum = -1;
        ASSERT_TRUE(slider->GetMinimumValue(minimum) && slider->GetMaximumValue(maximum));
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, 100);
        // The full amount can be set.
        slider->SetValue(100, false);
        EXPECT_EQ(slider->GetValue(), 100);
        cells.push_back(cell);
    }
    // The cells were not loaded through a set, so they are taken apart by hand: each leaves its
    // parent before it is shut down, and the grid follows when it is empty.
    for (auto& cell : cells) {
        if (cIVXWin* parent = cell->GetParentWin()) {
            parent->ChildRemove(cell);
        }
        cell->Shutdown();
    }
    main->ChildRemove(grid);
    grid->Shutdown();
}

// The thumbnail, its mask and the user-content badge lie over a cell's button: a click anywhere on the
// cell, the badge included, reaches the button.
TEST_F(QVSampleUIPackageProgram, AClickOnAThumbnailCellTakesItsButton) {
    cKJAutoRefCount<cIVXWin> grid;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x478D1E6F, cIVXWin::kIID, grid.AsPPVoidParam()));
    // The grid needs a real size and a place under the main window, because the hit test below
    // works with screen coordinates.
    grid->SetArea(0, 0, 400, 300);
    ASSERT_TRUE(main->ChildAdd(grid));
    for (uint32_t script : {kPickerCellScript, kHairCellScript, kClothingCellScript, kCharacterCellScript}) {
        SCOPED_TRACE(script);
        cKJAutoRefCount<cIVXWin> cell;
        *cell.AsPPTypeParam() = mService->CreateWindowFromScript(
            cVXPersistResourceKey(kUIScriptType, kUIScriptGroup, script, 0), grid, kCellID);
        ASSERT_NE(cell, nullptr);
        cIVXWin* badge = cell->GetChildWindowFromID(5);
        ASSERT_NE(badge, nullptr);
        // The badge is shown first so that it really lies over the button when the click is tried;
        // a hidden one would prove nothing.
        badge->ShowWindow();
        // Three places are tried: the middle of the cell, of the thumbnail and of the badge.
        for (cIVXWin* at : {cell.operator->(), cell->GetChildWindowFromID(3), badge}) {
            // The point starts in the window's own coordinates, (20, 15) for a window of 40 x 30,
            // and is turned into screen coordinates in place.
            int32_t x = at->GetW() / 2;
            int32_t y = at->GetH() / 2;
            at->WindowToScreenCoordinates(x, y);
            // The expected answer is the same for each place: child 2, the button, and not the
            // window that was aimed at.
            EXPECT_EQ(cell->GetChildWindowFromCursorPoint(x, y), cell->GetChildWindowFromID(2))
                << at->GetID();
        }
        // Removed before the next script is tried, so that no earlier cell lies under the points
        // of the next one.
        grid->ChildRemove(cell);
        cell->Shutdown();
    }
    main->ChildRemove(grid);
    grid->Shutdown();
}

TEST_F(QVSampleUIPackageProgram, TheBuildScreenTheLoginAndAPickerCellMatchTheirPictures) {
    {
        // The build screen is shown as in the game, inside the screen window of the frame, so the
        // frame has to stay loaded until the picture is taken.
        auto frame = Load(kFrameScript);
        ASSERT_NE(frame, nullptr);
        cIVXWin* screen = frame->GetByIDAsIVXWin(kFrameScreenID);
        ASSERT_NE(screen, nullptr);
        cIVXScriptableControlSet* loaded = nullptr;
        ASSERT_TRUE(nQVUI::LoadUIScript(kBuildScreenScript, screen, nullptr, &loaded, true));
        // Holds the set for the rest of the block, so the windows of the build screen are still
        // there when the picture is taken.
        cKJAutoRefCount<cIVXScriptableControlSet> build;
        *build.AsPPTypeParam() = loaded;
        ASSERT_NE(screen->GetChildWindowFromIDRecursive(0xD002), nullptr);
        vx::testing::ExpectPicture(vx::testing::Halved(Frame()), "build_screen");
    }
    {
        auto set = Load(kLoginDialogScript);
        ASSERT_NE(set, nullptr);
        cIVXWin* login = main->GetChildWindowFromID(0x20000);
        ASSERT_NE(login, nullptr);
        // Checked before ShowWindow, as the script must leave the box hidden until it is wanted.
        EXPECT_FALSE(login->IsVisible()) << "the login box shows itself";
        login->ShowWindow();
        vx::testing::ExpectPicture(Crop(Frame(), login->GetArea()), "login_dialog");
    }
    {
        cKJAutoRefCount<cIVXWin> cell;
        *cell.AsPPTypeParam() = mService->CreateWindowFromScript(
            cVXPersistResourceKey(kUIScriptType, kUIScriptGroup, kPickerCellScript, 0), nullptr, kCellID);
        ASSERT_NE(cell, nullptr);
        // Moved away from the corner; the crop follows through GetArea, so the stored picture does
        // not depend on the place.
        cell->VXWinMoveTo(40, 40);
        vx::testing::ExpectPicture(Crop(Frame(), cell->GetArea()), "picker_cell");
        // Created without a set and placed under the main window, so it is removed here by hand
        // like the loading screen.
        main->ChildRemove(cell);
        cell->Shutdown();
    }
}

TEST_F(QVSampleUIPackageProgram, TheEditorLeavesThePreviewUncoveredAndGreysItsDisabledButtons) {
    auto frame = Load(kFrameScript);
    ASSERT_NE(frame, nullptr);
    cIVXWin* screen = frame->GetByIDAsIVXWin(kFrameScreenID);
    ASSERT_NE(screen, nullptr);
    // Where the preview character stands: left of the task panels' frame and the editor's buttons, below
    // the step bar.
    const cKJRect preview{0, 40 + 48, 352, 600};
    // Taken with the frame alone, before the editor is loaded, as the base for the comparisons
    // below.
    const vx::testing::BackBufferPicture before = Frame();
    cIVXScriptableControlSet* loaded = nullptr;
    ASSERT_TRUE(nQVUI::LoadUIScript(kEditorScreenScript, screen, nullptr, &loaded, true));
    cKJAutoRefCount<cIVXScriptableControlSet> editor;
    *editor.AsPPTypeParam() = loaded;
    cIVXWin* panels = screen->GetChildWindowFromIDRecursive(0x4300);
    cIVXWin* undo = screen->GetChildWindowFromIDRecursive(0x40B000);
    ASSERT_NE(panels, nullptr);
    ASSERT_NE(undo, nullptr);
    // The frame of the task panels and one panel in it are shown, so that the comparison covers
    // the editor with a panel open.
    panels->ShowWindow();
    screen->GetChildWindowFromIDRecursive(0x4400)->ShowWindow();
    // Gives a nested window's area within the main window, as GetArea alone would not do. With the
    // window at (500, 130) on the screen, the main window at (100, 50) and a size of 60 x 20, the
    // result is {400, 80, 460, 100}.
    const auto InMain = [this](cIVXWin* window) {
        int32_t x = 0;
        int32_t y = 0;
        window->WindowToScreenCoordinates(x, y);
        int32_t originX = 0;
        int32_t originY = 0;
        main->WindowToScreenCoordinates(originX, originY);
        return cKJRect{x - originX, y - originY, x - originX + window->GetW(), y - originY + window->GetH()};
    };
    const vx::testing::BackBufferPicture shown = Frame();
    EXPECT_EQ(Crop(shown, preview).pixels, Crop(before, preview).pixels)
        << "the editor paints over the preview";
    // The counterpart of the check above: the panels must have changed their own area, so an
    // editor that draws nothing cannot pass.
    EXPECT_NE(Crop(shown, InMain(panels)).pixels, Crop(before, InMain(panels)).pixels);

    const vx::testing::BackBufferPicture enabled = Crop(shown, InMain(undo));
    // Nothing else changes between the two captures, so a difference within the button comes from
    // its enabled flag.
    undo->SetFlag(cIVXWin::kWinFlagEnabled, false);
    const vx::testing::BackBufferPicture disabled = Crop(Frame(), InMain(undo));
    // The loop compares the two pictures by one index, so they must have the same number of
    // pixels.
    ASSERT_EQ(enabled.pixels.size(), disabled.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < enabled.pixels.size(); ++i) {
        differing += enabled.pixels[i] != disabled.pixels[i] ? 1 : 0;
    }
    // More than one pixel in a hundred must differ: a button of 40 x 30 has 1200 pixels and needs
    // at least 13. Two empty crops fail here as well, since 0 is not greater than 0.
    EXPECT_GT(differing, enabled.pixels.size() / 100) << "a disabled button looks like an enabled one";
}

} // namespace
