// A content creator's road through all six project kinds in one program: each project is made by its class
// id from an item the catalog lists, saved, exported, its files edited by ImageMagick and Pillow, imported
// and packaged; a freshly started program on the same home then lists, loads and shows what was packaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectHair.h"
#include "app/projects/JQProjectMeshOverlay.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQSwatch.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJLanguageManagerService.h"

namespace {

using namespace nJQSkinTest;
using nJQImageTest::PillowRGB;
using nJQImageTest::RunMagick;
using nJQImageTest::RunPillow;
using nJQImageTest::tRGB;
using nPendra::cIJQProject;
using nVXSceneGraph::cIImageData;
using Key = cVXPersistResourceKey;

constexpr uint32_t kGroup = nQVSampleGame::kCharacterGroup;
constexpr cQVLID kFamily13(0x7f00c001, 0, 0, 13);
constexpr cQVLID kToneC06(0x7f00c001, 0, 0, 6);
constexpr const char* kHairTexture = "roadhair-base";

Key KeyOfName(const std::string& name) {
    Key key(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
    return key;
}

template <class Entry> Key KeyOf(const Entry* entry) {
    return const_cast<Entry*>(entry)->AsIQVSkinEntryBase()->GetKey();
}

// The first listed entry with the key; null when the catalog does not list it.
template <class Entry> const Entry* Listed(const ivector<const Entry*>& found, const Key& key) {
    for (const Entry* entry : found) {
        if (KeyOf(entry) == key) {
            return entry;
        }
    }
    return nullptr;
}

std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == extension) {
                names.push_back(entry.path().filename().string());
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A texture of the texture manager over a memory device texture of the image, as a texture that the
// device has made from its image data.
class cMemoryTexture final : public nVXSceneGraph::cTextureBaseT<nVXSceneGraph::cITexture> {
public:
    explicit cMemoryTexture(cIImageData* image) : mImage(image) {
        mDevice = new nKJGraphic4::cMemBlockAsTexture();
        mDevice->Initialize(image->PixelData(0), image->PixelFormat(), image->Width(0), image->Height(0),
                            static_cast<int32_t>(image->Pitch(0)));
    }
    bool InitDeviceTextures() override { return true; }
    void ShutdownDeviceTextures() override {}
    uint32_t DeviceEnumType() const override { return 4; }
    bool AreDeviceTexturesInitialized() const override { return true; }
    uint32_t NumDeviceTextures() const override { return 1; }
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t index) const override {
        return index == 0 ? static_cast<nVXGraphic4::cITexture*>(mDevice.operator nKJGraphic4::cMemBlockAsTexture*())
                          : nullptr;
    }

private:
    cKJAutoRefCount<cIImageData> mImage;
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> mDevice;
};

class ProjectRoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }
    void TearDown() override { Stop(); }

    // The program with what the projects use beyond the shared program: the swatch records' factory, the
    // face system, the texture manager and the project store.
    void Start() {
        ASSERT_TRUE(mProgram.Start());
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        if (!mProgram.mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            mSwatchFactory = new cVXPixovFactory();
            ASSERT_TRUE(mProgram.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID, nPendra::kSwatchResourceType,
                                                                 mSwatchFactory));
        }
        mFace = new nQVMKRCore::cQVMKRFaceSystem();
        ASSERT_TRUE(mProgram.mFramework.AddSystemService(mFace));
        mTextures = new nVXSceneGraph::cTextureManager();
        mTextures->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
        mLanguages = new cKJLanguageManager();
        ASSERT_TRUE(mLanguages->Init());
        ASSERT_TRUE(mProgram.mFramework.AddSystemService(mLanguages));
        mSystem = new nPendra::cJQProjectSystem();
        ASSERT_TRUE(mSystem->Init());
    }
    void Stop() {
        mProjects.clear();
        mUser = nullptr;
        if (mSystem != nullptr) {
            mSystem->Shutdown();
            mSystem = nullptr;
        }
        if (mLanguages != nullptr) {
            mLanguages->Shutdown();
            mProgram.mFramework.RemoveSystemService(mLanguages);
            mLanguages = nullptr;
        }
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextures != nullptr) {
            mTextures->Shutdown();
            mTextures = nullptr;
        }
        if (mFace != nullptr) {
            mProgram.mFramework.RemoveSystemService(mFace);
            mFace = nullptr;
        }
        mSwatchFactory = nullptr;
        mProgram.Stop();
    }

    // A package of the user data for the hair stand-in.
    cIVXPersistDBSegment* UserPackage() {
        if (mUser == nullptr) {
            EXPECT_TRUE(mProgram.mPersist->CreateGameDataSegment(
                cIVXPersistDBSegment::kIID, mUser.AsPPVoidParam(), 1, mProgram.Layout().userDataDir.c_str(),
                "RoadFixture", cIQVPersistSystem::kSegmentTypePackage, true));
        }
        return mUser;
    }
    // The sample's hair skins keep their texels in the image store's own form, which the texture manager
    // cannot show; skin 14's fields stand in, in a skin with a material and a 64 x 64 texture of its own
    // that the texture manager knows, as drawing it once makes it.
    void HairStandIn() {
        for (uint32_t number : {13U, 14U}) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> skin =
                mProgram.Entry(Key(nQVMKRCore::kSkinResourceType, kGroup, number, 0));
            ASSERT_NE(skin, nullptr);
            ASSERT_TRUE(mProgram.mSkins->DeleteEntry(skin->AsIQVSkinEntryBase()));
        }
        std::vector<uint32_t> words(64 * 64);
        for (uint32_t i = 0; i < words.size(); ++i) {
            words[i] = 0xFF000000U | ((40 + i * 3) & 0xFF) << 16 | ((i / 64 * 4) & 0xFF) << 8 | ((i % 64) * 4);
        }
        cKJAutoRefCount<cIImageData> image = nJQImageTest::ARGBImage(64, 64, words);
        nVXSceneGraph::cISGResource* resource = image->AsISGResource();
        resource->SetNameAndSegment((std::string(kHairTexture) + "_txtr").c_str(), UserPackage());
        resource->SetDirty(true);
        ASSERT_TRUE(resource->Serialize());
        cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> material(new nVXSceneGraph::cMaterialDefinition());
        material->SetMaterialName("roadhair");
        material->SetDefinition("StandardMaterial");
        material->SetParameter("stdMatBaseTextureName", kHairTexture);
        material->AsISGResource()->SetNameAndSegment("roadhair_txmt", UserPackage());
        material->AsISGResource()->SetDirty(true);
        ASSERT_TRUE(material->AsISGResource()->Serialize());
        UserPackage()->Flush();
        mProgram.mPersist->RebuildGroupMapForSegment(*UserPackage());
        cKJAutoRefCount<cIImageData> stored;
        ASSERT_TRUE(mProgram.mPersist->GetResource(KeyOfName(std::string(kHairTexture) + "_txtr"), cIImageData::kIID,
                                                   stored.AsPPVoidParam(), 0, nullptr));
        cKJAutoRefCount<cMemoryTexture> texture(new cMemoryTexture(stored));
        mTextures->RegisterTexture(texture, kHairTexture, 0);

        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
        skin->SetAge(0x3E);
        skin->SetGender(0x03);
        skin->SetSpecies(1);
        skin->SetOutfit(0x01);
        skin->SetCategory(0x37F);
        skin->SetFamilyId(kFamily13);
        skin->SetHairTone(kToneC06);
        cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> override(new nQVMKRCore::cQVSkinMaterialOverride());
        override->SetSubsetName("hair");
        override->SetResourceKey(KeyOfName("roadhair_txmt"));
        skin->AddOverride(override);
        skin->SetKey(Key(nQVMKRCore::kSkinResourceType, 0x7F00E001, 14, 0));
        ASSERT_TRUE(mProgram.mSkins->AddEntry(skin->AsIQVSkinEntryBase(), UserPackage()));
    }

    // The sample's naked skins 10, 11 and 12 have no tone, so they pass every tone filter and would stand
    // for the tone's own skins; their materials live in the sample's texture package, which the persistence
    // system cannot read.
    void DropUntonedNakedSkins() {
        for (uint32_t number : {10U, 11U, 12U}) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> skin =
                mProgram.Entry(Key(nQVMKRCore::kSkinResourceType, kGroup, number, 0));
            ASSERT_NE(skin, nullptr);
            ASSERT_TRUE(mProgram.mSkins->DeleteEntry(skin->AsIQVSkinEntryBase()));
        }
    }

    // The project of the kind, named, with its template taken from what the catalog lists.
    void MakeProject(uint32_t type, const char* name) {
        cKJAutoRefCount<cIJQProject> made(nPendra::CreateProjectOfType(type));
        ASSERT_NE(made, nullptr) << name;
        // The record's type is the kind's class id, as the project factory gives it.
        made->SetType(type);
        made->SetName(name);
        made->SetToolTipText("Made on the road");
        nQVMKRCore::cIQVSkinCatalog* catalog = mProgram.mSkins;
        if (auto* skin = dynamic_cast<nPendra::cJQProjectSkin*>(made.operator cIJQProject*())) {
            ivector<const nQVMKRCore::cIQVSkinEntry*> found;
            catalog->QuerySkins(&found, 0x08, 0x01, nullptr, nullptr, 0, 0, 0, nullptr);
            const auto* entry = Listed(found, kSampleTopKey);
            ASSERT_NE(entry, nullptr);
            skin->SetAge(0x08);
            skin->SetGender(0x01);
            skin->SetOutfit(0x04);
            skin->SetCategory(0x001);
            skin->SetTemplate(entry);
        } else if (auto* eyes = dynamic_cast<nPendra::cJQProjectEyeColor*>(made.operator cIJQProject*())) {
            ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
            catalog->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF, 0xFFFF);
            const Key key(nQVMKRCore::kTextureOverlayResourceType, kGroup, 59, 0);
            const auto* entry = Listed(found, key);
            ASSERT_NE(entry, nullptr);
            eyes->SetTemplate(entry);
            eyes->SetSwatchKey(Key(nQVSampleGame::kSwatchType, kGroup, 59, 0));
        } else if (auto* overlay = dynamic_cast<nPendra::cJQProjectTextureOverlay*>(made.operator cIJQProject*())) {
            ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
            catalog->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF, 0xFFFF);
            const Key key(nQVMKRCore::kTextureOverlayResourceType, kGroup, 60, 0);
            const auto* entry = Listed(found, key);
            ASSERT_NE(entry, nullptr);
            overlay->SetTemplate(entry);
            overlay->SetSwatchKey(Key(nQVSampleGame::kSwatchType, kGroup, 60, 0));
        } else if (auto* mesh = dynamic_cast<nPendra::cJQProjectMeshOverlay*>(made.operator cIJQProject*())) {
            ivector<const nQVMKRCore::cIQVMeshOverlayEntry*> found;
            catalog->QueryMeshOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFFFF);
            const auto* entry = Listed(found, Key(nQVMKRCore::kMeshOverlayResourceType, kGroup, 63, 0));
            ASSERT_NE(entry, nullptr);
            mesh->SetTemplate(entry);
        } else if (auto* tone = dynamic_cast<nPendra::cJQProjectSkinTone*>(made.operator cIJQProject*())) {
            ivector<const nQVMKRCore::cIQVSkinToneEntry*> found;
            catalog->QuerySkinTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
            const auto* entry = Listed(found, Key(nQVMKRCore::kSkinToneResourceType, kGroup, 51, 0));
            ASSERT_NE(entry, nullptr);
            tone->SetTemplate(entry);
            tone->SetFitness(0);
            tone->SetSwatchKey(Key(nPendra::kSwatchResourceType, kGroup, 51, 0));
            tone->SetTemplateAge(0x08);
            tone->SetTemplateGender(0x01);
        } else if (auto* hair = dynamic_cast<nPendra::cJQProjectHair*>(made.operator cIJQProject*())) {
            ivector<const nQVMKRCore::cIQVHairToneEntry*> found;
            catalog->QueryHairTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
            const auto* entry = Listed(found, Key(nQVMKRCore::kHairToneResourceType, kGroup, 6, 0));
            ASSERT_NE(entry, nullptr);
            hair->SetAge(0x08);
            hair->SetGender(0x01);
            hair->SetTemplateFamilyId(kFamily13);
            hair->SetTemplateTone(entry);
        } else {
            FAIL() << "no kind answers " << name;
        }
        // Each project is modified a second after the one before.
        made->SetLastModified(KJDateTime(1000000 + int64_t(mProjects.size())));
        ASSERT_TRUE(mSystem->SaveProject(made, nullptr)) << name;
        mProjects.push_back(made);
    }

    // Runs a job to 100 and gives the results of its calls: a failed call or a job that does not end gives
    // a list that does not end in 100.
    static std::vector<int32_t> RunToEnd(const std::function<int32_t()>& step) {
        std::vector<int32_t> results{step()};
        if (results.back() == 100) {
            results.push_back(step());  // the closing call of a job that had already run
        }
        while (results.back() >= 0 && results.back() != 100 && results.size() < 40) {
            results.push_back(step());
        }
        return results;
    }
    static std::string Text(const std::vector<int32_t>& results) {
        std::string text;
        for (int32_t result : results) {
            text += std::to_string(result) + " ";
        }
        return text;
    }

    // The edits of a project folder: ImageMagick strengthens every colour file, Pillow maps every alpha file.
    static void EditFolder(const std::string& folder) {
        for (const std::string& file : FilesIn(folder, ".bmp")) {
            const std::string path = folder + file;
            if (file.find("_alpha") == std::string::npos) {
                RunMagick("'" + path + "' -modulate 100,150,120 -type truecolor BMP3:'" + path + "'");
            } else {
                RunPillow("image = Image.open(sys.argv[1]).convert('L').point(lambda v: 255 - v // 2); "
                          "image.save(sys.argv[1])",
                          path);
            }
        }
    }

    SkinProjectProgram mProgram;
    cKJAutoRefCount<cVXPixovFactory> mSwatchFactory;
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> mFace;
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> mTextures;
    cKJAutoRefCount<cKJLanguageManager> mLanguages;
    cKJAutoRefCount<nPendra::cJQProjectSystem> mSystem;
    cKJAutoRefCount<cIVXPersistDBSegment> mUser;
    std::vector<cKJAutoRefCount<cIJQProject>> mProjects;
};

