/*
 * Writes the UI package into a temporary installation, reopens the file and compares it with
 * freshly generated scripts and pictures. The component object is started once for the suite,
 * while each test gets its own home folder and layout. Records reads a package back in table
 * order, so its entries line up with the rows and the generated texts. Small hand-made builders
 * drive the refusal cases, and the last tests compare the scripts with seed files on disk and run
 * the sample game program as a separate process.
 */
#include "ui/scripts/tools/QVSampleUIPackage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinText.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"
#include "ui/scripts/tools/tests/QVSampleUIPackageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using nQVSampleGame::nUIScripts::cUIScriptBuilder;

// The generator on the component object alone, as vx_sample_game runs it.
class QVSampleUIPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(vx::uipackagetest::StartComponents()); }

    // The records of a package file, by key.
    static std::vector<std::pair<cVXPersistResourceKey, std::string>> Records(const std::string& path) {
        // A package that does not open gives an empty list and a row without a record is skipped,
        // so a caller must compare the size with the table before it pairs records with rows by
        // index.
        std::vector<std::pair<cVXPersistResourceKey, std::string>> records;
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(path.c_str()));
        if (!package->Open(true, false)) {
            return records;
        }
        for (const nQVSampleGame::tUIPackageScript& row : nQVSampleGame::UIPackageScripts()) {
            const cVXPersistResourceKey key(nQVSampleGame::kUIScriptType, row.group, row.instance, 0);
            if (!package->TestForRecord(key)) {
                continue;
            }
            uint32_t size = package->GetRecordSize(key);
            std::string text(size, '\0');
            package->ReadRecord(key, text.data(), size);
            text.resize(size);
            records.emplace_back(key, text);
        }
        package->Close();
        return records;
    }

    // Must stay declared before mLayout: members are initialised in declaration order and the
    // initialiser of mLayout calls mHome.Path().
    vx::testing::TempHome mHome;
    nQVSampleGame::tLayout mLayout =
        nQVSampleGame::MakeLayout(mHome.Path() + "/Game", mHome.Path() + "/Documents");
};

// Joins whole seconds and nanoseconds into one number: 1 s and 500000000 ns give 1.5. Only the
// difference of two calls on the same thread means anything, and work done by other threads is not
// counted.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST_F(QVSampleUIPackage, WritesEveryRowOfTheTableUnderItsKey) {
    std::vector<std::string> texts;
    ASSERT_TRUE(nQVSampleGame::GenerateUIScripts(texts));
    ASSERT_TRUE(nQVSampleGame::WriteUIPackage(mLayout));
    // Folder and file name are joined without a separator, so the strings of the layout have to
    // bring their own slashes.
    const std::string path = mLayout.resDir + nQVSampleGame::kUIPackageFile;
    EXPECT_EQ(path, mLayout.gameDataDir + "Res/Text/eMKR.package");
    const auto records = Records(path);
    const auto rows = nQVSampleGame::UIPackageScripts();
    // Both sizes are fatal checks because the loop below uses one index for rows, records and
    // texts.
    ASSERT_EQ(records.size(), rows.size());
    ASSERT_EQ(texts.size(), rows.size());
    std::set<std::pair<uint32_t, uint32_t>> keys;
    for (size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        // The record count cannot show a repeated key, since Records would find the same record
        // for both rows. An instance may appear again under another group, as the frame does, so
        // the pair is what must be unique.
        EXPECT_TRUE(keys.insert({rows[index].group, rows[index].instance}).second) << "a key given twice";
        EXPECT_EQ(records[index].second, texts[index]);
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a test of the prefix.
        EXPECT_EQ(records[index].second.rfind("<LEGACY clsid=", 0), 0u);
    }
    // The frame in its two screen-size variants beside the default.
    for (uint32_t group : {nQVSampleGame::kUIScriptGroup, nQVSampleGame::kUIScriptGroup800x600,
                           nQVSampleGame::kUIScriptGroup1024x768}) {
        EXPECT_EQ(keys.count({group, nQVSampleGame::kFrameScript}), 1u) << std::hex << group;
    }
    EXPECT_FALSE(fs::exists(path + ".partial"));
}

