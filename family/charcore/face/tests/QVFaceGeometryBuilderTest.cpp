/*
 * Checks the face geometry builder on its own, with builders made directly rather than loaded from
 * a package. Tones and colours are clamped when set, and delta data is kept in one holder per pair
 * of gender and age. That state lives in memory alone: the written block carries type information
 * and nothing else, so a builder read back starts from its defaults. Processing a geometry
 * container must leave its written form unchanged.
 */
#include "family/charcore/face/QVFaceGeometryBuilder.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "testing/VXQueryInterfaceCases.h"

namespace {

using namespace nQVMKRCore;
using nVXNumerics::cVector3f;
using nVXSGGeometryTest::cBlockBytes;

// The base fixture supplies the helpers used below to write and read builder blocks and to make
// containers.
class QVFaceGeometryBuilder : public nVXSGGeometryTest::cBuilderFixture {};

TEST_F(QVFaceGeometryBuilder, TonesAndColoursAreKeptWithinTheirRanges) {
    // One row per call: the setter gets `given`, and the getter right after it must return
    // `stored`. Rows therefore do not depend on one another.
    struct Case {
        const char* name;
        void (cQVFaceGeometryBuilder::*set)(uint8_t);
        uint8_t (cQVFaceGeometryBuilder::*get)() const;
        uint8_t given;
        uint8_t stored;
    };
    // The rows sit on, inside and outside the bounds: skin tones run from 1 to 5, eye colours from
    // 0 to 6 and hair colours from 0 to 3. A value outside goes to the nearer bound, so skin 0
    // becomes 1 and hair 255 becomes 3.
    const Case cases[] = {
        {"skin 0", &cQVFaceGeometryBuilder::SetSkinTone, &cQVFaceGeometryBuilder::SkinTone, 0, 1},
        {"skin 3", &cQVFaceGeometryBuilder::SetSkinTone, &cQVFaceGeometryBuilder::SkinTone, 3, 3},
        {"skin 5", &cQVFaceGeometryBuilder::SetSkinTone, &cQVFaceGeometryBuilder::SkinTone, 5, 5},
        {"skin 9", &cQVFaceGeometryBuilder::SetSkinTone, &cQVFaceGeometryBuilder::SkinTone, 9, 5},
        {"eyes 7", &cQVFaceGeometryBuilder::SetEyeColor, &cQVFaceGeometryBuilder::EyeColor, 7, 6},
        {"eyes 0", &cQVFaceGeometryBuilder::SetEyeColor, &cQVFaceGeometryBuilder::EyeColor, 0, 0},
        {"eyes 6", &cQVFaceGeometryBuilder::SetEyeColor, &cQVFaceGeometryBuilder::EyeColor, 6, 6},
        {"hair 4", &cQVFaceGeometryBuilder::SetHairColor, &cQVFaceGeometryBuilder::HairColor, 4, 3},
        {"hair 0", &cQVFaceGeometryBuilder::SetHairColor, &cQVFaceGeometryBuilder::HairColor, 0, 0},
        {"hair 255", &cQVFaceGeometryBuilder::SetHairColor, &cQVFaceGeometryBuilder::HairColor, 255, 3},
    };
    cKJAutoRefCount<cQVFaceGeometryBuilder> builder(new cQVFaceGeometryBuilder());
    // The default skin tone is 1, not 0, because 0 lies outside its range.
    EXPECT_EQ(builder->SkinTone(), 1);
    EXPECT_EQ(builder->EyeColor(), 0);
    EXPECT_EQ(builder->HairColor(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (builder.operator->()->*c.set)(c.given);
        EXPECT_EQ((builder.operator->()->*c.get)(), c.stored);
    }
}

TEST_F(QVFaceGeometryBuilder, DataIsKeptPerAgeAndGenderAndOnlyForThoseThatHaveAHolder) {
    cKJAutoRefCount<cQVFaceGeometryBuilder> builder(new cQVFaceGeometryBuilder());
    // Ages 0 to 5 and genders 0 and 1 give 12 holders, which exist and are empty from the start.
    // The gender is the first argument and the age the second.
    for (uint32_t age = 0; age <= 5; ++age) {
        for (uint32_t gender = 0; gender <= 1; ++gender) {
            ASSERT_NE(builder->GetData(gender, age), nullptr);
            EXPECT_TRUE(builder->GetData(gender, age)->empty());
        }
    }
    EXPECT_EQ(builder->GetData(0, 6), nullptr);
    EXPECT_EQ(builder->GetData(2, 3), nullptr);

    const tFaceDeltaData first = {{cVector3f(1, 2, 3)}, {}, {cVector3f(4, 5, 6), cVector3f(7, 8, 9)}};
    const tFaceDeltaData second = {{cVector3f(0, 0, 1)}};
    builder->SetData(first, 1, 3);
    builder->SetData(second, 0, 3);
    // Gender 2 and age 6 have no holder, so these two calls must be dropped without disturbing the
    // data set just before.
    builder->SetData(first, 2, 3);
    builder->SetData(first, 0, 6);
    ASSERT_EQ(builder->GetData(1, 3)->size(), 3u);
    // The third list's second vector is (7, 8, 9), so its first coordinate is 7. The empty second
    // list is kept and counted, which gives the size of 3 above.
    EXPECT_EQ((*builder->GetData(1, 3))[2][1][0], 7.0F);
    ASSERT_EQ(builder->GetData(0, 3)->size(), 1u);
    EXPECT_TRUE(builder->GetData(1, 2)->empty()) << "other holders stay empty";

    // Setting again replaces; a holder's own data copies onto itself.
    builder->SetData(second, 1, 3);
    EXPECT_EQ(builder->GetData(1, 3)->size(), 1u);
    // The source is the holder's own vector here; a copy that cleared the target first would lose
    // the data.
    builder->SetData(*builder->GetData(0, 3), 0, 3);
    ASSERT_EQ(builder->GetData(0, 3)->size(), 1u);
    EXPECT_EQ((*builder->GetData(0, 3))[0][0][2], 1.0F);

    EXPECT_EQ(builder->CurrentAge(), 0u);
    builder->SetCurrentAge(4);
    builder->SetCurrentGender(1);
    EXPECT_EQ(builder->CurrentAge(), 4u);
    EXPECT_EQ(builder->CurrentGender(), 1u);
}

TEST_F(QVFaceGeometryBuilder, AnswersItsInterfaceAndStoresNoneOfItsData) {
    cKJAutoRefCount<cQVFaceGeometryBuilder> builder(new cQVFaceGeometryBuilder());
    EXPECT_STREQ(builder->BuilderTypeName(), "FaceGeometryBuilder");
    EXPECT_STREQ(builder->NameSuffix(), "_fcbd");
    EXPECT_STREQ(builder->NameExtension(), "5fc");
    cIQVFaceGeometryBuilder* face = builder;
    vx::testing::ExpectQueryInterface(face, face,
                                      {{"face builder", cIQVFaceGeometryBuilder::kIID, true, true},
                                       {"no out", cIQVFaceGeometryBuilder::kIID, false, false}});
    nVXSceneGraph::cIGeometryBuilder* base = builder;
    vx::testing::ExpectQueryInterface(face, base, {{"builder", nVXSceneGraph::cIGeometryBuilder::kIID, true, true}});

    // Tone and deltas are set away from their defaults, so that the block would differ if either
    // were written.
    builder->SetSkinTone(4);
    builder->SetData({{cVector3f(1, 1, 1)}}, 1, 3);
    cBlockBytes expected;
    expected.TypeInfo("cQVFaceGeometryBuilder", 0x2B70B86E, 2).TypeInfo("cGeometryBuilder", 0, 3);
    EXPECT_EQ(BuilderBlock(builder), expected.bytes);
    cKJAutoRefCount<cQVFaceGeometryBuilder> read(new cQVFaceGeometryBuilder());
    ASSERT_TRUE(ReadBuilderBlock(read, expected.bytes));
    // The tone comes back as the default 1 and not the 4 set above.
    EXPECT_EQ(read->SkinTone(), 1);
    EXPECT_TRUE(read->GetData(1, 3)->empty());

    // Processing geometry leaves the container as it was.
    auto container = NewContainer();
    // The mesh component gives the container some content for the comparison before and after.
    container->AddMeshComponent();
    const auto before = WrittenBlocks(container);
    builder->ProcessGeometryData(container);
    EXPECT_EQ(WrittenBlocks(container), before);
}

} // namespace
