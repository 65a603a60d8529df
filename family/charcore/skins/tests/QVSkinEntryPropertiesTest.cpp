/*
 * Checks how each kind of skin entry is written to a string-keyed property set and read back from
 * one. A test either fills an entry, calls FillProperties and inspects the set, or builds a set by
 * hand with Put, calls ReadProperties and inspects the entry. Resource keys stay outside the set:
 * it stores only positions in a tResourceKeyList given by the caller, so a set can be read
 * properly only with the list it was written against. The Set helper answers a failed lookup with
 * a marker value, which keeps an absent property apart from one that is zero or empty.
 */
#include "family/charcore/skins/QVSkinEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "text/VXAny.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;
using tKey = tVXPropertyKeyStringTraits::tKey;

// A property set held by reference.
struct Set {
    // The counted member keeps the property set alive as long as this wrapper; tests hand it to
    // entries as `*set.set`.
    Set() : set(new cVXPropertySetString()) {}
    // The C++ type of the value selects the overload and with it the stored type. Literals
    // therefore need their suffix: a plain `5` or `0.5` converts equally well to uint32_t and
    // float, and the call would be ambiguous.
    void Put(const char* key, uint32_t value) { set->SetValue(tKey(key), AnyUint32(value)); }
    void Put(const char* key, const char* text) { set->SetValue(tKey(key), AnyString(text)); }
    void Put(const char* key, float value) { set->SetValue(tKey(key), AnyFloat32(value)); }
    bool Has(const char* key) const { return set->HasValue(tKey(key)); }
    std::string Text(const char* key) const {
        // The text is copied out with its explicit length, and the fallback "<absent>" cannot be
        // mistaken for a stored empty string.
        AnyString value;
        return set->Value(tKey(key), &value) ? std::string(value.String().Data(), value.String().Strlen())
                                             : "<absent>";
    }
    // The number under `key`, or 0xDEADDEAD when absent or not a number.
    uint32_t Number(const char* key) const {
        AnyUint32 value;
        return set->Value(tKey(key), &value) ? value.Get() : 0xDEADDEAD;
    }
    float Float(const char* key) const {
        AnyFloat32 value;
        // The fallback lies far from the values used in these tests, so a failed lookup cannot
        // pass for a stored number.
        return set->Value(tKey(key), &value) ? value.Get() : -999.0F;
    }
    // Every entry as "kind:text" for comparisons.
    std::map<std::string, std::string> Dump() const {
        // A map orders entries by key, so two sets compare equal whatever order their properties
        // were added or are walked in.
        std::map<std::string, std::string> dump;
        tKey key;
        const cIVXAny* value = nullptr;
        for (bool more = set->FirstKeyAndValue(&key, &value); more;
             more = set->NextKeyAndValue(&key, &value)) {
            // The type name goes in front of the value, so the number 5 and the text "5" give
            // different dumps.
            std::string text = value->TypeString();
            if (value->TypeID() == AnyUint32::kTypeID) {
                text += ":" + std::to_string(static_cast<const AnyUint32*>(value)->Get());
            } else if (value->TypeID() == AnyFloat32::kTypeID) {
                // std::to_string prints six decimals, so floats that differ by less than that look
                // alike here. The values used below, such as 0.75 and 2.5, print exactly.
                text += ":" + std::to_string(static_cast<const AnyFloat32*>(value)->Get());
            } else if (value->TypeID() == AnyString::kTypeID) {
                const cIVXString& string = static_cast<const AnyString*>(value)->String();
                text += ":" + std::string(string.Data(), string.Strlen());
            }
            // For a type handled by none of the branches only its name is recorded; a change of
            // value would then go unnoticed, so a new property type needs a branch of its own.
            dump[key.c_str()] = text;
        }
        return dump;
    }

    cKJAutoRefCount<cVXPropertySetString> set;
};

// Returned as a counted pointer, so the override passed straight into AddOverride lives until the
// end of that statement and is released afterwards.
cKJAutoRefCount<cQVSkinMaterialOverride> Override(uint32_t shape, const char* subset, const Key& key) {
    cKJAutoRefCount<cQVSkinMaterialOverride> entry(new cQVSkinMaterialOverride());
    entry->SetShapeIndex(shape);
    entry->SetSubsetName(subset);
    entry->SetResourceKey(key);
    return entry;
}

