/*
 * Lends scenes to callers and keeps returned ones for the next request. GetScene moves a scene
 * from the idle list, or a new one, to the lent list and initialises it for the requested names;
 * ReturnScene moves it back. Both lists hold references, so a scene stays alive between borrowers.
 */
#include "app/core/shared/JQSceneFactoryService.h"

#include <algorithm>

#include "app/core/shared/JQScene.h"

namespace nPendra {

cJQSceneFactoryService::cJQSceneFactoryService() : cKJSystemService(kServiceID, kServicePriority) {}

cJQSceneFactoryService::~cJQSceneFactoryService() = default;

bool cJQSceneFactoryService::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQSceneFactoryService::kIID && out != nullptr) {
        *out = static_cast<cIJQSceneFactoryService*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cJQSceneFactoryService::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cJQSceneFactoryService::Release() {
    return cKJSystemService::Release();
}

bool cJQSceneFactoryService::Init() {
    if (mInitialised) {
        return true;
    }
    // A failed base Init leaves the flag false, so the next call tries again.
    mInitialised = cKJSystemService::Init();
    return mInitialised;
}

bool cJQSceneFactoryService::Shutdown() {
    mInitialised = false;
    // Clearing gives up only the service's own references; a scene that a borrower still
    // references lives on until that is released.
    mIdle.clear();
    mLent.clear();
    return cKJSystemService::Shutdown();
}

bool cJQSceneFactoryService::GetScene(const char* sceneName, const char* cameraName, cIScene** out) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    cKJAutoRefCount<cScene> scene;
    if (!mIdle.empty()) {
        scene = mIdle.front();
        mIdle.pop_front();
    } else {
        scene = new cScene();
    }
    // The scene is listed as lent before Init runs, so ReturnScene recognises it even when Init
    // fails.
    mLent.push_back(scene);
    const bool initialised = scene->Init(sceneName, cameraName);
    return scene->QueryInterface(cIScene::kIID, reinterpret_cast<void**>(out)) && initialised;
}

bool cJQSceneFactoryService::ReturnScene(cIScene* scene) {
    if (scene == nullptr) {
        return false;
    }
    auto found = std::find_if(mLent.begin(), mLent.end(), [scene](const cKJAutoRefCount<cScene>& lent) {
        return static_cast<cIScene*>(static_cast<cScene*>(lent)) == scene;
    });
    // A scene already returned is no longer lent and is refused here, so it cannot enter the idle
    // list twice.
    if (found == mLent.end()) {
        return false;
    }
    // The idle list takes its reference before the lent entry is erased, so the count cannot drop
    // to zero in between.
    mIdle.push_front(*found);
    mLent.erase(found);
    return true;
}

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQSceneFactoryService() {
    return static_cast<nPendra::cIJQSceneFactoryService*>(new nPendra::cJQSceneFactoryService());
}

uint32_t VXCOM_nPendra_cJQSceneFactoryServiceCLSID() {
    return nPendra::cJQSceneFactoryService::kCLSID;
}
