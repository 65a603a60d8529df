// The skin-tone project on the sample tone C-51: its record, the export map, the export, the import of
// files edited by outside programs into a new tone, the preview and the packaging, through the real
// persistence system, catalogs and content registry.

#include "app/projects/JQProjectSkinTone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQSwatch.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXWinMgrStandIn.h"
#include "text/VXAny.h"

namespace {

using namespace nJQSkinTest;
using nJQImageTest::RunMagick;
using nJQImageTest::RunPillow;
using nPendra::cJQProjectSkinTone;
using nQVMKRCore::cIQVSkinEntry;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;
using Key = cVXPersistResourceKey;

// The sample tone, its swatch and its skins all lie in this one group. Tone and swatch share
// instance 51 as well and differ by resource type alone.
constexpr uint32_t kGroup = nQVSampleGame::kCharacterGroup;
const Key kToneKey(nQVMKRCore::kSkinToneResourceType, kGroup, 51, 0);
const Key kSwatchKey(nPendra::kSwatchResourceType, kGroup, 51, 0);
// Each stem is descriptor, subset and parameter name joined by "~". The import uses the same parts
// behind its hash prefix: "afbodynormal~body" names the cloned material, and the full stem is the
// base texture name the clone carries until the image's hash is known.
constexpr const char* kFemaleFace = "afface~face~stdMatBaseTextureName";
constexpr const char* kMaleFace = "amface~face~stdMatBaseTextureName";
constexpr const char* kFemaleBody = "afbodynormal~body~stdMatBaseTextureName";
constexpr const char* kMaleBody = "ambodynormal~body~stdMatBaseTextureName";
// The prefix expected of a run started while FixedGuids is alive, for an import and for a
// packaging alike.
constexpr const char* kFixedPrefix = "##0x7fed2a70!";

// The catalog's queries hand out pointers to const entries, and the cast is there to reach the
// base interface. Only the key is read through it.
Key KeyOf(const cIQVSkinEntry* entry) {
    return const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->GetKey();
}

// Numbers used below: 10 to 12 are the naked skins without a tone, 52 and 53 the female and male
// face, 54 and 55 the female and male body. 56 and 57 are the further skins of the tone whose
// copies wear the female body's material.
Key SampleSkin(uint32_t number) {
    return Key(nQVMKRCore::kSkinResourceType, kGroup, number, 0);
}

// Lower-case hexadecimal without leading zeros, the form an image hash has behind the prefix in a
// texture name: 0x1234 gives "0x1234". The longest result is ten characters, so the buffer is
// never filled.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", value);
    return text;
}

