// The face material, the stack rebuilt from it and saved custom face skins, over the sample installation:
// its catalog, its skin textures and materials (read through the persistence system), the real texture
// manager and the tests' stand-in material manager.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "family/charcore/compositing/tests/QVCompositingMaterialManager.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace {

using namespace nQVMKRCore;
using nVXSceneGraph::cIMaterialDefinition;

// The family id text of the sample's entry `number` (its last word is the number).
std::string Family(uint32_t number) {
    // The last word is printed in hexadecimal, so Family(20) ends in 14, not 20. The same text
    // serves as the overlay name that is pushed and as the value expected in the cafOverlay
    // parameters.
    return cQVLID(0x7F00C001, 0, 0, number).ToString();
}

// Nothing checks whether the text was parsed, so a mistyped id would show up only in a later
// comparison.
cQVLID Id(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

// The expected cafSkinTone values repeat this text in lower case with dashes, so the constant and
// those expectations must change together.
const cQVLID kSkinTone2 = Id("b9a94827-7544-450c-a8f4-6f643ae89a71");
// Prints as 7f00c001-0000-0000-0000-000000000006, the text expected for cafHairTone.
const cQVLID kHairTone6 = cQVLID(0x7F00C001, 0, 0, 6);

// Adds materials to the sample face: SetUp opens two segments over the sample's texture catalog
// and publishes a material and a texture manager in the global manager cache, where the face
// system looks for them. TearDown undoes this in the opposite direction, taking the managers out
// of the cache before dropping them and the sample last.
class FaceMaterial : public nQVFaceTest::SampleFace {
protected:
    void SetUp() override {
        nQVFaceTest::ChainMaterialClasses();
        nQVFaceTest::SampleFace::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone; without this check
        // the lines below would go on with a half-built sample.
        if (HasFatalFailure()) {
            return;
        }
        // One factory makes both kinds of object. It is registered before the segments are opened,
        // so their material and image records can be turned into objects as soon as something
        // reads them.
        cIVXPersistResourceFactory* factory =
            nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory();
        for (uint32_t type :
             {nVXSceneGraph::cMaterialDefinition::kCLSID, nVXSceneGraph::cImageData::kCLSID}) {
            ASSERT_TRUE(mSample.Persistence()->RegisterObjectFactory(
                nVXSceneGraph::cSceneGraphFactory::kCLSID, type, factory));
        }
        // The text is appended without a separator, so resDir has to end in one.
        const std::string textures = mSample.Layout().resDir + "Catalog/Textures/";
        // Just a local reference: the tests do not touch this segment directly but read the skins
        // through the resource manager after SetUp has returned.
        cKJAutoRefCount<cIVXPersistDBSegment> skins;
        ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, skins.AsPPVoidParam(), 1, textures.c_str(), "SkinTextures",
            cIQVPersistSystem::kSegmentTypePackage, true));
        // Kept as a member, unlike the skins, because the tests pass it to SaveKivoSkin and then
        // look into it for the written records. It shares the directory of the skins but has a
        // segment name of its own.
        ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, mSaved.AsPPVoidParam(), 1, textures.c_str(), "CustomFaces",
            cIQVPersistSystem::kSegmentTypePackage, true));
        // The resource manager of this test's persistence system, not a cached one of an earlier test.
        KJ::ResetServiceCaches();
        mMaterials = new nQVCompositingTest::cCompositingMaterialManager();
        mTextures = new nVXSceneGraph::cTextureManager();
        mTextures->Init();
        // The face system gets its managers from this cache and not as arguments: with the
        // material entry set to null, UpdateMaterial returns null. The fixture's own references
        // keep both managers alive while they are published.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(mMaterials);
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
    }
    void TearDown() override {
        // The cache entries go first, so that nothing can fetch a manager that is being shut down
        // or released.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        // TearDown also runs after a SetUp that failed part way, and then the texture manager may
        // not have been made yet.
        if (mTextures != nullptr) {
            mTextures->Shutdown();
        }
        mMaterials = nullptr;
        mTextures = nullptr;
        // The segment came from the sample's persistence system, so its reference is dropped
        // before the base class takes the sample down.
        mSaved = nullptr;
        nQVFaceTest::SampleFace::TearDown();
        KJ::ResetServiceCaches();
    }

    // Goes by handle, as the manager has no lookup by name in use here. The pointer is borrowed
    // and unchecked, so callers name materials that are registered or can be loaded.
    cIMaterialDefinition* Definition(const char* name) {
        return mMaterials->MaterialInfoFromHandle(mMaterials->HandleForMaterial(name)).definition;
    }
    std::string Parameter(const char* material, const char* parameter) {
        const char* value = Definition(material)->ParameterValueIgnoreCase(parameter);
        return value != nullptr ? value : "<none>";
    }
    // Writes the operations straight into the system's stack and so avoids the merging that
    // PushOverlayOperation does. That is how {21, 22}, two overlays of one bin, can stand on the
    // stack together; pushed one after the other they would leave a single operation.
    void SetStack(const std::vector<uint32_t>& overlays) {
        tFVector<cMeshOp>& stack = mSystem->TestOperations();
        stack.clear();
        for (const uint32_t number : overlays) {
            cMeshOp op;
            op.name = Family(number);
            op.kind = kMeshOpOverlay;
            op.amount = 1.0F;
            stack.push_back(op);
        }
    }
    // Marks an entry " on" just when it is an overlay with an amount above 0.5. An archetype left
    // behind or an overlay switched off gets " ?" and so fails the comparison with the expected
    // names.
    std::vector<std::string> StackNames() {
        std::vector<std::string> names;
        for (const cMeshOp& op : mSystem->TestOperations()) {
            names.push_back(op.name + (op.kind == kMeshOpOverlay && op.amount > 0.5F ? " on" : " ?"));
        }
        return names;
    }
    // The local reference ends on return, so the returned pointer stays valid only as long as the
    // manager keeps the definition.
    cIMaterialDefinition* Register(const char* name, const char* definition,
                                   const std::map<std::string, std::string>& parameters) {
        cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> made(new nVXSceneGraph::cMaterialDefinition());
        made->SetMaterialName(name);
        made->SetDefinition(definition);
        for (const auto& [key, value] : parameters) {
            made->SetParameter(key.c_str(), value.c_str());
        }
        mMaterials->RegisterMaterialDefinition(made, 0);
        return made;
    }

    cKJAutoRefCount<nQVCompositingTest::cCompositingMaterialManager> mMaterials;
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> mTextures;
    // Receives the skins that SaveKivoSkin writes.
    cKJAutoRefCount<cIVXPersistDBSegment> mSaved;
};

