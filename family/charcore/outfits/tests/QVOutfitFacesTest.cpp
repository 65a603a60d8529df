// The outfit data's head skeletons and saved faces over the sample installation, with the face system,
// the skin catalog and the persistence system running.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "family/charcore/compositing/tests/QVCompositingMaterialManager.h"
#include "family/charcore/outfits/tests/QVOutfitSampleFaces.h"
#include "event/VXEventSystemService.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/util/KJSceneGraphQueries.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;
using namespace nQVOutfitTest;
using nVXNumerics::cVector3f;
using Key = cVXPersistResourceKey;

// Resource group the tests save under; SavedAges looks in this group only, so it finds nothing
// that was saved under another one.
constexpr uint32_t kGroup = 0x7F00D0F1;
// Absolute tolerance for coordinates, 500 times smaller than the 0.005 mouth offset the grip test
// measures, so a missing offset can't pass as rounding.
constexpr float kEps = 1.0e-5F;

// The skin tone a saved entry ends up with when SaveAllFaces is given none.
const cQVLID kDefaultSkin = IdOf("00000002-0000-0000-0000-000000000000");
// The hair colour the outfits start with; a save may work with another one but has to leave this
// in place.
const cQVLID kFirstHair = IdOf("00000001-0000-0000-0000-000000000000");
// The only hair tone the catalog offers to the query of saved faces (flags 0xFFFFFFFE).
const cQVLID kOfferedHair = IdOf("7f00c001-0000-0000-0000-000000000006");

// Builds the name of the first head skeleton of a person age, so 3 gives "age3_0_cres". The buffer
// has room for five digits and the terminator; a longer number would be cut short by snprintf, not
// written past the end.
std::string AgeName(uint32_t personAge) {
    char name[16];
    std::snprintf(name, sizeof(name), "age%u_0_cres", personAge);
    return name;
}

// Adds lookups for what a save leaves in the package and on the outfit. The persistence system,
// the face system and the Person factory come from the base fixture, so each test starts from its
// setup.
class OutfitFaces : public SampleOutfits {
protected:
    // Loads a skin entry by key. The check inside is not fatal, so a failed load still returns a
    // null reference and the caller has to assert on it before use.
    cKJAutoRefCount<cIQVSkinEntry> Entry(const Key& key) {
        cKJAutoRefCount<cIQVSkinEntry> entry;
        EXPECT_TRUE(mPersist->GetResource(key, cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr))
            << std::hex << key.instance;
        return entry;
    }

    // The person ages whose first head skeleton the package holds.
    static std::set<uint32_t> SavedAges(cIVXPersistDBSegment* package) {
        std::set<uint32_t> ages;
        // Probes person ages 0 to 5 by name, without loading anything. An age the save skipped is
        // simply absent from the set.
        for (uint32_t age = 0; age < 6; ++age) {
            if (package->TestForRecord(SavedName(AgeName(age).c_str(), kGroup))) {
                ages.insert(age);
            }
        }
        return ages;
    }

    // Saving faces for other ages works on the outfit itself, so age, stretch, skeleton and hair
    // colour have to be put back afterwards. The expected values are the ones Person starts with;
    // only the age differs between callers.
    static void ExpectUnchanged(const cQVKivoOutfitData& outfit, uint8_t age) {
        EXPECT_EQ(outfit.Age(), age);
        EXPECT_EQ(outfit.Stretch(), 1.0F);
        EXPECT_EQ(outfit.SkeletonKey(), KeyOfName("auskel_cres"));
        EXPECT_EQ(outfit.HairColor(), kFirstHair);
    }

    // The data list of the skeleton whose bone tag is `tag`, or null.
    static nVXSceneGraph::cIDataListExtension* BoneAdjust(nVXSceneGraph::cIResourceNode* skeleton,
                                                         const char* tag) {
        // Passing null starts the walk and passing the last list continues it. There can be
        // several lists with the same name "bone_adjust", one per bone, so the tag inside decides
        // which one is meant.
        for (nVXSceneGraph::cIDataListExtension* list = nKJSceneGraph::NextDataList(skeleton, "bone_adjust", nullptr);
             list != nullptr; list = nKJSceneGraph::NextDataList(skeleton, "bone_adjust", list)) {
            cKJString text;
            // A list without a tag string is skipped, since the comparison only runs once the
            // value was read.
            if (list->StringValue("bone_adjust_bone_tag", text) && text.IsEqual(tag, true)) {
                return list;
            }
        }
        return nullptr;
    }
};

