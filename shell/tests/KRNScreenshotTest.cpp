/*
 * Follows pixels on their way to a picture on the desktop: they come from a port or from a
 * registered back buffer reader, are packed into a PICT file and land under the next free number.
 * Files are read back in two ways, by DirectPixels, which unpacks the bytes and sees the alpha,
 * and by ImageMagick as an independent reader. The fixture swaps the process-wide display services
 * and game name for each test, so beeps can be counted and file names are known. Separate tests
 * cover the extension table, the Finder type and the packer.
 */
#include "shell/KRNScreenshot.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/VXHostDisplay.h"
#include "shell/KRNFileTypes.h"
#include "shell/KRNHost.h"
#include "shell/KRNPictWriter.h"
#include "shell/KRNShellState.h"
#include "shell/Win32GDIPort.h"
#include "testing/VXChildProcess.h"
#include "testing/VXCommandOutput.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace {

std::string RunShell(const std::string& command) {
    return vx::testing::RunCommandPumping(command, [] {});
}

TEST(KRNFileTypes, RegisteringUpdatesOrRemovesTheEntryWhateverItsCase) {
    KRN::ClearExtensionTableForTesting();
    EXPECT_EQ(KRN::RegisterFilenameExtension(".png", 0, 0), 0);
    EXPECT_EQ(KRN::RegisterFilenameExtension(".txt", 0x74747874, 0x54455854), 0);
    EXPECT_EQ(KRN::RegisterFilenameExtension(".PNG", 0x3F3F3F3F, 0x504E4766), 0);
    // Three calls leave two entries: the one for .PNG found .png whatever the case and changed its
    // codes in place, so entry 0 keeps the spelling it was first given.
    ASSERT_EQ(KRN::ExtensionTableSize(), 2u);
    EXPECT_EQ(KRN::ExtensionTableEntry(0).extension, ".png");
    uint32_t creator = 1, type = 1;
    EXPECT_EQ(KRN::MapExtensionToCreatorAndType(".Png", &creator, &type), 0);
    EXPECT_EQ(creator, 0x3F3F3F3Fu);
    EXPECT_EQ(type, 0x504E4766u);

    // A failed lookup also sets both outputs to 0, so the codes left by the lookup above cannot be
    // taken for an answer.
    EXPECT_NE(KRN::MapExtensionToCreatorAndType(".gif", &creator, &type), 0);
    EXPECT_EQ(creator, 0u);
    EXPECT_EQ(type, 0u);

    // Both 0 for an existing entry removes it.
    KRN::RegisterFilenameExtension(".TXT", 0, 0);
    ASSERT_EQ(KRN::ExtensionTableSize(), 1u);
    EXPECT_NE(KRN::MapExtensionToCreatorAndType(".txt", &creator, &type), 0);
    KRN::ClearExtensionTableForTesting();
}

TEST(KRNFileTypes, FileTypesGoIntoTheFinderInformation) {
    vx::testing::TempDir dir;
    const std::string path = dir / "shot.pict";
    vx::testing::WriteFileText(path, "x");
    ASSERT_EQ(KRN::SetFileType(path.c_str(), 0x3F3F3F3F, 0x50494354), 0);
    uint8_t information[32] = {};
    ASSERT_EQ(getxattr(path.c_str(), "user.FinderInfo", information, sizeof information), 32);
    // SetFileType takes the creator before the type, but the attribute holds the type first, each
    // as four big-endian characters: 0x50494354 gives P, I, C, T, and 0x3F3F3F3F gives four
    // question marks.
    EXPECT_EQ(std::vector<uint8_t>(information, information + 8),
              (std::vector<uint8_t>{'P', 'I', 'C', 'T', '?', '?', '?', '?'}));
    EXPECT_LT(KRN::SetFileType((dir / "missing").c_str(), 1, 1), 0);
}

// Pixels of a port as ImageMagick reads them from a picture file: "x,y: (r,g,b,a)" per pixel.
std::string PixelsOf(const std::string& path) {
    return RunShell("convert-im6.q16 '" + path + "' -depth 8 txt:- 2>&1");
}

