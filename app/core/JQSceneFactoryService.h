#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nPendra {

class cIScene;

// The scene factory: lends thumbnail scenes by scene and camera name and takes them back, keeping the
// returned ones to lend again, so that each scene resource is loaded once. Main thread only.
class cIJQSceneFactoryService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCCBF23A8;
    static constexpr uint32_t kServiceID = 0xECBF23D2;

    // Lends a scene set up for the names: the last returned idle scene, or a new one. `out` is set to null
    // first and then always gets the lent scene with a reference for the caller; the result is that of the
    // scene's Init, so a scene whose resource or camera failed is lent all the same.
    virtual bool GetScene(const char* sceneName, const char* cameraName, cIScene** out) = 0;
    // Takes a lent scene back into the idle list; false for null or a scene this service did not lend. The
    // caller keeps, and later releases, its own reference.
    virtual bool ReturnScene(cIScene* scene) = 0;

protected:
    ~cIJQSceneFactoryService() = default;
};

} // namespace nPendra