TEST_F(QVSampleUIPackage, ThePicturesAreInThePackageWhichStaysSmallAndQuick) {
    // Every window test writes this package, so it must stay quick; the thread's processor time is measured,
    // which a machine busy with other tests does not stretch as it does the wall clock.
    const double start = ThreadSeconds();
    ASSERT_TRUE(nQVSampleGame::WriteUIPackage(mLayout));
    EXPECT_LT(ThreadSeconds() - start, 2.0);
    const std::string path = mLayout.resDir + nQVSampleGame::kUIPackageFile;
    // The limit is 1048576 bytes, one mebibyte.
    EXPECT_LE(fs::file_size(path), 1u << 20);
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString(path.c_str()));
    ASSERT_TRUE(package->Open(true, false));
    // Without this check an empty picture table would let the loop below pass without comparing
    // anything.
    ASSERT_FALSE(nQVSampleGame::UIPackagePictures().empty());
    for (const nQVSampleGame::tUIPackagePicture& picture : nQVSampleGame::UIPackagePictures()) {
        SCOPED_TRACE(picture.instance);
        const cVXPersistResourceKey key(nQVSampleGame::kUIPictureType, picture.group, picture.instance, 0);
        ASSERT_TRUE(package->TestForRecord(key));
        const std::string expected = nQVSampleGame::UIPackagePictureFile(picture);
        // The size is settled first, because the buffer for the read is sized from the expected
        // bytes and not from the record.
        ASSERT_EQ(package->GetRecordSize(key), expected.size());
        uint32_t size = uint32_t(expected.size());
        std::string stored(size, '\0');
        package->ReadRecord(key, stored.data(), size);
        EXPECT_EQ(stored, expected);
        // The screens' pictures are masks: white inside, black in their corners.
        if (picture.group == nQVSampleGame::kUIPictureGroup) {
            // The middle is found by integer division, so a 33 x 21 picture is sampled at (16,
            // 10).
            EXPECT_EQ(picture.draw(picture.width / 2, picture.height / 2, picture.width, picture.height),
                      0xFFFFFFu);
            EXPECT_EQ(picture.draw(0, 0, picture.width, picture.height), 0u);
        }
    }
    package->Close();
}

// A text that tells the bound of its own area: a script of it cannot rebuild the same window, since the
// reader fits a button with "autosize" to its caption.
bool BuildShrinkingButton(cUIScriptBuilder& builder) {
    // The area is far larger than a four-letter caption needs, so the size the reader fits cannot
    // happen to be the same as the one written.
    cIVXWin* window = builder.Add(nullptr, cVXWinBtn::kCLSID, 7, {0, 0, 300, 200});
    auto* button = cUIScriptBuilder::As<cIVXWinBtn>(window);
    if (button == nullptr) {
        return false;
    }
    button->SetCaption(cKJString("Fits"));
    button->SetBtnFlag(cIVXWinBtn::kBtnFlagShowCaption | cIVXWinBtn::kBtnFlagAutoSize, true);
    return true;
}

// Stands for a builder that gives up: it adds no window and reports failure.
bool BuildNothing(cUIScriptBuilder&) {
    return false;
}

// The caption holds a quote, an ampersand and angle brackets, which would break the tag if they
// were written as they stand.
bool BuildText(cUIScriptBuilder& builder) {
    cIVXWin* window = builder.Add(nullptr, cVXWinText::kCLSID, 9, {0, 0, 60, 20});
    return window != nullptr && window->SetCaption(cKJString("a \"quoted\" & <bracketed> text"));
}

