/*
 * Checks the helpers that copy vertices between layouts, reshape a layout for a device and clone
 * one of its components. Layouts are made through the shared formats manager, and the copies run
 * on buffers of 32-bit words, so the position of a word shows which element it came from. Copies
 * report the number of bytes written, with 0 meaning that nothing was touched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GraphicsTestEnvironment.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4VertexHelpers.h"

using namespace nVXGraphic4;
using namespace nVXGraphic4::nVertexElementID;

namespace {

// One element as the manager takes it; component is the vertex stream it belongs to.
struct cAdd {
    int32_t component;
    cVertexElement::tDataType type;
    uint32_t id;
    uint8_t usage;
};

// The manager is a singleton that collects one format at a time, so Begin, the additions and End
// have to stay together and builds can't be nested. The elements come back in the manager's own
// sorted order, which may differ from the order given here.
cKJAutoRefCount<cIVertexFormat> Build(std::initializer_list<cAdd> elements) {
    cVertexFormatsManager& manager = cVertexFormatsManager::Instance();
    manager.BeginVertexFormat();
    for (const cAdd& e : elements) {
        manager.AddElement(e.component, e.type, e.id, e.usage);
    }
    cKJAutoRefCount<cIVertexFormat> format;
    manager.EndVertexFormat(format.AsPPTypeParam());
    return format;
}

} // namespace

TEST(VertexHelpers, CopyPutsEachElementInItsPlace) {
    // Source: position, colour, tc0 (24 bytes); destination in another component: tc0 then position.
    auto source = Build({{0, cVertexElement::kFloat3, kPosition, 0}, {0, cVertexElement::kColorARGB, kColor, 0},
                         {0, cVertexElement::kFloat2, kTexCoord, 0}});
    auto dest = Build({{1, cVertexElement::kFloat2, 0xBB8307AB, 1}, {1, cVertexElement::kColorARGB, kColor, 0},
                       {1, cVertexElement::kFloat3, kPosition, 0}});
    // The destination keeps its sorted order: position, colour, tc1 - tc1 is missing in the source.
    std::vector<uint32_t> from(6 * 3);
    for (size_t i = 0; i < from.size(); ++i) {
        from[i] = static_cast<uint32_t>(100 + i);
    }
    // The fill value makes any stray write visible. One destination element without a source is
    // enough to refuse the whole copy, including the position and colour that do match.
    std::vector<uint32_t> to(6 * 3, 0xDEADBEEF);
    EXPECT_EQ(nKJGraphic4::CopyVertexData(from.data(), 0, source, 0, to.data(), 0, dest, 1, 3), 0u);
    for (uint32_t word : to) {
        EXPECT_EQ(word, 0xDEADBEEFu);
    }

    auto reordered = Build({{0, cVertexElement::kColorARGB, kColor, 0}, {0, cVertexElement::kFloat2, kTexCoord, 0},
                            {0, cVertexElement::kFloat1, 0x12345678, 0}});
    auto withUnknown = Build({{0, cVertexElement::kFloat1, 0x12345678, 0}, {0, cVertexElement::kFloat3, kPosition, 0},
                              {0, cVertexElement::kColorARGB, kColor, 0}, {0, cVertexElement::kFloat2, kTexCoord, 0}});
    // Source withUnknown: unknown(0) pos(1..3) col(4) tc(5,6): 7 words per vertex, first vertex 1.
    std::vector<uint32_t> src(7 * 3);
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = static_cast<uint32_t>(i);
    }
    // Destination reordered: unknown(0) col(1) tc(2,3).
    std::vector<uint32_t> dst(4 * 3, 0);
    // Copies two vertices starting at vertex 1 on both sides: 2 x 16 bytes gives 32. Source vertex
    // 1 starts at word 7, so its unknown element is 7, its colour 11 and its texture coordinate 12
    // and 13; the position in 8 to 10 has no place in the destination and is dropped. Destination
    // vertex 0 stays zero.
    EXPECT_EQ(nKJGraphic4::CopyVertexData(src.data(), 1, withUnknown, 0, dst.data(), 1, reordered, 0, 2), 32u);
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 7, 11, 12, 13, 14, 18, 19, 20};
    EXPECT_EQ(dst, expected);
}

TEST(VertexHelpers, CopyRefusesALargerDestinationElement) {
    auto source = Build({{0, cVertexElement::kFloat2, kPosition, 0}});
    auto dest = Build({{0, cVertexElement::kFloat3, kPosition, 0}});
    std::vector<uint32_t> from(2 * 4, 1);
    std::vector<uint32_t> to(3 * 4, 0);
    // Two floats cannot fill three, so the copy is refused instead of leaving the third undefined.
    EXPECT_EQ(nKJGraphic4::CopyVertexData(from.data(), 0, source, 0, to.data(), 0, dest, 0, 4), 0u);
    EXPECT_EQ(to, std::vector<uint32_t>(12, 0));
    // The smaller one copies its words from the start of the larger.
    std::vector<uint32_t> back(2 * 4, 0);
    std::vector<uint32_t> three = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Four vertices of two words are 32 bytes; the third word of each source vertex (3, 6, 9, 12)
    // is skipped.
    EXPECT_EQ(nKJGraphic4::CopyVertexData(three.data(), 0, dest, 0, back.data(), 0, source, 0, 4), 32u);
    EXPECT_EQ(back, (std::vector<uint32_t>{1, 2, 4, 5, 7, 8, 10, 11}));
}

// Three components go in and the device takes two, so the last ones share component 1. The
// unsupported byte type becomes a colour there, which has the same four bytes.
TEST(VertexHelpers, HardwareCompatibleFormatMergesStreams) {
    GraphicsTestEnvironment& environment = GraphicsTestEnvironment::Get();
    vx::testing::StandInDevice device;
    device.deviceEnum.intCaps[10] = 2;
    device.deviceEnum.intCaps[14] = 64;
    device.deviceEnum.boolCaps[4] = false;
    (void)environment;
    auto format = Build({{0, cVertexElement::kFloat3, kPosition, 0}, {1, cVertexElement::kUByte4, kBlendIndices, 0},
                         {2, cVertexElement::kFloat2, kTexCoord, 0}});
    cKJAutoRefCount<cIVertexFormat> made;
    EXPECT_TRUE(nKJGraphic4::MakeVertexFormatHWCompatible(made.AsPPTypeParam(), &device, format));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->NumComponents(), 2);
    EXPECT_EQ(made->NumElements(1), 2);
    EXPECT_EQ(made->ElementByType(1, kBlendIndices, 0).dataType, cVertexElement::kColorARGB);
    EXPECT_EQ(made->ElementByType(1, kTexCoord, 0).component, 1);

    // Each merged component is 12 bytes wide, over this limit of 8. The call reports failure but
    // still hands out the format, unlike the case below, where no component is allowed and the
    // result is null.
    device.deviceEnum.intCaps[14] = 8;
    cKJAutoRefCount<cIVertexFormat> tooWide;
    EXPECT_FALSE(nKJGraphic4::MakeVertexFormatHWCompatible(tooWide.AsPPTypeParam(), &device, format));
    EXPECT_NE(tooWide, nullptr);

    device.deviceEnum.intCaps[10] = 0;
    cKJAutoRefCount<cIVertexFormat> none;
    EXPECT_FALSE(nKJGraphic4::MakeVertexFormatHWCompatible(none.AsPPTypeParam(), &device, format));
    EXPECT_EQ(none, nullptr);

    cKJAutoRefCount<cIVertexFormat> clone;
    // Copies component 2 to index 3, one past the last, so the clone grows from three components
    // to four.
    nKJGraphic4::CloneVertexFormatComponent(clone.AsPPTypeParam(), format, 3, 2);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->NumComponents(), 4);
    EXPECT_EQ(clone->Element(3, 0).id, kTexCoord);
    cKJAutoRefCount<cIVertexFormat> nothing;
    // The source index 3 does not exist in the format, so no clone is made.
    nKJGraphic4::CloneVertexFormatComponent(nothing.AsPPTypeParam(), format, 0, 3);
    EXPECT_EQ(nothing, nullptr);
}

// Identifier 0 has a display string but does not count as a valid element identifier.
TEST(VertexHelpers, ElementNames) {
    EXPECT_STREQ(nKJGraphic4::VertexElementIDAsDisplayString(0), "UNKNOWN");
    EXPECT_FALSE(nKJGraphic4::IsVertexElementID(0));
    EXPECT_STREQ(nKJGraphic4::VertexElementIDAsDisplayString(0xCB7206A1), "uvdelta");
    EXPECT_TRUE(nKJGraphic4::IsVertexElementID(0xFBD70111));
}
