#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "family/cameras/QVEffectsManager.h"
#include "family/cameras/QVVisualEffects.h"
#include "family/common/system/QVCommonSystem.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "testing/VXFakeFrameWork.h"

// The effects component as tests of its callers need it: visual effects that record every call, a manager
// that records every operation, makes effects by name and keeps each one it made (as a component that runs
// its effects would, so an effect's count is the manager's reference plus its holders'), and the real
// common system (0x8AF76DC8) started with that manager. Header-only; the test program links what the
// headers name.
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

// The effects manager as the common system and the effects' callers see it: every operation is recorded
// in `calls`, in order; it makes effects by name and keeps each one it made, keeps the colliders and
// constraints registered with it, and hands out the test's command parser (null by default). Install
// makes it the object of class 0x49822F75, so that a real common system creates (finds) it.
class cTestEffectsManager : public cIQVEffectsManager {
public:
    ~cTestEffectsManager() {
        if (Installed() == this) {
            Install(nullptr);
        }
    }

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

    bool Init() override { return Note("Init"); }
    bool Shutdown() override { return Note("Shutdown"); }
    bool LoadEffects(const char* configPath, const char* mainPath) override {
        return Note("LoadEffects " + Text(configPath) + " " + Text(mainPath));
    }
    void SetBinaryEffects(uintptr_t reserved, bool loaded) override {
        Note("SetBinaryEffects " + std::to_string(reserved) + " " + (loaded ? "1" : "0"));
    }
    bool RegisterCollider(const char* name, cIQVEffectsCollider* collider) override {
        colliders.emplace_back(Text(name), cKJAutoRefCount<cIQVEffectsCollider>(collider));
        return Note("RegisterCollider " + Text(name));
    }
    bool RegisterConstraint(const char* name, cIQVEffectsConstraint* constraint) override {
        constraints.emplace_back(Text(name), cKJAutoRefCount<cIQVEffectsConstraint>(constraint));
        return Note("RegisterConstraint " + Text(name));
    }
    nVXCommandParser::cIBaseParser* CommandParser() override {
        Note("CommandParser");
        return commandParser;
    }
    // Knows the names in `known`, or every name while `known` is empty.
    bool CreateEffect(const char* name, cIQVVisualEffect** effect) override {
        asked.emplace_back(name != nullptr ? name : "(null)");
        Note("CreateEffect " + Text(name));
        if (effect == nullptr || name == nullptr || (!known.empty() && known.count(name) == 0)) {
            return false;
        }
        cKJAutoRefCount<cTestVisualEffect> made(new cTestVisualEffect(name));
        effects.push_back(made);
        made->AddRef();
        *effect = made;
        return true;
    }
    void Reserved9() override { Note("Reserved9"); }
    void Reserved10() override { Note("Reserved10"); }
    void Reserved11() override { Note("Reserved11"); }
    void Reserved12() override { Note("Reserved12"); }
    void Reserved13() override { Note("Reserved13"); }
    void Reserved14() override { Note("Reserved14"); }
    // Records the camera's zoom positions in `zoomPositions` too.
    void SetCameraZoomPosition(float zoomPosition) override {
        zoomPositions.push_back(zoomPosition);
        Note("SetCameraZoomPosition");
    }

    // The named collider or constraint registered last under the name, or null.
    cIQVEffectsCollider* Collider(const std::string& name) const {
        for (auto entry = colliders.rbegin(); entry != colliders.rend(); ++entry) {
            if (entry->first == name) {
                return entry->second;
            }
        }
        return nullptr;
    }
    cIQVEffectsConstraint* Constraint(const std::string& name) const {
        for (auto entry = constraints.rbegin(); entry != constraints.rend(); ++entry) {
            if (entry->first == name) {
                return entry->second;
            }
        }
        return nullptr;
    }

    // Makes `manager` (null: none) what creating class 0x49822F75 gives, through a director adopted by the
    // program's module director on the first call.
    static void Install(cTestEffectsManager* manager) {
        static const bool sAdopted = [] {
            static cFactoryDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sAdopted;
        Installed() = manager;
    }
    static cTestEffectsManager*& Installed() {
        static cTestEffectsManager* sInstalled = nullptr;
        return sInstalled;
    }

    // Every operation, in order (names of the registered objects and paths included; "(null)" for null).
    std::vector<std::string> calls;
    std::set<std::string> known;
    // Every name asked for, in order.
    std::vector<std::string> asked;
    // Every zoom position told, in order.
    std::vector<float> zoomPositions;
    // Every effect made, in order; each held by the manager.
    std::vector<cKJAutoRefCount<cTestVisualEffect>> effects;
    std::vector<std::pair<std::string, cKJAutoRefCount<cIQVEffectsCollider>>> colliders;
    std::vector<std::pair<std::string, cKJAutoRefCount<cIQVEffectsConstraint>>> constraints;
    nVXCommandParser::cIBaseParser* commandParser = nullptr;

private:
    class cFactoryDirector : public cKJCOMDllDirector {
    public:
        cFactoryDirector() { AddCls(kCLSID, &Give); }
        uint32_t GetDirectorID() override { return 0x7E57EFF0; }

    private:
        static bool Give(uint32_t iid, void** out) {
            return Installed() != nullptr && Installed()->QueryInterface(iid, out);
        }
    };

    static std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }
    bool Note(const std::string& call) {
        calls.push_back(call);
        return true;
    }
};

// The real common system on a test framework, with `manager` (null: none) as the effects manager it finds:
// made, started and added to the framework for the holder's lifetime. The framework's COM object is
// started first. The test program links vx_family_common_system.
class CommonSystemWith {
public:
    CommonSystemWith(FakeFrameWork& framework, cTestEffectsManager* manager) : mFramework(framework) {
        cTestEffectsManager::Install(manager);
        framework.COM().RealInit();
        system = new cQVCommonSystem();
        started = system->Init();
        framework.AddSystemService(system);
    }
    ~CommonSystemWith() {
        system->Shutdown();
        mFramework.RemoveSystemService(system);
        cTestEffectsManager::Install(nullptr);
    }
    CommonSystemWith(const CommonSystemWith&) = delete;
    CommonSystemWith& operator=(const CommonSystemWith&) = delete;

    cKJAutoRefCount<cQVCommonSystem> system;
    bool started = false;

private:
    FakeFrameWork& mFramework;
};

} // namespace vx::testing
