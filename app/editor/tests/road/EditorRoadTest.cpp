// The character editor's main road in the real program on the sample game, as a player walks it: every
// input a real X event into Morphery's window, every step a settled capture compared with a reviewed
// reference. Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/editor/tests/road/JQSampleLayout.h"
#include "app/editor/tests/road/JQSavedPackage.h"
#include "files/KJHash.h"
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
using vx::testing::Halved;
using vx::testing::ProgramDriver;

// The editor's own buttons along its bottom: random, undo, redo, save, bin, project.
constexpr uint32_t kRandomID = 0x500;
constexpr uint32_t kUndoID = 0x40B000;
constexpr uint32_t kRedoID = 0x40B001;
constexpr uint32_t kSaveID = 0x4C00;
// The saved outfit's top E-B1 (a skin entry of the editor's sample clothes), the user bin its fragment goes
// into, and the key list of the user-made parts worn.
constexpr uint32_t kTopPart = 4;
const cVXPersistResourceKey kTopEB1(0xEBCF3E27, 0x7F00E001, 0xB1, 0);
const cVXPersistResourceKey kUserBin(0x6C4F359D, 0x0FFEFEFE, 0x0FFE0001, 0);
constexpr uint32_t kUserPartsList = 0x43464B4B;
// A thumbnail cell's toggle button.
constexpr uint32_t kCellButton = 2;

class EditorRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
        layout = nPendra::road::StartedLayout();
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

    // Whether the window right of the preview (the panels and the editor's buttons, and most of every other
    // screen) shows any pixel off by more than 12: a cell pressed changes only its border, while the
    // preview character breathes.
    static bool Changed(const BackBufferPicture& now, const BackBufferPicture& last) {
        const vx::testing::tPictureTolerance exact{0.0, 12, 255};
        return !vx::testing::PicturesAgree(CropPicture(now, 352, 0, kClientWidth, kClientHeight),
                                           CropPicture(last, 352, 0, kClientWidth, kClientHeight), exact);
    }

    // The settled capture of step `name`, once it differs from the last step's (the input has been taken);
    // a step that does not settle so within 15 s fails.
    // `change` false: a step whose input leaves the window as it was (only the preview character changes).
    // `shown`, when given, must also hold for the settled capture.
    BackBufferPicture Step(const std::string& name, bool change = true,
                           const std::function<bool(const BackBufferPicture&)>& shown = {}) {
        BackBufferPicture settled;
        const std::string path = std::string(VX_TEST_BINARY) + ".EditorRoad." + name + ".png";
        const bool changed = driver->SettleUntil(
            settled, path,
            [&](const BackBufferPicture& now) { return (!change || Changed(now, mLast)) && (!shown || shown(now)); },
            std::chrono::seconds(15));
        EXPECT_TRUE(changed) << "step " << name
                             << " did not settle on a change within 15 s; the last capture is " << path
                             << "; standard error: " << driver->ErrorText();
        EXPECT_EQ(settled.width, uint32_t(kClientWidth));
        EXPECT_EQ(settled.height, uint32_t(kClientHeight));
        mLast = settled;
        return settled;
    }

    // The main menu once the loading screen has gone and the stage's floor shows (the preview scene is set
    // up after the loading screen), at most 60 s after the start.
    void MainMenu() {
        const std::string path = std::string(VX_TEST_BINARY) + ".EditorRoad.main-menu.png";
        ASSERT_TRUE(driver->AwaitSteadyScreen(mLast, path,
                                              [](const BackBufferPicture& settled) {
                                                  return nPendra::road::FrameBarShown(settled) &&
                                                         (settled.At(100, 560) & 0xFFFFFF) != 0;
                                              }))
            << "no main menu within 60 s; the last capture is " << path
            << "; standard error: " << driver->ErrorText();
    }

    // `picture` against the reference refs/<name>.png.
    void Expect(const BackBufferPicture& picture, const std::string& name) {
        const std::string message =
            vx::testing::CheckAgainstReference(picture, vx::testing::DataPath("refs/road_" + name + ".png"),
                                               std::string(VX_TEST_BINARY) + ".EditorRoad." + name);
        EXPECT_TRUE(message.empty()) << name << ": " << message;
    }

    // Step `name` whose halved capture is checked against refs/road_<reference>.png: settled once it shows
    // the reference. A click can be taken (its button drawn pressed) while the next screen is still being
    // made, which on a loaded machine can hold still for longer than a step's quiet time (any settled
    // change while references are being written).
    BackBufferPicture ExpectHalvedStep(const std::string& name, const std::string& reference) {
        BackBufferPicture settled;
        if (std::getenv("VX_WRITE_REFERENCE") != nullptr) {
            settled = Step(name);
        } else {
            const BackBufferPicture expected =
                vx::testing::ReadPicturePNG(vx::testing::DataPath("refs/road_" + reference + ".png"));
            settled = Step(name, true, [&](const BackBufferPicture& now) {
                return vx::testing::PicturesAgree(Halved(now), expected);
            });
        }
        Expect(Halved(settled), reference);
        return settled;
    }

    // The editor's buttons random, undo, redo and save side by side, where their enabled states show; each
    // without the gaps around it, through which the stage shows.
    BackBufferPicture EditorButtons(const BackBufferPicture& picture) {
        std::vector<BackBufferPicture> buttons;
        for (uint32_t id : {kRandomID, kUndoID, kRedoID, kSaveID}) {
            const tPoint centre = At(nQVSampleGame::kEditorScreenScript, id);
            buttons.push_back(
                CropPicture(picture, centre.x - 34, centre.y - 11, centre.x + 34, centre.y + 11));
        }
        BackBufferPicture row;
        row.width = 4 * 68;
        row.height = 22;
        for (uint32_t y = 0; y < row.height; ++y) {
            for (const BackBufferPicture& button : buttons) {
                for (uint32_t x = 0; x < 68; ++x) {
                    row.pixels.push_back(button.pixels.empty() ? 0 : button.At(x, y));
                }
            }
        }
        return row;
    }

    // The new package `name` in "SavedKivos/": named after the CRC-32 of its outfit's creator-id text, its
    // active category wearing top E-B1, a fragment naming the outfit in the user bin after the bin's other
    // fragments, and the key list of the user-made parts.
    void ExpectSavedPackage(const std::string& name) {
        SCOPED_TRACE(name);
        const std::smatch parts = [&] {
            std::smatch match;
            std::regex_match(name, match, std::regex("([0-9a-f]{1,8})_[0-9a-f]{1,8}\\.package"));
            return match;
        }();
        ASSERT_EQ(parts.size(), 2u) << "not named as %x_%x.package";
        nPendra::road::SavedPackage package(SavedPath(name));
        ASSERT_TRUE(package.Open());
        const cVXPersistResourceKey outfitKey = package.FirstOfType(nPendra::road::kOutfitType);
        cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> outfit(new nQVMKRCore::cQVKivoOutfitData());
        ASSERT_TRUE(package.Read(outfitKey, *outfit));
        char crc[16];
        std::snprintf(crc, sizeof crc, "%x", nKJHash::CRC32(outfit->CreatorId().ToString().c_str(), true));
        EXPECT_EQ(parts[1].str(), crc) << outfit->CreatorId().ToString();
        const nQVMKRCore::tResourceKeyList* tops = outfit->GetEntryList(kTopPart, outfit->ActiveCategory());
        ASSERT_NE(tops, nullptr) << "no tops in the active category " << outfit->ActiveCategory();
        EXPECT_EQ(*tops, nQVMKRCore::tResourceKeyList{kTopEB1});

        const std::vector<cVXPersistResourceKey> keys = package.Keys();
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const cVXPersistResourceKey& key) {
            return key.type == nQVMKRCore::cQVKeyedRecordFactory::kKeyListType &&
                   key.instance == kUserPartsList;
        })) << "no key list 0x43464B4B";

        cKJAutoRefCount<nQVMKRCore::cQVKivoFragment> fragment(new nQVMKRCore::cQVKivoFragment());
        ASSERT_TRUE(package.Read(package.FirstOfType(nQVMKRCore::cQVKivoFragment::kCLSID), *fragment));
        EXPECT_EQ(fragment->ObjectKey(), outfitKey);
        EXPECT_EQ(fragment->BinKey(), kUserBin);
        uint32_t last = 0;
        bool earlierFound = false;
        // The other characters saved beside it, in the program's own user data.
        const std::filesystem::path folder = std::filesystem::path(SavedPath(name)).parent_path();
        for (const auto& other : std::filesystem::directory_iterator(folder)) {
            nPendra::road::SavedPackage earlier(other.path().string());
            cKJAutoRefCount<nQVMKRCore::cQVKivoFragment> entry(new nQVMKRCore::cQVKivoFragment());
            const cVXPersistResourceKey key = earlier.FirstOfType(nQVMKRCore::cQVKivoFragment::kCLSID);
            if (other.path().filename() != name && key.type != 0 && earlier.Read(key, *entry) &&
                entry->BinKey() == kUserBin) {
                last = earlierFound ? std::max(last, entry->SortIndex()) : entry->SortIndex();
                earlierFound = true;
            }
        }
        EXPECT_TRUE(earlierFound) << "the sample character's fragment was not found";
        EXPECT_EQ(fragment->SortIndex(), last + 1);
    }

    std::string SavedPath(const std::string& name) const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(driver->Documents())) {
            if (entry.path().filename() == name && entry.path().parent_path().filename() == "SavedKivos") {
                return entry.path().string();
            }
        }
        return {};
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

    // Where the preview character stands: below the step bar, left of the task panels' frame and the
    // editor's buttons, halved.
    BackBufferPicture Preview(const BackBufferPicture& picture) {
        return Halved(CropPicture(picture, 0, 88, 352, kClientHeight));
    }

    // The task panels' frame (0x4300) with the second-level bar's right part above it, halved.
    BackBufferPicture Panels(const BackBufferPicture& picture) {
        return Halved(CropPicture(picture, 352, 88, 792, 528));
    }

    // The rows and columns of a question dialog's body (below its title bar, above its buttons, where its
    // text stands) that are drawn as lines: the body is of one colour with the text on it, so a row or a
    // column of which more than half is off that colour is a line.
    static std::vector<std::string> LinesAcrossTheBody(const BackBufferPicture& dialog) {
        constexpr int32_t kLeft = 4;
        constexpr int32_t kTop = 26;
        constexpr int32_t kRight = 316;
        constexpr int32_t kBottom = 100;
        std::vector<std::string> lines;
        if (dialog.width < uint32_t(kRight) || dialog.height < uint32_t(kBottom)) {
            return {"no dialog of 320 x 140"};
        }
        // The body's colour: the one the top-left corner of the body has, clear of the text.
        const uint32_t body = dialog.At(kLeft + 2, kTop + 2);
        const auto off = [&](int32_t x, int32_t y) {
            const uint32_t pixel = dialog.At(uint32_t(x), uint32_t(y));
            for (int shift : {0, 8, 16}) {
                if (std::abs(int((pixel >> shift) & 0xFF) - int((body >> shift) & 0xFF)) > 24) {
                    return true;
                }
            }
            return false;
        };
        // Whether row (or column) `at` of the body is mostly off the body's colour.
        const auto line = [&](bool row, int32_t at) {
            const int32_t first = row ? kLeft : kTop;
            const int32_t end = row ? kRight : kBottom;
            int32_t count = 0;
            for (int32_t along = first; along < end; ++along) {
                count += (row ? off(along, at) : off(at, along)) ? 1 : 0;
            }
            return 2 * count > end - first;
        };
        for (int32_t y = kTop; y < kBottom; ++y) {
            if (line(true, y)) {
                lines.push_back("row " + std::to_string(y));
            }
        }
        for (int32_t x = kLeft; x < kRight; ++x) {
            if (line(false, x)) {
                lines.push_back("column " + std::to_string(x));
            }
        }
        return lines;
    }

    // Alt+F4, then Yes in the question: the program ends with 0 within 10 s. A loaded machine may take the
    // click before the dialog listens, so it is given again each second until the program has ended.
    void QuitThroughTheQuestion() {
        const tPoint yes =
            layout->DialogCentre(nQVSampleGame::kQuestionDialogScript, nQVSampleGame::kDialogYesOKID);
        ASSERT_TRUE(yes.Found());
        const nPendra::road::tRect area = layout->DialogArea(nQVSampleGame::kQuestionDialogScript);
        ASSERT_TRUE(area.Found());
        ASSERT_TRUE(driver->Key("alt+F4"));
        const BackBufferPicture question =
            CropPicture(Step("question"), area.left, area.top, area.right, area.bottom);
        EXPECT_EQ(LinesAcrossTheBody(question), std::vector<std::string>{})
            << "the quit question's body is crossed by lines";
        Expect(question, "quit_question");
        int status = -2;
        for (int attempt = 0; attempt < 10 && status == -2; ++attempt) {
            // A click that finds no window comes after the program closed it on its way out.
            (void)driver->Click(yes.x, yes.y);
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
    ExpectHalvedStep("character-bin", "character_bin");
    Click(At(nQVSampleGame::kCharacterBinScript, 0xA400));
    const BackBufferPicture editor = ExpectHalvedStep("editor", "E0");
    Expect(EditorButtons(editor), "buttons_none");

    const uint32_t editorScript = nQVSampleGame::kEditorScreenScript;
    Click(At(editorScript, 0x4102));
    Step("face-step");
    Click(At(editorScript, 0x4221));
    const BackBufferPicture before = Step("face-archetypes");
    Expect(Panels(before), "E1_panel");
    // The first archetype cell's button: the first archetype at full strength on the whole face.
    Click(layout->CellCentre(editorScript, 0x4701, nQVSampleGame::kArchetypeCellScript, kCellButton));
    const BackBufferPicture archetype = Step("face-archetype-full");
    EXPECT_FALSE(vx::testing::PicturesAgree(Preview(archetype), Preview(before)))
        << "the archetype left the face as it was";
    Expect(Preview(archetype), "E2");
    Expect(Panels(archetype), "E2_panel");
    Expect(EditorButtons(archetype), "buttons_undo");

    // Skin tone (3, 0, 0, 0), the third swatch after (1, 0, 0, 0) and (2, 0, 0, 0): the body camera sees
    // the body in the tone's colour.
    Click(At(editorScript, 0x4101));
    Step("skin-step");
    Click(At(editorScript, 0x4211));
    const BackBufferPicture tones = Step("skin-tones");
    Expect(Panels(tones), "skin_panel");
    Click(layout->CellCentre(editorScript, 0x4403, nQVSampleGame::kPickerCellScript, kCellButton, 2));
    const BackBufferPicture skin = Step("skin-tone-3");
    EXPECT_FALSE(vx::testing::PicturesAgree(Preview(skin), Preview(tones)))
        << "the tone left the body as it was";
    Expect(Preview(skin), "E3");
    Expect(Panels(skin), "E3_panel");

    // Hair E-C0, listed after the sample's hair 13.
    Click(At(editorScript, 0x4213));
    const BackBufferPicture hairs = Step("hair");
    Expect(Panels(hairs), "hair_panel");
    // The head camera again: the face the archetype shaped, now in tone 3.
    EXPECT_FALSE(vx::testing::PicturesAgree(Preview(hairs), Preview(archetype)))
        << "the tone left the face as it was";
    Click(layout->CellCentre(editorScript, 0x4603, nQVSampleGame::kHairCellScript, kCellButton, 1));
    const BackBufferPicture hair = Step("hair-E-C0");
    Expect(Preview(hair), "E4");
    Expect(Panels(hair), "E4_panel");

    // Clothing: everyday tops, the worn sample top 16 first (its bin sorts first), then E-B0 and E-B1; the
    // worn bottom stays.
    // The clothing panel, its everyday category and its tops, each a step named after `prefix`.
    const auto openTops = [&](const std::string& prefix) {
        Click(At(editorScript, 0x4105));
        Step(prefix + "clothing-step");
        Click(At(editorScript, 0x4241));
        Step(prefix + "clothing-everyday");
        Click(At(editorScript, 0x4B07));
        return Step(prefix + "clothing-tops");
    };
    const BackBufferPicture tops = openTops("");
    Expect(Panels(tops), "clothing_panel");
    Click(layout->CellCentre(editorScript, 0x4B01, nQVSampleGame::kClothingCellScript, kCellButton, 1));
    const BackBufferPicture top = Step("top-E-B0");
    Expect(Preview(top), "E5");
    Expect(Panels(top), "E5_panel");

    // Taken back and redone by the buttons and the keys in turn, the clothing panel current: the top taken
    // back shows the character as before it (hair E-C0), the hair taken back too shows her in skin tone 3
    // only, as the skin panel did; redone, the hair and then the top again. The undo and redo buttons are
    // enabled while there is something to take back or to redo.
    struct tHistoryStep {
        const char* name;
        uint32_t button;
        const char* keys;
        // The step whose preview character this one shows again, and whether its panels too.
        const BackBufferPicture* shown;
        bool panelsToo;
        const char* reference;
        const char* buttons;
        // Whether the window changes: the hair alone is out of the body camera's sight.
        bool change;
    };
    for (const tHistoryStep& step :
         {tHistoryStep{"undo-button", kUndoID, nullptr, &tops, true, "history_E4", "buttons_both", true},
          tHistoryStep{"undo-key", 0, "ctrl+z", &skin, false, "history_E3", "buttons_both", false},
          tHistoryStep{"redo-key", 0, "ctrl+y", &tops, true, "history_E4", "buttons_both", false},
          tHistoryStep{"redo-button", kRedoID, nullptr, &top, true, "E5", "buttons_undo", true}}) {
        SCOPED_TRACE(step.name);
        if (step.button != 0) {
            Click(At(editorScript, step.button));
        } else {
            ASSERT_TRUE(driver->Key(step.keys));
        }
        const BackBufferPicture now = Step(step.name, step.change);
        EXPECT_TRUE(vx::testing::PicturesAgree(Preview(now), Preview(*step.shown))) << step.name;
        EXPECT_FALSE(vx::testing::PicturesAgree(Preview(now), Preview(tones)))
            << step.name << ": not in tone 3";
        if (step.panelsToo) {
            EXPECT_TRUE(vx::testing::PicturesAgree(Panels(now), Panels(*step.shown))) << step.name;
        }
        Expect(Preview(now), step.reference);
        Expect(EditorButtons(now), step.buttons);
    }

    // Random: the seeded character, with nothing to undo again; then top E-B1 on it (seed 7 already dresses
    // her in it: its cell stays pressed and nothing is added).
    Click(At(editorScript, kRandomID));
    const BackBufferPicture random = Step("random");
    Expect(Preview(random), "E9");
    Expect(EditorButtons(random), "buttons_none");
    Click(layout->CellCentre(editorScript, 0x4B01, nQVSampleGame::kClothingCellScript, kCellButton, 2));
    const BackBufferPicture dressed = Step("top-E-B1", false);
    Expect(Preview(dressed), "E10");
    Expect(EditorButtons(dressed), "buttons_none");
    Expect(Panels(dressed), "E10_panel");

    // Save: back in the character bin with the new character; one new package in "SavedKivos/".
    const std::vector<std::string> packagesBefore = SavedPackages();
    Click(At(editorScript, kSaveID));
    ExpectHalvedStep("saved", "E11");
    const std::vector<std::string> packagesAfter = SavedPackages();
    ASSERT_EQ(packagesAfter.size(), packagesBefore.size() + 1) << driver->ErrorText();
    for (const std::string& name : packagesAfter) {
        if (std::find(packagesBefore.begin(), packagesBefore.end(), name) == packagesBefore.end()) {
            ExpectSavedPackage(name);
        }
    }
    QuitThroughTheQuestion();

    // Started again on the same home: the bin shows the new character first, and the editor opens on it
    // dressed as saved, with E-B1 pressed among the everyday tops.
    ASSERT_TRUE(driver->Start({"VX_TEST_OUTFIT_SEED=7"})) << "no window: " << driver->ErrorText();
    mLast = {};
    MainMenu();
    Click(At(0, nQVSampleGame::kFrameBuildButtonID));
    Step("again-build-screen");
    Click(At(nQVSampleGame::kBuildScreenScript, 0xD003));
    ExpectHalvedStep("again-character-bin", "E12");
    Click(At(nQVSampleGame::kCharacterBinScript, 0xA400));
    const BackBufferPicture reopened = Step("again-editor");
    EXPECT_TRUE(vx::testing::PicturesAgree(Preview(reopened), Preview(dressed)));
    Expect(Preview(reopened), "E10");
    const BackBufferPicture reopenedTops = openTops("again-");
    EXPECT_TRUE(vx::testing::PicturesAgree(Panels(reopenedTops), Panels(dressed)));
    Expect(Panels(reopenedTops), "E10_panel");
    QuitThroughTheQuestion();
}

// A session that ends while a character is being edited: the program ends as its quit does, without the
// question and without saving the edit into the bin; the characters saved before stay as they were.
TEST_F(EditorRoad, TheSessionsEndLeavesTheEditUnsavedAndKeepsWhatWasSaved) {
    ASSERT_TRUE(driver->Start({"VX_TEST_OUTFIT_SEED=7"})) << "no window: " << driver->ErrorText();
    MainMenu();
    Click(At(0, nQVSampleGame::kFrameBuildButtonID));
    Step("end-build-screen");
    Click(At(nQVSampleGame::kBuildScreenScript, 0xD003));
    Step("end-character-bin");
    Click(At(nQVSampleGame::kCharacterBinScript, 0xA400));
    Step("end-editor");
    const uint32_t editorScript = nQVSampleGame::kEditorScreenScript;
    Click(At(editorScript, 0x4102));
    Step("end-face-step");
    Click(At(editorScript, 0x4221));
    Step("end-face-archetypes");

    // The saved characters with their bytes, before the edit.
    const auto saved = [&] {
        std::vector<std::pair<std::string, std::string>> packages;
        for (const std::string& name : SavedPackages()) {
            packages.emplace_back(name, vx::testing::ReadFileText(SavedPath(name)));
        }
        return packages;
    };
    const auto before = saved();
    ASSERT_FALSE(before.empty()) << "the sample's saved character is missing";
    Click(layout->CellCentre(editorScript, 0x4701, nQVSampleGame::kArchetypeCellScript, kCellButton));
    Step("end-face-archetype-full");

    ASSERT_EQ(kill(driver->Process(), SIGTERM), 0);
    // A loaded machine with the sanitizers is given more than the 2 s the program takes.
    EXPECT_EQ(driver->WaitForExit(std::chrono::seconds(20)), 0)
        << "-2: still running, -1: ended by the signal; " << driver->ErrorText();
    EXPECT_EQ(saved(), before) << "the saved characters changed";
}

// Each swatch of the skin panel, clicked in turn, dresses the character in a colour of its own: the preview
// after each differs from the preview after every other.
TEST_F(EditorRoad, EverySkinSwatchGivesThePreviewItsOwnColour) {
    ASSERT_TRUE(driver->Start({"VX_TEST_OUTFIT_SEED=7"})) << "no window: " << driver->ErrorText();
    MainMenu();
    Click(At(0, nQVSampleGame::kFrameBuildButtonID));
    Step("swatches-build-screen");
    Click(At(nQVSampleGame::kBuildScreenScript, 0xD003));
    Step("swatches-character-bin");
    Click(At(nQVSampleGame::kCharacterBinScript, 0xA400));
    Step("swatches-editor");
    const uint32_t editorScript = nQVSampleGame::kEditorScreenScript;
    Click(At(editorScript, 0x4101));
    Step("swatches-skin-step");
    Click(At(editorScript, 0x4211));
    Step("swatches-skin-tones");
    // The four built-in tones, the downloaded E-70, then the sample's C-03, C-51 and C-40; the character
    // wears the second.
    constexpr uint32_t kSwatches = 8;
    constexpr uint32_t kWorn = 1;
    std::vector<BackBufferPicture> previews;
    for (uint32_t cell = 0; cell < kSwatches; ++cell) {
        SCOPED_TRACE(cell);
        Click(layout->CellCentre(editorScript, 0x4403, nQVSampleGame::kPickerCellScript, kCellButton, cell));
        previews.push_back(Preview(Step("swatch-" + std::to_string(cell), cell != kWorn)));
    }
    for (uint32_t first = 0; first < kSwatches; ++first) {
        for (uint32_t second = first + 1; second < kSwatches; ++second) {
            EXPECT_FALSE(vx::testing::PicturesAgree(previews[first], previews[second]))
                << "swatches " << first << " and " << second << " show the character alike";
        }
    }
    QuitThroughTheQuestion();
}

} // namespace
