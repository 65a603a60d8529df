/*
 * Checks the clothing preview against a project with a chosen age, outfit and category. The
 * project decides on entry which category buttons are enabled and pressed, Continue writes the
 * pressed buttons back as category bits, and each preview update asks the controller for a picture
 * whose request is recorded and inspected. The last tests export a project, change or remove its
 * folder and press Import to see the result or the error message.
 */
#include "app/screens/previews/JQUIPreviewClothingPrj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "app/projects/JQProjectSkin.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kMessageOK = cConfirmationDialog::kYesOKButtonID;
// The helpers below walk this table, so the lists they return are in its order and the expected
// lists must be written in the same order.
constexpr uint32_t kCategoryIDs[] = {0x1B20, 0x1B21, 0x1B22, 0x1B23, 0x1B24, 0x1B25};

// Keeps its own reference to the project, so a test can read what the screen wrote to it after
// Continue.
class PreviewClothingTest : public PreviewHost {
protected:
    // The clothing preview of the sample's top with the project's age, outfit and category.
    cJQUIPreviewClothingPrj* EnterWith(uint32_t age, uint32_t outfit, uint32_t category) {
        mProject = ClothingProject();
        if (mProject == nullptr) {
            return nullptr;
        }
        // All fields are set before the screen is entered, because the buttons take their first
        // state from the project. The description gets a known text so that a refused Continue can
        // be shown to have left it alone.
        mProject->SetName("Shirt");
        mProject->SetToolTipText("Before");
        mProject->SetAge(age);
        mProject->SetOutfit(outfit);
        mProject->SetCategory(category);
        // The cast gives null when entering failed or ended on another preview, so callers need to
        // check only this one result.
        return dynamic_cast<cJQUIPreviewClothingPrj*>(
            EnterPreview(static_cast<cJQProjectSkin*>(mProject), cIJQUIController::kUIModePreviewClothing));
    }
    cIVXWinBtn* Button(uint32_t id) { return dynamic_cast<cIVXWinBtn*>(Control(id)); }
    // The category buttons that are enabled, and those pressed.
    std::vector<uint32_t> Enabled() {
        std::vector<uint32_t> out;
        for (uint32_t id : kCategoryIDs) {
            if (Control(id)->IsEnabled()) {
                out.push_back(id);
            }
        }
        return out;
    }
    std::vector<uint32_t> Pressed() {
        std::vector<uint32_t> out;
        for (uint32_t id : kCategoryIDs) {
            if (Button(id)->IsOn()) {
                out.push_back(id);
            }
        }
        return out;
    }

    cKJAutoRefCount<cJQProjectSkin> mProject;
};

