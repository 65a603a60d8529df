#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "event/VXEventSystemService.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphTextOutput.h"
#include "scenegraph/util/tests/KJSceneGraphTestFonts.h"
#include "testing/VXChildProcess.h"
#include "testing/VXGraphicsStandIns.h"

// What the text billboards are tested in: DejaVu Sans Mono registered as "DebugFont", the event service,
// the scene graph's classes and a scene-graph service with a recording material manager and the real
// texture manager, all in a child process of the test's own (the scene utilities keep the first managers
// they find for the process). Header-only.
namespace nKJSceneGraphTest {

using nVXSceneGraph::cICompositionTreeNode;

inline const char* const kMonoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The material manager of the tests: it knows material names, holds every definition registered (as the
// real manager does, so the definitions' dependent textures stay) and keeps their parameters by name.
class cRecordingMaterialManager : public nVXSGShapeTest::cNamedMaterialManager {
public:
    uint32_t RegisterMaterialDefinition(nVXSceneGraph::cIMaterialDefinition* definition, uint32_t flags) override {
        definitions.emplace_back(definition);
        std::map<std::string, std::string>& parameters = registered[definition->MaterialName()];
        for (const char* name : {"width", "height", "textureName", "enableAlphaBlend", "backgroundColor"}) {
            const char* value = definition->ParameterValue(name);
            parameters[name] = value != nullptr ? value : "(none)";
        }
        parameters["definition"] = definition->Definition();
        parameters["flags"] = std::to_string(flags);
        return HandleForMaterial(definition->MaterialName());
    }
    std::map<std::string, std::map<std::string, std::string>> registered;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>> definitions;
};

class cClassesDirector : public cKJCOMDllDirector {
public:
    cClassesDirector() {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::GeometryClasses(),
                           nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D14; }
};

// The scene-graph service the billboards find their managers through: the process's string pool, the
// recording material manager and the real texture manager.
class cBillboardSystem : public cKJSystemService, public nVXSceneGraph::cISceneGraphSystem {
public:
    cBillboardSystem() : cKJSystemService(kServiceID, 200000) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    tSceneSequence Scenes() override { std::abort(); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return &materials; }
    nVXSceneGraph::cITextureManager* TextureManager() override { return nVXSceneGraph::cTextureManager::Instance(); }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    nVXSceneGraph::cIStringPool* StringPool() override { return nVXSceneGraph::cStringPool::Instance(); }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cRecordingMaterialManager materials;
};

// Runs the body in a child process of its own with the font "DebugFont", the event service, the classes,
// and the scene-graph service: the scene utilities keep the first managers they find for the process.
inline void InBillboardWorld(const std::function<void(cBillboardSystem&)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            nKJSceneGraphTest::FontService fonts({kMonoPath});
            fonts.fonts->AddSubstitution(cKJString("DejaVu Sans Mono"), cKJString("DebugFont"));
            static cClassesDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            EXPECT_TRUE(fonts.framework.COM().RealInit());
            cKJAutoRefCount<cIVXSystemService> events(new nVXEvent::cEventSystemService());
            EXPECT_TRUE(fonts.framework.AddSystemService(events));
            cKJAutoRefCount<cBillboardSystem> system(new cBillboardSystem());
            EXPECT_TRUE(fonts.framework.AddSystemService(system));
            nVXSceneGraph::cStringPool::Instance()->Init();
            nVXSceneGraph::cTextureManager::Instance()->Init();
            body(*system);
            nVXSceneGraph::cTextureManager::Instance()->Shutdown();
            fonts.framework.COM().RealShutdown();
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "a check in the child process failed (its output is above)";
}

// The text strategy of the billboard's texture, painted onto a 64 × 64 surface.
inline std::vector<uint8_t> PaintedTexture(cICompositionTreeNode* parent, const char* name) {
    nVXSceneGraph::cITextureManager* manager = nVXSceneGraph::cTextureManager::Instance();
    const cKJString textureName = nKJSceneGraph::TextOutputTextureName(parent, name);
    EXPECT_TRUE(manager->HasRegisteredTextureByName(textureName.Data())) << textureName.Data();
    nVXSceneGraph::cITexture* texture = manager->TextureFromHandle(manager->HandleForTexture(textureName.Data()));
    cKJAutoRefCount<nVXSceneGraph::cIProceduralTexture> procedural;
    if (texture == nullptr ||
        !texture->QueryInterface(nVXSceneGraph::cIProceduralTexture::kIID, procedural.AsPPVoidParam())) {
        ADD_FAILURE() << "no procedural texture";
        return {};
    }
    vx::testing::StandInLockableSurface surface(nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(21), 64, 64);
    procedural->UpdateStrategy()->UpdateTopMipSurface(&surface, 0, false);
    return surface.memory;
}

} // namespace nKJSceneGraphTest
