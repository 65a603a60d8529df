// Copying one character's look into another record and making a character at another age, over the
// sample installation's catalog and saved character.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/charcore/outfits/tests/QVOutfitSampleFaces.h"

namespace {

using namespace nQVMKRCore;
using namespace nQVOutfitTest;
using Key = cVXPersistResourceKey;
using tKeys = tResourceKeyList;

// Two different groups, so that a record's own key and the key of the record it copies from can be
// told apart in the checks.
constexpr uint32_t kGroup = 0x7F00D0F2;
constexpr uint32_t kOtherGroup = 0x7F00D0F3;
constexpr uint16_t kNaked = 0x080;
// One bit per category, 0x001 to 0x400. The naked category is among them, so a loop that expects
// clothing, hair or face lists has to step over kNaked or treat it apart.
const uint16_t kCategories[] = {0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x040, 0x080, 0x100, 0x200, 0x400};

// The records start with this tone, and a copy falls back to it when the wanted tone cannot be
// used.
const cQVLID kDefaultSkin = IdOf("00000002-0000-0000-0000-000000000000");
const cQVLID kOfferedSkin = IdOf("b9a94827-7544-450c-a8f4-6f643ae89a71");
const cQVLID kUnknownSkin = IdOf("7f00c001-0000-0000-0000-000000000099");
const cQVLID kFirstHair = IdOf("00000001-0000-0000-0000-000000000000");
// Serves as a hair colour and, in one test, as an eye colour too; there it only has to differ from
// what the record holds.
const cQVLID kDarkHair = IdOf("7f00c001-0000-0000-0000-000000000006");

// Helpers for reading and filling entry lists, which are addressed by a part and a category. Parts
// are bits as well: the tests use 1 for hair, 2 for the face, 4 and 16 for top and bottom, and 8
// for the full body.
class OutfitCopy : public SampleOutfits {
protected:
    // An absent list comes back as an empty one, so comparing with an empty list cannot tell the
    // two apart. Has makes that distinction.
    static tKeys List(const cIQVKivoOutfitData& record, uint16_t part, uint16_t category) {
        const tKeys* list = record.GetEntryList(part, category);
        return list != nullptr ? *list : tKeys();
    }
    static bool Has(const cIQVKivoOutfitData& record, uint16_t part, uint16_t category) {
        return record.GetEntryList(part, category) != nullptr;
    }
    // Replaces the list rather than adding to it: the old entries are cleared first, so the result
    // does not depend on what the record held before. With no keys nothing is added after the
    // clearing.
    static void Put(cIQVKivoOutfitData& record, uint16_t part, uint16_t category, const tKeys& keys) {
        record.ClearEntries(part, category);
        for (const Key& key : keys) {
            record.AddEntry(part, category, key);
        }
    }
    // The record's entry lists by entry key.
    static std::vector<std::pair<uint32_t, tKeys>> Lists(const cQVKivoOutfitData& record) {
        std::vector<std::pair<uint32_t, tKeys>> lists;
        for (uint32_t entryKey : record.EntryKeys()) {
            // An entry key holds the category in its upper 16 bits and the part in its lower 16.
            // For example 0x00010004 is category 0x001 of part 4.
            const uint16_t category = uint16_t(entryKey >> 16);
            lists.emplace_back(entryKey, List(record, uint16_t(entryKey & 0xFFFF), category));
        }
        return lists;
    }
};

// The source record marks just its skin colour as valid. An offered tone is taken over with the
// source's naked lists; an unknown one becomes the default tone, and the naked lists come from the
// catalog instead of from the source.
TEST_F(OutfitCopy, ASkinColourWithoutAToneOfTheAgeGetsTheDefaultToneAndFreshNakedEntries) {
    const struct {
        const char* name;
        cQVLID skin;
        cQVLID copied;
        tKeys body;
        tKeys bottom;
    } cases[] = {
        {"Offered", kOfferedSkin, kOfferedSkin, {SampleSkin(11)}, {SampleSkin(17)}},
        // The catalog has no naked bottom: the rebuilt list is absent.
        {"Unknown", kUnknownSkin, kDefaultSkin, {SampleSkin(10)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cQVKivoOutfitData> record = Person(0x08, 1, kGroup);
        // An old naked bottom that must not survive in either case: the offered tone replaces it
        // with 17, and the unknown tone leaves no entry at all.
        Put(*record, 16, kNaked, {SampleSkin(16)});
        Put(*record, 4, 0x001, {SampleSkin(16)});
        cKJAutoRefCount<cQVKivoOutfitData> other = Person(0x08, 1, kOtherGroup);
        other->SetSkinColor(c.skin);
        other->SetValidParts(kValidSkinColor);
        // For the unknown tone these two lists must be ignored: the expected body is 10, not the
        // 11 given here.
        Put(*other, 8, kNaked, {SampleSkin(11)});
        Put(*other, 16, kNaked, {SampleSkin(17)});
        record->CopyData(other);
        EXPECT_EQ(record->SkinColor(), c.copied);
        EXPECT_EQ(List(*record, 8, kNaked), c.body);
        EXPECT_EQ(List(*record, 16, kNaked), c.bottom);
        EXPECT_EQ(List(*record, 4, 0x001), tKeys{SampleSkin(16)}) << "clothing is not part of the skin";
    }
}

// Parts 4 and 16 cannot be worn with part 8 in the same category. Category 0x001 goes from top and
// bottom to full body, category 0x002 from full body to top, and in both the incoming part pushes
// out what the record wore.
TEST_F(OutfitCopy, AFullBodyAndATopOrBottomExcludeEachOtherInTheirCategory) {
    cKJAutoRefCount<cQVKivoOutfitData> record = Person(0x08, 1, kGroup);
    Put(*record, 4, 0x001, {SampleSkin(16)});
    Put(*record, 16, 0x001, {SampleSkin(17)});
    Put(*record, 8, 0x002, {SampleSkin(18)});
    Put(*record, 8, kNaked, {SampleSkin(10)});
    cKJAutoRefCount<cQVKivoOutfitData> other = Person(0x08, 1, kOtherGroup);
    other->SetValidParts(kValidClothing);
    Put(*other, 8, 0x001, {SampleSkin(18)});
    Put(*other, 4, 0x002, {SampleSkin(16)});
    Put(*other, 8, kNaked, {SampleSkin(11)});
    // Overrides are kept apart from normal lists by shifting the part up eight bits, so this one
    // is read back under part 16 << 8, which is 0x1000. It therefore stays beside the full body of
    // category 0x001, although a normal bottom is removed there.
    other->AddOverrideEntry(16, 0x001, SampleSkin(17));

    record->CopyData(other);
    EXPECT_EQ(List(*record, 8, 0x001), tKeys{SampleSkin(18)});
    EXPECT_FALSE(Has(*record, 4, 0x001));
    EXPECT_FALSE(Has(*record, 16, 0x001));
    EXPECT_EQ(List(*record, 4, 0x002), tKeys{SampleSkin(16)});
    EXPECT_FALSE(Has(*record, 8, 0x002));
    EXPECT_EQ(List(*record, 16 << 8, 0x001), tKeys{SampleSkin(17)}) << "override lists come along";
    EXPECT_EQ(List(*record, 8, kNaked), tKeys{SampleSkin(10)}) << "the naked category keeps its body";
}

// The source differs from the record in each property checked below, so a value that is copied in
// spite of the empty mask shows up as a failure.
TEST_F(OutfitCopy, NoValidPartsCopiesOnlyTheValidPartsActiveCategoryAndCreator) {
    cKJAutoRefCount<cQVKivoOutfitData> record = Person(0x08, 1, kGroup);
    Put(*record, 1, 0x001, {SampleSkin(13)});
    Put(*record, 4, 0x001, {SampleSkin(16)});
    cKJAutoRefCount<cQVKivoOutfitData> other = Person(0x10, 2, kOtherGroup);
    other->SetSpecies(2);
    other->SetStretch(0.94F);
    other->SetSkinColor(kOfferedSkin);
    other->SetHairColor(kDarkHair);
    other->SetEyeColor(kDarkHair);
    other->SetFitnessLevel(2);
    other->SetSkeletonKey(KeyOfName("cuskel_cres"));
    other->SetActiveCategory(0x004);
    other->SetCreatorId(IdOf("7f00c001-0000-0000-0000-0000000000aa"));
    Put(*other, 1, 0x001, {SampleSkin(14)});
    Put(*other, 8, 0x001, {SampleSkin(18)});
    Put(*other, 2, 0x002, {SampleSkin(12)});
    // Set last, so that the mask is zero at the copy whatever the calls above did to it.
    other->SetValidParts(0);

    // Taken before the copy, because CopyData changes the record in place.
    const auto before = Lists(*record);
    record->CopyData(other);
    EXPECT_EQ(record->ValidParts(), 0u);
    EXPECT_EQ(record->ActiveCategory(), 0x004u);
    EXPECT_EQ(record->CreatorId(), other->CreatorId());
    EXPECT_EQ(record->Age(), 0x08u);
    EXPECT_EQ(record->Gender(), 1u);
    EXPECT_EQ(record->Species(), 1u);
    EXPECT_EQ(record->Stretch(), 1.0F);
    EXPECT_EQ(record->SkinColor(), kDefaultSkin);
    EXPECT_EQ(record->HairColor(), kFirstHair);
    EXPECT_EQ(record->EyeColor(), cQVLID::EmptyId);
    EXPECT_EQ(record->FitnessLevel(), 0u);
    EXPECT_EQ(record->SkeletonKey(), KeyOfName("auskel_cres"));
    EXPECT_EQ(Lists(*record), before);
    EXPECT_EQ(record->GetKey(), Key(0xAC598EAC, kGroup, 1));
}

// Only hair is marked valid in the source, not hair colour, so the record keeps its own colour and
// the incoming entries have to adapt to it.
TEST_F(OutfitCopy, HairOfAnotherColourBecomesItsFamilysEntryInTheRecordsColour) {
    const struct {
        const char* name;
        cQVLID hair;
        tKeys copied;
    } cases[] = {
        // Entry 13 has tone 00000001; the family's entry in C-06 is 14. The key that does not load goes.
        {"Dark", kDarkHair, {SampleSkin(14)}},
        {"Same", kFirstHair, {SampleSkin(13)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cQVKivoOutfitData> record = Person(0x08, 1, kGroup);
        record->SetHairColor(c.hair);
        cKJAutoRefCount<cQVKivoOutfitData> other = Person(0x08, 1, kOtherGroup);
        other->SetValidParts(kValidHair);
        // Entry 99 is the key that does not load. It is dropped in both cases, even when the
        // colour already matches and 13 stays as it is.
        Put(*other, 1, 0x001, {SampleSkin(13), SampleSkin(99)});
        Put(*other, 1, kNaked, {SampleSkin(13)});
        other->AddOverrideEntry(1, 0x002, SampleSkin(13));
        record->CopyData(other);
        EXPECT_EQ(List(*record, 1, 0x001), c.copied);
        EXPECT_EQ(record->HairColor(), c.hair);
        EXPECT_FALSE(Has(*record, 1, kNaked)) << "the naked hair is not rebuilt";
        EXPECT_EQ(List(*record, 1 << 8, 0x002), tKeys{SampleSkin(13)}) << "overrides are copied as they are";
    }
}

// The source's mask alone decides what is taken over: age and hair colour change, gender does not,
// although the record's own mask includes gender. Afterwards the two masks are joined, while key
// and source namespace stay those of the receiving record.
TEST_F(OutfitCopy, MergingKeepsTheKeyAndJoinsTheValidParts) {
    cKJAutoRefCount<cQVKivoOutfitData> record = Person(0x08, 1, kGroup);
    record->SetValidParts(kValidGender);
    cKJAutoRefCount<cQVKivoOutfitData> other = Person(0x10, 2, kOtherGroup);
    other->SetValidParts(kValidAge | kValidHairColor);
    other->SetHairColor(kDarkHair);
    EXPECT_TRUE(record->MergeOutfits(other));
    EXPECT_EQ(record->ValidParts(), kValidGender | kValidAge | kValidHairColor);
    EXPECT_EQ(record->GetKey(), Key(0xAC598EAC, kGroup, 1));
    EXPECT_EQ(record->SourceNamespace(), kGroup);
    EXPECT_EQ(record->Age(), 0x10u);
    EXPECT_EQ(record->Gender(), 1u) << "gender was not marked in the merged record";
    EXPECT_EQ(record->HairColor(), kDarkHair);
    // A null source is refused with false instead of being dereferenced.
    EXPECT_FALSE(record->MergeOutfits(nullptr));
}

// The target keeps hair and face but no clothing, gets a naked body, and has stretch and skeleton
// set by the new age. For example 0x04 gives a stretch of 0.94 where the other ages give 1.0.
TEST_F(OutfitCopy, ANewAgeTakesItsStretchAndSkeletonAndStartsUndressed) {
    const struct {
        uint32_t age;
        float stretch;
        const char* skeleton;
    } cases[] = {
        {0x02, 1.0F, "cuskel_cres"},
        // A teen wears the adult skeleton, not the teen one.
        {0x04, 0.94F, "auskel_cres"},
        {0x08, 1.0F, "auskel_cres"},
        {0x10, 1.0F, "auskel_cres"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        // A record of group 0 has no segment of its own: its face lists are copied as they are.
        cKJAutoRefCount<cQVKivoOutfitData> record = Person(0x08, 1, 0);
        // A mask with a recognisable value, to show that the source's mask is the same after the
        // call, while the target ends with all 16 bits set.
        record->SetValidParts(0x0123);
        Put(*record, 1, 0x001, {SampleSkin(13)});
        Put(*record, 2, 0x001, {SampleSkin(12)});
        Put(*record, 4, 0x001, {SampleSkin(16)});
        Put(*record, 8, 0x020, {SampleSkin(18)});
        cKJAutoRefCount<cQVKivoOutfitData> target(new cQVKivoOutfitData());
        // Neither the group nor the instance matches the source, so an overwritten key would be
        // noticed.
        target->SetKey(Key(0xAC598EAC, kOtherGroup, 7));
        ASSERT_TRUE(record->MakeNewAge(c.age, target, false));
        EXPECT_EQ(record->ValidParts(), 0x0123u);
        EXPECT_EQ(target->ValidParts(), 0xFFFFu);
        EXPECT_EQ(target->GetKey(), Key(0xAC598EAC, kOtherGroup, 7));
        EXPECT_EQ(target->Age(), c.age);
        EXPECT_EQ(target->Stretch(), c.stretch);
        // The second argument sets the key's type, which the next check confirms before the key is
        // compared with the target's.
        const Key skeleton = KeyOfName(c.skeleton, 0xE519C933);
        EXPECT_EQ(skeleton.type, 0xE519C933u);
        EXPECT_EQ(target->SkeletonKey(), skeleton);
        EXPECT_EQ(List(*target, 2, 0x001), tKeys{SampleSkin(12)});
        EXPECT_EQ(List(*target, 8, kNaked), tKeys{SampleSkin(10)});
        for (uint16_t category : kCategories) {
            if (category == kNaked) {
                continue;
            }
            SCOPED_TRACE(category);
            // Hair was put under category 0x001 alone, yet the new age wears it in each of the ten
            // categories other than naked.
            EXPECT_EQ(List(*target, 1, category), tKeys{SampleSkin(13)});
            EXPECT_FALSE(Has(*target, 4, category));
            EXPECT_FALSE(Has(*target, 16, category));
            EXPECT_FALSE(Has(*target, 8, category));
        }
    }
    cKJAutoRefCount<cQVKivoOutfitData> record = Person(0x08, 1, 0);
    cKJAutoRefCount<cQVKivoOutfitData> target(new cQVKivoOutfitData());
    EXPECT_FALSE(record->MakeNewAge(0x20, target, false)) << "no baby is made";
    // 0x03 has two age bits set. An age must be a single one, so this is refused like the
    // unsupported 0x20.
    EXPECT_FALSE(record->MakeNewAge(0x03, target, false));
    EXPECT_FALSE(record->MakeNewAge(0x08, nullptr, false));
}

TEST_F(OutfitCopy, TheSampleCharacterAgedToAnElderWearsItsOwnFreshlySavedFace) {
    const std::string folder = mSample.Layout().userDataDir + "SavedKivos/";
    // The character's package has to be open before the character is requested by key. It is also
    // where the new faces are saved and counted below.
    ASSERT_TRUE(mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mPackage.AsPPVoidParam(), 1,
                                                folder.c_str(), "SampleKivo", cIQVPersistSystem::kSegmentTypePackage,
                                                true));
    cKJAutoRefCount<cIQVKivoOutfitData> character;
    ASSERT_TRUE(mPersist->GetResource(Key(0xAC598EAC, nQVSampleGame::kSavedKivoGroup, 1), cIQVKivoOutfitData::kIID,
                                      character.AsPPVoidParam(), 0, nullptr));
    // Starting from none lets the count of two below be credited to MakeNewAge alone.
    ASSERT_TRUE(KeysOfType(mPackage, 0xEBCF3E27).empty()) << "the character has no face skins yet";

    cKJAutoRefCount<cQVKivoOutfitData> elder(new cQVKivoOutfitData());
    ASSERT_TRUE(character->MakeNewAge(0x10, elder, false));
    // The adult's faces were saved for its own age and the elder's, and the elder's are worn.
    tKeys elderFaces;
    size_t saved = 0;
    for (const Key& key : KeysOfType(mPackage, 0xEBCF3E27)) {
        ++saved;
        cKJAutoRefCount<cIQVSkinEntry> entry;
        ASSERT_TRUE(mPersist->GetResource(key, cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr));
        // The saved entries differ by age, so this picks out the elder's face and leaves the other
        // one counted but not expected on the elder.
        if (entry->AsIQVSkinEntryBase()->Age() == 0x10) {
            elderFaces.push_back(key);
        }
    }
    EXPECT_EQ(saved, 2u);
    ASSERT_EQ(elderFaces.size(), 1u);
    EXPECT_EQ(character->Age(), 0x08u);
    EXPECT_EQ(elder->Age(), 0x10u);
    EXPECT_EQ(elder->SkeletonKey(), KeyOfName("auskel_cres", 0xE519C933));
    for (uint16_t category : kCategories) {
        SCOPED_TRACE(category);
        if (category == kNaked) {
            // The naked entries are built again after the faces are put in: the catalog's naked face.
            EXPECT_EQ(List(*elder, 2, category), tKeys{SampleSkin(12)});
            continue;
        }
        // The saved face fills each category but naked, where the catalog's face 12 is worn
        // instead.
        EXPECT_EQ(List(*elder, 2, category), elderFaces);
        EXPECT_EQ(List(*elder, 1, category), tKeys{SampleSkin(13)});
        EXPECT_FALSE(Has(*elder, 4, category));
        EXPECT_FALSE(Has(*elder, 16, category));
        EXPECT_FALSE(Has(*elder, 8, category));
    }
    EXPECT_EQ(List(*elder, 8, kNaked), tKeys{SampleSkin(10)});

    // A second elder finds the saved faces and saves none.
    cKJAutoRefCount<cQVKivoOutfitData> again(new cQVKivoOutfitData());
    ASSERT_TRUE(character->MakeNewAge(0x10, again, false));
    // Still two, not four: the saved faces are reused, and the second elder wears the same key as
    // the first.
    EXPECT_EQ(KeysOfType(mPackage, 0xEBCF3E27).size(), 2u);
    EXPECT_EQ(List(*again, 2, 0x001), elderFaces);
}

// Unlike group 0, which ages without a segment, a nonzero group with no segment makes the call
// fail. The failure comes after the copying, so false does not mean an untouched target: its age
// and mask are already changed, and a caller must not go on using it as if it were still blank.
TEST_F(OutfitCopy, ACharacterWithoutASegmentIsNotAged) {
    cKJAutoRefCount<cQVKivoOutfitData> record = Person(0x08, 1, 0x7F00DEAD);
    Put(*record, 1, 0x001, {SampleSkin(13)});
    cKJAutoRefCount<cQVKivoOutfitData> target(new cQVKivoOutfitData());
    EXPECT_FALSE(record->MakeNewAge(0x10, target, false));
    EXPECT_EQ(target->ValidParts(), 0xFFFFu) << "what was copied stays";
    EXPECT_EQ(target->Age(), 0x10u);
}

} // namespace
