#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "framework/KJSystemService.h"
#include "testing/VXLogServiceStandIn.h"

namespace vx::testing {

// A running log service for tests that keeps every line, of any thread, as "group|level|text" (the text
// cut at 2 KB). It lives on the test's stack or in its fixture: references are not counted.
class RecordingLogService : public cLogServiceStandIn, public cIVXSystemService {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXSystemService::kIID) {
            *out = static_cast<cIVXSystemService*>(this);
            return true;
        }
        if (iid == nVXLog::cIService::kIID) {
            *out = static_cast<nVXLog::cIService*>(this);
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    void OutputLevel(const char*, int32_t, const char* group, int32_t level, const char* format,
                     va_list* arguments) override {
        char text[2048];
        if (arguments != nullptr) {
            va_list copy;
            va_copy(copy, *arguments);
            std::vsnprintf(text, sizeof text, format, copy);
            va_end(copy);
        } else {
            std::snprintf(text, sizeof text, "%s", format);
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(std::string(group != nullptr ? group : "") + "|" + std::to_string(level) + "|" + text);
    }

    // The lines kept so far, in the order they were logged.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    // The lines kept so far; the log is empty afterwards.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> taken;
        taken.swap(mLines);
        return taken;
    }
    void Clear() { Take(); }

    bool IsServiceRunning() override { return true; }
    uint32_t GetServiceID() override { return kServiceID; }
    void SetServiceID(uint32_t) override {}
    int32_t GetServicePriority() override { return 0; }
    void SetServiceRunning(bool) override {}
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool OnTick(uint32_t) override { return true; }
    bool OnIdle(uint32_t) override { return true; }
    int32_t GetServiceTickPriority() override { return 0; }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace vx::testing