TEST_F(FaceMaterial, OverlaysThatAreOnLayerByLayerIndexAndAreRecordedInTheParameters) {
    mSystem->SetSkinTone(kSkinTone2);
    mSystem->SetHairTone(kHairTone6);
    mSystem->PushOverlayOperation(Family(20).c_str(), true);
    mSystem->PushOverlayOperation(Family(21).c_str(), true);
    const char* name = mSystem->UpdateMaterial(3, 1, false);
    ASSERT_NE(name, nullptr);
    // The name is the base face followed by one suffix per layer. The blush (20) was pushed before
    // the blue eyes (21) but comes after them, because the suffixes follow the layer index and not
    // the stack.
    EXPECT_STREQ(name, "kvface_naked_kvover_eyes_blue_kvover_blush");
    // The cafOverlay parameters keep the stack's order instead, 20 and then 21, and each value
    // ends in a comma, which the rebuild from a material later needs to find the name.
    const std::map<std::string, std::string> expected = {
        {"paramAge", "3"},
        {"paramGender", "1"},
        {"cafNumOverlays", "2"},
        {"cafOverlay0", Family(20) + ","},
        {"cafOverlay1", Family(21) + ","},
        {"cafHairTone", "7f00c001-0000-0000-0000-000000000006"},
        {"cafSkinTone", "b9a94827-7544-450c-a8f4-6f643ae89a71"},
    };
    for (const auto& [parameter, value] : expected) {
        EXPECT_EQ(Parameter(name, parameter.c_str()), value) << parameter;
    }
    // The base face and two overlay layers.
    EXPECT_EQ(Parameter(name, "numTexturesToComposite"), "3");
    // Numbering starts at 0, so two overlays end at cafOverlay1.
    EXPECT_EQ(Parameter(name, "cafOverlay2"), "<none>");

    // Two overlays of one bin add the later one's layer, and both their parameters.
    SetStack({21, 22});
    name = mSystem->UpdateMaterial(3, 1, false);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "kvface_naked_kvover_eyes_brown");
    EXPECT_EQ(Parameter(name, "cafNumOverlays"), "2");
    EXPECT_EQ(Parameter(name, "cafOverlay0"), Family(21) + ",");
    EXPECT_EQ(Parameter(name, "cafOverlay1"), Family(22) + ",");

    // An overlay switched off later is not on; with none the base face material itself carries them.
    SetStack({20});
    // Hits the operation that SetStack made for the same overlay and switches it off, so the
    // overlay count becomes 0 while the age and the tones from the start of the test are still
    // written.
    mSystem->PushOverlayOperation(Family(20).c_str(), false);
    name = mSystem->UpdateMaterial(3, 1, false);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "kvface_naked");
    EXPECT_EQ(Parameter("kvface_naked", "cafNumOverlays"), "0");
    EXPECT_EQ(Parameter("kvface_naked", "paramAge"), "3");
    EXPECT_EQ(Parameter("kvface_naked", "cafSkinTone"), "b9a94827-7544-450c-a8f4-6f643ae89a71");
}

