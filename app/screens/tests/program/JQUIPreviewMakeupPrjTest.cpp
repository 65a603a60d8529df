#include "app/screens/previews/JQUIPreviewMakeupPrj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "restypes/VXPersistBufferResource.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kMessageOK = cConfirmationDialog::kYesOKButtonID;
constexpr uint32_t kMakeupKind = 0xCCAE1B63;
// The sample's make-up C-60: adult female (60), adult male (61) and elder female (62), one family.
constexpr uint32_t kAdultFemaleMakeup = 60;
// The panel's buttons, first row first: gender flag 1 then gender flag 2 of each row.
constexpr uint32_t kPanelIDs[] = {0x1D10, 0x1D20, 0x1D11, 0x1D21, 0x1D12, 0x1D22,
                                  0x1D13, 0x1D23, 0x1D14, 0x1D24, 0x1D15, 0x1D25};

class PreviewMakeupTest : public PreviewHost {
protected:
    // The make-up preview of a project started, as the make-up picker starts it, from catalog entry
    // `item`.
    cJQUIPreviewMakeupPrj* EnterWith(uint32_t item) {
        mProject = OverlayProject(item, kMakeupKind);
        if (mProject != nullptr) {
            mProject->SetName("Rouge");
            mProject->SetSwatchKey(
                cVXPersistResourceKey(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, item, 0));
        }
        if (mProject == nullptr) {
            return nullptr;
        }
        return dynamic_cast<cJQUIPreviewMakeupPrj*>(EnterPreview(
            static_cast<cJQProjectTextureOverlay*>(mProject), cIJQUIController::kUIModePreviewMakeup));
    }
    std::vector<uint32_t> Pressed() {
        std::vector<uint32_t> out;
        for (uint32_t id : kPanelIDs) {
            if (dynamic_cast<cIVXWinBtn*>(Control(id))->IsOn()) {
                out.push_back(id);
            }
        }
        return out;
    }
    std::vector<uint32_t> Masks() {
        return {mProject->ToddlerGender(), mProject->ChildGender(), mProject->TeenGender(),
                mProject->AdultGender(), mProject->ElderGender()};
    }

    cKJAutoRefCount<cJQProjectTextureOverlay> mProject;
};

TEST_F(PreviewMakeupTest, ThePanelStartsFromWhatTheFamilyCoversAndContinueWritesOneMaskPerAge) {
    ASSERT_NE(EnterWith(kAdultFemaleMakeup), nullptr) << "the sample's make-up C-60 is not in the catalog";
    EXPECT_TRUE(Control(cJQUIPreviewMakeupPrj::kGroupID)->IsVisible());
    EXPECT_TRUE(Control(cJQUIPreviewMakeupPrj::kAgeGenderGroupID)->IsVisible());
    // The whole family, not only the template: adult female and male, elder female; the first row is
    // never offered.
    EXPECT_EQ(Pressed(), (std::vector<uint32_t>{0x1D14, 0x1D24, 0x1D15}));
    EXPECT_FALSE(Control(0x1D10)->IsEnabled());
    EXPECT_FALSE(Control(0x1D20)->IsEnabled());
    EXPECT_TRUE(Control(0x1D11)->IsEnabled());

    // Masks written before are not read back: a second visit starts from the catalog again.
    ASSERT_TRUE(Click(0x1D24));
    ASSERT_TRUE(Click(0x1D12));
    {
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kContinueButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    EXPECT_EQ(Masks(), (std::vector<uint32_t>{0, 1, 0, 1, 1}));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeImportProject);

    // Every button released: the message, nothing written, no mode, the screen stays.
    ASSERT_NE(EnterWith(kAdultFemaleMakeup), nullptr);
    mProject->SetToddlerGender(3);
    const std::vector<uint32_t> masks = Masks();
    const eUIModes before = controller->RequestedMode();
    for (uint32_t id : {0x1D14u, 0x1D24u, 0x1D15u}) {
        ASSERT_TRUE(Click(id));
    }
    ASSERT_EQ(Pressed(), std::vector<uint32_t>{});
    DialogRecorder dialogs(kMessageOK);
    ASSERT_TRUE(Press(cJQUIPreviewPrj::kContinueButtonID));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{Localized(8, 13)});
    EXPECT_EQ(Masks(), masks);
    EXPECT_EQ(controller->RequestedMode(), before);
    EXPECT_NE(Preview(), nullptr);
}