// Reads the direct pixels of a picture file written with one DirectBitsRect of packed component
// planes, as the picture format lays them out: the rows of 0xAARRGGBB words. ImageMagick reads
// the colours but not the alpha plane, so the alpha is checked here.
std::vector<std::vector<uint32_t>> DirectPixels(const std::vector<uint8_t>& file) {
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(file.at(at) << 8 | file.at(at + 1)); };
    std::vector<std::vector<uint32_t>> rows;
    size_t at = 512 + 10 + 4 + 26 + 12; // size and frame, version, header, clip region
    if (u16(at) != 0x009A)
        return rows;
    at += 2 + 4; // opcode, base address
    // The two top bits of the row bytes are flags, not part of the length. The bounds follow as
    // top, left, bottom, right, so the height is the third less the first, the width the fourth
    // less the second.
    const uint32_t rowBytes = u16(at) & 0x3FFF;
    const uint32_t height = u16(at + 6) - u16(at + 2);
    const uint32_t width = u16(at + 8) - u16(at + 4);
    const uint32_t components = u16(at + 30);
    // Past the pixel map's 46 bytes lie the source and destination rectangles and the 2-byte
    // transfer mode; the packed rows start right after.
    at += 46 + 8 + 8 + 2;
    for (uint32_t y = 0; y < height; ++y) {
        // Each row starts with its packed length, in two bytes when the unpacked row is longer
        // than 250 bytes and in one otherwise. A row of two 4-byte pixels has 8 bytes, so one byte
        // is read.
        const uint32_t count = rowBytes > 250 ? u16(at) : file.at(at);
        at += rowBytes > 250 ? 2 : 1;
        std::vector<uint8_t> planes;
        for (const size_t end = at + count; at < end;) {
            // PackBits: a code of 0 or more is followed by that many bytes plus one, taken as they
            // are; a negative code repeats the one byte after it, so 0xFE is -2 and gives 3
            // copies.
            const int8_t code = static_cast<int8_t>(file.at(at++));
            if (code >= 0) {
                planes.insert(planes.end(), file.begin() + at, file.begin() + at + code + 1);
                at += code + 1;
            } else {
                planes.insert(planes.end(), 1 - code, file.at(at++));
            }
        }
        std::vector<uint32_t> row;
        // A row holds its planes one after another: alpha, red, green, blue. With a width of 2 the
        // bytes 4 255 1 70 2 80 3 90 give 0x04010203 and 0xFF46505A. A row that unpacked to the
        // wrong length stays empty and so fails the comparison.
        for (uint32_t x = 0; x < width && planes.size() == width * components; ++x)
            row.push_back(static_cast<uint32_t>(planes[x]) << 24 | planes[width + x] << 16 |
                          planes[2 * width + x] << 8 | planes[3 * width + x]);
        rows.push_back(row);
    }
    return rows;
}

// The first pixel of the second row in memory, which is the top row of the screen in OpenGL's order.
bool TwoByTwoBackBuffer(int32_t width, int32_t height, std::vector<uint8_t>* pixels) {
    if (width != 2 || height != 2)
        return false;
    *pixels = {10, 20, 30, 255, 40, 50, 60, 255,  // bottom row of the screen, read first
               1,  2,  3,  4,   70, 80, 90, 255}; // top row
    return true;
}

class KRNScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        KRN::SetDisplayServices(&mDisplays);
        std::strcpy(mSavedName, KRN::mGameName);
        std::strcpy(KRN::mGameName, "The Kivos 2 Morphery");
    }
    void TearDown() override {
        // The reader and the services are process-wide, while mDisplays goes with the fixture, so
        // leaving it set would let a later test use a destroyed object.
        KRN::SetBackBufferReader(nullptr);
        KRN::SetDisplayServices(nullptr);
        std::strcpy(KRN::mGameName, mSavedName);
    }
    std::string Desktop() const { return mHome.Path() + "/Desktop"; }
    std::string Picture(int number) const {
        return Desktop() + "/The Kivos 2 Morphery Picture " + std::to_string(number) + ".pict";
    }

    vx::testing::TempHome mHome;
    vx::host::NullDisplayServices mDisplays;
    char mSavedName[KRN::kGameNameSize] = {};
};

