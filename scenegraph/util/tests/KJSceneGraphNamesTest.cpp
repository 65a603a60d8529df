#include "scenegraph/util/KJSceneGraphNames.h"

#include <gtest/gtest.h>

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

} // namespace
