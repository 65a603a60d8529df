/*
 * Checks the outfit record: its defaults, how its setters narrow values, how it is written to and
 * read from a property set, and how its entry lists behave. An outfit maps 32-bit entry keys, with
 * the category in the high half and the part in the low half, to lists of resource keys. Filling
 * writes the plain fields, then for each list its size, its entry key and its elements as
 * positions in a key list; reading needs that same key list. Reading adds to or replaces what the
 * outfit holds and leaves alone what the set does not name. Adding entries by category depends on
 * the skin catalog, so the last fixture starts the character services, while the other tests run
 * without them.
 */
#include "family/charcore/outfits/QVKivoOutfitData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "family/charcore/outfits/tests/QVOutfitTestSupport.h"
#include "family/charcore/outfits/tests/QVRecordingPropertySet.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXQueryInterfaceCases.h"
#include "text/VXAny.h"

namespace {

using namespace nQVMKRCore;
using nQVOutfitTest::RecordingPropertySet;
using Key = cVXPersistResourceKey;
using tKey = tVXPropertyKeyStringTraits::tKey;

const Key kSkeleton(0xE519C933, 0x1C0532FA, 0x2C1B);
const Key kBody(0xEBCF3E27, 0x7F00C001, 10);
const Key kFace(0xEBCF3E27, 0x7F00C001, 12);
const Key kTop(0xEBCF3E27, 0x7F00C001, 16);

cKJAutoRefCount<cQVKivoOutfitData> NewOutfit() {
    return cKJAutoRefCount<cQVKivoOutfitData>(new cQVKivoOutfitData());
}

cKJAutoRefCount<cVXPropertySetString> NewSet() {
    return cKJAutoRefCount<cVXPropertySetString>(new cVXPropertySetString());
}

// A missing value or one of another kind gives "<absent>", which is distinct from an empty text.
// Nothing fails here; the caller's comparison does.
std::string Text(const cIVXPropertySetString& set, const char* key) {
    const cIVXAny* value = set.Value(tKey(key));
    return value != nullptr && value->TypeID() == AnyString::kTypeID
               ? std::string(static_cast<const AnyString*>(value)->String().Data())
               : std::string("<absent>");
}

// Returns 0xDEADBEEF for a missing value or another kind and reports nothing itself, so it is of
// use only in a comparison with some other expected number.
uint32_t Number(const cIVXPropertySetString& set, const char* key) {
    const cIVXAny* value = set.Value(tKey(key));
    return value != nullptr && value->TypeID() == AnyUint32::kTypeID
               ? static_cast<const AnyUint32*>(value)->Get()
               : 0xDEADBEEF;
}

// Splits an entry key for the lookup: 0x00010400 becomes part 0x0400 and category 0x0001. A
// missing list yields a single marker key, so it cannot be confused with a list that exists but is
// empty.
tResourceKeyList ListOf(const cQVKivoOutfitData& outfit, uint32_t entryKey) {
    const tResourceKeyList* list = outfit.GetEntryList(uint16_t(entryKey & 0xFFFF), uint16_t(entryKey >> 16));
    return list != nullptr ? *list : tResourceKeyList{Key(0xDEAD, 0, 0)};
}

TEST(QVKivoOutfitData, StartsWithItsDefaultsAndAnswersItsImplementationWithoutAReference) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    // A new outfit already has all 16 part bits set, so it counts as complete until SetValidParts
    // says otherwise.
    EXPECT_EQ(outfit->ValidParts(), 0xFFFFu);
    EXPECT_EQ(outfit->Stretch(), 1.0F);
    EXPECT_EQ(outfit->ActiveCategory(), 1u);
    EXPECT_EQ(outfit->SourceNamespace(), 0x1C0532FAu);
    EXPECT_TRUE(outfit->UseSkinOverrides());
    EXPECT_EQ(outfit->Age(), 0u);
    EXPECT_EQ(outfit->Gender(), 0u);
    EXPECT_EQ(outfit->FitnessLevel(), 0u);
    EXPECT_EQ(outfit->SkinColor(), cQVLID::EmptyId);
    EXPECT_EQ(outfit->SkeletonKey(), Key());
    EXPECT_EQ(outfit->GetKey(), Key());
    EXPECT_TRUE(outfit->EntryKeys().empty());

