// Preloading the images a material definition names, over the sample installation's skin materials and
// definitions stored by the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/outfits/tests/QVOutfitTestSupport.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;
using tPreload = nQVOutfitTest::RecordingPersistSystem::tPreload;
using nVXSceneGraph::cMaterialDefinition;

Key KeyOf(const std::string& name) {
    Key key;
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
    return key;
}

// An image preload as the outfit code asks for it.
tPreload Image(const std::string& name, uint32_t group = 0) {
    Key key = KeyOf(name + "_txtr");
    if (group != 0) {
        key.group = group;
    }
    return {key, 0, 60000, false, false};
}

// Makes the material definition class creatable and readable from records, as the scene-graph module
// does in the program.
class cMaterialDefinitionDirector final : public cKJCOMDllDirector {
public:
    cMaterialDefinitionDirector() {
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::MaterialsClasses()) {
            if (entry.clsid == cMaterialDefinition::kCLSID) {
                AddCls(entry.clsid, entry.create);
                cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D42; }
};

class QVMaterialTexturePreload : public nQVOutfitTest::CharacterServices {
protected:
    void SetUp() override {
        static const bool sAdded =
            (KJGetCOMDllDirector()->AddDirector(new cMaterialDefinitionDirector()), true);
        (void)sAdded;
        StartServices(true);
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(mSystem->RegisterObjectFactory(
            nVXSceneGraph::cSceneGraphFactory::kCLSID, cMaterialDefinition::kCLSID,
            nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory()));
        const std::string folder = mSample.Layout().resDir + "Catalog/Textures/";
        ASSERT_TRUE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mTextures.AsPPVoidParam(), 1,
                                                   folder.c_str(), "SkinTextures",
                                                   cIQVPersistSystem::kSegmentTypePackage, true));
        mSystem->Preloads().clear();
    }

    void TearDown() override {
        mTextures = nullptr;
        CharacterServices::TearDown();
    }

    // Stores a definition with the parameters under `name` + "_txmt" in a package of the user's folder.
    void Store(const std::string& name, const std::vector<std::pair<const char*, const char*>>& parameters) {
        if (mPackage == nullptr) {
            MakePackage("Materials");
        }
        cKJAutoRefCount<cMaterialDefinition> definition(new cMaterialDefinition());
        definition->SetMaterialName(name.c_str());
        definition->SetDefinition("StandardMaterial");
        for (const auto& [parameter, value] : parameters) {
            definition->SetParameter(parameter, value);
        }
        ASSERT_TRUE(definition->SetNameAndSegment((name + "_txmt").c_str(), mPackage));
        definition->SetDirty(true);
        ASSERT_TRUE(definition->Serialize());
        mSystem->UnregisterResource(KeyOf(name + "_txmt"));
    }

    cKJAutoRefCount<cIVXPersistDBSegment> mTextures;
};

TEST_F(QVMaterialTexturePreload, TheSampleSkinMaterialPreloadsItsThreeImagesInParameterOrder) {
    ASSERT_TRUE(mTextures->TestForRecord(KeyOf("kvbody_naked_txmt")));
    ASSERT_TRUE(PreloadMaterialTextures(KeyOf("kvbody_naked_txmt")));
    // The parameters are kept sorted by name: base, normal map, specular mask.
    const std::vector<tPreload> expected{Image("kvbody_naked-base"), Image("kvbody_naked-bump"),
                                         Image("kvbody_naked-spec")};
    EXPECT_EQ(mSystem->Preloads(), expected);
    // The images are in the sample's texture package, so each request can be served.
    for (const tPreload& preload : expected) {
        EXPECT_TRUE(mTextures->TestForRecord(preload.key)) << std::hex << preload.key.instance;
    }
}

TEST_F(QVMaterialTexturePreload, OnlyNamedTextureParametersWithAValueCountAndOtherGroupsAlsoAskTheDefault) {
    // Stored in a namespace, so that its "textureName" reads back in that namespace's group.
    Store("tp!mixed", {{"diffuseCoef", "0.5,0.5,1"},
                       {"myTEXTURENameOfTheLid", "lid"},
                       {"stdMatEmptyTextureName", ""},
                       {"textureName", "oak"},
                       {"textureSize", "256"},
                       {"texture_name", "notme"}});
    cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> loaded;
    ASSERT_TRUE(mSystem->GetResource(KeyOf("tp!mixed_txmt"), nVXSceneGraph::cIMaterialDefinition::kIID,
                                     loaded.AsPPVoidParam(), 0, nullptr));
    const char* relocated = loaded->ParameterValue("textureName");
    ASSERT_NE(relocated, nullptr);
    const uint32_t namespaced = KeyOf(std::string(relocated) + "_txtr").group;
    ASSERT_NE(namespaced, nKJSceneGraph::kDefaultGroup) << relocated;
    ASSERT_TRUE(PreloadMaterialTextures(KeyOf("tp!mixed_txmt")));
    const std::vector<tPreload> expected{Image("lid"), Image("oak", namespaced),
                                         Image("oak", nKJSceneGraph::kDefaultGroup)};
    EXPECT_EQ(mSystem->Preloads(), expected);
}

TEST_F(QVMaterialTexturePreload, AMaterialThatCannotBeLoadedAsksForNothing) {
    EXPECT_FALSE(PreloadMaterialTextures(KeyOf("nosuchmaterial_txmt")));
    // A record of another kind under the key is no definition either.
    EXPECT_FALSE(PreloadMaterialTextures(KeyOf("kvbody_naked-base_txtr")));
    EXPECT_TRUE(mSystem->Preloads().empty());
}

} // namespace

namespace {

using nQVMKRCore::cQVKivoOutfitData;

TEST_F(QVMaterialTexturePreload, TheDefaultFaceTextureIsKeptPerAgeGenderAndSpecies) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit(new cQVKivoOutfitData());
    outfit->SetAge(0x08);
    outfit->SetGender(1);
    outfit->SetSpecies(1);
    EXPECT_STREQ(outfit->GetDefaultSkinTone(), "kvface_naked-base");
    ASSERT_EQ(outfit->DefaultSkinTextureNames().size(), 1U);
    EXPECT_EQ(outfit->DefaultSkinTextureNames().begin()->first, 0x00080101U);
    EXPECT_STREQ(outfit->GetDefaultSkinTone(), "kvface_naked-base");

    // No naked face for that species: the mannequin, not kept, and the catalog is asked again.
    outfit->SetSpecies(2);
    EXPECT_STREQ(outfit->GetDefaultSkinTone(), "uuface-mannequin-uu");
    EXPECT_EQ(outfit->DefaultSkinTextureNames().size(), 1U);
    EXPECT_STREQ(outfit->GetDefaultSkinTone(), "uuface-mannequin-uu");
    // Another age is another entry.
    outfit->SetSpecies(1);
    outfit->SetAge(0x10);
    EXPECT_STREQ(outfit->GetDefaultSkinTone(), "kvface_naked-base");
    EXPECT_EQ(outfit->DefaultSkinTextureNames().count(0x00100101U), 1U);
}

} // namespace
