/*
 * Forwards the directory functions of namespace QV to the application's cIQVAppCommon interface.
 * Each function fetches it through AppCommon, which looks it up once and then reuses the pointer.
 * While no application offers the interface, queries give null, false or an emptied output, and
 * RegisterDir does nothing.
 */
#include "family/common/QVAppCommon.h"

#include "family/common/internal/QVFrameworkCache.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"

namespace {

cIQVAppCommon* sAppCommon = nullptr;

cIQVAppCommon* AppCommon() {
    // This runs before the cached pointer is looked at; Keep below receives the address of that
    // same pointer.
    nQVFrameworkCache::Check();
    if (sAppCommon != nullptr) {
        return sAppCommon;
    }
    cIVXFrameWork* framework = KJGetFramework();
    cIVXApp* application = framework != nullptr ? framework->Application() : nullptr;
    void* found = nullptr;
    if (application == nullptr || !application->QueryInterface(cIQVAppCommon::kIID, &found)) {
        // A failed lookup is not remembered, so a call made before the application exists does not
        // prevent a later one from succeeding.
        return nullptr;
    }
    sAppCommon = static_cast<cIQVAppCommon*>(found);
    // The application object outlives every caller; the table is kept without a reference.
    sAppCommon->Release();
    nQVFrameworkCache::Keep(reinterpret_cast<void**>(&sAppCommon));
    return sAppCommon;
}

} // namespace

namespace QV {

const char* GameDataDir() {
    cIQVAppCommon* common = AppCommon();
    return common != nullptr ? common->GameDataDir() : nullptr;
}

void RegisterDir(uint32_t id, uint32_t parentId, const char* relativePath, bool localeSpecific) {
    if (cIQVAppCommon* common = AppCommon()) {
        common->RegisterDir(id, parentId, relativePath, localeSpecific);
    }
}

bool Dir(uint32_t id, cIVXString* out, bool carry, bool generalOnly) {
    cIQVAppCommon* common = AppCommon();
    if (common == nullptr) {
        if (out != nullptr) {
            // The output is emptied so that a caller ignoring the result does not go on with an
            // old path.
            out->FromChar("");
        }
        return false;
    }
    return common->Dir(id, out, carry, generalOnly);
}

bool DirList(uint32_t id, std::vector<cKJString>* out, bool carry, bool generalOnly) {
    cIQVAppCommon* common = AppCommon();
    if (common == nullptr) {
        if (out != nullptr) {
            out->clear();
        }
        return false;
    }
    return common->DirList(id, out, carry, generalOnly);
}

bool IsLocaleSpecific(uint32_t id) {
    cIQVAppCommon* common = AppCommon();
    return common != nullptr && common->IsLocaleSpecific(id);
}

} // namespace QV