// Saves each age into a package of its own and compares which head skeletons appear. A person
// saves the face of the current age and of the later ones, unless only the current age is asked
// for: the teen (0x04) gives person ages 2, 3 and 4, the adult (0x08) gives 3 and 4, or just 3.
TEST_F(OutfitFaces, EachAgeSavesItsOwnFaceAndThoseItGrowsInto) {
    const struct Case {
        const char* name;
        // An age bit of the outfit, while `saved` holds person ages counted from 0: bit 0x08 goes
        // with person age 3 and bit 0x10 with 4.
        uint8_t age;
        bool currentOnly;
        std::set<uint32_t> saved;
    } cases[] = {
        {"Elder", 0x10, false, {4}},
        // The catalog has no naked hair for a baby, so the baby's own face is left out.
        {"Baby", 0x20, false, {0, 1, 2, 3, 4}},
        {"Teen", 0x04, false, {2, 3, 4}},
        {"Adult", 0x08, false, {3, 4}},
        {"AdultNow", 0x08, true, {3}},
        {"NoAge", 0x40, false, {}},
        {"NoAgeNow", 0x40, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIVXPersistDBSegment> package = SavedKivosPackage(c.name);
        ASSERT_NE(package, nullptr);
        cKJAutoRefCount<cQVKivoOutfitData> outfit = Person(c.age, 1, kGroup);
        // The save succeeds for age 0x40 too, although no head skeleton comes out of it: having no
        // face to save is not a failure.
        EXPECT_TRUE(outfit->SaveAllFaces(package, kGroup, false, c.currentOnly, nullptr, nullptr));
        // This record is written even where no face is, so it is expected for the two cases
        // without a known age as well.
        EXPECT_TRUE(package->TestForRecord(Key(0xCCCEF852, kGroup, 1, 0)));
        EXPECT_EQ(SavedAges(package), c.saved);
        EXPECT_EQ(KeysOfType(package, 0xEBCF3E27).size(), c.saved.size()) << "one entry per head skeleton";
        ExpectUnchanged(*outfit, c.age);
    }
}

// Saves the same adult twice into one package, first with a skin tone and then with a hair tone.
// Skeletons go by name and entries by number, so the second save adds new entries that refer to
// the same skeleton names.
TEST_F(OutfitFaces, SkinEntriesDescribeTheirHeadSkeletonsAndTakeUnusedInstances) {
    mPackage = SavedKivosPackage("Faces");
    ASSERT_NE(mPackage, nullptr);
    cKJAutoRefCount<cQVKivoOutfitData> outfit = Person(0x08, 2, kGroup);
    const cQVLID skinTone = IdOf("7f00c001-0000-0000-0000-000000000003");
    // Entry 2 is taken already: numbering passes over it.
    cKJAutoRefCount<cQVSkinEntry> taken(new cQVSkinEntry());
    taken->SetKey(Key(0xEBCF3E27, kGroup, 2, 0));
    ASSERT_TRUE(mPersist->SaveResource(taken->AsIQVSkinEntryBase(), mPackage));

    // An adult gives two entries, the adult's and the elder's. With 2 taken, this save uses 1 and
    // 3, and the next one uses 4 and 5.
    ASSERT_TRUE(outfit->SaveAllFaces(mPackage, kGroup, false, false, nullptr, &skinTone));
    // The elder's hair tone is no tone of the query either: it is passed over like the remembered one.
    const cQVLID elderHair = IdOf("00000005-0000-0000-0000-000000000000");
    ASSERT_TRUE(outfit->SaveAllFaces(mPackage, kGroup, false, false, &elderHair, nullptr));
    std::set<uint32_t> instances;
    for (const Key& key : KeysOfType(mPackage, 0xEBCF3E27)) {
        instances.insert(key.instance);
    }
    // Five entries: the one put there beforehand and two from each save. A reused number would
    // make the set smaller.
    EXPECT_EQ(instances, (std::set<uint32_t>{1, 2, 3, 4, 5}));

    // Entries 1 and 3 come from the save with a skin tone; 4 and 5 come from the save without one
    // and fall back to the default.
    const struct {
        uint32_t instance;
        uint8_t age;
        uint32_t personAge;
        cQVLID skinTone;
    } saved[] = {{1, 0x08, 3, skinTone}, {3, 0x10, 4, skinTone}, {4, 0x08, 3, kDefaultSkin}, {5, 0x10, 4, kDefaultSkin}};
    for (const auto& s : saved) {
        SCOPED_TRACE(s.instance);
        cKJAutoRefCount<cIQVSkinEntry> entry = Entry(Key(0xEBCF3E27, kGroup, s.instance, 0));
        // Has to be fatal, because the lines below dereference the entry.
        ASSERT_NE(entry, nullptr);
        cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
        EXPECT_EQ(base->Flags(), 1u);
        EXPECT_EQ(base->Age(), s.age);
        EXPECT_EQ(base->Gender(), 2u);
        EXPECT_EQ(base->Species(), 1u);
        EXPECT_EQ(base->CreatorId(), cQVLID::EmptyId);
        EXPECT_EQ(entry->FamilyId(), cQVLID::EmptyId);
        EXPECT_EQ(entry->Outfit(), 2u);
        EXPECT_EQ(entry->Category(), 0u) << "the face skeleton's skin type before saving";
        EXPECT_EQ(entry->SkinTone(), s.skinTone);
        // The remembered hair colour is no tone of the query; the first tone stands in.
        EXPECT_EQ(entry->HairTone(), kOfferedHair);
        // Instances 1 and 4 both name age3_0_cres, and 3 and 5 both name age4_0_cres.
        EXPECT_EQ(entry->ResourceKey(), SavedName(AgeName(s.personAge).c_str(), kGroup));
    }
    cKJAutoRefCount<nVXSceneGraph::cIResourceNode> skeleton;
    ASSERT_TRUE(mPersist->GetResource(SavedName("age4_0_cres", kGroup), nVXSceneGraph::cIResourceNode::kIID,
                                      skeleton.AsPPVoidParam(), 0, nullptr));
    // The skeleton itself has type 9 although its entry recorded category 0, so the entry must
    // take the type before the save changes it.
    EXPECT_EQ(skeleton->SkinType(), 9u);
    // The elder hair tone passed to the second save served for that call only.
    EXPECT_EQ(outfit->HairColor(), kFirstHair);
}

// Makes the persistence system refuse one resource type and checks that the save answers false,
// stops there and restores the outfit. What is already in the package stays, which shows the order
// of writing: facial data first, then for each age the skeleton followed by its entry.
TEST_F(OutfitFaces, AFailedSaveLeavesTheCharacterAsItCame) {
    const struct {
        const char* name;
        uint8_t age;
        uint32_t refused;
        // How many resources of the refused type still go through. With 1, the adult's entry is
        // saved and the elder's is refused, yet skeleton 4 is already in the package, hence {3,
        // 4}.
        uint32_t allowed;
        std::set<uint32_t> saved;
    } cases[] = {
        {"FacialData", 0x08, 0xCCCEF852, 0, {}},
        // The teen's own age is saved with the teen skeleton and stretch.
        {"TeenEntry", 0x04, 0xEBCF3E27, 0, {2}},
        // The adult fails while saving the elder.
        {"ElderEntry", 0x08, 0xEBCF3E27, 1, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIVXPersistDBSegment> package = SavedKivosPackage(c.name);
        ASSERT_NE(package, nullptr);
        // Set anew for each case, so a count used up in one case doesn't carry over to the next.
        mPersist->RefuseType(c.refused, c.allowed);
        cKJAutoRefCount<cQVKivoOutfitData> outfit = Person(c.age, 1, kGroup);
        EXPECT_FALSE(outfit->SaveAllFaces(package, kGroup, false, false, nullptr, nullptr));
        ExpectUnchanged(*outfit, c.age);
        EXPECT_EQ(SavedAges(package), c.saved) << "the save stops at the first failure";
    }
}

TEST_F(OutfitFaces, TheSavedFaceIsTakenUpAsAPassingArchetype) {
    // The face skin's geometry knows its subsets only with a device to build its parts for.
    nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
    ASSERT_TRUE(module.Ready()) << "no display or device: run the tests under xvfb-run";
    // The wires between the geometry and the graphic system are cut as the geometry goes.
    cKJAutoRefCount<cIVXSystemService> events(new nVXEvent::cEventSystemService());
    ASSERT_TRUE(mFramework.AddSystemService(events));
    ASSERT_TRUE(mFramework.AddSystemService(module.Canvas()));
    ASSERT_TRUE(mFramework.AddSystemService(module.System()));
    // Bound material names are the material manager's.
    cKJAutoRefCount<nQVCompositingTest::cCompositingMaterialManager> materials(
        new nQVCompositingTest::cCompositingMaterialManager());
    // The cache gets the manager's address, so `materials` has to stay alive for as long as the
    // cache points to it.
    nKJSceneGraph::nManagerCache::gMaterialManager.store(materials);
    // Undoes the global setup on every way out of the test, a failed ASSERT included. It is
    // declared after `materials` and before `outfit`, so the outfit is released first, then the
    // cache is cleared and the services go, and the manager's own reference is dropped last.
    struct tRemove {
        vx::testing::FakeFrameWork& framework;
        nVXSGGeometryTest::cGraphicsModule& module;
        ~tRemove() {
            nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
            framework.RemoveSystemService(module.System());
            framework.RemoveSystemService(module.Canvas());
        }
    } const remove{mFramework, module};
    const std::string folder = mSample.Layout().userDataDir + "SavedKivos/";
    ASSERT_TRUE(mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mPackage.AsPPVoidParam(), 1,
                                                folder.c_str(), "SampleKivo", cIQVPersistSystem::kSegmentTypePackage,
                                                true));
    cKJAutoRefCount<cIQVKivoOutfitData> outfit;
    ASSERT_TRUE(mPersist->GetResource(Key(0xAC598EAC, nQVSampleGame::kSavedKivoGroup, 1), cIQVKivoOutfitData::kIID,
                                      outfit.AsPPVoidParam(), 0, nullptr));
    // Looks the map up again on each call, so it reports the state after the save that has just
    // run.
    const auto held = [this] { return mSystem->GetArchetypeMap(3, 1)->count("tempArch"); };
    // The good save comes first and the refused one second, on the same outfit, so the second
    // round also shows that the first left nothing behind.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "saving");
        mPersist->RefuseType(fails ? 0xEBCF3E27 : 0);
        // The third argument is true in this test alone, and only the current age is saved.
        EXPECT_EQ(outfit->SaveAllFaces(mPackage, nQVSampleGame::kSavedKivoGroup, true, true, nullptr, nullptr),
                  !fails);
        // The face stack was built from the saved face, which passed through as an archetype.
        EXPECT_FLOAT_EQ(mSystem->ArchetypeAmount("tempArch"), 1.0F);
        // The temporary archetype is gone from the map whether the save worked or not, while the
        // amount it was given can still be read.
        EXPECT_EQ(held(), 0u);
        EXPECT_EQ(outfit->Age(), 0x08u);
    }
}

