/*
 * Checks channel types and channel data through the class registry and a write-and-read round
 * trip. A class id must lead to one shared type object, and that type decides how many values a
 * data object holds after Init. The later cases serialise data, look into or alter the bytes, and
 * read them back. They show that the stored type, values and flag survive, and that a stored count
 * differing from the type's count is handled.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelStrategy.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/tests/AnimTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using animtest::AnimFixture;

using ChannelTypes = AnimFixture;

// Asks for each class id twice, by the common interface id and by the type's own id, and compares
// the pointers to show that both requests reach one object. The last two rows show that float
// count and source count are independent: the first of them stores 4 floats from 3 source
// components. Their baseIID repeats the ownIID of the 4-float and 3-float rows, so they must
// answer as those types too.
TEST_F(ChannelTypes, FactoriesGiveTheSingletonWithItsCountsAndStrategy) {
    struct Case {
        uint32_t clsid;
        uint32_t ownIID;
        uint32_t baseIID;
        uint32_t floats;
        uint32_t sources;
        cIChannelStrategy* strategy;
    };
    const Case cases[] = {
        {0x3C163443, 0xFC16343D, 0, 1, 1, cChannelStrategy::GetChannelStrategy()},
        {0x6D41B703, 0x6D41B6F4, 0, 2, 2, cChannelStrategy::GetChannelStrategy()},
        {0x9B071A30, 0xFB071A39, 0, 3, 3, cChannelStrategy::GetChannelStrategy()},
        {0x1B115A91, 0xFB115A99, 0, 4, 4, cChannelStrategy::GetChannelStrategy()},
        {0x1B115B24, 0x1B115B28, 0xFB115A99, 4, 3, cChannelStrategyQ::GetChannelStrategy()},
        {0x5B0AFF38, 0xBB0AFF2F, 0xFB071A39, 3, 3, cChannelStrategyXYZ::GetChannelStrategy()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clsid);
        cKJAutoRefCount<cIChannelType> first;
        cKJAutoRefCount<cIChannelType> second;
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, cIChannelType::kIID, first.AsPPVoidParam()));
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, c.ownIID, second.AsPPVoidParam()));
        EXPECT_EQ(first.operator->(), second.operator->());
        EXPECT_EQ(first->NumComponents(), c.floats);
        EXPECT_EQ(first->NumFloats(), c.floats);
        EXPECT_EQ(first->NumBytes(), 4 * c.floats);
        EXPECT_EQ(first->NumSourceComponents(), c.sources);
        EXPECT_EQ(first->ChannelStrategy(), c.strategy);
        for (uint32_t iid : {1u, 0x5B0AAA74u, 0x5B016A10u, c.ownIID}) {
            void* out = nullptr;
            EXPECT_TRUE(first->QueryInterface(iid, &out)) << std::hex << iid;
            static_cast<cIVXUnknown*>(out)->Release();
        }
        void* out = nullptr;
        // A row without a base type queries an id that no type answers, so this one line expects
        // failure for the first four rows and success for the last two. A successful query is
        // balanced by the Release below.
        EXPECT_EQ(first->QueryInterface(c.baseIID == 0 ? 0x0BADF00D : c.baseIID, &out), c.baseIID != 0);
        if (out != nullptr) {
            static_cast<cIVXUnknown*>(out)->Release();
        }
        EXPECT_FALSE(first->QueryInterface(0x0BADF00D, &out));
        // Id 1 was answered in the loop above, so the null destination alone must make this call
        // return false.
        EXPECT_FALSE(first->QueryInterface(1, nullptr));
    }
}

TEST_F(ChannelTypes, NewDataIsEmptyAndInitGivesZerosOfTheType) {
    cKJAutoRefCount<cIChannelData> data;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x3B071A5B, cIChannelData::kIID, data.AsPPVoidParam()));
    EXPECT_EQ(data->ChannelType(), nullptr);
    EXPECT_EQ(data->Data(), nullptr);
    EXPECT_TRUE(data->IsBaseDataEnabled());

    // The flag starts out true, so it is turned off first; otherwise an Init that reset it would
    // go unnoticed.
    data->SetBaseDataEnabled(false);
    data->Init(cChannelTypeQ::GetChannelType());
    EXPECT_EQ(animtest::Values(data), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(data->ChannelType()->NumSourceComponents(), 3u);
    EXPECT_FALSE(data->IsBaseDataEnabled()) << "Init leaves the flag";

    // Puts a non-zero value in the last of the four slots, so that an Init which skips its work
    // for an unchanged type would leave 2.5 behind and fail.
    data->SetData(2.5f, 3);
    EXPECT_EQ(data->Data(3), 2.5f);
    data->Init(cChannelTypeQ::GetChannelType());
    EXPECT_EQ(data->Data(3), 0.0f) << "the same type again resets the values";
    data->Init(cChannelTypeF1::GetChannelType());
    EXPECT_EQ(animtest::Values(data), (std::vector<float>{0}));
}

TEST_F(ChannelTypes, DataRoundTripsToTheSingletonWithValuesAndFlag) {
    // Both flag values are needed: new data starts with true, so a flag lost in the stream would
    // only show up in the false pass.
    for (bool base : {true, false}) {
        SCOPED_TRACE(base);
        cKJAutoRefCount<cIChannelData> data = animtest::Value(cChannelTypeQ::GetChannelType(),
                                                              {0.1f, -0.2f, 0.3f, 0.9f}, base);
        std::vector<uint8_t> bytes;
        cKJAutoRefCount<cIChannelData> read = RoundTrip<cIChannelData>(data, &bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ChannelType(), static_cast<cIChannelType*>(cChannelTypeQ::GetChannelType()));
        EXPECT_EQ(animtest::Values(read), (std::vector<float>{0.1f, -0.2f, 0.3f, 0.9f}));
        EXPECT_EQ(read->IsBaseDataEnabled(), base);
        // The type's block carries the type info of the rotation type and then of F4.
        const std::string text(bytes.begin(), bytes.end());
        // The second search starts at the position of the first match, so it checks the order of
        // the two names as well as their presence.
        const size_t q = text.find("cChannelTypeQ");
        ASSERT_NE(q, std::string::npos);
        EXPECT_NE(text.find("cChannelTypeF4", q), std::string::npos);
    }
}

// Finds the 32-bit count that follows the embedded type's block and gives it another value.
std::vector<uint8_t> WithCount(std::vector<uint8_t> bytes, uint32_t count) {
    // The whole byte range goes into the string, so zero bytes inside the record do not end the
    // search early. The record must contain the F4 name, because the offset of the count is
    // derived from where it is found.
    const std::string text(bytes.begin(), bytes.end());
    const size_t f4 = text.find("cChannelTypeF4");
    // Name, type id and version of the F4 block, then the count.
    const size_t at = f4 + std::strlen("cChannelTypeF4") + 8;
    // Copies bytes rather than assigning through a pointer, since the count follows a name of
    // arbitrary length and need not be aligned.
    std::memcpy(bytes.data() + at, &count, 4);
    return bytes;
}

TEST_F(ChannelTypes, AStoredCountOtherThanTheTypesNeverWritesPastTheValues) {
    cKJAutoRefCount<cIChannelData> data = animtest::Value(cChannelTypeQ::GetChannelType(), {1, 2, 3, 4});
    const std::vector<uint8_t> bytes = Write(data);
    {
        // A shorter count: the values it gives, the rest stay 0; the flag after them is read.
        bool ok = false;
        // With a count of 2 the reader takes 1 and 2, and the slots for 3 and 4 keep the zeros
        // that Init gave. The bytes read as the flag are then no longer the stored flag, so only
        // values are compared.
        cKJAutoRefCount<cIChannelData> read = ReadBack<cIChannelData>(WithCount(bytes, 2), &ok);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(animtest::Values(read)[0], 1.0f);
        EXPECT_EQ(animtest::Values(read)[1], 2.0f);
        EXPECT_EQ(animtest::Values(read)[2], 0.0f);
    }
    {
        // A huge count ends at the end of the record instead of reading four billion values.
        bool ok = true;
        // Here ok starts as true, so the false expected below has to come from the failed read.
        cKJAutoRefCount<cIChannelData> read = ReadBack<cIChannelData>(WithCount(bytes, 0xFFFFFFF0), &ok);
        EXPECT_FALSE(ok);
    }
}

TEST_F(ChannelTypes, ABlockWithoutTypeLeavesNoTypeOrValues) {
    // This data never went through Init, so the record is written without a type, and reading must
    // still return an object.
    cKJAutoRefCount<cIChannelData> data(new cChannelData());
    cKJAutoRefCount<cIChannelData> read = RoundTrip<cIChannelData>(data);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ChannelType(), nullptr);
    EXPECT_EQ(read->Data(), nullptr);
}

} // namespace
