#pragma once

#include <cstdint>

#include "family/common/QVDependentResourceKeys.h"

class cIQVCameraControllerManager;
class cIQVEffectsManager;
class cIQVRenderTargetTextureManager;
class cIVXString;

// The game family's common system service (service 0x8AF76DC8), as its users reach it through interface
// 0x4AF76D8C: the dependent resource keys of the loader, the three managers it holds, fresh ids, and the
// installed game's registry values. The manager accessors hand out borrowed pointers (no reference added);
// each may be null, and the effects manager is null whenever no module provides one.
//
// The registry operations read the game's key (the "Game Registry" value of its "App Paths" entry) with
// an optional subkey appended as given; they give false for a missing key or value, and write their out
// argument only on success (the string readers erase it just before filling it).
class cIQVCommonSystem : public cIQVDependentResourceKeys {
public:
    virtual cIQVCameraControllerManager* CameraControllerManager() = 0;
    virtual cIQVEffectsManager* EffectsManager() = 0;
    virtual cIQVRenderTargetTextureManager* RenderTargetTextureManager() = 0;
    // The next id, 2 for the first call; 0 for ever once the counter has wrapped.
    virtual uint32_t GetNextID() = 0;
    // Whether the id is one GetNextID has handed out before its latest (not 0, below the counter).
    virtual bool IsValidID(uint32_t id) = 0;
    // Machine-wide string (REG_SZ only) and number (REG_DWORD only) values of the game's key.
    virtual bool ReadKivos2RegValue(const char* valueName, cIVXString& value, const char* subkey) = 0;
    virtual bool ReadKivos2RegValue(const char* valueName, uint32_t& value, const char* subkey) = 0;
    // The user's value of the game's key, of any type, as text; and its writer (REG_SZ).
    virtual bool ReadKivos2UserRegValue(const char* valueName, cIVXString& value, const char* subkey) = 0;
    virtual bool WriteKivos2UserRegValue(const char* valueName, const cIVXString& value,
                                         const char* subkey) = 0;
    // Appends the edition code ("Region"), or "14726" when it is missing or empty; true only for a
    // non-empty stored code.
    virtual bool GetSku(cIVXString& sku) = 0;
    virtual uint32_t GetSkuNumber() = 0;
    // Appends the installed game products' versions ("1.0.0,1.1.20"); false, nothing appended, when there
    // is none.
    virtual bool GetGameVersion(cIVXString& versions) = 0;

protected:
    ~cIQVCommonSystem() = default;
};
