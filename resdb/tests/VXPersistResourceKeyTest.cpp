/*
 * Pins down how resource keys compare, sort and hash, and how key filters select them. The
 * constructor takes type, group, instance and resource, but sorting looks at resource before
 * instance, and the hash uses the instance alone. The filter tests also cover reference counting,
 * because filters are created with a count of 0 and delete themselves on the last Release.
 */
#include "resdb/VXPersistResourceKey.h"
#include "resdb/VXPersistResourceKeyFilter.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using Key = cVXPersistResourceKey;

TEST(VXPersistResourceKey, EqualityComparesAllFourFields) {
    EXPECT_EQ(Key(1, 2, 3, 0), Key(1, 2, 3, 0));
    // The keys differ in the last field alone, which must be enough to make them unequal.
    EXPECT_NE(Key(1, 2, 3, 0), Key(1, 2, 3, 1));
    EXPECT_EQ(Key(), Key(0, 0, 0, 0));
}

TEST(VXPersistResourceKey, OrdersByTypeGroupThenResourceBeforeInstance) {
    struct Case {
        Key less;
        Key more;
    };
    // Each pair isolates one rule. In the first, resource 0 against 1 decides although instance 9
    // is greater than 1. The third needs an unsigned comparison: as a signed number 0xFFFFFFFF
    // would be -1 and sort first.
    const Case cases[] = {
        {Key(5, 5, 9, 0), Key(5, 5, 1, 1)},
        {Key(5, 5, 1, 1), Key(5, 6, 0, 0)},
        {Key(1, 0, 0, 0), Key(0xFFFFFFFF, 0, 0, 0)},
        {Key(), Key(0, 0, 1, 0)},
        {Key(), Key(0, 0, 0, 1)},
        {Key(7, 1, 0xFFFFFFFF, 2), Key(7, 1, 0, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.less.type << "," << c.less.group << "," << c.less.instance << ","
                                        << c.less.resource);
        EXPECT_TRUE(c.less < c.more);
        // The reverse must be false too, as sorted containers rely on a strict order.
        EXPECT_FALSE(c.more < c.less);
    }
}

TEST(VXPersistResourceKey, HashesByInstanceAlone) {
    cVXPersistResourceKeyHash hash;
    EXPECT_EQ(hash(Key(1, 2, 3, 4)), hash(Key(9, 8, 3, 0)));
    // The three keys share instance 3 and so have the same hash. Equality alone keeps them apart
    // in the set.
    std::unordered_set<Key, cVXPersistResourceKeyHash> keys{Key(1, 2, 3, 0), Key(2, 2, 3, 0), Key(1, 2, 3, 1)};
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.count(Key(2, 2, 3, 0)), 1u);
    EXPECT_EQ(keys.count(Key(2, 2, 3, 1)), 0u);
}

TEST(VXPersistResourceKeyFilter, SelectsKeys) {
    struct Case {
        const char* name;
        cVXPersistResourceKeyFilter* filter;
        Key key;
        bool included;
    };
    // Type 0 is an ordinary value to match, not a wildcard, so type 1 is excluded. The last key
    // has 7 in each field except the group, so a filter looking at the wrong field would let it
    // in.
    const Case cases[] = {
        {"base, any key", new cVXPersistResourceKeyFilter, Key(3, 4, 5, 6), true},
        {"type 0, type 0", new cVXPersistResourceKeyFilterByType(0), Key(0, 9, 9, 9), true},
        {"type 0, type 1", new cVXPersistResourceKeyFilterByType(0), Key(1, 0, 0, 0), false},
        {"group 7, group 7", new cVXPersistResourceKeyFilterByGroup(7), Key(1, 7, 0, 0), true},
        {"group 7, type 7", new cVXPersistResourceKeyFilterByGroup(7), Key(7, 1, 7, 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the first reference, so that the Release after the check deletes the filter.
        c.filter->AddRef();
        EXPECT_EQ(c.filter->IsKeyIncluded(c.key), c.included);
        c.filter->Release();
    }
}

TEST(VXPersistResourceKeyFilter, CountsAndQueries) {
    auto* filter = new cVXPersistResourceKeyFilterByType(2);
    EXPECT_EQ(filter->AddRef(), 1u);
    // A marker that is compared but never dereferenced. It shows that a refused query leaves the
    // out pointer alone.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(filter->QueryInterface(0x1234, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    // Adds a second reference, which is why the first Release returns 1.
    ASSERT_TRUE(filter->QueryInterface(cIVXPersistResourceKeyFilter::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXPersistResourceKeyFilter*>(filter));
    EXPECT_EQ(filter->Release(), 1u);
    // The count is below 2: this release destroys the filter (ASan reports a leak otherwise).
    EXPECT_EQ(filter->Release(), 0u);
}

} // namespace