// Enabling and pressing are separate: age and outfit settle which buttons can be used, the
// category alone settles which are pressed. A button can therefore be pressed while disabled.
TEST_F(PreviewClothingTest, TheProjectsAgeAndOutfitOfferTheButtonsAndItsCategoryPressesThem) {
    struct Case {
        const char* name;
        uint32_t age;
        uint32_t outfit;
        uint32_t category;
        std::vector<uint32_t> enabled;
        std::vector<uint32_t> pressed;
    };
    const std::vector<uint32_t> all(std::begin(kCategoryIDs), std::end(kCategoryIDs));
    // The buttons from 0x1B20 to 0x1B25 show the bits 0x1, 0x20, 0x8, 0x10, 0x40 and 0x200, which
    // add up to 0x279. So 0x030 presses 0x1B21 and 0x1B23, and 0x049 presses 0x1B20, 0x1B22 and
    // 0x1B24. Bits 0x2 and 0x4 press nothing by themselves.
    const Case cases[] = {
        {"category 0x2 alone", 0x08, 0x08, 0x002, all, {}},
        {"category 0x4 alone", 0x08, 0x08, 0x004, all, {}},
        {"every bit", 0x08, 0x08, 0x279, all, all},
        {"toddler", 0x01, 0x08, 0x030, {0x1B20, 0x1B23, 0x1B24}, {0x1B21, 0x1B23}},
        {"child", 0x02, 0x08, 0x200, {0x1B20, 0x1B21, 0x1B22, 0x1B23, 0x1B24}, {0x1B25}},
        {"a top", 0x08, 0x04, 0x049, {0x1B20}, {0x1B20, 0x1B22, 0x1B24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(EnterWith(c.age, c.outfit, c.category), nullptr);
        EXPECT_EQ(Enabled(), c.enabled);
        EXPECT_EQ(Pressed(), c.pressed);
    }
}

TEST_F(PreviewClothingTest, ContinueWritesThePressedButtonsBitsAndRefusesWithNone) {
    // 0x1B20 shows bit 0x1 and writes 0x7.
    ASSERT_NE(EnterWith(0x08, 0x08, 0x002), nullptr);
    // The project's 0x2 presses no button, so this click leaves 0x1B20 as the only one pressed.
    ASSERT_TRUE(Click(0x1B20));
    {
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(0x1508));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    EXPECT_EQ(mProject->Category(), 0x7u);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeImportProject);

    // A pressed button that is disabled still counts.
    ASSERT_NE(EnterWith(0x01, 0x08, 0x008), nullptr);
    // Age 0x01 enables only 0x1B20, 0x1B23 and 0x1B24, yet bit 0x8 has pressed 0x1B22. With 0x1B24
    // clicked as well, Continue writes 0x8 + 0x40 = 0x48.
    EXPECT_TRUE(Button(0x1B22)->IsOn());
    ASSERT_TRUE(Click(0x1B24));
    {
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(0x1508));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    EXPECT_EQ(mProject->Category(), 0x48u);

    // All released: the message, and the category and description stay.
    ASSERT_NE(EnterWith(0x08, 0x08, 0x011), nullptr);
    const eUIModes before = controller->RequestedMode();
    // Category 0x11 is 0x1 + 0x10, so these two clicks release the two buttons that started
    // pressed.
    ASSERT_TRUE(Click(0x1B20));
    ASSERT_TRUE(Click(0x1B23));
    ASSERT_EQ(Pressed(), std::vector<uint32_t>{});
    auto* description = dynamic_cast<cIVXWinTextEdit*>(Control(0x1504));
    // The typed text differs from the project's, so the check below shows that the refusal comes
    // before the description is stored. The 5 is the length of the text.
    description->SetText("Typed", 5, false);
    DialogRecorder dialogs(kMessageOK);
    ASSERT_TRUE(Press(0x1508));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{Localized(8, 14)});
    EXPECT_EQ(mProject->Category(), 0x11u);
    EXPECT_STREQ(mProject->ToolTipText(), "Before");
    EXPECT_EQ(controller->RequestedMode(), before);
    EXPECT_NE(Preview(), nullptr);
}

