/*
 * Puts counting replacements behind the system service so that a test can see which handle calls a
 * reference makes. Handle calls reach cCountingStringPool or one of the two managers, which record
 * them in a tPoolCounts. The string pool then passes the call on to the process's real pool, while
 * the managers answer from a cNameRegistry and do little else. cStandInSystem owns the three by
 * value and hands out their addresses, and its flags choose what it answers. ExpectInChild builds
 * the framework and system in a child process, starts the pool, runs the test body and turns
 * failures into an exit status.
 */
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"

// Stand-ins of the scene-graph system service and its managers for the handle references, which reach
// their pools through the system service. The accessors keep the first answer for the life of the
// process, so every test that uses them runs in a child process of its own (ExpectInChild).
namespace nKJSceneGraphTest {

using nVXSceneGraph::cIStringPool;

// Answered by RegisterMaterialDefinition and RegisterTexture below, which register nothing.
constexpr uint32_t kNull = 0xFFFFFFFF;

// Counts the calls of one handle pool: look-ups, and the references each handle holds.
struct tPoolCounts {
    int lookUps = 0;
    int duplicates = 0;
    int releases = 0;
    // Balance per handle: Duplicate adds one and Release takes one away. Two duplicates and one
    // release of handle 100 leave held[100] at 1. A look-up adds nothing here, so releasing a
    // reference that came from a look-up takes the entry to -1. Entries stay in the map at 0.
    std::map<uint32_t, int> held;

    void Duplicate(uint32_t handle) {
        ++duplicates;
        ++held[handle];
    }
    void Release(uint32_t handle) {
        ++releases;
        --held[handle];
    }
};

// The real pool, with every call counted on its way through.
class cCountingStringPool : public cIStringPool {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return Pool()->QueryInterface(iid, out); }
    // The count is fixed because the pool is a plain member of cStandInSystem and lives exactly as
    // long. A Release that deleted it would free part of another object.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool Init() override { return Pool()->Init(); }
    bool Shutdown() override { return Pool()->Shutdown(); }
    uint32_t HandleFromString(const char* text, bool caseSensitive) override {
        // Counted before the call is passed on, so a look-up counts whatever the real pool
        // answers.
        ++counts.lookUps;
        return Pool()->HandleFromString(text, caseSensitive);
    }
    void DuplicateHandle(uint32_t handle) override {
        counts.Duplicate(handle);
        Pool()->DuplicateHandle(handle);
    }
    void ReleaseHandle(uint32_t handle) override {
        counts.Release(handle);
        Pool()->ReleaseHandle(handle);
    }
    const char* StringFromHandle(uint32_t handle) const override { return Pool()->StringFromHandle(handle); }
    uint32_t StringLengthFromHandle(uint32_t handle) const override {
        return Pool()->StringLengthFromHandle(handle);
    }
    uint32_t StringHashFromHandle(uint32_t handle) const override {
        return Pool()->StringHashFromHandle(handle);
    }
    uint32_t StringHashCRC32FromHandle_DEPRECATED(uint32_t handle) const override {
        return Pool()->StringHashCRC32FromHandle_DEPRECATED(handle);
    }
    tHandleSequence AllocatedHandles() const override { return Pool()->AllocatedHandles(); }

    tPoolCounts counts;

private:
    // Fetched anew for each call, so this class keeps nothing but the counts. Handles made through
    // it are the real pool's own handles and mean the same when used on that pool directly.
    static nVXSceneGraph::cStringPool* Pool() { return nVXSceneGraph::cStringPool::Instance(); }
};

