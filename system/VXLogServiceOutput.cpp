#include "system/VXLogService.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "system/KJThread.h"
#include "system/VXLogRecord.h"

namespace nVXLog {

namespace {

constexpr size_t kFirstBufferSize = 1024;
constexpr size_t kRetryBufferSize = 2048;
constexpr size_t kRetryLimit = 100000;

// Expands the format into `stackBuffer` when it fits, else into `heapBuffer`; a failed expansion is
// retried in larger buffers, up to 65536 bytes. Returns the text.
__attribute__((format(printf, 3, 0))) const char* ExpandMessage(char (&stackBuffer)[kFirstBufferSize],
                                                                std::string& heapBuffer, const char* format,
                                                                va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    int count = vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    if (count >= 0 && static_cast<size_t>(count) < sizeof stackBuffer) {
        return stackBuffer;
    }
    if (count >= 0) {
        heapBuffer.assign(static_cast<size_t>(count) + 1, '\0');
        va_copy(copy, arguments);
        count = vsnprintf(heapBuffer.data(), heapBuffer.size(), format, copy);
        va_end(copy);
    }
    for (size_t size = kRetryBufferSize; count < 0 && size < kRetryLimit; size *= 2) {
        heapBuffer.assign(size, '\0');
        va_copy(copy, arguments);
        count = vsnprintf(heapBuffer.data(), heapBuffer.size(), format, copy);
        va_end(copy);
    }
    if (count < 0 && heapBuffer.empty()) {
        stackBuffer[0] = '\0';
        return stackBuffer;
    }
    return heapBuffer.c_str();
}

} // namespace

bool cService::EnterNesting(uint32_t threadId) {
    cKJLock hold(mNestingLock);
    return mNesting[threadId]++ == 0;
}

void cService::LeaveNesting(uint32_t threadId) {
    cKJLock hold(mNestingLock);
    // Entries stay at depth 0 when left, so that a thread's later messages need no allocation.
    const auto found = mNesting.find(threadId);
    if (found != mNesting.end() && found->second > 0) {
        --found->second;
    }
}

int32_t cService::ElapsedCpuTime(int32_t elapsed) {
    // The value per processor grows by at most one millisecond per elapsed millisecond, so one fetch per
    // millisecond keeps it exact to its unit and saves a system call for most records.
    if (mCpuTimeFetchedAt.exchange(elapsed, std::memory_order_relaxed) == elapsed) {
        return mLastCpuTime.load(std::memory_order_relaxed);
    }
    struct timespec used = {};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) {
        return mLastCpuTime.load(std::memory_order_relaxed);
    }
    const int64_t milliseconds = static_cast<int64_t>(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
    const int32_t perProcessor = static_cast<int32_t>(milliseconds / mProcessorCount);
    mLastCpuTime.store(perProcessor, std::memory_order_relaxed);
    return perProcessor;
}

namespace {

// The kernel's id of the calling thread, asked once per thread.
uint32_t CurrentThreadId() {
    thread_local uint32_t sThreadId = 0;
    if (sThreadId == 0) {
        cKJThread::GetCurrentThreadId(sThreadId);
    }
    return sThreadId;
}

} // namespace

bool cService::IsLevelLogged(const char* group, int32_t level) {
    cKJLock hold(mReporterLock);
    if (level > mServiceLevel) {
        return false;
    }
    cVXLogRecord probe;
    probe.SetRecordInfo(level, group);
    for (const auto& reporter : mReporters) {
        if (reporter->IsLevelLogged(probe)) {
            return true;
        }
    }
    return false;
}

void cService::OutputLevel(const char* file, int32_t line, const char* group, int32_t level,
                           const char* format, va_list* arguments) {
    if (!IsServiceRunning()) {
        return;
    }
    RegisterGroup(group, true);
    if (!IsLevelLogged(group, level)) {
        return;
    }
    const uint32_t threadId = CurrentThreadId();
    // A reporter that logs would re-enter the delivery on this thread; its message is dropped.
    if (!EnterNesting(threadId)) {
        LeaveNesting(threadId);
        return;
    }
    char stackBuffer[kFirstBufferSize];
    std::string heapBuffer;
    const char* message = format != nullptr ? format : "";
    if (arguments != nullptr && format != nullptr) {
        message = ExpandMessage(stackBuffer, heapBuffer, format, *arguments);
    }
    const int32_t elapsed = mTimestamp.GetElapsed();
    const int32_t cpuTime = ElapsedCpuTime(elapsed);
    {
        cKJLock hold(mReporterLock);
        // The number is taken under the reporter lock so that records leave in the order of their numbers.
        const int32_t recordNumber = ++mRecordCounter;
        cVXLogRecord record;
        record.SetRecordInfo(level, group, message, threadId, recordNumber, elapsed, cpuTime, 0, mFrameNumber,
                             file, line);
        for (const auto& reporter : mReporters) {
            if (!reporter->IsLogged(record)) {
                continue;
            }
            const int32_t last = reporter->GetReportingTime();
            record.SetElapsedReportingTime(last != 0 ? elapsed - last : 0);
            reporter->SetReportingTime(elapsed);
            try {
                reporter->Output(record);
            } catch (...) {
                // One failing reporter must not keep the record from the others.
            }
        }
    }
    if (threadId == mMainThreadId) {
        DoLogUpdate();
    }
    LeaveNesting(threadId);
}

void cService::SetFrameNumber(int32_t frame) {
    cKJLock hold(mReporterLock);
    mFrameNumber = frame;
}

} // namespace nVXLog
