#include "family/common/internal/QVFrameworkCache.h"

#include <algorithm>
#include <vector>

#include "framework/VXFrameWork.h"
#include "framework/VXFrameWorkHooks.h"

namespace {

// Told by the framework when its services have shut down. A process-wide object: its count never ends it.
class cShutdownHook : public cIVXFrameWorkHooks {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXFrameWorkHooks::kIID)) {
            return false;
        }
        *out = static_cast<cIVXFrameWorkHooks*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool PreFrameWorkInit() override { return true; }
    bool PreAppInit() override { return true; }
    bool PostAppInit() override { return true; }
    bool PreAppShutdown() override { return true; }
    bool PostAppShutdown() override { return true; }
    bool PostSystemServiceShutdown() override {
        nQVFrameworkCache::DropAll();
        return true;
    }
    bool AbortiveQuit() override { return true; }
    bool OnInstall() override { return true; }
};

// Both are made once and never destroyed: a framework that is itself a static object may drop its hooks
// after this library's statics are gone.
cShutdownHook& Hook() {
    static cShutdownHook* sHook = new cShutdownHook();
    return *sHook;
}

std::vector<void**>& Slots() {
    static std::vector<void**>* sSlots = new std::vector<void**>();
    return *sSlots;
}

cIVXFrameWork* sOwner = nullptr;

} // namespace

namespace nQVFrameworkCache {

void Check() {
    if (KJGetFramework() != sOwner) {
        DropAll();
    }
}

void Keep(void** slot) {
    cIVXFrameWork* framework = KJGetFramework();
    if (sOwner == nullptr && framework != nullptr) {
        sOwner = framework;
        // A framework that already has the hook refuses the second one, which is what is wanted.
        framework->AddHook(&Hook());
    }
    std::vector<void**>& slots = Slots();
    if (std::find(slots.begin(), slots.end(), slot) == slots.end()) {
        slots.push_back(slot);
    }
}

void DropAll() {
    for (void** slot : Slots()) {
        *slot = nullptr;
    }
    sOwner = nullptr;
}

} // namespace nQVFrameworkCache
