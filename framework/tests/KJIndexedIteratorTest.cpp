/*
 * Checks an iterator that reads a data iterator through a list of 16-bit indices. Stepping moves
 * along the indices only; a read passes the current index as an offset to the data iterator, which
 * stays where it is. That lets clones share one data iterator while each keeps its own place, and
 * the reference counts decide when the shared iterator ends.
 */
#include "framework/KJIndexedIterator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMemPtrIterator.h"
#include "framework/KJUnknownImplT.h"
#include "framework/VXSequence.h"
#include "testing/VXRefBalance.h"

namespace {

using tDataIterator = cIVXRandomAccessIterator<uint32_t>;
using tIndexIterator = cIVXRandomAccessIterator<uint16_t>;

// Data iterator whose elements are their own offsets, so any index can be read without an array that
// large; it records its destruction.
class cOffsetIterator : public cKJUnknownImplT<tDataIterator> {
public:
    explicit cOffsetIterator(bool* destroyed) : mDestroyed(destroyed) {}
    ~cOffsetIterator() override { *mDestroyed = true; }

    cOffsetIterator* Clone() const override { return new cOffsetIterator(mDestroyed); }
    bool Equal(const cIVXIterator<uint32_t>*) const override { return true; }
    uint32_t Current() const override { return 0; }
    // Clones share the data iterator, so moving it would shift what the others read. Any movement
    // therefore fails the test.
    void Next() override { ADD_FAILURE() << "the data iterator moved"; }
    void Prev() override { ADD_FAILURE() << "the data iterator moved"; }
    void Advance(int32_t) override { ADD_FAILURE() << "the data iterator moved"; }
    uint32_t Element(int32_t offset) const override { return static_cast<uint32_t>(offset); }

private:
    bool* mDestroyed;
};

// The result starts with no references, so the caller has to take one. The index stride is given
// in bytes.
cIndexedIterator<uint32_t>* MakeIndexed(tDataIterator* data, const uint16_t* indices) {
    return new cIndexedIterator<uint32_t>(data, new cKJMemPtrIterator<uint16_t>(indices, sizeof(uint16_t)));
}

TEST(KJIndexedIterator, PresentsDataInIndexOrder) {
    const std::vector<uint32_t> data{100, 101, 102};
    const uint16_t indices[] = {2, 0, 1};
    cKJAutoRefCount<tDataIterator> values(new cKJMemPtrIterator<uint32_t>(data.data(), sizeof(uint32_t)));
    using tSequence = cVXSequence<cIVXIteratorTraits<tDataIterator>>;
    // The end stands one past the third index. It is only compared with, so the missing fourth
    // index is not read.
    tSequence sequence(MakeIndexed(values, indices), MakeIndexed(values, indices + 3));

    std::vector<uint32_t> walked;
    while (!sequence.AtEnd()) {
        walked.push_back(sequence.ReadNext());
    }
    EXPECT_EQ(walked, (std::vector<uint32_t>{102, 100, 101}));
    sequence.Rewind();
    // From the start, two places on is index 1, which selects 101. After advancing by two, one
    // place back is index 0, which selects 100.
    EXPECT_EQ(sequence.Element(2), 101u);
    sequence.Advance(2);
    EXPECT_EQ(sequence.Element(-1), 100u);
    sequence.Prev();
    EXPECT_EQ(sequence.Current(), 100u);
    // The length is counted from the current place: standing at the second of three indices leaves
    // two.
    EXPECT_EQ(KJSeqLength(sequence), 2);
}

TEST(KJIndexedIterator, ReadsIndicesAsUnsigned16Bit) {
    bool destroyed = false;
    const uint16_t indices[] = {65535, 32768, 0};
    cKJAutoRefCount<tDataIterator> indexed(MakeIndexed(new cOffsetIterator(&destroyed), indices));
    // Read as a signed 16-bit number, this index would be -1 and the result 4294967295.
    EXPECT_EQ(indexed->Current(), 65535u);
    EXPECT_EQ(indexed->Element(1), 32768u);
    EXPECT_EQ(indexed->Element(2), 0u);
}

TEST(KJIndexedIterator, CloneSharesDataAndStepsOnItsOwn) {
    const std::vector<uint32_t> data{7, 8, 9};
    const uint16_t indices[] = {0, 1, 2};
    cKJAutoRefCount<tDataIterator> values(new cKJMemPtrIterator<uint32_t>(data.data(), sizeof(uint32_t)));
    cKJAutoRefCount<tDataIterator> first(MakeIndexed(values, indices));
    // One reference belongs to this test and one to the indexed iterator; the clone below adds a
    // third.
    EXPECT_EQ(vx::testing::CurrentRefs(values.operator->()), 2u);

    cKJAutoRefCount<tDataIterator> clone(first->Clone());
    EXPECT_EQ(vx::testing::CurrentRefs(values.operator->()), 3u);
    EXPECT_TRUE(first->Equal(clone));
    clone->Next();
    EXPECT_FALSE(first->Equal(clone));
    EXPECT_EQ(first->Current(), 7u);
    EXPECT_EQ(clone->Current(), 8u);
    // The data iterator has the same interface but another class, so it does not compare equal.
    EXPECT_FALSE(first->Equal(values));
}

TEST(KJIndexedIterator, KeepsTheDataIteratorAliveUntilTheLastRelease) {
    bool destroyed = false;
    const uint16_t indices[] = {1};
    // The data iterator is held by the indexed iterator alone, so its end shows exactly when the
    // last sharer lets go.
    auto* indexed = MakeIndexed(new cOffsetIterator(&destroyed), indices);
    indexed->AddRef();
    tDataIterator* clone = indexed->Clone();
    clone->AddRef();
    // This destroys the first indexed iterator, and the clone's reference keeps the data alive.
    EXPECT_EQ(indexed->Release(), 0u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(clone->Current(), 1u);
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

} // namespace
