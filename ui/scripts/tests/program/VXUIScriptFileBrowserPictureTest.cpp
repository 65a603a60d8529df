#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/VXPictureCheck.h"
#include "ui/scripts/tests/program/VXScriptKindProgram.h"
#include "ui/views/VXWinFileBrowser.h"

namespace {

using vx::testing::WindowProgram;

constexpr int32_t kDialogWidth = 480;
constexpr int32_t kDialogHeight = 240;

class VXUIScriptFileBrowserPicture : public vx::scriptkinds::KindProgramTest {
protected:
    void SetUp() override {
        KindProgramTest::SetUp();
        char pattern[] = "/tmp/vxsfp-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        for (const char* file : {"alpha.txt", "beta.png", "gamma.dat"}) {
            std::ofstream(mRoot + "/" + file) << "x";
        }
    }
    void TearDown() override {
        KindProgramTest::TearDown();
        std::filesystem::remove_all(mRoot);
    }
    std::string Dos() const {
        std::string path = mRoot + "/";
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    std::string mRoot;
};

// A file browser on a folder of three files, dressed by its script: grids, highlight, background, row
// height, columns and the parent entry's label, all of which the browser's Init would otherwise reset.
TEST_F(VXUIScriptFileBrowserPicture, AScriptedBrowserOnAFolderOfThreeFilesPaintsAsReviewed) {
    const std::string script =
        "<LEGACY clsid=0x478D1E6F id=1 area=(0,0,480,240) fillcolor=(36,44,60)><children>"
        "<LEGACY clsid=VXWinFileBrowser id=2 area=(4,2,400,238) defaultpath=\"" +
        Dos() +
        "\" column1data=icon column2data=name column3data=extension extensioncolumnwidth=60 rowheight=22 "
        "linegridenabled=yes linegridcolor=(150,160,190) columngridenabled=yes columngridcolor=(200,120,40) "
        "highlightcolorforeground=(255,255,0) highlightcolorbackground=(150,30,30) backdirtext=\"Up\" "
        "backgroundcolor=(230,236,250) fileextensionforegroundcolor=(20,90,20) outline=no>"
        "</children>";
    auto set = Run(script);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSize(), 2u);
    cIVXWin* dialog = set->GetByIDAsIVXWin(1);
    ASSERT_NE(dialog, nullptr);
    auto* browser = dynamic_cast<cVXWinFileBrowser*>(set->GetByIDAsIVXWin(2));
    ASSERT_NE(browser, nullptr);
    std::vector<std::string> names;
    for (const cVXWinFileBrowser::FileListEntry& entry : browser->FileList()) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Up", "alpha.txt", "beta.png", "gamma.dat"}));
    EXPECT_EQ(browser->GetRowHeight(), 22);

    // The screen is 160 x 120: the dialog is painted a piece at a time, moved so that each piece lies on
    // the screen, and the frames read back make up the picture.
    vx::testing::BackBufferPicture picture;
    picture.width = kDialogWidth;
    picture.height = kDialogHeight;
    picture.pixels.assign(size_t(kDialogWidth) * kDialogHeight, 0);
    for (int32_t top = 0; top < kDialogHeight; top += int32_t(WindowProgram::kHeight)) {
        for (int32_t left = 0; left < kDialogWidth; left += int32_t(WindowProgram::kWidth)) {
            dialog->VXWinMoveTo(-left, -top);
            main->SetBufferToDrawToRecursive();
            const vx::testing::BackBufferPicture frame = sProgram->Frame();
            ASSERT_EQ(frame.width, WindowProgram::kWidth);
            ASSERT_EQ(frame.height, WindowProgram::kHeight);
            for (uint32_t y = 0; y < frame.height; ++y) {
                for (uint32_t x = 0; x < frame.width; ++x) {
                    picture.pixels[size_t(top + int32_t(y)) * kDialogWidth + size_t(left) + x] =
                        frame.At(x, y);
                }
            }
        }
    }
    vx::testing::ExpectPicture(picture, "filebrowser_dialog");
}

} // namespace
