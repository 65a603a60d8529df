#pragma once

// A content creator's road through the six project kinds, shared by the road test and its benchmark: the
// running program with what the projects use beyond the clothing program (the swatch records' factory, the
// face system, the texture manager, the language manager and the project store), each kind's project made
// by its class id from an item the catalog lists, and the jobs run to their end. No test framework here.
// The device the textures are made for is the caller's: its services are in `Framework()` before `Start`.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectHair.h"
#include "app/projects/JQProjectMeshOverlay.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQSwatch.h"
#include "app/projects/tests/JQProjectSkinProgram.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"
#include "text/KJLanguageManagerService.h"

namespace nJQRoad {

using nPendra::cIJQProject;
using Key = cVXPersistResourceKey;

constexpr uint32_t kGroup = nQVSampleGame::kCharacterGroup;
// The hair family of the sample's hair skins 13 and 14, and the hair colour of skin 14.
constexpr cQVLID kFamily13(0x7f00c001, 0, 0, 13);
constexpr cQVLID kToneC06(0x7f00c001, 0, 0, 6);

struct tKind {
    uint32_t type;
    const char* name;
};
// The six kinds in the order of the road, each with its project's name.
inline constexpr tKind kKinds[] = {
    {nPendra::kProjectTypeSkinTone, "RoadTone"},       {nPendra::kProjectTypeSkin, "RoadShirt"},
    {nPendra::kProjectTypeEyeColor, "RoadEyes"},       {nPendra::kProjectTypeTextureOverlay, "RoadMakeUp"},
    {nPendra::kProjectTypeMeshOverlay, "RoadGlasses"}, {nPendra::kProjectTypeHair, "RoadHair"},
};

// A texture a job read from or wrote: the host path of its file without extension, the texture's name
// (the resource name, ending in "_txtr", after an import or packaging) and whether it is a bump map.
struct tJobTexture {
    std::string path;
    std::string texture;
    bool bump = false;
};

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

class RoadProgram {
public:
    ~RoadProgram() { Stop(); }

    vx::testing::FakeFrameWork& Framework() { return mProgram.mFramework; }
    nJQSkinTest::SkinProjectProgram& Program() { return mProgram; }
    nPendra::cJQProjectSystem* Projects() const { return mSystem; }
    const std::vector<cKJAutoRefCount<cIJQProject>>& Made() const { return mProjects; }
    // What went wrong in the last call that answered false.
    const std::string& Failure() const { return mFailure; }

    bool Start() {
        if (!mProgram.Start()) {
            return Fail("the program did not start");
        }
        // The skins' materials and textures, as the program's data scan registers the game's packages.
        if (!mProgram.Open(mProgram.Layout().resDir + "Catalog/Textures/", "SkinTextures")) {
            return Fail("the sample's skin textures did not open");
        }
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        if (!mProgram.mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            mSwatchFactory = new cVXPixovFactory();
            if (!mProgram.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID,
                                                          nPendra::kSwatchResourceType, mSwatchFactory)) {
                return Fail("the swatch factory was refused");
            }
        }
        mFace = new nQVMKRCore::cQVMKRFaceSystem();
        // The texture manager is made with the device there, as the program makes it.
        mTextures = new nVXSceneGraph::cTextureManager();
        mTextures->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
        mLanguages = new cKJLanguageManager();
        mSystem = new nPendra::cJQProjectSystem();
        if (!mProgram.mFramework.AddSystemService(mFace) || !mLanguages->Init() ||
            !mProgram.mFramework.AddSystemService(mLanguages) || !mSystem->Init()) {
            return Fail("a service did not start");
        }
        return true;
    }
    void Stop() {
        mProjects.clear();
        mDrawn.clear();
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

    // The project of the kind, named, with its template taken from what the catalog lists, saved in the
    // project store; each project is modified a second after the one made before it.
    bool MakeProject(uint32_t type, const char* name) {
        cKJAutoRefCount<cIJQProject> made(nPendra::CreateProjectOfType(type));
        if (made == nullptr) {
            return Fail(std::string("no kind answers ") + name);
        }
        // The record's type is the kind's class id, as the project screens give it.
        made->SetType(type);
        made->SetName(name);
        made->SetToolTipText("Made on the road");
        if (!SetTemplate(made)) {
            return Fail(std::string("the catalog does not list the template of ") + name);
        }
        return Save(made, KJDateTime(1000000 + int64_t(mProjects.size())));
    }

    // A make-up project named `name` from the texture overlay `overlay` with the swatch `swatch`, saved in
    // the project store as modified at `modified`.
    bool MakeMakeupProject(const char* name, const Key& overlay, const Key& swatch,
                           const KJDateTime& modified) {
        cKJAutoRefCount<nPendra::cJQProjectTextureOverlay> made(new nPendra::cJQProjectTextureOverlay());
        made->SetType(nPendra::kProjectTypeTextureOverlay);
        made->SetName(name);
        made->SetToolTipText("Made on the road");
        ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
        mProgram.mSkins->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF, 0xFFFF);
        const auto* entry = Listed(found, overlay);
        if (entry == nullptr) {
            return Fail(std::string("the catalog does not list the template of ") + name);
        }
        made->SetTemplate(entry);
        made->SetSwatchKey(swatch);
        return Save(made, modified);
    }