    cIQVKivoOutfitData* asOutfit = outfit;
    vx::testing::ExpectQueryInterface(asOutfit, asOutfit,
                                      {{"unknown", 1, true, true},
                                       {"resource", 0x456B8F1D, true, true},
                                       {"outfit", 0xAC598EA8, true, true},
                                       {"bin", 0x6C4F3599, true, false},
                                       {"no out", 0xAC598EA8, false, false}});
    // This id yields the implementation object itself, and the count stays at 1. The result is
    // therefore kept in a plain pointer: a holder would release a reference that was never added.
    void* self = nullptr;
    EXPECT_TRUE(asOutfit->QueryInterface(0x8CEACD31, &self));
    EXPECT_EQ(self, static_cast<void*>(outfit.operator cQVKivoOutfitData*()));
    EXPECT_EQ(outfit->GetRefCount(), 1u) << "the implementation id adds no reference";
}

TEST(QVKivoOutfitData, KeySettersKeepTheSourceNamespace) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and can stand in
        // the table.
        void (*change)(cQVKivoOutfitData&);
        uint32_t sourceNamespace;
    } const cases[] = {
        {"key", [](cQVKivoOutfitData& o) { EXPECT_TRUE(o.SetKey(Key(0xAC598EAC, 0x7F00D001, 1))); },
         0x7F00D001},
        {"key of group 0", [](cQVKivoOutfitData& o) { o.SetKey(Key(0xAC598EAC, 0, 1)); }, 0x1C0532FA},
        {"group", [](cQVKivoOutfitData& o) { EXPECT_TRUE(o.SetGroup(0x12345678)); }, 0x12345678},
        {"group 0", [](cQVKivoOutfitData& o) { o.SetGroup(0); }, 0x1C0532FA},
        {"type and instance",
         [](cQVKivoOutfitData& o) {
             EXPECT_TRUE(o.SetType(5));
             EXPECT_TRUE(o.SetInstance(6));
         },
         0x0BADF00D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
        // The starting value is neither the default nor a group used in the table, so the result
        // tells three outcomes apart: a new group is taken over, group 0 brings back 0x1C0532FA,
        // and setting type or instance changes nothing.
        outfit->SetSourceNamespace(0x0BADF00D);
        c.change(*outfit);
        EXPECT_EQ(outfit->SourceNamespace(), c.sourceNamespace);
    }
}

TEST(QVKivoOutfitData, SettersKeepTheirWidthAndCompleteOutfitNeedsTheSevenLowBits) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    // Age, gender and species keep 8 bits and valid parts keep 16: 0x108 becomes 0x08, 0x201
    // becomes 0x01, and 0x1FFFF becomes 0xFFFF.
    outfit->SetAge(0x108);
    outfit->SetGender(0x201);
    outfit->SetSpecies(0x1FF);
    outfit->SetValidParts(0x1FFFF);
    EXPECT_EQ(outfit->Age(), 0x08u);
    EXPECT_EQ(outfit->Gender(), 0x01u);
    EXPECT_EQ(outfit->Species(), 0xFFu);
    EXPECT_EQ(outfit->ValidParts(), 0xFFFFu);
    // An outfit is complete when the bits of 0x7F are all set; higher bits neither help nor harm.
    // 0xFFBF lacks 0x40 and 0x7E lacks 0x01, so both fail, while 0x10FF passes.
    struct Case {
        uint32_t validParts;
        bool complete;
    } const cases[] = {{0x3F, false}, {0xFFBF, false}, {0x7E, false},
                       {0x7F, true},  {0xFFFF, true},  {0x10FF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.validParts);
        outfit->SetValidParts(c.validParts);
        EXPECT_EQ(outfit->CompleteOutfit(), c.complete);
    }
}

TEST(QVKivoOutfitData, AnEmptyMapWritesNoListsAndEveryPropertyInOrder) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    outfit->SetSkeletonKey(kSkeleton);
    tResourceKeyList keys;
    cKJAutoRefCount<RecordingPropertySet> set(new RecordingPropertySet());
    outfit->FillProperties(*set, &keys);
    // The list count is written even when it is 0, and the creator id comes last, after the place
    // where lists would stand.
    EXPECT_EQ(set->Order(), (std::vector<std::string>{"age", "gender", "species", "stretch", "skincolor",
                                                      "haircolor", "eyecolor", "skeletonkeyidx", "fitness",
                                                      "validparts", "activecat", "listcnt", "creatorid"}));
    EXPECT_EQ(Number(*set, "listcnt"), 0u);
    // The skeleton key enters the list even though the outfit has no entries.
    EXPECT_EQ(keys, tResourceKeyList{kSkeleton});
    EXPECT_EQ(Text(*set, "skincolor"), "00000000-0000-0000-0000-000000000000");
}