TEST_F(KRNScreenshot, BackBufferIsTurnedUprightWithItsAlpha) {
    KRN::SetBackBufferReader(&TwoByTwoBackBuffer);
    std::string path;
    ASSERT_TRUE(KRN::ScreenShotToDisk(nullptr, 2, 2, true, &path));
    EXPECT_EQ(path, Picture(1));
    const std::vector<std::vector<uint32_t>> rows = DirectPixels(vx::testing::ReadFileBytes(path));
    const std::vector<std::vector<uint32_t>> expected = {{0x04010203, 0xFF46505A}, {0xFF0A141E, 0xFF28323C}};
    EXPECT_EQ(rows, expected);
    // ImageMagick reads the same colours.
    const std::string pixels = PixelsOf(path);
    EXPECT_NE(pixels.find("0,0: (1,2,3)"), std::string::npos) << pixels;
    EXPECT_NE(pixels.find("1,0: (70,80,90)"), std::string::npos) << pixels;
    EXPECT_NE(pixels.find("0,1: (10,20,30)"), std::string::npos) << pixels;
    EXPECT_NE(pixels.find("1,1: (40,50,60)"), std::string::npos) << pixels;
}

TEST_F(KRNScreenshot, TheNextFreeNumberIsTakenAndTheFileIsAPicture) {
    std::filesystem::create_directories(Desktop());
    vx::testing::WriteFileText(Picture(1), "someone else's");
    std::shared_ptr<KRNPixelPort> port = KRNPixelPort::Make(300, 200, 32);
    ASSERT_NE(port, nullptr);
    for (int32_t y = 0; y < port->height; ++y) {
        for (int32_t x = 0; x < port->width; ++x) {
            // Red follows x, green follows y and blue switches every 50 columns, so a swapped
            // channel or a shifted row shows in the sampled pixels. At 299,199 red is 299 - 256 =
            // 43, and 299 / 50 = 5 is odd, giving blue 255.
            const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 |
                                   static_cast<uint32_t>(y & 0xFF) << 8 | ((x / 50) % 2 ? 0xFFu : 0u);
            std::memcpy(port->Row(y) + x * 4, &pixel, 4);
        }
    }
    std::string path;
    ASSERT_TRUE(KRN::ScreenShotToDisk(port.get(), 0, 0, false, &path));
    EXPECT_EQ(path, Picture(2));
    EXPECT_EQ(vx::testing::ReadFileText(Picture(1)), "someone else's");
    const std::vector<uint8_t> bytes = vx::testing::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 512u + 40u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 512), std::vector<uint8_t>(512, 0));
    // Version 2 with the extended header at 72 dpi.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 522, bytes.begin() + 528),
              (std::vector<uint8_t>{0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 528, bytes.begin() + 540),
              (std::vector<uint8_t>{0xFF, 0xFE, 0, 0, 0x00, 0x48, 0, 0, 0x00, 0x48, 0, 0}));
    EXPECT_EQ(RunShell("identify-im6.q16 -format '%m %w %h' '" + path + "' 2>&1"), "PICT 300 200");
    const std::string pixels = PixelsOf(path);
    EXPECT_NE(pixels.find("60,7: (60,7,255)"), std::string::npos);
    EXPECT_NE(pixels.find("299,199: (43,199,255)"), std::string::npos);
    EXPECT_NE(pixels.find("20,199: (20,199,0)"), std::string::npos);
    EXPECT_EQ(mDisplays.BeepCount(), 0);
}

