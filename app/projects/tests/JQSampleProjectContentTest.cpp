// The sample installation's project content, read back through the real skin catalog, bin catalog and
// persistence system: its entries beside the character data's, the materials' textures and the swatches.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/projects/tests/JQCharacterTestSupport.h"
#include "draw/VXBuffer.h"
#include "imagelib/VXPixov.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace {

using namespace nQVMKRCore;
using namespace nJQCharacterTest;
using F = nVXSceneGraph::cIImageData;

// Checks the written project content from the reading side: catalog queries give entries, the
// entries give keys, and those keys, or keys that Named makes from a name, are loaded through
// persistence. The first fixture's tests expect the content to be in place already. The last
// fixture starts with the character data alone, so its test has to parse, write the content, empty
// the tables and parse again, in that order. Item numbers tie the tests together: instances listed
// in the first test return as swatches, bin fragments and table growth in the later ones.
Key Named(const std::string& name, uint32_t type = 0) {
    Key key;
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), type, nullptr);
    return key;
}

class JQSampleProjectContent : public SampleCharacter {};

TEST_F(JQSampleProjectContent, TheCatalogListsTheItemsBesideTheCharacterData) {
    ivector<const cIQVSkinEntry*> skins;
    // The 0xFF masks and null filters keep the query wide, so the character data's entries (10 to
    // 18) and the project's (50 to 57) come back together.
    mCatalog->QuerySkins(&skins, 0xFF, 0xFF, nullptr, nullptr, 0, 0, 0, nullptr);
    std::vector<uint32_t> skinNumbers;
    for (const cIQVSkinEntry* entry : skins) {
        skinNumbers.push_back(const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->GetInstance());
    }
    // Comparing vectors checks the order as well as the contents, and the fixed indexes used below
    // rest on that order.
    EXPECT_EQ(skinNumbers,
              (std::vector<uint32_t>{10, 11, 12, 13, 14, 16, 17, 18, 50, 52, 53, 54, 55, 56, 57}));
    // The top: adult female, part 4 of the clothing category, family C-50, two overrides.
    const cIQVSkinEntry* top = skins[8];
    // Index 8 is instance 50, because the eight character data entries take the indexes 0 to 7.
    EXPECT_EQ(const_cast<cIQVSkinEntry*>(top)->AsIQVSkinEntryBase()->Age(), 0x08);
    EXPECT_EQ(const_cast<cIQVSkinEntry*>(top)->AsIQVSkinEntryBase()->Gender(), 0x01);
    EXPECT_EQ(top->Outfit(), 4);
    EXPECT_EQ(top->Category(), 0x001);
    EXPECT_EQ(top->FamilyId(), C(50));
    tMaterialOverrideList overrides;
    top->MaterialOverrides(&overrides);
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_STREQ(overrides[0]->Subset(), "top");
    EXPECT_STREQ(overrides[1]->Subset(), "body");
    // The naked items have the project's skin tone.
    for (size_t i = 9; i < skins.size(); ++i) {
        // Indexes 9 to 14 are the instances 52 to 57. The trace tells which of them failed.
        SCOPED_TRACE(i);
        EXPECT_EQ(skins[i]->SkinTone(), C(51));
        EXPECT_EQ(skins[i]->Category(), 0x080);
    }

    ivector<const cIQVSkinToneEntry*> tones;
    mCatalog->QuerySkinTones(&tones, 0x08, 0x01, 1, 0xFFFFFFFF, nullptr);
    bool projectTone = false;
    for (const cIQVSkinToneEntry* tone : tones) {
        // The query may return other tones too, so a single entry of family C(51), the tone the
        // naked items refer to, is enough.
        projectTone = projectTone || tone->FamilyId() == C(51);
    }
    EXPECT_TRUE(projectTone);

    ivector<const cIQVTextureOverlayEntry*> overlays;
    mCatalog->QueryTextureOverlays(&overlays, 0xFF, 0xFF, 0, nullptr, nullptr, nullptr, 0, 0);
    // Keyed by instance, so the order in which the query returns the overlays does not matter.
    std::map<uint32_t, uint32_t> subTypes;
    for (const cIQVTextureOverlayEntry* overlay : overlays) {
        subTypes[const_cast<cIQVTextureOverlayEntry*>(overlay)->AsIQVSkinEntryBase()->GetInstance()] =
            overlay->SubType();
    }
    EXPECT_EQ(subTypes,
              (std::map<uint32_t, uint32_t>{
                  {20, 1}, {21, 3}, {22, 3}, {23, 0}, {58, 3}, {59, 3}, {60, 1}, {61, 1}, {62, 1}}));
    // Family and instance are different numbers here: the filter is family C(63), while the one
    // entry it leaves is instance 64.
    ivector<const cIQVMeshOverlayEntry*> glasses;
    const cQVLID glassesFamily = C(63);
    mCatalog->QueryMeshOverlays(&glasses, 0x08, 0x02, 1, nullptr, nullptr, &glassesFamily, 0);
    ASSERT_EQ(glasses.size(), 1u);
    EXPECT_EQ(const_cast<cIQVMeshOverlayEntry*>(glasses[0])->AsIQVSkinEntryBase()->GetInstance(), 64u);
    EXPECT_EQ(glasses[0]->SubType(), 5u);
    EXPECT_EQ(glasses[0]->ShapeResourceKey(), Named("kvglasses_shpe"));
}

