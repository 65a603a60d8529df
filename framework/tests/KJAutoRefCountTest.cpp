/*
 * Reference holders are checked through the exact sequence of count changes they cause, not just
 * the final counts. Each logged object starts with a count of 0 and is destroyed by its last
 * Release, so raw pointers in the tests stay valid only while some holder keeps the object. The
 * log is declared first in each test because destructors still write to it as the holders go out
 * of scope.
 */
#include "framework/KJAutoRefCount.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJUnknown.h"

namespace {

// Writes every count change to a shared log, so a test can see the order of AddRef and Release.
class cLogged : public cKJUnknown {
public:
    cLogged(const char* name, std::vector<std::string>* log) : mName(name), mLog(log) {}
    // The body runs before the members are destroyed, so this entry comes ahead of the release of
    // whatever mHeld keeps.
    ~cLogged() override { mLog->push_back(mName + " destroyed"); }

    uint32_t AddRef() override {
        mLog->push_back(mName + "+");
        return cKJUnknown::AddRef();
    }
    uint32_t Release() override {
        // Logged before the base call, which may destroy this object and its name with it.
        mLog->push_back(mName + "-");
        return cKJUnknown::Release();
    }

    // A holder this object owns; used to build an object that keeps another alive.
    cKJAutoRefCount<cLogged> mHeld;

private:
    std::string mName;
    std::vector<std::string>* mLog;
};

} // namespace

TEST(cKJAutoRefCount, ConstructionAndCopiesAddAndDestructionReleases) {
    std::vector<std::string> log;
    auto* object = new cLogged("a", &log);
    {
        cKJAutoRefCount<cLogged> holder(object);
        EXPECT_EQ(object->RefCount(), 1u);
        cKJAutoRefCount<cLogged> copy(holder);
        EXPECT_EQ(object->RefCount(), 2u);
        EXPECT_EQ(static_cast<cLogged*>(copy), object);
        // A null pointer must be copied without any count call; the expected log has entries for
        // the two real holders only.
        cKJAutoRefCount<cLogged> empty;
        cKJAutoRefCount<cLogged> emptyCopy(empty);
        EXPECT_EQ(static_cast<cLogged*>(emptyCopy), nullptr);
    }
    // The object is gone by now, so only the log may be examined.
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "a+", "a-", "a-", "a destroyed"}));
}

TEST(cKJAutoRefCount, AssignmentAddsTheNewReferenceBeforeReleasingTheOld) {
    std::vector<std::string> log;
    auto* a = new cLogged("a", &log);
    auto* b = new cLogged("b", &log);
    cKJAutoRefCount<cLogged> holder(a);
    // The holder is the sole owner of a, whose count falls from 1 to 0 and destroys it within the
    // assignment.
    holder = b;
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "b+", "a-", "a destroyed"}));
    log.clear();
    cKJAutoRefCount<cLogged> other;
    // Assigning an empty holder is a plain release: nothing is added and b goes.
    holder = other;
    EXPECT_EQ(log, (std::vector<std::string>{"b-", "b destroyed"}));
    EXPECT_EQ(static_cast<cLogged*>(holder), nullptr);
}

TEST(cKJAutoRefCount, ReplacingTheOnlyOwnerOfTheNewObjectKeepsItAlive) {
    std::vector<std::string> log;
    auto* owner = new cLogged("owner", &log);
    owner->mHeld = new cLogged("kept", &log);
    cLogged* kept = owner->mHeld;
    cKJAutoRefCount<cLogged> holder(owner);
    log.clear();
    // The count of kept rises to 2, then the dying owner's mHeld lowers it to 1. Releasing first
    // would take it to 0 and leave the holder with a destroyed object.
    holder = kept;
    EXPECT_EQ(log, (std::vector<std::string>{"kept+", "owner-", "owner destroyed", "kept-"}));
    EXPECT_EQ(static_cast<cLogged*>(holder), kept);
    EXPECT_EQ(kept->RefCount(), 1u);
}

