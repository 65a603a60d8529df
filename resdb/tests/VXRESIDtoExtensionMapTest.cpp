/*
 * Checks a two-way table between resource type numbers and file extensions. The first test looks
 * types up by extension, including extensions that spell the type in hexadecimal. The second looks
 * extensions up by type, then copies the table and empties the source. The last covers interface
 * queries and the reference they add.
 */
#include "resdb/VXRESIDtoExtensionMap.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"

namespace {

TEST(VXRESIDtoExtensionMap, ExtensionsMatchWithoutCaseOrDotAndEightHexDigitsNameTheirType) {
    cVXRESIDtoExtensionMap map;
    map.AddRESIDtoExtensionAssociation(0x20, cKJString("PNG"));
    map.AddRESIDtoExtensionAssociation(0x10, cKJString("dat"));
    // Differs from the pair before it only in case, so a look-up of "DAT" matches both 0x10 and
    // 0x30 and must give 0x10.
    map.AddRESIDtoExtensionAssociation(0x30, cKJString("Dat"));

    struct Case {
        const char* extension;
        bool found;
        uint32_t type;
    };
    // One leading dot is ignored, so "..png" is still looked up as ".png" and fails. A hexadecimal
    // name needs exactly eight digits after an optional 0x: seven or nine digits fail, while
    // "0x12345678" passes with ten characters.
    const Case cases[] = {
        {"png", true, 0x20},
        {".png", true, 0x20},
        {"..png", false, 0},
        // The first pair in type order wins when an extension is registered twice.
        {"DAT", true, 0x10},
        {"0000abcd", true, 0xABCD},
        {".0000ABCD", true, 0xABCD},
        {"0x12345678", true, 0x12345678},
        {".0X1234567F", true, 0x1234567F},
        {"1234567", false, 0},
        {"123456789", false, 0},
        // Eight characters that are not all hexadecimal digits name no type.
        {"12345g78", false, 0},
        {"packages", false, 0},
        {"", false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.extension);
        // The marker value shows that a failed look-up leaves the caller's variable as it was.
        uint32_t type = 0xDEADBEEF;
        EXPECT_EQ(map.ExtensionToRESID(cKJString(test.extension), type), test.found);
        EXPECT_EQ(type, test.found ? test.type : 0xDEADBEEF);
    }
}

TEST(VXRESIDtoExtensionMap, FirstRegisteredExtensionNamesTheTypeAndCopyKeepsTheOrder) {
    cVXRESIDtoExtensionMap map;
    map.AddRESIDtoExtensionAssociation(7, cKJString("first"));
    map.AddRESIDtoExtensionAssociation(3, cKJString("other"));
    map.AddRESIDtoExtensionAssociation(7, cKJString("second"));
    // Size counts pairs, not types: type 7 is there twice, so two types give three.
    EXPECT_EQ(map.Size(), 3u);

    cKJString extension("untouched");
    EXPECT_FALSE(map.RESIDToExtension(8, extension));
    EXPECT_EQ(extension, "untouched");
    ASSERT_TRUE(map.RESIDToExtension(7, extension));
    EXPECT_EQ(extension, "first");

    cKJAutoRefCount<cVXRESIDtoExtensionMap> copy(new cVXRESIDtoExtensionMap());
    // This pair exists only in the target, so its absence after Copy shows that copying replaces
    // the old content and does not merge into it.
    copy->AddRESIDtoExtensionAssociation(9, cKJString("dropped"));
    copy->Copy(map);
    EXPECT_EQ(copy->Size(), 3u);
    ASSERT_TRUE(copy->RESIDToExtension(7, extension));
    EXPECT_EQ(extension, "first");
    EXPECT_FALSE(copy->RESIDToExtension(9, extension));

    // Emptying the source must leave the copy's three pairs alone, so the two maps cannot share
    // storage.
    map.EraseAll();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(copy->Size(), 3u);
}

TEST(VXRESIDtoExtensionMap, AnswersItsInterfaceAndTheBaseOnly) {
    cKJAutoRefCount<cVXRESIDtoExtensionMap> map(new cVXRESIDtoExtensionMap());
    void* out = nullptr;
    EXPECT_FALSE(map->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(map->QueryInterface(cIVXPersistRESIDtoExtensionMap::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXPersistRESIDtoExtensionMap*>(map));
    // The query added a reference to the holder's own. Releasing it by hand brings the count from
    // 2 to 1, and the holder drops the last one.
    EXPECT_EQ(map->Release(), 1u);
}

} // namespace
