/*
 * Exercises the skin entry objects themselves: interface queries, reference counts, defaults,
 * setters and copying between entries. A table with one row per kind drives the interface test, so
 * the same checks run on each class. Two watched subclasses report their destruction through a
 * flag, which makes the effect of Release visible. The copying tests show who owns what: entries
 * take duplicates of overrides, so later changes to a source do not reach them.
 */
#include "family/charcore/skins/QVSkinEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "testing/VXQueryInterfaceCases.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

// A skin entry that tells when it is destroyed.
class WatchedSkin : public cQVSkinEntry {
public:
    // Keeps a reference to the caller's flag, which must therefore outlive the object.
    explicit WatchedSkin(bool& destroyed) : mDestroyed(destroyed) {}
    // Runs when Release deletes the object through its base, which works because the base
    // destructor is virtual; `override` would not compile otherwise.
    ~WatchedSkin() override { mDestroyed = true; }

private:
    bool& mDestroyed;
};

class WatchedOverride : public cQVSkinMaterialOverride {
public:
    // The material override has a reference count of its own, separate from the entries, so it
    // gets its own watcher with the same flag arrangement.
    explicit WatchedOverride(bool& destroyed) : mDestroyed(destroyed) {}
    ~WatchedOverride() override { mDestroyed = true; }

private:
    bool& mDestroyed;
};

// Hands back a counted pointer, so a temporary passed to AddOverride is released at the end of the
// calling statement.
cKJAutoRefCount<cQVSkinMaterialOverride> Override(uint32_t shape, const char* subset, const Key& key) {
    cKJAutoRefCount<cQVSkinMaterialOverride> entry(new cQVSkinMaterialOverride());
    entry->SetShapeIndex(shape);
    entry->SetSubsetName(subset);
    entry->SetResourceKey(key);
    return entry;
}

struct KindCase {
    const char* name;
    // Returns an object nobody has counted yet, to be wrapped in a counted pointer by the caller.
    std::function<cQVSkinBase*()> make;
    // Serves twice: as the type a new entry must report and as the input for looking up its
    // resource type.
    eSEEntryTypes entryType;
    // The id under which this kind must be found, and which each other kind must refuse.
    uint32_t kindIID;
    uint32_t resourceType;
    // The kind-interface part of the entry.
    std::function<const void*(cQVSkinBase*)> kindPart;
};

// Builds a row from a class and its interface, so that the factory, the interface id and the cast
// all refer to the same pair. Naming them separately in each row would let them drift apart.
template <typename Kind, typename Interface>
KindCase Kind_(const char* name, eSEEntryTypes type, uint32_t resourceType) {
    return {name,
            [] { return new Kind(); },
            type,
            Interface::kIID,
            resourceType,
            [](cQVSkinBase* entry) {
                // With several base classes, each base can sit at a different address in the
                // object. The entry is first cast down to its class and then up to the interface,
                // because that adjusted address is what the query must return. The downcast is
                // valid only for an entry made by the same row.
                return static_cast<const void*>(static_cast<Interface*>(static_cast<Kind*>(entry)));
            }};
}

// A new kind needs a row here; the interface test then covers it both as the subject and as an
// interface the others must refuse.
std::vector<KindCase> Kinds() {
    return {
        Kind_<cQVSkinEntry, cIQVSkinEntry>("skin", kSEEntrySkin, 0xEBCF3E27),
        Kind_<cQVSkinToneEntry, cIQVSkinToneEntry>("skin tone", kSEEntrySkinTone, 0x4C158081),
        Kind_<cQVHairToneEntry, cIQVHairToneEntry>("hair tone", kSEEntryHairTone, 0x8C1580B5),
        Kind_<cQVTextureOverlayEntry, cIQVTextureOverlayEntry>("texture overlay", kSEEntryTextureOverlay,
                                                               0x2C1FD8A1),
        Kind_<cQVMeshOverlayEntry, cIQVMeshOverlayEntry>("mesh overlay", kSEEntryMeshOverlay, 0x0C1FE246),
        Kind_<cQVFaceNeutralEntry, cIQVFaceNeutralEntry>("face neutral", kSEEntryFaceNeutral, 0x6C93B566),
        Kind_<cQVFaceRegionMaskEntry, cIQVFaceRegionMaskEntry>("face region mask", kSEEntryFaceRegionMask,
                                                               0x8C93BF6C),
        Kind_<cQVFaceArchetypeEntry, cIQVFaceArchetypeEntry>("face archetype", kSEEntryFaceArchetype,
                                                             0x8C93E35C),
        Kind_<cQVFaceModifierEntry, cIQVFaceModifierEntry>("face modifier", kSEEntryFaceModifier, 0x0C93E3DE),
    };
}