// Sets only fields that all kinds inherit, so it can follow any kind's own setup without
// disturbing it. The values are the ones the tests check literally: the two age bits come out as
// 0x18, and the flags use the top bit to show that all 32 bits survive.
void FillBase(cQVSkinBase& entry) {
    entry.SetAge(kSEAgeAdult | kSEAgeElder);
    entry.SetGender(kSEGenderFirst);
    entry.SetSpecies(2);
    entry.SetFlags(0x80000001);
    entry.SetName("Entry name");
    // The words are chosen so that the text form shows where each one is split: 0x22223333 becomes
    // "2222-3333", and 0x44445555 followed by 0x66666666 becomes "4444-555566666666".
    entry.SetCreator(cQVLID(0x11111111, 0x22223333, 0x44445555, 0x66666666));
    entry.SetGenetic(0.75F);
}

// One entry of every kind with every field set to a value of its own.
struct FullKind {
    const char* name;
    // Returns a new entry that nobody has counted yet; the caller must put it in a counted pointer
    // at once.
    std::function<cQVSkinBase*()> make;
    // The text FillProperties is expected to store under "type".
    const char* tag;
    // Makes a default entry of the same class, the target for reading back. It has to be the same
    // class, or the kind's own properties would not be read.
    std::function<cQVSkinBase*()> fresh;
};

