/*
 * Checks how the pattern entry kinds save themselves to a property set and load back. A
 * table-driven runner sets one property on a fresh entry, fills a set from it, checks the raw key
 * and value there, then loads a second entry from that set, so the set is the only route by which
 * a value can arrive. The later tests take the special cases by hand: constructed defaults, type
 * text, absent or wrongly typed values, resource keys, copying between kinds, and interface lookup
 * with its reference counts.
 */
#include "family/common/QVPatternEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "text/KJString.h"
#include "text/VXAny.h"

namespace {

using tKey = tVXPropertyKeyStringTraits::tKey;

// Returns a marker text when the lookup fails, so a missing property fails a comparison with a
// readable message and can't be mistaken for a stored empty string.
std::string StringAt(const cIVXPropertySetString& set, const char* key) {
    AnyString value;
    if (!set.Value(tKey(key), &value)) {
        return "<absent>";
    }
    return std::string(value.String().Data(), value.String().Strlen());
}

// False both for a failed lookup and for a different number, so a failing check does not tell
// which of the two happened.
bool HasUint32(const cIVXPropertySetString& set, const char* key, uint32_t expected) {
    AnyUint32 value;
    return set.Value(tKey(key), &value) && value.Get() == expected;
}

// Exact float comparison works here because the table values, such as 2.5, 0.25 and 3.75, have
// exact binary forms and are stored and loaded without arithmetic.
bool HasFloat32(const cIVXPropertySetString& set, const char* key, float expected) {
    AnyFloat32 value;
    return set.Value(tKey(key), &value) && value.Get() == expected;
}

// One property of a kind: how to set it on an entry, the key and value it must be written as, and how
// to read it back.
struct PropertyCase {
    // The runner uses this only to label failures; the key that is really looked up is baked into
    // the lambdas by the macros below.
    const char* key;
    std::function<void(cQVPatternBase&)> set;
    std::function<bool(const cIVXPropertySetString&)> written;
    std::function<bool(cQVPatternBase&)> readBack;
};

// An unchecked downcast: Entry must be the class the runner created. Each table keeps to this by
// passing the same alias E to RunKindTable and to its case macros.
template <typename Entry> Entry& As(cQVPatternBase& base) {
    return static_cast<Entry&>(base);
}

// Builds a new writer and reader for every case, so no property can pass because of a value left
// over from an earlier one.
template <typename Entry> void RunKindTable(const std::vector<PropertyCase>& cases) {
    for (const PropertyCase& property : cases) {
        SCOPED_TRACE(property.key);
        auto* writer = new Entry();
        // Entries start with a count of zero, so this takes the one reference that the Release at
        // the end of the loop gives back.
        writer->AddRef();
        property.set(*writer);
        cVXPropertySetString set;
        writer->FillProperties(set);
        EXPECT_TRUE(property.written(set));
        auto* reader = new Entry();
        reader->AddRef();
        reader->ReadProperties(set);
        EXPECT_TRUE(property.readBack(*reader));
        reader->Release();
        writer->Release();
    }
}

// The key must be a string literal, because "v-" is joined to it at compile time: "rail" gives the
// test value "v-rail". Wrapping the getter's result in std::string makes the comparison one of
// text and not of pointers.
#define STR_CASE(Entry, key, Setter, Getter)                                                                  \
    PropertyCase {                                                                                           \
        key, [](cQVPatternBase& e) { As<Entry>(e).Setter("v-" key); },                                       \
            [](const cIVXPropertySetString& s) { return StringAt(s, key) == "v-" key; },                     \
            [](cQVPatternBase& e) { return std::string(As<Entry>(e).Getter()) == "v-" key; }                 \
    }
// The value is pasted into three separate lambdas, so it must be a plain constant. Choose one that
// differs from what a new entry holds, or the read-back check passes even if the reader ignores
// the key.
#define U32_CASE(Entry, key, Setter, Getter, value)                                                          \
    PropertyCase {                                                                                           \
        key, [](cQVPatternBase& e) { As<Entry>(e).Setter(value); },                                          \
            [](const cIVXPropertySetString& s) { return HasUint32(s, key, value); },                         \
            [](cQVPatternBase& e) { return As<Entry>(e).Getter() == (value); }                               \
    }
#define F32_CASE(Entry, key, Setter, Getter, value)                                                          \
    PropertyCase {                                                                                           \
        key, [](cQVPatternBase& e) { As<Entry>(e).Setter(value); },                                          \
            [](const cIVXPropertySetString& s) { return HasFloat32(s, key, value); },                        \
            [](cQVPatternBase& e) { return As<Entry>(e).Getter() == (value); }                               \
    }

// The shared base properties are exercised through a fence entry, which serves only as a concrete
// carrier.
TEST(QVPatternEntry, BasePropertiesWriteAndReadBack) {
    using E = cQVFenceEntry;
    RunKindTable<E>({
        STR_CASE(E, "name", SetName, Name),
        STR_CASE(E, "description", SetDescription, Description),
        U32_CASE(E, "guid", SetID, ID, 0xDEADBEEFu),
        U32_CASE(E, "cost", SetCost, Cost, 250u),
        U32_CASE(E, "deprecated", SetDeprecated, Deprecated, 1u),
        F32_CASE(E, "nicenessmultiplier", SetNicenessMultiplier, NicenessMultiplier, 2.5F),
        F32_CASE(E, "crapscore", SetCrapScore, CrapScore, 0.25F),
    });
}

TEST(QVPatternEntry, ProductPatternProperties) {
    using E = cQVProductPatternEntry;
    // showincatalog is tested with 0 because a new product entry already holds 1; a reader that
    // skipped the key would leave 1 and fail the case.
    RunKindTable<E>({
        STR_CASE(E, "material", SetMaterialName, MaterialName),
        STR_CASE(E, "subsort", SetSubsort, Subsort),
        STR_CASE(E, "surfacetype", SetSurfaceType, SurfaceType),
        F32_CASE(E, "routingcost", SetRoutingCost, RoutingCost, 3.75F),
        U32_CASE(E, "brightness", SetBrightness, Brightness, 80u),
        U32_CASE(E, "showincatalog", SetShowInCatalog, ShowInCatalog, 0u),
        STR_CASE(E, "filename", SetFileName, FileName),
    });
}

TEST(QVPatternEntry, RoofPatternProperties) {
    using E = cQVRoofPatternEntry;
    // mayusebump starts at 1 on a new roof entry, hence the 0 here.
    RunKindTable<E>({
        STR_CASE(E, "texturetop", SetTextureTop, TextureTop),
        STR_CASE(E, "texturetopbump", SetTextureTopBump, TextureTopBump),
        STR_CASE(E, "textureunder", SetTextureUnder, TextureUnder),
        STR_CASE(E, "textureedges", SetTextureEdges, TextureEdges),
        STR_CASE(E, "texturetrim", SetTextureTrim, TextureTrim),
        U32_CASE(E, "mayusebump", SetMayUseBump, MayUseBump, 0u),
    });
}

TEST(QVPatternEntry, FenceProperties) {
    using E = cQVFenceEntry;
    RunKindTable<E>({
        STR_CASE(E, "rail", SetRail, Rail),
        STR_CASE(E, "diagrail", SetDiagRail, DiagRail),
        STR_CASE(E, "post", SetPost, Post),
        F32_CASE(E, "height", SetHeight, Height, 1.5F),
        U32_CASE(E, "showincatalog", SetShowInCatalog, ShowInCatalog, 0u),
        U32_CASE(E, "maywalkover", SetMayWalkOver, MayWalkOver, 1u),
    });
}

TEST(QVPatternEntry, CanhProductProperties) {
    using E = cQVCANHEntry;
    RunKindTable<E>({
        STR_CASE(E, "modelname", SetModelName, ModelName),
        STR_CASE(E, "sort", SetSort, Sort),
        U32_CASE(E, "placementsurface", SetPlacementSurface, PlacementSurface, 2u),
        U32_CASE(E, "showincatalog", SetShowInCatalog, ShowInCatalog, 0u),
        U32_CASE(E, "allowedinlot", SetAllowedInLot, AllowedInLot, 1u),
        U32_CASE(E, "removeonlotplop", SetRemoveOnLotPlop, RemoveOnLotPlop, 1u),
        U32_CASE(E, "allowedonroad", SetAllowedOnRoad, AllowedOnRoad, 1u),
        U32_CASE(E, "thumbnailgroupid", SetThumbnailGroupID, ThumbnailGroupID, 0x1234u),
        U32_CASE(E, "thumbnailinstanceid", SetThumbnailInstanceID, ThumbnailInstanceID, 0x5678u),
    });
}

TEST(QVPatternEntry, TerrainPaintProperties) {
    using E = cQVTerrainPaintEntry;
    // A new terrain paint entry has brush width 3 and showincatalog 1, so 9 and 0 can only have
    // come from the set.
    RunKindTable<E>({
        STR_CASE(E, "texturetname", SetTextureName, TextureName),
        STR_CASE(E, "soundsuffix", SetSoundSuffix, SoundSuffix),
        U32_CASE(E, "showincatalog", SetShowInCatalog, ShowInCatalog, 0u),
        U32_CASE(E, "brushwidth", SetBrushWidth, BrushWidth, 9u),
    });
}

TEST(QVPatternEntry, ConstructionDefaults) {
    cQVTerrainPaintEntry paint;
    EXPECT_EQ(paint.BrushWidth(), 3u);
    EXPECT_EQ(paint.ShowInCatalog(), 1u);
    EXPECT_EQ(paint.Type(), cIQVPatternEntryBase::kPatternTerrainPaint);
    cQVRoofPatternEntry roof;
    EXPECT_EQ(roof.MayUseBump(), 1u);
    EXPECT_EQ(roof.Type(), cIQVPatternEntryBase::kPatternRoof);
    EXPECT_EQ(cQVFenceEntry().Type(), cIQVPatternEntryBase::kPatternFence);
    EXPECT_EQ(cQVCANHEntry().Type(), cIQVPatternEntryBase::kPatternCanh);
    cQVProductPatternEntry product;
    // A product entry has no fixed type of its own; the same class serves as floor or wall,
    // depending on the type text it reads or the type it is given.
    EXPECT_EQ(product.Type(), cIQVPatternEntryBase::kPatternNone);
    EXPECT_EQ(product.NicenessMultiplier(), 1.0F);
    EXPECT_EQ(product.ShowInCatalog(), 1u);
}

TEST(QVPatternEntry, PatternTypeTextOnlyExactMatchesSetTheType) {
    struct Case {
        const char* text;
        cIQVPatternEntryBase::ePatternTypes expected;
    };
    // "Floor" and "terrainpaint" differ from valid texts only in letter case and must still be
    // refused, while "carpet" is no known text at all.
    const Case cases[] = {
        {"floor", cIQVPatternEntryBase::kPatternFloor},
        {"wall", cIQVPatternEntryBase::kPatternWall},
        {"terrainPaint", cIQVPatternEntryBase::kPatternTerrainPaint},
        {"Floor", cIQVPatternEntryBase::kPatternNone},
        {"terrainpaint", cIQVPatternEntryBase::kPatternNone},
        {"carpet", cIQVPatternEntryBase::kPatternNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cVXPropertySetString set;
        set.SetValue(tKey("type"), AnyString(c.text));
        // A new entry per case starts at kPatternNone, so a type accepted in one round can't hide
        // a refusal in the next.
        cQVProductPatternEntry entry;
        entry.ReadProperties(set);
        EXPECT_EQ(entry.Type(), c.expected);
    }
    // Type 0 writes no "type" property and reads back as 0.
    cQVProductPatternEntry untyped;
    cVXPropertySetString set;
    untyped.FillProperties(set);
    EXPECT_FALSE(set.HasValue(tKey("type")));
    cQVProductPatternEntry back;
    back.ReadProperties(set);
    EXPECT_EQ(back.Type(), cIQVPatternEntryBase::kPatternNone);
    // Each set type is written as its text.
    cQVProductPatternEntry wall;
    wall.SetType(cIQVPatternEntryBase::kPatternWall);
    cVXPropertySetString wallSet;
    wall.FillProperties(wallSet);
    EXPECT_EQ(StringAt(wallSet, "type"), "wall");
    cVXPropertySetString paintSet;
    cQVTerrainPaintEntry().FillProperties(paintSet);
    EXPECT_EQ(StringAt(paintSet, "type"), "terrainPaint");
}

TEST(QVPatternEntry, VersionIsAlwaysWrittenAsTwoAndAbsentValuesGiveDefaults) {
    cQVFenceEntry entry;
    // The 7 must not reach the set: the writer puts 2 there whatever the entry holds, and the
    // entry loaded from it reports 2.
    entry.SetVersion(7);
    entry.SetDeprecated(4);
    entry.SetNicenessMultiplier(3.0F);
    entry.SetCrapScore(5.0F);
    cVXPropertySetString set;
    entry.FillProperties(set);
    EXPECT_TRUE(HasUint32(set, "version", 2));
    cQVFenceEntry back;
    back.ReadProperties(set);
    EXPECT_EQ(back.Version(), 2u);

    cVXPropertySetString empty;
    // Reading from an empty set overwrites these base fields: version 7 becomes 0, deprecated 4
    // becomes 0, the multiplier 3.0 becomes 1.0 and the crap score 5.0 becomes 0.0.
    entry.ReadProperties(empty);
    EXPECT_EQ(entry.Version(), 0u);
    EXPECT_EQ(entry.Deprecated(), 0u);
    EXPECT_EQ(entry.NicenessMultiplier(), 1.0F);
    EXPECT_EQ(entry.CrapScore(), 0.0F);
    EXPECT_EQ(entry.GetKey(), cVXPersistResourceKey());
    EXPECT_EQ(entry.GetStringSetKey(), cVXPersistResourceKey());
}

// Absent values follow one of two rules, fixed per property: some are reset to a default, others
// keep what the entry held. Each block sets one of both sorts before reading an empty set.
TEST(QVPatternEntry, AbsentKindValuesResetOrKeepAsTheTableSays) {
    cVXPropertySetString empty;
    cQVFenceEntry fence;
    fence.SetMayWalkOver(1);
    fence.SetRail("kept");
    fence.ReadProperties(empty);
    EXPECT_EQ(fence.MayWalkOver(), 0u);
    EXPECT_STREQ(fence.Rail(), "kept");

    cQVCANHEntry canh;
    canh.SetAllowedOnRoad(1);
    canh.SetThumbnailGroupID(9);
    canh.ReadProperties(empty);
    EXPECT_EQ(canh.AllowedOnRoad(), 0u);
    EXPECT_EQ(canh.ThumbnailGroupID(), 9u);

    cQVProductPatternEntry product;
    product.SetFileName("floor.png");
    product.SetMaterialName("kept");
    product.ReadProperties(empty);
    // Both are strings of the same entry, yet the file name is cleared and the material name
    // survives, so the rule can't be derived from the value's type.
    EXPECT_STREQ(product.FileName(), "");
    EXPECT_STREQ(product.MaterialName(), "kept");

    // A value of another kind than the holder counts as absent.
    cVXPropertySetString wrongKind;
    // The text "7" is not converted to a number, so the brush width stays 3; likewise the number 3
    // does not replace the name.
    wrongKind.SetValue(tKey("brushwidth"), AnyString("7"));
    wrongKind.SetValue(tKey("name"), AnyUint32(3));
    cQVTerrainPaintEntry paint;
    paint.SetName("kept");
    paint.ReadProperties(wrongKind);
    EXPECT_EQ(paint.BrushWidth(), 3u);
    EXPECT_STREQ(paint.Name(), "kept");
}

// The table above covers the lower-case key; this covers the same property stored in capitals.
TEST(QVPatternEntry, CanhPlacementSurfaceReadsUnderAnyCase) {
    cVXPropertySetString set;
    set.SetValue(tKey("PLACEMENTSURFACE"), AnyUint32(2));
    cQVCANHEntry canh;
    canh.ReadProperties(set);
    EXPECT_EQ(canh.PlacementSurface(), 2u);
}

TEST(QVPatternEntry, KeysAreWrittenWithoutTheFourthWord) {
    cQVProductPatternEntry entry;
    entry.SetKey(cVXPersistResourceKey(0xCCA8E925, 0x4C8CC5C0, 12, 99));
    entry.SetStringSetKey(cVXPersistResourceKey(0x2026960B, 0x4C8CC5C0, 0x77, 5));
    cVXPropertySetString set;
    entry.FillProperties(set);
    EXPECT_TRUE(HasUint32(set, "resourcerestypeid", 0xCCA8E925));
    EXPECT_TRUE(HasUint32(set, "resourcegroupid", 0x4C8CC5C0));
    EXPECT_TRUE(HasUint32(set, "resourceid", 12));
    EXPECT_TRUE(HasUint32(set, "stringsetrestypeid", 0x2026960B));
    EXPECT_TRUE(HasUint32(set, "stringsetid", 0x77));
    // The 14 are the seven in the base table, the version, and three words for each of the two
    // keys. Properties left at their defaults are written too, so adding a written property to
    // either part changes this total.
    EXPECT_EQ(set.NumValues(), 21u); // 14 of the base part (no "type") and 7 of the kind
    cQVProductPatternEntry back;
    back.ReadProperties(set);
    // The fourth words 99 and 5 are lost on the way through the set, so both keys come back with 0
    // there.
    EXPECT_EQ(back.GetKey(), cVXPersistResourceKey(0xCCA8E925, 0x4C8CC5C0, 12, 0));
    EXPECT_EQ(back.GetStringSetKey(), cVXPersistResourceKey(0x2026960B, 0x4C8CC5C0, 0x77, 0));

    cVXPersistResourceKey partial(1, 2, 3, 4);
    cVXPropertySetString onlyGroup;
    onlyGroup.SetValue(tKey("xgroupid"), AnyUint32(9));
    // The prefix "x" is joined to the word names, giving "xgroupid". One word found is enough for
    // a true result; only that word changes, from 2 to 9, and the others keep their values,
    // including the fourth.
    EXPECT_TRUE(ReadPersistenceKeyFromPropertySet(partial, "x", onlyGroup));
    EXPECT_EQ(partial, cVXPersistResourceKey(1, 9, 3, 4));
}

TEST(QVPatternEntry, CopyDataCopiesTheKindOnlyFromTheSameKind) {
    auto* roof = new cQVRoofPatternEntry();
    roof->AddRef();
    roof->SetName("roof");
    roof->SetCost(40);
    roof->SetTextureTop("top.png");
    roof->SetKey(cVXPersistResourceKey(0xACA8EA06, 1, 2));

    cQVFenceEntry fence;
    fence.SetRail("rail");
    // Copying from another kind takes over the shared part, including the type, so the fence now
    // reports itself as a roof while its own rail stays untouched.
    fence.CopyData(roof);
    EXPECT_STREQ(fence.Name(), "roof");
    EXPECT_EQ(fence.Cost(), 40u);
    EXPECT_EQ(fence.Type(), cIQVPatternEntryBase::kPatternRoof);
    EXPECT_EQ(fence.GetKey(), roof->GetKey());
    EXPECT_STREQ(fence.Rail(), "rail");

    cQVRoofPatternEntry copy;
    cIQVPatternEntryBase* base = &copy;
    // Called through the base interface, the copy still reaches the roof's own fields. The
    // source's count is still 1 afterwards, so copying keeps no reference to it.
    base->CopyData(roof);
    EXPECT_STREQ(copy.TextureTop(), "top.png");
    EXPECT_EQ(roof->GetRefCount(), 1u);
    roof->Release();
}

TEST(QVPatternEntry, InterfacesAndReferenceCount) {
    auto* entry = new cQVCANHEntry();
    entry->AddRef();
    void* view = nullptr;
    // A successful lookup adds a reference that the caller must release. ASSERT stops the test
    // here on failure, because the next lines use the returned pointer.
    ASSERT_TRUE(entry->QueryInterface(cIQVCANHEntry::kIID, &view));
    auto* canh = static_cast<cIQVCANHEntry*>(view);
    // This conversion adds no reference: the count of 2 checked next is the AddRef above plus the
    // lookup.
    EXPECT_EQ(canh->AsIQVPatternEntryBase(), static_cast<cIQVPatternEntryBase*>(entry));
    EXPECT_EQ(entry->GetRefCount(), 2u);
    EXPECT_EQ(canh->Release(), 1u);
    // All three ids must give the same base pointer, which is why the void pointer can be cast
    // back to that type for the Release that balances each lookup.
    for (uint32_t iid : {1u, cIVXPersistResource::kIID, cIQVPatternEntryBase::kIID}) {
        void* out = nullptr;
        EXPECT_TRUE(entry->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIQVPatternEntryBase*>(entry));
        static_cast<cIQVPatternEntryBase*>(out)->Release();
    }
    void* none = nullptr;
    // A refused lookup leaves the output null and takes no reference.
    EXPECT_FALSE(entry->QueryInterface(cIQVFenceEntry::kIID, &none));
    EXPECT_EQ(none, nullptr);
    // Through the base view the kind's reader runs.
    cVXPropertySetString set;
    set.SetValue(tKey("modelname"), AnyString("chair"));
    static_cast<cIQVPatternEntryBase*>(entry)->ReadProperties(set);
    EXPECT_STREQ(entry->ModelName(), "chair");
    // Reaching exactly 0 proves that every lookup above was balanced and that the refused one
    // added nothing.
    EXPECT_EQ(entry->Release(), 0u);
}

} // namespace