// Names to handles without regard to case, handles counted from 100.
class cNameRegistry {
public:
    // The new handle is worked out from the map's size before the insertion, and emplace leaves an
    // existing entry alone. "Wood" gives 100, "Stone" 101, and "WOOD" then finds 100 again.
    // Entries are not removed, so a handle is not given out twice. The name must not be null,
    // since a std::string is built from it.
    uint32_t HandleFor(const char* name) {
        ++counts.lookUps;
        std::string folded(name);
        for (char& byte : folded) {
            // The step through unsigned char is needed because std::tolower is undefined for
            // negative values, which a plain char above 127 may have.
            byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
        }
        auto found = mHandles.emplace(folded, 100 + static_cast<uint32_t>(mHandles.size()));
        return found.first->second;
    }

    tPoolCounts counts;

private:
    std::map<std::string, uint32_t> mHandles;
};

// Only the name look-up and the two reference calls do real work, and they go to the registry. The
// other overrides exist to make the class concrete and answer with nothing, null, false or an
// empty record.
class cCountingMaterialManager : public nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIMaterialManager,
                                                                         nVXEvent::cRefSingleThreaded> {
public:
    void Init() override {}
    void Shutdown() override {}
    void Tick() override {}
    void FlushMaterialDestructionQueue() override {}
    uint32_t HandleForMaterial(const char* name) override { return names.HandleFor(name); }
    void DuplicateHandle(uint32_t handle) override { names.counts.Duplicate(handle); }
    void ReleaseHandle(uint32_t handle) override { names.counts.Release(handle); }
    nVXSceneGraph::cIShader* ShaderFromHandle(uint32_t, const nVXSceneGraph::cRenderShaderContext&, bool,
                                              uint32_t, uint32_t) override {
        return nullptr;
    }
    uint32_t RegisterMaterialDefinition(nVXSceneGraph::cIMaterialDefinition*, uint32_t) override {
        return kNull;
    }
    void ReparseShaders(const char*, uint32_t) override {}
    void DestroyShaders(const char*, uint32_t) override {}
    bool RegisterShaderComponent(nVXSceneGraph::cIShaderComponent*, uint32_t, void**) override {
        return false;
    }
    void UnregisterShaderComponent(nVXSceneGraph::cIShaderComponent*) override {}
    void BeginParseAllMaterialDefinitions() override {}
    void EndParseAllMaterialDefinitions() override {}
    bool HasRegisteredMaterialDefinitionByName(const char*) const override { return false; }
    bool IsValidMaterialDefinition(const char*) const override { return false; }
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t) const override { return {}; }
    tHandleRange AllocatedHandles() const override {
        // Both ends are null iterators, so there is no handle to walk.
        return tHandleRange(new cKJNullRandomAccessIterator<uint32_t>(),
                            new cKJNullRandomAccessIterator<uint32_t>());
    }
    // The handle references never ask for these.
    tRenderShaderContextRange RenderShaderContexts(uint32_t) const override { std::abort(); }
    // Aborting ends the child process at once, so an unexpected call cannot pass unnoticed behind
    // a made-up answer.
    tShaderRange Shaders() const override { std::abort(); }

    cNameRegistry names;
};