TEST_F(FaceMaterial, MeshOverlaysThatAreOnAreLockedOnEveryLevelAndCountAsOverlays) {
    // A leftover planted on level 0: if locking merely appended, level 0 would hold two objects
    // below and level 1 one.
    mSystem->GetMesh(3, 1, 0)->lockedObjects.emplace_back();
    SetStack({24});
    const char* name = mSystem->UpdateMaterial(3, 1, false);
    ASSERT_NE(name, nullptr);
    // The glasses (24) are a mesh and not a texture layer, so they add no suffix to the name, yet
    // they are counted in the parameters.
    EXPECT_STREQ(name, "kvface_naked");
    EXPECT_EQ(Parameter(name, "cafNumOverlays"), "1");
    EXPECT_EQ(Parameter(name, "cafOverlay0"), Family(24) + ",");
    for (uint32_t lod : {0u, 1u}) {
        const cMeshEntry* mesh = mSystem->GetMesh(3, 1, lod);
        ASSERT_EQ(mesh->lockedObjects.size(), 1u) << lod << ": the list is emptied first";
        EXPECT_EQ(mesh->lockedObjects[0].restPositions.size(), 8u);
        EXPECT_STREQ(mesh->lockedObjects[0].shape->BoundMaterialName("glasses"), "kvglasses")
            << "the override's material without its suffix";
    }
}

TEST_F(FaceMaterial, AnOverlayOfAnotherHairToneIsFoundThroughTheProxyOnlyWhenTheMaterialIsMade) {
    mSystem->SetHairTone(kHairTone6);
    SetStack({22});
    const char* made = mSystem->UpdateMaterial(3, 1, false);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made, "kvface_naked_kvover_eyes_brown");
    // Copied, so that the later calls into the system cannot affect the name the test still needs.
    const std::string source = made;
    // A name passed in is used as it stands. With null the system makes one from its counter, as
    // the test of fresh names shows.
    const char* saved = mSystem->SaveKivoSkin(source.c_str(), mSaved, "kvtest_saved", 0, nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved, "kvtest_saved");
    // The saved skin is a copy of the base face material alone, with the source's overlay parameters.
    EXPECT_EQ(Parameter(saved, "baseTexture1"), "<none>");
    // The count and the overlay name come from the source's parameters, so they are kept even
    // though the overlay's texture was not added to the copy.
    EXPECT_EQ(Parameter(saved, "cafNumOverlays"), "1");
    EXPECT_EQ(Parameter(saved, "cafOverlay0"), Family(22) + ",");
    EXPECT_EQ(Parameter(saved, "eyeGizmoEnable"), "true");
    // Saving must not strip the layers from the source itself.
    EXPECT_NE(Parameter(source.c_str(), "baseTexture1"), "<none>");
}