TEST_F(JQSampleProjectContent, EveryMaterialNamesTexturesThatLoadInTheirFormats) {
    // Each row maps a material to the texture parameters it must have and the format each texture
    // must load in. Names stand without their suffix; _txmt and _txtr are appended when the keys
    // are made. A texture parameter added to a material needs an entry here as well, or the lookup
    // by name fails.
    const std::map<std::string, std::map<std::string, F::tFormat>> materials = {
        {"kvproj_top",
         {{"stdMatBaseTextureName", F::kFormatDXT5}, {"stdMatNormalMapTextureName", F::kFormatNormalMap888}}},
        {"kvproj_topbody", {{"stdMatBaseTextureName", F::kFormatDXT1}}},
        {"kvproj_face_f", {{"stdMatBaseTextureName", F::kFormatARGB8888}}},
        {"kvproj_face_m", {{"stdMatBaseTextureName", F::kFormatARGB8888}}},
        {"kvproj_body_f", {{"stdMatBaseTextureName", F::kFormatDXT1}}},
        {"kvproj_body_m", {{"stdMatBaseTextureName", F::kFormatDXT1}}},
        {"kvproj_nakedtop", {{"stdMatBaseTextureName", F::kFormatDXT1}}},
        {"kvproj_nakedbottom", {{"stdMatBaseTextureName", F::kFormatDXT1}}},
        {"kvproj_eyes_default",
         {{"stdMatBaseTextureName", F::kFormatDXT1}, {"stdMatSpecMaskTextureName", F::kFormatARGB8888}}},
        {"kvproj_eyes_green",
         {{"stdMatBaseTextureName", F::kFormatDXT1}, {"stdMatSpecMaskTextureName", F::kFormatARGB8888}}},
        {"kvproj_makeup_f", {{"stdMatBaseTextureName", F::kFormatDXT5}}},
        {"kvproj_makeup_m", {{"stdMatBaseTextureName", F::kFormatDXT5}}},
        {"kvproj_glasses",
         {{"stdMatBaseTextureName", F::kFormatDXT5}, {"stdMatNormalMapTextureName", F::kFormatL8}}},
    };
    // Every material an item names is in the table.
    std::vector<Key> named;
    ivector<const cIQVSkinEntry*> skins;
    mCatalog->QuerySkins(&skins, 0xFF, 0xFF, nullptr, nullptr, 0, 0, 0, nullptr);
    for (const cIQVSkinEntry* skin : skins) {
        // The character data's skins stop at instance 18, so this limit keeps their overrides out
        // of the list.
        if (const_cast<cIQVSkinEntry*>(skin)->AsIQVSkinEntryBase()->GetInstance() >= 50) {
            tMaterialOverrideList overrides;
            skin->MaterialOverrides(&overrides);
            for (const cIQVSkinMaterialOverride* override : overrides) {
                named.push_back(override->ResourceKey());
            }
        }
    }
    // Seven items pass the limit: 50 and 52 to 57. The top has two overrides, which leaves six
    // among the other six items, eight in all.
    ASSERT_EQ(named.size(), 8u);
    for (const auto& [material, textures] : materials) {
        SCOPED_TRACE(material);
        cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> definition;
        ASSERT_TRUE(mSample.Persistence()->GetResource(Named(material + "_txmt"),
                                                       nVXSceneGraph::cIMaterialDefinition::kIID,
                                                       definition.AsPPVoidParam(), 0, nullptr));
        EXPECT_STREQ(definition->MaterialName(), material.c_str());
        // Ticks the material off. All equal keys go at once, so items may share a material, and a
        // row that no skin item names removes nothing.
        std::erase(named, Named(material + "_txmt"));
        uint32_t textureParameters = 0;
        for (uint32_t i = 0; i < definition->NumParameters(); ++i) {
            const auto parameter = definition->Parameter(i);
            // A std::string must not be built from a null pointer. A parameter without a name
            // becomes empty text, which does not contain TextureName and is skipped.
            const std::string name = parameter.first != nullptr ? parameter.first : "";
            if (name.find("TextureName") == std::string::npos) {
                continue;
            }
            ++textureParameters;
            SCOPED_TRACE(name);
            // This has to stop the test, because textures.at(name) below throws for a name the row
            // does not have.
            ASSERT_EQ(textures.count(name), 1u);
            cKJAutoRefCount<nVXSceneGraph::cIImageData> image;
            ASSERT_TRUE(mSample.Persistence()->GetResource(
                Named(std::string(parameter.second) + "_txtr", nVXSceneGraph::cImageData::kCLSID),
                nVXSceneGraph::cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr));
            EXPECT_EQ(image->Format(), textures.at(name));
            EXPECT_EQ(image->Width(0), 64u);
            EXPECT_EQ(image->Height(0), 64u);
        }
        // The loop shows that the material has no texture parameter outside the row; the count
        // shows that it does not have fewer. For kvproj_top both sides are 2.
        EXPECT_EQ(textureParameters, textures.size());
    }
    // Whatever is left was named by an item but matched no row. ADD_FAILURE does not stop the
    // test, so one run reports all the leftover keys.
    for (const Key& key : named) {
        ADD_FAILURE() << "an item names a material outside the table: " << std::hex << key.type << " "
                      << key.group << " " << key.instance << " " << key.resource;
    }
}

