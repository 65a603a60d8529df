/*
 * Compares two rendered pictures with stored PNG files: the grid with six characters and the name
 * dialog. Each test saves its characters, opens the screen, captures one window by its id and
 * passes the picture to ExpectNearPicture. With VX_WRITE_REFERENCE_PICTURES set to "1" that
 * function writes the reference instead of comparing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/screens/JQConfirmationDialog.h"
#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTestData.h"

namespace nPendra::screenstest {
namespace {

// Rendered thumbnails may differ in a few edge pixels between drivers: at most 1 % of the pixels may
// differ by more than a small step per channel.
void ExpectNearPicture(const vx::testing::BackBufferPicture& picture, const std::string& name) {
    const std::string reference = vx::testing::DataPath("refs/" + name + ".png");
    const char* write = std::getenv("VX_WRITE_REFERENCE_PICTURES");
    if (write != nullptr && std::string(write) == "1") {
        EXPECT_TRUE(vx::testing::WritePicturePNG(reference, picture)) << reference;
        return;
    }
    const vx::testing::BackBufferPicture expected = vx::testing::ReadPicturePNG(reference);
    ASSERT_FALSE(expected.pixels.empty()) << "no reference picture " << reference;
    // The sizes have to match before the loop, which uses one index for both pixel arrays.
    ASSERT_EQ(expected.width, picture.width) << name;
    ASSERT_EQ(expected.height, picture.height) << name;
    constexpr int kStep = 8;
    size_t differing = 0;
    for (size_t index = 0; index < picture.pixels.size(); ++index) {
        // Compares the three low bytes of a pixel and ignores the top one. The break counts a
        // pixel once, however many of its channels differ.
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((picture.pixels[index] >> shift) & 0xFF);
            const int b = int((expected.pixels[index] >> shift) & 0xFF);
            if (std::abs(a - b) > kStep) {
                ++differing;
                break;
            }
        }
    }
    // Whole-number form of the 1 % limit: of 10000 pixels, 100 may differ and 101 fail. The
    // rendered picture is then written beside the test binary for comparison.
    if (differing * 100 > picture.pixels.size()) {
        vx::testing::WritePicturePNG(std::string(vx::testing::TestBinaryPath()) + "." + name + ".actual.png",
                                     picture);
    }
    EXPECT_LE(differing * 100, picture.pixels.size())
        << name << ": " << differing << " of " << picture.pixels.size() << " pixels differ";
}

TEST_F(PackageKivoTest, PictureOfSixCharacters) {
    SaveMany(6);
    ForgetBinCache();
    Package* screen = EnterPackage();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Characters().size(), 6u);
    PaintThumbnails(screen);
    Paint(2);
    const vx::testing::BackBufferPicture picture = Picture(Package::kGridID);
    ASSERT_GT(picture.width, 0u);
    ExpectNearPicture(picture, "package_six_characters");
}

TEST_F(PackageKivoTest, PictureOfTheNameDialog) {
    SaveMany(1);
    ForgetBinCache();
    ASSERT_NE(EnterPackage(), nullptr);
    vx::testing::BackBufferPicture picture;
    // The picture is taken inside the answer, while the dialog is still open; afterwards it is
    // cancelled.
    const auto dialogs = PackageAnswering({tAnswer{
        DialogAnswers::kCancel, [&](cIVXWin*) { picture = Picture(cConfirmationDialog::kDialogWindowID); }}});
    EXPECT_EQ(dialogs->unexpected, 0u);
    ASSERT_GT(picture.width, 0u);
    ExpectNearPicture(picture, "package_name_dialog");
}

} // namespace
} // namespace nPendra::screenstest
