#include "text/VXPropertySetRecordAccess.h"

#include <atomic>

namespace {

// The resource database may install the access object from whichever thread first makes its factory.
std::atomic<cIVXPropertySetRecordAccess*> sAccess{nullptr};

} // namespace

void VXSetPropertySetRecordAccess(cIVXPropertySetRecordAccess* access) {
    sAccess.store(access, std::memory_order_release);
}

cIVXPropertySetRecordAccess* VXGetPropertySetRecordAccess() {
    return sAccess.load(std::memory_order_acquire);
}