TEST_F(FaceMaterial, TheStackIsRebuiltFromAMaterialsParameters) {
    mSystem->SetSkinTone(kSkinTone2);
    mSystem->SetHairTone(kHairTone6);
    SetStack({20, 21});
    const std::string first = mSystem->UpdateMaterial(3, 1, false);
    SetStack({21, 22});
    // This material's name differs from the first one's, so both stay registered and can be read
    // back in turn.
    const std::string shared = mSystem->UpdateMaterial(3, 1, false);

    // Tones are cleared and an archetype is pushed so that the checks can fail: the tones must
    // come back from the material, and the archetype must be gone from the stack.
    mSystem->SetSkinTone(cQVLID());
    mSystem->SetHairTone(cQVLID());
    mSystem->PushArchetypeOperation(Family(37).c_str(), 0.5F);
    mSystem->SetupStackFromMaterial(first.c_str(), true);
    EXPECT_EQ(mSystem->GetSkinTone(), kSkinTone2);
    EXPECT_EQ(mSystem->GetHairTone(), kHairTone6);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{Family(20) + " on", Family(21) + " on"}));
    // A parameter whose overlay shares a bin with an earlier one renames that operation.
    mSystem->SetupStackFromMaterial(shared.c_str(), true);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{Family(22) + " on"}));

    // A material without the parameters, or one the manager does not know, changes nothing.
    mSystem->SetHairTone(cQVLID());
    for (const char* other : {"kvbody_naked", "kvtest_unknown"}) {
        SCOPED_TRACE(other);
        mSystem->SetupStackFromMaterial(other, false);
        EXPECT_EQ(StackNames(), (std::vector<std::string>{Family(22) + " on"}));
        EXPECT_EQ(mSystem->GetHairTone(), cQVLID());
    }

    // The overlay count is read from a file: a negative count is none, a huge one stops at the parameters.
    Register("kvtest_negative", "KivoSkin", {{"cafNumOverlays", "-4"}, {"cafOverlay0", Family(20) + ","}});
    // cafOverlay0 is present in this material, so the empty stack shows that the count decides and
    // the parameter is not read regardless.
    mSystem->SetupStackFromMaterial("kvtest_negative", true);
    EXPECT_TRUE(StackNames().empty());
    Register(
        "kvtest_huge", "KivoSkin",
        {{"cafNumOverlays", "2000000000"}, {"cafOverlay0", Family(23)}, {"cafOverlay1", Family(20) + ",x"}});
    // Reading ends at cafOverlay2, which is missing, long before the count is reached. The empty
    // name is accepted because an overlay pushed onto an empty stack is not looked up.
    mSystem->SetupStackFromMaterial("kvtest_huge", true);
    // The first has no comma: the empty name goes onto the empty stack; the second's text before its
    // comma is pushed after it.
    EXPECT_EQ(StackNames(), (std::vector<std::string>{" on", Family(20) + " on"}));
}

