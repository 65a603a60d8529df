/*
 * Checks the container that holds one vector list per packed key and remembers the order in which
 * keys were set. The tests go through packing and splitting keys, then setting, replacing and
 * removing lists, and then copying a whole container. Key order is compared throughout, because
 * the key list is what other code walks. Two small helpers turn lists of x values into vectors and
 * back, so contents can be compared at a glance.
 */
#include "family/charcore/face/QVFacialData.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "testing/VXQueryInterfaceCases.h"

namespace {

using namespace nQVMKRCore;
using nVXNumerics::cVector3f;

tFacialVector Vectors(std::initializer_list<float> xs) {
    tFacialVector out;
    for (const float x : xs) {
        out.emplace_back(x, 0.0F, 0.0F);
    }
    return out;
}

// Null and an empty vector both give an empty list, so tests that care about the difference must
// check the pointer itself.
std::vector<float> Xs(const tFacialVector* data) {
    std::vector<float> out;
    if (data != nullptr) {
        for (const cVector3f& v : *data) {
            out.push_back(v[0]);
        }
    }
    return out;
}

TEST(QVFacialData, DataKeysPackAgeGenderAndLevelAndSplitBack) {
    struct Case {
        uint32_t age, gender, lod, key;
    };
    // The age sits in bits 0 to 7, the gender in bits 8 to 15 and the level in the upper 16: age
    // 3, gender 1 and level 2 give 0x00020103. In the last case 0x105 is cut to 0x05 and 0x201 to
    // 0x01, so splitting does not give back the values that went in.
    const Case cases[] = {
        {3, 1, 2, 0x00020103},
        {0, 0, 0, 0},
        {255, 255, 0xFFFF, 0xFFFFFFFF},
        // Only the low byte of the age and gender is kept.
        {0x105, 0x201, 1, 0x00010105},
    };
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(data->BuildDataKey(c.age, c.gender, c.lod), c.key);
        // 99 is the expected result in none of the cases, so an out value left unwritten would
        // fail.
        uint32_t age = 99;
        uint32_t gender = 99;
        uint32_t lod = 99;
        data->SplitDataKey(c.key, age, gender, lod);
        EXPECT_EQ(age, c.age & 0xFF);
        EXPECT_EQ(gender, c.gender & 0xFF);
        EXPECT_EQ(lod, c.lod);
    }
}

TEST(QVFacialData, SettingAKeyAgainReplacesItAndMovesItLastAndNullRemovesIt) {
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    const tFacialVector one = Vectors({1});
    const tFacialVector two = Vectors({2, 2});
    data->SetFacialData(0x10, &one);
    data->SetFacialData(0x20, &one);
    data->SetFacialData(0x30, &one);
    // Setting 0x10 again counts as removing and adding it, so it moves behind 0x30 instead of
    // keeping its first place.
    data->SetFacialData(0x10, &two);
    EXPECT_EQ(*data->GetDataKeys(), (std::vector<uint32_t>{0x20, 0x30, 0x10}));
    EXPECT_EQ(Xs(data->GetFacialData(0x10)), (std::vector<float>{2, 2}));

    data->SetFacialData(0x30, nullptr);
    EXPECT_EQ(*data->GetDataKeys(), (std::vector<uint32_t>{0x20, 0x10}));
    EXPECT_EQ(data->GetFacialData(0x30), nullptr);

    // Clearing a key that holds nothing changes nothing.
    data->ClearFacialData(0x99);
    EXPECT_EQ(*data->GetDataKeys(), (std::vector<uint32_t>{0x20, 0x10}));

    // An empty vector is still a vector of its own.
    const tFacialVector empty;
    data->SetFacialData(0x40, &empty);
    ASSERT_NE(data->GetFacialData(0x40), nullptr);
    EXPECT_TRUE(data->GetFacialData(0x40)->empty());

    // Setting a key from its own stored vector keeps the values.
    data->SetFacialData(0x20, data->GetFacialData(0x20));
    EXPECT_EQ(Xs(data->GetFacialData(0x20)), (std::vector<float>{1}));

    data->ClearAllData();
    EXPECT_TRUE(data->GetDataKeys()->empty());
    EXPECT_EQ(data->GetFacialData(0x10), nullptr);
}

TEST(QVFacialData, CopyDataFollowsTheSourcesKeyOrderAndReplacesWhatWasThere) {
    cKJAutoRefCount<cQVFacialData> source(new cQVFacialData());
    cKJAutoRefCount<cQVFacialData> copy(new cQVFacialData());
    const tFacialVector a = Vectors({1});
    const tFacialVector b = Vectors({2});
    source->SetFacialData(0x2, &a);
    source->SetFacialData(0x1, &b);
    // Key 0x7 is missing from the source, so finding it after the copy would mean the two sets
    // were merged.
    copy->SetFacialData(0x7, &a);
    copy->CopyData(source);
    EXPECT_EQ(*copy->GetDataKeys(), (std::vector<uint32_t>{0x2, 0x1}));
    EXPECT_EQ(Xs(copy->GetFacialData(0x1)), (std::vector<float>{2}));
    EXPECT_EQ(copy->GetFacialData(0x7), nullptr);

    // Copying itself must not lose its data.
    copy->CopyData(copy);
    EXPECT_EQ(*copy->GetDataKeys(), (std::vector<uint32_t>{0x2, 0x1}));
    // Copying from null is a valid way to empty the container.
    copy->CopyData(nullptr);
    EXPECT_TRUE(copy->GetDataKeys()->empty());
}

TEST(QVFacialData, AnswersItsThreeInterfacesAndStartsWithAnEmptyKey) {
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    EXPECT_EQ(data->GetRefCount(), 1u);
    EXPECT_EQ(data->GetKey(), cVXPersistResourceKey());
    cIQVFacialData* face = data;
    vx::testing::ExpectQueryInterface(face, face,
                                      {{"unknown", 1, true, true},
                                       {"resource", cIVXPersistResource::kIID, true, true},
                                       {"facial data", cIQVFacialData::kIID, true, true},
                                       {"other", 0x12345678, true, false},
                                       {"no out", cIQVFacialData::kIID, false, false}});
    EXPECT_TRUE(data->SetType(0xCCCEF852));
    EXPECT_TRUE(data->SetGroup(7));
    EXPECT_TRUE(data->SetInstance(9));
    EXPECT_EQ(data->GetKey(), cVXPersistResourceKey(0xCCCEF852, 7, 9));
}

} // namespace