// Checks each kind in three steps: the interfaces common to all entries, its own interface, and
// then the refusal of the other kinds' interfaces.
TEST(QVSkinEntry, EveryKindAnswersItsInterfacesAndRefusesOthers) {
    const std::vector<KindCase> kinds = Kinds();
    for (const KindCase& kind : kinds) {
        SCOPED_TRACE(kind.name);
        cKJAutoRefCount<cQVSkinBase> entry(kind.make());
        EXPECT_EQ(entry->EntryType(), kind.entryType);
        EXPECT_EQ(SkinEntryResourceType(kind.entryType), kind.resourceType);
        EXPECT_TRUE(IsSkinEntryResourceType(kind.resourceType));
        // The common ids must all lead to this one address, so it serves both as the object
        // queried and as the expected answer.
        cIQVSkinEntryBase* base = entry;
        // In each row the first flag tells whether an out pointer is passed and the second whether
        // the query should succeed. A known id without an out pointer has to fail as well.
        vx::testing::ExpectQueryInterface(base, base,
                                          {{"unknown", 1, true, true},
                                           {"resource", 0x456B8F1D, true, true},
                                           {"entry base", 0x8C1571D6, true, true},
                                           {"no out pointer", 0x8C1571D6, false, false},
                                           {"material override", 0xABCF3EED, true, false},
                                           {"unknown id", 0x12345678, true, false}});
        // Compared with the address of the kind's own interface part, which need not be the same
        // as `base`.
        vx::testing::ExpectQueryInterface(base, kind.kindPart(entry), {{"kind", kind.kindIID, true, true}});
        // No kind answers another kind's interface.
        for (const KindCase& other : kinds) {
            // Skips the kind's own row. With nine kinds, each entry gets eight refusals, so two
            // kinds that shared an id or answered too broadly would be noticed.
            if (other.kindIID != kind.kindIID) {
                vx::testing::ExpectQueryInterface(base, nullptr, {{other.name, other.kindIID, true, false}});
            }
        }
    }
    // An entry without a kind is still a valid entry: it answers the common interface but no
    // kind's, and its type maps to resource type 0.
    cKJAutoRefCount<cQVSkinBase> bare(new cQVSkinBase());
    EXPECT_EQ(bare->EntryType(), kSEEntryNone);
    EXPECT_EQ(SkinEntryResourceType(kSEEntryNone), 0u);
    EXPECT_FALSE(IsSkinEntryResourceType(0xAC506764));
    cIQVSkinEntryBase* base = bare;
    vx::testing::ExpectQueryInterface(
        base, base, {{"entry base", 0x8C1571D6, true, true}, {"skin", 0xEBCF3E20, true, false}});
    // A material override is not an entry. It answers its own interface and the basic one, and
    // refuses the entry interface.
    cKJAutoRefCount<cQVSkinMaterialOverride> material(new cQVSkinMaterialOverride());
    cIQVSkinMaterialOverride* override = material;
    vx::testing::ExpectQueryInterface(override, override,
                                      {{"unknown", 1, true, true},
                                       {"override", 0xABCF3EED, true, true},
                                       {"entry base", 0x8C1571D6, true, false}});
}

