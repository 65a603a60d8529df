// The texture keys the common system lists for a real branch of textured shapes, over the process's string
// pool and materials whose definitions name their textures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "family/common/system/QVCommonSystem.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/tests/VXSGShapeHolder.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestMaterialManager.h"

using namespace nVXSceneGraph;

namespace {

// Materials by name, each with the definition the test gives it.
class cDefinitionMaterials : public vx::testing::cTestMaterialManager {
public:
    uint32_t HandleForMaterial(const char* name) override {
        auto found = mHandles.emplace(name, static_cast<uint32_t>(mHandles.size()));
        return found.first->second;
    }
    void DuplicateHandle(uint32_t) override {}
    void ReleaseHandle(uint32_t) override {}
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const override {
        tMaterialInfoRecord record;
        auto found = definitions.find(handle);
        if (found != definitions.end()) {
            record.definition = found->second;
        }
        return record;
    }
    void Define(const char* name, const std::vector<const char*>& textures) {
        cKJAutoRefCount<cMaterialDefinition> definition(new cMaterialDefinition());
        for (const char* texture : textures) {
            definition->AddDependentTexture(texture);
        }
        definitions[HandleForMaterial(name)] = definition;
    }

    std::map<uint32_t, cKJAutoRefCount<cMaterialDefinition>> definitions;

private:
    std::map<std::string, uint32_t> mHandles;
};

// The scene-graph system as the texture hints reach it: the process's string pool and the materials above.
class cHintSystem : public cKJSystemService, public cISceneGraphSystem {
public:
    cHintSystem() : cKJSystemService(kServiceID, 200000) {}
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
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    tSceneSequence Scenes() override { std::abort(); }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return &materials; }
    cITextureManager* TextureManager() override { return nullptr; }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return cStringPool::Instance(); }
    cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cDefinitionMaterials materials;
};

// Runs the body in a child process (the scene utilities keep the first managers they find).
void ExpectInChild(const std::function<void(cHintSystem*)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            vx::testing::FakeFrameWork framework;
            cKJAutoRefCount<cHintSystem> system(new cHintSystem());
            framework.AddSystemService(system);
            cStringPool::Instance()->Shutdown();
            cStringPool::Instance()->Init();
            nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
            body(system);
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

cVXPersistResourceKey KeyOf(const char* name) {
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
    return key;
}

cIVXPersistResource* AsResource(cResourceNode* node) {
    return static_cast<cSGResource*>(node);
}

TEST(QVCommonSystemDependentKeys, TheTexturesOfABranchsShapesGiveKeysInTreeOrderAfterThoseInTheList) {
    ExpectInChild([](cHintSystem* system) {
        system->materials.Define("face", {"Eyes", "skin"});
        system->materials.Define("iris", {"eyes"});
        cKJAutoRefCount<cShape> head(new cShape());
        head->SetMaterialBinding("face", "dependent_face");
        cKJAutoRefCount<cShape> eye(new cShape());
        eye->SetMaterialBinding("iris", "dependent_iris");
        cKJAutoRefCount<cResourceNode> root(new cResourceNode());
        cKJAutoRefCount<nVXSGShapeTest::cShapeHolder> holder(new nVXSGShapeTest::cShapeHolder());
        holder->AddShape(head);
        holder->AddShape(eye);
        root->AddChild(holder);

        cKJAutoRefCount<cQVCommonSystem> common(new cQVCommonSystem());
        const cVXPersistResourceKey kept(1, 2, 3);
        cVXPersistResourceKeyList keys(1, kept);
        ASSERT_TRUE(common->GetDependentResourceKeyList(AsResource(root), keys));
        EXPECT_EQ(keys, (cVXPersistResourceKeyList{kept, KeyOf("eyes_txtr"), KeyOf("skin_txtr"),
                                                   KeyOf("eyes_txtr")}));

        // A branch whose shapes name no textures leaves the list as it was.
        cKJAutoRefCount<cResourceNode> bare(new cResourceNode());
        cKJAutoRefCount<nVXSGShapeTest::cShapeHolder> plain(new nVXSGShapeTest::cShapeHolder());
        cKJAutoRefCount<cShape> untextured(new cShape());
        plain->AddShape(untextured);
        bare->AddChild(plain);
        keys.assign(1, kept);
        EXPECT_FALSE(common->GetDependentResourceKeyList(AsResource(bare), keys));
        EXPECT_EQ(keys, cVXPersistResourceKeyList(1, kept));

        root->RemoveChild(holder);
        bare->RemoveChild(plain);
    });
}

} // namespace
