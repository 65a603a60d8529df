#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestMaterialManager.h"

namespace nVXSGMaterialsTest {

// Names textures by handle (from 1) and counts the references each handle holds.
class cNamedTextureManager
    : public nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cITextureManager, nVXEvent::cRefSingleThreaded> {
public:
    void Init() override {}
    void Shutdown() override {}
    // Looks the name up by a linear search, so asking twice for one name gives the same handle. No
    // reference is counted here; that is left to DuplicateHandle. The name must not be null, since
    // it is compared with and stored as a std::string.
    uint32_t HandleForTexture(const char* name) override {
        for (const auto& [handle, entry] : names) {
            if (entry == name) {
                return handle;
            }
        }
        // Unique as long as nothing is erased from names: with handles 1 and 2 present and 1
        // erased, the next new name would get 2 again and overwrite that entry.
        const uint32_t handle = static_cast<uint32_t>(names.size()) + 1;
        names[handle] = name;
        return handle;
    }
    void DuplicateHandle(uint32_t handle) override { ++held[handle]; }
    // A missing entry starts at 0, so a release without a matching duplicate shows as -1. Reaching
    // 0 keeps the name and its handle.
    void ReleaseHandle(uint32_t handle) override { --held[handle]; }
    uint32_t RegisterTexture(nVXSceneGraph::cITexture*, const char*, uint32_t) override { return kNullHandle; }
    void InitializeAutoDeviceTextures() override {}
    void SetTextureQualityParameters(uint32_t, tTextureFilterHint, float) override {}
    nVXSceneGraph::cITexture* TextureFromHandle(uint32_t) const override { return nullptr; }
    tTextureHandleInfo TextureInfoFromHandle(uint32_t handle) const override {
        const auto found = names.find(handle);
        // The c_str pointer belongs to the string in names; adding further names to the map does
        // not move it.
        return found == names.end() ? tTextureHandleInfo{} : tTextureHandleInfo{found->second.c_str(), 1};
    }
    bool HasRegisteredTextureByName(const char*) const override { return false; }
    tTextureQualityParameters TextureQualityParameters() const override { return {}; }
    void TextureFilterInfo(nVXGraphic4::cTextureFilterState*, nVXGraphic4::cTextureMipFilterState*,
                           nVXSceneGraph::cITexture*) override {}
    tHandleSequence AllocatedHandles() const override {
        return tHandleSequence(new cKJNullRandomAccessIterator<uint32_t>(),
                               new cKJNullRandomAccessIterator<uint32_t>());
    }

    std::map<uint32_t, std::string> names;
    std::map<uint32_t, int> held;
};

// The scene-graph system service as the materials code reaches it: the test material manager and the
// named texture manager; the string pool is the process's own (set up by the test).
class cMaterialsSystem : public nVXSceneGraph::cISceneGraphSystem, public cKJSystemService {
public:
    cMaterialsSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        // A null out skips this branch and goes to the base class.
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases are reference counted through these overrides, so they share the one count kept
    // by cKJSystemService.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // Ends the process when called, unlike the accessors below that answer null.
    tSceneSequence Scenes() override { std::abort(); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return &materials; }
    nVXSceneGraph::cITextureManager* TextureManager() override { return &textures; }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    nVXSceneGraph::cIStringPool* StringPool() override { return nullptr; }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    vx::testing::cTestMaterialManager materials;
    cNamedTextureManager textures;

protected:
    // Protected, so an instance cannot live on the stack; it is created with new and held by a
    // cKJAutoRefCount.
    ~cMaterialsSystem() override = default;
};

// Runs `body` in a child process whose framework holds the service: the manager accessors keep their
// first answer for the process.
inline void ExpectWithSystem(const std::function<void(cMaterialsSystem&)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            // Declared before the system, so the local reference to the system is dropped before
            // the framework is destroyed.
            vx::testing::FakeFrameWork framework;
            cKJAutoRefCount<cMaterialsSystem> system(new cMaterialsSystem());
            framework.AddSystemService(system);
            body(*system);
        }
        // Read after the inner scope closes, so failures recorded during teardown count too. The
        // exit status carries the result because the parent's test record does not see the
        // child's.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

} // namespace nVXSGMaterialsTest
