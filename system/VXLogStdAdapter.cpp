#include "system/VXLogStdAdapter.h"

#include "framework/KJSysServPtr.h"
#include "system/VXLog.h"

namespace nVXLog {

cKJStdAdapter::cKJStdAdapter(int32_t streamType, const char* group)
    : mStreamType(streamType), mGroup(group != nullptr ? group : "") {}

bool cKJStdAdapter::SetKJCharStr(const char* text) {
    cKJSysServPtr<cIService, cIService::kIID, cIService::kServiceID> service;
    if (service == nullptr) {
        return false;
    }
    const int32_t level =
        mStreamType == kStandardOutput ? cVXLogLevel::kAlways.Number() : cVXLogLevel::kError.Number();
    service->OutputLevel(nullptr, 0, mGroup.c_str(), level, text, nullptr);
    return true;
}

} // namespace nVXLog
