#include "graphics/device/VXGraphic4NullDevice.h"

#include <string_view>
#include <type_traits>

namespace nVXGraphic4 {

namespace {

// The answer of one method: nothing for void, 0 for counts and floats, FALSE for ShowCursor, TRUE for
// GetSoftwareVertexProcessing, D3DERR_INVALIDCALL for every result code.
template <class Result> Result Refused(std::string_view name) {
    if constexpr (std::is_void_v<Result>) {
        return;
    } else if constexpr (std::is_floating_point_v<Result>) {
        return Result{0};
    } else if constexpr (std::is_unsigned_v<Result>) {
        return 0;
    } else {
        if (name == "ShowCursor") {
            return FALSE;
        }
        if (name == "GetSoftwareVertexProcessing") {
            return TRUE;
        }
        return D3DERR_INVALIDCALL;
    }
}

} // namespace

cNullDevice* cNullDevice::Instance() {
    static cNullDevice* device = new cNullDevice();
    return device;
}

HRESULT cNullDevice::QueryInterface(REFIID, void**) {
    return E_NOINTERFACE;
}

// Every argument is ignored.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define VX_NULL_DEVICE_DEFINITION(result, name, parameters)                                                  \
    result cNullDevice::name parameters {                                                                    \
        return Refused<result>(#name);                                                                       \
    }
VX_D3D_DEVICE_METHODS(VX_NULL_DEVICE_DEFINITION)
#undef VX_NULL_DEVICE_DEFINITION
#pragma GCC diagnostic pop

} // namespace nVXGraphic4
