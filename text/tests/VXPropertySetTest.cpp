/*
 * Pins down the behaviour of the property set that other code relies on: key matching without
 * regard to case, iteration in key order, ownership of values and reference counting. Most tests
 * work on a text-keyed set owned by the fixture, and two helpers turn its contents into something
 * easy to compare, a list of keys or a plain number. The cursor test is one sequence in which each
 * step depends on the entries and the cursor position left by the steps before.
 */
#include "text/VXPropertySet.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "shell/Win32RunTime.h"

namespace {

using tKey = cVXPropertySetString::tKey;

// Walks the set with its own First and Next calls, so the result shows the iteration order and the
// stored spelling of each key.
template <typename Set> std::vector<typename Set::tKey> KeysInOrder(Set& set) {
    std::vector<typename Set::tKey> keys;
    typename Set::tKey key{};
    const cIVXAny* value = nullptr;
    for (bool more = set.FirstKeyAndValue(&key, &value); more; more = set.NextKeyAndValue(&key, &value)) {
        keys.push_back(key);
    }
    return keys;
}

// 0xDEADBEEF stands for both a missing key and a value of another kind, so tests must not store
// that number themselves.
uint32_t Uint32At(const cIVXPropertySetString& set, const char* key) {
    const auto* value = dynamic_cast<const AnyUint32*>(set.Value(tKey(key)));
    return value != nullptr ? value->Get() : 0xDEADBEEF;
}

class cVXPropertySetTest : public ::testing::Test {
protected:
    cVXPropertySetTest() : mSet(new cVXPropertySetString()) {}
    cKJAutoRefCount<cVXPropertySetString> mSet;
};

} // namespace

TEST_F(cVXPropertySetTest, TextKeysIgnoreCaseAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(mSet->SetValue("Name", AnyUint32(1)));
    const cIVXAny* stored = mSet->Value(tKey("name"));
    // Another kind under the same key is refused and changes nothing.
    EXPECT_FALSE(mSet->SetValue("NAME", AnySint32(2)));
    EXPECT_EQ(mSet->NumValues(), 1u);
    EXPECT_EQ(Uint32At(*mSet, "Name"), 1u);
    // The same kind is copied into the stored object.
    EXPECT_TRUE(mSet->SetValue("name", AnyUint32(5)));
    EXPECT_EQ(mSet->Value(tKey("NAME")), stored);
    EXPECT_EQ(Uint32At(*mSet, "nAmE"), 5u);
    // The key was later given as NAME and name, yet the spelling of the first call is the one
    // kept.
    EXPECT_EQ(KeysInOrder(*mSet), std::vector<tKey>{"Name"});
}

TEST_F(cVXPropertySetTest, SetValueDefaultOnlyFillsAbsentKeys) {
    AnyUint32 given(3);
    EXPECT_TRUE(mSet->SetValueDefault("a", given));
    // The set holds an object of its own, which it must, since the given one lives on the test's
    // stack.
    EXPECT_NE(mSet->Value(tKey("a")), &given);
    EXPECT_FALSE(mSet->SetValueDefault("A", AnyUint32(4)));
    EXPECT_FALSE(mSet->SetValueDefault("A", AnyBoolean(true)));
    EXPECT_EQ(Uint32At(*mSet, "a"), 3u);
}

TEST_F(cVXPropertySetTest, LookupsAnswerForAbsentKeysAndOtherKinds) {
    mSet->SetValue("n", AnyUint32(7));
    AnyFloat32 other(2.5f);
    // A value of another kind is refused and the output keeps its 2.5; nothing is converted.
    EXPECT_FALSE(mSet->Value(tKey("n"), &other));
    EXPECT_EQ(other.Get(), 2.5f);
    AnyUint32 same;
    EXPECT_TRUE(mSet->Value(tKey("N"), &same));
    EXPECT_EQ(same.Get(), 7u);
    EXPECT_FALSE(mSet->Value(tKey("missing"), &same));
    EXPECT_EQ(mSet->Value(tKey("missing")), nullptr);
    EXPECT_FALSE(mSet->HasValue("missing"));
    EXPECT_TRUE(mSet->HasValue("N"));
    // The modifiable value changes the stored one.
    static_cast<AnyUint32*>(mSet->Value(tKey("n")))->Set(8);
    EXPECT_EQ(Uint32At(*mSet, "n"), 8u);
    EXPECT_FALSE(mSet->ClearValue("missing"));
    EXPECT_TRUE(mSet->ClearValue("N"));
    EXPECT_EQ(mSet->NumValues(), 0u);
}

TEST_F(cVXPropertySetTest, IteratesInKeyOrderForBothKeyKinds) {
    for (const char* key : {"b", "A", "a2"}) {
        mSet->SetValue(key, AnyBoolean(true));
    }
    EXPECT_EQ(KeysInOrder(*mSet), (std::vector<tKey>{"A", "a2", "b"}));

    // Bytes from 0x80 on are negative to the run-time library's compare, which the set's order follows.
    cKJAutoRefCount<cVXPropertySetString> high(new cVXPropertySetString());
    for (const char* key : {"zeta", "\xC0rd", "Alpha", "\x80", "a\xE9", "a", "_x", "[x"}) {
        high->SetValue(key, AnyBoolean(true));
    }
    // As signed chars, 0x80 is -128 and 0xC0 is -64, so both come before [ at 91 and _ at 95. For
    // the same reason a followed by 0xE9, which is -23, sorts before plain a with its closing
    // zero. Letters compare in lower case, from 97 up, which puts them after [ and _.
    const std::vector<tKey> expected{"\x80", "\xC0rd", "[x", "_x", "a\xE9", "a", "Alpha", "zeta"};
    EXPECT_EQ(KeysInOrder(*high), expected);
    // Checks the expected list itself against stricmp, neighbour by neighbour, so it cannot drift
    // from the library's order.
    for (size_t index = 1; index < expected.size(); ++index) {
        EXPECT_LT(stricmp(expected[index - 1].c_str(), expected[index].c_str()), 0) << index;
    }

    cKJAutoRefCount<cVXPropertySetUint32> numbers(new cVXPropertySetUint32());
    for (uint32_t key : {2u, 0x80000000u, 1u}) {
        numbers->SetValue(key, AnySint32(-1));
    }
    // 0x80000000 comes last because number keys compare as unsigned; as a signed number it would
    // come first.
    EXPECT_EQ(KeysInOrder(*numbers), (std::vector<uint32_t>{1, 2, 0x80000000}));
}