TEST(cKJAutoRefCount, AssigningWhatIsHeldChangesNothing) {
    std::vector<std::string> log;
    auto* object = new cLogged("a", &log);
    cKJAutoRefCount<cLogged> holder(object);
    cKJAutoRefCount<cLogged> same(object);
    log.clear();
    holder = object;
    holder = holder;
    holder = same;
    // An added and released pair would leave the count at 2 unnoticed, so the empty log is the
    // stricter check.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(object->RefCount(), 2u);
}

TEST(cKJAutoRefCount, OutParameterSlotEmptiesTheHolderFirst) {
    std::vector<std::string> log;
    cKJAutoRefCount<cIVXUnknown> empty;
    void** slot = empty.AsPPVoidParam();
    EXPECT_EQ(*slot, nullptr);

    auto* old = new cLogged("old", &log);
    auto* fresh = new cLogged("fresh", &log);
    cKJAutoRefCount<cIVXUnknown> holder(old);
    log.clear();
    slot = holder.AsPPVoidParam();
    EXPECT_EQ(log, (std::vector<std::string>{"old-", "old destroyed"}));
    EXPECT_EQ(*slot, nullptr);
    // The filling call's reference is adopted as it is.
    ASSERT_TRUE(fresh->QueryInterface(cIVXUnknown::kIID, slot));
    // The object had no reference before the query, so this single one came from QueryInterface
    // and the holder added none.
    EXPECT_EQ(fresh->RefCount(), 1u);
    EXPECT_EQ(static_cast<cIVXUnknown*>(holder), static_cast<cIVXUnknown*>(fresh));

    // This holder raises the count to 2, and asking for its slot drops it back to 1, the reference
    // of the first holder.
    cKJAutoRefCount<cLogged> typed(fresh);
    cLogged** typedSlot = typed.AsPPTypeParam();
    EXPECT_EQ(*typedSlot, nullptr);
    EXPECT_EQ(fresh->RefCount(), 1u);
}

TEST(cKJAutoRefCount, HoldersOrderByAddress) {
    std::vector<std::string> log;
    std::vector<cLogged*> objects;
    std::set<cKJAutoRefCount<cLogged>> holders;
    for (int i = 0; i < 5; ++i) {
        objects.push_back(new cLogged("o", &log));
        holders.insert(objects.back());
    }
    // The temporary holder compares equal to one already in the set, so the insertion is refused
    // and the size stays 5.
    holders.insert(objects[2]);
    EXPECT_EQ(holders.size(), 5u);
    // Null stands for address 0, so the first holder passes the strict comparison too.
    const cLogged* previous = nullptr;
    for (const auto& holder : holders) {
        EXPECT_LT(reinterpret_cast<uintptr_t>(previous),
                  reinterpret_cast<uintptr_t>(static_cast<cLogged*>(holder)));
        previous = holder;
    }
}

TEST(VXCOM_Interface, HandsBackTheAnswerOrAnEmptyHolder) {
    std::vector<std::string> log;
    auto* object = new cLogged("a", &log);
    // Supplies the first reference; the granted holder below brings the count to 2.
    cKJAutoRefCount<cLogged> keep(object);
    const cLogged* constObject = object;

    // The null pointer argument only conveys the wanted holder type.
    cKJAutoRefCount<cIVXUnknown> granted =
        VXCOM_Interface(constObject, cIVXUnknown::kIID, static_cast<cKJAutoRefCount<cIVXUnknown>*>(nullptr));
    EXPECT_EQ(static_cast<cIVXUnknown*>(granted), static_cast<cIVXUnknown*>(object));
    EXPECT_EQ(object->RefCount(), 2u);

    // The object does not answer to this id, so the count must stay at 2, one for keep and one for
    // granted.
    cKJAutoRefCount<cIVXUnknown> refused =
        VXCOM_Interface(constObject, 0x0BADF00D, static_cast<cKJAutoRefCount<cIVXUnknown>*>(nullptr));
    EXPECT_EQ(static_cast<cIVXUnknown*>(refused), nullptr);
    EXPECT_EQ(object->RefCount(), 2u);
}