// The swatch the project's import stored, as the persistence system loads it.
tPixels ImportedSwatch(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIVXPersistBufferResource> swatch;
    cKJAutoRefCount<cIVXBuffer> image;
    if (QV::PersistSystem()->GetResource(key, cIVXPersistBufferResource::kIID, swatch.AsPPVoidParam(), 0,
                                         nullptr) &&
        swatch != nullptr) {
        swatch->GetBuffer(cIVXBuffer::kIID, image.AsPPVoidParam());
    }
    return PixelsOf(image);
}

TEST_F(PreviewMakeupTest, TheThumbnailKeepsTheScriptsPictureUntilASwatchIsImportedThenTakesTheMasksSize) {
    ASSERT_NE(EnterWith(kAdultFemaleMakeup), nullptr);
    const tPixels mask = PixelsOf(ImageOf(cJQUIPreviewMakeupPrj::kMaskID));
    ASSERT_GT(mask.width, 0u) << "the mask shows no picture";
    ASSERT_NE(mask.width, mask.height) << "a square mask cannot show a stretch";
    const tPixels script = PixelsOf(ImageOf(cJQUIPreviewMakeupPrj::kThumbnailID));
    ASSERT_GT(script.width, 0u) << "the thumbnail shows no picture";
    EXPECT_EQ(mProject->ImportSwatchKey().instance, 0u);
    Preview()->UpdatePreview();
    EXPECT_EQ(PixelsOf(ImageOf(cJQUIPreviewMakeupPrj::kThumbnailID)).argb, script.argb);

    // The edited swatch is made tall and narrow: the thumbnail is stretched to the wide mask all the same.
    ASSERT_NE(ExportedProject(static_cast<cJQProjectTextureOverlay*>(mProject), "Rouge"), nullptr);
    ASSERT_NE(dynamic_cast<cJQUIPreviewMakeupPrj*>(Screen()), nullptr);
    const std::string folder = ProjectsFolder() + "Rouge/";
    EditFolder(folder);
    std::string output;
    ASSERT_EQ(Run("convert-im6.q16 '" + folder + "swatch.bmp' -resize '40x100!' -type truecolor BMP3:'" +
                      folder + "swatch.bmp'",
                  output),
              0)
        << output;
    {
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kImportButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    const tPixels swatch = ImportedSwatch(mProject->ImportSwatchKey());
    ASSERT_EQ(swatch.width, 40u);
    ASSERT_EQ(swatch.height, 100u);
    const tPixels thumbnail = PixelsOf(ImageOf(cJQUIPreviewMakeupPrj::kThumbnailID));
    EXPECT_EQ(thumbnail.width, mask.width);
    EXPECT_EQ(thumbnail.height, mask.height);
    EXPECT_NE(thumbnail.argb, script.argb);
    EXPECT_GT(ExpectZeroWhereMaskIsClear(thumbnail, mask), 0u);
    // Stretched over the whole mask: the swatch's lighter top half fills the thumbnail's top half, its
    // own colour the bottom one (within what resampling blends).
    const auto at = [](const tPixels& picture, uint32_t x, uint32_t y) {
        return picture.argb[size_t(y) * picture.width + x];
    };
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(near(at(thumbnail, mask.width / 2, mask.height / 4), at(swatch, 20, 25)));
    EXPECT_TRUE(near(at(thumbnail, mask.width / 2, mask.height * 3 / 4), at(swatch, 20, 75)));
    EXPECT_FALSE(near(at(swatch, 20, 25), at(swatch, 20, 75)));
}

} // namespace
} // namespace nPendra::screenstest
