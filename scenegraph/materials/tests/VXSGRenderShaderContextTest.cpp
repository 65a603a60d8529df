/*
 * Checks how a shader context packs light counts and other settings into three 32-bit words, and
 * how those words serve as a key. Light counts are stored as running totals in 4-bit fields, types
 * 0 to 7 in word 0 and 8 to 11 in word 1, so one type's count is the difference of two
 * neighbouring fields. Word 2 holds the remaining settings. The tests compare the raw words as
 * well as the accessors, so a change of layout fails here even if reading and writing still agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <unordered_set>

#include "numerics/VXNumericsHash.h"
#include "scenegraph/materials/VXSGRenderShaderContext.h"

using nVXSceneGraph::cRenderShaderContext;

namespace {

// Two directional lights and one spot light.
constexpr uint32_t kTwoDirectionalOneSpot[12] = {0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};

} // namespace

TEST(SGRenderShaderContext, LightCountsBecomeRunningFieldsAndReadBack) {
    cRenderShaderContext context;
    ASSERT_TRUE(context.SetLightCounts(kTwoDirectionalOneSpot));
    // The running totals are 0, 2, 2, 3 and then 3 up to type 11; with type 0 in the lowest digit
    // they read 0x33333220.
    EXPECT_EQ(context.Word(0), 0x33333220u);
    EXPECT_EQ(context.Word(1), 0x00003333u);
    EXPECT_EQ(context.Word(2), 0u);
    for (uint32_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(context.NumLightsOfType(t), kTwoDirectionalOneSpot[t]);
    }
    // An index is the total of the types before this one plus the position within the type: 2 + 0
    // here, and 0 + 1 for the second light of type 1.
    EXPECT_EQ(context.LightInfoArrayIndex(3, 0), 2u);
    EXPECT_EQ(context.LightInfoArrayIndex(1, 1), 1u);
    // The count before type 0 reads as 0.
    EXPECT_EQ(context.LightInfoArrayIndex(0, 0), 0u);
    EXPECT_EQ(context.TotalLights(), 3u);
}

TEST(SGRenderShaderContext, FieldEightLiesInTheLowBitsOfWordOne) {
    uint32_t counts[12] = {};
    counts[8] = 5;
    cRenderShaderContext context;
    ASSERT_TRUE(context.SetLightCounts(counts));
    EXPECT_EQ(context.Word(0), 0u);
    EXPECT_EQ(context.Word(1) & 0xF, 5u);
    EXPECT_EQ(context.NumLightsOfType(8), 5u);
    EXPECT_EQ(context.LightInfoArrayIndex(8, 0), 0u);
    // Type 9 has no lights, yet its start index is 5, the total carried over from type 8 in the
    // same word.
    EXPECT_EQ(context.LightInfoArrayIndex(9, 0), 5u);
}

TEST(SGRenderShaderContext, CountsAbove15InAllAreRefusedWithNothingChanged) {
    struct Case {
        const char* what;
        uint32_t counts[12];
        bool accepted;
    };
    // The limit comes from the 4-bit fields, whose last one must hold the total. In the wrapping
    // case 1 + 0xFFFFFFFF is 0 in 32 bits, so a check of the final sum alone would accept it.
    const Case cases[] = {
        {"15 in all", {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}, true},
        {"16 in all", {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 1}, false},
        {"one type of 16", {0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"a count that wraps the sum", {0, 1, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nonzero starting words make a partial write by a refused call visible.
        cRenderShaderContext context(0x11111111, 0x2222, 0x557CA0A0);
        EXPECT_EQ(context.SetLightCounts(c.counts), c.accepted);
        EXPECT_EQ(context.Word(2), 0x557CA0A0u);
        if (c.accepted) {
            EXPECT_EQ(context.TotalLights(), 15u);
        } else {
            EXPECT_EQ(context.Word(0), 0x11111111u);
            EXPECT_EQ(context.Word(1), 0x2222u);
        }
        cRenderShaderContext built(1, 2, 3);
        EXPECT_EQ(cRenderShaderContext::FromLightCounts(c.counts, &built), c.accepted);
        // Unlike SetLightCounts, which keeps word 2, a successful FromLightCounts clears it; a
        // refusal leaves the 3 in place.
        EXPECT_EQ(built.Word(2), c.accepted ? 0u : 3u);
    }
}

TEST(SGRenderShaderContext, WordTwoFieldsPackAndReadBack) {
    cRenderShaderContext context;
    context.SetNumMorphTargets(5);
    context.SetNumTransforms(20);
    context.SetViewerRenderType(15);
    context.SetVertexFormatID(0x55);
    context.SetFlag(cRenderShaderContext::kFlagSkinning, true);
    // 5 << 5, 20 << 11, 15 << 18 and 0x55 << 24 together give 0x553CA0A0; the skinning flag adds
    // 0x400000.
    EXPECT_EQ(context.Word(2), 0x557CA0A0u);
    EXPECT_EQ(context.NumMorphTargets(), 5u);
    EXPECT_EQ(context.NumTransforms(), 20u);
    EXPECT_EQ(context.ViewerRenderType(), 15u);
    EXPECT_EQ(context.VertexFormatID(), 0x55u);
    EXPECT_EQ(context.Flags(), 2u);
    EXPECT_TRUE(context.HasFlag(cRenderShaderContext::kFlagSkinning));
    EXPECT_FALSE(context.HasFlag(cRenderShaderContext::kFlagMorphing));

    // A value too wide for its field stays inside it.
    context.SetNumMorphTargets(0x7F);
    // 0x7F needs seven bits and the field has six. The transform count starts at the next bit, so
    // an unmasked write would turn its 20 into 21.
    EXPECT_EQ(context.NumMorphTargets(), 0x3Fu);
    EXPECT_EQ(context.NumTransforms(), 20u);
    context.SetFlag(cRenderShaderContext::kFlagSkinning, false);
    EXPECT_EQ(context.Flags(), 0u);
    EXPECT_EQ(cRenderShaderContext(context.Key()), context);
}

TEST(SGRenderShaderContext, EqualityOrderingAndHashUseAllThreeWords) {
    cRenderShaderContext a;
    ASSERT_TRUE(a.SetLightCounts(kTwoDirectionalOneSpot));
    cRenderShaderContext b = a;
    b.SetViewerRenderType(cRenderShaderContext::kTextureDensityViewerRenderType);
    EXPECT_FALSE(a == b);
    // The light words are equal, so word 2 decides: 0 against 15 << 18.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
    EXPECT_EQ(a.Hash(), nVXNumerics::Hash32(0x33333220u, 0x3333u, 0u));
    EXPECT_EQ(b.Hash(), nVXNumerics::Hash32(0x33333220u, 0x3333u, 15u << 18));

    // Words compare unsigned, word 0 first.
    EXPECT_TRUE(cRenderShaderContext(1, 0xFFFFFFFF, 0xFFFFFFFF) < cRenderShaderContext(0x80000000, 0, 0));
    EXPECT_TRUE(cRenderShaderContext(1, 1, 0x80000000) < cRenderShaderContext(1, 2, 0));

    std::map<cRenderShaderContext, int> sorted{{a, 1}, {b, 2}};
    std::unordered_set<cRenderShaderContext, cRenderShaderContext::cHash> hashed{a, b, a};
    EXPECT_EQ(sorted.size(), 2u);
    // The second a is a duplicate, so three inserted values leave two entries.
    EXPECT_EQ(hashed.size(), 2u);
}
