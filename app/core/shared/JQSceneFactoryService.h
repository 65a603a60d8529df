#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "app/core/JQSceneFactoryService.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"

namespace nPendra {

class cScene;

// The scene factory service (see cIJQSceneFactoryService). Returned scenes wait in an idle list, last in
// first out, and are never destroyed while the service runs; any idle scene serves any request and reloads
// its resource only when the scene name changes. Lent scenes are found again by identity. Main thread only.
class cJQSceneFactoryService : public cIJQSceneFactoryService, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0xCCBF23AD;
    static constexpr int32_t kServicePriority = -3000000;

    cJQSceneFactoryService();
    ~cJQSceneFactoryService() override;

    // Answers cIJQSceneFactoryService::kIID, then what the system-service base answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool GetScene(const char* sceneName, const char* cameraName, cIScene** out) override;
    bool ReturnScene(cIScene* scene) override;
    // Once: the base's Init, whose result is kept; later calls answer true.
    bool Init() override;
    // Drops every idle and lent scene, then the base's Shutdown.
    bool Shutdown() override;

    size_t IdleCount() const { return mIdle.size(); }
    size_t LentCount() const { return mLent.size(); }

private:
    bool mInitialised = false;
    std::deque<cKJAutoRefCount<cScene>> mIdle;
    std::vector<cKJAutoRefCount<cScene>> mLent;
};

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQSceneFactoryService();
uint32_t VXCOM_nPendra_cJQSceneFactoryServiceCLSID();
