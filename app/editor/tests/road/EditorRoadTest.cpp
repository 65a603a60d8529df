// The character editor's main road in the real program on the sample game, as a player walks it: every
// input a real X event into Morphery's window, every step a settled capture compared with a reviewed
// reference. Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <vector>
#include <cstdlib>
#include <string>

#include "app/editor/tests/road/JQSampleLayout.h"
#include "testing/VXProgramDriver.h"
#include "testing/VXTestData.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

namespace {

using nPendra::road::kClientHeight;
using nPendra::road::kClientWidth;
using nPendra::road::SampleLayout;
using nPendra::road::tPoint;
using vx::testing::BackBufferPicture;
using vx::testing::CropPicture;
using vx::testing::ProgramDriver;

// The editor's own buttons along its bottom: random, undo, redo, save, bin, project.
constexpr uint32_t kRandomID = 0x500;
constexpr uint32_t kUndoID = 0x40B000;
constexpr uint32_t kRedoID = 0x40B001;
constexpr uint32_t kSaveID = 0x4C00;

// Started once for the test program and stopped after its last test: the graphics stack starts once per
// process.
SampleLayout* Layout() {
    static SampleLayout* sLayout = [] {
        auto* layout = new SampleLayout();
        class Stopper : public ::testing::Environment {
        public:
            explicit Stopper(SampleLayout* owned) : mOwned(owned) {}
            void TearDown() override { delete mOwned; }
            SampleLayout* mOwned;
        };
        ::testing::AddGlobalTestEnvironment(new Stopper(layout));
        return layout->Start() ? layout : nullptr;
    }();
    return sLayout;
}

// The client area of a capture, halved to 400 x 300: the whole picture of a step within the size a
// reviewed reference may have.
BackBufferPicture Halved(const BackBufferPicture& picture) {
    BackBufferPicture half;
    half.width = picture.width / 2;
    half.height = picture.height / 2;
    for (uint32_t y = 0; y < half.height; ++y) {
        for (uint32_t x = 0; x < half.width; ++x) {
            half.pixels.push_back(picture.At(x * 2, y * 2));
        }
    }
    return half;
}

class EditorRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
        layout = Layout();
        ASSERT_NE(layout, nullptr) << "the sample UI package could not be built in this process";
        driver = std::make_unique<ProgramDriver>(VX_MORPHERY_PROGRAM, VX_SAMPLE_GAME_PROGRAM);
        ASSERT_TRUE(driver->Made()) << "the run home could not be made";
    }

    // The centre of `id` of `script` (0: the frame), found in the sample package.
    tPoint At(uint32_t script, uint32_t id) {
        const tPoint centre = layout->Centre(script, id);
        EXPECT_TRUE(centre.Found()) << std::hex << "no control 0x" << id << " in script 0x" << script;
        return centre;
    }

    void Click(const tPoint& point) {
        ASSERT_TRUE(point.Found());
        ASSERT_TRUE(driver->Click(point.x, point.y));
    }

    // The settled capture of step `name`, once it differs from the last step's (the input has been taken);
    // a step that does not settle so within 15 s fails.
    // `change` false: a step whose input leaves the window as it was (only the preview character changes).
    BackBufferPicture Step(const std::string& name, bool change = true) {
        BackBufferPicture settled;
        const std::string path = std::string(VX_TEST_BINARY) + ".EditorRoad." + name + ".png";
        bool changed = false;
        for (const auto end = ProgramDriver::Clock::now() + std::chrono::seconds(15);
             !changed && ProgramDriver::Clock::now() < end;) {
            changed =
                driver->Settle(settled, path) && (!change || !vx::testing::PicturesAgree(settled, mLast));
        }
        EXPECT_TRUE(changed) << "step " << name
                             << " did not settle on a change within 15 s; the last capture is " << path
                             << "; standard error: " << driver->ErrorText();
        EXPECT_EQ(settled.width, uint32_t(kClientWidth));
        EXPECT_EQ(settled.height, uint32_t(kClientHeight));
        mLast = settled;
        return settled;
    }

    // The main menu once the loading screen has gone: the frame's bar across the top (its colour in the
    // sample frame script) in every settled capture for a second, at most 60 s after the start. (A second
    // start shows the frame for a moment before its loading screen.)
    void MainMenu() {
        const std::string path = std::string(VX_TEST_BINARY) + ".EditorRoad.main-menu.png";
        bool shown = false;
        auto since = ProgramDriver::Clock::now();
        for (const auto end = since + std::chrono::seconds(60);
             !shown && ProgramDriver::Clock::now() < end;) {
            BackBufferPicture settled;
            const bool bar = driver->Settle(settled, path) && settled.width == uint32_t(kClientWidth) &&
                             (settled.At(400, 4) & 0xFFFFFF) == (150u << 16 | 164u << 8 | 200u);
            if (!bar) {
                since = ProgramDriver::Clock::now();
            }
            shown = bar && ProgramDriver::Clock::now() - since >= std::chrono::seconds(1);
            mLast = settled;
        }
        ASSERT_TRUE(shown) << "no main menu within 60 s; the last capture is " << path
                           << "; standard error: " << driver->ErrorText();
    }

    // `picture` against the reference refs/<name>.png.
    void Expect(const BackBufferPicture& picture, const std::string& name) {
        const std::string message =
            vx::testing::CheckAgainstReference(picture, vx::testing::DataPath("refs/road_" + name + ".png"),
                                               std::string(VX_TEST_BINARY) + ".EditorRoad." + name);
        EXPECT_TRUE(message.empty()) << name << ": " << message;
    }

    // The editor's bottom row of buttons (random, undo, redo, save), where their enabled states show.
    BackBufferPicture EditorButtons(const BackBufferPicture& picture) {
        const tPoint random = At(nQVSampleGame::kEditorScreenScript, kRandomID);
        const tPoint save = At(nQVSampleGame::kEditorScreenScript, kSaveID);
        return CropPicture(picture, random.x - 36, random.y - 14, save.x + 36, save.y + 14);
    }

    // The packages in the user data's "SavedKivos/" folders, by name.
    std::vector<std::string> SavedPackages() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(driver->Documents())) {
            if (entry.path().extension() == ".package" &&
                entry.path().parent_path().filename() == "SavedKivos") {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The task panels' frame (0x4300) with the second-level bar above it, halved.
    BackBufferPicture Panels(const BackBufferPicture& picture) {
        return Halved(CropPicture(picture, 0, 80, kClientWidth, 80 + 400));
    }

    // Alt+F4, then Yes in the question: the program ends with 0 within 10 s. A loaded machine may take the
    // click before the dialog listens, so it is given again each second until the program has ended.
    void QuitThroughTheQuestion() {
        const tPoint yes =
            layout->DialogCentre(nQVSampleGame::kQuestionDialogScript, nQVSampleGame::kDialogYesOKID);
        ASSERT_TRUE(yes.Found());
        ASSERT_TRUE(driver->Key("alt+F4"));
        Step("question");
        int status = -2;
        for (int attempt = 0; attempt < 10 && status == -2; ++attempt) {
            ASSERT_TRUE(driver->Click(yes.x, yes.y));
            status = driver->WaitForExit(std::chrono::seconds(1));
        }
        EXPECT_EQ(status, 0) << driver->ErrorText();
    }

    SampleLayout* layout = nullptr;
    std::unique_ptr<ProgramDriver> driver;
    BackBufferPicture mLast;
};

TEST_F(EditorRoad, EditsTakesBackSavesAndFindsTheCharacterAgainAfterARestart) {
    ASSERT_TRUE(driver->Start({"VX_TEST_OUTFIT_SEED=7"})) << "no window: " << driver->ErrorText();
    MainMenu();
    Click(At(0, nQVSampleGame::kFrameBuildButtonID));
    Step("build-screen");
    Click(At(nQVSampleGame::kBuildScreenScript, 0xD003));
    Expect(Halved(Step("character-bin")), "character_bin");
    Click(At(nQVSampleGame::kCharacterBinScript, 0xA400));
    const BackBufferPicture editor = Step("editor");
    Expect(Halved(editor), "E0");
    Expect(EditorButtons(editor), "E0_buttons");
    (void)kUndoID;
    (void)kRedoID;

    const uint32_t editorScript = nQVSampleGame::kEditorScreenScript;
    Click(At(editorScript, 0x4102));
    Step("face-step");
    Click(At(editorScript, 0x4221));
    const BackBufferPicture before = Step("face-archetypes");
    Expect(Panels(before), "E1_panel");
    // The first archetype cell's button: the first archetype at full strength on the whole face.
    Click(layout->FirstCellCentre(editorScript, 0x4701, nQVSampleGame::kArchetypeCellScript, 2));
    const BackBufferPicture archetype = Step("face-archetype-full");
    Expect(Panels(archetype), "E2_panel");
    Expect(EditorButtons(archetype), "E2_buttons");

    // The edit taken back and redone, by the buttons and by the keys in turn: the panel and the buttons
    // as before the edit, then as after it.
    struct tHistoryStep {
        const char* name;
        uint32_t button;
        const char* keys;
        bool edited;
    };
    for (const tHistoryStep& step :
         {tHistoryStep{"undo-button", kUndoID, nullptr, false}, tHistoryStep{"redo-key", 0, "ctrl+y", true},
          tHistoryStep{"undo-key", 0, "ctrl+z", false},
          tHistoryStep{"redo-button", kRedoID, nullptr, true}}) {
        SCOPED_TRACE(step.name);
        if (step.button != 0) {
            Click(At(editorScript, step.button));
        } else {
            ASSERT_TRUE(driver->Key(step.keys));
        }
        const BackBufferPicture now = Step(step.name);
        const BackBufferPicture& expected = step.edited ? archetype : before;
        EXPECT_TRUE(vx::testing::PicturesAgree(Panels(now), Panels(expected))) << step.name;
        EXPECT_TRUE(vx::testing::PicturesAgree(EditorButtons(now), EditorButtons(expected))) << step.name;
    }
    Click(At(editorScript, 0x4101));
    Step("skin-step");
    Click(At(editorScript, 0x4211));
    Expect(Panels(Step("skin-tones")), "skin_panel");
    Click(At(editorScript, 0x4213));
    Expect(Panels(Step("hair")), "hair_panel");
    Click(At(editorScript, 0x4105));
    Step("clothing-step");
    Click(At(editorScript, 0x4241));
    Expect(Panels(Step("clothing")), "clothing_panel");

    // Random: the seeded character, with nothing to undo again.
    Click(At(editorScript, kRandomID));
    const BackBufferPicture random = Step("random", false);
    Expect(Halved(random), "E9");
    EXPECT_TRUE(vx::testing::PicturesAgree(EditorButtons(random), EditorButtons(editor)));

    // Save: back in the character bin with the new character; one new package in "SavedKivos/".
    const std::vector<std::string> packagesBefore = SavedPackages();
    Click(At(editorScript, kSaveID));
    Expect(Halved(Step("saved")), "E11");
    const std::vector<std::string> packagesAfter = SavedPackages();
    ASSERT_EQ(packagesAfter.size(), packagesBefore.size() + 1) << driver->ErrorText();
    for (const std::string& name : packagesAfter) {
        if (std::find(packagesBefore.begin(), packagesBefore.end(), name) == packagesBefore.end()) {
            EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{1,8}_[0-9a-f]{1,8}\\.package"))) << name;
        }
    }
    QuitThroughTheQuestion();

    // Started again on the same home: the bin shows the new character first, and the editor opens on it.
    ASSERT_TRUE(driver->Start({"VX_TEST_OUTFIT_SEED=7"})) << "no window: " << driver->ErrorText();
    mLast = {};
    MainMenu();
    Click(At(0, nQVSampleGame::kFrameBuildButtonID));
    Step("again-build-screen");
    Click(At(nQVSampleGame::kBuildScreenScript, 0xD003));
    Expect(Halved(Step("again-character-bin")), "E12");
    Click(At(nQVSampleGame::kCharacterBinScript, 0xA400));
    const BackBufferPicture reopened = Step("again-editor");
    EXPECT_TRUE(vx::testing::PicturesAgree(Halved(reopened), Halved(editor)));
    Expect(Halved(reopened), "E0");
    QuitThroughTheQuestion();
}

} // namespace