// Uses raw pointers on purpose, since a counted pointer would add and release references of its
// own. The count of a new object starts at 0 and goes to 1 and 2, back to 1, and the last Release
// destroys the object.
TEST(QVSkinEntry, ReleaseDestroysWhenItFindsACountBelowTwo) {
    bool destroyed = false;
    auto* skin = new WatchedSkin(destroyed);
    EXPECT_EQ(skin->AddRef(), 1u);
    EXPECT_EQ(skin->AddRef(), 2u);
    // Releasing through the kind interface lowers the same count that AddRef raised through the
    // class; there is not one count per interface.
    EXPECT_EQ(static_cast<cIQVSkinEntry*>(skin)->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(skin->GetRefCount(), 1u);
    EXPECT_EQ(skin->Release(), 0u);
    // Only the flag may be looked at from here on, because `skin` now points to a destroyed
    // object.
    EXPECT_TRUE(destroyed);

    // An entry nobody counted yet dies on its first Release.
    destroyed = false;
    (new WatchedSkin(destroyed))->Release();
    // The count was 0, which is below two as well, so Release destroyed the object instead of
    // counting down from zero.
    EXPECT_TRUE(destroyed);

    // The same rule holds for material overrides: the first Release leaves one reference, the
    // second destroys.
    bool overrideDestroyed = false;
    auto* material = new WatchedOverride(overrideDestroyed);
    material->AddRef();
    material->AddRef();
    EXPECT_EQ(material->Release(), 1u);
    EXPECT_FALSE(overrideDestroyed);
    material->Release();
    EXPECT_TRUE(overrideDestroyed);
}

TEST(QVSkinEntry, NewEntriesAreEmptyAndFaceModifiersHaveTheirDefaults) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    EXPECT_STREQ(skin->Name(), "");
    EXPECT_EQ(skin->CreatorId(), cQVLID::EmptyId);
    EXPECT_EQ(skin->GetKey(), Key());
    EXPECT_EQ(skin->Age(), 0);
    EXPECT_EQ(skin->GeneticValue(), 0.0F);
    EXPECT_EQ(skin->ShapeResourceKey(), Key());
    // Starts with one null element, so the empty result proves that MaterialOverrides replaces the
    // contents of the list it is given.
    tMaterialOverrideList overrides{nullptr};
    skin->MaterialOverrides(&overrides);
    EXPECT_TRUE(overrides.empty());

    cKJAutoRefCount<cQVFaceModifierEntry> modifier(new cQVFaceModifierEntry());
    // Scales start at 1 and limits at 1.5 either way, not at zero like the other numbers, so a
    // zeroing constructor would break them.
    EXPECT_EQ(modifier->PositiveScale(), 1.0F);
    EXPECT_EQ(modifier->NegativeScale(), 1.0F);
    EXPECT_EQ(modifier->PositiveLimit(), 1.5F);
    EXPECT_EQ(modifier->NegativeLimit(), -1.5F);
    EXPECT_EQ(modifier->GroupIndex(), 0u);
    EXPECT_EQ(modifier->GetImageCount(), 0u);
    // Asking for an image beyond the end gives 0 instead of failing, even when there are no
    // images.
    EXPECT_EQ(modifier->GetImageByIndex(0), 0u);
}

// Setting position 3 in an empty list makes four entries, with zeros in 0 to 2.
TEST(QVSkinEntry, SetImageIdGrowsTheListWithZeros) {
    cKJAutoRefCount<cQVFaceModifierEntry> modifier(new cQVFaceModifierEntry());
    modifier->SetImageId(3, 7);
    ASSERT_EQ(modifier->GetImageCount(), 4u);
    EXPECT_EQ(modifier->GetImageByIndex(0), 0u);
    EXPECT_EQ(modifier->GetImageByIndex(1), 0u);
    EXPECT_EQ(modifier->GetImageByIndex(2), 0u);
    EXPECT_EQ(modifier->GetImageByIndex(3), 7u);
    // Position 4 is past the end and reads as 0, just like the filled-in zeros. Only GetImageCount
    // can tell the two apart.
    EXPECT_EQ(modifier->GetImageByIndex(4), 0u);
    // Writing inside the list changes that one entry and leaves the length at 4.
    modifier->SetImageId(1, 5);
    EXPECT_EQ(modifier->GetImageCount(), 4u);
    EXPECT_EQ(modifier->GetImageByIndex(1), 5u);
    modifier->ClearImages();
    EXPECT_EQ(modifier->GetImageCount(), 0u);
    EXPECT_EQ(modifier->GetImageByIndex(3), 0u);
}

