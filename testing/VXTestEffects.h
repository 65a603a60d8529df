#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "family/cameras/QVEffectsManager.h"
#include "family/cameras/QVVisualEffects.h"
#include "family/common/QVCommonSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"

// The effects component as tests of its callers need it: visual effects that record every call, a manager
// that makes them by name and keeps each one it made (as a component that runs its effects would, so an
// effect's count is the manager's reference plus its holders'), and the common system service (0x8AF76DC8)
// that offers the manager. Header-only; the test program links what the headers name.
namespace vx::testing {

class cTestVisualEffect final : public cIQVVisualEffect {
public:
    explicit cTestVisualEffect(std::string name) : name(std::move(name)) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = static_cast<cIVXUnknown*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        if (--mRefCount == 0) {
            delete this;
            return 0;
        }
        return mRefCount;
    }
    uint32_t RefCount() const { return mRefCount; }

    void Start(bool immediate) override {
        started = true;
        Note(immediate ? "Start immediate" : "Start");
    }
    void Stop(bool immediate) override {
        started = false;
        Note(immediate ? "Stop immediate" : "Stop");
    }
    bool IsStarted() override { return started; }
    bool IsFlushable() override { return flushable; }
    void SetPaused(bool paused) override { Note(paused ? "SetPaused 1" : "SetPaused 0"); }
    void SetHidden(bool hidden) override { Note(hidden ? "SetHidden 1" : "SetHidden 0"); }
    void ComponentSlot9() override { Note("ComponentSlot9"); }
    void ComponentSlot10() override { Note("ComponentSlot10"); }
    void ComponentSlot11() override { Note("ComponentSlot11"); }
    void ComponentSlot12() override { Note("ComponentSlot12"); }
    void SetFloatParams(tFloatParamType type, const float* values, uint32_t count) override {
        std::string call = "SetFloatParams " + std::to_string(type);
        for (uint32_t i = 0; i < count; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, " %g", values[i]);
            call += text;
        }
        Note(call);
    }
    void SetUnknownParam(tUnknownParamType type, cIVXUnknown* value) override {
        Note("SetUnknownParam " + std::to_string(type));
        if (type == kUnknownParamSceneNode) {
            node = value;
        }
    }

    // The calls, each with the reference count the effect had when it was made.
    std::vector<std::string> calls;
    std::string name;
    bool started = false;
    bool flushable = true;
    // The last scene node the effect was given (borrowed).
    cIVXUnknown* node = nullptr;

private:
    virtual ~cTestVisualEffect() = default;
    void Note(const std::string& call) { calls.push_back(call + " @" + std::to_string(mRefCount)); }

    uint32_t mRefCount = 0;
};

class cTestEffectsManager : public cIQVEffectsManager {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
            return false;
        }
        *out = static_cast<cIQVEffectsManager*>(this);
        AddRef();
        return true;
    }
    // Lives on the test's stack or in its fixture.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

    // Knows the names in `known`, or every name while `known` is empty.
    bool CreateEffect(const char* name, cIQVVisualEffect** effect) override {
        asked.emplace_back(name != nullptr ? name : "(null)");
        if (effect == nullptr || name == nullptr || (!known.empty() && known.count(name) == 0)) {
            return false;
        }
        cKJAutoRefCount<cTestVisualEffect> made(new cTestVisualEffect(name));
        effects.push_back(made);
        made->AddRef();
        *effect = made;
        return true;
    }

    // Records the camera's zoom positions in `zoomPositions`.
    void SetCameraZoomPosition(float zoomPosition) override { zoomPositions.push_back(zoomPosition); }

    std::set<std::string> known;
    // Every name asked for, in order.
    std::vector<std::string> asked;
    // Every zoom position told, in order.
    std::vector<float> zoomPositions;
    // Every effect made, in order; each held by the manager.
    std::vector<cKJAutoRefCount<cTestVisualEffect>> effects;
};

// The common system with the test's effects manager (null for none) and no camera controller manager.
class cTestCommonSystem : public cKJSystemService, public cIQVCommonSystem {
public:
    explicit cTestCommonSystem(cIQVEffectsManager* manager)
        : cKJSystemService(kServiceID, 0), mManager(manager) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIQVCommonSystem::kIID) {
            *out = static_cast<cIQVCommonSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    bool GetDependentResourceKeyList(cIVXPersistResource*, cVXPersistResourceKeyList&) override {
        return false;
    }
    cIQVCameraControllerManager* CameraControllerManager() override { return nullptr; }
    cIQVEffectsManager* EffectsManager() override { return mManager; }

private:
    cIQVEffectsManager* mManager;
};

} // namespace vx::testing
