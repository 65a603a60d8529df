/*
 * Checks the text form of cQVLID in both directions, four 32-bit words against hyphenated
 * hexadecimal groups. Printing is compared with fixed texts, reading goes through a table of
 * complete, short and odd inputs, and the last test feeds printed texts back in.
 */
#include "family/common/QVLID.h"

#include <gtest/gtest.h>

namespace {

TEST(QVLID, TextFormPrintsTheWordsAndTheHalvesOfTheMiddleWords) {
    // 0x20003 prints as 0002-0003, and 0x40005 splits into 0004 and 0005, the latter running into
    // the last word as 000500000006.
    const cQVLID id(1, 0x20003, 0x40005, 6);
    EXPECT_EQ(id.ToString(), "00000001-0002-0003-0004-000500000006");
    EXPECT_EQ(cQVLID(0xDEADBEEF, 0xFFFFFFFF, 0x0A0B0C0D, 0x80000000).ToString(),
              "deadbeef-ffff-ffff-0a0b-0c0d80000000");
    EXPECT_EQ(cQVLID::EmptyId.ToString().size(), cQVLID::kTextLength);
}

TEST(QVLID, ReadsTextForms) {
    struct Case {
        const char* name;
        const char* text;
        cQVLID expected;
    };
    // In the case of the short last group there are 10 digits instead of 12: the first four still
    // complete 0x40005, while the other six are dropped and the last word stays 0.
    const Case cases[] = {
        {"plain", "00000001-0002-0003-0004-000500000006", cQVLID(1, 0x20003, 0x40005, 6)},
        {"braces", "{00000001-0002-0003-0004-000500000006}", cQVLID(1, 0x20003, 0x40005, 6)},
        {"upper case, no hyphens", "DEADBEEF0A0B0C0D1234567880000000",
         cQVLID(0xDEADBEEF, 0x0A0B0C0D, 0x12345678, 0x80000000)},
        {"two groups: the rest stays zero", "00000001-0002-0003", cQVLID(1, 0x20003, 0, 0)},
        {"a short last group is not used", "00000001-0002-0003-0004-0005000000",
         cQVLID(1, 0x20003, 0x40005, 0)},
        {"a fifth group is not used", "00000001-0002-0003-0004-000500000006-00000007",
         cQVLID(1, 0x20003, 0x40005, 6)},
        {"a group stops at its first non-digit", "0000001x-00000002-00000003-00000004", cQVLID(1, 2, 3, 4)},
        {"empty", "", cQVLID::EmptyId},
        {"null", nullptr, cQVLID::EmptyId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Words from an earlier id never survive a read.
        cQVLID id(0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xDDDDDDDD);
        id.FromString(c.text);
        EXPECT_EQ(id, c.expected) << id.ToString();
    }
}

TEST(QVLID, TextFormReadsBackToTheSameId) {
    const cQVLID ids[] = {cQVLID(1, 0x20003, 0x40005, 6), cQVLID(0xFFFFFFFF, 0, 0xFFFF0000, 0x0000FFFF),
                          cQVLID::EmptyId};
    for (const cQVLID& id : ids) {
        // Starts from nines, so that a word the read leaves alone shows up as a difference.
        cQVLID back(9, 9, 9, 9);
        back.FromString(id.ToString().c_str());
        EXPECT_EQ(back, id) << id.ToString();
    }
}

} // namespace
