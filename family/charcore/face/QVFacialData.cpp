#include "family/charcore/face/QVFacialData.h"

#include <algorithm>

namespace nQVMKRCore {

void cQVFacialData::SetFacialData(uint32_t key, const tFacialVector* data) {
    if (data == nullptr) {
        ClearFacialData(key);
        return;
    }
    // Copied before the key is cleared: `data` may be this object's own vector of that key.
    tFacialVector copy = *data;
    ClearFacialData(key);
    mData[key] = std::move(copy);
    mKeys.push_back(key);
}

const tFacialVector* cQVFacialData::GetFacialData(uint32_t key) {
    const auto found = mData.find(key);
    return found != mData.end() ? &found->second : nullptr;
}

void cQVFacialData::ClearFacialData(uint32_t key) {
    const auto found = mData.find(key);
    if (found == mData.end()) {
        return;
    }
    mData.erase(found);
    const auto listed = std::find(mKeys.begin(), mKeys.end(), key);
    if (listed != mKeys.end()) {
        mKeys.erase(listed);
    }
}

void cQVFacialData::ClearAllData() {
    mKeys.clear();
    mData.clear();
}

void cQVFacialData::CopyData(cIQVFacialData* source) {
    if (source == this) {
        return;
    }
    ClearAllData();
    if (source == nullptr) {
        return;
    }
    // The source's list is copied first: it is the one walked while this object fills.
    const std::vector<uint32_t> keys = *source->GetDataKeys();
    for (const uint32_t key : keys) {
        if (const tFacialVector* data = source->GetFacialData(key)) {
            SetFacialData(key, data);
        }
    }
}

} // namespace nQVMKRCore

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVFacialData() {
    return static_cast<nQVMKRCore::cIQVFacialData*>(new nQVMKRCore::cQVFacialData());
}

uint32_t VXCOM_nQVMKRCore_cQVFacialDataCLSID() {
    return nQVMKRCore::cQVFacialData::kCLSID;
}