TEST(QVKivoOutfitData, ListsAreWrittenInEntryKeyOrderWithUnsignedTexts) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    outfit->SetSkeletonKey(kSkeleton);
    // Put in out of order; the highest entry key has its top bit set.
    outfit->SetEntryList(0x80000001, {kTop});
    // Body appears twice in one list: the repetition has to survive in the elements, while the key
    // list holds the key once.
    outfit->SetEntryList(0x00010008, {kBody, kFace, kBody});
    outfit->SetEntryList(0x00010400, {});
    // Face is already listed, so its element must refer to position 0 and add nothing.
    tResourceKeyList keys{kFace};
    cKJAutoRefCount<RecordingPropertySet> set(new RecordingPropertySet());
    outfit->FillProperties(*set, &keys);
    // Each list writes its size, its entry key and then its elements, numbered by list and by
    // place within it. The empty second list has a size and an entry key but no elements.
    EXPECT_EQ(set->Order(),
              (std::vector<std::string>{"age",       "gender",     "species",   "stretch",
                                        "skincolor", "haircolor",  "eyecolor",  "skeletonkeyidx",
                                        "fitness",   "validparts", "activecat", "listcnt",
                                        "ls0",       "lk0",        "le0_0",     "le0_1",
                                        "le0_2",     "ls1",        "lk1",       "ls2",
                                        "lk2",       "le2_0",      "creatorid"}));
    EXPECT_EQ(Number(*set, "listcnt"), 3u);
    // Sizes and entry keys are stored as decimal texts, whereas the list count and the positions
    // are numbers. 0x00010008 is 65544, 0x00010400 is 66560, and 0x80000001 is 2147483649 when
    // written unsigned.
    EXPECT_EQ(Text(*set, "ls0"), "3");
    EXPECT_EQ(Text(*set, "lk0"), "65544");
    EXPECT_EQ(Text(*set, "ls1"), "0");
    EXPECT_EQ(Text(*set, "lk1"), "66560");
    EXPECT_EQ(Text(*set, "lk2"), "2147483649");
    // The skeleton is appended at 1, body at 2 and top at 3. The first list, body, face, body,
    // thus becomes the positions 2, 0, 2.
    EXPECT_EQ(keys, (tResourceKeyList{kFace, kSkeleton, kBody, kTop}));
    EXPECT_EQ(Number(*set, "skeletonkeyidx"), 1u);
    EXPECT_EQ(Number(*set, "le0_0"), 2u);
    EXPECT_EQ(Number(*set, "le0_1"), 0u);
    EXPECT_EQ(Number(*set, "le0_2"), 2u);
    EXPECT_EQ(Number(*set, "le2_0"), 3u);

    // With no key list every position is 0.
    cKJAutoRefCount<cVXPropertySetString> bare = NewSet();
    outfit->FillProperties(*bare, nullptr);
    EXPECT_EQ(Number(*bare, "skeletonkeyidx"), 0u);
    EXPECT_EQ(Number(*bare, "le2_0"), 0u);
}

