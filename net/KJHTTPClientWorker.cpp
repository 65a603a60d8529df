// The worker thread of the HTTP client: takes jobs from the front of the queue and runs each over the kept
// connection, with retries, redirects and the completion notification.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

#include "files/KJFile.h"
#include "net/KJHTTPClient.h"
#include "net/KJSocketError.h"
#include "net/KJURL.h"
#include "net/VXNetSSL.h"
#include "net/internal/KJHTTPWorker.h"
#include "shell/Win32RunTime.h"
#include "system/KJStd.h"
#include "system/KJThread.h"

namespace {

constexpr uint32_t kMaxRetryAttempts = 2;
constexpr uint32_t kWaitMilliseconds = 1000;
// How long a worker without a job waits for the next one before it ends and closes its connection.
constexpr std::chrono::seconds kIdleWait(5);
// How long a worker that has just finished a job looks for the next before it sleeps.
constexpr std::chrono::microseconds kWatchTime(100);

// The client's lock as the standard library's waits take it; the worker holds it once.
struct SectionLock {
    cKJCriticalSection& section;
    void lock() { section.Lock(); }
    void unlock() { section.Unlock(); }
};

} // namespace

cKJHTTPWorker::cKJHTTPWorker(cKJHTTPClient::WorkerThreadInfo* info) : mClient(info->client), mInfo(info) {
    mPeer.SetFamily(cKJSocketAddress::kFamilyIPv4);
}

cKJHTTPWorker::~cKJHTTPWorker() {
    if (mSecure)
        mSecure->Release();
}

uint32_t cKJHTTPClient::StaticWorkerThreadFunction(void* context) {
    auto* info = static_cast<WorkerThreadInfo*>(context);
    cKJHTTPClient* client = info->client;
    {
        cKJHTTPWorker worker(info);
        worker.Run();
    }
    client->Release();
    return 0;
}

bool cKJHTTPWorker::Stopping() const {
    return mInfo->cancel || mInfo->stop;
}

bool cKJHTTPWorker::TimedOut() const {
    // Less than a millisecond left is none: a wait given what is left ends by then.
    return TimeLeft() == 0;
}

uint32_t cKJHTTPWorker::TimeLeft() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(mDeadline - std::chrono::steady_clock::now())
            .count();
    return static_cast<uint32_t>(std::clamp<int64_t>(left, 0, 0x7FFFFFFF));
}

uint32_t cKJHTTPWorker::WaitSlice() const {
    return std::min(kWaitMilliseconds, TimeLeft());
}

void cKJHTTPWorker::Trace(const char* direction, int32_t bytes) {
    cKJStd(cKJStd::kLogMessageType, "KJHTTPClient", __LINE__)
        .LogSprintf("KJHTTPClient", 5, "%s %d bytes", direction, static_cast<int>(bytes));
}

void cKJHTTPWorker::WatchForNextJob() {
    uint32_t seen = 0;
    {
        cKJLock lock(mClient->mLock);
        if (mInfo->stop || !mClient->mJobs.empty())
            return;
        seen = mClient->mQueuedCount.load();
    }
    // A caller that queues its next request as soon as it has the answer does so within microseconds; a
    // worker still awake takes that job without being woken (on a virtual machine a wake-up costs as much
    // as a small request).
    const auto until = std::chrono::steady_clock::now() + kWatchTime;
    while (mClient->mQueuedCount.load() == seen && !mInfo->stop && std::chrono::steady_clock::now() < until) {
    }
}

void cKJHTTPWorker::Run() {
    for (;;) {
        WatchForNextJob();
        {
            // A caller that waits for one answer before it asks the next question finds this worker, and
            // its connection, still there: the worker waits a while for the next job, woken as it is
            // queued. Yielding instead would put the worker behind every other ready thread of a busy
            // host, and finding the queue empty would end it and its connection at once.
            SectionLock section{mClient->mLock};
            std::unique_lock<SectionLock> lock(section);
            mClient->mJobQueued.wait_for(lock, kIdleWait,
                                         [&] { return mInfo->stop || !mClient->mJobs.empty(); });
            if (mInfo->stop || mClient->mJobs.empty()) {
                End();
                return;
            }
            mJob = mClient->mJobs.front();
            mClient->mJobs.pop_front();
            mJob.startTime = static_cast<uint32_t>(std::time(nullptr));
            mDeadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(std::max<int32_t>(mClient->mTimeoutSeconds.load(), 0));
            mPublished = mJob;
            mInfo->currentJob = &mPublished;
        }
        RunJob();
    }
}

void cKJHTTPWorker::End() {
    // Called with the client's lock held, so a job added now starts a new worker.
    if (mClient->mWorker == mInfo)
        mClient->mWorker = nullptr;
    mClient->FreeSocket(mInfo->socket);
    mInfo->socket = nullptr;
    if (mInfo->thread)
        mInfo->thread->Release();
    delete mInfo;
    mInfo = nullptr;
}

void cKJHTTPWorker::ForgetConnection() {
    mHost.clear();
    mPort = 0;
    mHaveHost = false;
    CloseConnection();
}

void cKJHTTPWorker::CloseConnection() {
    // Under the lock: Shutdown may shut the same descriptor down from another thread.
    cKJLock lock(mClient->mLock);
    mClient->CloseSocket(mInfo->socket);
}

void cKJHTTPWorker::Publish() {
    cKJLock lock(mClient->mLock);
    mPublished = mJob;
}

void cKJHTTPWorker::Requeue() {
    cKJLock lock(mClient->mLock);
    mClient->mJobs.push_front(mJob);
    mInfo->currentJob = nullptr;
}

bool cKJHTTPWorker::Retry() {
    // A cancelled or stopped worker gives its job up instead of queueing it again.
    if (Stopping() || mNoRetry || mJob.attempts > kMaxRetryAttempts || !mKeepAlive)
        return false;
    ++mJob.attempts;
    mJob.percent = 0;
    mJob.state = cKJHTTPClient::kJobPending;
    if (mJob.response) {
        mJob.response->Release();
        mJob.response = nullptr;
    }
    Requeue();
    ForgetConnection();
    return true;
}

cKJHTTPWorker::Outcome cKJHTTPWorker::FailOrRetry() {
    if (mJob.state != cKJHTTPClient::kJobTimedOut && mJob.state != cKJHTTPClient::kJobCancelled && Retry())
        return Outcome::kRequeued;
    if (mJob.state == cKJHTTPClient::kJobPending)
        mJob.state = cKJHTTPClient::kJobConnectionFailed;
    return Outcome::kFailed;
}

void cKJHTTPWorker::RunJob() {
    mNoRetry = false;
    mCloseAfterResponse = false;
    mBodyBytesReceived = 0;
    mBodyBytesSent = 0;
    Outcome outcome = Execute();
    if (outcome == Outcome::kRequeued)
        return;
    if (Stopping()) {
        mInfo->cancel = false;
        mJob.state = cKJHTTPClient::kJobCancelled;
        outcome = Outcome::kFailed;
    }
    if (outcome == Outcome::kFailed)
        ForgetConnection();
    else if (mCloseAfterResponse)
        CloseConnection();
    Publish();
    if (mInfo->stop) {
        if (mJob.request)
            mJob.request->Release();
        if (mJob.response)
            mJob.response->Release();
    } else {
        DoJobCompletion();
    }
    cKJLock lock(mClient->mLock);
    mInfo->currentJob = nullptr;
}
