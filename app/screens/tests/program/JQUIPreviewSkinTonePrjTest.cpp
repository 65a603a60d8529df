/*
 * Checks the skin-tone preview: how the template's age and gender choose the buttons that are on,
 * how presses change the preview character, and how an imported swatch is shown. The fixture finds
 * one sample tone in the skin catalog, makes a project from it and enters the screen with it. The
 * tests then compare three views of the same state: the buttons, the outfit data from the
 * controller and the camera calls recorded in lookats. That record is emptied before the step
 * being tested, so that calls from earlier steps do not count.
 */
#include "app/screens/previews/JQUIPreviewSkinTonePrj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/projects/JQProjectSkinTone.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kSkinToneKind = 0xACAE1B3E;
constexpr uint32_t kSkinToneItem = 51;
constexpr uint32_t kAgeIDs[] = {0x1601, 0x1602, 0x1603, 0x1604, 0x1605, 0x1606};
// On and Disabled report ids in this order, so the expected lists below have to be written in it
// too.
constexpr uint32_t kAllIDs[] = {0x1601, 0x1602, 0x1603, 0x1604, 0x1605, 0x1606,
                                0x1610, 0x1611, 0x1620, 0x1621, 0x1622};

class PreviewSkinToneTest : public PreviewHost {
protected:
    // The skin-tone project a picker makes from the sample's tone C-51, not saved.
    static cKJAutoRefCount<cJQProjectSkinTone> SkinToneProject(uint32_t age, uint32_t gender) {
        cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                      nQVMKRCore::cQVSkinCatalog::kServiceID>
            catalog;
        if (catalog == nullptr) {
            return nullptr;
        }
        ivector<const nQVMKRCore::cIQVSkinToneEntry*> found;
        catalog->QuerySkinTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
        const cVXPersistResourceKey key(nQVMKRCore::kSkinToneResourceType, nQVSampleGame::kCharacterGroup,
                                        kSkinToneItem, 0);
        for (const nQVMKRCore::cIQVSkinToneEntry* entry : found) {
            if (const_cast<nQVMKRCore::cIQVSkinToneEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() == key) {
                // A new project for each call, so two projects made from the same tone do not
                // share an import result.
                cKJAutoRefCount<cJQProjectSkinTone> project(new cJQProjectSkinTone());
                project->SetTemplate(entry);
                project->SetFitness(0);
                project->SetSwatchKey(cVXPersistResourceKey(
                    nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, kSkinToneItem, 0));
                project->SetTemplateAge(age);
                project->SetTemplateGender(gender);
                project->SetProjectType(kSkinToneKind);
                project->SetName("Tone");
                return project;
            }
        }
        return nullptr;
    }
    cJQUIPreviewSkinTonePrj* EnterWith(uint32_t age, uint32_t gender) {
        mProject = SkinToneProject(age, gender);
        if (mProject == nullptr) {
            return nullptr;
        }
        // Has to come before EnterPreview, because entering the screen aims the camera and the
        // test reads that call afterwards.
        controller->lookats.clear();
        // The cast gives null when the screen entered is of another kind, so one check by the
        // caller covers a missing project and a wrong screen.
        return dynamic_cast<cJQUIPreviewSkinTonePrj*>(EnterPreview(static_cast<cJQProjectSkinTone*>(mProject),
                                                                   cIJQUIController::kUIModePreviewSkinTone));
    }
    cIVXWinBtn* Button(uint32_t id) { return dynamic_cast<cIVXWinBtn*>(Control(id)); }
    std::vector<uint32_t> On() {
        std::vector<uint32_t> out;
        for (uint32_t id : kAllIDs) {
            if (Button(id)->IsOn()) {
                out.push_back(id);
            }
        }
        return out;
    }
    std::vector<uint32_t> Disabled() {
        std::vector<uint32_t> out;
        for (uint32_t id : kAllIDs) {
            if (!Control(id)->IsEnabled()) {
                out.push_back(id);
            }
        }
        return out;
    }

    cKJAutoRefCount<cJQProjectSkinTone> mProject;
};

TEST_F(PreviewSkinToneTest, TheButtonsStartAtTheTemplateAndThePreviewFollows) {
    struct Case {
        const char* name;
        uint32_t age;
        uint32_t gender;
        std::vector<uint32_t> on;
        uint32_t previewAge;
        uint32_t previewGender;
    };
    // Age 32 with gender 3 matches no button: the age and gender buttons stay off, only 0x1620 is
    // on, and the preview character falls back to age 8 and gender 1.
    const Case cases[] = {
        {"elder male", 16, 2, {0x1606, 0x1611, 0x1620}, 16, 2},
        {"adult female", 8, 1, {0x1605, 0x1610, 0x1620}, 8, 1},
        {"an age of no button", 32, 3, {0x1620}, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(EnterWith(c.age, c.gender), nullptr);
        EXPECT_EQ(On(), c.on);
        EXPECT_EQ(Disabled(), std::vector<uint32_t>{0x1601});
        nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->Age(), c.previewAge);
        EXPECT_EQ(preview->Gender(), c.previewGender);
        EXPECT_EQ(preview->FitnessLevel(), 0u);
        ASSERT_FALSE(controller->lookats.empty());
        // Only the last call is compared, since entering may aim the camera more than once.
        EXPECT_EQ(controller->lookats.back(), (tLookat{c.previewAge, c.previewGender, 8}));
    }
}