TEST_F(KRNScreenshot, AFailedWriteRemovesOnlyItsOwnFile) {
    std::filesystem::create_directories(Desktop());
    vx::testing::WriteFileText(Picture(1), "keep");
    const std::string desktop = Desktop();
    // The writes of a large picture fail once the file would pass 600 bytes.
    const int status = vx::testing::RunInChild([] {
        // Ignoring the signal turns a write past the limit into an ordinary error; by default it
        // would kill the process. The limit is set in a child because it would otherwise also hold
        // for the tests that follow.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{600, 600};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        std::shared_ptr<KRNPixelPort> port = KRNPixelPort::Make(64, 64, 32);
        // Bytes that hardly repeat keep the packed picture far above 600 bytes, so the write hits
        // the limit.
        for (size_t i = 0; i < port->pixels.size(); ++i)
            port->pixels[i] = static_cast<uint8_t>(i * 7919 >> 3);
        return KRN::ScreenShotToDisk(port.get(), 0, 0, false) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(vx::testing::FolderNames(desktop),
              std::vector<std::string>{"The Kivos 2 Morphery Picture 1.pict"});
    EXPECT_EQ(vx::testing::ReadFileText(Picture(1)), "keep");
}

TEST_F(KRNScreenshot, WithoutPixelsNothingIsWrittenAndNothingBeeps) {
    EXPECT_TRUE(KRN::ScreenShot(nullptr, 0, 0).empty());
    EXPECT_FALSE(KRN::ScreenShotToDisk(nullptr, 0, 0, true));
    EXPECT_FALSE(std::filesystem::exists(Desktop()) && !vx::testing::FolderNames(Desktop()).empty());
    EXPECT_EQ(mDisplays.BeepCount(), 0);
}

TEST_F(KRNScreenshot, ADesktopThatIsNotAFolderBeeps) {
    std::filesystem::remove_all(Desktop());
    vx::testing::WriteFileText(Desktop(), "a file in the way");
    std::shared_ptr<KRNPixelPort> port = KRNPixelPort::Make(4, 4, 32);
    EXPECT_FALSE(KRN::ScreenShotToDisk(port.get(), 0, 0, false));
    // A failed write beeps once, unlike a shot without pixels, which stays silent.
    EXPECT_EQ(mDisplays.BeepCount(), 1);
    EXPECT_EQ(vx::testing::ReadFileText(Desktop()), "a file in the way");
}

TEST(KRNPictWriter, PackBitsRoundTripsAndRefusesBadSizes) {
    // A small unpacker: the writer's runs and literals must give the bytes back.
    auto unpack = [](const std::vector<uint8_t>& packed) {
        std::vector<uint8_t> out;
        for (size_t at = 0; at < packed.size();) {
            const int8_t count = static_cast<int8_t>(packed[at++]);
            if (count >= 0) {
                out.insert(out.end(), packed.begin() + at, packed.begin() + at + count + 1);
                at += count + 1;
            } else {
                out.insert(out.end(), 1 - count, packed[at++]);
            }
        }
        return out;
    };
    // The inputs are the edges: nothing, a lone byte, runs of two and three, a run of 300 that
    // needs at least three codes as one covers at most 128 bytes, and runs between literals.
    const std::vector<std::vector<uint8_t>> inputs = {
        {}, {7}, {7, 7}, {7, 7, 7}, std::vector<uint8_t>(300, 9), {1, 2, 3, 3, 3, 4, 5, 5, 6},
    };
    for (const auto& input : inputs) {
        std::vector<uint8_t> packed;
        KRN::PackBits(input.data(), input.size(), &packed);
        EXPECT_EQ(unpack(packed), input);
    }
    std::vector<uint8_t> noise(1000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    std::vector<uint8_t> packed;
    KRN::PackBits(noise.data(), noise.size(), &packed);
    EXPECT_EQ(unpack(packed), noise);
    // A literal code covers up to 128 bytes, so 1000 bytes may grow by 1000 / 128 + 1 = 8 code
    // bytes, to 1008 at most.
    EXPECT_LE(packed.size(), noise.size() + noise.size() / 128 + 1);

    const uint8_t pixel[4] = {};
    // An empty result is the refusal: for no width, a row shorter than its 4-byte pixel, no
    // pixels, and a width over the limit. The stride of the last fits its width, so the width
    // alone is what gets refused.
    EXPECT_TRUE(KRN::WritePict(pixel, 0, 1, 4).empty());
    EXPECT_TRUE(KRN::WritePict(pixel, 1, 1, 3).empty());
    EXPECT_TRUE(KRN::WritePict(nullptr, 1, 1, 4).empty());
    EXPECT_TRUE(KRN::WritePict(pixel, KRN::kMaxPictWidth + 1, 1, 4 * (KRN::kMaxPictWidth + 1)).empty());
    EXPECT_FALSE(KRN::WritePict(pixel, 1, 1, 4).empty());
}

} // namespace
