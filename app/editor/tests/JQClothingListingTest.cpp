// The clothing listing of the editor's clothing panel and of the picker variant, over the sample's clothes.
#include "app/editor/JQClothingListing.h"

#include <gtest/gtest.h>

#include <string>

#include "app/editor/tests/JQClothingTestSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "testing/VXChildProcess.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQClothingListing;

// Adds nothing to the clothing fixture; it only gives these tests a suite name of their own.
class EditorClothingListing : public ClothingTest {};

// Opens a fresh editor for each age and checks all six category buttons against the row's disabled
// list, so a button wrongly enabled fails as well as one wrongly disabled.
TEST_F(EditorClothingListing, TheAgeDecidesTheCategoriesOffered) {
    struct tCase {
        const char* name;
        uint8_t age;
        std::vector<uint32_t> disabled;
    };
    // Sleep and underwear appear in no row: they must stay enabled at every age tested.
    const tCase kCases[] = {{"toddler", 1, {kSwim, kFormal, kGym}}, {"child", 2, {kGym}}, {"adult", 8, {}}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Open(kCasual, c.age, 1), nullptr);
        for (uint32_t id : {kCasual, kFormal, kSwim, kSleep, kUnderwear, kGym}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(IsEnabled(id), std::find(c.disabled.begin(), c.disabled.end(), id) == c.disabled.end());
        }
        // Casual1 offers tops and bottoms apart to all but toddlers, who keep the full body pressed.
        EXPECT_EQ(IsEnabled(kTop), c.age != 1);
        EXPECT_EQ(IsEnabled(kBottom), c.age != 1);
        EXPECT_TRUE(IsOn(kFullBody));
        // The next row opens another editor, so this one has to go first.
        DestroyEditor();
    }
}

TEST_F(EditorClothingListing, AnAgeThatCannotWearTheCategoryClearsTheChoiceAndAToddlersTopBecomesFullBody) {
    nPendra::cJQUICreateKivoTaskClothing* panel = Open(kFormal);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(IsOn(kFormal));
    ASSERT_TRUE(IsShown(0x4B00));
    // Drops the updates made while opening, so that the comparison below sees only what OnChange
    // causes.
    controller().mUpdates.clear();
    // Changing the age does nothing to the panel by itself; OnChange makes it look at the preview
    // again.
    Preview().SetAge(1);
    panel->OnChange(editor);
    for (uint32_t id : {kFormal, kSwim, kGym}) {
        EXPECT_FALSE(IsOn(id)) << id;
    }
    EXPECT_FALSE(IsShown(0x4300));
    EXPECT_FALSE(IsShown(0x4B00));
    EXPECT_EQ(controller().mUpdates, (std::vector<RecordingController::tUpdate>{{1, false, false}}))
        << "the preview is shown in Casual1";
    // The pressed category is cleared, not replaced by Casual1: only the preview is shown in
    // Casual1, while the panel has category 0 and therefore no cells.
    EXPECT_EQ(panel->Category(), 0u);
    EXPECT_TRUE(Shown(panel).empty());

    // In Casual1 the toddler's selected top becomes the full body.
    Preview().SetAge(8);
    // The clicks put the panel back into a category with a top chosen, as an adult, so that the
    // second change to a toddler starts from a choice that age cannot keep.
    ASSERT_TRUE(Click(kCasual));
    ASSERT_TRUE(Click(kTop));
    ASSERT_EQ(panel->Outfit(), cJQClothingListing::kTop);
    Preview().SetAge(1);
    panel->OnChange(editor);
    EXPECT_FALSE(IsEnabled(kTop));
    EXPECT_FALSE(IsEnabled(kBottom));
    EXPECT_FALSE(IsOn(kTop));
    EXPECT_TRUE(IsOn(kFullBody));
    EXPECT_EQ(panel->Outfit(), cJQClothingListing::kFullBody);
    EXPECT_EQ(Shown(panel), (Keys{E(0xB6)})) << "the toddler's full body";
    EXPECT_EQ(panel->Listing().Parameters(), (cJQClothingListing::tParameters{1, 1, 1, 8}));
}

// Both variants read the same pressed buttons, so any difference between their lists comes from
// the variant. E-B4 is the item free of part and category. The exact comparison of key lists also
// fixes their order and would fail if an item were listed twice.
TEST_F(EditorClothingListing, ThePanelListsPartAndCategoryFreeItemsEverywhereAndAnItemInTwoBinsOnce) {
    nPendra::cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    cJQClothingListing picker(cJQClothingListing::eVariant::kPicker);
    picker.Attach(panel->Parts(), panelController.get());
    struct tCase {
        const char* name;
        uint32_t category;
        uint32_t part;
        Keys panel;
    };
    const tCase kCases[] = {
        {"Casual1 tops", kCasual, kTop, {S(16), E(0xB0), E(0xB1), E(0xB4), E(0xB5)}},
        {"Casual1 bottoms", kCasual, kBottom, {S(17), E(0xB2), E(0xB4)}},
        {"Casual1 full bodies", kCasual, kFullBody, {E(0xB3), E(0xB4)}},
        {"Formal", kFormal, kFullBody, {S(18), E(0xB4)}},
        {"Gym", kGym, kFullBody, {E(0xB4)}},
    };
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Click(c.category));
        ASSERT_TRUE(Click(c.part));
        // Checks the list itself and then the cells built from it, so a failure shows which of the
        // two is off.
        EXPECT_EQ(KeysOf(panel->Listing().CurrentEntryList()), c.panel);
        EXPECT_EQ(Shown(panel), c.panel);
        picker.GetClothingEntries();
        Keys strict = c.panel;
        // The picker's expectation is the panel's without E-B4: the bottoms S-17, E-B2, E-B4
        // become S-17, E-B2, and Gym, which holds only E-B4, becomes empty.
        strict.erase(std::remove(strict.begin(), strict.end(), E(0xB4)), strict.end());
        EXPECT_EQ(KeysOf(picker.CurrentEntryList()), strict)
            << "the picker lists part and category free items";
    }
    // The fragment through which 16 was listed is its first one, in the sample's bin (sort 1).
    auto found = panel->Listing().Fragments().find(S(16));
    // Gym was listed last and does not contain S-16, so finding it here also shows that fragments
    // of earlier lists are kept.
    ASSERT_NE(found, panel->Listing().Fragments().end());
    EXPECT_EQ(found->second->BinKey().group, nQVSampleGame::kBinGroup);
    // Nothing pressed: the picker's list for no part is empty, the panel's holds every fitting item.
    for (const cJQClothingListing::tChoice& part : cJQClothingListing::kOutfits) {
        // Released directly on the buttons and not by clicks, so the picker has to be asked to
        // list again below.
        panel->Parts()->Button(part.button)->ToggleOff();
    }
    picker.GetClothingEntries();
    EXPECT_TRUE(picker.CurrentEntryList().empty());
}

