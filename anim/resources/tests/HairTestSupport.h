#pragma once

#include <cstddef>
#include <map>
#include <type_traits>
#include <vector>

#include "anim/resources/VXAnimServices.h"
#include "anim/resources/tests/AnimSystemStandIn.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/tests/QueueStandIn.h"
#include "anim/resources/tests/StandInDefault.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "numerics/VXPerlinNoise.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXVector.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"

// A choreography queue stand-in for channel functions: it keeps the functions added to it, answers bone
// lookups from a map of real transform nodes and names an animation manager; everything else is empty.
// An animation manager and timer stand-in live on the stack (their counts are fixed); the animation system
// service stand-in hands out a real noise generator.
namespace nVXHairTest {

using namespace nVXSceneDBAnim;

using nVXAnimTest::StandInDefault;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class TimerStandIn final : public cIAnimTimer {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void SetSpeed(float value) override { speed = value; }
    float Speed() const override { return speed; }

    float speed = 1.0f;
};

class ManagerStandIn final : public nVXSceneGraph::cExtension, public virtual cIAnimManager {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    const char* ExtensionName() const override { return kExtensionName; }
    void AddChoreoQueueToPass(cIChoreoQueue* queue, uint32_t pass) override {}
    int32_t IndexOfChoreoQueueInPass(const cIChoreoQueue* queue, uint32_t pass) const override { return -1; }
    void AddToPassRemovalList(cIChoreoQueue* queue, uint32_t pass) override {}
    cIAnimTimer* AnimTimer() const override { return timer; }

    cIAnimTimer* timer = nullptr;
};

class HairQueue final : public nVXAnimTest::cQueueStandIn {
public:
    cIChannelFunction* ChannelFunction(uint32_t index) override { return functions[index]; }
    void AddChannelFunction(cIChannelFunction* function) override { functions.emplace_back(function); }
    void RemoveChannelFunction(uint32_t index) override { functions.erase(functions.begin() + index); }
    nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID) override {
        const auto found = bones.find(hashID);
        return found == bones.end() ? nullptr : found->second;
    }
    using cQueueStandIn::BoneByHashID;
    cIAnimManager* AnimManager() const override { return manager; }
    using cQueueStandIn::ChannelFunction;
    int32_t IndexOfChannelFunction(const cIChannelFunction* function) const override {
        for (std::size_t i = 0; i < functions.size(); ++i) {
            if (functions[i] == function) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    uint32_t NumChannelFunctions() const override { return static_cast<uint32_t>(functions.size()); }

    std::vector<cKJAutoRefCount<cIChannelFunction>> functions;
    std::map<uint32_t, nVXSceneGraph::cITransformNode*> bones;
    cIAnimManager* manager = nullptr;
};

// The animation system as far as the hair function asks: the shared noise generator. Its count is fixed.
class AnimSystemStandIn final : public nVXAnimTest::cAnimSystemStandInBase {
public:
    AnimSystemStandIn() { mNoise->Init(1, 7); }

    nVXNumerics::cIPerlinNoise* Noise() const override { return mNoise; }

private:
    cKJAutoRefCount<nVXNumerics::cPerlinNoise> mNoise{new nVXNumerics::cPerlinNoise()};
};

// The service entry that answers the animation system's interface.
class AnimSystemService final : public cKJSystemService {
public:
    AnimSystemService() : cKJSystemService(cISceneDBAnimSystem::kServiceID, 0) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneDBAnimSystem::kIID) {
            *out = static_cast<cISceneDBAnimSystem*>(&system);
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }

    AnimSystemStandIn system;
};

#pragma GCC diagnostic pop

} // namespace nVXHairTest
