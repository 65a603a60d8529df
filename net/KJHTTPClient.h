#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>

#include "framework/VXUnknown.h"
#include "net/HTTPMessage.h"
#include "net/KJNameLookup.h"
#include "net/KJSocketAddress.h"
#include "system/KJCriticalSection.h"
#include "text/KJString.h"

class cIVXMessageTarget2;
class cIVXNetStreamSocket;
class cIVXNetStreamSSLSocket;
class cKJThread;
class cKJURL;

// Completion of a job: first pointer the client, second data word 1 when the job succeeded, third pointer
// the job record (valid during the call).
constexpr uint32_t kMsgHTTPJobComplete = 0x789AF322;
// Progress of a job: first pointer the client, second pointer three 32-bit words (bytes done, bytes in all
// or 0 when unknown, percent), third pointer the job record; both records are valid during the call.
constexpr uint32_t kMsgHTTPJobProgress = 0x789AF323;

// The HTTP/1.1 client. Jobs are queued and run one at a time, in order, on a worker thread of the client,
// over one connection kept open between jobs when the server allows it ("https" through the TLS manager,
// everything else through the network manager). Replies are read by length, in chunks or up to the close;
// redirects are followed, failed connections retried, bodies above 16 KiB kept in files of the file
// directory. Progress and completion reach the notification target by a direct DoMessage call on the
// worker thread.
//
// Jobs may be added, looked up and cancelled from any thread. The reference count is atomic: the worker
// holds a reference while it runs, which is up to 5 s after its last job unless Shutdown ends it. The time
// limit is one deadline for each job as a whole, from the moment a worker first takes it, across its
// redirects and retries, name look-up included.
class cKJHTTPClient : public cIVXUnknown {
public:
    enum Method : int32_t {
        kMethodNone = 0,
        kMethodOptions = 1,
        kMethodGet = 2,
        kMethodHead = 3,
        kMethodPost = 4,
        kMethodPut = 5,
        kMethodDelete = 6,
        kMethodTrace = 7,
        kMethodPatch = 8,
        kMethodLink = 9,
        kMethodUnlink = 10,
        // The WebDAV methods of the iDisk; neither sends a body.
        kMethodMkcol = 11,
        kMethodPropfind = 12,
    };

    enum JobState : int32_t {
        kJobSucceeded = 0,
        kJobPending = 1,
        kJobNoSocket = 2,
        kJobBadRequest = 3,
        kJobHostNotFound = 4,
        kJobConnectFailed = 5,
        kJobTimedOut = 6,
        kJobConnectionFailed = 7,
        kJobCancelled = 8,
        kJobHTTPError = 9,
        kJobUnauthorized = 10,
    };

    enum Protocol : int32_t { kProtocolPlain = 1, kProtocolTLS = 2 };

    // One job, copied by value. The request and the response are counted references of the job.
    struct Job {
        uint32_t id = 0;
        int32_t state = kJobPending;
        // Seconds since the epoch when a worker first took the job; 0 until then.
        uint32_t startTime = 0;
        uint32_t attempts = 1;
        uint32_t percent = 0;
        HTTPMessage* request = nullptr;
        HTTPMessage* response = nullptr;
        void* userData = nullptr;
        int32_t bodyBytesReceived = 0;
        int32_t bodyBytesSent = 0;
        // The end of the job's time limit, set with the start time; a requeued job keeps it.
        std::chrono::steady_clock::time_point deadline{};
    };

    // A worker thread's own record, deleted by the thread when it ends. The flags are set by other
    // threads under the client's lock and read by the worker.
    struct WorkerThreadInfo {
        cKJHTTPClient* client = nullptr;
        bool running = false;
        std::atomic<bool> stop{false};
        std::atomic<bool> cancel{false};
        cIVXNetStreamSocket* socket = nullptr;
        int32_t socketProtocol = 0;
        Job* currentJob = nullptr;
        cKJThread* thread = nullptr;
    };

