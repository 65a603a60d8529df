/*
 * Runs the kinds of cIVXAny values through the same checks of id, cloning, ordering and copying.
 * MakeKind builds a kind from its number, so loops can treat them alike and vary only the payload.
 * Separate tests then cover edge values, the string object that AnyString copies share and the
 * members that each AnyStringSet keeps for itself.
 */
#include "text/VXAny.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "testing/VXRefBalance.h"
#include "text/KJString.h"

namespace {

// One value of every kind, each with a distinct payload.
std::unique_ptr<cIVXAny> MakeKind(int kind, int payload) {
    // Payload 0 has to sort below payload 1 in every kind, because the ordering test relies on it.
    // Strings and sets use "a" and "b" for that, and any payload other than 0 counts as "b", or as
    // true for a boolean.
    switch (kind) {
    case 0:
        return std::make_unique<AnyString>(payload == 0 ? "a" : "b");
    case 1:
        return std::make_unique<AnyUint32>(static_cast<uint32_t>(payload));
    case 2:
        return std::make_unique<AnySint32>(payload);
    case 3:
        return std::make_unique<AnyFloat32>(static_cast<float>(payload));
    case 4:
        return std::make_unique<AnyBoolean>(payload != 0);
    default: {
        auto set = std::make_unique<AnyStringSet>();
        set->Insert(payload == 0 ? "a" : "b");
        return set;
    }
    }
}

// Has to match the switch in MakeKind: a larger number would land in its default branch and test
// string sets twice.
constexpr int kKindCount = 6;

} // namespace

TEST(cIVXAny, KindsAnswerTheirIdsAndNames) {
    struct Case {
        std::unique_ptr<cIVXAny> value;
        uint32_t typeId;
        const char* name;
    };
    const Case kCases[] = {
        {MakeKind(0, 0), 0x0B8BEA18, "AnyString"},  {MakeKind(1, 0), 0xEB61E4F7, "AnyUint32"},
        {MakeKind(2, 0), 0x0C264712, "AnySint32"},  {MakeKind(3, 0), 0xABC78708, "AnyFloat32"},
        {MakeKind(4, 0), 0xCBA908E1, "AnyBoolean"}, {MakeKind(5, 0), 0xAD9A861E, "AnyStringSet"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value->TypeID(), c.typeId);
        EXPECT_STREQ(c.value->TypeString(), c.name);
        std::unique_ptr<cIVXAny> clone(c.value->Clone());
        EXPECT_NE(clone.get(), c.value.get());
        EXPECT_EQ(clone->TypeID(), c.typeId);
        EXPECT_EQ(clone->CompareTo(*c.value), 0);
    }
}

// Every kind answers 0 for equal payloads and opposite signs for different ones, string sets included.
TEST(cIVXAny, CompareToOrdersEveryKindAlike) {
    for (int kind = 0; kind < kKindCount; ++kind) {
        SCOPED_TRACE(kind);
        auto low = MakeKind(kind, 0);
        auto high = MakeKind(kind, 1);
        auto lowAgain = MakeKind(kind, 0);
        EXPECT_EQ(low->CompareTo(*lowAgain), 0);
        EXPECT_LT(low->CompareTo(*high), 0);
        EXPECT_GT(high->CompareTo(*low), 0);
    }
}