TEST_F(PreviewSkinToneTest, YoungAgesForceTheFirstFitnessAndPressesSetTheLevel) {
    ASSERT_NE(EnterWith(8, 1), nullptr);
    // Fetched once and read after each press, so the presses have to change this same object and
    // not put another in its place.
    nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
    ASSERT_NE(preview, nullptr);
    struct Case {
        uint32_t press;
        uint32_t fitness;
        std::vector<uint32_t> on;
        std::vector<uint32_t> disabled;
    };
    // The rows build on each other, so their order matters. The fitness levels do not follow the
    // ids: 0x1622 sets 1 and 0x1621 sets 2. Pressing 0x1602 then forces 2 down to 0 and disables
    // 0x1621 and 0x1622. Pressing 0x1604 enables them again, but the level stays 0 and does not
    // return to 2.
    const Case cases[] = {
        {0x1622, 1, {0x1605, 0x1610, 0x1622}, {0x1601}},
        {0x1621, 2, {0x1605, 0x1610, 0x1621}, {0x1601}},
        {0x1602, 0, {0x1602, 0x1610, 0x1620}, {0x1601, 0x1621, 0x1622}},
        {0x1603, 0, {0x1603, 0x1610, 0x1620}, {0x1601, 0x1621, 0x1622}},
        // Back to an older age: enabled again, the fitness as it was.
        {0x1604, 0, {0x1604, 0x1610, 0x1620}, {0x1601}},
        {0x1611, 0, {0x1604, 0x1611, 0x1620}, {0x1601}},
        {0x1622, 1, {0x1604, 0x1611, 0x1622}, {0x1601}},
        {0x1606, 1, {0x1606, 0x1611, 0x1622}, {0x1601}},
    };
    for (const Case& c : cases) {
        // The trace shows the id in decimal, so 0x1622 appears as 5666.
        SCOPED_TRACE(std::to_string(c.press));
        // Fatal, because the later rows expect the state this press leaves behind.
        ASSERT_TRUE(Click(c.press));
        EXPECT_EQ(On(), c.on);
        EXPECT_EQ(Disabled(), c.disabled);
        EXPECT_EQ(preview->FitnessLevel(), c.fitness);
    }
    // The result of the last age press, 0x1606, and the last gender press, 0x1611. The gender
    // press came before two others and has to survive them.
    EXPECT_EQ(preview->Age(), 16u);
    EXPECT_EQ(preview->Gender(), 2u);
}

TEST_F(PreviewSkinToneTest, TheSwatchShowsTheImportedSwatchAtTheMasksSize) {
    // Not exported: the preview set-up's import brings nothing, and the swatch is the script's (none).
    ASSERT_NE(EnterWith(8, 1), nullptr);
    // Instance 0 means that no swatch has been imported; after the import below it has to be
    // another value.
    EXPECT_EQ(mProject->ImportSwatchKey().instance, 0u);
    EXPECT_EQ(static_cast<cIVXBuffer*>(ImageOf(cJQUIPreviewSkinTonePrj::kSwatchID)), nullptr);

    // A second project, apart from mProject, which was entered without an export and shows the
    // state before any import.
    const auto made = SkinToneProject(8, 1);
    ASSERT_NE(made, nullptr);
    const cKJAutoRefCount<cIJQProject> project =
        ExportedProject(static_cast<cJQProjectSkinTone*>(made), "Tone");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(dynamic_cast<cJQUIPreviewSkinTonePrj*>(Screen()), nullptr)
        << "the export did not go on to the skin-tone preview";
    // A fatal failure inside a helper returns only from the helper; the macro stops this test as
    // well, so that the import does not run on a folder that was not edited.
    ASSERT_NO_FATAL_FAILURE(EditFolder(ProjectsFolder() + "Tone/"));
    controller->lookats.clear();
    {
        DialogRecorder dialogs(cConfirmationDialog::kYesOKButtonID);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kImportButtonID));
        // The import has to finish without a single message; the recorder would answer one with OK
        // and note its text.
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    // Only the swatch is redrawn after an import: the camera is not aimed again.
    EXPECT_TRUE(controller->lookats.empty());
    EXPECT_NE(made->ImportSwatchKey().instance, 0u);
    const tPixels shown = PixelsOf(ImageOf(cJQUIPreviewSkinTonePrj::kSwatchID));
    const tPixels mask = PixelsOf(ImageOf(cJQUIPreviewSkinTonePrj::kMaskID));
    // Two empty images would also have equal sizes, so the mask must have a width before the sizes
    // mean anything.
    ASSERT_GT(mask.width, 0u);
    EXPECT_EQ(shown.width, mask.width);
    EXPECT_EQ(shown.height, mask.height);
    EXPECT_GT(ExpectZeroWhereMaskIsClear(shown, mask), 0u);
}

} // namespace
} // namespace nPendra::screenstest