TEST_F(JQSampleProjectContent, SwatchesBinsAndFragmentsAreInPlace) {
    cKJAutoRefCount<cIVXPersistResourceFactory> found;
    // The swatches can only be loaded with a factory for their type. One is registered only when
    // the lookup finds none, so an existing registration stays as it is.
    if (!mSample.Persistence()->FindObjectFactory(nQVSampleGame::kSwatchType, found.AsPPTypeParam())) {
        cKJAutoRefCount<cVXPixovFactory> images(new cVXPixovFactory());
        ASSERT_TRUE(mSample.Persistence()->RegisterObjectFactory(cVXPixovFactory::kCLSID,
                                                                 nQVSampleGame::kSwatchType, images));
    }
    // 51 is the number of the skin tone's family; 59 and 60 are texture overlays of sub types 3
    // and 1.
    for (uint32_t number : {51u, 59u, 60u}) {
        SCOPED_TRACE(number);
        cKJAutoRefCount<cIVXPersistBufferResource> swatch;
        ASSERT_TRUE(mSample.Persistence()->GetResource(
            Key(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, number),
            cIVXPersistBufferResource::kIID, swatch.AsPPVoidParam(), 0, nullptr));
        cIVXBuffer* buffer = swatch->GetBuffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->Width(), 16u);
        EXPECT_EQ(buffer->Height(), 16u);
        // The buffer is held by a raw pointer, so its reference is given back by hand, after the
        // last read.
        buffer->Release();
    }

    // The user bins of types 0x08 and 0x10 beside the bins package's own (0x80 is its clothing bin).
    tBinList bins;
    mBinCatalog->GetSortedBins(bins);
    std::map<uint32_t, uint32_t> typeOfSample;
    for (const auto& bin : bins) {
        // Bins of other groups are passed over, so they cannot disturb the exact comparison below.
        if (bin->GetKey().group == nQVSampleGame::kBinGroup) {
            typeOfSample[bin->GetKey().instance] = bin->BinType();
        }
    }
    EXPECT_EQ(typeOfSample,
              (std::map<uint32_t, uint32_t>{{1, 0x001}, {2, 0x080}, {3, 0x100}, {4, 0x08}, {5, 0x10}}));
    cKJAutoRefCount<cIQVBinInfo> cosmetics;
    // Bin 5 is the one with type 0x10 above. It is loaded by key because GetSortedFragments takes
    // the bin itself, not its number.
    ASSERT_TRUE(mSample.Persistence()->GetResource(Key(cQVBinInfo::kCLSID, nQVSampleGame::kBinGroup, 5),
                                                   cIQVBinInfo::kIID, cosmetics.AsPPVoidParam(), 0, nullptr));
    tFragmentList fragments;
    mBinCatalog->GetSortedFragments(cosmetics, fragments);
    std::vector<uint32_t> objects;
    for (const auto& fragment : fragments) {
        objects.push_back(fragment->ObjectKey().instance);
    }
    // The order counts here too. 60 to 62 are the overlays of sub type 1, and 64 is the glasses
    // entry of the catalog test.
    EXPECT_EQ(objects, (std::vector<uint32_t>{60, 61, 62, 63, 64}));
}

// Without the project content the catalog holds the character data alone; writing it adds exactly its
// items, which the catalog finds when it discovers its segments again.
class JQSampleWithoutProjectContent : public nQVFaceTest::SampleFace {};

TEST_F(JQSampleWithoutProjectContent, TheProjectContentIsASeparateCall) {
    ASSERT_TRUE(mCatalog->ParseCatalog() > 0);
    // Texture overlays, mesh overlays, skin tones, hair tones, skins, neutral shapes, masks, archetypes,
    // modifiers.
    const std::vector<size_t> before = mCatalog->TableSizes();
    // (The user's downloaded skin tone is not registered here.)
    EXPECT_EQ(before, (std::vector<size_t>{4, 1, 3, 3, 8, 2, 5, 2, 1}));
    ASSERT_TRUE(nQVSampleGame::WriteProjectContent(mSample.Layout()));
    // Emptying the tables first makes the second set of sizes the result of one parse, not a
    // mixture with the entries read before the write.
    mCatalog->RemoveAllEntries();
    mCatalog->ParseCatalog();
    // Texture overlays grow by five (58 to 62), mesh overlays by two, skin tones by one and skins
    // by seven (50 and 52 to 57). The other five tables keep their sizes.
    EXPECT_EQ(mCatalog->TableSizes(), (std::vector<size_t>{9, 3, 4, 3, 15, 2, 5, 2, 1}));
}

} // namespace