// Checks the skeletons made for a head: the first carries the face with its grip adjustments, and
// each locked object adds another one after it.
TEST_F(OutfitFaces, TheFaceSkeletonCarriesTheNeutralFaceAndTheGripAdjustments) {
    // A rounder face moves the mouth and eyes forward, so their grips get an offset.
    mSystem->PushArchetypeOperation(cQVLID(0x7F00C001, 0, 0, 37).ToString().c_str(), 0.5F);
    // The region offsets are read from updated geometry, so this has to come after the push and
    // before RegionMaskOffset.
    mSystem->UpdateGeometry(3, 1, true);
    cVector3f mouth(0.0F, 0.0F, 0.0F);
    cVector3f eyes(0.0F, 0.0F, 0.0F);
    ASSERT_TRUE(mSystem->RegionMaskOffset(3, 1, "mouth", mouth));
    ASSERT_TRUE(mSystem->RegionMaskOffset(3, 1, "eyes", eyes));
    // Makes sure the operation moved the mouth at all; with a zero offset the grip checks below
    // would pass without any adjustment.
    ASSERT_NEAR(mouth[2], 0.005F, kEps);

    cKJAutoRefCount<cQVKivoOutfitData> outfit = Person(0x08, 1, kGroup);
    tSkeletonList skeletons;
    outfit->PrepareHeadSkeleton(3, 1, skeletons);
    ASSERT_EQ(skeletons.size(), 1u) << "no locked shapes yet";
    nVXSceneGraph::cIResourceNode* face = skeletons[0];
    EXPECT_EQ(face->SkinType(), 0u);
    // The list returned here is for a skeleton without skin data: the face hangs below it as a
    // shape, and the search finds no skin.
    EXPECT_EQ(nKJSceneGraph::NextSkin(face, nullptr), nullptr);
    nVXSceneGraph::cIShapeRefNode* shapes = nKJSceneGraph::FindFirstShapeRef(face);
    ASSERT_NE(shapes, nullptr);
    ASSERT_EQ(shapes->NumShapes(), 1u);
    // Compares addresses: the skeleton must own a different shape object, so changing it can't
    // alter the face system's neutral face.
    EXPECT_NE(shapes->Shapes().Current(), mSystem->NeutralShape(3, 1)) << "a copy of the neutral face";

    const struct {
        const char* tag;
        cVector3f bone;
        cVector3f offset;
    } grips[] = {{"mouth_grip", cVector3f(0.0F, -0.05F, 0.08F), mouth},
                 {"glasses_grip", cVector3f(0.0F, 0.03F, 0.09F), eyes}};
    for (const auto& grip : grips) {
        SCOPED_TRACE(grip.tag);
        nVXSceneGraph::cIDataListExtension* adjust = BoneAdjust(face, grip.tag);
        ASSERT_NE(adjust, nullptr);
        cVector3f translation(0.0F, 0.0F, 0.0F);
        ASSERT_TRUE(adjust->Vector3fValue("bone_adjust_translation", translation));
        for (int i = 0; i < 3; ++i) {
            // The adjustment is the bone's own position plus the region's offset: for the mouth, z
            // is 0.08 + 0.005 = 0.085.
            EXPECT_NEAR(translation[i], grip.bone[i] + grip.offset[i], kEps) << i;
        }
        // Starts from a value that is not the identity, so the comparison below can only succeed
        // if the rotation was really read.
        nVXNumerics::cQuaternionf rotation(nVXNumerics::cVector4f(1.0F, 1.0F, 1.0F, 1.0F));
        ASSERT_TRUE(adjust->QuaternionfValue("bone_adjust_rotation", rotation));
        EXPECT_EQ(rotation, nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0F, 0.0F, 0.0F, 1.0F)));
    }

    // Locked glasses get a skeleton of their own, without grip adjustments.
    cMeshOp glasses;
    glasses.name = cQVLID(0x7F00C001, 0, 0, 24).ToString();
    glasses.kind = kMeshOpOverlay;
    glasses.amount = 1.0F;
    // A reference into the face system's mesh, not a copy: the object locked below has to land
    // where PrepareHeadSkeleton looks for it.
    cMeshEntry& mesh = *mSystem->GetMesh(3, 1, mSystem->CurrentLOD());
    mSystem->StartLockedObject(glasses, mesh);
    ASSERT_EQ(mesh.lockedObjects.size(), 1u);
    // A fresh list, so the size of 2 stands for the face and the glasses of this call alone.
    tSkeletonList withGlasses;
    outfit->PrepareHeadSkeleton(3, 1, withGlasses);
    ASSERT_EQ(withGlasses.size(), 2u);
    nVXSceneGraph::cIShapeRefNode* held = nKJSceneGraph::FindFirstShapeRef(withGlasses[1]);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->NumShapes(), 1u);
    EXPECT_NE(held->Shapes().Current(), static_cast<nVXSceneGraph::cIShape*>(mesh.lockedObjects[0].shape));
    // The locked object's category becomes the skin type of its skeleton, whereas the face
    // skeleton starts at 0.
    EXPECT_EQ(withGlasses[1]->SkinType(), mesh.lockedObjects[0].category);
    EXPECT_EQ(BoneAdjust(withGlasses[1], "mouth_grip"), nullptr);
}