TEST_F(FaceMaterial, CustomSkinsAreSavedUnderFreshNamesIntoTheSegment) {
    SetStack({20});
    const std::string source = mSystem->UpdateMaterial(3, 1, false);
    ASSERT_FALSE(source.empty());
    // The counter is written in hexadecimal; 3 and 1 are the age and gender the source was made
    // for. A counter of 11 gives ss_customFace_0xb_3_1_cmpm.
    const auto nameAt = [](uint32_t counter) {
        char text[96];
        std::snprintf(text, sizeof(text), "ss_customFace_0x%x_3_1_cmpm", counter);
        return std::string(text);
    };
    // Read and not assumed to be zero, so the expectations are relative. The counter goes up
    // before the name is formed, hence start + 1 for the first save.
    const uint32_t start = mSystem->CustomFaceCounter();
    const char* one =
        mSystem->SaveKivoSkin(source.c_str(), mSaved, nullptr, nQVSampleGame::kSavedKivoGroup, nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(std::string(one), nameAt(start + 1));
    const std::string firstName = one;
    // A name already registered is skipped.
    Register(nameAt(start + 2).c_str(), "KivoSkin", {});
    const char* two =
        mSystem->SaveKivoSkin(source.c_str(), mSaved, nullptr, nQVSampleGame::kSavedKivoGroup, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::string(two), nameAt(start + 3));
    // The skipped number is used up as well: start + 1 went to the first save, start + 2 was
    // taken, and start + 3 went to the second.
    EXPECT_EQ(mSystem->CustomFaceCounter(), start + 3);

    for (const std::string& name : {firstName, std::string(two)}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(mMaterials->HasRegisteredMaterialDefinitionByName(name.c_str()));
        EXPECT_EQ(Parameter(name.c_str(), "eyeGizmoEnable"), "true");
        EXPECT_EQ(Parameter(name.c_str(), "cafNumOverlays"), "1");
        EXPECT_EQ(Parameter(name.c_str(), "cafOverlay0"), Family(20) + ",");
        char resource[160];
        // The number before the exclamation mark ends up as the key's group, which is checked
        // against the group passed to SaveKivoSkin.
        std::snprintf(resource, sizeof(resource), "#0x7f00d001!%s_txmt", name.c_str());
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, resource, nVXSceneGraph::cMaterialDefinition::kCLSID, nullptr);
        EXPECT_EQ(key.group, nQVSampleGame::kSavedKivoGroup);
        EXPECT_TRUE(mSaved->TestForRecord(key)) << resource;
        // The record is in the segment but not registered as a live resource, so the GetResource
        // call below has to read what was written.
        EXPECT_FALSE(KJ::RM()->HasRegisteredResource(key));
        // What was written reads back as the material under its relocated name.
        cKJAutoRefCount<cIMaterialDefinition> read;
        ASSERT_TRUE(KJ::RM()->GetResource(key, cIMaterialDefinition::kIID, read.AsPPVoidParam(), 0, nullptr));
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->ParameterValue("eyeGizmoEnable"), "true");
    }

    // A source that is not a composited face material gives nothing and leaves the counter.
    EXPECT_EQ(mSystem->SaveKivoSkin("kvglasses", mSaved, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(mSystem->SaveKivoSkin("kvtest_unknown", mSaved, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(mSystem->CustomFaceCounter(), start + 3);
}

TEST_F(FaceMaterial, WithoutABaseFaceLayerNothingIsMadeSetOrCounted) {
    // No skin of the catalog is for an age beyond the sixth.
    SetStack({20});
    // Age 6 has no base face layer, so there is nothing to put the overlay on and no name is
    // returned.
    EXPECT_EQ(mSystem->UpdateMaterial(6, 1, false), nullptr);
    // Saving takes age and gender from the source's parameters, so this material leads it to the
    // same missing base layer.
    Register("kvtest_ageless", "KivoSkin", {{"paramAge", "6"}, {"paramGender", "1"}});
    const uint32_t start = mSystem->CustomFaceCounter();
    EXPECT_EQ(mSystem->SaveKivoSkin("kvtest_ageless", mSaved, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(mSystem->CustomFaceCounter(), start);
    // Without a material manager nothing is made or changed.
    nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
    EXPECT_EQ(mSystem->UpdateMaterial(3, 1, false), nullptr);
    mSystem->SetupStackFromMaterial("kvface_naked", true);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{Family(20) + " on"}));
    EXPECT_EQ(mSystem->SaveKivoSkin("kvface_naked", mSaved, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(mSystem->CustomFaceCounter(), start);
    nKJSceneGraph::nManagerCache::gMaterialManager.store(mMaterials);
}

} // namespace
