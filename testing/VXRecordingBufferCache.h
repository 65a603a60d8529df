#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXBufferHardwareCache.h"
#include "draw/VXDrawSystem.h"

namespace vx::testing {

// A buffer hardware cache for tests of buffers and the draw system. It behaves as a cache should (Init
// attaches and registers with the given draw system, Shutdown unregisters, Refresh makes the device copy
// and records the clock, ShutdownCache drops it) without a device, and records every call by name. Its
// count is its own: the test owns the object (usually on the stack) and checks that references balance.
// Any thread may call it; the record is locked.
class RecordingBufferCache final : public cIVXBufferHardwareCache {
public:
    explicit RecordingBufferCache(cIVXDrawSystem* drawSystem = nullptr, bool accept = true)
        : mDrawSystem(drawSystem), mAccept(accept) {}
    RecordingBufferCache(const RecordingBufferCache&) = delete;
    RecordingBufferCache& operator=(const RecordingBufferCache&) = delete;
    // A cache that goes while still registered leaves the registry.
    ~RecordingBufferCache() {
        if (mRegistered && mDrawSystem != nullptr) {
            mDrawSystem->UnregisterBufferCache(this);
        }
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXBufferHardwareCache::kIID)) {
            return false;
        }
        *out = static_cast<cIVXBufferHardwareCache*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefs; }
    uint32_t Release() override { return mRefs == 0 ? 0 : --mRefs; }

    bool Init(cIVXBuffer* buffer) override {
        Record("Init");
        if (!mAccept) {
            return false;
        }
        mBuffer = buffer;
        if (mDrawSystem != nullptr && !mRegistered) {
            mDrawSystem->RegisterBufferCache(this);
            mRegistered = true;
        }
        return true;
    }
    void Shutdown() override {
        Record("Shutdown");
        // Out of the registry first, so that no flush sees the attachment go.
        if (mDrawSystem != nullptr && mRegistered) {
            mDrawSystem->UnregisterBufferCache(this);
            mRegistered = false;
        }
        mAllocated = false;
        mBuffer = nullptr;
    }
    bool InitCache(uint32_t clock) override {
        Record("InitCache");
        return Refresh(clock);
    }
    void ShutdownCache() override {
        Record("ShutdownCache");
        mAllocated = false;
    }
    cIVXBuffer* GetBuffer() override {
        Record("GetBuffer");
        return mBuffer;
    }
    bool IsDirty() override {
        Record("IsDirty");
        return !mAllocated || mDirty ||
               (mBuffer != nullptr && mBuffer->GetChangeCounter() != mUploadedChange);
    }
    void Invalidate() override {
        Record("Invalidate");
        mDirty = true;
    }
    bool IsAllocated() override {
        Record("IsAllocated");
        return mAllocated;
    }
    bool Refresh(uint32_t clock) override {
        Record("Refresh");
        if (mBuffer == nullptr) {
            return false;
        }
        mAllocated = true;
        mDirty = false;
        mUploadedChange = mBuffer->GetChangeCounter();
        mLastAccess = clock;
        return true;
    }
    uint32_t GetLastAccess() override {
        Record("GetLastAccess");
        return mLastAccess;
    }

    uint32_t Refs() const { return mRefs; }
    bool Registered() const { return mRegistered; }
    // The calls so far, by name, in order.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    int Count(const std::string& name) {
        std::lock_guard<std::mutex> lock(mMutex);
        int count = 0;
        for (const std::string& call : mCalls) {
            count += call == name ? 1 : 0;
        }
        return count;
    }
    void ClearCalls() {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
    }

private:
    void Record(const char* name) {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.emplace_back(name);
    }

    cIVXDrawSystem* mDrawSystem;
    bool mAccept;
    std::atomic<uint32_t> mRefs{0};
    std::atomic<bool> mRegistered{false};
    std::atomic<bool> mAllocated{false};
    std::atomic<bool> mDirty{true};
    std::atomic<uint32_t> mLastAccess{0};
    cIVXBuffer* mBuffer = nullptr;
    uint32_t mUploadedChange = 0;
    std::mutex mMutex;
    std::vector<std::string> mCalls;
};

} // namespace vx::testing