// Two ways to have no usable skeleton: a key nothing is registered under, and a resource without a
// node. Both must leave the list empty instead of holding a null or half-built skeleton.
TEST_F(OutfitFaces, WithoutASkeletonOrANodeBelowItNoHeadSkeletonIsMade) {
    // A skeleton that is a bare resource node, with nothing below it to hang a face on.
    cKJAutoRefCount<nVXSceneGraph::cResourceNode> bare(new nVXSceneGraph::cResourceNode());
    ASSERT_TRUE(mPersist->AsIVXPersistResourceManager()->RegisterResource(
        KeyOfName("bareskel_cres"), bare->AsISGResource()->AsIVXPersistResource()));
    for (const char* name : {"noskel_cres", "bareskel_cres"}) {
        SCOPED_TRACE(name);
        cKJAutoRefCount<cQVKivoOutfitData> outfit = Person(0x08, 1, kGroup);
        outfit->SetSkeletonKey(KeyOfName(name));
        tSkeletonList skeletons;
        outfit->PrepareHeadSkeleton(3, 1, skeletons);
        EXPECT_TRUE(skeletons.empty());
    }
    // Taken out again while `bare` still holds the node, so the manager keeps no entry for it
    // after the test.
    mPersist->AsIVXPersistResourceManager()->UnregisterResource(KeyOfName("bareskel_cres"));
}

} // namespace
