// The upload transaction: a PUT on a client of its own, polled from the main thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/screens/dotmac/JQDotMac.h"
#include "app/screens/internal/JQDotMacAccount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "net/HTTPMessage.h"
#include "text/KJString.h"

namespace nPendra::nDotMac {
namespace {

// A slow server may take this long to read the last pieces; the client's time limit ends a silent one.
constexpr int32_t kTimeoutSeconds = 60;
// How long the release waits for an aborted transfer's worker to let the transaction go.
constexpr auto kEndWait = std::chrono::seconds(30);

} // namespace

// The counters are written by the client's worker and read on the main thread. The client holds a
// reference while it may still call DoMessage, so the release waits for the count to come back to its own.
class cTransaction final : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mReferences; }
    uint32_t Release() override {
        const uint32_t count = --mReferences;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    bool DoMessage(cIVXMessage2* message) override {
        const auto* job =
            static_cast<const cKJHTTPClient::Job*>(static_cast<cKJMessage2Standard*>(message)->GetVoid3());
        if (job == nullptr) {
            return true;
        }
        if (message->GetType() == kMsgHTTPJobProgress) {
            mTransferred.store(job->bodyBytesSent);
        } else if (message->GetType() == kMsgHTTPJobComplete) {
            const int32_t status = job->response != nullptr ? job->response->GetMessageStatusCode() : 0;
            mTransferred.store(job->bodyBytesSent);
            mSucceeded.store(status == 201 || status == 204);
            mFinished.store(true);
        }
        return true;
    }

    bool Start(const tAccount& account, const char* localPath, const char* path) {
        std::error_code error;
        const auto size = std::filesystem::file_size(localPath, error);
        if (error || size > 0x7FFFFFFE || !std::filesystem::is_regular_file(localPath, error)) {
            return false;
        }
        mLength = int64_t(size);
        mClient = new cKJHTTPClient();
        mClient->AddRef();
        mClient->Init();
        mClient->SetTimeoutSeconds(kTimeoutSeconds);
        mClient->SetNotificationTarget2(this);
        const cKJString authorizationName("Authorization");
        const cKJString authorization(Authorization(account).c_str());
        const cKJString lengthName("Content-Length");
        const cKJString lengthValue(std::to_string(size).c_str());
        const cIVXString* fields[] = {&authorizationName, &authorization, &lengthName, &lengthValue};
        // A request owns its body file and deletes it when it goes: it is given a second name of the
        // caller's file (a copy where the file system has no links), never the caller's own.
        static std::atomic<uint32_t> sSerial{0};
        const std::string sending = std::string(localPath) + ".sending-" + std::to_string(++sSerial);
        std::filesystem::remove(sending, error);
        std::filesystem::create_hard_link(localPath, sending, error);
        if (error && !std::filesystem::copy_file(localPath, sending, error)) {
            return false;
        }
        const cKJString body(sending.c_str());
        mJobId =
            mClient->AddNewJob(cKJHTTPClient::kMethodPut, cKJString(PathURL(account, path, false).c_str()),
                               &body, true, fields, 2, nullptr);
        return mJobId != 0;
    }

    void Abort() {
        if (mClient != nullptr && !mFinished.load()) {
            // Shutting the client down also wakes a write that waits for the server.
            mClient->Shutdown();
            mFinished.store(true);
        }
    }

    // Ends the client and waits until its worker has let this object go.
    void End() {
        if (mClient == nullptr) {
            return;
        }
        mClient->Shutdown();
        mClient->Release();
        mClient = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + kEndWait;
        while (mReferences.load() > 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    bool Finished() const { return mFinished.load(); }
    bool Succeeded() const { return mSucceeded.load(); }
    int64_t Length() const { return mLength; }
    int64_t Transferred() {
        // The progress message comes every tenth of the body; the job's copy follows every hundredth.
        int64_t transferred = mTransferred.load();
        cKJHTTPClient::Job job;
        if (mClient != nullptr && !mFinished.load() && mClient->GetJob(mJobId, job)) {
            transferred = std::max<int64_t>(transferred, job.bodyBytesSent);
        }
        return transferred;
    }

private:
    ~cTransaction() = default;

    std::atomic<uint32_t> mReferences{1};
    cKJHTTPClient* mClient = nullptr;
    uint32_t mJobId = 0;
    int64_t mLength = 0;
    std::atomic<int64_t> mTransferred{0};
    std::atomic<bool> mFinished{false};
    std::atomic<bool> mSucceeded{false};
};

} // namespace nPendra::nDotMac

using nPendra::nDotMac::cTransaction;

void* DM_UploadLocalFile(void* account, const char* localPath, const char* path) {
    if (account == nullptr || localPath == nullptr || path == nullptr) {
        return nullptr;
    }
    const auto& member = *static_cast<nPendra::nDotMac::tAccount*>(account);
    if (!nPendra::nDotMac::IsSecure(member)) {
        return nullptr;
    }
    auto* transaction = new cTransaction();
    if (!transaction->Start(member, localPath, path)) {
        transaction->End();
        transaction->Release();
        return nullptr;
    }
    return transaction;
}

void DM_ReleaseTransaction(void* transaction) {
    if (transaction != nullptr) {
        auto* held = static_cast<cTransaction*>(transaction);
        held->End();
        held->Release();
    }
}

void DM_AbortTransaction(void* transaction) {
    if (transaction != nullptr) {
        static_cast<cTransaction*>(transaction)->Abort();
    }
}

bool DM_TransactionIsFinished(void* transaction) {
    return transaction != nullptr && static_cast<cTransaction*>(transaction)->Finished();
}

bool DM_TransactionSucceeded(void* transaction) {
    return transaction != nullptr && static_cast<cTransaction*>(transaction)->Succeeded();
}

int64_t DM_TransactionContentLength(void* transaction) {
    return transaction != nullptr ? static_cast<cTransaction*>(transaction)->Length() : 0;
}

int64_t DM_TransactionBytesTransferred(void* transaction) {
    return transaction != nullptr ? static_cast<cTransaction*>(transaction)->Transferred() : 0;
}
