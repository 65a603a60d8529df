/*
 * Maps the code of a thrown graphics error to its constant's name, with one fallback for other
 * values.
 */
#include "graphics/device/VXGraphic4DeviceEvents.h"

namespace nVXGraphic4 {

const char* cError::What() const {
    switch (mCode) {
    case kInternalDriverError:
        return "kInternalDriverError";
    case kDirect3DCreateFailure:
        return "kDirect3DCreateFailure";
    case kNoAdapters:
        return "kNoAdapters";
    default:
        return "UNKNOWN";
    }
}

} // namespace nVXGraphic4