    static constexpr int32_t kDefaultTimeoutSeconds = 15;

    cKJHTTPClient();
    virtual ~cKJHTTPClient();
    cKJHTTPClient(const cKJHTTPClient&) = delete;
    cKJHTTPClient& operator=(const cKJHTTPClient&) = delete;

    // Answers id 1 only.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Destroys the client when the count is below 2.
    uint32_t Release() override;

    virtual bool Init();
    // Cancels every job and wakes a worker that waits on its connection; true.
    virtual bool Shutdown();

    void SetNotificationTarget2(cIVXMessageTarget2* target);
    void SetTimeoutSeconds(int32_t seconds) { mTimeoutSeconds.store(seconds); }
    // Bodies above 16 KiB go to files in this folder; a separator is added when missing.
    void SetFileDirectory(const cIVXString& path);

    // Queues a request (adding a reference to it): the new job's id, 0 when refused (no request, no
    // method or URL).
    uint32_t AddNewJob(HTTPMessage* request, void* userData);
    // Makes the request: refuses "PATCH", "LINK", "UNLINK" and "PUT" without a body; `fields` holds
    // `fieldCount` pairs of name and value.
    uint32_t AddNewJob(Method method, const cIVXString& url, const cIVXString* body, bool bodyInFile,
                       const cIVXString* const* fields, uint32_t fieldCount, void* userData);
    // Copies the job while it is queued or in hand.
    bool GetJob(uint32_t id, Job& job);
    // For a caller that holds the lock: the queued job or the one in hand.
    bool GetJob(uint32_t id, Job*& job);
    // Abandons the job in hand without notification; the queued ones go on on a new worker.
    bool CancelCurrentJob();
    // Abandons every job without notification; no worker is left to wait for more.
    bool CancelAllJobs();

    // The method's text, null for any other value.
    static const char* MethodToString(int32_t method);
    // The first method whose text matches over at most `length` characters; kMethodNone without one.
    static Method StringToMethod(const char* text, uint32_t length);
    static Method StringToMethod(const cIVXString& text);
    static Protocol GetProtocolFromURL(const cKJURL& url);
    // Builds the request's header text from its fields. False for a method outside the table, a URL
    // without a host, or a target or field that holds a line end or NUL.
    bool BuildHeaderFromHeaderArray(HTTPMessage* request);
    // A new unconnected socket for the URL: TLS for "https"; false when the service is missing.
    bool AllocateSocket(const cKJURL& url, cIVXNetStreamSocket*& socket);
    // Shuts the sending side down, drains what is waiting and closes the descriptor.
    void CloseSocket(cIVXNetStreamSocket* socket);
    void FreeSocket(cIVXNetStreamSocket* socket);

    // Lock of the queue, for callers of GetJob (id, Job*&).
    cKJCriticalSection& Lock() { return mLock; }

private:
    friend class cKJHTTPWorker;

    bool CreateWorkerThreadIfNeeded();
    static uint32_t StaticWorkerThreadFunction(void* context);
    void SendNotification(uint32_t type, void* pointer, Job* job);

    bool mInitialised = false;
    volatile uint32_t mRefCount = 0;
    cIVXMessageTarget2* mTarget = nullptr;
    uint32_t mLastJobId = 0;
    cKJString mFileDirectory;
    cKJString mFileSuffix;
    cKJCriticalSection mLock;
    WorkerThreadInfo* mWorker = nullptr;
    std::deque<Job> mJobs;
    // Wakes a worker that waits (under mLock) for its next job, or for its stop flag.
    std::condition_variable_any mJobQueued;
    // Counts the jobs ever queued by callers; a worker that has just finished watches it for a moment.
    std::atomic<uint32_t> mQueuedCount{0};
    cKJNameLookup* mNameLookup = nullptr;
    std::atomic<int32_t> mTimeoutSeconds{kDefaultTimeoutSeconds};
};