// Needs no editor, hence a plain TEST; it has a suite name of its own because GoogleTest does not
// allow TEST and TEST_F in one suite.
TEST(EditorClothingListingKeys, AgeAndGenderClassesPickTheListAndPartAndCategoryItsKey) {
    struct tCase {
        uint32_t age;
        uint32_t gender;
        std::size_t index;
    };
    // Gender 1 takes indexes 5 to 9 and the other genders tested 0 to 4; within each half the ages
    // 1 and 32 share the first place, then come 2, 4, 8 and 16. A teen female (4, 1) is thus 5 + 2
    // = 7.
    const tCase kCases[] = {{1, 1, 5}, {32, 1, 5}, {2, 1, 6}, {4, 1, 7}, {8, 1, 8}, {16, 1, 9},
                            {1, 2, 0}, {32, 2, 0}, {2, 2, 1}, {4, 2, 2}, {8, 2, 3}, {16, 0, 4}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.age) + "/" + std::to_string(c.gender));
        EXPECT_EQ(cJQClothingListing::ListIndex(c.age, c.gender), c.index);
    }
    // 512 is 0x200; moved up eight bits it is 0x20000, and with 16 (0x10) in the low bits the key
    // is 0x20010.
    EXPECT_EQ(cJQClothingListing::ListKey(16, 512), 0x20010u);
    cJQClothingListing listing(cJQClothingListing::eVariant::kPanel);
    // Addresses are compared, not contents: two requests share a list exactly when they get the
    // same object, which works even though this listing was never attached to a panel.
    EXPECT_NE(&listing.GetEntryList(8, 1, 4, 1), &listing.GetEntryList(8, 2, 4, 1)) << "female and male";
    EXPECT_NE(&listing.GetEntryList(4, 1, 4, 1), &listing.GetEntryList(8, 1, 4, 1)) << "teen and adult";
    EXPECT_EQ(&listing.GetEntryList(1, 1, 4, 1), &listing.GetEntryList(32, 1, 4, 1)) << "toddler and baby";
    EXPECT_NE(&listing.GetEntryList(8, 1, 4, 1), &listing.GetEntryList(8, 1, 16, 1)) << "parts";
}

TEST_F(EditorClothingListing, FemaleAndMaleListsDiffer) {
    struct tCase {
        const char* name;
        uint8_t age;
        uint8_t gender;
        Keys tops;
    };
    // S-16 is in every row, while the editor's own tops E-B0 to E-B5 appear only for the adult
    // female.
    const tCase kCases[] = {{"adult female", 8, 1, {S(16), E(0xB0), E(0xB1), E(0xB4), E(0xB5)}},
                            {"adult male", 8, 2, {S(16)}},
                            {"teen female", 4, 1, {S(16)}}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        nPendra::cJQUICreateKivoTaskClothing* panel = Open(kCasual, c.age, c.gender);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(Click(kTop));
        EXPECT_EQ(Shown(panel), c.tops);
        DestroyEditor();
    }
}

// Adds a skin and its fragment to the catalogs, so it runs in a program of its own.
TEST_F(EditorClothingListing, AListIsBuiltOnceAndAnItemAddedLaterAppearsAfterTheCacheIsReset) {
    // The first run only starts the child process and expects exit code 0; the child takes the
    // other way and does the real work, so the added top never reaches the catalogs other tests
    // use.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    nPendra::cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Click(kTop));
    const Keys before = Shown(panel);
    const uint32_t fillings = panel->Listing().Fillings();

    ASSERT_TRUE(AddTop(program->Layout().userDataDir, "ListedLater", 0xC0, 0, 0x40, false));
    // Drops the controller's kept fragments of the bin, so that only the panel's own kept list can
    // still hide the new top.
    panelController->ClearBinFragmentCache(ClothesBin());

    // Leaving the tops and coming back would list them again if they were not kept; the count
    // rises by one, for the bottoms.
    ASSERT_TRUE(Click(kBottom));
    ASSERT_TRUE(Click(kTop));
    EXPECT_EQ(Shown(panel), before) << "the kept list was built again";
    EXPECT_EQ(panel->Listing().Fillings(), fillings + 1) << "only the bottoms were listed";
    panel->ResetCache();
    Keys after = before;
    // The new top is expected last; its fragment was added with sort index 0x40. No click follows
    // ResetCache, so the reset itself must also renew the cells.
    after.push_back(E(0xC0));
    EXPECT_EQ(Shown(panel), after);
}

} // namespace
} // namespace nJQEditorTest