// The largest channel difference between the image's colours and the file's, over every pixel.
int WorstDifference(cIImageData* stored, const tRGB& colours) {
    // Formats the image store cannot convert are read pixel by pixel as they are.
    cKJAutoRefCount<cIImageData> image;
    if (!stored->Clone(image.AsPPTypeParam()) || !image->ChangeFormat(cIImageData::kFormatARGB8888)) {
        image = stored;
    }
    if (colours.size() != size_t{image->Width(0)} * image->Height(0) * 3) {
        return 256;
    }
    const bool grey = stored->Format() == cIImageData::kFormatL8;
    int worst = 0;
    for (uint32_t y = 0; y < image->Height(0); ++y) {
        for (uint32_t x = 0; x < image->Width(0); ++x) {
            const nVXGraphic4::cColorARGB pixel = image->PixelARGB(x, y, 0);
            const size_t at = (size_t{y} * image->Width(0) + x) * 3;
            if (grey) {
                // A one-channel texture is made from a grey file: its byte is the file's grey.
                const int value = stored->PixelData(0)[size_t{stored->Pitch(0)} * y + x];
                worst = std::max({worst, std::abs(value - int(colours[at])), std::abs(value - int(colours[at + 1])),
                                  std::abs(value - int(colours[at + 2]))});
                continue;
            }
            worst = std::max({worst, std::abs(int(std::lround(pixel.r * 255)) - int(colours[at])),
                              std::abs(int(std::lround(pixel.g * 255)) - int(colours[at + 1])),
                              std::abs(int(std::lround(pixel.b * 255)) - int(colours[at + 2]))});
        }
    }
    return worst;
}

