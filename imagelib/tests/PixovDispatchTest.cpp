/*
 * Checks the layer that routes calls to one of the numbered codecs, and the stream hooks it comes
 * with. The selection is shared state: PIXOV_set or PIXOV_find chooses a codec, and later about,
 * open, info, read and close calls go by that choice, so the dispatch cases select before they use
 * one. Records returned by about and info belong to the caller and are released with gfree.
 */
#include "imagelib/Pixov.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imagelib/tests/PixovTestSupport.h"

namespace {

using namespace vx::pixovtest;

TEST(PixovDispatch, OutOfRangeCodecsSelectTheEmptyCodec) {
    EXPECT_EQ(PIXOV_count(), 50);
    for (int32_t codec : {50, -1, 1000}) {
        // Selecting 4 first makes the 0 read back afterwards an effect of the refused number and
        // not a leftover.
        PIXOV_set(4);
        EXPECT_EQ(PIXOV_set(codec), 50);
        EXPECT_EQ(PIXOV_get(), 0) << codec;
    }
    // 49 is the last number in range and stays selected, yet it answers like a codec that does
    // nothing: open gives 0 and leaves the instance null.
    PIXOV_set(49);
    EXPECT_EQ(PIXOV_get(), 49);
    GCODECINFO* about = PIXOV_about();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->signature, PixovFourCC('N', 'U', 'L', 'L'));
    EXPECT_STREQ(about->longName, "Not Pixov");
    gfree(about);
    GINSTANCE* instance = nullptr;
    EXPECT_EQ(PIXOV_open(&instance, nullptr, nullptr, 1), 0);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(PIXOV_info(nullptr, 0), nullptr);
}

TEST(PixovDispatch, FindMatchesExtensionsAndSlots) {
    struct Case {
        const char* name;
        int32_t codec;
        int32_t slot; // -1: not written
    };
    // One leading '.', '+' or '-' is skipped, case is ignored, and a '?', a space or 0x01 ends the
    // name; a further letter does not, so .pngx matches nothing. The slot is the place among a
    // codec's own extensions: jpg 0, jpeg 1, jfif 2.
    const Case cases[] = {
        {"png", 4, 0},   {".PNG", 4, 0},   {"+png", 4, 0},  {"jpg?x", 2, 0},
        {".jfif", 2, 2}, {"jpeg", 2, 1},   {".BMP", 5, 0},  {".ijl", 3, 2},
        {"-ijpg", 3, 1}, {"", 0, -1},      {" png", 0, -1}, {".txt", 0, -1},
        {"png x", 4, 0}, {".pngx", 0, -1}, {".pn", 0, -1},  {"bmp\x01z", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a match the selection must drop from 5 to 0, while the slot keeps its -1.
        PIXOV_set(5);
        int32_t slot = -1;
        EXPECT_EQ(PIXOV_find(c.name, &slot), c.codec);
        EXPECT_EQ(PIXOV_get(), c.codec);
        EXPECT_EQ(slot, c.slot);
    }
    EXPECT_EQ(PIXOV_find(".jpg"), 2);
}

TEST(PixovDispatch, DescriptionRecordsOfTheTable) {
    struct Case {
        int32_t codec;
        uint32_t signature;
        uint8_t flags1;
        uint8_t flags2;
        uint32_t number2;
        uint32_t fileType;
        const char* versionText;
        const char* longName;
    };
    const Case cases[] = {
        {2, 0x4A504547, 0xD7, 0xCD, 80, 0x4A504547, "1.12", "JPeg"},
        {3, 0x494A5047, 0x00, 0x0D, 80, 0x2E6A7067, "1.19", "Intel JPeg"},
        {4, 0x00504E47, 0xD7, 0xC5, 100, 0x00504E47, "1.10", "Portable Network Graphics"},
        {5, 0x2E424D50, 0xD7, 0xC9, 100, 0x42494E41, "1.27", "Windows BMP"},
    };
    for (const Case& c : cases) {
        PIXOV_set(c.codec);
        GCODECINFO* about = PIXOV_about();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->size, 256u);
        EXPECT_EQ(about->version, 345u);
        EXPECT_EQ(about->signature, c.signature);
        EXPECT_EQ(about->flags1, c.flags1) << c.codec;
        EXPECT_EQ(about->flags2, c.flags2) << c.codec;
        EXPECT_EQ(about->number2, c.number2);
        EXPECT_EQ(about->fileType, c.fileType);
        EXPECT_STREQ(about->versionText, c.versionText);
        EXPECT_STREQ(about->longName, c.longName);
        // Of these four records only that of codec 5 repeats its signature as second code.
        EXPECT_EQ(about->secondCode, c.codec == 5 ? c.signature : 0u);
        gfree(about);
    }
}

TEST(PixovDispatch, ReadGivesExactlyOneOnSuccess) {
    TempFolder folder;
    const std::string path = folder.Path("a.bmp");
    WriteFileBytes(path, MakeBmp24(2, 2));
    OpenFile file(path, cIVXFile::kAccessRead);
    PIXOV_set(5);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(PIXOV_open(&instance, file, nullptr, 0x100 | 1), 1);
    GINFO* info = PIXOV_info(instance, 0);
    ASSERT_NE(info, nullptr);
    std::vector<uint8_t> pixels(2 * 2 * 4);
    // The row pitch of 8 is two pixels of four bytes.
    EXPECT_EQ(PIXOV_read(instance, info, pixels.data(), 8), 1);
    EXPECT_EQ(PIXOV_close(instance), 1);
    gfree(info);
}

TEST(PixovHooks, StreamHooksFollowTheFile) {
    TempFolder folder;
    const std::string path = folder.Path("bytes.bin");
    WriteFileBytes(path, std::vector<uint8_t>{1, 2, 3, 4, 5});
    OpenFile file(path, cIVXFile::kAccessRead);
    uint8_t buffer[8] = {};
    EXPECT_EQ(gread(file, buffer, -1), 0);
    // Asking for 8 of 5 bytes returns the count actually read and leaves the position at the end,
    // so the seek below has to move back.
    EXPECT_EQ(gread(file, buffer, 8), 5);
    EXPECT_EQ(buffer[4], 5);
    EXPECT_EQ(glen(file), 5u);
    EXPECT_EQ(gseek(file, 2), 1);
    EXPECT_EQ(gread(file, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 3);
    // The low 32 bits of the position are used: this is position 1.
    EXPECT_EQ(gseek(file, (int64_t{1} << 32) | 1), 1);
    EXPECT_EQ(gread(file, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 2);
    // A position before the start is refused.
    EXPECT_EQ(gseek(file, -5), 0);
    EXPECT_EQ(gwrite(file, buffer, -1), 0);
    EXPECT_EQ(gfree(galloc(16)), 1);
}

} // namespace
