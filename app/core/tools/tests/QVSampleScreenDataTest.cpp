/*
 * Compares generated pictures with what is stored on disk. The first test checks the two button
 * drawings against the files in the source tree, and can rewrite those files on request. The
 * second lets WriteUIData build a package in a temporary folder, opens it and checks the picture
 * records through their bitmap headers, sizes and contents. Both read header fields with Word,
 * which takes four bytes in little-endian order.
 */
#include "app/core/tools/QVSampleScreenData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"

// The screens' pictures: the upload dialog's in the UI-text package, and the two answer buttons of the
// program's resources folder, which are this generator's drawing committed as files.
namespace {

using namespace nQVSampleGame::nUIData;

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Gives 0 when fewer than four bytes remain at the offset, so a short or missing picture fails the
// comparison instead of being read past its end.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    return at + 4 <= bytes.size() ? uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                                        uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24
                                  : 0;
}

TEST(QVSampleScreenData, TheProgramsButtonPicturesAreTheGeneratorsDrawing) {
    // The source tree's, found from the test's data folder.
    std::filesystem::path root = vx::testing::TestDataDir();
    // Climbs one parent at a time until the resources folder appears. The root_path test ends the
    // climb at the top, where parent_path would return the same path for ever.
    while (!root.empty() && root != root.root_path() &&
           !std::filesystem::exists(root / "shell/program/Resources")) {
        root = root.parent_path();
    }
    const std::string folder = (root / "shell/program/Resources").string() + "/";
    struct Case {
        const char* file;
        std::vector<uint8_t> drawn;
    };
    for (const Case& c :
         {Case{kDotMacButtonFile, DotMacButtonPicture()}, Case{kWebSiteButtonFile, WebSiteButtonPicture()}}) {
        SCOPED_TRACE(c.file);
        if (const char* write = std::getenv("VX_WRITE_PROGRAM_PICTURES");
            write != nullptr && std::string(write) == "1") {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the comparison below reads it back.
            std::ofstream(folder + c.file, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(c.drawn.data()), std::streamsize(c.drawn.size()));
        }
        // In a bitmap header the width is at byte 18 and the height at byte 22.
        EXPECT_EQ(Word(c.drawn, 18), kButtonStateWidth * 4) << "four state images side by side";
        EXPECT_EQ(Word(c.drawn, 22), kButtonStateHeight);
        EXPECT_TRUE(Bytes(folder + c.file) == c.drawn)
            << "run with VX_WRITE_PROGRAM_PICTURES=1 after a change";
    }
    EXPECT_FALSE(DotMacButtonPicture() == WebSiteButtonPicture());
}

TEST(QVSampleScreenData, TheUITextPackageHoldsTheFramesAndTheAnimation) {
    vx::testing::TempDir folder;
    const nQVSampleGame::tLayout layout = nQVSampleGame::MakeLayout(folder / "Game", folder / "Documents");
    ASSERT_TRUE(nQVSampleGame::WriteUIData(layout));
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString((layout.gameDataDir + kUITextPackage).c_str())));
    ASSERT_TRUE(package->Open(true, false));
    // A missing record and a failed read both come back empty.
    const auto Record = [&](uint32_t instance) {
        const cVXPersistResourceKey key(kImageType, kImageGroup, instance);
        std::vector<uint8_t> bytes(package->TestForRecord(key) ? package->GetRecordSize(key) : 0);
        uint32_t size = uint32_t(bytes.size());
        if (size > 0 && !package->ReadRecord(key, bytes.data(), size)) {
            bytes.clear();
        }
        return bytes;
    };
    struct Case {
        uint32_t instance;
        uint32_t width;
        uint32_t height;
    };
    std::vector<Case> cases{{kTallFrameImage, 168, 294}, {kSquareFrameImage, 210, 210}};
    for (uint32_t frame = 0; frame < kBusyAnimationFrames; ++frame) {
        cases.push_back({kBusyAnimationFirstImage + frame, kBusyAnimationSize, kBusyAnimationSize});
    }
    // Whole pictures are the set's elements, so two equal ones collapse into one and the final
    // count falls short of the cases.
    std::set<std::vector<uint8_t>> frames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        const std::vector<uint8_t> bytes = Record(c.instance);
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(Word(bytes, 18), c.width);
        EXPECT_EQ(Word(bytes, 22), c.height);
        // Rows take three bytes a pixel, rounded up to a multiple of four, after a 54-byte header.
        // A width of 210 gives 630, padded to 632, so 210 rows make 132720 + 54 = 132774 bytes.
        EXPECT_EQ(bytes.size(), 54u + ((c.width * 3u + 3u) & ~3u) * c.height);
        frames.insert(bytes);
    }
    EXPECT_EQ(frames.size(), cases.size()) << "every animation frame differs";
    EXPECT_TRUE(Record(kBusyAnimationFirstImage + kBusyAnimationFrames).empty()) << "31 frames, no more";
    package->Close();
}

} // namespace