bool IsBlockCompressed(uint32_t format) {
    return format == cIImageData::kFormatDXT1 || format == cIImageData::kFormatDXT3 ||
           format == cIImageData::kFormatDXT5;
}

TEST_F(ProjectRoad, SixKindsArePackagedAndFoundByAFreshProgram) {
    struct tKind {
        uint32_t type;
        const char* name;
    };
    const tKind kinds[] = {
        {nPendra::kProjectTypeSkinTone, "RoadTone"},         {nPendra::kProjectTypeSkin, "RoadShirt"},
        {nPendra::kProjectTypeEyeColor, "RoadEyes"},         {nPendra::kProjectTypeTextureOverlay, "RoadMakeUp"},
        {nPendra::kProjectTypeMeshOverlay, "RoadGlasses"},   {nPendra::kProjectTypeHair, "RoadHair"},
    };
    for (const tKind& kind : kinds) {
        if (kind.type == nPendra::kProjectTypeHair) {
            ASSERT_NO_FATAL_FAILURE(HairStandIn());
        }
        if (kind.type == nPendra::kProjectTypeSkinTone) {
            ASSERT_NO_FATAL_FAILURE(DropUntonedNakedSkins());
        }
        ASSERT_NO_FATAL_FAILURE(MakeProject(kind.type, kind.name)) << kind.name;
        cIJQProject* project = mProjects.back();
        const std::vector<int32_t> exported = RunToEnd([project] { return project->Export(); });
        ASSERT_EQ(exported.back(), 100) << kind.name << " Export: " << Text(exported);
        const std::string folder = mProgram.ProjectFolder(kind.name);
        ASSERT_FALSE(FilesIn(folder, ".bmp").empty()) << kind.name;
        ASSERT_NO_FATAL_FAILURE(EditFolder(folder)) << kind.name;
        const std::vector<int32_t> imported = RunToEnd([project] { return project->Import(); });
        ASSERT_EQ(imported.back(), 100) << kind.name << " Import: " << Text(imported);
        const std::vector<int32_t> package = RunToEnd([project] { return project->Package(); });
        ASSERT_EQ(package.back(), 100) << kind.name << " Package: " << Text(package);
    }
    const std::vector<std::string> packages = mProgram.NewSavedFiles();
    ASSERT_EQ(packages.size(), 6U);

    // A fresh program on the same home.
    Stop();
    ASSERT_NO_FATAL_FAILURE(Start());

    // What the catalog lists, of every kind.
    std::set<Key> listed;
    nQVMKRCore::cIQVSkinCatalog* catalog = mProgram.mSkins;
    {
        ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
        catalog->QuerySkins(&skins, 0xFF, 0xFF, nullptr, nullptr, 0, 0, 0, nullptr);
        for (const auto* entry : skins) listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVSkinToneEntry*> skinTones;
        catalog->QuerySkinTones(&skinTones, 0xFF, 0xFF, 0, 0, nullptr);
        for (const auto* entry : skinTones) listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVHairToneEntry*> hairTones;
        catalog->QueryHairTones(&hairTones, 0xFF, 0xFF, 0, 0, nullptr);
        for (const auto* entry : hairTones) listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVSkinEntryBase*> overlays;
        catalog->QueryOverlays(&overlays, 0xFF, 0xFF, 0, nullptr, nullptr, nullptr, 0);
        for (const auto* entry : overlays) listed.insert(const_cast<nQVMKRCore::cIQVSkinEntryBase*>(entry)->GetKey());
    }

    // The edited files of all six projects, as Pillow reads them; a one-channel texture is made from an
    // alpha file.
    std::vector<tRGB> edited;
    for (const tKind& kind : kinds) {
        const std::string folder = mProgram.ProjectFolder(kind.name);
        for (const std::string& file : FilesIn(folder, ".bmp")) {
            if (file != "swatch.bmp") {
                edited.push_back(PillowRGB(folder + file));
            }
        }
    }
    const uint32_t textureType = KeyOfName("any_txtr").type;
    for (const std::string& file : packages) {
        const std::string name = file.substr(0, file.size() - std::string(".package").size());
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        ASSERT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                             mProgram.SavedFolder().c_str(), name.c_str(),
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
        int fragments = 0;
        int textures = 0;
        for (const Key& key : KeysOf(package)) {
            if (key.type == nQVMKRCore::cQVKivoFragment::kCLSID) {
                ++fragments;
                cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
                ASSERT_TRUE(mProgram.mPersist->GetResource(key, nQVMKRCore::cIQVKivoFragment::kIID,
                                                           fragment.AsPPVoidParam(), 0, nullptr))
                    << name;
                cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> object;
                EXPECT_TRUE(mProgram.mPersist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVSkinEntryBase::kIID,
                                                           object.AsPPVoidParam(), 0, nullptr))
                    << name;
                EXPECT_EQ(listed.count(fragment->ObjectKey()), 1U) << name;
            } else if (key.type == textureType) {
                cKJAutoRefCount<cIImageData> image;
                ASSERT_TRUE(mProgram.mPersist->GetResource(key, cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr))
                    << name;
                ++textures;
                int best = 256;
                for (const tRGB& colours : edited) {
                    best = std::min(best, WorstDifference(image, colours));
                }
                // Lossless formats hold the edited pixels exactly; block compression stays within its error.
                EXPECT_LE(best, IsBlockCompressed(image->Format()) ? 24 : 0) << name << " format " << image->Format() << " " << image->Width(0) << "x" << image->Height(0) << " key " << std::hex << key.group << " " << key.instance;
            }
        }
        EXPECT_GT(fragments, 0) << name;
        EXPECT_GT(textures, 0) << name;
    }

    nPendra::tProjectList projects;
    mSystem->GetSortedProjects(projects, nPendra::kSortProjectsByDate);
    std::vector<std::string> names;
    for (const auto& project : projects) {
        names.push_back(project->Name());
    }
    // Newest first: the reverse of the order in which they were made.
    std::vector<std::string> newestFirst;
    for (const tKind& kind : kinds) {
        newestFirst.insert(newestFirst.begin(), kind.name);
    }
    EXPECT_EQ(names, newestFirst);
    for (const auto& project : projects) {
        EXPECT_TRUE(mSystem->DeleteProject(project)) << project->Name();
    }
    const std::string store = mProgram.Layout().userDataDir + "Projects/";
    ASSERT_TRUE(fs::is_directory(store));
    EXPECT_TRUE(fs::is_empty(store));
    EXPECT_EQ(mProgram.NewSavedFiles(), packages);
}

} // namespace
