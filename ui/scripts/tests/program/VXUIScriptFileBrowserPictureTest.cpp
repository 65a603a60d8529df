/*
 * Writes three one-byte files into a fresh temporary folder, runs a script that opens a file
 * browser on that folder, and checks the browser's entries and row height before comparing the
 * painted dialog with the stored picture. The fixture sets up the shared program first and the
 * folder second, and the script text is built inside the test because the folder's name is not
 * known earlier. Run and Picture come from the base fixture.
 */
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

constexpr int32_t kDialogWidth = 480;
constexpr int32_t kDialogHeight = 240;

class VXUIScriptFileBrowserPicture : public vx::scriptkinds::KindProgramTest {
protected:
    void SetUp() override {
        KindProgramTest::SetUp();
        // mkdtemp writes the unique name over the six X characters in place, so this has to be a
        // writable array and not a pointer to a literal.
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
    // Gives the folder in the backslash form the script's defaultpath takes, ending in a
    // separator: /tmp/vxsfp-ab12cd becomes \tmp\vxsfp-ab12cd\.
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
    // The parent entry comes first and carries the script's backdirtext as its name; the files
    // follow in alphabetical order.
    EXPECT_EQ(names, (std::vector<std::string>{"Up", "alpha.txt", "beta.png", "gamma.dat"}));
    EXPECT_EQ(browser->GetRowHeight(), 22);
    vx::testing::ExpectPicture(Picture(dialog, kDialogWidth, kDialogHeight), "filebrowser_dialog");
}

} // namespace
