/*
 * Checks the content checksum against a slow bitwise reference computed in the test itself, so the
 * expected values do not come from the code under test. BitwiseCrc supplies those values, while
 * OpenPackage writes and reopens real package files for the segment tests. The data tests carry
 * the register in a cQVCrc128 from one AddData call to the next. The segment tests close each
 * package after writing and compute over a freshly opened one.
 */
#include "family/common/QVContentChecksum.h"

#include <gtest/gtest.h>

#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXTempHome.h"

namespace {

using tRegister = unsigned __int128;
// The x^128 term is left out of the constant: it corresponds to the bit that the left shift drops
// from the 128-bit register.
constexpr tRegister kGenerator = (tRegister(0xA000002800000000ull) << 64) | 1;

// The checksum one bit at a time, straight from the definition.
cQVCrc128 BitwiseCrc(const std::vector<uint8_t>& data, tRegister start = ~tRegister(0)) {
    // The start may be any register. With empty data the loop does nothing, so BitwiseCrc({}, r)
    // just lays r out as checksum bytes.
    tRegister reg = start;
    for (uint8_t byte : data) {
        reg ^= tRegister(byte) << 120;
        for (int bit = 0; bit < 8; ++bit) {
            const bool carry = (reg >> 127) != 0;
            reg <<= 1;
            if (carry) {
                reg ^= kGenerator;
            }
        }
    }
    cQVCrc128 crc;
    // The lowest byte of the register goes to bytes[15] and the highest to bytes[0], so the
    // checksum is stored most significant byte first.
    for (int i = 15; i >= 0; --i) {
        crc.bytes[size_t(i)] = uint8_t(reg);
        reg >>= 8;
    }
    return crc;
}

cKJAutoRefCount<cVXDBSegmentPackedFile> OpenPackage(const std::string& path, bool write) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    EXPECT_TRUE(package->Init());
    EXPECT_TRUE(package->SetPath(cKJString(path)));
    EXPECT_TRUE(package->Open(true, write));
    return package;
}

} // namespace

TEST(QVContentChecksum, MatchesTheBitwiseDefinitionInPiecesOfAnyLength) {
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = uint8_t(i * 131 + 7);
    }
    for (uint32_t split : {0u, 1u, 7u, 8u, 9u, 500u, 999u}) {
        SCOPED_TRACE(split);
        cQVCrc128 crc;
        // The last argument false starts from the preset, and true carries on from the register in
        // crc. A split of 0 makes the first piece empty; 999 leaves a single byte for the second.
        nQVContentChecksum::AddData(crc, data.data(), split, false);
        nQVContentChecksum::AddData(crc, data.data() + split, uint32_t(data.size() - split), true);
        EXPECT_EQ(crc, BitwiseCrc(data));
    }
}

TEST(QVContentChecksum, OneZeroByteIsTheTableEntryOfAllOnesOverTheShiftedRegister) {
    // The register of all ones shifted by a byte, plus the table entry of 0xFF (byte 0xFF run through
    // eight steps of the generator).
    tRegister entry = tRegister(0xFF) << 120;
    for (int bit = 0; bit < 8; ++bit) {
        const bool carry = (entry >> 127) != 0;
        entry <<= 1;
        entry ^= carry ? kGenerator : 0;
    }
    const tRegister expected = (~tRegister(0) << 8) ^ entry;
    EXPECT_EQ(BitwiseCrc({0x00}), BitwiseCrc({}, expected));
    cQVCrc128 crc;
    const uint8_t zero = 0;
    nQVContentChecksum::AddData(crc, &zero, 1, false);
    EXPECT_EQ(crc, BitwiseCrc({}, expected));
}

TEST(QVContentChecksum, SegmentChecksumSortsKeysByTypeGroupInstanceThenResource) {
    vx::testing::TempDir dir;
    // Keys whose instance order differs from the key type's own order (which puts the resource number
    // before the instance), written in two different orders.
    const cVXPersistResourceKey first(7, 1, 2, 1);
    // Sorted by instance first, the data is 1, 22, 333. With the resource number first, this key
    // (resource 0) would come before the one above (resource 1) and the data would begin with 22.
    const cVXPersistResourceKey second(7, 1, 5, 0);
    const cVXPersistResourceKey third(7, 1, 5, 3);
    const std::string a = dir / "a.package";
    const std::string b = dir / "b.package";
    {
        auto package = OpenPackage(a, true);
        ASSERT_TRUE(package->WriteRecord(third, "333", 3));
        ASSERT_TRUE(package->WriteRecord(second, "22", 2));
        ASSERT_TRUE(package->WriteRecord(first, "1", 1));
        ASSERT_TRUE(package->Close());
    }
    {
        auto package = OpenPackage(b, true);
        ASSERT_TRUE(package->WriteRecord(first, "1", 1));
        ASSERT_TRUE(package->WriteRecord(second, "22", 2));
        ASSERT_TRUE(package->WriteRecord(third, "333", 3));
        ASSERT_TRUE(package->Close());
    }
    cQVCrc128 crcA;
    cQVCrc128 crcB;
    // The opened package is a temporary that lives to the end of this expression, which keeps it
    // alive while its segment is read.
    ASSERT_TRUE(nQVContentChecksum::ComputeForSegment(OpenPackage(a, false)->AsIVXPersistDBSegment(), crcA));
    ASSERT_TRUE(nQVContentChecksum::ComputeForSegment(OpenPackage(b, false)->AsIVXPersistDBSegment(), crcB));
    EXPECT_EQ(crcA, crcB);
    EXPECT_EQ(crcA, BitwiseCrc({'1', '2', '2', '3', '3', '3'}));
}

TEST(QVContentChecksum, EmptyPackageGivesThePresetAndNullSegmentFails) {
    vx::testing::TempDir dir;
    const std::string path = dir / "empty.package";
    OpenPackage(path, true)->Close();
    // Starting from other values shows that the call itself writes the preset.
    cQVCrc128 crc(1, 2, 3, 4);
    ASSERT_TRUE(
        nQVContentChecksum::ComputeForSegment(OpenPackage(path, false)->AsIVXPersistDBSegment(), crc));
    EXPECT_EQ(crc, cQVCrc128(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
    cQVCrc128 untouched(1, 2, 3, 4);
    EXPECT_FALSE(nQVContentChecksum::ComputeForSegment(nullptr, untouched));
    EXPECT_EQ(untouched, cQVCrc128(1, 2, 3, 4));
}
