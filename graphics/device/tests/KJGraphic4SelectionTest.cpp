/*
 * Tests the choice of a pixel format or multisample level from what a device offers. Sequence
 * builds a collection of formats, the search functions pick one from it, and the answer is
 * compared by pointer with the manager's own object. For multisampling, a fake device enumeration
 * answers from a table and records each level it is asked about, so the path of the search is
 * checked as well as its result.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "DeviceEnumTestSupport.h"
#include "graphics/device/KJGraphic4Selection.h"

using namespace nVXGraphic4;
using nKJGraphic4::FindPixelFormatARGB;
using nKJGraphic4::FindPixelFormatDepthStencil;
using nKJGraphic4::ValidateMultisampleLevel;
using nKJGraphic4::ValidatePixelFormat;
using vx::testing::FakeDeviceEnum;

namespace {

constexpr auto kD24FS8 = static_cast<D3DFORMAT>(83);

cIPixelFormat* Format(D3DFORMAT id) {
    return cPixelFormatsManagerDX::Instance().FromID(id);
}

// A collection of the formats, in the order collections keep.
tPixelFormatSequence Sequence(std::initializer_list<D3DFORMAT> ids) {
    std::vector<cIPixelFormat*> formats;
    for (D3DFORMAT id : ids) {
        formats.push_back(Format(id));
    }
    cKJAutoRefCount<cIPixelFormatIterator> first(
        new cPixelFormatIterator(formats.data(), static_cast<int>(formats.size()), 0));
    // The end is cloned from the start and then moved, so the start keeps its position. With no
    // formats both stand at the same place and the sequence is at its end at once.
    cKJAutoRefCount<cIPixelFormatIterator> end(first->ClonePixelFormatIterator());
    end->End();
    return tPixelFormatSequence(first, end);
}

TEST(FindPixelFormatARGB, FewestBitsThenUnusedThenAlpha) {
    // 16 bits without alpha: whichever of the two comes first.
    tPixelFormatSequence formats =
        Sequence({D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8});
    cIPixelFormat* firstWithoutAlpha = nullptr;
    // The expected format is found by walking a copy, because the collection's order need not be
    // the order the formats were listed in.
    for (tPixelFormatSequence walk = formats; !walk.AtEnd() && firstWithoutAlpha == nullptr; walk.Next()) {
        if (walk.Current() == Format(D3DFMT_R5G6B5) || walk.Current() == Format(D3DFMT_X1R5G5B5)) {
            firstWithoutAlpha = walk.Current();
        }
    }
    EXPECT_EQ(FindPixelFormatARGB(formats, 16, 0), firstWithoutAlpha);
    EXPECT_TRUE(formats.AtBegin()) << "the caller's sequence does not move";
    // Both 16-bit formats have the alpha bit asked for; the one with 1 alpha bit wins over the one
    // with 4, and the 32-bit format loses on size.
    EXPECT_EQ(FindPixelFormatARGB(Sequence({D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8}), 16, 1),
              Format(D3DFMT_A1R5G5B5));
    // Both have 32 bits, and with no alpha requested the one without it is preferred.
    EXPECT_EQ(FindPixelFormatARGB(Sequence({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}), 16, 0),
              Format(D3DFMT_X8R8G8B8));
    // Asking for 8 alpha bits rules out X8R8G8B8, so the choice above is turned round.
    EXPECT_EQ(FindPixelFormatARGB(Sequence({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}), 32, 8),
              Format(D3DFMT_A8R8G8B8));
    // X4R4G4B4 has no alpha, so with alpha asked for only A8R3G3B2 qualifies.
    EXPECT_EQ(FindPixelFormatARGB(Sequence({D3DFMT_X4R4G4B4, D3DFMT_A8R3G3B2}), 16, 1),
              Format(D3DFMT_A8R3G3B2));
    // R5G6B5 has 16 of the 24 bits required, and depth and compressed formats do not count as
    // colour candidates.
    EXPECT_EQ(FindPixelFormatARGB(Sequence({D3DFMT_R5G6B5, D3DFMT_D24S8, D3DFMT_DXT1}), 24, 0), nullptr);
    EXPECT_EQ(FindPixelFormatARGB(Sequence({D3DFMT_X8R8G8B8}), 16, 1), nullptr);
    EXPECT_EQ(FindPixelFormatARGB(Sequence({}), 0, 0), nullptr);
}

TEST(FindPixelFormatDepthStencil, MostDepthThenFewestStencil) {
    // The two numbers are minimum depth and stencil bits, so zeros admit each depth format here
    // and the deepest wins.
    EXPECT_EQ(FindPixelFormatDepthStencil(Sequence({D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32}), 0, 0, false),
              Format(D3DFMT_D32));
    // Requiring 8 stencil bits rules out the deeper D32, which has none.
    EXPECT_EQ(FindPixelFormatDepthStencil(Sequence({D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32}), 0, 8, false),
              Format(D3DFMT_D24S8));
    // All three have 24 depth bits, so the stencil decides: 0 bits wins over 4 and 8.
    EXPECT_EQ(
        FindPixelFormatDepthStencil(Sequence({D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4}), 24, 0, false),
        Format(D3DFMT_D24X8));
    // With the last argument true, kD24FS8 is accepted even though D32 has more depth bits;
    // without it in the collection, as in the next check, there is no answer.
    EXPECT_EQ(FindPixelFormatDepthStencil(Sequence({D3DFMT_D32, kD24FS8}), 0, 0, true), Format(kD24FS8));
    EXPECT_EQ(FindPixelFormatDepthStencil(Sequence({D3DFMT_D16, D3DFMT_D32}), 0, 0, true), nullptr);
    EXPECT_EQ(FindPixelFormatDepthStencil(Sequence({D3DFMT_D16, D3DFMT_X8R8G8B8}), 24, 0, false), nullptr);
}

TEST(ValidatePixelFormat, WantedOrNextLargerOrLargest) {
    tPixelFormatSequence formats = Sequence({D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32});
    // Records the collection's real order, from which the expected answers below are derived.
    std::vector<cIPixelFormat*> ordered;
    for (tPixelFormatSequence walk = formats; !walk.AtEnd(); walk.Next()) {
        ordered.push_back(walk.Current());
    }
    ASSERT_EQ(ordered.size(), 3u);
    for (cIPixelFormat* format : ordered) {
        EXPECT_EQ(ValidatePixelFormat(formats, format), format);
    }
    // A format the collection lacks: the first one it orders before, else the last.
    for (D3DFORMAT missing : {D3DFMT_D15S1, D3DFMT_D24X8, kD24FS8, D3DFMT_D24X4S4}) {
        cIPixelFormat* wanted = Format(missing);
        // The last format is the answer unless the loop finds an earlier one that the wanted
        // format orders before.
        cIPixelFormat* expected = ordered.back();
        for (cIPixelFormat* format : ordered) {
            if (wanted->Less(format, false)) {
                expected = format;
                break;
            }
        }
        EXPECT_EQ(ValidatePixelFormat(formats, wanted), expected) << wanted->DisplayName();
    }
    EXPECT_EQ(ValidatePixelFormat(Sequence({}), Format(D3DFMT_D16)), nullptr);
}

TEST(ValidateMultisampleLevel, WalksDownToASupportedLevel) {
    FakeDeviceEnum deviceEnum;
    // Each entry is a level and the highest quality it allows: at level 2 a quality of 9 is cut to
    // 3, while 0 stays 0.
    deviceEnum.multisampleQualities = {{0, 0}, {2, 3}, {4, 1}};
    const cIPixelFormat* target = Format(D3DFMT_X8R8G8B8);
    struct Case {
        const char* name;
        int32_t level;
        int32_t quality;
        int32_t expectedLevel;
        int32_t expectedQuality;
        std::vector<int32_t> asked;
    };
    // The last column lists the levels asked about, in order. A level above 16 is cut to 16 before
    // the first question, and the walk stops at the first level supported. A refused level 1
    // becomes level 0 with quality 0 without another question.
    const Case cases[] = {
        {"level 6", 6, 5, 4, 1, {6, 5, 4}},
        {"level 3 skips nothing to 2", 3, 0, 2, 0, {3, 2}},
        {"level 20 starts from 16", 20, 7, 4, 1, {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4}},
        {"level 2", 2, 9, 2, 3, {2}},
        {"level 1 refused", 1, 4, 0, 0, {1}},
        {"level 0", 0, 3, 0, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows with each call, so it is emptied before each case.
        deviceEnum.levelsAsked.clear();
        int32_t level = c.level;
        int32_t quality = c.quality;
        ValidateMultisampleLevel(&level, &quality, deviceEnum, target, target);
        EXPECT_EQ(level, c.expectedLevel);
        EXPECT_EQ(quality, c.expectedQuality);
        EXPECT_EQ(deviceEnum.levelsAsked, c.asked);
    }
    // The non-maskable level when it is there, and level 1 is never the end of a walk down.
    deviceEnum.multisampleQualities = {{1, 2}};
    // Now level 1 alone is supported: asked for directly it is accepted and quality 5 is cut to 2,
    // but the walk down from 3 passes over it.
    int32_t level = 1;
    int32_t quality = 5;
    ValidateMultisampleLevel(&level, &quality, deviceEnum, target, target);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(quality, 2);
    level = 3;
    quality = 5;
    ValidateMultisampleLevel(&level, &quality, deviceEnum, target, target);
    EXPECT_EQ(level, 0) << "even level 0 refused";
    EXPECT_EQ(quality, 5) << "and the quality left as it was";
}

} // namespace
