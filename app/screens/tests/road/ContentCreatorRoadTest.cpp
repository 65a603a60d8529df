// The content creator's road in the real program on the sample game: a blush picked in the make-up
// picker, exported under a name, its files edited outside the program by ImageMagick and Pillow, imported,
// packaged into the game, found again by a second start of the program and read back through the
// persistence system and the project store. Every input a real X event into Morphery's window, every step
// a settled capture. Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/screens/tests/road/JQProgramRoad.h"

namespace nPendra::roadtest {
namespace {

using nQVSampleGame::kEditorScreenScript;
using nQVSampleGame::kExportScreenScript;
using nQVSampleGame::kMessageDialogScript;
using nQVSampleGame::kPartsScreenScript;
using nQVSampleGame::kPreviewPanelScript;
using namespace nMakeupRoad;

constexpr uint32_t kLoadProject = 0x1112;
constexpr uint32_t kLoadList = 0x2A00;
constexpr uint32_t kLoadBack = 0x2917;
// The load list's rows: their height and the width of the name before the date.
constexpr int32_t kRowHeight = 32;
constexpr int32_t kRowNameWidth = 348;

TEST_F(ProgramRoad, ContentCreatorExportsEditsImportsAndFindsTheBlushInTheGame) {
    // An older project in the store, so that the order by date shows.
    ASSERT_NO_FATAL_FAILURE(RunHomeStep("HoldsAnOlderProject"));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::vector<std::string> packagesBefore = SavedPackages();

    // Main menu, parts, the parts panel, the full-face picker and its make-up tab, the blushes.
    Click(0, nQVSampleGame::kFramePartsButtonID);
    ExpectHalvedStep("parts", "parts", kRendered);
    Click(kPartsScreenScript, 0x1111);
    ExpectHalvedStep("parts-panel", "parts_panel", kRendered);
    Click(kPartsScreenScript, 0x1212);
    Step("full-face");
    // The make-up picker opens on the blushes, its first category.
    Click(kEditorScreenScript, kMakeupTab);
    Step("makeup");
    Click(kEditorScreenScript, kBlush);
    const BackBufferPicture blushes = ExpectHalvedStep("blushes", "blushes", kRendered, false);
    const tRect grid = AreaOf(kEditorScreenScript, kMakeupGrid);
    Click(
        layout->CellCentre(kEditorScreenScript, kMakeupGrid, nQVSampleGame::kPickerCellScript, kCellButton));
    Step("blush-chosen");
    Click(kEditorScreenScript, kStartProject);
    const BackBufferPicture exportScreen = Step("export");
    const tRect namePanel = AreaOf(kExportScreenScript, kNamePanel);
    Expect(Crop(exportScreen, namePanel), "export_name", kExact);

    // A name too short, then one that is taken: the export runs and the make-up preview follows.
    Click(kExportScreenScript, kNameField);
    ASSERT_TRUE(driver->Type("ab"));
    ASSERT_TRUE(driver->Key("Return"));
    const BackBufferPicture tooShort = Step("too-short");
    Expect(Crop(tooShort, layout->DialogArea(kMessageDialogScript)), "too_short", kExact);
    ClickInDialog(kMessageDialogScript, nQVSampleGame::kDialogYesOKID);
    Step("too-short-answered");
    ASSERT_TRUE(driver->Key("BackSpace BackSpace"));
    ASSERT_TRUE(driver->Type("Blush01"));
    ASSERT_TRUE(driver->Key("Return"));
    // The make-up preview: its age-and-gender panel starts with what E-80's family covers, female at
    // every age the panel offers.
    const tRect panel = AreaOf(kPreviewPanelScript, kAgeGenderPanel);
    const BackBufferPicture preview = StepShowing("preview", panel, "preview_age_gender", kExact);
    Expect(Crop(preview, panel), "preview_age_gender", kExact);
    const std::string folder = ProjectFolder("Blush01");
    ASSERT_FALSE(folder.empty()) << driver->ErrorText();

    // The files edited outside the program, imported; a description, the elder male offered as well.
    ASSERT_NO_FATAL_FAILURE(EditProjectFolder(folder));
    // The thumbnail shows the mask's oval until the import, then the edited swatch in the mask.
    const tRect thumbnail = AreaOf(kPreviewPanelScript, kMakeupThumbnail);
    Click(kPreviewPanelScript, kImportButton);
    const BackBufferPicture imported = StepShowing("imported", thumbnail, "makeup_imported", kExact);
    Expect(Crop(imported, thumbnail), "makeup_imported", kExact);
    EXPECT_FALSE(vx::testing::PicturesAgree(Crop(imported, thumbnail), Crop(preview, thumbnail), kExact))
        << "the import left the thumbnail as it was";
    Click(kPreviewPanelScript, kDescription);
    ASSERT_TRUE(driver->Type("Rosy cheeks"));
    Step("described");
    Click(kPreviewPanelScript, kElderMale);
    const BackBufferPicture offered = Step("offered");
    Expect(Crop(offered, AreaOf(kPreviewPanelScript, kDescription)), "description", kWithCaret);
    Expect(Crop(offered, panel), "age_gender", kExact);

    // Continue: the import screen packages the item and says so; then the make-up picker again.
    Click(kPreviewPanelScript, kContinueButton);
    const BackBufferPicture packaged =
        StepShowing("packaged", layout->DialogArea(kMessageDialogScript), "packaged", kExact);
    Expect(Crop(packaged, layout->DialogArea(kMessageDialogScript)), "packaged", kExact);
    ClickInDialog(kMessageDialogScript, nQVSampleGame::kDialogYesOKID);
    const BackBufferPicture again = ExpectHalvedStep("picker-again", "picker_again", kRendered);
    EXPECT_FALSE(vx::testing::PicturesAgree(Crop(again, grid), Crop(blushes, grid), kExact))
        << "the picker lists no new blush";
    const std::vector<std::string> newPackages = Added(packagesBefore, SavedPackages());
    EXPECT_EQ(newPackages.size(), 1u) << driver->ErrorText();
    ASSERT_NO_FATAL_FAILURE(QuitThroughTheQuestion());

    // Started again on the same home: the load screen lists the project first by date, and the make-up
    // picker lists the packaged blush as before.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Click(0, nQVSampleGame::kFramePartsButtonID);
    Step("again-parts");
    // The load screen opens sorted by date, newest first (its date button pressed once more would show
    // the oldest first): the names of the first two rows, the new project above the older one.
    Click(kPartsScreenScript, kLoadProject);
    const tRect list = AreaOf(nQVSampleGame::kLoadScreenScript, kLoadList);
    Expect(
        Crop(Step("load"), tRect{list.left, list.top, list.left + kRowNameWidth, list.top + 2 * kRowHeight}),
        "load_by_date", kExact);
    Click(nQVSampleGame::kLoadScreenScript, kLoadBack);
    Step("again-parts-menu");
    Click(kPartsScreenScript, 0x1111);
    Step("again-parts-panel");
    Click(kPartsScreenScript, 0x1212);
    Step("again-full-face");
    Click(kEditorScreenScript, kMakeupTab);
    const BackBufferPicture listed = Step("again-blushes");
    EXPECT_TRUE(vx::testing::PicturesAgree(Crop(listed, grid), Crop(again, grid), kExact))
        << "the second start lists the blushes otherwise";
    EXPECT_EQ(Added(packagesBefore, SavedPackages()), newPackages);
    ASSERT_NO_FATAL_FAILURE(QuitThroughTheQuestion());

    // Read through the persistence system: the package's texture holds the edited pixels, and the project
    // store lists what "Projects/" holds, "Blush01" first by date.
    ASSERT_NO_FATAL_FAILURE(RunHomeStep("FindsTheImportedProject", "VX_ROAD_PROJECT=Blush01"));
}

} // namespace
} // namespace nPendra::roadtest
