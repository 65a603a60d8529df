#pragma once

#include <cstdint>
#include <memory>

#include "files/KJFile.h"
#include "net/KJHTTPClient.h"
#include "net/KJSocketAddress.h"
#include "text/KJString.h"

class cIVXNetStreamSSLSocket;
class cKJURL;

// The work of one worker thread of cKJHTTPClient, on the thread's stack. Everything here belongs to the
// worker; the client's lock guards only the queue, the job in hand and the socket pointer.
class cKJHTTPWorker {
public:
    explicit cKJHTTPWorker(cKJHTTPClient::WorkerThreadInfo* info);
    ~cKJHTTPWorker();
    cKJHTTPWorker(const cKJHTTPWorker&) = delete;
    cKJHTTPWorker& operator=(const cKJHTTPWorker&) = delete;

    void Run();

private:
    enum class Outcome { kFinished, kFailed, kRequeued };
    // What a wait and a read brought.
    enum class ReadResult { kData, kNothing, kClosed, kFailed };

    // Largest read at once; a second's wait still ends every pass.
    static constexpr int32_t kReadSize = 65536;
    // A body in a file goes out in writes of at most this size.
    static constexpr size_t kFilePiece = 262144;
    // Bodies above this stay in files.
    static constexpr size_t kMaxMemoryBody = 16384;
    static constexpr size_t kMaxHeaderSize = 65536;
    static constexpr size_t kMaxSizeLine = 4096;
    static constexpr size_t kMaxTrailer = 65536;
    static constexpr uint32_t kMaxBodyLength = 0x7FFFFFFE;
    // The length of a body read until the server closes.
    static constexpr uint32_t kUntilClose = 0x7FFFFFFF;

    // Returns when a job may be waiting: at once when one is queued, otherwise once a caller has queued
    // one or after a moment.
    void WatchForNextJob();
    void End();
    void RunJob();
    Outcome Execute();
    Outcome Connect(const cKJURL& url, const cKJString& host, uint32_t port, int32_t protocol);
    // The host's address (network order) within what is left of the time limit.
    Outcome LookUp(const cKJString& host, uint32_t& address);
    Outcome Send();
    int32_t ReadMessageHeader(HTTPMessage* response);
    // False on failure (state set when it is known); the body is complete when true.
    bool ReadMessage(HTTPMessage* response, uint32_t length, bool chunked);
    bool ReadChunked(HTTPMessage* response, uint32_t contentLength);
    bool ReadCounted(HTTPMessage* response, uint32_t length);
    ReadResult ReadSome(char* buffer, int32_t& count, bool wait);
    // The job's state from the reply's status; a redirect that is followed requeues the job.
    Outcome DoJobFinalization(int32_t method, int32_t status);
    // Hands the final URL to the response, notifies the target and lets the messages go.
    void DoJobCompletion();
    void DoJobUpdate(uint64_t done, uint64_t total, uint32_t& lastPercent);

    // Body bytes go to memory until the body is longer than kMaxMemoryBody, then to a file.
    bool AppendBody(HTTPMessage* response, const char* bytes, size_t count);
    void DiscardBody(HTTPMessage* response);

    bool Stopping() const;
    bool TimedOut() const;
    // What is left of the job's time limit, in milliseconds (0 when it has run out).
    uint32_t TimeLeft() const;
    // A wait's length: a second, so that the flags are seen, or what is left of the limit when less.
    uint32_t WaitSlice() const;
    bool Retry();
    Outcome FailOrRetry();
    void Requeue();
    // Copies the worker's job to the record that GetJob reads, under the client's lock.
    void Publish();
    void ForgetConnection();
    void CloseConnection();
    bool PeerClosedInOrder();
    static void Trace(const char* direction, int32_t bytes);

    cKJHTTPClient* mClient;
    cKJHTTPClient::WorkerThreadInfo* mInfo;
    cKJHTTPClient::Job mJob;
    // What other threads see of the job in hand (GetJob).
    cKJHTTPClient::Job mPublished;
    int32_t mMethod = 0;
    // The open connection: its host, the port its URL named (0 for none).
    cKJString mHost;
    uint32_t mPort = 0;
    bool mHaveHost = false;
    bool mKeepAlive = true;
    uint32_t mLastSendPercent = 0;
    cKJINetSocketAddress mPeer;
    // The TLS side of the socket, when it has one (a reference of its own).
    cIVXNetStreamSSLSocket* mSecure = nullptr;
    // This failure must not be retried: the reply broke a limit or its framing.
    bool mNoRetry = false;
    bool mCloseAfterResponse = false;
    int32_t mBodyBytesReceived = 0;
    int32_t mBodyBytesSent = 0;
    // Bytes that arrived while sending.
    cKJString mReceived;
    std::unique_ptr<cKJFile> mBodyFile;
};
