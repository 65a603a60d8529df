// The worker thread of the HTTP client: takes jobs from the front of the queue and runs each over the kept
// connection, with retries, redirects and the completion notification.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "files/KJFile.h"
#include "framework/VXMessage2.h"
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

// The answer of one look-up on the lookup threads. The worker may stop waiting before it comes, so the
// lookup holds a reference of its own until it has delivered.
class LookUpAnswer final : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mReferences; }
    uint32_t Release() override {
        const uint32_t count = --mReferences;
        if (count == 0)
            delete this;
        return count;
    }
    bool DoMessage(cIVXMessage2* message) override {
        if (message->GetType() != kMsgNameLookupResult)
            return false;
        const auto address = static_cast<uint32_t>(static_cast<cIVXMessage2Standard*>(message)->GetData2());
        std::lock_guard<std::mutex> lock(mMutex);
        mAddress = address;
        mAnswered = true;
        mChanged.notify_all();
        return true;
    }
    // True once the answer has come (the address, 0 when the name did not resolve), waiting for it up to
    // `milliseconds`.
    bool Wait(uint32_t milliseconds, uint32_t& address) {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return mAnswered; }))
            return false;
        address = mAddress;
        return true;
    }

private:
    std::atomic<uint32_t> mReferences{0};
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mAnswered = false;
    uint32_t mAddress = 0;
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
    using std::chrono::milliseconds;
    const auto left =
        std::chrono::duration_cast<milliseconds>(mJob.deadline - std::chrono::steady_clock::now()).count();
    return static_cast<uint32_t>(std::clamp<int64_t>(left, 0, 0x7FFFFFFF));
}

uint32_t cKJHTTPWorker::WaitSlice() const {
    return std::min(kWaitMilliseconds, TimeLeft());
}

cKJHTTPWorker::Outcome cKJHTTPWorker::LookUp(const cKJString& host, uint32_t& address) {
    // The resolver's own waits know nothing of the job's limit: it runs on a lookup thread, and the worker
    // waits for its answer only while the limit lasts.
    auto* answer = new LookUpAnswer();
    answer->AddRef();
    uint32_t id = 0;
    uint32_t found = 0;
    const uint32_t result = mClient->mNameLookup->DoLookup(host.ToChar(), &id, answer, &found);
    bool answered = result != 2;
    while (!answered && !Stopping() && !TimedOut())
        answered = answer->Wait(WaitSlice(), found);
    if (!answered)
        cKJNameLookup::RemoveLookupEntry(id);
    answer->Release();
    if (!answered) {
        if (!Stopping())
            mJob.state = cKJHTTPClient::kJobTimedOut;
        return Outcome::kFailed;
    }
    if (result == 0 || found == 0) {
        mJob.state = cKJHTTPClient::kJobHostNotFound;
        return Outcome::kFailed;
    }
    address = found;
    return Outcome::kFinished;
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
            // A redirected or retried job comes back with the deadline it was first given.
            if (mJob.startTime == 0) {
                mJob.startTime = static_cast<uint32_t>(std::time(nullptr));
                mJob.deadline = std::chrono::steady_clock::now() +
                                std::chrono::seconds(std::max<int32_t>(mClient->mTimeoutSeconds.load(), 0));
            }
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
