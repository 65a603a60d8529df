/*
 * Checks how bins and fragments turn their fields into a string-keyed property set and back.
 * Resource keys are written as positions in a key list that filling extends, so reading needs the
 * same list; an older form that spells a key out in separate numbers is read as well. The tests
 * fill or build a set, look at its raw values, and read it into another object. Where a field
 * should be kept or reset, that object is given a different value first, so that the two outcomes
 * can be told apart. A recording set also notes the order of the properties and the length of the
 * key list as they are written.
 */
#include "family/charcore/outfits/QVBinInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/charcore/outfits/tests/QVRecordingPropertySet.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXQueryInterfaceCases.h"
#include "text/VXAny.h"

namespace {

using namespace nQVMKRCore;
using nQVOutfitTest::RecordingPropertySet;
using Key = cVXPersistResourceKey;
using tKey = tVXPropertyKeyStringTraits::tKey;

// The four keys are distinct, so a position that resolves to the wrong entry cannot pass for the
// right one.
const Key kIcon(0x1C4A276C, 0x0C4F4019, 0x101);
const Key kStrings(0x53545223, 0x0C4F4019, 0x10);
const Key kBin(0x6C4F359D, 0x0FFEFEFE, 0x0FFE0001);
const Key kObject(0xEBCF3E27, 0x7F00C001, 16);

// Returns the number stored under a property and fails the test if it is missing or of another
// kind. The expectations do not stop the function, so the same check is repeated before the cast;
// the fallback 0xDEADBEEF is expected nowhere in these tests, so the caller's comparison fails
// too.
uint32_t Number(const cIVXPropertySetString& set, const char* key) {
    const cIVXAny* value = set.Value(tKey(key));
    EXPECT_NE(value, nullptr) << key;
    EXPECT_TRUE(value == nullptr || value->TypeID() == AnyUint32::kTypeID) << key;
    return value != nullptr && value->TypeID() == AnyUint32::kTypeID
               ? static_cast<const AnyUint32*>(value)->Get()
               : 0xDEADBEEF;
}

// Works like Number for texts. The empty string returned on a mismatch is not mistaken for a
// stored one, because the expectation has already failed by then.
std::string Text(const cIVXPropertySetString& set, const char* key) {
    const cIVXAny* value = set.Value(tKey(key));
    EXPECT_TRUE(value != nullptr && value->TypeID() == AnyString::kTypeID) << key;
    return value != nullptr && value->TypeID() == AnyString::kTypeID
               ? std::string(static_cast<const AnyString*>(value)->String().Data())
               : std::string();
}

cKJAutoRefCount<cVXPropertySetString> NewSet() {
    return cKJAutoRefCount<cVXPropertySetString>(new cVXPropertySetString());
}

TEST(QVBinInfo, TypeWordsAreExactAndOthersAreNone) {
    // The value read back is listed apart from the one set, because a bin type that has no word is
    // written as "none" and returns as 0. The match is on the whole value, not on single bits:
    // 0x0081 combines the values of "gamekivo" and "clothing" and still becomes "none".
    struct Case {
        uint32_t binType;
        const char* written;
        uint32_t readBack;
    } const cases[] = {
        {0x0000, "none", 0},
        {0x0001, "gamekivo", 0x0001},
        {0x0002, "gamehead", 0x0002},
        {0x0004, "toolkivo", 0x0004},
        {0x0008, "genetics", 0x0008},
        {0x0010, "cosmetics", 0x0010},
        {0x0020, "archetype", 0x0020},
        {0x0040, "modifier", 0x0040},
        {0x0080, "clothing", 0x0080},
        {0x0100, "collection", 0x0100},
        {0x0200, "gamenpckivo", 0x0200},
        {0x0400, "communitylotcollection", 0x0400},
        {0x1000, "toolmodifier", 0x1000},
        {0x0800, "none", 0},
        {0x0081, "none", 0},
        {0x2000, "none", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binType);
        cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
        bin->SetBinType(c.binType);
        cKJAutoRefCount<cVXPropertySetString> set = NewSet();
        bin->FillProperties(*set, nullptr);
        EXPECT_EQ(Text(*set, "type"), c.written);
        cKJAutoRefCount<cQVBinInfo> back(new cQVBinInfo());
        // Starting from a non-zero type shows that "none" really sets the field to 0 instead of
        // leaving it alone.
        back->SetBinType(0x0080);
        back->ReadProperties(*set, nullptr);
        EXPECT_EQ(back->BinType(), c.readBack);
    }
    // Words are compared with regard to case; a set without a type reads as bin type 0.
    for (const char* word : {"Clothing", "CLOTHING", "clothing ", "hats", ""}) {
        SCOPED_TRACE(word);
        cKJAutoRefCount<cVXPropertySetString> set = NewSet();
        // Wrong case, a trailing space, an unknown word and an empty text are treated alike: the
        // type becomes 0 and does not stay at 0x0080.
        set->SetValue(tKey("type"), AnyString(word));
        cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
        bin->SetBinType(0x0080);
        bin->ReadProperties(*set, nullptr);
        EXPECT_EQ(bin->BinType(), 0u);
    }
    cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
    bin->SetBinType(0x0100);
    // The temporary set lives until the end of this statement, so it outlasts the call. The type
    // is the exception among the bin's fields: when absent it is reset, whereas the fields checked
    // in the next test keep their values.
    bin->ReadProperties(*NewSet(), nullptr);
    EXPECT_EQ(bin->BinType(), 0u);
}

TEST(QVBinInfo, WritesItsPropertiesInOrderWithKeysAsPositions) {
    cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
    bin->SetBinType(kBITypeClothing);
    bin->SetIconKey(kIcon);
    bin->SetStringSetKey(kStrings);
    // The digits of the four words are all recognisable, so a swapped word or half-word would show
    // in the text form.
    bin->SetCreatorId(cQVLID(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321));
    // The sort index and the flags have their top bit set, which a detour through a signed number
    // could spoil.
    bin->SetSortIndex(0x80000001);
    bin->SetFlags(0xA5A5A5A5);
    bin->SetStringIndex(0xFFFE);

    // The string-set key is already listed, so only the icon key is appended.
    tResourceKeyList keys{kObject, kStrings};
    // The recorder is given the same list that FillProperties extends, so it can note the list's
    // length with each property.
    cKJAutoRefCount<RecordingPropertySet> set(new RecordingPropertySet(&keys));
    bin->FillProperties(*set, &keys);
    EXPECT_EQ(set->Order(), (std::vector<std::string>{"type", "iconidx", "stringsetidx", "creatorid",
                                                      "sortindex", "flags", "stringindex"}));
    EXPECT_EQ(keys, (tResourceKeyList{kObject, kStrings, kIcon}));
    // The list starts as object, string set. The icon is not in it and is appended at position 2,
    // while the string set is found at position 1.
    EXPECT_EQ(Number(*set, "iconidx"), 2u);
    EXPECT_EQ(Number(*set, "stringsetidx"), 1u);
    // The 32 hex digits are grouped 8-4-4-4-12. The second word 9ABCDEF0 is split into 9abc and
    // def0; the third gives 0fed, and its rest cba9 is joined to the fourth word as cba987654321.
    EXPECT_EQ(Text(*set, "creatorid"), "12345678-9abc-def0-0fed-cba987654321");
    EXPECT_EQ(Number(*set, "sortindex"), 0x80000001u);
    EXPECT_EQ(Number(*set, "flags"), 0xA5A5A5A5u);
    EXPECT_EQ(Number(*set, "stringindex"), 0xFFFEu);

    cKJAutoRefCount<cQVBinInfo> back(new cQVBinInfo());
    back->ReadProperties(*set, &keys);
    EXPECT_EQ(back->BinType(), kBITypeClothing);
    EXPECT_EQ(back->IconKey(), kIcon);
    EXPECT_EQ(back->StringSetKey(), kStrings);
    EXPECT_EQ(back->CreatorId(), bin->CreatorId());
    EXPECT_EQ(back->SortIndex(), 0x80000001u);
    EXPECT_EQ(back->Flags(), 0xA5A5A5A5u);
    EXPECT_EQ(back->StringIndex(), 0xFFFEu);

    // Fields the set does not name keep their values; the string index keeps the low 16 bits.
    cKJAutoRefCount<cVXPropertySetString> partial = NewSet();
    // 0x12345 loses its top digit when cut to 16 bits and leaves 0x2345.
    partial->SetValue(tKey("stringindex"), AnyUint32(0x12345));
    back->ReadProperties(*partial, &keys);
    EXPECT_EQ(back->StringIndex(), 0x2345u);
    // The bin type is not among these checks, since a set without a type resets it to 0.
    EXPECT_EQ(back->SortIndex(), 0x80000001u);
    EXPECT_EQ(back->IconKey(), kIcon);
    EXPECT_EQ(back->CreatorId(), bin->CreatorId());
}

TEST(QVKivoFragment, EntersItsKeysBeforeAnyPropertyAndOnceEach) {
    struct Case {
        const char* name;
        Key icon, strings, bin, object;
        // The list as it stands before filling and as it should stand afterwards. Keys already
        // present are reused and new ones go to the end.
        tResourceKeyList listBefore;
        tResourceKeyList listAfter;
        // Expected positions in the order icon, string set, bin, object. In the last case the
        // string-set key differs from the others only in its fourth word, yet gets position 1 of
        // its own: keys count as equal only if that word matches too.
        uint32_t positions[4];
    } const cases[] = {
        {"four equal keys", kObject, kObject, kObject, kObject, {}, {kObject}, {0, 0, 0, 0}},
        {"four equal keys already listed",
         kObject,
         kObject,
         kObject,
         kObject,
         {kIcon, kObject},
         {kIcon, kObject},
         {1, 1, 1, 1}},
        {"four keys", kIcon, kStrings, kBin, kObject, {}, {kIcon, kStrings, kBin, kObject}, {0, 1, 2, 3}},
        {"keys differing in the fourth word",
         kBin,
         Key(kBin.type, kBin.group, kBin.instance, 1),
         kBin,
         kBin,
         {},
         {kBin, Key(kBin.type, kBin.group, kBin.instance, 1)},
         {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        fragment->SetIconKey(c.icon);
        fragment->SetStringSetKey(c.strings);
        fragment->SetBinKey(c.bin);
        fragment->SetObjectKey(c.object);
        // Filling appends to the list, so each case works on a copy and the table stays as
        // written.
        tResourceKeyList keys = c.listBefore;
        cKJAutoRefCount<RecordingPropertySet> set(new RecordingPropertySet(&keys));
        fragment->FillProperties(*set, &keys);
        EXPECT_EQ(keys, c.listAfter);
        EXPECT_EQ(set->Order(), (std::vector<std::string>{"iconidx", "stringsetidx", "binidx", "objectidx",
                                                          "creatorid", "sortindex", "stringindex"}));
        // Calling front() on an empty vector is undefined, so the test stops here if nothing was
        // recorded.
        ASSERT_FALSE(set->ListSizes().empty());
        // The length noted at the first property already equals the final length, so no key was
        // added while the properties were being written.
        EXPECT_EQ(set->ListSizes().front(), c.listAfter.size())
            << "every key is listed before the first property";
        const char* const names[] = {"iconidx", "stringsetidx", "binidx", "objectidx"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Number(*set, names[i]), c.positions[i]) << names[i];
        }
    }
}

TEST(QVKivoFragment, NullKeyListWritesZeroAndReadsOnlyTheOlderForm) {
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetIconKey(kIcon);
    fragment->SetObjectKey(kObject);
    fragment->SetSortIndex(7);
    cKJAutoRefCount<cVXPropertySetString> set = NewSet();
    fragment->FillProperties(*set, nullptr);
    // Icon and object are set, but without a list there is no position to give them, so 0 is
    // written. Such a set cannot return its keys.
    for (const char* name : {"iconidx", "stringsetidx", "binidx", "objectidx"}) {
        EXPECT_EQ(Number(*set, name), 0u) << name;
    }

    // The older form of two keys beside positions: with no list only the older form counts, and the
    // parts it leaves out are 0.
    set->SetValue(tKey("objectrestypeid"), AnyUint32(0x11));
    set->SetValue(tKey("objectgroupid"), AnyUint32(0x22));
    set->SetValue(tKey("objectid"), AnyUint32(0x33));
    // The type alone is enough for the bin key to be read; its group and id then count as 0.
    set->SetValue(tKey("binrestypeid"), AnyUint32(0x44));
    set->SetValue(tKey("iconid"), AnyUint32(0x55)); // no "iconrestypeid": not in the older form
    cKJAutoRefCount<cQVKivoFragment> back(new cQVKivoFragment());
    // These two keys are set beforehand to show that they are kept: neither has a usable older
    // form, and the zero positions in the set must not touch them.
    back->SetIconKey(kStrings);
    back->SetStringSetKey(kStrings);
    back->ReadProperties(*set, nullptr);
    EXPECT_EQ(back->ObjectKey(), Key(0x11, 0x22, 0x33, 0));
    EXPECT_EQ(back->BinKey(), Key(0x44, 0, 0, 0));
    EXPECT_EQ(back->IconKey(), kStrings);
    EXPECT_EQ(back->StringSetKey(), kStrings);
    EXPECT_EQ(back->SortIndex(), 7u);

    // With a list the positions win over the older form.
    const tResourceKeyList keys{kIcon, kObject};
    // The older object numbers 0x11, 0x22 and 0x33 are still in the set, but position 1 now
    // decides and gives the object key.
    set->SetValue(tKey("objectidx"), AnyUint32(1));
    set->SetValue(tKey("binidx"), AnyUint32(0));
    back->ReadProperties(*set, &keys);
    EXPECT_EQ(back->ObjectKey(), kObject);
    EXPECT_EQ(back->BinKey(), kIcon);
}

TEST(QVKivoFragment, PositionsOutsideTheListAreIgnored) {
    // Three entries make 2 the last valid position and 3 the first one outside. 0xFFFFFFFF would
    // be -1 if the check were done on signed numbers.
    const tResourceKeyList keys{kIcon, kStrings, kBin};
    struct Case {
        uint32_t position;
        Key expected;
    } const cases[] = {{0, kIcon}, {2, kBin}, {3, kObject}, {4, kObject}, {0xFFFFFFFF, kObject}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        cKJAutoRefCount<cVXPropertySetString> set = NewSet();
        set->SetValue(tKey("objectidx"), AnyUint32(c.position));
        set->SetValue(tKey("iconidx"), AnyUint32(c.position));
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        // The starting key is not in the list, so a key that was kept differs from any key the
        // list could supply.
        fragment->SetObjectKey(kObject);
        fragment->ReadProperties(*set, &keys);
        EXPECT_EQ(fragment->ObjectKey(), c.expected);

        // The same set serves the bin, which reads only the icon position from it.
        cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
        bin->SetIconKey(kObject);
        bin->ReadProperties(*set, &keys);
        EXPECT_EQ(bin->IconKey(), c.expected);
    }
}

TEST(QVBinInfo, ReadsTheOlderKeyFormAndAnswersItsInterfaces) {
    cKJAutoRefCount<cVXPropertySetString> set = NewSet();
    set->SetValue(tKey("iconrestypeid"), AnyUint32(0x1C4A276C));
    set->SetValue(tKey("icongroupid"), AnyUint32(0x0C4F4019));
    set->SetValue(tKey("iconid"), AnyUint32(0x105));
    // The two forms can be mixed in one set: the icon is spelled out in three numbers and the
    // string set is given by position.
    set->SetValue(tKey("stringsetidx"), AnyUint32(0));
    // Braces around the text are accepted. The groups 0002 and 0003 join to the word 0x00020003,
    // and 0004 with the first four zeros of the last group makes 0x00040000.
    set->SetValue(tKey("creatorid"), AnyString("{00000001-0002-0003-0004-000000000005}"));
    cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
    const tResourceKeyList keys{kStrings};
    bin->ReadProperties(*set, &keys);
    EXPECT_EQ(bin->IconKey(), Key(0x1C4A276C, 0x0C4F4019, 0x105));
    EXPECT_EQ(bin->StringSetKey(), kStrings);
    EXPECT_EQ(bin->CreatorId(), cQVLID(1, 0x00020003, 0x00040000, 5));

    cIQVBinInfo* asBin = bin;
    // The "no out" row passes no output pointer: the query must fail even though the interface id
    // is one the bin answers to.
    vx::testing::ExpectQueryInterface(asBin, asBin,
                                      {{"unknown", 1, true, true},
                                       {"resource", 0x456B8F1D, true, true},
                                       {"bin", 0x6C4F3599, true, true},
                                       {"no out", 0x6C4F3599, false, false},
                                       {"fragment", 0x0C560F33, true, false}});
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    cIQVKivoFragment* asFragment = fragment;
    vx::testing::ExpectQueryInterface(asFragment, asFragment,
                                      {{"unknown", 1, true, true},
                                       {"resource", 0x456B8F1D, true, true},
                                       {"fragment", 0x0C560F33, true, true},
                                       {"bin", 0x6C4F3599, true, false}});

    // Made through the class factory pair: every field zero, the count 0 until held.
    cIVXUnknown* made = VXCOM_nQVMKRCore_CreatecQVBinInfo();
    cKJAutoRefCount<cIQVBinInfo> held;
    // The new object starts with a count of 0, so the reference taken by this query is its first.
    // The plain pointer owns nothing and must not be released.
    ASSERT_TRUE(made->QueryInterface(cIQVBinInfo::kIID, held.AsPPVoidParam()));
    EXPECT_EQ(held->GetRefCount(), 1u);
    EXPECT_EQ(held->GetKey(), Key());
    EXPECT_EQ(held->SortIndex(), 0u);
    EXPECT_EQ(VXCOM_nQVMKRCore_cQVBinInfoCLSID(), 0x6C4F359Du);
    EXPECT_EQ(VXCOM_nQVMKRCore_cQVKivoFragmentCLSID(), 0x0C560F39u);
    EXPECT_TRUE(held->SetKey(Key(1, 2, 3, 4)));
    // Only the instance word is replaced: (1, 2, 3, 4) becomes (1, 2, 9, 4).
    EXPECT_TRUE(held->SetInstance(9));
    EXPECT_EQ(held->GetKey(), Key(1, 2, 9, 4));
}

} // namespace
