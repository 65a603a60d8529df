#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWork.h"

namespace vx::ime {

// Holds the framework's service `serviceId` as `Interface` (one reference in `holder`); leaves the holder
// empty and answers false when there is no framework or no such service.
template <typename Interface> bool TakeService(uint32_t serviceId, cKJAutoRefCount<Interface>& holder) {
    holder = nullptr;
    cIVXFrameWork* framework = KJGetFramework();
    return framework != nullptr &&
           framework->GetSystemService(serviceId, Interface::kIID, holder.AsPPVoidParam()) &&
           holder != nullptr;
}

} // namespace vx::ime
