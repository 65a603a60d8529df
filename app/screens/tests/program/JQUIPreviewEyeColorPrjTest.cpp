/*
 * Checks that the eye-colour preview shows a swatch only once one has been imported. A project
 * without exported files must leave the thumbnail without a picture; a second project is exported,
 * its files are edited, and Import is pressed. The thumbnail is then compared with the mask for
 * size and shape, and with the edited swatch file for mean colour.
 */
#include "app/screens/previews/JQUIPreviewEyeColorPrj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/tests/program/JQPreviewTestSupport.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kMessageOK = cConfirmationDialog::kYesOKButtonID;

class PreviewEyeColorTest : public PreviewHost {};

TEST_F(PreviewEyeColorTest, TheThumbnailShowsTheImportedSwatchAtTheMasksSize) {
    // Without an import (no exported files, so the preview set-up's own import brings nothing in) the
    // thumbnail stays as the script made it: without a picture.
    const auto unexported = EyeColorProject();
    ASSERT_NE(unexported, nullptr) << "the sample's item 59 is not in the catalog";
    unexported->SetName("Unexported");
    ASSERT_NE(
        EnterPreview(static_cast<cJQProjectEyeColor*>(unexported), cIJQUIController::kUIModePreviewEyeColor),
        nullptr);
    EXPECT_EQ(unexported->ImportSwatchKey().instance, 0u);
    EXPECT_EQ(static_cast<cIVXBuffer*>(ImageOf(cJQUIPreviewEyeColorPrj::kThumbnailID)), nullptr);
    EXPECT_NE(static_cast<cIVXBuffer*>(ImageOf(cJQUIPreviewEyeColorPrj::kMaskID)), nullptr);

    // A fresh project is used, so that the import key checked after the import cannot come from
    // the one entered above.
    const auto eyes = EyeColorProject();
    const cKJAutoRefCount<cIJQProject> project =
        ExportedProject(static_cast<cJQProjectEyeColor*>(eyes), "Green");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(dynamic_cast<cJQUIPreviewEyeColorPrj*>(Screen()), nullptr)
        << "the export did not go on to the eye-colour preview";
    const std::string folder = ProjectsFolder() + "Green/";
    ASSERT_NO_FATAL_FAILURE(EditFolder(folder));
    {
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kImportButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    EXPECT_NE(eyes->ImportSwatchKey().instance, 0u);
    const tPixels shown = PixelsOf(ImageOf(cJQUIPreviewEyeColorPrj::kThumbnailID));
    const tPixels mask = PixelsOf(ImageOf(cJQUIPreviewEyeColorPrj::kMaskID));
    ASSERT_GT(mask.width, 0u);
    ASSERT_EQ(shown.width, mask.width);
    ASSERT_EQ(shown.height, mask.height);
    EXPECT_GT(ExpectZeroWhereMaskIsClear(shown, mask), 0u);

    // Where the mask is opaque the swatch fills the thumbnail: its mean colour is the edited file's.
    double sums[3] = {0, 0, 0};
    size_t opaque = 0;
    for (size_t i = 0; i < shown.argb.size(); ++i) {
        // Only fully opaque mask pixels are counted, since masking may have changed the colour of
        // the others.
        if ((mask.argb[i] >> 24) == 0xFF) {
            ++opaque;
            for (int channel = 0; channel < 3; ++channel) {
                // The shifts are 16, 8 and 0 for channels 0, 1 and 2, which gives red, green and
                // blue, the order in which the script prints its means.
                sums[channel] += double((shown.argb[i] >> (16 - 8 * channel)) & 0xFF);
            }
        }
    }
    ASSERT_GT(opaque, 0u);
    std::string output;
    ASSERT_EQ(Run("/usr/bin/python3 -c \"import sys; from PIL import Image, ImageStat; "
                  "print(*ImageStat.Stat(Image.open(sys.argv[1]).convert('RGB')).mean)\" '" +
                      folder + "swatch.bmp'",
                  output),
              0)
        << output;
    std::istringstream means(output);
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        double expected = -1;
        means >> expected;
        // Scaling the swatch to the mask's size can move the mean a little, so a difference of 3
        // out of 255 levels is accepted.
        EXPECT_NEAR(sums[channel] / double(opaque), expected, 3.0);
    }
}

} // namespace
} // namespace nPendra::screenstest