    // Makes the device textures of every texture the hair project's export map names, as drawing the
    // preview character does: the hair export takes only textures that are on the device.
    bool DrawHair(nPendra::cJQProjectHair* hair) {
        hair->BuildExportMap();
        for (const auto& [key, entry] : hair->ExportMap()) {
            for (const nQVMKRCore::cIQVSkinMaterialOverride* override :
                 nPendra::nSkinRules::Overrides(entry.second)) {
                const auto material = nPendra::nSkinRules::Material(override->ResourceKey());
                if (material == nullptr) {
                    return Fail("a hair skin has no material");
                }
                for (const auto& parameter : nPendra::nSkinRules::TextureParameters(*material)) {
                    nKJSceneGraph::cTextureHandleRef handle(parameter.value.ToChar());
                    nVXSceneGraph::cITexture* texture = handle.Texture();
                    if (texture == nullptr || !texture->InitDeviceTextures() ||
                        texture->DeviceTexture(0) == nullptr) {
                        return Fail(std::string("no device texture of ") + parameter.value.ToChar());
                    }
                    mDrawn.push_back(std::move(handle));
                }
            }
        }
        return !mDrawn.empty() || Fail("the hair project's export map names no texture");
    }

    // The textures of the project's last job, with the files they came from or went to.
    static std::vector<tJobTexture> JobTextures(cIJQProject* project) {
        std::vector<tJobTexture> out;
        auto add = [&out](const auto& items, auto path, auto bump) {
            for (const auto& item : items) {
                out.push_back({path(item).ToChar(), item.textureName.ToChar(), bump(item)});
            }
        };
        auto byPath = [](const auto& item) { return item.path; };
        auto none = [](const auto&) { return false; };
        if (auto* skin = dynamic_cast<nPendra::cJQProjectSkin*>(project)) {
            add(skin->Items(), byPath, [](const auto& item) { return item.isBumpMap; });
        } else if (auto* eyes = dynamic_cast<nPendra::cJQProjectEyeColor*>(project)) {
            add(eyes->Items(), byPath, none);
        } else if (auto* overlay = dynamic_cast<nPendra::cJQProjectTextureOverlay*>(project)) {
            // The flag of an import item is the colour flag.
            add(
                overlay->JobItems(), [](const auto& item) { return item.filePath; },
                [](const auto& item) { return !item.flag; });
        } else if (auto* mesh = dynamic_cast<nPendra::cJQProjectMeshOverlay*>(project)) {
            add(mesh->JobItems(), byPath, [](const auto& item) { return item.flag; });
        } else if (auto* tone = dynamic_cast<nPendra::cJQProjectSkinTone*>(project)) {
            add(tone->Items(), byPath, none);
            Rename(out, tone->TextureNames());
        } else if (auto* hair = dynamic_cast<nPendra::cJQProjectHair*>(project)) {
            add(hair->Items(), byPath, [](const auto& item) { return item.bump; });
            Rename(out, hair->TextureNames());
        }
        return out;
    }

    // Runs a job to 100 and gives the results of its calls: a failed call or a job that does not end gives
    // a list that does not end in 100.
    static std::vector<int32_t> RunToEnd(const std::function<int32_t()>& step) {
        std::vector<int32_t> results{step()};
        if (results.back() == 100) {
            results.push_back(step()); // the closing call of a job that had already run
        }
        while (results.back() >= 0 && results.back() != 100 && results.size() < 40) {
            results.push_back(step());
        }
        return results;
    }

private:
    // The tone kinds store each distinct image once, under a name of its own: the item's texture names it.
    static void Rename(std::vector<tJobTexture>& textures, const std::map<cKJString, cKJString>& names) {
        for (tJobTexture& texture : textures) {
            const std::string item =
                texture.texture.substr(0, texture.texture.size() - std::string("_txtr").size());
            if (const auto found = names.find(cKJString(item.c_str())); found != names.end()) {
                texture.texture = std::string(found->second.ToChar()) + "_txtr";
            }
        }
    }

