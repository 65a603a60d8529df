// The tone table and the hair listing rule, on entries made here.
#include "app/editor/JQHairTones.h"

#include <gtest/gtest.h>

#include "family/charcore/skins/QVSkinEntry.h"

namespace {

using nPendra::tHairFit;

// Checks the functions behind the editor's hair list: the table that ties a colour's first word, a
// tone index, a button and an asked tone together, and the rule that decides whether an entry is
// listed. The table is compared with literal rows, from words to indexes and from indexes to
// buttons and tones, so a shifted row is reported by its own trace. The second test builds entries
// by hand and changes one property at a time.
TEST(EditorHairTones, TheTableTiesTheFirstWordToTheIndexesButtonsAndAskedTones) {
    struct tCase {
        uint32_t firstWord;
        int pressedIndex;
    };
    // 6 is no tone of its own: above 5 every word is custom.
    const tCase kCases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 7}, {0x7F00C001, 7}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.firstWord);
        EXPECT_EQ(nPendra::HairToneIndexOfColour(cQVLID(c.firstWord, 9, 9, 9)), c.pressedIndex);
    }
    // The position is the tone index. Indexes 0, 1 and 8 have no button, and the last two ids are
    // out of number order: index 6 has 0x4616 and index 7 has 0x4615.
    const uint32_t kButtons[] = {0, 0, 0x4611, 0x4612, 0x4613, 0x4614, 0x4616, 0x4615, 0};
    for (int index = 0; index <= 8; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(nPendra::HairToneButton(index), kButtons[index]);
        // Indexes 2 to 6 ask for words 1 to 5, so index 4 asks for word 3. The rest, custom index
        // 7 included, fall back to word 1.
        const uint32_t asked = index >= 2 && index <= 6 ? uint32_t(index - 1) : 1;
        EXPECT_EQ(nPendra::HairToneOfIndex(index), cQVLID(asked, 0, 0, 0));
    }
    struct tListed {
        uint32_t firstWord;
        int toneIndex;
        bool listed;
    };
    // Word 6 maps to index 7 in the first table, yet it is listed under neither 6 nor 7.
    const tListed kListed[] = {{1, 1, false}, {1, 2, true},  {2, 2, false}, {4, 5, true}, {5, 6, true},
                               {6, 6, false}, {6, 7, false}, {7, 7, true},  {9, 7, true}, {1, 8, false}};
    for (const tListed& c : kListed) {
        SCOPED_TRACE(testing::Message() << c.firstWord << " under " << c.toneIndex);
        EXPECT_EQ(nPendra::HairToneListed(cQVLID(c.firstWord, 1, 2, 3), c.toneIndex), c.listed);
    }
}

TEST(EditorHairTones, AHairFitsOnlyWhenEveryRuleHolds) {
    const cQVLID skin(2, 0, 0, 0);
    const tHairFit fit{8, 1, 0x001, &skin, 2};
    struct tCase {
        const char* name;
        void (*change)(nQVMKRCore::cQVSkinEntry&);
        bool fits;
    };
    // Each row changes one thing on the same fitting entry, so a false answer comes from that rule
    // alone. Zero is a wildcard for species but not for age, and between flags 0x5 and 0x4 it is
    // bit 0x1 that excludes.
    const tCase kCases[] = {
        {"as made", [](nQVMKRCore::cQVSkinEntry&) {}, true},
        {"other age", [](nQVMKRCore::cQVSkinEntry& e) { e.SetAge(0x10); }, false},
        {"any age is not every age", [](nQVMKRCore::cQVSkinEntry& e) { e.SetAge(0); }, false},
        {"other gender", [](nQVMKRCore::cQVSkinEntry& e) { e.SetGender(2); }, false},
        {"any species", [](nQVMKRCore::cQVSkinEntry& e) { e.SetSpecies(0); }, true},
        {"other species", [](nQVMKRCore::cQVSkinEntry& e) { e.SetSpecies(2); }, false},
        {"kept out", [](nQVMKRCore::cQVSkinEntry& e) { e.SetFlags(0x5); }, false},
        {"a default", [](nQVMKRCore::cQVSkinEntry& e) { e.SetFlags(0x4); }, true},
        {"not hair", [](nQVMKRCore::cQVSkinEntry& e) { e.SetOutfit(4); }, false},
        {"other category", [](nQVMKRCore::cQVSkinEntry& e) { e.SetCategory(0x002); }, false},
        {"the skin tone", [](nQVMKRCore::cQVSkinEntry& e) { e.SetSkinTone(cQVLID(2, 0, 0, 0)); }, true},
        {"another skin tone", [](nQVMKRCore::cQVSkinEntry& e) { e.SetSkinTone(cQVLID(3, 0, 0, 0)); }, false},
        {"another hair tone", [](nQVMKRCore::cQVSkinEntry& e) { e.SetHairTone(cQVLID(2, 0, 0, 0)); }, false},
    };
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> entry(new nQVMKRCore::cQVSkinEntry());
        // The masks hold more bits than the fit asks for: 0x3E includes 8, 3 includes 1 and 0x37F
        // includes 0x001.
        entry->SetAge(0x3E);
        entry->SetGender(3);
        entry->SetSpecies(1);
        entry->SetOutfit(1);
        entry->SetCategory(0x37F);
        entry->SetHairTone(cQVLID(1, 0, 0, 0));
        c.change(*entry);
        EXPECT_EQ(nPendra::HairFits(*entry, fit), c.fits);
    }
    // Without a skin-tone condition any skin tone fits; tone index 1 lists nothing.
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> entry(new nQVMKRCore::cQVSkinEntry());
    entry->SetAge(0x08);
    entry->SetGender(1);
    entry->SetOutfit(1);
    entry->SetCategory(1);
    entry->SetSkinTone(cQVLID(3, 0, 0, 0));
    entry->SetHairTone(cQVLID(1, 0, 0, 0));
    EXPECT_TRUE(nPendra::HairFits(*entry, tHairFit{8, 1, 1, nullptr, 2}));
    EXPECT_FALSE(nPendra::HairFits(*entry, tHairFit{8, 1, 1, nullptr, 1}));
}

} // namespace