TEST_F(PreviewClothingTest, TheThumbnailAsksTheControllerForThePictureOfTheMasksSize) {
    cJQUIPreviewClothingPrj* screen = EnterWith(0x08, 0x08, 0x010);
    ASSERT_NE(screen, nullptr);
    nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
    ASSERT_NE(preview, nullptr);
    struct Case {
        int32_t width;
        int32_t height;
        uint16_t size;
    };
    // The larger side of the mask decides and the picture is square: 100 x 40 and 40 x 100 both
    // ask for 256, while 99 x 99 asks for 128.
    for (const Case& c : {Case{100, 40, 256}, Case{40, 100, 256}, Case{99, 99, 128}, Case{256, 256, 256}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Control(cJQUIPreviewClothingPrj::kMaskID)->SetSize(c.width, c.height);
        // Entering the screen and the earlier cases have left requests here; clearing them lets
        // the count below stand for this one update.
        controller->imageRequests.clear();
        screen->UpdatePreview();
        ASSERT_EQ(controller->imageRequests.size(), 1u);
        const cJQImageGenData& request = controller->imageRequests[0];
        EXPECT_EQ(request.width, c.size);
        EXPECT_EQ(request.height, c.size);
        EXPECT_EQ(request.cameraSetting, 2);
        EXPECT_EQ(request.imageKind, 1);
        EXPECT_EQ(request.itemKey, mProject->ImportKey());
        // Age and gender come from the preview character, whereas the category and the outfit part
        // come from the project.
        EXPECT_EQ(request.age, preview->Age());
        EXPECT_EQ(request.gender, preview->Gender());
        EXPECT_EQ(request.categoryFlags, 0x010u);
        EXPECT_EQ(request.outfitPart, 0x08);
        EXPECT_EQ(request.imageKey, cVXPersistResourceKey());
    }
    // Without a preview character there is nothing to ask for: the thumbnail stays as it is.
    const cKJAutoRefCount<cIVXBuffer> shown = ImageOf(cJQUIPreviewClothingPrj::kThumbnailID);
    // Merging with null clears the preview character, which the next line confirms before the
    // update is tried.
    controller->MergeWithPreviewKivo(nullptr);
    ASSERT_EQ(controller->GetPreviewKivo(), nullptr);
    controller->imageRequests.clear();
    screen->UpdatePreview();
    EXPECT_TRUE(controller->imageRequests.empty());
    // The pointers are compared, not the pixels: the window must still hold the very same buffer.
    EXPECT_EQ(static_cast<cIVXBuffer*>(ImageOf(cJQUIPreviewClothingPrj::kThumbnailID)),
              static_cast<cIVXBuffer*>(shown));
    // The camera of the picture follows the outfit.
    struct Outfit {
        uint32_t outfit;
        uint8_t camera;
    };
    // 0x04, 0x10 and 0x08 each have a camera of their own. The combination 0x0C, which is 0x08 +
    // 0x04, matches none of them and gets 3, as 0x02 does.
    for (const Outfit& o :
         {Outfit{0x04, 0}, Outfit{0x10, 1}, Outfit{0x08, 2}, Outfit{0x02, 3}, Outfit{0x0C, 3}}) {
        SCOPED_TRACE(o.outfit);
        mProject->SetOutfit(o.outfit);
        EXPECT_EQ(cJQUIPreviewClothingPrj::ImageRequest(*mProject, 100, 8, 1).cameraSetting, o.camera);
    }
}

TEST_F(PreviewClothingTest, ImportBringsTheEditedFilesInAndShowsTheMaskedPicture) {
    const cKJAutoRefCount<cIJQProject> project = ExportedProject("Tee");
    ASSERT_NE(project, nullptr);
    cJQUIPreviewClothingPrj* screen = dynamic_cast<cJQUIPreviewClothingPrj*>(Screen());
    ASSERT_NE(screen, nullptr) << "the export did not go on to the clothing preview";
    const cKJAutoRefCount<cIVXBuffer> before = ImageOf(cJQUIPreviewClothingPrj::kThumbnailID);
    // A fatal failure inside a helper only returns from that helper, so the wrapper is needed to
    // end the test here as well.
    ASSERT_NO_FATAL_FAILURE(EditFolder(ProjectsFolder() + "Tee/"));
    auto* skin = dynamic_cast<cJQProjectSkin*>(static_cast<cIJQProject*>(project));
    ASSERT_NE(skin, nullptr);
    {
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kImportButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    // Done inside the one command: the imported skin is there without a paint or a tick.
    EXPECT_NE(skin->ImportKey().instance, 0u);
    EXPECT_TRUE(std::filesystem::exists(ProjectsFolder() + "Tee/Tee.package"));
    // The thumbnail is the controller's picture of the imported skin, brought to the mask's size and masked.
    ASSERT_FALSE(controller->imageRequests.empty());
    // The last request is the one made after the import; earlier ones date from entering the
    // preview.
    const cJQImageGenData& request = controller->imageRequests.back();
    EXPECT_EQ(request.itemKey, skin->ImportKey());
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> imported;
    EXPECT_TRUE(KJ::RM()->GetResource(skin->ImportKey(), nQVMKRCore::cIQVSkinEntry::kIID,
                                      imported.AsPPVoidParam(), 0, nullptr));
    const cKJAutoRefCount<cIVXBuffer> after = ImageOf(cJQUIPreviewClothingPrj::kThumbnailID);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(static_cast<cIVXBuffer*>(after), static_cast<cIVXBuffer*>(before));
    const tPixels mask = PixelsOf(ImageOf(cJQUIPreviewClothingPrj::kMaskID));
    EXPECT_GT(ExpectZeroWhereMaskIsClear(PixelsOf(after), mask), 0u);
    // The picture is the dressed character the controller rendered, not an empty one.
    ExpectCharacterDrawn(PixelsOf(after), mask);
}

TEST_F(PreviewClothingTest, AProjectWhoseFolderIsGoneTellsSoOnce) {
    const cKJAutoRefCount<cIJQProject> project = ExportedProject("Gone");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(dynamic_cast<cJQUIPreviewClothingPrj*>(Screen()), nullptr);
    // The folder is removed only after the export has reached the preview, so it is the import
    // that finds it missing.
    std::filesystem::remove_all(ProjectsFolder() + "Gone");
    DialogRecorder dialogs(kMessageOK);
    ASSERT_TRUE(Press(cJQUIPreviewPrj::kImportButtonID));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{Localized(8, 10)});
}

} // namespace
} // namespace nPendra::screenstest
