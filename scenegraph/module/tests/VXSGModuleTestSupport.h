#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGLODLevelsStore.h"
#include "scenegraph/core/VXSGRenderGroupManager.h"
#include "scenegraph/module/VXSGModuleDirector.h"
#include "testing/VXFakeFrameWork.h"

// Stand-ins of two classes of the geometry library that the system service makes in Init, offered by a
// test director only while a test asks for them, and a framework that keeps its tick list.
namespace nVXSGModuleTest {

// Whether the stand-in classes can be created, and what the level-of-detail store was asked.
struct tStandIns {
    bool offered = false;
    int lodInits = 0;
    int lodShutdowns = 0;
};

inline tStandIns& StandIns() {
    static tStandIns sStandIns;
    return sStandIns;
}

// A counted object that answers its interface I and id 1.
template <typename I> class cCountedObject : public I {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != I::kIID)) {
            return false;
        }
        *out = static_cast<I*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (mCount < 2) {
            delete this;
            return 0;
        }
        return --mCount;
    }

protected:
    virtual ~cCountedObject() = default;

private:
    uint32_t mCount = 0;
};

class cStandInRenderGroupManager : public cCountedObject<nVXSceneGraph::cIRenderGroupManager> {
public:
    uint32_t RenderGroupBit(const char*) override { return 0; }
    uint32_t NumRenderGroups() override { return 1; }
    const char* GroupName(uint32_t bit) override { return bit == 0 ? "Practical" : nullptr; }
};

class cStandInLODLevelsStore : public cCountedObject<nVXSceneGraph::cILODLevelsStore> {
public:
    bool Init() override {
        ++StandIns().lodInits;
        return true;
    }
    bool Shutdown() override {
        ++StandIns().lodShutdowns;
        return true;
    }
    void SetConfigPath(const cKJString&) override {}
    void OncePerFrameUpdate() override {}
    void RefreshAllShapesLODs() override {}
    int32_t LOD(float, float) const override { return 0; }
    bool AreLODsEnabled() const override { return false; }
    int32_t LODOverrideLevel() const override { return -1; }
};

class cStandInDirector : public cKJCOMDllDirector {
public:
    cStandInDirector() {
        AddCls(0x4973819D, [] {
            return StandIns().offered ? static_cast<cIVXUnknown*>(new cStandInRenderGroupManager()) : nullptr;
        });
        AddCls(0x2C674B2C, [] {
            return StandIns().offered ? static_cast<cIVXUnknown*>(new cStandInLODLevelsStore()) : nullptr;
        });
    }
    uint32_t GetDirectorID() override { return 0x7E5C0E00; }
};

// Adds the resource database's, the stand-ins' and the scene graph's directors to the module director once.
inline void ChainDirectors() {
    static const bool sChained = [] {
        static cStandInDirector sStandInDirector;
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        // The stand-ins come before the scene graph's own classes, which answer when they are not offered.
        KJGetCOMDllDirector()->AddDirector(&sStandInDirector);
        KJGetCOMDllDirector()->AddDirector(GetVXSceneGraphCOMDllDirector());
        return true;
    }();
    (void)sChained;
}

// A framework that keeps its tick list.
class cTickListFrameWork : public vx::testing::FakeFrameWork {
public:
    bool AddToTick(cIVXSystemService* service) override {
        mTick.push_back(service);
        return true;
    }
    bool RemoveFromTick(cIVXSystemService* service) override {
        std::erase(mTick, service);
        return true;
    }

    std::vector<cIVXSystemService*> mTick;
};

} // namespace nVXSGModuleTest