// Holds functions instead of finished entries, so every call gives an independent object. A field
// added to a kind should be set here too, to a value other than its default, or the round trip
// cannot tell whether it is stored.
std::vector<FullKind> FullKinds() {
    return {
        {"skin",
         [] {
             auto* skin = new cQVSkinEntry();
             skin->SetFamilyId(cQVLID(1, 2, 3, 4));
             skin->SetSkinTone(cQVLID(5, 6, 7, 8));
             skin->SetHairTone(cQVLID(9, 10, 11, 12));
             skin->SetOutfit(0x21);
             skin->SetCategory(0x401);
             skin->SetShoeType(3);
             skin->SetFitnessType(2);
             // The two keys here and the two in the overrides all differ, so each takes a position
             // of its own in the key list.
             skin->SetResourceKey(Key(0xAC4F8687, 0x1C050000, 0x100, 0));
             skin->SetShapeResourceKey(Key(0xFC6EB1F7, 0x1C050000, 0x101, 0));
             skin->AddOverride(Override(0, "body", Key(0x49596978, 0x1C050000, 0x200, 0)));
             skin->AddOverride(Override(2, "hair", Key(0x49596978, 0x1C050000, 0x201, 0)));
             return skin;
         },
         "skin", [] { return static_cast<cQVSkinBase*>(new cQVSkinEntry()); }},
        {"skin tone",
         [] {
             auto* tone = new cQVSkinToneEntry();
             tone->SetFamilyId(cQVLID(1, 1, 1, 1));
             tone->SetPreview("tone_preview");
             return tone;
         },
         "skintone", [] { return static_cast<cQVSkinBase*>(new cQVSkinToneEntry()); }},
        {"hair tone",
         [] {
             auto* hair = new cQVHairToneEntry();
             hair->SetFamilyId(cQVLID(2, 2, 2, 2));
             hair->SetProxyId(cQVLID(3, 3, 3, 3));
             hair->SetPreview("hair_preview");
             return hair;
         },
         "hairtone", [] { return static_cast<cQVSkinBase*>(new cQVHairToneEntry()); }},
        {"texture overlay",
         [] {
             auto* texture = new cQVTextureOverlayEntry();
             texture->SetSubType(7);
             texture->SetFamilyId(cQVLID(4, 4, 4, 4));
             texture->SetSkinTone(cQVLID(5, 5, 5, 5));
             texture->SetHairTone(cQVLID(6, 6, 6, 6));
             texture->SetLayerIdx(12);
             texture->SetBinIdx(13);
             texture->SetOutfit(0x08);
             texture->SetCategory(0x80);
             texture->SetMaterial(Key(0x49596978, 0x1C050000, 0x300, 0));
             return texture;
         },
         "textureoverlay", [] { return static_cast<cQVSkinBase*>(new cQVTextureOverlayEntry()); }},
        {"mesh overlay",
         [] {
             auto* mesh = new cQVMeshOverlayEntry();
             mesh->SetSubType(9);
             mesh->SetFamilyId(cQVLID(7, 7, 7, 7));
             mesh->SetSkinTone(cQVLID(8, 8, 8, 8));
             mesh->SetHairTone(cQVLID(9, 9, 9, 9));
             mesh->SetBinIdx(14);
             mesh->SetCategory(0x200);
             // The five mesh keys differ only in their third word, which is enough to make them
             // separate list entries.
             mesh->SetResourceKey(Key(1, 2, 3, 0));
             mesh->SetShapeResourceKey(Key(1, 2, 4, 0));
             mesh->SetMaskResourceKey(Key(1, 2, 5, 0));
             mesh->SetMaskShapeResourceKey(Key(1, 2, 6, 0));
             mesh->AddOverride(Override(1, "glasses", Key(1, 2, 7, 0)));
             return mesh;
         },
         "meshoverlay", [] { return static_cast<cQVSkinBase*>(new cQVMeshOverlayEntry()); }},
        {"face neutral",
         [] {
             auto* neutral = new cQVFaceNeutralEntry();
             neutral->SetShapeResourceKey(Key(3, 3, 3, 0));
             return neutral;
         },
         "faceneutral", [] { return static_cast<cQVSkinBase*>(new cQVFaceNeutralEntry()); }},
        {"face region mask",
         [] {
             auto* mask = new cQVFaceRegionMaskEntry();
             mask->SetShapeResourceKey(Key(4, 4, 4, 0));
             mask->SetFamilyId(cQVLID(0xA, 0, 0, 0));
             return mask;
         },
         "faceregion", [] { return static_cast<cQVSkinBase*>(new cQVFaceRegionMaskEntry()); }},
        {"face archetype",
         [] {
             auto* archetype = new cQVFaceArchetypeEntry();
             archetype->SetShapeResourceKey(Key(5, 5, 5, 0));
             archetype->SetFamilyId(cQVLID(0xB, 0, 0, 0));
             return archetype;
         },
         "facearchetype", [] { return static_cast<cQVSkinBase*>(new cQVFaceArchetypeEntry()); }},
        {"face modifier",
         [] {
             auto* modifier = new cQVFaceModifierEntry();
             modifier->SetShapeResourceKey(Key(6, 6, 6, 0));
             modifier->SetFamilyId(cQVLID(0xC, 0, 0, 0));
             // Leaves image 1 unset between 0 and 2, so the round trip also covers a zero inside
             // the list.
             modifier->SetImageId(0, 0x100);
             modifier->SetImageId(2, 0x102);
             modifier->SetGroupIndex(4);
             modifier->SetCompareAge(8);
             modifier->SetCompareGender(2);
             // Scales and limits all differ from what a new modifier starts with (1, 1, 1.5 and
             // -1.5); a value that was not read back would show up as its default in the second
             // dump.
             modifier->SetPositiveScale(0.5F);
             modifier->SetNegativeScale(0.25F);
             modifier->SetPositiveLimit(2.5F);
             modifier->SetNegativeLimit(-2.5F);
             return modifier;
         },
         "facemodifier", [] { return static_cast<cQVSkinBase*>(new cQVFaceModifierEntry()); }},
    };
}

// An entry without a kind still writes its common fields, and does so without a key list.
TEST(QVSkinEntryProperties, BareBaseWritesItsPropertiesAndTypeNone) {
    cKJAutoRefCount<cQVSkinBase> bare(new cQVSkinBase());
    FillBase(*bare);
    Set set;
    bare->FillProperties(*set.set, nullptr);
    EXPECT_EQ(set.Text("type"), "none");
    EXPECT_EQ(set.Number("age"), 0x18u);
    EXPECT_EQ(set.Number("gender"), 1u);
    EXPECT_EQ(set.Number("species"), 2u);
    EXPECT_EQ(set.Number("flags"), 0x80000001u);
    EXPECT_EQ(set.Text("name"), "Entry name");
    EXPECT_EQ(set.Text("creator"), "11111111-2222-3333-4444-555566666666");
    EXPECT_EQ(set.Float("genetic"), 0.75F);
    // Seven common fields plus "type" make 8; a further property written by the base would raise
    // the count.
    EXPECT_EQ(set.set->NumValues(), 8u);
}

