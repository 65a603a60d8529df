/*
 * Checks the reference-counted memory block and the records that serve reads from it. Create
 * returns a block with a count of zero, MakeBlock takes the creator's reference, and a record adds
 * its own. Tests can therefore release theirs once the record exists, and the record keeps the
 * bytes alive until DoPostClose or its destructor lets go. Two records over one block see each
 * other's writes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBPFSharedMemoryBlock.h"
#include "resdb/VXDBReadRecordRAM.h"
#include "testing/VXRefBalance.h"

namespace {

const cVXPersistResourceKey kKey(1, 2, 3);

// A block holding `bytes`, with the one reference of its creator.
cVXDBPFSharedMemoryBlock* MakeBlock(const std::vector<uint8_t>& bytes) {
    cVXDBPFSharedMemoryBlock* block = cVXDBPFSharedMemoryBlock::Create(static_cast<uint32_t>(bytes.size()));
    if (block != nullptr) {
        // Without this reference the count would still be zero, and the first record to let go
        // would free the block under the test.
        block->AddRef();
        // An empty vector may give a null pointer, which memcpy must not receive even for a length
        // of zero.
        if (!bytes.empty())
            std::memcpy(block->GetData(), bytes.data(), bytes.size());
    }
    return block;
}

// The block may be null, which makes a record with a size but no bytes. No parent segment is
// passed, so the tests end these records with DoPostClose or by dropping them.
cKJAutoRefCount<cVXDBReadRecordRAM> MakeRecord(cVXDBPFSharedMemoryBlock* block, uint32_t size) {
    return cKJAutoRefCount<cVXDBReadRecordRAM>(
        new cVXDBReadRecordRAM(block, size, kKey, nullptr, cVXDBRecordPackedFile::kLittleEndian));
}

TEST(VXDBPFSharedMemoryBlock, CountsFromZeroAndFreesAtZero) {
    cVXDBPFSharedMemoryBlock* block = cVXDBPFSharedMemoryBlock::Create(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->AddRef(), 1u);
    EXPECT_EQ(block->AddRef(), 2u);
    std::memset(block->GetData(), 0xAB, 16);
    EXPECT_EQ(block->Release(), 1u);
    EXPECT_EQ(block->GetData()[15], 0xAB);
    EXPECT_EQ(block->Release(), 0u); // the sanitizer reports a leak or a double free otherwise
    // The largest 32-bit size must give null, not a block smaller than asked for.
    EXPECT_EQ(cVXDBPFSharedMemoryBlock::Create(0xFFFFFFFF), nullptr);
}

TEST(VXDBPFSharedMemoryBlock, ThreadedReleasesFreeItExactlyOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    for (int round = 0; round < 20; ++round) {
        cVXDBPFSharedMemoryBlock* block = cVXDBPFSharedMemoryBlock::Create(4);
        ASSERT_NE(block, nullptr);
        // One reference per thread is taken before any thread starts. A thread holds its own
        // throughout its loop, so the count cannot reach zero there; only the eight final releases
        // can bring it down.
        for (int index = 0; index < kThreads; ++index)
            block->AddRef();
        std::atomic<int> zeros{0};
        std::vector<std::thread> threads;
        for (int index = 0; index < kThreads; ++index) {
            threads.emplace_back([block, &zeros] {
                for (int step = 0; step < kRounds; ++step) {
                    block->AddRef();
                    block->Release();
                }
                // Whichever thread comes last sees zero. More than one zero would mean a double
                // free, none would mean a leak.
                if (block->Release() == 0)
                    ++zeros;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(zeros.load(), 1);
    }
}

TEST(VXDBReadRecordRAM, SeeksReadsAndWritesStayInsideTheRecord) {
    std::vector<uint8_t> bytes(10);
    for (uint8_t index = 0; index < 10; ++index)
        bytes[index] = static_cast<uint8_t>(0x30 + index);
    cVXDBPFSharedMemoryBlock* block = MakeBlock(bytes);
    ASSERT_NE(block, nullptr);
    auto record = MakeRecord(block, 10);
    // From here on only the record's reference keeps the block alive.
    block->Release();

    EXPECT_EQ(record->GetKind(), cVXDBRecordPackedFile::kKindRAM);
    EXPECT_EQ(record->GetAccessFlags(), cIVXPersistDBSegment::kAccessRead);
    EXPECT_TRUE(record->SeekAbsolute(9));
    EXPECT_FALSE(record->SeekAbsolute(10));
    // The position is still 9 after the refused seek, so one step forward would reach the end at
    // 10. Going back 9 gives 0, and one more step back is refused.
    EXPECT_FALSE(record->SeekRelative(1));
    EXPECT_TRUE(record->SeekRelative(-9));
    EXPECT_FALSE(record->SeekRelative(-1));

    uint8_t read[11] = {};
    // Tried first, from position 0: as the refusal leaves the position alone, the full read of 10
    // after it still fits.
    EXPECT_FALSE(record->GetFieldVoid(read, 11));
    EXPECT_TRUE(record->GetFieldVoid(read, 10));
    EXPECT_EQ(std::vector<uint8_t>(read, read + 10), bytes);
    EXPECT_EQ(record->GetPosition(), 10u);
    // At the end a read of zero bytes succeeds, while a single byte is already too many.
    EXPECT_TRUE(record->GetFieldVoid(read, 0));
    EXPECT_FALSE(record->GetFieldVoid(read, 1));
    EXPECT_FALSE(record->SetSize(20));
    EXPECT_EQ(record->GetSize(), 10u);

    // Writes must end before the last byte.
    const uint8_t update[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(record->SeekAbsolute(0));
    // From 0, ten bytes would reach the end at 10 and are refused, while nine stop at 9 and pass.
    // From 9, even one byte is refused.
    EXPECT_FALSE(record->SetFieldVoid(update, 10));
    EXPECT_TRUE(record->SetFieldVoid(update, 9));
    EXPECT_EQ(record->GetPosition(), 9u);
    EXPECT_FALSE(record->SetFieldVoid(update, 1));
}

// A short record fails the read and sets the error flag, which stream readers check, instead of
// answering zeros for the rest of what they expected.
TEST(VXDBReadRecordRAM, ReadPastTheEndSetsTheErrorFlag) {
    cVXDBPFSharedMemoryBlock* block = MakeBlock({1, 0, 0, 0, 2, 0});
    ASSERT_NE(block, nullptr);
    auto record = MakeRecord(block, 6);
    block->Release();
    cIVXIStream& stream = *record;

    uint32_t value = 0;
    EXPECT_TRUE(stream.GetUint32(value));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(stream.GetError());
    // Four bytes are wanted and only two are left. They are not consumed, so the 16-bit read below
    // still finds them.
    EXPECT_FALSE(stream.GetUint32(value));
    EXPECT_TRUE(stream.GetError());
    EXPECT_EQ(record->GetPosition(), 4u) << "a refused read moved the position";
    uint16_t rest = 0;
    EXPECT_TRUE(stream.GetUint16(rest)) << "the flag is a record's state, not a refusal of later reads";
    EXPECT_EQ(rest, 2u);

    // A record without a block cannot deliver the size it claims, so this counts as an error,
    // unlike the closed record below.
    auto missing = MakeRecord(nullptr, 4);
    uint8_t byte = 0;
    EXPECT_FALSE(missing->GetFieldVoid(&byte, 1));
    EXPECT_TRUE(missing->GetError());

    // A closed record refuses reads without calling the record damaged.
    cVXDBPFSharedMemoryBlock* other = MakeBlock({1});
    ASSERT_NE(other, nullptr);
    auto closed = MakeRecord(other, 1);
    other->Release();
    closed->DoPostClose();
    EXPECT_FALSE(closed->GetFieldVoid(&byte, 1));
    EXPECT_FALSE(closed->GetError());
}

TEST(VXDBReadRecordRAM, RecordsOverOneBlockShareItsBytes) {
    cVXDBPFSharedMemoryBlock* block = MakeBlock({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_NE(block, nullptr);
    auto first = MakeRecord(block, 8);
    auto second = MakeRecord(block, 8);
    // One reference is the creator's and one belongs to each record.
    EXPECT_EQ(vx::testing::CurrentRefs(block), 3u);

    ASSERT_TRUE(first->SeekAbsolute(2));
    ASSERT_TRUE(first->SetFieldUint16(0xBEEF));
    ASSERT_TRUE(second->SeekAbsolute(2));
    uint16_t value = 0;
    ASSERT_TRUE(second->GetFieldUint16(value));
    EXPECT_EQ(value, 0xBEEF);

    first->DoPostClose();
    EXPECT_EQ(first->GetBlock(), nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(block), 2u);
    EXPECT_EQ(first->GetAccessFlags(), 0);
    EXPECT_EQ(first->GetPosition(), 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(first->GetFieldVoid(&byte, 1));
    EXPECT_FALSE(first->SeekAbsolute(0));

    second = nullptr; // its destructor lets its reference go
    EXPECT_EQ(vx::testing::CurrentRefs(block), 1u);
    // The last reference, so this frees the block.
    block->Release();
}

TEST(VXDBReadRecordRAM, EmptyRecordAndMissingBlock) {
    cVXDBPFSharedMemoryBlock* block = MakeBlock({});
    ASSERT_NE(block, nullptr);
    auto empty = MakeRecord(block, 0);
    block->Release();
    uint8_t byte = 0;
    EXPECT_TRUE(empty->GetFieldVoid(&byte, 0));
    EXPECT_FALSE(empty->GetFieldVoid(&byte, 1));
    // Seek positions run from 0 to size minus one, so an empty record has none, not even 0.
    EXPECT_FALSE(empty->SeekAbsolute(0));

    auto missing = MakeRecord(nullptr, 4);
    EXPECT_FALSE(missing->GetFieldVoid(&byte, 1));
}

} // namespace