class cCountingTextureManager
    : public nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cITextureManager, nVXEvent::cRefSingleThreaded> {
public:
    // What TextureFromHandle answers: a marker compared by address only.
    static nVXSceneGraph::cITexture* TextureOf(uint32_t handle) {
        // Each handle maps to the address of one byte, so two handles compare different as long as
        // they differ modulo 256: 100 and 101 do, 100 and 356 do not. No texture lives at these
        // addresses, so the pointer must not be dereferenced.
        static char sMarkers[256];
        return reinterpret_cast<nVXSceneGraph::cITexture*>(&sMarkers[handle % 256]);
    }

    void Init() override {}
    void Shutdown() override {}
    uint32_t HandleForTexture(const char* name) override { return names.HandleFor(name); }
    void DuplicateHandle(uint32_t handle) override { names.counts.Duplicate(handle); }
    void ReleaseHandle(uint32_t handle) override { names.counts.Release(handle); }
    uint32_t RegisterTexture(nVXSceneGraph::cITexture*, const char*, uint32_t) override { return kNull; }
    void InitializeAutoDeviceTextures() override {}
    void SetTextureQualityParameters(uint32_t, tTextureFilterHint, float) override {}
    nVXSceneGraph::cITexture* TextureFromHandle(uint32_t handle) const override {
        ++textureQueries;
        return TextureOf(handle);
    }
    tTextureHandleInfo TextureInfoFromHandle(uint32_t) const override { return {}; }
    bool HasRegisteredTextureByName(const char*) const override { return false; }
    tTextureQualityParameters TextureQualityParameters() const override { return {}; }
    void TextureFilterInfo(nVXGraphic4::cTextureFilterState*, nVXGraphic4::cTextureMipFilterState*,
                           nVXSceneGraph::cITexture*) override {}
    tHandleSequence AllocatedHandles() const override {
        return tHandleSequence(new cKJNullRandomAccessIterator<uint32_t>(),
                               new cKJNullRandomAccessIterator<uint32_t>());
    }

    cNameRegistry names;
    // Mutable because TextureFromHandle is const in the interface but still has to count.
    mutable int textureQueries = 0;
};

// The system service as the handle references see it: the counting pool (or the process's own) and the
// counting managers. A manager may be withheld (answered as null) to show what happens before it exists.
class cStandInSystem : public nVXSceneGraph::cISceneGraphSystem, public cKJSystemService {
public:
    cStandInSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        // A null out falls through to the base class instead of being written to.
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both base classes declare the reference calls. Overriding them once makes a caller holding
    // either interface change the same count.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    tSceneSequence Scenes() override { std::abort(); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override {
        // Counted even when the answer is null, so a test can tell whether a reference asks again
        // after a withheld manager.
        ++materialManagerQuestions;
        return withholdManagers ? nullptr : &materials;
    }
    nVXSceneGraph::cITextureManager* TextureManager() override {
        return withholdManagers ? nullptr : &textures;
    }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override {
        // The cast gives both branches one type; the two pool classes are unrelated except through
        // cIStringPool.
        return answerProcessPool ? static_cast<cIStringPool*>(nVXSceneGraph::cStringPool::Instance()) : &pool;
    }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cCountingStringPool pool;
    cCountingMaterialManager materials;
    cCountingTextureManager textures;
    // Affects the material and texture managers alike, and can be changed in the middle of a test
    // because it is read at each question.
    bool withholdManagers = false;
    // Answer the process's own pool, as the real service does, instead of the counting one.
    bool answerProcessPool = false;
    int materialManagerQuestions = 0;

protected:
    // Protected, so that the object can only end through its reference count and cannot be put on
    // the stack.
    ~cStandInSystem() override = default;
};

// Runs `body` in a child process, on a framework that holds the stand-in service (when `withService`)
// with the string pool started; the child reports its own failures, and the test fails with it.
inline void ExpectInChild(bool withService,
                          const std::function<void(vx::testing::FakeFrameWork&, cStandInSystem*)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            // The inner block destroys the system and the framework before HasFailure is read, so
            // a failure raised while they are torn down still reaches the exit status.
            vx::testing::FakeFrameWork framework;
            cKJAutoRefCount<cStandInSystem> system(new cStandInSystem());
            // Without the service the body still receives the system, but the framework does not
            // know about it.
            if (withService) {
                framework.AddSystemService(system);
            }
            // The counting pool forwards Init and Shutdown, so this starts the process's pool as
            // well, whichever of the two StringPool answers. A failed ASSERT in the body returns
            // only from the body, so Shutdown still runs.
            system->pool.Init();
            body(framework, system);
            system->pool.Shutdown();
        }
        // Failures recorded in the child do not exist in the parent's test state, so the exit
        // status has to carry them across.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    const bool childPassed = status == 0;
    EXPECT_TRUE(childPassed) << "the child process's failures are listed above";
}

} // namespace nKJSceneGraphTest