TEST_F(cVXPropertySetTest, CursorRulesAtTheEdges) {
    tKey key = "untouched";
    const cIVXAny* value = nullptr;
    EXPECT_FALSE(mSet->FirstKeyAndValue(&key, &value));
    EXPECT_FALSE(mSet->NextKeyAndValue(&key, &value));
    mSet->SetValue("b", AnyUint32(2));
    mSet->SetValue("d", AnyUint32(4));
    EXPECT_FALSE(mSet->FirstKeyAndValue(nullptr, &value));
    EXPECT_FALSE(mSet->FirstKeyAndValue(&key, nullptr));
    EXPECT_EQ(key, "untouched");

    ASSERT_TRUE(mSet->FirstKeyAndValue(&key, &value));
    EXPECT_EQ(key, "b");
    EXPECT_EQ(value, mSet->Value(tKey("b")));
    // A null pointer does not move the cursor; an entry added after it is visited.
    EXPECT_FALSE(mSet->NextKeyAndValue(nullptr, &value));
    // The cursor stands on b. The new c lies ahead and is visited next, while a lies behind and is
    // not seen in this pass.
    mSet->SetValue("c", AnyUint32(3));
    mSet->SetValue("a", AnyUint32(1));
    ASSERT_TRUE(mSet->NextKeyAndValue(&key, &value));
    EXPECT_EQ(key, "c");
    ASSERT_TRUE(mSet->NextKeyAndValue(&key, &value));
    EXPECT_EQ(key, "d");
    EXPECT_FALSE(mSet->NextKeyAndValue(&key, &value));
    // An iteration that has ended stays ended, and the key variable still holds the last entry
    // found.
    EXPECT_FALSE(mSet->NextKeyAndValue(&key, &value));
    EXPECT_EQ(key, "d");

    // Removing the entry under the cursor ends the iteration.
    ASSERT_TRUE(mSet->FirstKeyAndValue(&key, &value));
    // The restarted walk begins at a, which is the entry removed here; the next start finds b.
    ASSERT_TRUE(mSet->ClearValue(key));
    EXPECT_FALSE(mSet->NextKeyAndValue(&key, &value));
    ASSERT_TRUE(mSet->FirstKeyAndValue(&key, &value));
    mSet->ClearAll();
    EXPECT_FALSE(mSet->NextKeyAndValue(&key, &value));
    EXPECT_EQ(mSet->NumValues(), 0u);
}

TEST_F(cVXPropertySetTest, CopyFromReplacesContentsWithSeparateValues) {
    cKJAutoRefCount<cVXPropertySetString> source(new cVXPropertySetString());
    source->SetValue("n", AnyUint32(1));
    source->SetValue("s", AnyString("text"));
    mSet->SetValue("old", AnyBoolean(false));

    EXPECT_TRUE(mSet->CopyFrom(*source));
    EXPECT_EQ(KeysInOrder(*mSet), (std::vector<tKey>{"n", "s"}));
    EXPECT_NE(mSet->Value(tKey("n")), source->Value(tKey("n")));
    // Changing the source to 9 must leave the copy at 1.
    static_cast<AnyUint32*>(source->Value(tKey("n")))->Set(9);
    EXPECT_EQ(Uint32At(*mSet, "n"), 1u);
    // A text clone shares its string object with the source.
    EXPECT_EQ(&static_cast<const AnyString*>(mSet->Value(tKey("s")))->String(),
              &static_cast<const AnyString*>(source->Value(tKey("s")))->String());

    // Copying a set onto itself must keep its entries; emptying the target first would also empty
    // the source.
    EXPECT_TRUE(mSet->CopyFrom(*mSet));
    EXPECT_EQ(mSet->NumValues(), 2u);
}

TEST(cVXPropertySet, CountingAndInterfaces) {
    auto* set = new cVXPropertySetUint32();
    void* out = nullptr;
    EXPECT_FALSE(set->QueryInterface(0x4BB0D269, &out));
    EXPECT_EQ(out, nullptr);
    // The count starts at 0 and the refused query left it there. The two queries that succeed
    // bring it to 2, so AddRef gives 3 and three releases lead back to 0.
    ASSERT_TRUE(set->QueryInterface(0xEBB10CDD, &out));
    EXPECT_EQ(out, static_cast<cIVXPropertySetUint32*>(set));
    ASSERT_TRUE(set->QueryInterface(1, &out));
    EXPECT_EQ(set->AddRef(), 3u);
    EXPECT_EQ(set->Release(), 2u);
    EXPECT_EQ(set->Release(), 1u);
    // This release destroys the set, so it must not be touched afterwards.
    EXPECT_EQ(set->Release(), 0u);

    // A set never AddRef'd dies on its first Release, values and all (the sanitizer sees leaks).
    auto* fresh = new cVXPropertySetString();
    fresh->SetValue("s", AnyString("x"));
    EXPECT_EQ(fresh->Release(), 0u);
}