// A null text is accepted and means empty, and the getters then return an empty string, not null.
// Each string is filled first, so that there is something to clear.
TEST(QVSkinEntry, NullTextsEmptyTheirStrings) {
    cKJAutoRefCount<cQVSkinToneEntry> tone(new cQVSkinToneEntry());
    cKJAutoRefCount<cQVHairToneEntry> hair(new cQVHairToneEntry());
    cKJAutoRefCount<cQVSkinMaterialOverride> material(new cQVSkinMaterialOverride());
    tone->SetName("Tone");
    tone->SetPreview("preview");
    hair->SetPreview("hair");
    material->SetSubsetName("body");
    tone->SetName(nullptr);
    tone->SetPreview(nullptr);
    hair->SetPreview(nullptr);
    material->SetSubsetName(nullptr);
    EXPECT_STREQ(tone->Name(), "");
    EXPECT_STREQ(tone->PreviewImage(), "");
    EXPECT_STREQ(hair->PreviewImage(), "");
    EXPECT_STREQ(material->Subset(), "");
}

TEST(QVSkinEntry, KeyWordsAreSetOneByOneOrTogether) {
    cKJAutoRefCount<cQVSkinToneEntry> tone(new cQVSkinToneEntry());
    EXPECT_TRUE(tone->SetKey(Key(1, 2, 3, 4)));
    EXPECT_TRUE(tone->SetType(5));
    EXPECT_TRUE(tone->SetGroup(6));
    EXPECT_TRUE(tone->SetInstance(7));
    // The three single setters replace type, group and instance; the fourth word stays 4, as
    // SetKey left it.
    EXPECT_EQ(tone->GetKey(), Key(5, 6, 7, 4));
    EXPECT_EQ(tone->GetType(), 5u);
    EXPECT_EQ(tone->GetGroup(), 6u);
    EXPECT_EQ(tone->GetInstance(), 7u);
}

// Adding an override duplicates it, so the caller may go on using or changing its own object.
TEST(QVSkinEntry, AddOverrideStoresAFreshCopy) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    cKJAutoRefCount<cQVMeshOverlayEntry> mesh(new cQVMeshOverlayEntry());
    cKJAutoRefCount<cQVSkinMaterialOverride> source = Override(2, "hair", Key(1, 2, 3, 4));
    skin->AddOverride(source);
    mesh->AddOverride(source);
    // A null override is ignored; the size check below would find two entries if it were stored.
    skin->AddOverride(nullptr);
    // AddRef returns the new count: 1 for `source` plus this one makes 2, so a reference kept by
    // either entry would give a higher number. The Release after it restores the balance.
    EXPECT_EQ(source->AddRef(), 2u) << "the entries took no reference to the caller's override";
    source->Release();
    // Changes each field after the copies were made; the loop below must still find the old values
    // in both entries.
    source->SetShapeIndex(9);
    source->SetSubsetName("changed");
    source->SetResourceKey(Key(9, 9, 9, 9));

    tMaterialOverrideList ofSkin;
    tMaterialOverrideList ofMesh;
    skin->MaterialOverrides(&ofSkin);
    mesh->MaterialOverrides(&ofMesh);
    for (const tMaterialOverrideList* overrides : {&ofSkin, &ofMesh}) {
        ASSERT_EQ(overrides->size(), 1u);
        const cIQVSkinMaterialOverride* copy = overrides->front();
        EXPECT_NE(copy, static_cast<const cIQVSkinMaterialOverride*>(source));
        EXPECT_EQ(copy->ShapeIndex(), 2u);
        EXPECT_STREQ(copy->Subset(), "hair");
        EXPECT_EQ(copy->ResourceKey(), Key(1, 2, 3, 4));
    }
    // Each entry made a duplicate of its own, so the two do not share one object either.
    EXPECT_NE(ofSkin.front(), ofMesh.front());
}

