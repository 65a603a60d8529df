/*
 * Checks two name helpers against tables: one turns a name into a case-insensitive hash ID, the
 * other swaps a left or right prefix.
 */
#include "scenegraph/util/KJSceneDBAnimNames.h"

#include <gtest/gtest.h>

#include <string>

#include "text/KJString.h"

namespace {

TEST(KJSceneDBAnimNames, HashIDsFoldCaseAndEmptyNamesHaveNone) {
    struct Case {
        const char* name;
        uint32_t id;
    };
    const Case cases[] = {
        {nullptr, 0},        {"", 0},
        {"abc", 0x9B73448C}, {"ABC", 0x9B73448C},
        {"l_hand", 0x37631ca5}, {"r_hand", 0x02929242},
        {"spine", 0x21ac960c},  {"SPINE", 0x21ac960c},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        EXPECT_EQ(nKJSceneDBAnim::ComputeHashID(c.name), c.id);
    }
}

// The prefix counts only at the start and with its underscore: "r_" alone becomes "l_", while "l"
// and "hand_l_" come back unchanged.
TEST(KJSceneDBAnimNames, MirrorNamesSwapOnlyLowerCasePrefixes) {
    struct Case {
        const char* name;
        const char* mirror;
    };
    const Case cases[] = {
        {"l_hand", "r_hand"}, {"r_hand", "l_hand"}, {"r_", "l_"},  {"l_", "r_"},
        {"L_hand", "L_hand"}, {"x", "x"},           {"", ""},      {"spine", "spine"},
        {"hand_l_", "hand_l_"}, {"l", "l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from other text shows that the output is overwritten even when nothing is
        // swapped.
        cKJString mirror("previous");
        nKJSceneDBAnim::ComputeMirrorName(c.name, mirror);
        EXPECT_STREQ(mirror.ToChar(), c.mirror);
    }
}

} // namespace
