#pragma once

#include "d3demu/D3D9.h"

namespace nVXGraphic4 {

// A Direct3D device that refuses everything, for callers that need a device pointer where no device
// exists: every call answers as Direct3D answers an invalid call (D3DERR_INVALIDCALL, 0, FALSE), nothing
// is created, drawn or stored and no out-parameter is ever written. There is one per process; reference
// counts are not real and it never goes away.
class cNullDevice final : public IDirect3DDevice9 {
public:
    // The process's one null device, made on the first call.
    static cNullDevice* Instance();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

#define VX_NULL_DEVICE_METHOD(result, name, parameters) result name parameters override;
    VX_D3D_DEVICE_METHODS(VX_NULL_DEVICE_METHOD)
#undef VX_NULL_DEVICE_METHOD

private:
    cNullDevice() = default;
    ~cNullDevice() = default;
};

} // namespace nVXGraphic4