TEST(QVKivoOutfitData, ReadsBackWhatItWroteAndKeepsWhatTheSetDoesNotName) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    outfit->SetAge(0x08);
    outfit->SetGender(2);
    outfit->SetSpecies(1);
    outfit->SetStretch(0.94F);
    outfit->SetSkinColor(cQVLID(1, 2, 3, 4));
    outfit->SetHairColor(cQVLID(5, 6, 7, 8));
    // Words above 0x7FFFFFFF or equal to 0 are mixed into the ids here and in the creator id, so
    // the text form has to keep leading zeros and high bits.
    outfit->SetEyeColor(cQVLID(0x7F00C001, 0, 0, 21));
    outfit->SetSkeletonKey(kSkeleton);
    outfit->SetFitnessLevel(2);
    outfit->SetValidParts(0x3FF);
    outfit->SetActiveCategory(0x20);
    outfit->SetCreatorId(cQVLID(0xFFFFFFFF, 0, 0xFFFFFFFF, 1));
    outfit->SetEntryList(0x00800008, {kBody});
    outfit->SetEntryList(0x00010400, {kTop, kTop});
    tResourceKeyList keys;
    cKJAutoRefCount<cVXPropertySetString> set = NewSet();
    outfit->FillProperties(*set, &keys);

    cKJAutoRefCount<cQVKivoOutfitData> back = NewOutfit();
    // This list is under an entry key that the set does not use, to show that reading does not
    // clear the map first.
    back->SetEntryList(0x00020001, {kFace});
    back->ReadProperties(*set, &keys);
    EXPECT_EQ(back->Age(), 0x08u);
    EXPECT_EQ(back->Gender(), 2u);
    EXPECT_EQ(back->Species(), 1u);
    EXPECT_EQ(back->Stretch(), 0.94F);
    EXPECT_EQ(back->SkinColor(), cQVLID(1, 2, 3, 4));
    EXPECT_EQ(back->HairColor(), cQVLID(5, 6, 7, 8));
    EXPECT_EQ(back->EyeColor(), cQVLID(0x7F00C001, 0, 0, 21));
    EXPECT_EQ(back->SkeletonKey(), kSkeleton);
    EXPECT_EQ(back->FitnessLevel(), 2u);
    EXPECT_EQ(back->ValidParts(), 0x3FFu);
    EXPECT_EQ(back->ActiveCategory(), 0x20u);
    EXPECT_EQ(back->CreatorId(), cQVLID(0xFFFFFFFF, 0, 0xFFFFFFFF, 1));
    EXPECT_EQ(ListOf(*back, 0x00800008), tResourceKeyList{kBody});
    EXPECT_EQ(ListOf(*back, 0x00010400), (tResourceKeyList{kTop, kTop}));
    EXPECT_EQ(ListOf(*back, 0x00020001), tResourceKeyList{kFace}) << "a list the set does not name stays";

    cKJAutoRefCount<cVXPropertySetString> partial = NewSet();
    partial->SetValue(tKey("gender"), AnyUint32(1));
    // The stretch is a float elsewhere, so this number must be passed over, not converted to 3.0.
    partial->SetValue(tKey("stretch"), AnyUint32(3)); // of another kind: not read
    back->ReadProperties(*partial, &keys);
    EXPECT_EQ(back->Gender(), 1u);
    EXPECT_EQ(back->Stretch(), 0.94F);
    EXPECT_EQ(back->Age(), 0x08u);
    EXPECT_EQ(back->SkeletonKey(), kSkeleton);
    // Two lists came from the first set and one was there before; a set without a list count
    // removes none of them.
    EXPECT_EQ(back->EntryKeys().size(), 3u);
}

// The comparison with 255 is made on the full stored number, before it is cut to 16 bits. 0x100FF
// is therefore not widened, although its low 16 bits are 0x00FF.
TEST(QVKivoOutfitData, ValidPartsOf255MeanEverything) {
    struct Case {
        uint32_t stored;
        uint16_t read;
    } const cases[] = {{255, 0xFFFF}, {254, 254}, {0x1FF, 0x1FF}, {0x100FF, 0x00FF}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        cKJAutoRefCount<cVXPropertySetString> set = NewSet();
        set->SetValue(tKey("validparts"), AnyUint32(c.stored));
        cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
        outfit->ReadProperties(*set, nullptr);
        EXPECT_EQ(outfit->ValidParts(), c.read);
    }
}

TEST(QVKivoOutfitData, TheOlderFormReadsListElementsAsTextsEvenWithAKeyList) {
    cKJAutoRefCount<cVXPropertySetString> set = NewSet();
    set->SetValue(tKey("skeltype"), AnyUint32(0xE519C933));
    set->SetValue(tKey("skelinst"), AnyUint32(0x2C1B));
    // Position 0 would give the body key. Because older skeleton parts are present, it must be
    // passed over even though a key list is supplied.
    set->SetValue(tKey("skeletonkeyidx"), AnyUint32(0));
    set->SetValue(tKey("listcnt"), AnyUint32(1));
    set->SetValue(tKey("ls0"), AnyString("3"));
    // 65540 is 0x00010004: category 1, part 4.
    set->SetValue(tKey("lk0"), AnyString("65540"));
    // The parts of the text are hexadecimal, so the final 10 is read as 0x10, which is 16.
    set->SetValue(tKey("le0_0"), AnyString("ebcf3e27:7f00c001:10"));
    set->SetValue(tKey("le0_1"), AnyUint32(0)); // a position: nothing to read it against
    // A text with only two parts is still taken; the missing words become 0.
    set->SetValue(tKey("le0_2"), AnyString("1:2"));
    const tResourceKeyList keys{kBody};
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    // The set holds no older group for the skeleton, so the group and the fourth word of this
    // starting key survive, while type and instance are replaced.
    outfit->SetSkeletonKey(Key(1, 0x1C0532FA, 3, 4));
    outfit->ReadProperties(*set, &keys);
    EXPECT_EQ(outfit->SkeletonKey(), Key(0xE519C933, 0x1C0532FA, 0x2C1B, 4))
        << "each older part replaces its word; the position is not read";
    EXPECT_EQ(ListOf(*outfit, 65540),
              (tResourceKeyList{Key(0xEBCF3E27, 0x7F00C001, 0x10, 0), Key(1, 2, 0, 0)}));
}