// When source and target differ in kind, only the fields common to all entries are taken over.
// Both kinds here have a family, bin, category and subtype, set to different values, so copying by
// matching names would be caught.
TEST(QVSkinEntry, CopyDataFromAnotherKindCopiesOnlyTheBasePart) {
    cKJAutoRefCount<cQVTextureOverlayEntry> texture(new cQVTextureOverlayEntry());
    texture->SetAge(kSEAgeTeen | kSEAgeAdult);
    texture->SetGender(kSEGenderSecond);
    texture->SetSpecies(3);
    texture->SetFlags(0x900);
    texture->SetGenetic(0.25F);
    texture->SetName("freckles");
    texture->SetCreator(cQVLID(1, 2, 3, 4));
    texture->SetKey(Key(0x2C1FD8A1, 5, 6, 7));
    texture->SetFamilyId(cQVLID(8, 8, 8, 8));
    texture->SetBinIdx(11);
    texture->SetCategory(0x20);
    texture->SetSubType(4);

    cKJAutoRefCount<cQVMeshOverlayEntry> mesh(new cQVMeshOverlayEntry());
    mesh->SetFamilyId(cQVLID(9, 9, 9, 9));
    mesh->SetBinIdx(3);
    mesh->SetCategory(0x40);
    mesh->SetSubType(2);
    mesh->SetResourceKey(Key(1, 1, 1, 1));
    mesh->AddOverride(Override(1, "cap", Key(2, 2, 2, 2)));

    mesh->CopyData(static_cast<cIQVSkinEntryBase*>(static_cast<cQVSkinBase*>(texture)));
    // The entry type belongs to the common part, so the mesh now calls itself a texture overlay
    // while its class and mesh fields are unchanged. EntryType is therefore no proof of an
    // object's class and must not decide a static_cast.
    EXPECT_EQ(mesh->EntryType(), kSEEntryTextureOverlay);
    EXPECT_EQ(mesh->Age(), kSEAgeTeen | kSEAgeAdult);
    EXPECT_EQ(mesh->Gender(), kSEGenderSecond);
    EXPECT_EQ(mesh->Species(), 3);
    EXPECT_EQ(mesh->Flags(), 0x900u);
    EXPECT_EQ(mesh->GeneticValue(), 0.25F);
    EXPECT_STREQ(mesh->Name(), "freckles");
    EXPECT_EQ(mesh->CreatorId(), cQVLID(1, 2, 3, 4));
    EXPECT_EQ(mesh->GetKey(), Key(0x2C1FD8A1, 5, 6, 7));
    // From here on the mesh must still have what it was given before the copy, its override
    // included.
    EXPECT_EQ(mesh->FamilyId(), cQVLID(9, 9, 9, 9));
    EXPECT_EQ(mesh->BinIndex(), 3u);
    EXPECT_EQ(mesh->Category(), 0x40);
    EXPECT_EQ(mesh->SubType(), 2u);
    EXPECT_EQ(mesh->ResourceKey(), Key(1, 1, 1, 1));
    tMaterialOverrideList overrides;
    mesh->MaterialOverrides(&overrides);
    EXPECT_EQ(overrides.size(), 1u);
    // Copying from null is a no-op, so the name taken over above is still there.
    mesh->CopyData(nullptr);
    EXPECT_STREQ(mesh->Name(), "freckles");
}

