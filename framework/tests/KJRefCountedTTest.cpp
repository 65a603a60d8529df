#include "framework/KJRefCountedT.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSparseMatrix.h"
#include "framework/KJUnknownAutoObject.h"
#include "framework/KJUnknownAutoPtr.h"
#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"

namespace {

// A vector that reports its destruction through a flag set after construction.
struct TrackedVector : std::vector<uint32_t> {
    ~TrackedVector() {
        if (destroyed != nullptr) {
            *destroyed = true;
        }
    }
    bool* destroyed = nullptr;
};

using tSharedIds = cKJRefCountedT<TrackedVector>;

// Walks a shared vector of ids and keeps it alive, as the event system's attribute-id iterators do.
class cSharedIdIterator : public cKJUnknownImplT<cIVXForwardIterator<uint32_t>> {
public:
    cSharedIdIterator(tSharedIds* ids, size_t position) : mIds(ids), mPosition(position) {}

    cSharedIdIterator* Clone() const override { return new cSharedIdIterator(mIds, mPosition); }
    bool Equal(const cIVXIterator<uint32_t>* other) const override {
        return static_cast<const cSharedIdIterator*>(other)->mPosition == mPosition;
    }
    uint32_t Current() const override { return (*mIds)[mPosition]; }
    void Next() override { ++mPosition; }

private:
    cKJAutoRefCount<tSharedIds> mIds;
    size_t mPosition;
};

TEST(KJRefCountedT, ContainerLivesUntilTheLastHolderOrIteratorLetsGo) {
    bool destroyed = false;
    cKJAutoRefCount<tSharedIds> ids(new tSharedIds());
    ids->destroyed = &destroyed;
    ids->assign({4, 5, 6});

    using tSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<uint32_t>>>;
    auto sequence = std::make_unique<tSequence>(new cSharedIdIterator(ids, 0), new cSharedIdIterator(ids, 3));
    ids = nullptr;
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(sequence->Current(), 4u);
    EXPECT_EQ(KJSeqLength(*sequence), 3);
    sequence.reset();
    EXPECT_TRUE(destroyed);
}

// The reference-count rules every value holder shares.
template <typename Holder, typename Make> void CheckCountRules(Make make) {
    {
        SCOPED_TRACE("release at count 3 and 1");
        Holder* holder = make();
        EXPECT_EQ(holder->AddRef(), 1u);
        EXPECT_EQ(holder->AddRef(), 2u);
        EXPECT_EQ(holder->AddRef(), 3u);
        EXPECT_EQ(holder->Release(), 2u);
        EXPECT_EQ(holder->Release(), 1u);
        EXPECT_EQ(holder->Release(), 0u);
    }
    {
        SCOPED_TRACE("never held");
        EXPECT_EQ(make()->Release(), 0u);
    }
    {
        SCOPED_TRACE("interface ids");
        cKJAutoRefCount<Holder> holder(make());
        void* sentinel = &holder;
        void* out = sentinel;
        for (uint32_t iid : {0u, 2u, 101u, 0x287FB697u, 0x3AE4BEABu}) {
            EXPECT_FALSE(holder->QueryInterface(iid, &out)) << iid;
            EXPECT_EQ(out, sentinel) << iid;
        }
        EXPECT_TRUE(holder->QueryInterface(cIVXUnknown::kIID, &out));
        EXPECT_EQ(out, static_cast<cIVXUnknown*>(holder.operator->()));
        EXPECT_EQ(holder->Release(), 1u);
    }
}

TEST(KJRefCountedT, CountRulesOfEveryValueHolder) {
    CheckCountRules<cKJRefCountedT<std::vector<int>>>([] { return new cKJRefCountedT<std::vector<int>>(); });
    CheckCountRules<cKJUnknownAutoObject<std::vector<int>>>(
        [] { return new cKJUnknownAutoObject<std::vector<int>>(); });
    CheckCountRules<cKJUnknownAutoPtr<std::vector<int>>>([] {
        return new cKJUnknownAutoPtr<std::vector<int>>(new std::vector<int>{1, 2});
    });
}

TEST(KJUnknownAutoObject, ValueLivesAndDiesWithTheHolder) {
    auto tracker = std::make_shared<int>(0);
    cKJAutoRefCount<cKJUnknownAutoObject<std::vector<std::shared_ptr<int>>>> holder(
        new cKJUnknownAutoObject<std::vector<std::shared_ptr<int>>>());
    EXPECT_TRUE(holder->Object().empty());
    holder->Object().push_back(tracker);
    EXPECT_EQ(tracker.use_count(), 2);
    holder = nullptr;
    EXPECT_EQ(tracker.use_count(), 1);
}

TEST(KJUnknownAutoPtr, DestroysWhatItOwnsOnTheLastRelease) {
    auto tracker = std::make_shared<int>(0);
    auto* matrix = new cKJSparseMatrix<std::shared_ptr<int>>();
    matrix->Set(1, 2, tracker);
    matrix->Set(3, 4, tracker);
    auto* wrapper = new cKJUnknownAutoPtr<cKJSparseMatrix<std::shared_ptr<int>>>(matrix);
    EXPECT_TRUE(wrapper->OwnsObject());
    EXPECT_EQ(wrapper->Object(), matrix);
    wrapper->AddRef();
    wrapper->AddRef();
    EXPECT_EQ(wrapper->Release(), 1u);
    EXPECT_EQ(tracker.use_count(), 3);
    EXPECT_EQ(wrapper->Release(), 0u);
    EXPECT_EQ(tracker.use_count(), 1);

    auto* empty = new cKJUnknownAutoPtr<cKJSparseMatrix<std::shared_ptr<int>>>(nullptr);
    EXPECT_FALSE(empty->OwnsObject());
    EXPECT_EQ(empty->Object(), nullptr);
    empty->AddRef();
    EXPECT_EQ(empty->Release(), 0u);
}

} // namespace
