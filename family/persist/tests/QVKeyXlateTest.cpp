/*
 * Checks that cQVKeyXlate replaces the group of a key when it equals the source group, returns
 * whether it did so, and copies the key in both cases.
 */
#include "family/persist/QVKeyXlate.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"

// The group translation as the persistence system makes it: the group it supplies moves to 0xFFFFFFFF.
namespace {

TEST(QVKeyXlate, MovesOnlyTheSourceGroupAndCopiesEverythingElse) {
    constexpr uint32_t kSource = 0x7F00ABCD;
    constexpr uint32_t kTarget = 0xFFFFFFFF;
    struct Case {
        const char* name;
        cVXPersistResourceKey key;
        bool moved;
    };
    const Case cases[] = {
        {"another group", {0x53414D50, 0x00000012, 0x11223344, 0x55667788}, false},
        {"the target group already", {0x53414D50, kTarget, 0x11223344, 0x55667788}, false},
        {"a group one off the source", {0x53414D50, kSource + 1, 1, 2}, false},
        {"the source group", {0x53414D50, kSource, 0x11223344, 0x55667788}, true},
        {"the source group, all numbers zero", {0, kSource, 0, 0}, true},
    };
    cKJAutoRefCount<cIQVPersistKeyTranslation> xlate(new cQVKeyXlate(kSource, kTarget));
    for (const Case& c : cases) {
        // Names the failing row in the output, as the checks below are the same for each row.
        SCOPED_TRACE(c.name);
        // The result is filled whatever it held before.
        cVXPersistResourceKey out(9, 9, 9, 9);
        EXPECT_EQ(xlate->Translate(c.key, out), c.moved);
        // A key that is not moved must still arrive whole in out, so the expectation starts from
        // the input and changes the group alone.
        cVXPersistResourceKey expected = c.key;
        if (c.moved) {
            expected.group = kTarget;
        }
        EXPECT_EQ(out, expected);
    }
    cKJAutoRefCount<cIVXUnknown> asked;
    // The translator must also answer for the base interface, and hand back a pointer when it says
    // yes.
    EXPECT_TRUE(xlate->QueryInterface(cIVXUnknown::kIID, asked.AsPPVoidParam()));
    EXPECT_NE(asked, nullptr);
}

} // namespace
