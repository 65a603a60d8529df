#pragma once

#include <cstdint>

#include "family/cameras/QVCameraControllerManager.h"
#include "family/cameras/QVEffectsManager.h"
#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/common/QVCommonSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOMFactory.h"
#include "text/VXPropertyManager.h"

// The game family's common system (class 0x4AF76D96, service 0x8AF76DC8, init and tick priority -999999):
// it makes the camera controller manager, the effects manager (when a module provides class 0x49822F75)
// and the render-target texture manager at start, registers the scene-graph factory for texture-recipe
// images, hands an effects manager its effects files, colliders ("wallsAndFloors", "walls", "floors") and
// the "pinToFloor" constraint, and answers cIQVCommonSystem. Main thread only.
//
// Init fails only when the base service does; every step after that that cannot be done is skipped. The
// service joins the framework's tick list only while it holds an effects manager: its tick reads the
// collision properties ("floorCollisions", "wallCollisions") that the colliders obey.
class cQVCommonSystem : public cKJSystemService, public cIQVCommonSystem {
public:
    static constexpr uint32_t kCLSID = 0x4AF76D96;
    static constexpr int32_t kPriority = -999999;

    cQVCommonSystem();
    ~cQVCommonSystem() override;

    // cIQVCommonSystem::kIID gives the common system side; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32_t frame) override;

    cIQVCameraControllerManager* CameraControllerManager() override;
    cIQVEffectsManager* EffectsManager() override;
    cIQVRenderTargetTextureManager* RenderTargetTextureManager() override;
    // Appends a key for each texture (its name + "_txtr") that the shapes of a composition-tree branch use,
    // duplicates kept; false, the list unchanged, for a null resource, one that is not a tree node, or one
    // without textures.
    bool GetDependentResourceKeyList(cIVXPersistResource* resource, cVXPersistResourceKeyList& keys) override;
    uint32_t GetNextID() override;
    bool IsValidID(uint32_t id) override;
    bool ReadKivos2RegValue(const char* valueName, cIVXString& value, const char* subkey) override;
    bool ReadKivos2RegValue(const char* valueName, uint32_t& value, const char* subkey) override;
    bool ReadKivos2UserRegValue(const char* valueName, cIVXString& value, const char* subkey) override;
    bool WriteKivos2UserRegValue(const char* valueName, const cIVXString& value, const char* subkey) override;
    bool GetSku(cIVXString& sku) override;
    uint32_t GetSkuNumber() override;
    bool GetGameVersion(cIVXString& versions) override;

private:
    void SetUpEffects();

    cKJAutoRefCount<cIQVCameraControllerManager> mCameraControllerManager;
    cKJAutoRefCount<cIQVEffectsManager> mEffectsManager;
    cKJAutoRefCount<cIQVRenderTargetTextureManager> mRenderTargetTextureManager;
    // Looked up when the service is made; released by Shutdown.
    cKJAutoRefCount<cIVXPropertyManager> mPropertyManager;
    uint32_t mNextID = 1;
    bool mTicked = false;
};

VXCOM_DECLARE_FACTORY_PAIR(cQVCommonSystem);
