/*
 * Drives material creation and validation from lists of material names, against the material,
 * texture and resource managers that Host() hands out. A test makes or registers a composite, then
 * looks it up by name and compares its definition's parameters, the layer lists held by its
 * textures' update strategies, and the log records. Layer order matters throughout: the first name
 * is the bottom layer, and parameter suffixes such as baseTexture2 follow the position in the
 * input, even when a layer before it was skipped. TakeRecords both returns and drains the log, so
 * its place in a test decides which calls a comparison covers. The last test repeats the path with
 * the sample game's own package instead of the fixture alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "family/charcore/compositing/QVSkinCompositionSupport.h"
#include "family/charcore/compositing/internal/QVCompositedTextureStrategies.h"
#include "family/charcore/compositing/tests/QVCompositingTestSupport.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "scenegraph/materials/VXSGTexture.h"

namespace {

using namespace nQVCompositingTest;
using namespace nQVSkinCompositionSupport;
using nQVSkinCompositionSupport::nStrategies::cCompositedTextureUpdateStrategy;
using nVXSceneGraph::cIMaterialDefinition;

// Each new string goes straight into a counted pointer, and the order of the names is kept because
// it is the layer order. A list passed as a temporary argument lives until the whole call
// expression ends, so the callee can read it throughout.
std::vector<cKJAutoRefCount<cIVXString>> Names(std::vector<const char*> names) {
    std::vector<cKJAutoRefCount<cIVXString>> out;
    for (const char* name : names) {
        out.emplace_back(new cKJString(name));
    }
    return out;
}

// The handle doubles as an index into the entries, so the null handle has to be sorted out before
// indexing. A null result can mean either an unknown name or an entry registered without a
// definition.
cIMaterialDefinition* Registered(const char* name) {
    const uint32_t handle = Host().materials->Find(name);
    return handle == nVXSceneGraph::cIMaterialManager::kNullHandle
               ? nullptr
               : Host().materials->entries[handle].definition;
}

// A parameter that is absent reads as "(none)", which keeps it apart from one that is present but
// empty.
std::string Parameter(cIMaterialDefinition* definition, const char* name) {
    const char* value = definition->ParameterValue(name);
    return value != nullptr ? value : "(none)";
}

// Registration is checked first, so an unknown name gives null and the handle lookups run only for
// a name that exists.
nVXSceneGraph::cITexture* Texture(const char* name) {
    if (!Host().textures->HasRegisteredTextureByName(name)) {
        return nullptr;
    }
    return Host().textures->TextureFromHandle(Host().textures->HandleForTexture(name));
}

// Null covers three cases at once: no such texture, a texture that is not procedural, and a
// strategy of another type. The first needs no check of its own because dynamic_cast of a null
// pointer gives null.
cCompositedTextureUpdateStrategy* StrategyOf(const char* name) {
    auto* texture = dynamic_cast<nVXSceneGraph::cProceduralTexture*>(Texture(name));
    return texture != nullptr ? dynamic_cast<cCompositedTextureUpdateStrategy*>(texture->UpdateStrategy())
                              : nullptr;
}

// Turned into standard strings so that whole lists can be compared with ==, which checks length,
// order and empty entries together.
std::vector<std::string> Strings(const std::vector<cKJString>& texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

// Looks for a part of a record, so it passes whatever else was logged; the tests that compare the
// whole TakeRecords list also prove that nothing else was.
bool Logged(const std::vector<std::string>& records, const std::string& text) {
    return std::any_of(records.begin(), records.end(),
                       [&](const std::string& record) { return record.find(text) != std::string::npos; });
}

class QVCompositedMaterial : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes gtest skip the test body, so no test runs on a host that
        // did not come up.
        ASSERT_TRUE(Ready()) << Host().error;
        StoreSampleSkins();
        // Drained last, so that records made while storing the skins do not turn up in a test's
        // own comparison.
        TakeRecords();
    }
};

// An empty first name refuses the whole list even though the second name is usable, and in both
// cases the output string keeps its earlier value.
TEST_F(QVCompositedMaterial, NoNamesOrAnEmptyFirstNameGiveNoMaterial) {
    cKJString out("unchanged");
    EXPECT_EQ(CreateCompositedMaterial({}, out, false), 0xFFFFFFFFu);
    EXPECT_EQ(CreateCompositedMaterial(Names({"", "kvtop_tee"}), out, false), 0xFFFFFFFFu);
    EXPECT_EQ(out, "unchanged");
}

// With a single name there is nothing to composite: the handle and the name returned are those of
// the material itself.
TEST_F(QVCompositedMaterial, OneNameGivesThatMaterial) {
    cKJString out;
    const uint32_t handle = CreateCompositedMaterial(Names({"kvface_naked"}), out, false);
    EXPECT_NE(handle, 0xFFFFFFFFu);
    EXPECT_EQ(out, "kvface_naked");
    EXPECT_EQ(handle, Host().materials->HandleForMaterial("kvface_naked"));
    EXPECT_STREQ(Host().materials->MaterialInfoFromHandle(handle).definition->Definition(), "KivoSkin");
}

TEST_F(QVCompositedMaterial, TwoLayersMakeAKivoSkinComposite) {
    // Baseline for the counts below: one new texture each for diffuse, specular and bump, and none
    // when the same list is asked for again.
    const size_t texturesBefore = Host().textures->NumRegisteredTextures();
    cKJString out;
    const uint32_t handle = CreateCompositedMaterial(Names({"kvbody_naked", "kvtop_tee"}), out, false);
    EXPECT_EQ(out, "kvbody_naked_kvtop_tee");
    ASSERT_NE(handle, 0xFFFFFFFFu);
    cIMaterialDefinition* composite = Host().materials->MaterialInfoFromHandle(handle).definition;
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(Host().materials->entries[handle].flags, 2u);
    EXPECT_STREQ(composite->MaterialName(), "kvbody_naked_kvtop_tee");
    EXPECT_STREQ(composite->Definition(), "KivoSkin");
    EXPECT_EQ(Parameter(composite, "numTexturesToComposite"), "2");
    EXPECT_EQ(Parameter(composite, "baseTexture0"), "kvbody_naked-base");
    EXPECT_EQ(Parameter(composite, "baseTexture1"), "kvtop_tee-base");
    EXPECT_EQ(Parameter(composite, "specTexture0"), "kvbody_naked-spec");
    // The upper layer has no specular mask and no normal map, so its numbered parameters are not
    // written at all, while the base parameters exist for both layers.
    EXPECT_EQ(Parameter(composite, "specTexture1"), "(none)");
    EXPECT_EQ(Parameter(composite, "bumpTexture0"), "kvbody_naked-bump");
    EXPECT_EQ(Parameter(composite, "bumpTexture1"), "(none)");
    EXPECT_EQ(Parameter(composite, "stdMatNormalMapTextureEnabled"), "true");
    EXPECT_EQ(Parameter(composite, "compositeBaseTextureName"), "kvbody_naked_kvtop_tee-diffuse");
    EXPECT_EQ(Parameter(composite, "compositeSpecTextureName"), "kvbody_naked_kvtop_tee-spec");
    EXPECT_EQ(Parameter(composite, "compositeBumpTextureName"), "kvbody_naked_kvtop_tee-bump");
    // The first layer's own parameters come along with the clone.
    EXPECT_EQ(Parameter(composite, "stdMatBaseTextureName"), "kvbody_naked-base");
    EXPECT_EQ(composite->NumDependentTextures(), 3u);
    EXPECT_EQ(Host().textures->NumRegisteredTextures(), texturesBefore + 3);
    ASSERT_NE(StrategyOf("kvbody_naked_kvtop_tee-diffuse"), nullptr);
    EXPECT_EQ(Strings(StrategyOf("kvbody_naked_kvtop_tee-diffuse")->LayerNames()),
              (std::vector<std::string>{"kvbody_naked-base", "kvtop_tee-base"}));
    // In the strategy the missing mask is an empty name instead of a gap, so position 1 still
    // means the second layer and stays paired with its base texture.
    EXPECT_EQ(Strings(StrategyOf("kvbody_naked_kvtop_tee-spec")->LayerNames()),
              (std::vector<std::string>{"kvbody_naked-spec", ""}));
    EXPECT_EQ(Strings(StrategyOf("kvbody_naked_kvtop_tee-bump")->LayerNames()),
              (std::vector<std::string>{"kvbody_naked-bump", ""}));
    // The base names are complete although the second bump name is empty, because a further layer
    // is blended by the alpha of its base image.
    EXPECT_EQ(Strings(StrategyOf("kvbody_naked_kvtop_tee-bump")->BaseNames()),
              (std::vector<std::string>{"kvbody_naked-base", "kvtop_tee-base"}));
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    // The three textures compose on the device.
    for (const char* name :
         {"kvbody_naked_kvtop_tee-diffuse", "kvbody_naked_kvtop_tee-spec", "kvbody_naked_kvtop_tee-bump"}) {
        // Adds the texture's name to a failure message, which the loop would otherwise leave out.
        SCOPED_TRACE(name);
        EXPECT_TRUE(Texture(name)->InitDeviceTextures());
    }
    // Composing has to stay silent too: an empty layer name means no texture, and only a named one
    // that cannot be loaded is reported.
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());

    // The same list again: the registered composite, no new textures.
    cKJString again;
    EXPECT_EQ(CreateCompositedMaterial(Names({"kvbody_naked", "kvtop_tee"}), again, false), handle);
    EXPECT_EQ(again, "kvbody_naked_kvtop_tee");
    EXPECT_EQ(Host().textures->NumRegisteredTextures(), texturesBefore + 3);
    // Without the rebuild flag the device textures made above are left as they are.
    EXPECT_TRUE(Texture("kvbody_naked_kvtop_tee-diffuse")->AreDeviceTexturesInitialized());
    // Emptied so that the comparison after the next call shows only what that call reparsed.
    Host().materials->reparsed.clear();
    // With the rebuild flag its textures are shut down and the shaders reparsed.
    EXPECT_EQ(CreateCompositedMaterial(Names({"kvbody_naked", "kvtop_tee"}), again, true), handle);
    for (const char* name :
         {"kvbody_naked_kvtop_tee-diffuse", "kvbody_naked_kvtop_tee-spec", "kvbody_naked_kvtop_tee-bump"}) {
        EXPECT_FALSE(Texture(name)->AreDeviceTexturesInitialized()) << name;
    }
    // One entry is expected, so the composite is reparsed once and not once per texture.
    EXPECT_EQ(Host().materials->reparsed, (std::vector<std::string>{"kvbody_naked_kvtop_tee"}));
    EXPECT_EQ(Host().textures->NumRegisteredTextures(), texturesBefore + 3);
    // Composed again on the next creation.
    EXPECT_TRUE(Texture("kvbody_naked_kvtop_tee-diffuse")->InitDeviceTextures());
}

TEST_F(QVCompositedMaterial, ALayerWhoseNormalMapIsMissingIsLeftOutButCounted) {
    cKJString out;
    const uint32_t handle = CreateCompositedMaterial(Names({"kvbody_fat", "kvnobump"}), out, false);
    EXPECT_EQ(out, "kvbody_fat_kvnobump");
    cIMaterialDefinition* composite = Registered("kvbody_fat_kvnobump");
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(Host().materials->Find("kvbody_fat_kvnobump"), handle);
    // The count comes from the names passed in, not from the layers that were kept, so anything
    // that reads the numbered parameters back must expect gaps.
    EXPECT_EQ(Parameter(composite, "numTexturesToComposite"), "2");
    EXPECT_EQ(Parameter(composite, "baseTexture0"), "kvbody_fat-base");
    // The missing normal map costs the layer its base texture as well, although only the bump name
    // failed to load.
    EXPECT_EQ(Parameter(composite, "baseTexture1"), "(none)");
    EXPECT_EQ(Parameter(composite, "bumpTexture1"), "(none)");
    // The normal-map name still made the composite a bumped one.
    EXPECT_EQ(Parameter(composite, "stdMatNormalMapTextureEnabled"), "true");
    // A layer left out takes no place in the strategy: the list has one entry while
    // numTexturesToComposite says 2.
    EXPECT_EQ(Strings(StrategyOf("kvbody_fat_kvnobump-diffuse")->LayerNames()),
              (std::vector<std::string>{"kvbody_fat-base"}));
    EXPECT_EQ(TakeRecords(),
              (std::vector<std::string>{"Skin Composition|2|Texture kvmissing-bump could not be loaded!\n"}));
}

TEST_F(QVCompositedMaterial, OnlyTheSecondLayerHavingANormalMapGivesTheFirstAnEmptyName) {
    cKJString out;
    CreateCompositedMaterial(Names({"kvface_naked", "kvtop_tee_bumped"}), out, false);
    cIMaterialDefinition* composite = Registered(out.c_str());
    ASSERT_NE(composite, nullptr);
    // The reverse of a missing upper map: the bottom layer has none, so parameter 0 is absent and
    // the bump strategy starts with an empty name.
    EXPECT_EQ(Parameter(composite, "bumpTexture0"), "(none)");
    EXPECT_EQ(Parameter(composite, "bumpTexture1"), "kvtop_tee-bump");
    EXPECT_EQ(Parameter(composite, "compositeSpecTextureName"), "(none)");
    EXPECT_EQ(Texture("kvface_naked_kvtop_tee_bumped-spec"), nullptr) << "no specular mask in any layer";
    EXPECT_EQ(Strings(StrategyOf("kvface_naked_kvtop_tee_bumped-bump")->LayerNames()),
              (std::vector<std::string>{"", "kvtop_tee-bump"}));
    // Diffuse and bump only, since no specular texture is made when none of the layers has a mask.
    EXPECT_EQ(composite->NumDependentTextures(), 2u);
}

TEST_F(QVCompositedMaterial, ALayerWithoutABaseNameIsReportedAndSkipped) {
    cKJString out;
    CreateCompositedMaterial(Names({"kvbody_fat", "kvnobase", "kvtop_tee"}), out, false);
    EXPECT_EQ(out, "kvbody_fat_kvnobase_kvtop_tee");
    cIMaterialDefinition* composite = Registered(out.c_str());
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(Parameter(composite, "numTexturesToComposite"), "3");
    EXPECT_EQ(Parameter(composite, "baseTexture1"), "(none)");
    // The third name keeps suffix 2 although the second was skipped; suffixes are not closed up.
    EXPECT_EQ(Parameter(composite, "baseTexture2"), "kvtop_tee-base");
    // The report names the composite being built, not the layer without a base.
    EXPECT_EQ(TakeRecords(),
              (std::vector<std::string>{"Skin Composition|2|Material kvbody_fat_kvnobase_kvtop_tee "
                                        "has no base texture! Cannot composite!\n"}));
}

// A layer whose material has no definition is reported and skipped; a first one gives none.
TEST_F(QVCompositedMaterial, ALayerWithoutADefinitionIsSkippedAndAFirstOneGivesNone) {
    // Put into the entries directly, to get a registered name whose definition is null.
    Host().materials->entries.push_back({nullptr, "kvundefined", 0});
    cKJString out;
    CreateCompositedMaterial(Names({"kvbody_fat", "kvundefined"}), out, false);
    EXPECT_EQ(out, "kvbody_fat_kvundefined");
    cIMaterialDefinition* composite = Registered(out.c_str());
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(Parameter(composite, "baseTexture1"), "(none)");
    EXPECT_TRUE(Logged(TakeRecords(), "Material kvundefined has no definition! Cannot composite!\n"));
    cKJString first("unchanged");
    EXPECT_EQ(CreateCompositedMaterial(Names({"kvundefined", "kvbody_fat"}), first, false), 0xFFFFFFFFu);
    // Here the output is emptied, unlike with an empty first name, where it keeps its old value.
    EXPECT_EQ(first, "");
    EXPECT_EQ(Registered("kvundefined_kvbody_fat"), nullptr);
}

TEST_F(QVCompositedMaterial, ValidatingASavedCompositeWithRegisteredTexturesOnlyAddsTheDependents) {
    cKJString out;
    CreateCompositedMaterial(Names({"kvbody_naked", "kvbottom_jeans"}), out, false);
    cIMaterialDefinition* made = Registered(out.c_str());
    ASSERT_NE(made, nullptr);
    // The composite as it comes back from a resource: its parameters, no textures.
    cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> saved(new nVXSceneGraph::cMaterialDefinition());
    saved->SetMaterialName("kvsaved_one");
    // Lower case on purpose: validation below still accepts it, so the definition name is compared
    // without regard to case.
    saved->SetDefinition("kivoskin");
    // Copying the parameters also copies the composite texture names, which point at textures that
    // are still registered from the creation above.
    for (uint32_t k = 0; k < made->NumParameters(); ++k) {
        saved->SetParameter(made->Parameter(k).first, made->Parameter(k).second);
    }
    Host().materials->RegisterMaterialDefinition(saved, 0);
    const size_t before = Host().textures->NumRegisteredTextures();
    EXPECT_TRUE(ValidateCompositedMaterial("kvsaved_one", "kvbody_fat-base"));
    // The bottom layer has a specular mask, yet only the bump and diffuse textures become
    // dependents on validation.
    EXPECT_EQ(saved->NumDependentTextures(), 2u);
    EXPECT_EQ((std::vector<std::string>{saved->DependentTextureName(0), saved->DependentTextureName(1)}),
              (std::vector<std::string>{"kvbody_naked_kvbottom_jeans-bump",
                                        "kvbody_naked_kvbottom_jeans-diffuse"}));
    // The textures were found by name, so none was made a second time.
    EXPECT_EQ(Host().textures->NumRegisteredTextures(), before);
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
}

TEST_F(QVCompositedMaterial, ValidatingASavedCompositeMakesItsDiffuseAndBumpTexturesAgain) {
    cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> saved(new nVXSceneGraph::cMaterialDefinition());
    saved->SetMaterialName("kvsaved_two");
    saved->SetDefinition("KivoSkin");
    // Three layers are read back, with suffixes 0 to 2. The first two name a base texture that
    // does not exist, so the bottom and a later layer meet the same fault and are treated
    // differently.
    saved->SetParameter("numTexturesToComposite", "3");
    saved->SetParameter("baseTexture0", "kvgone-base");
    saved->SetParameter("bumpTexture0", "kvbody_naked-bump");
    saved->SetParameter("baseTexture1", "kvgone-base");
    saved->SetParameter("baseTexture2", "kvtop_tee-base");
    saved->SetParameter("compositeBaseTextureName", "kvsaved_two-diffuse");
    saved->SetParameter("compositeSpecTextureName", "kvsaved_two-spec");
    saved->SetParameter("compositeBumpTextureName", "kvsaved_two-bump");
    Host().materials->RegisterMaterialDefinition(saved, 0);
    EXPECT_TRUE(ValidateCompositedMaterial("kvsaved_two", "kvbody_fat-base"));
    // The missing bottom layer becomes the fallback; a missing later one is left out.
    ASSERT_NE(StrategyOf("kvsaved_two-diffuse"), nullptr);
    EXPECT_EQ(Strings(StrategyOf("kvsaved_two-diffuse")->LayerNames()),
              (std::vector<std::string>{"kvbody_fat-base", "kvtop_tee-base"}));
    // Two entries, not three: layer 1 was dropped and takes no place, and layer 2 has no bump
    // name, so it gives the empty one.
    EXPECT_EQ(Strings(StrategyOf("kvsaved_two-bump")->LayerNames()),
              (std::vector<std::string>{"kvbody_naked-bump", ""}));
    EXPECT_EQ(Texture("kvsaved_two-spec"), nullptr) << "the specular mask is not rebuilt";
    EXPECT_EQ(saved->NumDependentTextures(), 2u);
    EXPECT_TRUE(Texture("kvsaved_two-diffuse")->InitDeviceTextures());
    // Validating again only adds the dependents.
    const size_t before = Host().textures->NumRegisteredTextures();
    EXPECT_TRUE(ValidateCompositedMaterial("kvsaved_two", "kvbody_fat-base"));
    EXPECT_EQ(Host().textures->NumRegisteredTextures(), before);
}

TEST_F(QVCompositedMaterial, ValidationRefusesWhatIsNotARebuildableComposite) {
    EXPECT_FALSE(ValidateCompositedMaterial(nullptr, "kvbody_fat-base"));
    EXPECT_FALSE(ValidateCompositedMaterial("kvhair_short", "kvbody_fat-base")) << "a StandardMaterial";
    EXPECT_FALSE(ValidateCompositedMaterial("kvtop_tee", "kvbody_fat-base")) << "no composite base texture";
    // One definition is carried through the remaining refusals; each step adds what the previous
    // one lacked, so the next check is the one that refuses.
    cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> saved(new nVXSceneGraph::cMaterialDefinition());
    saved->SetMaterialName("kvsaved_three");
    saved->SetDefinition("KivoSkin");
    saved->SetParameter("compositeBaseTextureName", "kvsaved_three-diffuse");
    Host().materials->RegisterMaterialDefinition(saved, 0);
    EXPECT_FALSE(ValidateCompositedMaterial("kvsaved_three", "kvbody_fat-base")) << "no layer count";
    // With a count of 1 the bottom layer is looked at, and since its texture is missing the
    // outcome rests on the fallback, which does not exist either.
    saved->SetParameter("numTexturesToComposite", "1");
    saved->SetParameter("baseTexture0", "kvgone-base");
    EXPECT_FALSE(ValidateCompositedMaterial("kvsaved_three", "kvgone-too"))
        << "neither the layer nor the fallback";
}

TEST_F(QVCompositedMaterial, TextureExistenceTriesTheDefaultGroup) {
    EXPECT_TRUE(TextureExists("kvbody_naked-base"));
    EXPECT_TRUE(TextureExists("#0x12345678!kvbody_naked-base")) << "found again in the default group";
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    EXPECT_FALSE(TextureExists("#0x12345678!kvnone"));
    // One report for the whole search, made only after the default group has failed too, and it
    // gives the name as it was passed, group prefix included.
    EXPECT_EQ(TakeRecords(), (std::vector<std::string>{
                                 "Skin Composition|2|Texture #0x12345678!kvnone could not be loaded!\n"}));
}

} // namespace

namespace {

using namespace nQVCompositingTest;

// The sample game's skin textures and materials (family/charcore/tools) behind the test's own package.
TEST(QVCompositedSampleGame, TheSampleGamesSkinsLoadAndCompose) {
    // This test does not use the fixture, so it does the same preparation itself.
    ASSERT_TRUE(Ready()) << Host().error;
    StoreSampleSkins();
    // Declared before the package, so it is destroyed after it and outlasts the file opened from
    // it.
    vx::testing::TempDir dir;
    const nQVSampleGame::tLayout layout = nQVSampleGame::MakeLayout(dir / "install", dir / "documents");
    ASSERT_TRUE(nQVSampleGame::WriteSkinTextures(layout));
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString(layout.resDir + nQVSampleGame::kSkinTexturePackage)));
    ASSERT_TRUE(package->Open(true, false));
    ASSERT_TRUE(Host().resources->RegisterDBSegmentBack(package));
    // Drops the records of writing and opening the package, so the empty list expected at the end
    // speaks for loading and composing only.
    TakeRecords();
    using nQVSkinCompositionSupport::nStrategies::cCompositedTextureUpdateStrategy;
    cKJAutoRefCount<nVXSceneGraph::cIImageData> glasses =
        cCompositedTextureUpdateStrategy::LoadTexture(cKJString("kvglasses-base"));
    ASSERT_NE(glasses, nullptr);
    EXPECT_EQ(glasses->Width(0), 64u);
    EXPECT_EQ(glasses->Format(), nVXSceneGraph::cIImageData::kFormatDXT1);
    cKJAutoRefCount<nVXSceneGraph::cIImageData> beard =
        cCompositedTextureUpdateStrategy::LoadTexture(cKJString("kvover_beard-base"));
    ASSERT_NE(beard, nullptr);
    const uint8_t* block = beard->PixelData(0);
    // The first two 16-bit fields of a DXT1 block are its end colours, low byte first: bytes 0x34
    // 0x12 read as 0x1234. When the first is not greater than the second, the block has three
    // colours and index 3 is transparent, which lets an overlay leave pixels uncovered.
    EXPECT_LE(block[0] | block[1] << 8, block[2] | block[3] << 8) << "three-colour mode";
    cKJAutoRefCount<nVXSceneGraph::cIImageData> eyes =
        cCompositedTextureUpdateStrategy::LoadTexture(cKJString("kvover_eyes_blue-base"));
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->Format(), nVXSceneGraph::cIImageData::kFormatDXT5);
    const uint32_t hair = Host().materials->HandleForMaterial("kvhair_short_dk");
    ASSERT_NE(Host().materials->MaterialInfoFromHandle(hair).definition, nullptr);
    EXPECT_STREQ(Host().materials->MaterialInfoFromHandle(hair).definition->Definition(), "StandardMaterial");
    cKJString out;
    // The DXT5 eyes are the bottom layer here, so the composition starts from their colour parts
    // and the beard is laid over them.
    CreateCompositedMaterial(Names({"kvover_eyes_blue", "kvover_beard"}), out, false);
    EXPECT_EQ(out, "kvover_eyes_blue_kvover_beard");
    ASSERT_NE(Texture("kvover_eyes_blue_kvover_beard-diffuse"), nullptr);
    EXPECT_TRUE(Texture("kvover_eyes_blue_kvover_beard-diffuse")->InitDeviceTextures());
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    // Taken out of the resource manager before it is closed, so the shared host does not keep a
    // package that can no longer be read.
    Host().resources->UnregisterDBSegment(package);
    package->Close();
    package->Shutdown();
}

} // namespace