// Between entries of one kind everything is copied, and lists in the target are replaced, not
// extended.
TEST(QVSkinEntry, CopyDataFromTheSameKindReplacesOverridesAndImagesWithCopies) {
    cKJAutoRefCount<cQVSkinEntry> source(new cQVSkinEntry());
    source->SetFamilyId(cQVLID(1, 0, 0, 0));
    source->SetSkinTone(cQVLID(2, 0, 0, 0));
    source->SetHairTone(cQVLID(3, 0, 0, 0));
    source->SetOutfit(0x04);
    source->SetCategory(0x108);
    source->SetShoeType(5);
    source->SetFitnessType(6);
    source->SetResourceKey(Key(7, 7, 7, 7));
    source->SetShapeResourceKey(Key(8, 8, 8, 8));
    source->AddOverride(Override(0, "top", Key(1, 1, 1, 0)));
    source->AddOverride(Override(1, "bottom", Key(2, 2, 2, 0)));

    cKJAutoRefCount<cQVSkinEntry> target(new cQVSkinEntry());
    // An override of its own has to vanish; if the copy appended, the size below would be 3.
    target->AddOverride(Override(5, "old", Key(5, 5, 5, 5)));
    target->CopyData(static_cast<cQVSkinBase*>(source));
    EXPECT_EQ(target->FamilyId(), cQVLID(1, 0, 0, 0));
    EXPECT_EQ(target->SkinTone(), cQVLID(2, 0, 0, 0));
    EXPECT_EQ(target->HairTone(), cQVLID(3, 0, 0, 0));
    EXPECT_EQ(target->Outfit(), 0x04);
    EXPECT_EQ(target->Category(), 0x108);
    EXPECT_EQ(target->ShoeType(), 5u);
    EXPECT_EQ(target->FitnessType(), 6u);
    EXPECT_EQ(target->ResourceKey(), Key(7, 7, 7, 7));
    EXPECT_EQ(target->ShapeResourceKey(), Key(8, 8, 8, 8));
    tMaterialOverrideList mine;
    tMaterialOverrideList theirs;
    target->MaterialOverrides(&mine);
    source->MaterialOverrides(&theirs);
    ASSERT_EQ(mine.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Equal contents in different objects: the target duplicates the overrides, so neither
        // entry depends on the other's.
        EXPECT_NE(mine[i], theirs[i]);
        EXPECT_EQ(mine[i]->ShapeIndex(), theirs[i]->ShapeIndex());
        EXPECT_STREQ(mine[i]->Subset(), theirs[i]->Subset());
        EXPECT_EQ(mine[i]->ResourceKey(), theirs[i]->ResourceKey());
    }
    // Copying an entry onto itself keeps its overrides.
    target->CopyData(static_cast<cQVSkinBase*>(target));
    target->MaterialOverrides(&mine);
    // The case is delicate because emptying the target's list before reading the source would lose
    // both when they are the same object.
    EXPECT_EQ(mine.size(), 2u);

    cKJAutoRefCount<cQVFaceModifierEntry> modifier(new cQVFaceModifierEntry());
    modifier->SetImageId(1, 4);
    modifier->SetPositiveLimit(2.0F);
    modifier->SetCompareGender(2);
    modifier->SetGroupIndex(3);
    cKJAutoRefCount<cQVFaceModifierEntry> copy(new cQVFaceModifierEntry());
    // Gives the target six images, so the expected count of 2 shows that a longer list is cut down
    // to the source's length.
    copy->SetImageId(5, 1);
    copy->CopyData(static_cast<cQVSkinBase*>(modifier));
    ASSERT_EQ(copy->GetImageCount(), 2u);
    EXPECT_EQ(copy->GetImageByIndex(0), 0u);
    EXPECT_EQ(copy->GetImageByIndex(1), 4u);
    // The source's limit of 2 differs from the default 1.5, so this cannot pass on an uncopied
    // value.
    EXPECT_EQ(copy->PositiveLimit(), 2.0F);
    EXPECT_EQ(copy->CompareGender(), 2);
    EXPECT_EQ(copy->GroupIndex(), 3u);

    cKJAutoRefCount<cQVHairToneEntry> hair(new cQVHairToneEntry());
    hair->SetFamilyId(cQVLID(1, 1, 1, 1));
    hair->SetProxyId(cQVLID(2, 2, 2, 2));
    hair->SetPreview("blond");
    cKJAutoRefCount<cQVHairToneEntry> hairCopy(new cQVHairToneEntry());
    hairCopy->CopyData(static_cast<cQVSkinBase*>(hair));
    // The proxy differs from the family in the source, so this shows that it is copied for itself
    // and not derived from the family.
    EXPECT_EQ(hairCopy->ProxyId(), cQVLID(2, 2, 2, 2));
    EXPECT_STREQ(hairCopy->PreviewImage(), "blond");
}

} // namespace
