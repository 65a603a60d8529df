/*
 * Checks the helpers that keep resource keys as raw bytes in a window's parameters, a single key
 * as 16 bytes and a list as keys back to back. The list grows from one key to three, and the
 * single-key getter must refuse it as soon as it holds more than one.
 */
#include "ui/scripts/VXUIScriptUtils.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "ui/core/VXWin.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

class VXUIScriptUtilsTest : public vx::scripttest::ScriptTest {};

TEST_F(VXUIScriptUtilsTest, KeyListsInsertAtTheirIndexAndSingleKeysAreExactly16Bytes) {
    using namespace nsVXUIScriptUtils;
    cKJAutoRefCount<cIVXWin> window(new cVXWin());
    const cVXPersistResourceKey a(1, 2, 3, 4), b(5, 6, 7, 8), c(9, 10, 11, 12);
    EXPECT_FALSE(InsertResourceKeyParamIndex(nullptr, 1, 0, a));
    EXPECT_TRUE(InsertResourceKeyParamIndex(window, 1, 5, a)) << "a new list ignores the index";
    cVXPersistResourceKey key;
    ASSERT_TRUE(GetResourceKeyParam(window, 1, key));
    EXPECT_EQ(key, a);
    EXPECT_TRUE(InsertResourceKeyParamIndex(window, 1, 1, c)) << "index = count appends";
    EXPECT_FALSE(GetResourceKeyParam(window, 1, key)) << "32 bytes are two keys, not one";
    // The list holds two keys, so 0 to 2 are the places to insert at; 3 and -1 change nothing.
    EXPECT_FALSE(InsertResourceKeyParamIndex(window, 1, 3, b));
    EXPECT_FALSE(InsertResourceKeyParamIndex(window, 1, -1, b));
    // Inserting in the middle moves the tail up: {a, c} becomes {a, b, c}.
    EXPECT_TRUE(InsertResourceKeyParamIndex(window, 1, 1, b));
    EXPECT_FALSE(GetResourceKeyParam(window, 1, key)) << "48 bytes";
    const cVXPersistResourceKey expected[] = {a, b, c};
    for (int32_t index = 0; index < 3; ++index) {
        ASSERT_TRUE(GetResourceKeyParamIndex(window, 1, index, key));
        EXPECT_EQ(key, expected[index]);
    }
    EXPECT_FALSE(GetResourceKeyParamIndex(window, 1, 3, key));
    EXPECT_FALSE(GetResourceKeyParamIndex(window, 2, 0, key));
    // A null window is accepted and ignored.
    SetResourceKeyParam(nullptr, 1, a);
    SetResourceKeyParam(window, 3, c);
    ASSERT_TRUE(GetResourceKeyParam(window, 3, key));
    EXPECT_EQ(key, c);
}

} // namespace