// Runs one project inside a complete program. Start brings the program up, a test makes mProject
// with Project(), and the Run helpers call its stepwise operations until they end. The other
// helpers look at the outcome from outside: files in the project folder, keys in a package,
// resources fetched by name and entries listed by the catalog. Each test builds its own project,
// because some first change the catalog that the export map is drawn from.
class SkinToneProject : public ::testing::Test {
protected:
    // An ASSERT inside Start returns from Start alone. The wrapper turns such a failure into one
    // of SetUp, and then the test body does not run on a half-started program.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }
    void TearDown() override {
        // The project goes first, since its template was fetched from the program that is about to
        // stop. A test that stops the program itself has to keep the same order.
        mProject = nullptr;
        mProgram.Stop();
    }
    // The program, with the image library's factory of swatch records as the running program has it.
    void Start() {
        ASSERT_TRUE(mProgram.Start());
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        // The factory is registered only when the lookup finds none, so one that is already there
        // for the swatch type stays in place. Start runs a second time in the packaging test,
        // which restarts the program.
        if (!mProgram.mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            cKJAutoRefCount<cVXPixovFactory> images(new cVXPixovFactory());
            ASSERT_TRUE(mProgram.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID, nPendra::kSwatchResourceType,
                                                                 images));
        }
    }

    // The sample installation's naked skins 10, 11 and 12 have no tone, so they pass every tone filter and,
    // coming first in key order, would stand for every tone; without them the tone C-51 has its own skins.
    void DropUntonedNakedSkins() {
        for (uint32_t number : {10, 11, 12}) {
            cKJAutoRefCount<cIQVSkinEntry> skin = mProgram.Entry(SampleSkin(number));
            ASSERT_NE(skin, nullptr);
            ASSERT_TRUE(mProgram.mSkins->DeleteEntry(skin->AsIQVSkinEntryBase()));
        }
    }
    // The path ends in a separator: File and several tests append a file name to it directly.
    std::string Folder() const { return mProgram.ProjectFolder("Tone"); }
    std::string File(const std::string& stem) const { return Folder() + stem + ".bmp"; }

    // Hands back whatever the fetch left in the reference and checks nothing itself. Callers that
    // need the tone to exist compare the result with nullptr.
    cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> Tone(const Key& key) {
        cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> tone;
        mProgram.mPersist->GetResource(key, nQVMKRCore::cIQVSkinToneEntry::kIID, tone.AsPPVoidParam(), 0, nullptr);
        return tone;
    }
    // The picker's project: tone C-51, fitness 0, the tone's swatch, an adult female.
    cKJAutoRefCount<cJQProjectSkinTone> Project(const Key& tone = kToneKey) {
        // The swatch is that of C-51 even when another tone is passed. The tone without skins
        // depends on this: it has no swatch of its own, yet its export is expected to write one.
        cKJAutoRefCount<cJQProjectSkinTone> project(new cJQProjectSkinTone());
        project->SetName("Tone");
        project->SetToolTipText("A tone of my own");
        project->SetTemplate(Tone(tone));
        project->SetFitness(0);
        project->SetSwatchKey(kSwatchKey);
        project->SetTemplateAge(0x08);
        project->SetTemplateGender(0x01);
        return project;
    }
    // Calls the step until it gives a negative result or 100 and returns every result in order.
    // The first call is made before the loop, so back() has an element to read. The limit of 12
    // turns an operation that never ends into a failed comparison instead of a hanging test.
    template <class Step> std::vector<int32_t> Run(Step step) {
        std::vector<int32_t> results{step()};
        while (results.back() >= 0 && results.back() != 100 && results.size() < 12) {
            results.push_back(step());
        }
        return results;
    }
    // The operations differ in how they end. An import that returned 100 starts over at the next
    // call, while the export answers 100 once more before it does. A run left in the middle is
    // continued by the next call, so a test that steps by hand has to know where the last one
    // stopped.
    std::vector<int32_t> RunExport() { return Run([this] { return mProject->Export(); }); }
    std::vector<int32_t> RunImport() { return Run([this] { return mProject->Import(); }); }
    std::vector<int32_t> RunPackage() { return Run([this] { return mProject->Package(); }); }
    // The edits: ImageMagick negates the female body, Pillow paints both faces in the same colour.
    void EditFiles() {
        // Both tools write over the exported file under its own name, which is where the import
        // looks for it. The male body stays as exported and the faces become equal, so the four
        // images make three textures: the shared face, the negated female body and the untouched
        // male body.
        RunMagick("'" + File(kFemaleBody) + "' -negate -type truecolor BMP3:'" + File(kFemaleBody) + "'");
        for (const char* face : {kFemaleFace, kMaleFace}) {
            // Adding the two tuples gives the box to fill: for an image of 64 by 64, (0, 0) + (64,
            // 64) is (0, 0, 64, 64), the whole picture. Every pixel is replaced, so nothing of the
            // original face remains to tell the two files apart.
            RunPillow("image = Image.open(sys.argv[1]).convert('RGB'); image.paste((180, 120, 90), "
                      "(0, 0) + image.size); image.save(sys.argv[1])",
                      File(face));
        }
    }
    // The name is given without ".package". EXPECT is used because ASSERT cannot return from a
    // function that has a result, so after a failure the caller gets what the call left in the
    // reference.
    cKJAutoRefCount<cIVXPersistDBSegment> Package(const std::string& folder, const std::string& name) {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        EXPECT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                             folder.c_str(), name.c_str(),
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
        return package;
    }
    // Takes the full resource name including "_txtr", while BaseTexture returns names without it.
    // Callers append the suffix between the two.
    cKJAutoRefCount<cIImageData> Texture(const std::string& name) {
        cKJAutoRefCount<cIImageData> image;
        mProgram.mPersist->GetResource(KeyOfName(name), cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr);
        return image;
    }
    // Goes from a material name without "_txmt" to the texture name in its base texture parameter.
    // A missing material is reported as a failure and a missing parameter is not; both give an
    // empty string, so the caller's own comparison decides.
    std::string BaseTexture(const std::string& material) {
        cKJAutoRefCount<cIMaterialDefinition> found = nPendra::nSkinRules::Material(KeyOfName(material + "_txmt"));
        EXPECT_NE(found, nullptr) << material;
        return found != nullptr && found->ParameterValue("stdMatBaseTextureName") != nullptr
                   ? found->ParameterValue("stdMatBaseTextureName")
                   : "";
    }
    // The catalog's entries of a group: skins of every age and gender, and tones.
    std::vector<Key> CatalogEntries(uint32_t group) {
        // The masks 0x3F and 0x03 cover the six age bits and both gender bits, and the family is
        // null, so the queries are not narrowed by tone. The group then picks out one run's
        // entries, since every run makes its entries in a group of its own. Sorting by key lets
        // the callers compare with a sorted list whatever order the queries answer in.
        std::vector<Key> keys;
        ivector<const cIQVSkinEntry*> skins;
        mProgram.mSkins->QuerySkins(&skins, 0x3F, 0x03, nullptr, nullptr, 0, 0, 0, nullptr);
        for (const cIQVSkinEntry* skin : skins) {
            if (KeyOf(skin).group == group) {
                keys.push_back(KeyOf(skin));
            }
        }
        ivector<const nQVMKRCore::cIQVSkinToneEntry*> tones;
        mProgram.mSkins->QuerySkinTones(&tones, 0x3F, 0x03, 0, 0, nullptr);
        for (const nQVMKRCore::cIQVSkinToneEntry* tone : tones) {
            const Key key = const_cast<nQVMKRCore::cIQVSkinToneEntry*>(tone)->AsIQVSkinEntryBase()->GetKey();
            if (key.group == group) {
                keys.push_back(key);
            }
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Declared before mProject because members are destroyed in reverse order: on that path, too,
    // the project is gone before the program.
    SkinProjectProgram mProgram;
    cKJAutoRefCount<cJQProjectSkinTone> mProject;
};

// The descriptor is made of age letters, gender letters, the part and, for a body, the fitness.
// Ages come in the order b, p, c, t, a, e for the bits 0x20, 0x01, 0x02, 0x04, 0x08, 0x10, so the
// baby bit leads although it is the highest. An empty age or gender mask gives "u".
TEST(SkinToneRules, DescriptorNamesAgesGendersAndPart) {
    // Age 0x06 holds the bits 0x02 and 0x04 and gender 0x03 both genders, which gives "ct", "fm"
    // and "face". Outfit 0x03 has the hair and the face bit, and hair wins. The bits 0x04, 0x08
    // and 0x10 all read "body", followed by "normal", "cut" or "soft" for fitness 0, 1 or 2.
    // Fitness 7 adds nothing, and neither hair nor face carries a fitness.
    struct Case {
        uint8_t age;
        uint8_t gender;
        uint8_t outfit;
        uint32_t fitness;
        const char* descriptor;
    } const cases[] = {
        {0x08, 0x01, 0x08, 0, "afbodynormal"}, {0x06, 0x03, 0x02, 0, "ctfmface"},
        {0x00, 0x00, 0x04, 1, "uubodycut"},    {0x00, 0x00, 0x02, 0, "uuface"},
        {0x3F, 0x02, 0x10, 2, "bpctaembodysoft"}, {0x10, 0x00, 0x01, 0, "euhair"},
        {0x00, 0x01, 0x03, 0, "ufhair"},       {0x20, 0x03, 0x08, 7, "bfmbody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
        skin->SetAge(c.age);
        skin->SetGender(c.gender);
        skin->SetOutfit(c.outfit);
        skin->SetFitnessType(c.fitness);
        EXPECT_STREQ(nPendra::SkinDescriptor(skin).ToChar(), c.descriptor);
    }
}

// A skin matches when its outfit has every bit of the flag, with others allowed, and its fitness
// is equal. The first match in list order is returned, and null when there is none.
TEST(SkinToneRules, FindsTheFirstSkinOfPartAndFitness) {
    // This vector owns the skins, while the list handed to the function holds bare pointers to
    // them. It has to outlive the searches.
    std::vector<cKJAutoRefCount<nQVMKRCore::cQVSkinEntry>> held;
    ivector<const cIQVSkinEntry*> skins;
    // The last outfit is 0x108 & 0xFF, which is 0x08. Skins 1 and 3 therefore both match flag 0x08
    // with fitness 1, as 0x0C contains 0x08, and the search below must return skin 1 because it
    // comes first.
    for (const auto& [outfit, fitness] : {std::pair<uint8_t, uint32_t>{0x02, 0}, {0x0C, 1}, {0x08, 0}, {0x108 & 0xFF, 1}}) {
        held.emplace_back(new nQVMKRCore::cQVSkinEntry());
        held.back()->SetOutfit(outfit);
        held.back()->SetFitnessType(fitness);
        skins.push_back(held.back());
    }
    EXPECT_EQ(nPendra::FindSkinByOutfit(skins, 0, 0x08), skins[2]);
    EXPECT_EQ(nPendra::FindSkinByOutfit(skins, 1, 0x08), skins[1]) << "every bit of the flag, among others";
    EXPECT_EQ(nPendra::FindSkinByOutfit(skins, 1, 0x0C), skins[1]);
    EXPECT_EQ(nPendra::FindSkinByOutfit(skins, 0, 0x0C), nullptr) << "both bits are needed";
    EXPECT_EQ(nPendra::FindSkinByOutfit(skins, 2, 0x02), nullptr);
    EXPECT_EQ(nPendra::FindSkinByOutfit(skins, -1, 0x02), nullptr);
}

// A name is free when nothing is stored under it, and it can be shared when the stored image is
// equal. Otherwise "_1", "_2" and so on are tried in turn. Without this, two different images with
// one hash would end up as a single texture.
TEST(SkinToneRules, ImagesOfEqualHashShareATextureOnlyWithEqualBytes) {
    // Makes a 4 by 4 image of one level with every byte set to the fill value, so images of equal
    // fill are equal byte for byte and others differ throughout.
    auto image = [](uint8_t fill) {
        cKJAutoRefCount<cIImageData> made(new nVXSceneGraph::cImageData());
        EXPECT_TRUE(made->Init(4, 4, 1, cIImageData::kFormatARGB8888, 1.0F, 1));
        std::fill_n(made->PixelData(0), made->LevelDataSize(0), fill);
        return made;
    };
    std::map<cKJString, cKJAutoRefCount<cIImageData>> stored;
    const cKJString hash("##0x7f000001!0x1234");
    EXPECT_STREQ(cJQProjectSkinTone::DistinctHashName(hash, image(1), stored).ToChar(), hash.ToChar());
    // The test enters each image under the name it was given, as the next answers depend on what
    // is stored. With fill 1 under the plain hash and fill 2 under "_1", an image of fill 3 meets
    // two unequal ones and gets "_2".
    stored[hash] = image(1);
    EXPECT_STREQ(cJQProjectSkinTone::DistinctHashName(hash, image(1), stored).ToChar(), hash.ToChar())
        << "equal bytes share";
    EXPECT_STREQ(cJQProjectSkinTone::DistinctHashName(hash, image(2), stored).ToChar(), "##0x7f000001!0x1234_1");
    stored[cKJString("##0x7f000001!0x1234_1")] = image(2);
    EXPECT_STREQ(cJQProjectSkinTone::DistinctHashName(hash, image(2), stored).ToChar(), "##0x7f000001!0x1234_1");
    EXPECT_STREQ(cJQProjectSkinTone::DistinctHashName(hash, image(3), stored).ToChar(), "##0x7f000001!0x1234_2");
    cKJAutoRefCount<cIImageData> other(new nVXSceneGraph::cImageData());
    ASSERT_TRUE(other->Init(4, 4, 1, cIImageData::kFormatRGB888, 1.0F, 1));
    EXPECT_STRNE(cJQProjectSkinTone::DistinctHashName(hash, other, stored).ToChar(), hash.ToChar())
        << "another format is another image";
}

// The ages 0x01, 0x02 and 0x20 have skeletons of their own, and the rest use the adult's. Only the
// exact value 0x04 is stretched to 0.94: the mask 0x0C contains that bit too, but gets the
// unstretched adult.
TEST(SkinToneRules, PreviewSkeletonOfEachAge) {
    struct Case {
        uint32_t age;
        const char* name;
        float stretch;
    } const cases[] = {{0x01, "puskel_cres", 1.0F}, {0x02, "cuskel_cres", 1.0F}, {0x04, "auskel_cres", 0.94F},
                       {0x08, "auskel_cres", 1.0F}, {0x20, "buskel_cres", 1.0F}, {0x10, "auskel_cres", 1.0F},
                       {0x0C, "auskel_cres", 1.0F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        const cJQProjectSkinTone::tSkeleton skeleton = cJQProjectSkinTone::PreviewSkeleton(c.age);
        EXPECT_STREQ(skeleton.name, c.name);
        EXPECT_EQ(skeleton.stretch, c.stretch);
    }
}

// Covers the project object without running an operation to its end: creation through the project
// factory, the defaults, the refusal to work without a template, and the way the record passes
// through a property set and back.
TEST_F(SkinToneProject, AnswersItsInterfacesAndKeepsItsRecord) {
    cKJAutoRefCount<nPendra::cIJQProject> made(nPendra::CreateProjectOfType(0x6CC603F8));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ProjectType(), 0xACAE1B3Eu);
    cKJAutoRefCount<nPendra::cIJQProjectSkinTone> tone;
    // Three different numbers are in play: the one the factory creates by, the one the project
    // reports as its type and the one of the interface asked for here. Mixing them up gives no
    // project or no interface.
    ASSERT_TRUE(made->QueryInterface(0x6CC603F5, tone.AsPPVoidParam()));
    EXPECT_EQ(tone->TemplateAge(), 8u);
    EXPECT_EQ(tone->TemplateGender(), 1u);
    EXPECT_EQ(tone->Template(), nullptr);
    EXPECT_EQ(tone->ImportSwatchKey(), Key());
    EXPECT_EQ(tone->Export(), -1) << "no template";
    EXPECT_EQ(tone->Import(), -1);
    EXPECT_EQ(tone->Package(), -1);

    mProject = Project();
    // These three values differ from those Project() sets, and age and gender from the defaults of
    // a new project as well. A value that was not written or not read back would show.
    mProject->SetFitness(2);
    mProject->SetTemplateAge(0x04);
    mProject->SetTemplateGender(0x02);
    ASSERT_NE(mProject->Template(), nullptr);
    cVXPropertySetString set;
    mProject->FillProperties(set);
    // Template and swatch keys are each written as three separate numbers: resource type, group
    // and instance.
    const std::pair<const char*, uint32_t> written[] = {
        {"templaterestypeid", nQVMKRCore::kSkinToneResourceType}, {"templategroupid", kGroup},
        {"templateid", 51}, {"fitness", 2}, {"templateage", 0x04}, {"templategender", 0x02},
        {"swatchrestypeid", nPendra::kSwatchResourceType}, {"swatchgroupid", kGroup}, {"swatchid", 51},
        {"projecttype", 0xACAE1B3E},
    };
    for (const auto& [key, value] : written) {
        SCOPED_TRACE(key);
        AnyUint32 holder;
        ASSERT_TRUE(set.Value(ibasic_string<char>(key), &holder));
        EXPECT_EQ(holder.Get(), value);
    }
    cKJAutoRefCount<cJQProjectSkinTone> read(new cJQProjectSkinTone());
    read->ReadProperties(set);
    EXPECT_EQ(read->Fitness(), 2u);
    EXPECT_EQ(read->TemplateAge(), 0x04u);
    EXPECT_EQ(read->TemplateGender(), 0x02u);
    EXPECT_EQ(read->SwatchKey(), kSwatchKey);
    // Compares pointers, not contents: reading the record fetches the tone by its key and must
    // arrive at the object the first project already holds.
    EXPECT_EQ(read->Template(), mProject->Template()) << "the manager's own tone";

    // Without a template no template key is written; a missing swatch reads as the zero key.
    cVXPropertySetString bare;
    cKJAutoRefCount<cJQProjectSkinTone> none(new cJQProjectSkinTone());
    none->FillProperties(bare);
    AnyUint32 holder;
    EXPECT_FALSE(bare.Value(ibasic_string<char>("templateid"), &holder));
    EXPECT_TRUE(bare.Value(ibasic_string<char>("swatchid"), &holder));
    cVXPropertySetString partial;
    // The same project is read again, so it still has fitness 2, tone 51 and the swatch from
    // before. An absent fitness or template key leaves the old value, whereas an absent swatch key
    // resets the swatch.
    partial.SetValue(ibasic_string<char>("templateage"), AnyUint32(0x10));
    read->ReadProperties(partial);
    EXPECT_EQ(read->TemplateAge(), 0x10u);
    EXPECT_EQ(read->Fitness(), 2u);
    EXPECT_EQ(read->SwatchKey(), Key());
    EXPECT_EQ(read->Template(), mProject->Template());
    // With type, group and instance all present the template is fetched anew. No sample tone has
    // instance 999, and the old template must not survive the failed fetch.
    partial.SetValue(ibasic_string<char>("templaterestypeid"), AnyUint32(nQVMKRCore::kSkinToneResourceType));
    partial.SetValue(ibasic_string<char>("templategroupid"), AnyUint32(kGroup));
    partial.SetValue(ibasic_string<char>("templateid"), AnyUint32(999));
    read->ReadProperties(partial);
    EXPECT_EQ(read->Template(), nullptr) << "a failed fetch clears the template";
}

TEST_F(SkinToneProject, ExportMapHoldsEachNakedSkinOfTheToneOnce) {
    mProject = Project();
    // Rebuilds the map at every call and returns its keys in map order, which is ascending. The
    // second call also shows that a rebuild starts empty, because skins 10 to 12 have to be gone
    // from it.
    const auto mapped = [this] {
        mProject->BuildExportMap();
        std::vector<Key> keys;
        for (const auto& [key, skin] : mProject->ExportMap()) {
            keys.push_back(key);
            EXPECT_EQ(KeyOf(skin), key);
        }
        return keys;
    };
    EXPECT_EQ(mapped(), (std::vector<Key>{SampleSkin(10), SampleSkin(11), SampleSkin(12)}))
        << "untoned skins serve every tone, and the first skin of each query is taken";
    // The map comes from the catalog at the time it is built, so removing the entries is enough to
    // change the outcome for the same project.
    DropUntonedNakedSkins();
    EXPECT_EQ(mapped(), (std::vector<Key>{SampleSkin(52), SampleSkin(53), SampleSkin(54), SampleSkin(55)}))
        << "the faces and the bodies; the naked top and bottom only stand in for a missing body";
}

// Compares the map with a plain statement of the rule: three fitness values, six ages and two
// genders make 36 queries, and each adds at most a hair, a face and a body. Random skins bring up
// overlapping masks and missing parts that the small sample does not have.
TEST_F(SkinToneProject, ExportMapIsThatOfTheThirtySixQueries) {
    // Skins of every age, gender, part and fitness, of the tone, of no tone and of another tone.
    const cQVLID tones[] = {cQVLID(kGroup, 0, 0, 51), cQVLID(), cQVLID(kGroup, 0, 0, 0x77)};
    // The seed is fixed, so each run of the test makes the same 240 skins and a failure can be
    // repeated.
    std::mt19937 random(3);
    for (uint32_t index = 0; index < 240; ++index) {
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
        // The masks may be empty or hold several bits, while the part is exactly one of the bits
        // 0x01 to 0x20. Fitness runs up to 3, a value none of the queries below asks for, and
        // about a quarter of the skins get category 0x001 in place of 0x080.
        skin->SetAge(static_cast<uint8_t>(random() % 0x40));
        skin->SetGender(static_cast<uint8_t>(random() % 4));
        skin->SetSpecies(static_cast<uint8_t>(random() % 3));
        skin->SetOutfit(static_cast<uint8_t>(1u << (random() % 6)));
        skin->SetCategory(random() % 4 == 0 ? 0x001 : 0x080);
        skin->SetFitnessType(random() % 4);
        skin->SetSkinTone(tones[random() % 3]);
        skin->SetKey(Key(nQVMKRCore::kSkinResourceType, 0x7E00B000, 100 + random() % 100000, 0));
        ASSERT_TRUE(mProgram.mSkins->AddEntry(skin->AsIQVSkinEntryBase(), mProgram.mPackages[2]));
    }
    // The map as the queries for each fitness, age and gender give it.
    std::vector<Key> expected;
    const cQVLID family = tones[0];
    for (int32_t fitness : {0, 1, 2}) {
        for (uint8_t age : {0x20, 0x01, 0x02, 0x04, 0x08, 0x10}) {
            for (uint8_t gender : {0x01, 0x02}) {
                ivector<const cIQVSkinEntry*> found;
                mProgram.mSkins->QuerySkins(&found, age, gender, &family, nullptr, 1, 0,
                                            static_cast<uint16_t>(mProgram.mSkins->GetNakedCategory()), nullptr);
                // The whole body is preferred. A top, 0x04, is taken only when there is none, and
                // a bottom, 0x10, only when both are missing, so no query contributes more than
                // one of the three.
                const cIQVSkinEntry* body = nPendra::FindSkinByOutfit(found, fitness, 0x08);
                body = body != nullptr ? body : nPendra::FindSkinByOutfit(found, fitness, 0x04);
                body = body != nullptr ? body : nPendra::FindSkinByOutfit(found, fitness, 0x10);
                for (const cIQVSkinEntry* skin : {nPendra::FindSkinByOutfit(found, fitness, 0x01),
                                                  nPendra::FindSkinByOutfit(found, fitness, 0x02), body}) {
                    if (skin != nullptr) {
                        expected.push_back(KeyOf(skin));
                    }
                }
            }
        }
    }
    std::sort(expected.begin(), expected.end());
    // A skin with several age or gender bits is found by more than one query: age 0x0C answers for
    // 0x04 and for 0x08. The map holds each skin once under its key, so the duplicates have to go,
    // and sorting first brings them together for unique.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    // Guards against an empty comparison: if the queries found next to nothing, the two lists
    // could agree without showing anything.
    ASSERT_GT(expected.size(), 20u);
    mProject = Project();
    mProject->BuildExportMap();
    std::vector<Key> keys;
    for (const auto& [key, skin] : mProject->ExportMap()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, expected);
}

TEST_F(SkinToneProject, ExportWritesEveryNakedSkinTextureAndTheSwatch) {
    DropUntonedNakedSkins();
    mProject = Project();
    // The first call builds the map and reports 0. Each later call handles one of the four skins,
    // which gives steps of a quarter.
    EXPECT_EQ(RunExport(), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    // The last skin already brought 100, and one further call answers 100 as well. Only after that
    // does the call below begin again at 0.
    EXPECT_EQ(mProject->Export(), 100) << "the counter is idle";
    for (const char* stem : {kFemaleFace, kMaleFace, kFemaleBody, kMaleBody, "swatch"}) {
        SCOPED_TRACE(stem);
        EXPECT_TRUE(fs::exists(File(stem)));
        EXPECT_FALSE(fs::exists(File(std::string(stem) + "_alpha")));
    }
    // Four textures and the swatch make five, so the export left nothing else in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 5);
    // The body file is the template's texture.
    cKJAutoRefCount<cIImageData> stored;
    ASSERT_TRUE(nPendra::ImportImage((Folder() + kFemaleBody).c_str(), stored.AsPPTypeParam(), false));
    EXPECT_EQ(stored->Width(0), 64u);
    EXPECT_EQ(mProject->Export(), 0) << "a new export";

    // A zero swatch key writes no swatch.
    fs::remove_all(Folder());
    mProject = Project();
    // Type and group stay those of a real swatch and only the instance is 0. The textures must be
    // written all the same.
    mProject->SetSwatchKey(Key(nPendra::kSwatchResourceType, kGroup, 0, 0));
    EXPECT_EQ(RunExport().back(), 100);
    EXPECT_FALSE(fs::exists(File("swatch")));
    EXPECT_TRUE(fs::exists(File(kMaleBody)));
}

TEST_F(SkinToneProject, ToneWithoutNakedSkinsExportsOnlyTheSwatch) {
    // Needed here as well: skins without a tone pass the filter of every tone, so they would give
    // this one something to export.
    DropUntonedNakedSkins();
    cKJAutoRefCount<nQVMKRCore::cQVSkinToneEntry> lonely(new nQVMKRCore::cQVSkinToneEntry());
    // The family 0x99 is used by no skin, so the export map stays empty. The run then has no steps
    // between its first call, which gives 0, and the end at 100.
    lonely->SetFamilyId(cQVLID(kGroup, 0, 0, 0x99));
    lonely->SetAge(0x3F);
    lonely->SetGender(0x03);
    lonely->SetKey(Key(nQVMKRCore::kSkinToneResourceType, kGroup, 0x99, 0));
    ASSERT_TRUE(mProgram.mSkins->AddEntry(lonely->AsIQVSkinEntryBase(), mProgram.mPackages[2]));
    mProject = Project(Key(nQVMKRCore::kSkinToneResourceType, kGroup, 0x99, 0));
    ASSERT_NE(mProject->Template(), nullptr);
    EXPECT_EQ(mProject->Export(), 0);
    EXPECT_EQ(mProject->Export(), 100);
    EXPECT_TRUE(mProject->ExportMap().empty());
    EXPECT_TRUE(fs::exists(File("swatch")));
    EXPECT_EQ(mProject->Import(), -1) << "nothing to import";
}

// Begins where a user comes back from the image editor: the files are exported and edited, and
// nothing is imported yet. The untoned skins are dropped before the export, because the files on
// disk must belong to the tone's own skins, 52 to 55.
class SkinToneImport : public SkinToneProject {
protected:
    void SetUp() override {
        SkinToneProject::SetUp();
        DropUntonedNakedSkins();
        mProject = Project();
        ASSERT_EQ(RunExport().back(), 100);
        EditFiles();
    }
};

TEST_F(SkinToneImport, MakesANewToneWithSkinsClonesAndOneTexturePerImage) {
    {
        // The guard covers the first call alone, because that is the step in which the run gets
        // its prefix and group. Both are read from the project right after it, and the later steps
        // run without the guard.
        nJQProjectTest::FixedGuids guids;
        ASSERT_EQ(mProject->Import(), 0);
    }
    const std::string prefix = mProject->HashPrefix().ToChar();
    EXPECT_EQ(prefix, kFixedPrefix);
    const uint32_t group = mProject->HashGroup();
    // After the map: the clones name the textures to come.
    const std::string bodyMaterial = prefix + "afbodynormal~body";
    // Asserted before at() is used, which would throw for a missing name and hide the reason for
    // the failure.
    ASSERT_EQ(mProject->ClonedMaterials().count(cKJString(bodyMaterial.c_str())), 1u);
    cIMaterialDefinition* body = mProject->ClonedMaterials().at(cKJString(bodyMaterial.c_str()));
    EXPECT_STREQ(body->MaterialName(), bodyMaterial.c_str());
    EXPECT_EQ(body->AsISGResource()->ResourceKey(), KeyOfName(bodyMaterial + "_txmt"));
    EXPECT_STREQ(body->ParameterValue("stdMatBaseTextureName"), (bodyMaterial + "~stdMatBaseTextureName").c_str());
    // Six skins need only four clones: the copies of 54, 56 and 57 all wear the female body's
    // material. There is one image to read for each clone, hence four items.
    EXPECT_EQ(mProject->ClonedMaterials().size(), 4u);
    EXPECT_EQ(mProject->Items().size(), 4u);

    // The first call was made above and returned 0, so this run goes on at 25.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{25, 50, 75, 100}));
    // After the finishing steps: each parameter names its image's hash.
    cKJAutoRefCount<cIImageData> bodyTexture;
    // The parameter has changed since the first step: it then held the stem of the file and now
    // holds the prefix followed by the image's hash. Appending "_txtr" to it gives the resource
    // name of the stored texture.
    const std::string bodyHash = BaseTexture(bodyMaterial);
    bodyTexture = Texture(bodyHash + "_txtr");
    ASSERT_NE(bodyTexture, nullptr);
    EXPECT_EQ(bodyHash, prefix + Hex(nPendra::ComputeImageHash(bodyTexture)));
    // The edited body: the negated template.
    cKJAutoRefCount<cIImageData> edited;
    // Reads the edited file from disk again and compares hashes, which ties the stored texture to
    // the file and not to the template's original.
    ASSERT_TRUE(nPendra::ImportImage((Folder() + kFemaleBody).c_str(), edited.AsPPTypeParam(), true));
    EXPECT_EQ(nPendra::ComputeImageHash(edited), nPendra::ComputeImageHash(bodyTexture));
    const std::string femaleFace = BaseTexture(prefix + "afface~face");
    EXPECT_EQ(femaleFace, BaseTexture(prefix + "amface~face")) << "equal pixels, one texture";
    EXPECT_NE(femaleFace, bodyHash);
    EXPECT_NE(BaseTexture(prefix + "ambodynormal~body"), bodyHash);

    // The package: the tone, six skins, four clones, three textures, the swatch, the key lists.
    const Key toneKey(nQVMKRCore::kSkinToneResourceType, group, 1, 0);
    // Nine keys here and two for each of the six skins make 21, and the package may hold no
    // others. The texture names are taken from the materials, so a material that names a texture
    // missing from the package fails as well.
    std::vector<Key> expected = {toneKey,
                                 KeyOfName(prefix + "afface~face_txmt"),
                                 KeyOfName(prefix + "amface~face_txmt"),
                                 KeyOfName(bodyMaterial + "_txmt"),
                                 KeyOfName(prefix + "ambodynormal~body_txmt"),
                                 KeyOfName(femaleFace + "_txtr"),
                                 KeyOfName(bodyHash + "_txtr"),
                                 KeyOfName(BaseTexture(prefix + "ambodynormal~body") + "_txtr"),
                                 Key(nPendra::kSwatchResourceType, group, 1, 0)};
    for (uint32_t instance = 1; instance <= 6; ++instance) {
        expected.emplace_back(nQVMKRCore::kSkinResourceType, group, instance, 0);
        // Each skin comes with a second resource under the same group and instance, told apart by
        // its type.
        expected.emplace_back(0xAC506764, group, instance, 0);
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(KeysOf(Package(Folder(), "Tone")), expected);
    EXPECT_EQ(mProject->ImportSwatchKey(), Key(nPendra::kSwatchResourceType, group, 1, 0));

    // The tone: flags 9, the new family, genetic 0, the creator; the skins in creation order.
    cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> tone = Tone(toneKey);
    ASSERT_NE(tone, nullptr);
    // An import for the preview sets flags 9, while the packaged tone further down has 8. The two
    // kinds of run must not be mixed up here.
    EXPECT_EQ(tone->AsIQVSkinEntryBase()->Flags(), 9u);
    EXPECT_EQ(tone->FamilyId(), mProject->NewFamilyId());
    EXPECT_NE(tone->FamilyId(), Tone(kToneKey)->FamilyId());
    EXPECT_EQ(tone->AsIQVSkinEntryBase()->GeneticValue(), 0.0F);
    EXPECT_EQ(tone->AsIQVSkinEntryBase()->CreatorId(), mProgram.mController.mCreator);
    // Row i describes the new skin with instance i + 1. The copies do not follow the order of the
    // sample's numbers: 56 and 57 come before 54, so instance 3 is made from skin 56 and instance
    // 5 from 54.
    const struct {
        uint32_t from;
        const char* subset;
        std::string material;
    } skins[] = {
        {52, "face", prefix + "afface~face"}, {53, "face", prefix + "amface~face"}, {56, "body", bodyMaterial},
        {57, "body", bodyMaterial},           {54, "body", bodyMaterial},
        {55, "body", prefix + "ambodynormal~body"},
    };
    for (uint32_t instance = 1; instance <= 6; ++instance) {
        SCOPED_TRACE(instance);
        const auto& want = skins[instance - 1];
        cKJAutoRefCount<cIQVSkinEntry> made = mProgram.Entry(Key(nQVMKRCore::kSkinResourceType, group, instance, 0));
        cKJAutoRefCount<cIQVSkinEntry> from = mProgram.Entry(SampleSkin(want.from));
        ASSERT_NE(made, nullptr);
        // What changes from the sample skin is the tone and the material of its single override.
        // Outfit, gender and resource key must be carried over.
        EXPECT_EQ(made->SkinTone(), mProject->NewFamilyId());
        EXPECT_EQ(made->Outfit(), from->Outfit());
        EXPECT_EQ(made->AsIQVSkinEntryBase()->Gender(), from->AsIQVSkinEntryBase()->Gender());
        EXPECT_EQ(made->ResourceKey(), from->ResourceKey());
        const nQVMKRCore::tMaterialOverrideList overrides = nPendra::nSkinRules::Overrides(made);
        ASSERT_EQ(overrides.size(), 1u);
        EXPECT_STREQ(overrides[0]->Subset(), want.subset);
        EXPECT_EQ(overrides[0]->ResourceKey(), KeyOfName(want.material + "_txmt"));
    }
    std::vector<Key> listed = {toneKey};
    for (uint32_t instance = 1; instance <= 6; ++instance) {
        listed.emplace_back(nQVMKRCore::kSkinResourceType, group, instance, 0);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(CatalogEntries(group), listed) << "the catalog lists them at once";

    // The preview character wears the new tone.
    ASSERT_NE(mProgram.mController.mPreview, nullptr);
    EXPECT_EQ(mProgram.mController.mPreview->SkinColor(), mProject->NewFamilyId());
    EXPECT_EQ(mProgram.mController.mCalls.back(), "UpdatePreviewKivo");
}

// Each import is a new tone with its own group and family, written to the same project package.
// What the earlier run left has to go from the catalog and from the package.
TEST_F(SkinToneImport, ASecondImportReplacesTheFirst) {
    ASSERT_EQ(RunImport().back(), 100);
    // Copied out now, because the next run overwrites both in the project.
    const uint32_t first = mProject->HashGroup();
    const cQVLID firstFamily = mProject->NewFamilyId();
    ASSERT_EQ(RunImport().back(), 100);
    EXPECT_NE(mProject->HashGroup(), first);
    EXPECT_NE(mProject->NewFamilyId(), firstFamily);
    EXPECT_TRUE(CatalogEntries(first).empty()) << "the first run's entries left the catalog";
    // Goes over materials and textures too. Their keys are made from names, so this also holds the
    // prefix in those names to the run's group.
    for (const Key& key : KeysOf(Package(Folder(), "Tone"))) {
        EXPECT_EQ(key.group, mProject->HashGroup()) << key.type;
    }
}

TEST_F(SkinToneProject, GameDataNamesStayInsideTheProjectFolder) {
    DropUntonedNakedSkins();
    // An elder body of the tone whose subset name climbs out of the folder.
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> elder(new nQVMKRCore::cQVSkinEntry());
    // A copy of the female body under a new key. Age 0x10 changes its descriptor to
    // "efbodynormal", and its one override points to the material of skin 54, so there is a real
    // texture to export under the odd subset name.
    elder->CopyData(mProgram.Entry(SampleSkin(54))->AsIQVSkinEntryBase());
    elder->SetAge(0x10);
    elder->ClearOverrides();
    cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> climbing(new nQVMKRCore::cQVSkinMaterialOverride());
    climbing->SetSubsetName("../../x");
    climbing->SetResourceKey(nPendra::nSkinRules::Overrides(mProgram.Entry(SampleSkin(54)))[0]->ResourceKey());
    elder->AddOverride(climbing);
    elder->SetKey(SampleSkin(90));
    ASSERT_TRUE(mProgram.mSkins->AddEntry(elder->AsIQVSkinEntryBase(), mProgram.mPackages[2]));
    mProject = Project();
    // Five skins now, so the steps are fifths. The first two come out as 19 and 39 where whole
    // fifths would be 20 and 40, because the fraction is cut off and not rounded.
    EXPECT_EQ(RunExport(), (std::vector<int32_t>{0, 19, 39, 60, 80, 100})) << "truncated in single precision";
    // Only the subset goes through MakeFileComponent, so the separators "~" between the parts stay
    // and the stem keeps its usual form.
    const std::string written = "efbodynormal~" + std::string(nPendra::MakeFileComponent("../../x").ToChar()) +
                                "~stdMatBaseTextureName";
    EXPECT_TRUE(fs::exists(File(written)));
    // The user data folder and the Projects folder lie above the project's own. Neither may have
    // received the file.
    EXPECT_FALSE(fs::exists(mProgram.Layout().userDataDir + "x~stdMatBaseTextureName.bmp"));
    EXPECT_FALSE(fs::exists(mProgram.Layout().userDataDir + "Projects/x~stdMatBaseTextureName.bmp"));
    // The import reads the same file back; the resource names keep the subset as it is.
    EXPECT_EQ(RunImport().back(), 100);
    const std::string prefix = mProject->HashPrefix().ToChar();
    EXPECT_EQ(mProject->ClonedMaterials().count(cKJString((prefix + "efbodynormal~../../x").c_str())), 1u);
    EXPECT_FALSE(BaseTexture(prefix + "efbodynormal~../../x").empty());
}

// The cases run one after another on the same project, so each depends on the state in which the
// previous one left the files and the step counter.
TEST_F(SkinToneImport, FailuresEndTheRun) {
    // A missing swatch file leaves the template's swatch.
    fs::remove(File("swatch"));
    ASSERT_EQ(RunImport().back(), 100);
    EXPECT_EQ(mProject->ImportSwatchKey(), kSwatchKey);

    // A missing image: -5 at its step, and the next call starts over.
    fs::rename(File(kMaleFace), File("kept"));
    // The items are read in reverse: the male body gives 25 and the female body 50, then the male
    // face is missing. The female face would have been the last.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 25, 50, -5})) << "images are read from the last";
    fs::rename(File("kept"), File(kMaleFace));
    // Starting from 0 again shows that the failed run was dropped and not resumed at the missing
    // image.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 25, 50, 75, 100}));

    // Without a preview character the run is complete, and only the preview is missing.
    mProgram.mController.mPreview = nullptr;
    EXPECT_EQ(RunImport().back(), -1);
    // This begins another run on purpose, and it is still under way when the folder disappears
    // below.
    EXPECT_EQ(mProject->Import(), 0) << "the counter is idle";

    // The folder deleted.
    fs::remove_all(Folder());
    // The first of these calls belongs to the run begun above. Its failure ends that run, so the
    // second call is the first step of a new one, which gives -5 as well and not 0.
    EXPECT_EQ(mProject->Import(), -5);
    EXPECT_EQ(mProject->Import(), -5);
}

TEST_F(SkinToneImport, WithoutTheApplicationTheImportEndsWithoutAPreview) {
    // Without the application there is no creator to enter, and the tone gets the empty id. The
    // run still ends at 100, unlike the case above where only the preview character is missing and
    // the last step gives -1.
    mProgram.mFramework.SetApplication(nullptr);
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    EXPECT_EQ(Tone(Key(nQVMKRCore::kSkinToneResourceType, mProject->HashGroup(), 1, 0))->AsIQVSkinEntryBase()->CreatorId(),
              cQVLID::EmptyId);
}

TEST_F(SkinToneImport, ABodyMaterialThatCannotBeFetchedLeavesNoHalfMadeTone) {
    // The male body's material is gone from the game's package.
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> male = mProgram.Entry(SampleSkin(55));
    // The key is read from the skin's override before the purge and serves both to remove the
    // material and to confirm that it can no longer be fetched.
    const Key material = nPendra::nSkinRules::Overrides(male)[0]->ResourceKey();
    ASSERT_TRUE(mProgram.mPersist->PurgeResource(material));
    ASSERT_EQ(nPendra::nSkinRules::Material(material), nullptr);
    // The clones are made in the first step, so the failure comes at once. The catalog and the
    // package have to be empty then, or the game would offer a tone with a body missing.
    EXPECT_EQ(mProject->Import(), -1);
    EXPECT_TRUE(CatalogEntries(mProject->HashGroup()).empty());
    EXPECT_TRUE(KeysOf(Package(Folder(), "Tone")).empty());
    EXPECT_EQ(mProject->Import(), -1) << "a new run, failing the same way";
}

TEST_F(SkinToneImport, AMaterialThatCannotBeSavedFailsTheRun) {
    // The last image read (the female face) equals the male one, so the last step writes no texture and
    // only the finishing steps save: the materials, whose factory is gone by then.
    EXPECT_EQ(RunImport().size(), 5u) << "a first run to its end";
    EXPECT_EQ(mProject->Import(), 0);
    EXPECT_EQ(mProject->Import(), 25);
    EXPECT_EQ(mProject->Import(), 50);
    EXPECT_EQ(mProject->Import(), 75);
    // Taken away between 75 and the last step, so that the earlier images still go through and the
    // failure falls on the materials alone.
    ASSERT_TRUE(mProgram.mPersist->UnregisterObjectFactory(nVXSceneGraph::cSceneGraphFactory::kCLSID));
    // The earlier complete run has already recorded its preview calls. Clearing them makes the
    // check below speak of the last step only.
    mProgram.mController.mCalls.clear();
    EXPECT_EQ(mProject->Import(), -1) << "not 100 with the materials missing";
    EXPECT_TRUE(mProgram.mController.mCalls.empty()) << "no preview of a broken tone";
    EXPECT_EQ(mProject->Import(), 0) << "the counter is idle: a new run";
}

// Import is never called here. The skin colour checked near the end can be the new family only if
// SetupPreview itself ran the import through.
TEST_F(SkinToneImport, PreviewDressesTheTemplateCharacterAndImports) {
    vx::testing::WinMgrStandIn::Install windows(mProgram.mFramework);
    // Age 0x04 and gender 0x02 differ from what the fixture set, and this age is the one with a
    // stretched skeleton. The values below therefore have to come from the template settings.
    mProject->SetTemplateAge(0x04);
    mProject->SetTemplateGender(0x02);
    mProject->SetupPreview();
    EXPECT_EQ(windows->Cursors().SetCursorIds(), (std::vector<uint32_t>{15, 1})) << "busy while it is built";
    const UIControllerStandIn::tMerged& merged = mProgram.mController.mMerged;
    EXPECT_EQ(merged.age, 0x04u);
    EXPECT_EQ(merged.gender, 0x02u);
    EXPECT_EQ(merged.species, 1u);
    EXPECT_EQ(merged.stretch, 0.94F);
    EXPECT_EQ(merged.skeleton, KeyOfName("auskel_cres"));
    // The character is first merged with the mannequin's tone. The new family replaces it later,
    // when the import has made the tone.
    EXPECT_EQ(merged.skinColour, mProgram.mController.mMannequinTone);
    cQVLID eyes;
    eyes.FromString("e43f3360-3a08-4755-8b83-a0d37a6c424b");
    EXPECT_EQ(merged.eyeColour, eyes);
    EXPECT_EQ(merged.category, 0x40u);
    EXPECT_EQ(mProgram.mController.mPreview->SkinColor(), mProject->NewFamilyId()) << "the import ran to its end";
    EXPECT_EQ(mProgram.mController.mLookAt, (std::vector<uint32_t>{0x04, 0x02, 8}));
    const std::vector<std::string>& calls = mProgram.mController.mCalls;
    // Asserted because end() - 4 below would reach before the start of a shorter list.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "MergeWithPreviewKivo");
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"UpdatePreviewKivo", "UpdateIndicators", "SetLightingState",
                                        "SetLookatTarget"}));
}

TEST_F(SkinToneImport, PackageMakesANewToneInTheSavedCharactersFolder) {
    // The import comes first so that there is a preview tone to compare with: packaging must make
    // a second tone beside it and leave the first in the catalog and in the project's package.
    ASSERT_EQ(RunImport().back(), 100);
    const uint32_t imported = mProject->HashGroup();
    const cQVLID importedFamily = mProject->NewFamilyId();
    const std::vector<Key> projectKeys = KeysOf(Package(Folder(), "Tone"));
    uint32_t id = 0;
    {
        nJQProjectTest::FixedGuids guids;
        // With the guard in place the id drawn here is the one the packaging will use, which makes
        // the file name predictable: its hexadecimal digits without "0x", then "_Tone".
        ASSERT_TRUE(nPendra::CreateUintGUID(&id));
        EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    }
    char name[32];
    std::snprintf(name, sizeof(name), "%x_Tone", id);
    const uint32_t group = mProject->HashGroup();
    EXPECT_NE(group, imported);
    EXPECT_NE(mProject->NewFamilyId(), importedFamily);
    EXPECT_EQ(mProject->HashPrefix().ToChar(), std::string(kFixedPrefix));
    EXPECT_EQ(mProgram.NewSavedFiles(), (std::vector<std::string>{std::string(name) + ".package"}));
    EXPECT_EQ(KeysOf(Package(Folder(), "Tone")), projectKeys) << "the preview's package stays";
    // The imported tone and its six skins, all still listed after the packaging.
    EXPECT_EQ(CatalogEntries(imported).size(), 7u);

    cKJAutoRefCount<cIVXPersistDBSegment> saved = Package(mProgram.SavedFolder(), name);
    const std::vector<Key> keys = KeysOf(saved);
    const Key toneKey(nQVMKRCore::kSkinToneResourceType, group, 1, 0);
    const Key stringsKey(0x53545223, group, 1, 0);
    const Key fragmentKey(0x0C560F39, group, 1, 0);
    for (const Key& key : {toneKey, stringsKey, fragmentKey, Key(nQVMKRCore::kSkinResourceType, group, 6, 0),
                           Key(nPendra::kSwatchResourceType, group, 1, 0)}) {
        EXPECT_TRUE(std::find(keys.begin(), keys.end(), key) != keys.end()) << key.type << " " << key.instance;
    }
    // A packaged tone carries flags 8, where the one imported for the preview has 9.
    EXPECT_EQ(Tone(toneKey)->AsIQVSkinEntryBase()->Flags(), 8u);
    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
    ASSERT_TRUE(mProgram.mPersist->GetResource(fragmentKey, nQVMKRCore::cIQVKivoFragment::kIID,
                                               fragment.AsPPVoidParam(), 0, nullptr));
    nQVMKRCore::cIQVBinInfo* bin = mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeGenetics);
    ASSERT_NE(bin, nullptr);
    // The fragment ties the tone to the catalog's display: it names the icon, the tone itself, the
    // bin it appears in and the string set in the same package.
    EXPECT_EQ(fragment->IconKey(), mProject->ImportSwatchKey());
    EXPECT_EQ(fragment->IconKey(), Key(nPendra::kSwatchResourceType, group, 1, 0));
    EXPECT_EQ(fragment->ObjectKey(), toneKey);
    EXPECT_EQ(fragment->BinKey(), bin->GetKey());
    EXPECT_EQ(fragment->StringSetKey(), stringsKey);
    EXPECT_EQ(fragment->StringIndex(), 1);
    EXPECT_EQ(fragment->SortIndex(), 0u);
    // Starts at 0xFFFF so that the 0 expected below must have been written by the call.
    uint16_t product = 0xFFFF;
    EXPECT_TRUE(mProgram.mRegistry->GetProductToWhichResourceKeyBelongs(toneKey, product));
    EXPECT_EQ(product, 0);
    EXPECT_TRUE(mProgram.mSkins->IsSegmentInCatalog(saved));
    EXPECT_TRUE(mProgram.mBins->IsSegmentInCatalog(saved));
    EXPECT_EQ(mProgram.mController.mClearedBins, (std::vector<Key>{bin->GetKey()}));
    // Copied before the project is released, as the query after the restart needs it.
    const cQVLID family = mProject->NewFamilyId();
    // Fragment and project both hold on to things of the running program, so they are released
    // before it stops.
    fragment = nullptr;
    mProject = nullptr;

    // A fresh program on the same home offers the new tone with its skins, and their textures load.
    mProgram.Stop();
    ASSERT_NO_FATAL_FAILURE(Start());
    // The new program has seen neither the import nor the packaging, so these seven entries can
    // only have come from the files on disk.
    std::vector<Key> listed = CatalogEntries(group);
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), toneKey) != listed.end());
    ivector<const cIQVSkinEntry*> found;
    mProgram.mSkins->QuerySkins(&found, 0x08, 0x01, &family, nullptr, 1, 0x08, 0x080, nullptr);
    const cIQVSkinEntry* body = nullptr;
    // The family filter also lets skins without a tone through, so the result may hold other skins
    // than the new one. The group tells them apart.
    for (const cIQVSkinEntry* skin : found) {
        if (KeyOf(skin).group == group) {
            body = skin;
        }
    }
    ASSERT_NE(body, nullptr);
    // Follows the chain the game needs to draw the body: skin, override, material, base texture
    // name, texture. A break at any link shows here.
    const nQVMKRCore::tMaterialOverrideList overrides = nPendra::nSkinRules::Overrides(body);
    ASSERT_EQ(overrides.size(), 1u);
    cKJAutoRefCount<cIMaterialDefinition> material = nPendra::nSkinRules::Material(overrides[0]->ResourceKey());
    ASSERT_NE(material, nullptr);
    EXPECT_NE(Texture(std::string(material->ParameterValue("stdMatBaseTextureName")) + "_txtr"), nullptr);
}

TEST_F(SkinToneImport, PackageWithoutAUserBinLeavesNoPackage) {
    // The tone bin's record is gone.
    nQVMKRCore::cIQVBinInfo* bin = mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeGenetics);
    ASSERT_NE(bin, nullptr);
    // Read while the bin is still there, because the pointer must not be used after the shutdown
    // below.
    const Key binKey = bin->GetKey();
    // The bin catalog is closed around the purge and started again after it, so that it has to
    // look for the record anew and does not find it.
    mProgram.mBins->Shutdown();
    ASSERT_TRUE(mProgram.mPersist->PurgeResource(binKey));
    ASSERT_TRUE(mProgram.mBins->Init());
    ASSERT_EQ(mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeGenetics), nullptr);
    std::vector<int32_t> results = RunPackage();
    EXPECT_EQ(results.back(), -1);
    // Four results for the start and the images and then the failure in place of 100, so the bin
    // is missed only at the end, when the package has already been filled and must be removed
    // again.
    EXPECT_EQ(results.size(), 5u) << "after every image";
    EXPECT_TRUE(mProgram.NewSavedFiles().empty());
    EXPECT_TRUE(CatalogEntries(mProject->HashGroup()).empty()) << "the catalog forgets the discarded entries";
}

} // namespace