// Runs write, read and write again for each kind and compares the two written sets, so a property
// that is written but not read fails without being named here.
TEST(QVSkinEntryProperties, EveryKindWritesItsTagAndReadsBackWhatItWrote) {
    for (const FullKind& kind : FullKinds()) {
        SCOPED_TRACE(kind.name);
        cKJAutoRefCount<cQVSkinBase> original(kind.make());
        FillBase(*original);
        // One list serves all three steps. The first write adds the entry's keys, the read
        // resolves positions against them, and the second write must find each key already
        // present, which is why the list may not grow.
        tResourceKeyList keys;
        Set written;
        original->FillProperties(*written.set, &keys);
        EXPECT_EQ(written.Text("type"), kind.tag);

        // Read into a fresh entry of the kind, then written again: the same set, and no new key.
        const tResourceKeyList kept = keys;
        cKJAutoRefCount<cQVSkinBase> back(kind.fresh());
        back->ReadProperties(*written.set, &keys);
        // Starts empty, so whatever it holds at the end came from `back` and not from the first
        // write.
        Set again;
        back->FillProperties(*again.set, &keys);
        EXPECT_EQ(keys, kept);
        EXPECT_EQ(again.Dump(), written.Dump());
    }
}

// The tag depends on the entry type at the moment of writing, not on the C++ class alone: one and
// the same object yields "skin", then "none", then no tag at all.
TEST(QVSkinEntryProperties, KindsWriteTheirTagOnlyForTheirOwnEntryType) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    Set set;
    skin->FillProperties(*set.set, nullptr);
    EXPECT_EQ(set.Text("type"), "skin");

    // A skin turned into a bare entry is written as one; into another kind, without a tag.
    skin->SetEntryType(kSEEntryNone);
    Set bare;
    skin->FillProperties(*bare.set, nullptr);
    EXPECT_EQ(bare.Text("type"), "none");
    skin->SetEntryType(kSEEntryTextureOverlay);
    Set other;
    skin->FillProperties(*other.set, nullptr);
    EXPECT_FALSE(other.Has("type"));

    // "type" is never read back.
    cKJAutoRefCount<cQVSkinEntry> read(new cQVSkinEntry());
    read->ReadProperties(*bare.set, nullptr);
    // The set read here says "none", yet the entry keeps the type its constructor gave it. Whoever
    // loads a set must choose the class beforehand.
    EXPECT_EQ(read->EntryType(), kSEEntrySkin);
}