// Counts, sizes and positions in a set may disagree with what it holds. The expected lists show
// that reading goes by the properties that are present.
TEST(QVKivoOutfitData, DamagedListsAreCutAndSkippedAndNothingReadsOutsideTheKeyList) {
    // Two entries, so positions 0 and 1 are valid and 2 is the first one outside.
    const tResourceKeyList keys{kBody, kFace};
    struct Case {
        const char* name;
        // List sizes and entry keys, which are stored as texts.
        std::vector<std::pair<const char*, const char*>> texts;
        // The list count and the element positions, which are stored as numbers.
        std::vector<std::pair<const char*, uint32_t>> numbers;
        // Entry keys with the lists that should result, in ascending order. In the case of size 5,
        // element 0 points outside, element 1 gives face, element 2 is missing, element 3 points
        // outside and element 4 gives body. The result is face, body: a gap neither ends the list
        // nor leaves an empty key in it.
        std::vector<std::pair<uint32_t, tResourceKeyList>> lists;
    } const cases[] = {
        {"a count far beyond the lists",
         {{"ls0", "1"}, {"lk0", "1"}},
         {{"listcnt", 0xFFFFFFFF}, {"le0_0", 1}},
         {{1, {kFace}}}},
        {"a list without its size or entry key is skipped",
         {{"lk0", "1"}, {"ls1", "1"}, {"ls2", "1"}, {"lk2", "3"}},
         {{"listcnt", 3}, {"le0_0", 0}, {"le1_0", 0}, {"le2_0", 1}},
         {{3, {kFace}}}},
        {"elements missing or outside the key list are left out",
         {{"ls0", "5"}, {"lk0", "7"}},
         {{"listcnt", 1}, {"le0_0", 2}, {"le0_1", 1}, {"le0_3", 0xFFFFFFFF}, {"le0_4", 0}},
         {{7, {kFace, kBody}}}},
        {"a size far beyond the elements",
         {{"ls0", "4000000000"}, {"lk0", "9"}},
         {{"listcnt", 1}, {"le0_0", 0}},
         {{9, {kBody}}}},
        {"an empty list is still made", {{"ls0", "0"}, {"lk0", "11"}}, {{"listcnt", 1}}, {{11, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cVXPropertySetString> set = NewSet();
        for (const auto& [name, text] : c.texts) {
            set->SetValue(tKey(name), AnyString(text));
        }
        for (const auto& [name, number] : c.numbers) {
            set->SetValue(tKey(name), AnyUint32(number));
        }
        cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
        outfit->ReadProperties(*set, &keys);
        // Gathers everything the outfit holds, so a list made by mistake fails the comparison as
        // surely as a missing one.
        std::vector<std::pair<uint32_t, tResourceKeyList>> read;
        for (uint32_t entryKey : outfit->EntryKeys()) {
            read.emplace_back(entryKey, ListOf(*outfit, entryKey));
        }
        EXPECT_EQ(read, c.lists);
    }
}

// Thousands of lists, each claiming as many keys as there are lists but holding one: the read costs
// about what the set holds, not lists times claims, and the lists are indexed once.
TEST(QVKivoOutfitData, ManyListsClaimingManyKeysReadInLinearTime) {
    // With 3000 lists each claiming 3000 keys, a read that followed the claims would make 9
    // million lookups for 3000 elements that exist.
    constexpr uint32_t kLists = 3000;
    const tResourceKeyList keys{kBody, kFace};
    cKJAutoRefCount<cVXPropertySetString> set = NewSet();
    set->SetValue(tKey("listcnt"), AnyUint32(kLists));
    for (uint32_t i = 0; i < kLists; ++i) {
        const std::string list = std::to_string(i);
        // The temporary strings behind these c_str() calls live until the end of the statement, so
        // the pointers stay valid throughout the call.
        set->SetValue(tKey(("ls" + list).c_str()), AnyString(std::to_string(kLists).c_str()));
        // Entry keys in descending order, so that each new list would go to the front.
        set->SetValue(tKey(("lk" + list).c_str()), AnyString(std::to_string(2 * (kLists - i)).c_str()));
        set->SetValue(tKey(("le" + list + "_0").c_str()), AnyUint32(i % 2));
    }
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    // The set uses even entry keys only, from 6000 down to 2, so list 1 cannot be touched by the
    // read.
    outfit->SetEntryList(1, {kTop});
    // 2 * 3000 is the entry key of list 0 in the set, so this list must be replaced and not
    // counted twice.
    outfit->SetEntryList(2 * kLists, {kTop});
    const auto start = std::chrono::steady_clock::now();
    outfit->ReadProperties(*set, &keys);
    // A wide limit: it is there to catch a cost that grows with the square of the number of lists,
    // not to measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The 3000 lists from the set plus list 1.
    ASSERT_EQ(outfit->EntryKeys().size(), kLists + 1);
    EXPECT_EQ(ListOf(*outfit, 1), tResourceKeyList{kTop}) << "a list the set does not name stays";
    for (uint32_t i = 0; i < kLists; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ListOf(*outfit, 2 * (kLists - i)), tResourceKeyList{keys[i % 2]});
    }
}

// Lists given together go where SetEntryList puts each: in entry-key order, replacing what is there,
// the later of two lists with one entry key winning.
TEST(QVKivoOutfitData, ListsSetTogetherReplaceAndTheLaterOfTwoWins) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    outfit->SetEntryList(5, {kBody});
    outfit->SetEntryList(9, {kBody});
    // Entry key 9 is already present and 3 occurs twice. In both cases the later list replaces the
    // earlier one whole: 3 ends as face, top, with nothing merged in. The empty list under 7 is
    // still made, and 5 is not named and stays.
    outfit->SetEntryLists({{9, {kFace}}, {3, {kTop}}, {7, {}}, {3, {kFace, kTop}}, {12, {kBody}}});
    EXPECT_EQ(outfit->EntryKeys(), (std::vector<uint32_t>{3, 5, 7, 9, 12}));
    EXPECT_EQ(ListOf(*outfit, 3), (tResourceKeyList{kFace, kTop}));
    EXPECT_EQ(ListOf(*outfit, 5), tResourceKeyList{kBody});
    EXPECT_EQ(ListOf(*outfit, 7), tResourceKeyList{});
    EXPECT_EQ(ListOf(*outfit, 9), tResourceKeyList{kFace});
    EXPECT_EQ(ListOf(*outfit, 12), tResourceKeyList{kBody});
}

TEST(QVKivoOutfitData, EveryListIsFoundUnderItsExactEntryKeyAmongMany) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    // Entry keys that differ in the part only, in the category only, and in both halves.
    std::vector<uint32_t> entryKeys;
    // Sixteen single-bit parts times the six categories 1, 4, 0x10, 0x40, 0x100 and 0x400 give 96
    // entry keys.
    for (uint32_t part = 1; part <= 0x8000; part <<= 1) {
        for (uint32_t category = 1; category <= 0x400; category <<= 2) {
            entryKeys.push_back(category << 16 | part);
        }
    }
    for (size_t i = 0; i < entryKeys.size(); ++i) {
        // The index is used as the instance, so each list has content of its own and a lookup that
        // lands on a neighbour is noticed.
        outfit->SetEntryList(entryKeys[i], {Key(1, 2, uint32_t(i))});
    }
    ASSERT_EQ(outfit->EntryKeys().size(), entryKeys.size());
    for (size_t i = 0; i < entryKeys.size(); ++i) {
        SCOPED_TRACE(entryKeys[i]);
        EXPECT_EQ(ListOf(*outfit, entryKeys[i]), tResourceKeyList{Key(1, 2, uint32_t(i))});
        // A stored part has exactly one bit, so or-ing in 0x0003 always gives a part that is not
        // stored: 1 becomes 3, and 4 becomes 7.
        EXPECT_EQ(outfit->GetEntryList(uint16_t(entryKeys[i] | 0x0003), uint16_t(entryKeys[i] >> 16)),
                  nullptr);
        // The stored categories skip the value 2, so or-ing it in gives an unused category, for
        // example 4 becomes 6.
        EXPECT_EQ(outfit->GetEntryList(uint16_t(entryKeys[i]), uint16_t((entryKeys[i] >> 16) | 0x0002)),
                  nullptr);
    }
    outfit->ClearAllEntries();
    EXPECT_EQ(outfit->GetEntryList(1, 1), nullptr);
}

