#include "scenegraph/util/KJSceneGraphNames.h"

#include <gtest/gtest.h>

#include <string>

#include "text/KJString.h"

namespace {

struct tNameCase {
    const char* name;
    uint32_t type;
    cVXPersistResourceKey expected;
};

cVXPersistResourceKey KeyOf(const char* name, uint32_t type = 0, const char* context = nullptr) {
    cVXPersistResourceKey key(1, 2, 3, 4);
    EXPECT_TRUE(nKJSceneGraph::CreateKeyFromName(&key, name, type, context));
    return key;
}

TEST(KJSceneGraphNames, KeysFromNames) {
    const cVXPersistResourceKey abc(0x1C4A276C, 0x1C0532FA, 0xFFDCF09E, 0x88568A84);
    const tNameCase cases[] = {
        {"abc_txtr", 0, abc},
        // The hashes fold case; suffixes do not.
        {"ABC_txtr", 0, abc},
        {"abc_TXTR", 0, {0, 0x1C0532FA, 0xFFDCF09E, 0x88568A84}},
        // An explicit type wins over the suffix.
        {"abc_txtr", 0xE519C933, {0xE519C933, 0x1C0532FA, 0xFFDCF09E, 0x88568A84}},
        // A leading '!' means the default group.
        {"!abc_txtr", 0, abc},
        // Numbered groups, hexadecimal or decimal, with one or two '#'.
        {"##0x12345678!abc_txtr", 0, {0x1C4A276C, 0x12345678, 0xFFDCF09E, 0x88568A84}},
        {"#0x12345678!abc_txtr", 0, {0x1C4A276C, 0x12345678, 0xFFDCF09E, 0x88568A84}},
        {"#305419896!abc_txtr", 0, {0x1C4A276C, 0x12345678, 0xFFDCF09E, 0x88568A84}},
        // An empty body has no instance and no type.
        {"abc!", 0, {0, 0x7FBA1C7B, 0, 0}},
        // A light name gives no type.
        {"x_lght", 0, {0, 0x1C0532FA, KeyOf("x_lght", 7).instance, KeyOf("x_lght", 7).resource}},
    };
    for (const tNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyOf(c.name, c.type), c.expected);
    }
}

TEST(KJSceneGraphNames, GroupPrefixIsHashed) {
    const cVXPersistResourceKey grouped = KeyOf("abc!x");
    EXPECT_EQ(grouped.group, 0x7FBA1C7Bu);
    EXPECT_EQ(grouped.instance, KeyOf("x").instance);
    EXPECT_EQ(KeyOf("!x"), KeyOf("x"));
    // "*!" takes the context name's hash, and without one the '*' itself.
    EXPECT_EQ(KeyOf("*!x", 0, "abc").group, 0x7FBA1C7Bu);
    EXPECT_EQ(KeyOf("*!x").group, KeyOf("*!x", 0, "").group);
    EXPECT_NE(KeyOf("*!x").group, 0x1C0532FAu);
}

TEST(KJSceneGraphNames, OriginalConflictsKeepTheOldInstance) {
    EXPECT_EQ(KeyOf("afhairmeg_black_txmt").instance, 0x00287E4Fu);
    EXPECT_EQ(KeyOf("AfHairMeg_Black_txmt").instance, 0x00287E4Fu);
    EXPECT_EQ(KeyOf("a-teach-see_anim").instance, 0x003AC8A6u);
    EXPECT_EQ(KeyOf("a-teach-see_anim").type, 0xFB00791Eu);
    // Another name keeps its top byte.
    EXPECT_EQ(KeyOf("afhairmeg_brown_txmt").instance >> 24, 0xFFu);
}

TEST(KJSceneGraphNames, RelocatedNames) {
    struct Case {
        const char* name;
        uint32_t group;
        const char* groupName;
        const char* expected;
    };
    const Case cases[] = {
        {"abc!x", 0x12345678, nullptr, "#0x12345678!x"},
        // The default group counts as none.
        {"abc!x", 0x1C0532FA, nullptr, "x"},
        // The base name follows the last '!'.
        {"a!b!c", 0x12345678, nullptr, "#0x12345678!c"},
        // A group name gives its hashed group.
        {"x", 0, "abc", "#0x7fba1c7b!x"},
        {"x", 0, "ABC", "#0x7fba1c7b!x"},
        // Absolute names are never re-based.
        {"##0x00000001!x", 0x12345678, "abc", "##0x00000001!x"},
        {nullptr, 0x12345678, nullptr, "#0x12345678!"},
        {nullptr, 0x1C0532FA, nullptr, ""},
        {"", 0x1C0532FA, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        cKJString relocated("previous");
        EXPECT_TRUE(nKJSceneGraph::RelocateName(relocated, c.name, c.group, c.groupName));
        EXPECT_STREQ(relocated.ToChar(), c.expected);
    }
}

TEST(KJSceneGraphNames, AbsolutePrefixesNameTheGroupOfTheirPrefix) {
    cKJString prefix;
    uint32_t group = 0;
    EXPECT_TRUE(nKJSceneGraph::CreateAbsolutePrefix(prefix, 0x1C0532FA, nullptr, 0x7F000000, &group));
    EXPECT_STREQ(prefix.ToChar(), "##0x1c0532fa!");
    EXPECT_EQ(group, 0x1C0532FAu);
    EXPECT_TRUE(nKJSceneGraph::CreateAbsolutePrefix(prefix, 0, "abc", 0x7F000000, &group));
    EXPECT_STREQ(prefix.ToChar(), "##0x7fba1c7b!");
    EXPECT_EQ(group, 0x7FBA1C7Bu);
    EXPECT_EQ(KeyOf((std::string(prefix.ToChar()) + "x").c_str()), KeyOf("abc!x"));
    // Other high bits, and no pointer for the group.
    EXPECT_TRUE(nKJSceneGraph::CreateAbsolutePrefix(prefix, 0, "abc", 0, nullptr));
    EXPECT_STREQ(prefix.ToChar(), "##0x00ba1c7b!");
}

TEST(KJSceneGraphNames, LevelOfDetailNames) {
    struct Case {
        const char* name;
        int32_t level;
        const char* expected;
    };
    const Case cases[] = {
        {"a_b_c", 3, "aLOD3_b_c"}, {"hair_txmt", 2, "hairLOD2_txmt"},
        {"hair", 1, "hairLOD1"},   {"a_b_c", 0, "a_b_c"},
        {"_x", 12, "LOD12_x"},     {"x", -1, "xLOD-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJString lodName("previous");
        nKJSceneGraph::GenerateLODName(c.name, c.level, lodName);
        EXPECT_STREQ(lodName.ToChar(), c.expected);
    }
}

} // namespace
