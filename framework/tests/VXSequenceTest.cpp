/*
 * Checks a sequence that keeps a begin, an end and a current iterator and does its walking with
 * the current one. Copies share begin and end but get a current iterator of their own, so they
 * move independently. A counting iterator shows which objects are cloned, kept and released, while
 * memory iterators, null iterators and plain pointers run the same template over real, empty and
 * raw ranges. KJSeqLength and KJSeqFind are tested as helpers that leave their argument where it
 * was.
 */
#include "framework/VXSequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/KJMemPtrIterator.h"
#include "framework/KJUnknownImplT.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "testing/VXRefBalance.h"

namespace {

// A memory iterator that counts the live objects of its kind and the clones made, so a test can see
// which iterators a sequence makes, keeps and lets go.
struct IteratorCensus {
    int live = 0;
    int clones = 0;
};

class cCountedIterator : public cKJUnknownImplT<cIVXRandomAccessIterator<int32_t>> {
public:
    // The census is held by reference and is written to by the destructor, so it must be declared
    // before any sequence that owns these iterators.
    cCountedIterator(const int32_t* position, IteratorCensus& census) : mPosition(position), mCensus(census) {
        ++mCensus.live;
    }
    ~cCountedIterator() override { --mCensus.live; }

    // Starts at the same position and reports to the same census, so a clone raises both counters.
    cCountedIterator* Clone() const override {
        ++mCensus.clones;
        return new cCountedIterator(mPosition, mCensus);
    }
    // The cast is not checked at run time: the other iterator must be of this class too.
    bool Equal(const cIVXIterator<int32_t>* other) const override {
        return static_cast<const cCountedIterator*>(other)->mPosition == mPosition;
    }
    int32_t Current() const override { return *mPosition; }
    void Next() override { ++mPosition; }
    void Prev() override { --mPosition; }
    void Advance(int32_t count) override { mPosition += count; }
    // The offset counts elements from the current position and may be negative.
    int32_t Element(int32_t offset) const override { return mPosition[offset]; }

private:
    const int32_t* mPosition;
    IteratorCensus& mCensus;
};

using tIntIterator = cIVXRandomAccessIterator<int32_t>;
using tIntSequence = cVXSequence<cIVXIteratorTraits<tIntIterator>>;

// The iterators point into the vector, which must outlive the sequence and all its copies and must
// not reallocate meanwhile.
tIntSequence MakeSequence(const std::vector<int32_t>& values) {
    return tIntSequence(new cKJMemPtrIterator<int32_t>(values.data(), sizeof(int32_t)),
                        new cKJMemPtrIterator<int32_t>(values.data() + values.size(), sizeof(int32_t)));
}

tIntSequence MakeNullSequence() {
    return tIntSequence(new cKJNullRandomAccessIterator<int32_t>(),
                        new cKJNullRandomAccessIterator<int32_t>());
}

TEST(VXSequence, HoldsACloneOfBeginAndSharesBeginAndEndWithCopies) {
    const std::vector<int32_t> values{1, 2, 3};
    IteratorCensus census;
    auto* begin = new cCountedIterator(values.data(), census);
    auto* end = new cCountedIterator(values.data() + values.size(), census);
    {
        tIntSequence sequence(begin, end);
        // Begin, end and the clone of begin that serves as the current iterator.
        EXPECT_EQ(census.live, 3);
        // The sequence is the sole owner of the iterators it was given, so the test must not
        // release them.
        EXPECT_EQ(vx::testing::CurrentRefs(begin), 1u);
        EXPECT_EQ(vx::testing::CurrentRefs(end), 1u);
        EXPECT_TRUE(sequence.AtBegin());
        {
            tIntSequence copy(sequence);
            // The copy adds one object, its own current iterator. Begin and end gain a reference
            // instead.
            EXPECT_EQ(census.live, 4);
            EXPECT_EQ(vx::testing::CurrentRefs(begin), 2u);
            EXPECT_EQ(copy.BeginIterator().operator->(), sequence.BeginIterator().operator->());
            EXPECT_NE(copy.CurrentIterator().operator->(), sequence.CurrentIterator().operator->());
        }
        EXPECT_EQ(census.live, 3);
        EXPECT_EQ(vx::testing::CurrentRefs(begin), 1u);
    }
    EXPECT_EQ(census.live, 0);
}

TEST(VXSequence, CopyWalksIndependentlyAndOutlivesItsSource) {
    const std::vector<int32_t> values{10, 20, 30};
    // Allocated on the heap so that it can be destroyed before its copy.
    auto* source = new tIntSequence(MakeSequence(values));
    source->Next();
    // The copy starts at 20, where the source stands, and its own step takes it to 30.
    tIntSequence copy(*source);
    copy.Next();
    EXPECT_EQ(source->Current(), 20);
    EXPECT_EQ(copy.Current(), 30);
    delete source;
    copy.Next();
    EXPECT_TRUE(copy.AtEnd());
    // Needs the begin iterator that was shared with the deleted source, so the copy's reference
    // must have kept it alive.
    copy.Rewind();
    EXPECT_EQ(copy.Current(), 10);
}

TEST(VXSequence, RewindClonesBeginOnlyWhenAwayFromIt) {
    const std::vector<int32_t> values{4, 5};
    IteratorCensus census;
    tIntSequence sequence(new cCountedIterator(values.data(), census),
                          new cCountedIterator(values.data() + values.size(), census));
    // Taken as a baseline, so that the checks count just the clones made by Rewind.
    const int clonesAfterConstruction = census.clones;
    sequence.Rewind();
    EXPECT_EQ(census.clones, clonesAfterConstruction);

    sequence.Next();
    EXPECT_FALSE(sequence.AtBegin());
    sequence.Rewind();
    EXPECT_EQ(census.clones, clonesAfterConstruction + 1);
    // The current iterator that was replaced is released, so the total stays at three.
    EXPECT_EQ(census.live, 3);
    EXPECT_TRUE(sequence.AtBegin());
    EXPECT_EQ(sequence.Current(), 4);
}

TEST(VXSequence, StepsAndReadsThroughTheCurrentIterator) {
    const std::vector<int32_t> values{7, 8, 9, 10};
    tIntSequence sequence = MakeSequence(values);
    // Returns the element first and steps afterwards.
    EXPECT_EQ(sequence.ReadNext(), 7);
    EXPECT_EQ(sequence.Current(), 8);
    // From index 1 this reaches index 3, which holds 10. Element(-3) then reads index 0 without
    // moving, Prev goes back to index 2, and a further advance of 2 lands on the end at index 4.
    sequence.Advance(2);
    EXPECT_EQ(sequence.Current(), 10);
    EXPECT_EQ(sequence.Element(-3), 7);
    sequence.Prev();
    EXPECT_EQ(sequence.Current(), 9);
    sequence.Advance(2);
    EXPECT_TRUE(sequence.AtEnd());
}

TEST(VXSequence, LengthCountsFromTheCurrentPositionWithoutMovingIt) {
    struct Case {
        const char* name;
        std::vector<int32_t> values;
        int32_t stepsFirst;
        int32_t length;
    };
    const Case kCases[] = {
        {"empty", {}, 0, 0},
        {"whole", {1, 2, 3, 4}, 0, 4},
        {"after two steps", {1, 2, 3, 4}, 2, 2},
        {"at the end", {1, 2}, 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tIntSequence sequence = MakeSequence(c.values);
        sequence.Advance(c.stepsFirst);
        EXPECT_EQ(KJSeqLength(sequence), c.length);
        // Asked twice, because a first call that moved the sequence would make the second come out
        // as 0.
        EXPECT_EQ(KJSeqLength(sequence), c.length);
    }
}

TEST(VXSequence, FindStopsAtTheFirstMatchAtOrAfterTheCurrentPosition) {
    struct Case {
        const char* name;
        std::vector<int32_t> values;
        int32_t stepsFirst;
        int32_t value;
        int32_t remainingAtResult; // 0 when the result is at its end
    };
    // In {5, 7, 9, 7, 1} a search from the start stops at index 1 with four elements left. After
    // two steps it begins at index 2 and stops at index 3 with two left.
    const Case kCases[] = {
        {"first of two", {5, 7, 9, 7, 1}, 0, 7, 4},
        {"second when past the first", {5, 7, 9, 7, 1}, 2, 7, 2},
        {"at the current position", {5, 7, 9}, 1, 7, 2},
        {"missing", {5, 7, 9}, 0, 4, 0},
        {"empty", {}, 0, 4, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tIntSequence sequence = MakeSequence(c.values);
        sequence.Advance(c.stepsFirst);
        tIntSequence found = KJSeqFind(sequence, c.value);
        EXPECT_EQ(KJSeqLength(found), c.remainingAtResult);
        EXPECT_EQ(found.AtEnd(), c.remainingAtResult == 0);
        // At the end there is no element to read.
        if (!found.AtEnd()) {
            EXPECT_EQ(found.Current(), c.value);
        }
        // The result keeps the whole range and not just the part searched, so rewinding it would
        // go back before the point where the search began.
        EXPECT_EQ(found.BeginIterator().operator->(), sequence.BeginIterator().operator->());
        EXPECT_EQ(found.EndIterator().operator->(), sequence.EndIterator().operator->());
        EXPECT_EQ(KJSeqLength(sequence), static_cast<int32_t>(c.values.size()) - c.stepsFirst);
    }
}

TEST(VXSequence, NullSequenceIsAtItsEndFromTheStart) {
    tIntSequence sequence = MakeNullSequence();
    EXPECT_TRUE(sequence.AtEnd());
    EXPECT_TRUE(sequence.AtBegin());
    EXPECT_EQ(KJSeqLength(sequence), 0);
    // The search has to test for the end before it reads, since there is no element here even for
    // the value 0.
    EXPECT_TRUE(KJSeqFind(sequence, 0).AtEnd());
}

TEST(VXSequence, PointerTraitsWalkAPlainArray) {
    const float values[] = {0.5f, 1.5f, 2.5f, 1.5f};
    using tSequence = cVXSequence<cVXPointerIteratorTraits<float>>;
    // With pointer traits the iterators are bare addresses into the array, and the end is one past
    // the last element.
    tSequence sequence(values, values + 4);
    EXPECT_EQ(KJSeqLength(sequence), 4);
    tSequence found = KJSeqFind(sequence, 1.5f);
    EXPECT_EQ(found.CurrentIterator(), values + 1);
    EXPECT_EQ(KJSeqLength(found), 3);
    found.Next();
    // After the step the search starts at index 2, which holds 2.5, so it finds the second 1.5 at
    // index 3.
    EXPECT_EQ(KJSeqFind(found, 1.5f).CurrentIterator(), values + 3);
    EXPECT_EQ(found.Element(-2), 0.5f);
    found.Rewind();
    EXPECT_TRUE(found.AtBegin());
}

} // namespace