// Writing looks a key up in the list, appends it if it is not there, and stores the position.
// Equal keys therefore share one position.
TEST(QVSkinEntryProperties, KeysAreWrittenAsListPositions) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->SetResourceKey(Key(1, 2, 3, 4));
    skin->SetShapeResourceKey(Key(1, 2, 3, 4));
    {
        SCOPED_TRACE("equal keys into an empty list");
        tResourceKeyList keys;
        Set set;
        skin->FillProperties(*set.set, &keys);
        // An assertion and not an expectation, because the next line would index an empty list if
        // nothing had been added.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0], Key(1, 2, 3, 4));
        EXPECT_EQ(set.Number("resourcekeyidx"), 0u);
        EXPECT_EQ(set.Number("shapekeyidx"), 0u);
    }
    {
        SCOPED_TRACE("no list");
        Set set;
        skin->AddOverride(Override(0, "body", Key(5, 5, 5, 5)));
        // Without a list each position is written as 0, even for the override, whose key differs
        // from the other two. A 0 written this way does not identify a key.
        skin->FillProperties(*set.set, nullptr);
        EXPECT_EQ(set.Number("resourcekeyidx"), 0u);
        EXPECT_EQ(set.Number("shapekeyidx"), 0u);
        EXPECT_EQ(set.Number("override0resourcekeyidx"), 0u);
    }
    {
        SCOPED_TRACE("a list shared with other records keeps its keys and their positions");
        // The list starts with two keys. The resource key is new and gets 2, the shape key is
        // found at 1, the mask key is new and gets 3, and the mask shape key equals the resource
        // key at 2. Then override 0 adds position 4 and override 1 reuses 3. Keys (7,0,0,0) and
        // (7,0,0,1) stay apart, so the fourth word counts in the comparison.
        tResourceKeyList keys{Key(9, 9, 9, 9), Key(5, 5, 5, 5)};
        cKJAutoRefCount<cQVMeshOverlayEntry> mesh(new cQVMeshOverlayEntry());
        mesh->SetResourceKey(Key(7, 0, 0, 0));
        mesh->SetShapeResourceKey(Key(5, 5, 5, 5));
        mesh->SetMaskResourceKey(Key(7, 0, 0, 1));
        mesh->SetMaskShapeResourceKey(Key(7, 0, 0, 0));
        mesh->AddOverride(Override(3, "a", Key(8, 0, 0, 0)));
        mesh->AddOverride(Override(4, "b", Key(7, 0, 0, 1)));
        Set set;
        mesh->FillProperties(*set.set, &keys);
        // The order also pins down the order of writing: new keys of the entry itself come before
        // those of its overrides.
        const tResourceKeyList expected{Key(9, 9, 9, 9), Key(5, 5, 5, 5), Key(7, 0, 0, 0), Key(7, 0, 0, 1),
                                        Key(8, 0, 0, 0)};
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(set.Number("resourcekeyidx"), 2u);
        EXPECT_EQ(set.Number("shapekeyidx"), 1u);
        EXPECT_EQ(set.Number("maskresourcekeyidx"), 3u);
        EXPECT_EQ(set.Number("maskshapekeyidx"), 2u);
        EXPECT_EQ(set.Number("numoverrides"), 2u);
        EXPECT_EQ(set.Number("override0shape"), 3u);
        EXPECT_EQ(set.Text("override0subset"), "a");
        EXPECT_EQ(set.Number("override0resourcekeyidx"), 4u);
        EXPECT_EQ(set.Number("override1shape"), 4u);
        EXPECT_EQ(set.Number("override1resourcekeyidx"), 3u);
    }
}

