/*
 * Looks framework services up on first request and answers later requests from static slots. Each
 * accessor passes its own slot and ids to Find, which runs the framework cache's check before it
 * trusts the slot. Filled slots are registered with that cache, and ResetServiceCaches empties
 * them through it.
 */
#include "family/common/QVServiceAccessors.h"

#include "family/common/internal/QVFrameworkCache.h"
#include "framework/VXFrameWork.h"
#include "text/KJLanguageManager.h"

namespace {

constexpr uint32_t kGlobalsServiceID = 0x7A3E667D;
constexpr uint32_t kGlobalsIID = 0x7A3E566D;

void* sLanguageManager = nullptr;
void* sGlobals = nullptr;

} // namespace

namespace nQVServiceAccessors {

void* Find(void** slot, uint32_t serviceId, uint32_t iid) {
    nQVFrameworkCache::Check();
    if (*slot != nullptr) {
        return *slot;
    }
    cIVXFrameWork* framework = KJGetFramework();
    void* found = nullptr;
    // A look-up that reports success but yields no pointer also counts as not found.
    if (framework == nullptr || !framework->GetSystemService(serviceId, iid, &found) || found == nullptr) {
        return nullptr;
    }
    // The framework keeps the service alive while it runs; the reference of the look-up goes back at once.
    static_cast<cIVXUnknown*>(found)->Release();
    *slot = found;
    // The slot's address is registered, not the pointer, so the slot must outlive its entry in the
    // cache.
    nQVFrameworkCache::Keep(slot);
    return found;
}

} // namespace nQVServiceAccessors

namespace QV {

cIVXLanguageManager* LanguageManager() {
    return static_cast<cIVXLanguageManager*>(nQVServiceAccessors::Find(
        &sLanguageManager, cIVXLanguageManager::kServiceID, cIVXLanguageManager::kIID));
}

void ResetServiceCaches() {
    nQVFrameworkCache::DropAll();
}

cIQVGlobals* Globals() {
    return static_cast<cIQVGlobals*>(nQVServiceAccessors::Find(&sGlobals, kGlobalsServiceID, kGlobalsIID));
}

} // namespace QV