TEST_F(QVSampleUIPackage, RefusesAScriptThatDoesNotReadBackAndWritesNothing) {
    const std::string path = mHome.Path() + "/ui.package";
    struct Case {
        const char* name;
        std::vector<nQVSampleGame::tUIPackageScript> rows;
        bool written;
    };
    // The second case puts a good row before the bad one, which shows that one refused script
    // holds back the whole package and not just its own record.
    const Case kCases[] = {
        {"a caption with entities reads back", {{1, 2, &BuildText}}, true},
        {"a button that the reader resizes", {{1, 2, &BuildText}, {3, 2, &BuildShrinkingButton}}, false},
        {"a builder that fails", {{4, 2, &BuildNothing}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts each case without a file, so what exists afterwards comes from that case.
        // Removing a path that is not there is no error.
        fs::remove(path);
        EXPECT_EQ(nQVSampleGame::nUIScripts::WriteScriptPackage(path, c.rows), c.written);
        EXPECT_EQ(fs::exists(path), c.written);
        EXPECT_FALSE(fs::exists(path + ".partial"));
    }
    // A refused table leaves a package already there as it was.
    ASSERT_TRUE(nQVSampleGame::nUIScripts::WriteScriptPackage(path, kCases[0].rows));
    // The file now holds the one row of the first case; the refused table has two, so the size
    // serves as the sign that nothing was replaced.
    const auto before = fs::file_size(path);
    EXPECT_FALSE(nQVSampleGame::nUIScripts::WriteScriptPackage(path, kCases[1].rows));
    EXPECT_EQ(fs::file_size(path), before);
}

// Every script of the package is a seed of the UI-script fuzz target. With VX_WRITE_FUZZ_SEEDS=1 in the
// environment the seeds are written from the generator instead (for review before they are committed).
TEST_F(QVSampleUIPackage, EveryScriptOfThePackageIsAFuzzSeed) {
    // Named from the test data folder lexically, as a checkout need not have it.
    const fs::path seeds =
        fs::path(vx::testing::DataPath("../../../../../fuzz/seeds/uiscript_fuzz")).lexically_normal();
    ASSERT_TRUE(fs::is_directory(seeds)) << seeds;
    std::vector<std::string> texts;
    ASSERT_TRUE(nQVSampleGame::GenerateUIScripts(texts));
    const auto rows = nQVSampleGame::UIPackageScripts();
    // Presence is tested and not the value, so VX_WRITE_FUZZ_SEEDS=0 writes the seeds as well.
    const bool write = std::getenv("VX_WRITE_FUZZ_SEEDS") != nullptr;
    for (size_t index = 0; index < rows.size(); ++index) {
        char name[64];
        // The instance comes before the group, each as eight hex digits: instance 0x12 of group
        // 0x34 gives ui_package_00000012_00000034.
        std::snprintf(name, sizeof name, "ui_package_%08x_%08x", rows[index].instance, rows[index].group);
        SCOPED_TRACE(name);
        if (write) {
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before it is opened for reading below.
            std::ofstream(seeds / name, std::ios::binary) << texts[index];
        }
        // A seed that is missing reads as an empty string and so fails the comparison under its
        // own name.
        std::ifstream file(seeds / name, std::ios::binary);
        const std::string seed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(seed, texts[index]) << "the seed differs from the package's script";
    }
}

// vx_sample_game writes the package unless told not to.
TEST_F(QVSampleUIPackage, TheSampleGameProgramWritesThePackageUnlessLeftOut) {
    const std::string program = (fs::path(vx::testing::TestBinaryPath()).parent_path() /
                                 "../../../family/common/tools/vx_sample_game")
                                    .lexically_normal();
    ASSERT_TRUE(fs::exists(program)) << program;
    struct Case {
        const char* option;
        bool written;
    };
    for (const Case& c : {Case{"", true}, Case{"--no-ui-package", false}}) {
        SCOPED_TRACE(c.option);
        // The flag becomes 1 or 0 in the folder name, so the runs use run1 and run0 and the first
        // one's package cannot be mistaken for the second one's.
        const std::string home = mHome.Path() + "/run" + std::to_string(c.written);
        // HOME and XDG_CONFIG_HOME point into the temporary folder, which keeps the program away
        // from the user's own settings.
        const std::string command = "env HOME=" + home + " XDG_CONFIG_HOME=" + home + "/config " + program +
                                    " " + home + "/Game --documents " + home + "/Documents " + c.option +
                                    " --registry-domain QVSampleUIPackageTest > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // Built from the same two folders as the command line, so the path is the one the program
        // wrote to.
        const auto layout = nQVSampleGame::MakeLayout(home + "/Game", home + "/Documents");
        const std::string path = layout.resDir + nQVSampleGame::kUIPackageFile;
        EXPECT_EQ(fs::exists(path), c.written);
        if (c.written) {
            // Records leaves out rows it cannot find, so an equal count means each row of the
            // table was written.
            EXPECT_EQ(Records(path).size(), nQVSampleGame::UIPackageScripts().size());
        }
    }
}

} // namespace