// No services run in this test, so there is no catalog to say which categories exist. Both calls
// then leave the map empty, whereas SetEntryList works without a catalog, as the tests above show.
TEST(QVKivoOutfitData, WithoutASkinCatalogEntriesAreNotAdded) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    outfit->AddEntry(1, 0x001, kBody);
    outfit->AddOverrideEntry(1, 0x001, kBody);
    EXPECT_TRUE(outfit->EntryKeys().empty());
}

class OutfitEntries : public nQVOutfitTest::CharacterServices {
protected:
    // The services start with the catalog present but not yet set up, which the first assertion of
    // the test below depends on.
    void SetUp() override { StartServices(false); }
};

TEST_F(OutfitEntries, CategoriesAreMaskedAndSpreadOverTheCatalogValues) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = NewOutfit();
    // The catalog is not set up yet: the first entry must still find its category.
    ASSERT_FALSE(mCatalog->IsInitialised());
    outfit->AddEntry(8, 0x080, kBody);
    EXPECT_EQ(ListOf(*outfit, 0x00800008), tResourceKeyList{kBody});

    // Neither 0 nor 0x800 holds a category value known to the catalog, so nothing is added, not
    // even an empty list.
    outfit->AddEntry(1, 0, kFace);
    outfit->AddEntry(1, 0x800, kFace);
    EXPECT_EQ(outfit->EntryKeys(), std::vector<uint32_t>{0x00800008}) << "no category value, no entry";

    // 0x003 is split into categories 1 and 2, with the key entered under each. 0x802 then loses
    // the unknown bit and adds top to category 2 only, behind the face that is already there.
    outfit->AddEntry(1, 0x003, kFace);
    outfit->AddEntry(1, 0x802, kTop);
    EXPECT_EQ(ListOf(*outfit, 0x00010001), tResourceKeyList{kFace});
    EXPECT_EQ(ListOf(*outfit, 0x00020001), (tResourceKeyList{kFace, kTop}));
    // No list is kept under the combined category itself.
    EXPECT_EQ(outfit->GetEntryList(1, 0x003), nullptr);

    // The override for part 4 is stored under part 0x400, which is 4 << 8, so the ordinary entry
    // added next for part 4 goes to a separate list and replaces nothing.
    outfit->AddOverrideEntry(4, 0x001, kTop);
    outfit->AddEntry(4, 0x001, kBody);
    // The pointer is dereferenced on the next line, so a null must end the test here.
    ASSERT_NE(outfit->GetEntryList(0x400, 0x001), nullptr);
    EXPECT_EQ(*outfit->GetEntryList(0x400, 0x001), tResourceKeyList{kTop});
    EXPECT_EQ(ListOf(*outfit, 0x00010400), tResourceKeyList{kTop});
    EXPECT_EQ(ListOf(*outfit, 0x00010004), tResourceKeyList{kBody});

    outfit->ClearOverrideEntries(4, 0x001);
    EXPECT_EQ(outfit->GetEntryList(0x400, 0x001), nullptr);
    EXPECT_NE(outfit->GetEntryList(4, 0x001), nullptr) << "the entry list of the part stays";
    // The mask is split here as well: one call removes the lists of part 1 in both categories.
    outfit->ClearEntries(1, 0x003);
    EXPECT_EQ(outfit->GetEntryList(1, 0x001), nullptr);
    EXPECT_EQ(outfit->GetEntryList(1, 0x002), nullptr);
    // Clearing lists that are already gone must do no harm; the two lists of other parts remain.
    outfit->ClearEntries(1, 0x003);
    EXPECT_EQ(outfit->EntryKeys(), (std::vector<uint32_t>{0x00010004, 0x00800008}));
    outfit->ClearAllEntries();
    EXPECT_TRUE(outfit->EntryKeys().empty());
}

} // namespace