TEST(cIVXAny, CompareToEdgeValues) {
    // Read as signed, the unsigned maximum would be -1 and sort below 1.
    EXPECT_EQ(AnyUint32(1).CompareTo(AnyUint32(0xFFFFFFFF)), -1);
    EXPECT_EQ(AnySint32(1).CompareTo(AnySint32(-1)), 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN is neither below nor above a number, so it answers 0; for floats 0 therefore does not
    // prove equality.
    EXPECT_EQ(AnyFloat32(nan).CompareTo(AnyFloat32(1.0f)), 0);
    EXPECT_EQ(AnyFloat32(1.0f).CompareTo(AnyFloat32(nan)), 0);
    EXPECT_EQ(AnyFloat32(-2.0f).CompareTo(AnyFloat32(1.0f)), -1);
    // Text compares case-sensitively.
    EXPECT_NE(AnyString("Name").CompareTo(AnyString("name")), 0);
}

TEST(AnyStringSet, CompareToIgnoresMemberOrderAndDependsOnEveryMember) {
    AnyStringSet ab;
    ab.Insert("a");
    ab.Insert("b");
    AnyStringSet ba;
    ba.Insert("b");
    ba.Insert("a");
    AnyStringSet a;
    a.Insert("a");
    AnyStringSet aB;
    aB.Insert("a");
    aB.Insert("B");
    EXPECT_EQ(ab.CompareTo(ba), 0);
    EXPECT_LT(a.CompareTo(ab), 0);
    EXPECT_GT(ab.CompareTo(a), 0);
    // Members compare byte for byte, so case matters.
    EXPECT_NE(ab.CompareTo(aB), 0);
    // The test leaves open which set sorts first and asks only that swapping the two flips the
    // sign.
    EXPECT_EQ(ab.CompareTo(aB), -aB.CompareTo(ab));
    EXPECT_FALSE(a.Insert("a"));
}

TEST(cIVXAny, CopyFromRefusesAnotherKindAndChangesNothing) {
    for (int target = 0; target < kKindCount; ++target) {
        for (int source = 0; source < kKindCount; ++source) {
            SCOPED_TRACE(testing::Message() << target << " <- " << source);
            auto value = MakeKind(target, 0);
            // An equal twin of the target, compared afterwards to show that a refused copy left it
            // alone. The source has payload 1, so a copy that went through would be noticed.
            auto original = MakeKind(target, 0);
            auto other = MakeKind(source, 1);
            EXPECT_EQ(value->CopyFrom(*other), target == source);
            if (target == source) {
                EXPECT_EQ(value->CompareTo(*other), 0);
            } else {
                EXPECT_EQ(value->CompareTo(*original), 0);
            }
        }
    }
}

TEST(AnyString, CloneAndCopyShareTheStringObjectAndReleaseItOnce) {
    cKJString text("shared");
    text.AddRef(); // the test's own reference keeps the stack object alive
    {
        AnyString value(&text);
        // One reference is the test's and one is the value's; the clone makes three and the copy
        // four. When the block ends, all three holders let go and one is left.
        EXPECT_EQ(vx::testing::CurrentRefs(&text), 2u);
        std::unique_ptr<cIVXAny> clone(value.Clone());
        EXPECT_EQ(&static_cast<AnyString&>(*clone).String(), &text);
        EXPECT_EQ(vx::testing::CurrentRefs(&text), 3u);

        AnyString other("other");
        EXPECT_TRUE(other.CopyFrom(value));
        EXPECT_EQ(&other.String(), &text);
        EXPECT_EQ(vx::testing::CurrentRefs(&text), 4u);
        // Copying the same object again, or itself, adds nothing.
        EXPECT_TRUE(other.CopyFrom(value));
        EXPECT_TRUE(other.CopyFrom(other));
        EXPECT_EQ(vx::testing::CurrentRefs(&text), 4u);
    }
    EXPECT_EQ(vx::testing::CurrentRefs(&text), 1u);
    // SetString refuses null, while a null pointer given to the constructor makes an empty text.
    EXPECT_FALSE(AnyString().SetString(nullptr));
    EXPECT_STREQ(AnyString(static_cast<cIVXString*>(nullptr)).String().ToChar(), "");
}

TEST(AnyStringSet, CloneAndCopyHoldTheirOwnMembers) {
    AnyStringSet source;
    source.Insert("x");
    std::unique_ptr<cIVXAny> clone(source.Clone());
    AnyStringSet copy;
    // The old member has to disappear: a copy that merged would hold two members instead of one.
    copy.Insert("old");
    ASSERT_TRUE(copy.CopyFrom(source));
    // Added after the clone and the copy were made, so their size of 1 shows that they do not
    // share the source's members.
    source.Insert("y");
    EXPECT_EQ(static_cast<AnyStringSet&>(*clone).Members().size(), 1u);
    EXPECT_EQ(copy.Members().size(), 1u);
    EXPECT_EQ(copy.Members().count("x"), 1u);
}