// A position is used only if a list is given and the position is below its size; otherwise the key
// the entry already had stays.
TEST(QVSkinEntryProperties, KeysByPositionNeedAListAndAPositionInIt) {
    const tResourceKeyList five{Key(1, 0, 0, 0), Key(2, 0, 0, 0), Key(3, 0, 0, 0), Key(4, 0, 0, 0),
                                Key(5, 0, 0, 0)};
    struct Case {
        const char* name;
        uint32_t position;
        const tResourceKeyList* keys;
        Key expected;
    };
    // Set before reading and found in no list, so it tells "left alone" apart from "reset to an
    // empty key".
    const Key unchanged(0xEE, 0xEE, 0xEE, 0xEE);
    // With five keys, 4 is the last valid position and 5 the first invalid one. 0xFFFFFFFF would
    // turn into -1 in a signed comparison and slip under the size, so it guards against that as
    // well.
    const Case cases[] = {
        {"last position", 4, &five, Key(5, 0, 0, 0)},
        {"position equal to the size", 5, &five, unchanged},
        {"far beyond", 0xFFFFFFFF, &five, unchanged},
        {"no list", 0, nullptr, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set set;
        set.Put("shapekeyidx", c.position);
        set.Put("resourcekeyidx", c.position);
        cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
        skin->SetShapeResourceKey(unchanged);
        skin->SetResourceKey(unchanged);
        skin->ReadProperties(*set.set, c.keys);
        EXPECT_EQ(skin->ShapeResourceKey(), c.expected);
        EXPECT_EQ(skin->ResourceKey(), c.expected);
        // The same set is read by a face kind too, which has to follow the same rule for its shape
        // key.
        cKJAutoRefCount<cQVFaceArchetypeEntry> archetype(new cQVFaceArchetypeEntry());
        archetype->SetShapeResourceKey(unchanged);
        archetype->ReadProperties(*set.set, c.keys);
        EXPECT_EQ(archetype->ShapeResourceKey(), c.expected);
    }
}

// Before list positions, a key was spelled out as separate type, group and instance properties
// under a prefix. The reader starts from a zero key and, prefix by prefix, overwrites only the
// words it finds, so words left out are inherited from the prefix before. The fourth word stays 0.
TEST(QVSkinEntryProperties, OlderKeysCarryOneKeyValueAcrossPrefixes) {
    const tResourceKeyList keys{Key(0x77, 0x77, 0x77, 0x77)};
    {
        SCOPED_TRACE("skin");
        Set set;
        set.Put("resourcerestypeid", 0xA0u);
        set.Put("resourcegroupid", 0xB0u);
        set.Put("resourceid", 0xC0u);
        set.Put("shaperestypeid", 0xD0u);
        // The older form wins over list positions.
        set.Put("resourcekeyidx", 0u);
        cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
        skin->SetShapeResourceKey(Key(1, 1, 1, 1));
        skin->ReadProperties(*set.set, &keys);
        // The resource prefix gives (A0, B0, C0). The shape prefix supplies only the type D0, so
        // group and instance carry over, and nothing of the earlier (1,1,1,1) survives.
        EXPECT_EQ(skin->ResourceKey(), Key(0xA0, 0xB0, 0xC0, 0));
        EXPECT_EQ(skin->ShapeResourceKey(), Key(0xD0, 0xB0, 0xC0, 0));
    }
    {
        SCOPED_TRACE("mesh overlay");
        Set set;
        set.Put("resourcerestypeid", 1u);
        set.Put("resourcegroupid", 2u);
        set.Put("resourceid", 3u);
        set.Put("shapeid", 4u);
        set.Put("maskresourcegroupid", 5u);
        set.Put("maskshaperestypeid", 6u);
        set.Put("maskshapegroupid", "not a number");
        // The carried key goes from (1,2,3) to (1,2,4) with the shape instance, to (1,5,4) with
        // the mask group and to (6,5,4) with the mask shape type. The text under
        // "maskshapegroupid" is not a number, so group 5 is kept.
        cKJAutoRefCount<cQVMeshOverlayEntry> mesh(new cQVMeshOverlayEntry());
        mesh->ReadProperties(*set.set, &keys);
        EXPECT_EQ(mesh->ResourceKey(), Key(1, 2, 3, 0));
        EXPECT_EQ(mesh->ShapeResourceKey(), Key(1, 2, 4, 0));
        EXPECT_EQ(mesh->MaskResourceKey(), Key(1, 5, 4, 0));
        EXPECT_EQ(mesh->MaskShapeResourceKey(), Key(6, 5, 4, 0));
    }
    {
        SCOPED_TRACE("face neutral");
        Set set;
        set.Put("shaperestypeid", 8u);
        set.Put("shapeid", 9u);
        set.Put("shapekeyidx", 0u);
        // No group is given, so it becomes 0 and not the 1 the entry held. The spelled-out words
        // also win over the valid "shapekeyidx".
        cKJAutoRefCount<cQVFaceNeutralEntry> neutral(new cQVFaceNeutralEntry());
        neutral->SetShapeResourceKey(Key(1, 1, 1, 1));
        neutral->ReadProperties(*set.set, &keys);
        EXPECT_EQ(neutral->ShapeResourceKey(), Key(8, 0, 9, 0));
    }
    {
        SCOPED_TRACE("override");
        Set set;
        // Overrides rank the two forms the other way round: override 1 has both a position and a
        // type word, and the position wins. Override 0 has no position, so its words are used,
        // with 0 for the group it lacks.
        set.Put("numoverrides", 2u);
        set.Put("override0resourcerestypeid", 4u);
        set.Put("override0resourceid", 5u);
        set.Put("override1resourcekeyidx", 0u);
        set.Put("override1resourcerestypeid", 6u);
        cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
        skin->ReadProperties(*set.set, &keys);
        tMaterialOverrideList overrides;
        skin->MaterialOverrides(&overrides);
        ASSERT_EQ(overrides.size(), 2u);
        EXPECT_EQ(overrides[0]->ResourceKey(), Key(4, 0, 5, 0));
        EXPECT_EQ(overrides[1]->ResourceKey(), Key(0x77, 0x77, 0x77, 0x77));
    }
}

// Unlike the keys of skins and meshes, the material takes a list position first and falls back on
// the spelled-out words when that position is out of range.
TEST(QVSkinEntryProperties, TextureOverlayMaterialPrefersAValidListPosition) {
    const tResourceKeyList keys{Key(0x77, 0x77, 0x77, 0x77)};
    struct Case {
        const char* name;
        uint32_t position;
        Key expected;
    };
    // The list holds one key, so position 0 is valid and 1 is just past the end.
    const Case cases[] = {{"valid position", 0, Key(0x77, 0x77, 0x77, 0x77)},
                          {"position out of range", 1, Key(0x10, 0x20, 0x30, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set set;
        set.Put("materialrestypeid", 0x10u);
        set.Put("materialgroupid", 0x20u);
        set.Put("materialid", 0x30u);
        set.Put("materialkeyidx", c.position);
        cKJAutoRefCount<cQVTextureOverlayEntry> texture(new cQVTextureOverlayEntry());
        // Equals neither expected result, so a read that left the material alone would fail both
        // cases.
        texture->SetMaterial(Key(1, 1, 1, 1));
        texture->ReadProperties(*set.set, &keys);
        EXPECT_EQ(texture->Material(), c.expected);
    }
}

// A hair tone's proxy follows its family when the set has no "proxy", so the absent property does
// not leave the old value in place as it does for other fields.
TEST(QVSkinEntryProperties, HairToneWithoutProxyTakesItsFamilyAsProxy) {
    Set set;
    // The groups regroup into 32-bit words: 0002 and 0003 form 0x20003, 0004 and the leading 0005
    // form 0x40005, and the rest is 6.
    set.Put("family", "00000001-0002-0003-0004-000500000006");
    cKJAutoRefCount<cQVHairToneEntry> hair(new cQVHairToneEntry());
    hair->SetProxyId(cQVLID(9, 9, 9, 9));
    hair->ReadProperties(*set.set, nullptr);
    EXPECT_EQ(hair->FamilyId(), cQVLID(1, 0x20003, 0x40005, 6));
    EXPECT_EQ(hair->ProxyId(), cQVLID(1, 0x20003, 0x40005, 6));

    // The family is still in the set, so this second read shows that an explicit proxy takes
    // precedence. It also shows that ids in braces are accepted.
    set.Put("proxy", "{00000007-0000-0000-0000-000000000008}");
    hair->ReadProperties(*set.set, nullptr);
    EXPECT_EQ(hair->ProxyId(), cQVLID(7, 0, 0, 8));
}

// "numimages" decides the length of the list; each position below it is looked up by name and
// becomes 0 when absent. With 3 images, "image2id" is used and "image3id" is ignored.
TEST(QVSkinEntryProperties, FaceModifierImagesAreReadByPosition) {
    cKJAutoRefCount<cQVFaceModifierEntry> modifier(new cQVFaceModifierEntry());
    // Gives the modifier six images beforehand, so the count of 3 proves that the old list is
    // replaced and not merged.
    modifier->SetImageId(5, 1);
    Set set;
    set.Put("numimages", 3u);
    set.Put("image2id", 9u);
    set.Put("image3id", 4u);
    modifier->ReadProperties(*set.set, nullptr);
    ASSERT_EQ(modifier->GetImageCount(), 3u);
    EXPECT_EQ(modifier->GetImageByIndex(0), 0u);
    EXPECT_EQ(modifier->GetImageByIndex(1), 0u);
    EXPECT_EQ(modifier->GetImageByIndex(2), 9u);

    Set without;
    // An image without a count is not picked up, and the list read earlier is emptied.
    without.Put("image0id", 9u);
    modifier->ReadProperties(*without.set, nullptr);
    EXPECT_EQ(modifier->GetImageCount(), 0u);
}

// Overrides are added behind existing ones, whereas images are replaced, so reading twice into one
// entry would repeat its overrides.
TEST(QVSkinEntryProperties, OverridesReadAreAppendedAfterThoseTheEntryHad) {
    const tResourceKeyList keys{Key(1, 1, 1, 1), Key(2, 2, 2, 2)};
    Set set;
    set.Put("numoverrides", 2u);
    set.Put("override0shape", 3u);
    set.Put("override0subset", "top");
    set.Put("override0resourcekeyidx", 1u);
    set.Put("override1subset", "bottom");
    cKJAutoRefCount<cQVMeshOverlayEntry> mesh(new cQVMeshOverlayEntry());
    mesh->AddOverride(Override(7, "had", Key(7, 7, 7, 7)));
    mesh->ReadProperties(*set.set, &keys);
    tMaterialOverrideList overrides;
    mesh->MaterialOverrides(&overrides);
    ASSERT_EQ(overrides.size(), 3u);
    EXPECT_STREQ(overrides[0]->Subset(), "had");
    EXPECT_EQ(overrides[1]->ShapeIndex(), 3u);
    EXPECT_STREQ(overrides[1]->Subset(), "top");
    EXPECT_EQ(overrides[1]->ResourceKey(), Key(2, 2, 2, 2));
    // Only the subset of the second override was given; its shape index and key keep the values of
    // a new override.
    EXPECT_EQ(overrides[2]->ShapeIndex(), 0u);
    EXPECT_STREQ(overrides[2]->Subset(), "bottom");
    EXPECT_EQ(overrides[2]->ResourceKey(), Key());
}

// The counts come from the set and may be any 32-bit number. Reading stops after positions 0 to
// 4095, since trusting 0xFFFFFFFF would mean over four billion lookups and list entries.
TEST(QVSkinEntryProperties, ForgedCountsStopAtPosition4096) {
    Set set;
    set.Put("numoverrides", 0xFFFFFFFFu);
    set.Put("override4095subset", "last");
    set.Put("numimages", 0xFFFFFFFFu);
    set.Put("image4095id", 1u);
    set.Put("image4096id", 2u);
    set.Put("image100000id", 3u);
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->ReadProperties(*set.set, nullptr);
    tMaterialOverrideList overrides;
    skin->MaterialOverrides(&overrides);
    // Positions without properties still produce an override, so the list has the full 4096
    // entries although only the last one is described.
    ASSERT_EQ(overrides.size(), 4096u);
    EXPECT_STREQ(overrides.back()->Subset(), "last");

    cKJAutoRefCount<cQVFaceModifierEntry> modifier(new cQVFaceModifierEntry());
    modifier->ReadProperties(*set.set, nullptr);
    EXPECT_EQ(modifier->GetImageCount(), 4096u);
    // Position 4095 is the last one read; the images at 4096 and 100000 lie beyond the limit.
    EXPECT_EQ(modifier->GetImageByIndex(4095), 1u);
}

// A property of the wrong type is treated as if it were absent, with no conversion: even the whole
// number under "genetic" does not become a float.
TEST(QVSkinEntryProperties, MistypedPropertiesLeaveFieldsAndNumbersAreCutToTheirWidth) {
    Set set;
    set.Put("age", "adult");
    // Gender keeps 8 bits, so 0x1FE is read as 0xFE; category below keeps 16, so 0x12345 is read
    // as 0x2345. Large numbers are cut, not rejected.
    set.Put("gender", 0x1FEu);
    set.Put("name", 5u);
    set.Put("genetic", 1u);
    set.Put("creator", 0.5F);
    set.Put("category", 0x12345u);
    set.Put("outfit", "tops");
    set.Put("family", 3u);
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    // The fields need known values before the read, or an untouched field could not be told from
    // one that was reset.
    FillBase(*skin);
    skin->SetOutfit(4);
    skin->SetFamilyId(cQVLID(1, 1, 1, 1));
    skin->ReadProperties(*set.set, nullptr);
    EXPECT_EQ(skin->Age(), kSEAgeAdult | kSEAgeElder);
    EXPECT_EQ(skin->Gender(), 0xFE);
    EXPECT_STREQ(skin->Name(), "Entry name");
    EXPECT_EQ(skin->GeneticValue(), 0.75F);
    EXPECT_EQ(skin->CreatorId(), cQVLID(0x11111111, 0x22223333, 0x44445555, 0x66666666));
    EXPECT_EQ(skin->Category(), 0x2345);
    EXPECT_EQ(skin->Outfit(), 4);
    EXPECT_EQ(skin->FamilyId(), cQVLID(1, 1, 1, 1));
}

} // namespace