    bool Save(cIJQProject* made, const KJDateTime& modified) {
        made->SetLastModified(modified);
        if (!mSystem->SaveProject(made, nullptr)) {
            return Fail(std::string("the store did not save ") + made->Name());
        }
        mProjects.push_back(cKJAutoRefCount<cIJQProject>(made));
        return true;
    }

    bool Fail(std::string why) {
        mFailure = std::move(why);
        return false;
    }

    bool SetTemplate(cIJQProject* made) {
        nQVMKRCore::cIQVSkinCatalog* catalog = mProgram.mSkins;
        if (auto* skin = dynamic_cast<nPendra::cJQProjectSkin*>(made)) {
            ivector<const nQVMKRCore::cIQVSkinEntry*> found;
            catalog->QuerySkins(&found, 0x08, 0x01, nullptr, nullptr, 0, 0, 0, nullptr);
            const auto* entry = Listed(found, nJQSkinTest::kSampleTopKey);
            skin->SetAge(0x08);
            skin->SetGender(0x01);
            skin->SetOutfit(0x04);
            skin->SetCategory(0x001);
            skin->SetTemplate(entry);
            return entry != nullptr;
        }
        if (auto* eyes = dynamic_cast<nPendra::cJQProjectEyeColor*>(made)) {
            ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
            catalog->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF, 0xFFFF);
            const auto* entry = Listed(found, Key(nQVMKRCore::kTextureOverlayResourceType, kGroup, 59, 0));
            eyes->SetTemplate(entry);
            eyes->SetSwatchKey(Key(nQVSampleGame::kSwatchType, kGroup, 59, 0));
            return entry != nullptr;
        }
        if (auto* overlay = dynamic_cast<nPendra::cJQProjectTextureOverlay*>(made)) {
            ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
            catalog->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF, 0xFFFF);
            const auto* entry = Listed(found, Key(nQVMKRCore::kTextureOverlayResourceType, kGroup, 60, 0));
            overlay->SetTemplate(entry);
            overlay->SetSwatchKey(Key(nQVSampleGame::kSwatchType, kGroup, 60, 0));
            return entry != nullptr;
        }
        if (auto* mesh = dynamic_cast<nPendra::cJQProjectMeshOverlay*>(made)) {
            ivector<const nQVMKRCore::cIQVMeshOverlayEntry*> found;
            catalog->QueryMeshOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFFFF);
            const auto* entry = Listed(found, Key(nQVMKRCore::kMeshOverlayResourceType, kGroup, 63, 0));
            mesh->SetTemplate(entry);
            return entry != nullptr;
        }
        if (auto* tone = dynamic_cast<nPendra::cJQProjectSkinTone*>(made)) {
            ivector<const nQVMKRCore::cIQVSkinToneEntry*> found;
            catalog->QuerySkinTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
            const auto* entry = Listed(found, Key(nQVMKRCore::kSkinToneResourceType, kGroup, 51, 0));
            tone->SetTemplate(entry);
            tone->SetFitness(0);
            tone->SetSwatchKey(Key(nPendra::kSwatchResourceType, kGroup, 51, 0));
            tone->SetTemplateAge(0x08);
            tone->SetTemplateGender(0x01);
            return entry != nullptr;
        }
        if (auto* hair = dynamic_cast<nPendra::cJQProjectHair*>(made)) {
            ivector<const nQVMKRCore::cIQVHairToneEntry*> found;
            catalog->QueryHairTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
            const auto* entry = Listed(found, Key(nQVMKRCore::kHairToneResourceType, kGroup, 6, 0));
            hair->SetAge(0x08);
            hair->SetGender(0x01);
            hair->SetTemplateFamilyId(kFamily13);
            hair->SetTemplateTone(entry);
            return entry != nullptr;
        }
        return false;
    }

    nJQSkinTest::SkinProjectProgram mProgram;
    cKJAutoRefCount<cVXPixovFactory> mSwatchFactory;
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> mFace;
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> mTextures;
    cKJAutoRefCount<cKJLanguageManager> mLanguages;
    cKJAutoRefCount<nPendra::cJQProjectSystem> mSystem;
    std::vector<cKJAutoRefCount<cIJQProject>> mProjects;
    std::vector<nKJSceneGraph::cTextureHandleRef> mDrawn;
    std::string mFailure;
};

} // namespace nJQRoad
