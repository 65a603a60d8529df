#include "net/KJHTTPClient.h"

#include <cstring>

#include <sys/socket.h>

#include "framework/KJMessage2Standard.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessage2.h"
#include "net/KJURL.h"
#include "net/VXNetManager.h"
#include "net/VXNetSSL.h"
#include "shell/Win32RunTime.h"
#include "system/KJThread.h"
#include "system/KJThreadSafeAdd.h"

namespace {

const char* const kMethodNames[] = {nullptr, "OPTIONS", "GET",  "HEAD",   "POST",  "PUT",     "DELETE",
                                    "TRACE", "PATCH",   "LINK", "UNLINK", "MKCOL", "PROPFIND"};
constexpr int32_t kMethodCount = static_cast<int32_t>(sizeof(kMethodNames) / sizeof(kMethodNames[0]));
constexpr int32_t kDrainBytes = 1024;

// A line end or NUL in a request line or field would let outside text add header lines of its own.
bool HoldsLineBreakOrNul(const cKJString& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

cKJHTTPClient::cKJHTTPClient() : mFileSuffix(".tmp"), mNameLookup(new cKJNameLookup()) {
    mNameLookup->AddRef();
    mNameLookup->Init();
}

cKJHTTPClient::~cKJHTTPClient() {
    Shutdown();
    SetNotificationTarget2(nullptr);
    mNameLookup->Shutdown();
    mNameLookup->Release();
    for (Job& job : mJobs) {
        if (job.request)
            job.request->Release();
        if (job.response)
            job.response->Release();
    }
    mJobs.clear();
}

bool cKJHTTPClient::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID || !out)
        return false;
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

uint32_t cKJHTTPClient::AddRef() {
    return KJThreadSafeAdd(mRefCount, 1);
}

uint32_t cKJHTTPClient::Release() {
    // The worker's reference may be the other one; decide on the atomic result.
    const uint32_t count = KJThreadSafeAdd(mRefCount, -1);
    if (count == 0 || count == 0xFFFFFFFF) {
        delete this;
        return 0;
    }
    return count;
}

bool cKJHTTPClient::Init() {
    mInitialised = true;
    return true;
}

bool cKJHTTPClient::Shutdown() {
    if (!mInitialised)
        return true;
    cKJLock lock(mLock);
    if (mWorker && mWorker->running) {
        // Shutting the descriptor down wakes a worker that waits on it; the worker alone closes it. The host
        // call touches nothing of the socket object, which the worker uses meanwhile (its descriptor
        // changes only under this lock).
        cIVXNetStreamSocket* socket = mWorker->socket;
        CancelAllJobs();
        const uint32_t descriptor = socket ? socket->AsNetSocket()->GetSocket() : cIVXNetSocket::kNoSocket;
        if (descriptor != cIVXNetSocket::kNoSocket)
            shutdown(static_cast<int>(descriptor), SHUT_RDWR);
    }
    mInitialised = false;
    return true;
}

void cKJHTTPClient::SetNotificationTarget2(cIVXMessageTarget2* target) {
    if (target)
        target->AddRef();
    cIVXMessageTarget2* old = nullptr;
    {
        cKJLock lock(mLock);
        old = mTarget;
        mTarget = target;
    }
    if (old)
        old->Release();
}

void cKJHTTPClient::SetFileDirectory(const cIVXString& path) {
    mFileDirectory.Copy(path);
    if (!mFileDirectory.empty() && mFileDirectory.back() != '\\' && mFileDirectory.back() != '/')
        mFileDirectory += '\\';
}

uint32_t cKJHTTPClient::AddNewJob(HTTPMessage* request, void* userData) {
    if (!request || request->mMethod.empty() || request->mURL.empty())
        return 0;
    const Method method = StringToMethod(request->mMethod);
    if (!request->mHeaderText.empty() && request->mHeaderFields.empty()) {
        request->ParseHeader(request->mHeaderText);
        request->mHeaderText.clear();
    }
    // A request line parsed as a field goes; the client writes its own.
    if (method != kMethodNone && method != kMethodOptions && !request->mHeaderFields.empty() &&
        request->mHeaderFields.front().second.empty())
        request->mHeaderFields.erase(request->mHeaderFields.begin());
    request->AddRef();
    Job job;
    job.request = request;
    job.userData = userData;
    uint32_t id = 0;
    {
        cKJLock lock(mLock);
        id = ++mLastJobId;
        job.id = id;
        mJobs.push_back(job);
        CreateWorkerThreadIfNeeded();
    }
    // After the lock is left, so that the woken worker does not wait for it at once.
    mQueuedCount.fetch_add(1);
    mJobQueued.notify_all();
    return id;
}

uint32_t cKJHTTPClient::AddNewJob(Method method, const cIVXString& url, const cIVXString* body,
                                  bool bodyInFile, const cIVXString* const* fields, uint32_t fieldCount,
                                  void* userData) {
    if (method == kMethodPatch || method == kMethodLink || method == kMethodUnlink)
        return 0;
    const char* name = MethodToString(method);
    if (!name)
        return 0;
    auto* request = new HTTPMessage();
    request->AddRef();
    request->mMethod = name;
    request->mURL.Copy(url);
    if (method == kMethodPut) {
        if (!body) {
            request->Release();
            return 0;
        }
        request->mBody.Copy(*body);
        request->mBodyInFile = bodyInFile;
    }
    for (uint32_t i = 0; fields && i < fieldCount; ++i) {
        if (fields[2 * i] && fields[2 * i + 1])
            request->mHeaderFields.emplace_back(cKJString(*fields[2 * i]), cKJString(*fields[2 * i + 1]));
    }
    const uint32_t id = AddNewJob(request, userData);
    request->Release();
    return id;
}

bool cKJHTTPClient::GetJob(uint32_t id, Job& job) {
    cKJLock lock(mLock);
    Job* found = nullptr;
    if (!GetJob(id, found))
        return false;
    job = *found;
    return true;
}

bool cKJHTTPClient::GetJob(uint32_t id, Job*& job) {
    job = nullptr;
    for (Job& queued : mJobs) {
        if (queued.id == id) {
            job = &queued;
            return true;
        }
    }
    if (mWorker && mWorker->currentJob && mWorker->currentJob->id == id) {
        job = mWorker->currentJob;
        return true;
    }
    return false;
}

bool cKJHTTPClient::CancelCurrentJob() {
    cKJLock lock(mLock);
    if (mWorker) {
        mWorker->cancel = true;
        mWorker->stop = true;
        // The old worker ends by itself once it has let its job go (at once when it waits for one).
        mWorker = nullptr;
        mJobQueued.notify_all();
        if (!mJobs.empty())
            CreateWorkerThreadIfNeeded();
    }
    return true;
}

bool cKJHTTPClient::CancelAllJobs() {
    cKJLock lock(mLock);
    // The queue goes first, so that the cancel starts no worker for it (which would wait for a job that
    // never comes, holding the client).
    for (Job& job : mJobs) {
        if (job.request)
            job.request->Release();
        if (job.response)
            job.response->Release();
    }
    mJobs.clear();
    CancelCurrentJob();
    return true;
}

const char* cKJHTTPClient::MethodToString(int32_t method) {
    if (method < 1 || method >= kMethodCount)
        return nullptr;
    return kMethodNames[method];
}

cKJHTTPClient::Method cKJHTTPClient::StringToMethod(const char* text, uint32_t length) {
    if (!text)
        return kMethodNone;
    for (int32_t method = 1; method < kMethodCount; ++method) {
        if (std::strncmp(text, kMethodNames[method], length) == 0)
            return static_cast<Method>(method);
    }
    return kMethodNone;
}

cKJHTTPClient::Method cKJHTTPClient::StringToMethod(const cIVXString& text) {
    return StringToMethod(text.ToChar(), 0xFFFFFFFF);
}

cKJHTTPClient::Protocol cKJHTTPClient::GetProtocolFromURL(const cKJURL& url) {
    const cKJURL::URLType type = url.GetURLType();
    if (type == cKJURL::kTypeHTTPS || (type != cKJURL::kTypeHTTP && url.GetPort() == 443))
        return kProtocolTLS;
    return kProtocolPlain;
}

bool cKJHTTPClient::BuildHeaderFromHeaderArray(HTTPMessage* request) {
    cKJURL url(request->mURL);
    const Method method = StringToMethod(request->mMethod);
    if (method == kMethodNone || url.GetServer().empty())
        return false;
    cKJString target = url.GetAbsolutePath().empty() ? cKJString("/") : url.GetAbsolutePath();
    target += url.GetParameters();
    target += url.GetQuery();
    target += url.GetFragment();
    if (HoldsLineBreakOrNul(target) || HoldsLineBreakOrNul(request->mMethod))
        return false;
    bool hasHost = false;
    for (const HTTPMessage::HeaderField& field : request->mHeaderFields) {
        if (HoldsLineBreakOrNul(field.first) || HoldsLineBreakOrNul(field.second))
            return false;
        hasHost = hasHost || stricmp(field.first.ToChar(), "Host") == 0;
    }
    if (!hasHost)
        request->mHeaderFields.emplace_back(cKJString("Host"), url.GetServer());
    cKJString header = request->mMethod;
    if (method == kMethodOptions) {
        header += " *";
    } else {
        header += ' ';
        header += target;
    }
    header += " HTTP/1.1\r\n";
    for (const HTTPMessage::HeaderField& field : request->mHeaderFields) {
        header += field.first;
        header += ": ";
        header += field.second;
        header += "\r\n";
    }
    header += "\r\n";
    request->mHeaderText = std::move(header);
    return true;
}

bool cKJHTTPClient::AllocateSocket(const cKJURL& url, cIVXNetStreamSocket*& socket) {
    socket = nullptr;
    if (url.GetURLType() == cKJURL::kTypeHTTPS) {
        cKJSysServPtr<cIVXNetSSLManager, cIVXNetSSLManager::kIIDLookUp, cIVXNetSSLManager::kServiceID>
            manager;
        if (!manager)
            return false;
        cIVXNetStreamSSLSocket* secure = manager->CreateNetStreamSSLSocket();
        if (!secure)
            return false;
        if (!secure->Init()) {
            secure->Release();
            return false;
        }
        socket = secure->AsIVXNetStreamSocket();
        return true;
    }
    cKJSysServPtr<cIVXNetManager, cIVXNetManager::kIID, cIVXNetManager::kServiceID> manager;
    if (!manager)
        return false;
    cIVXNetSocket* plain = manager->CreateSocket(cIVXNetManager::SocketType::kStream);
    if (!plain)
        return false;
    void* stream = nullptr;
    const bool found = plain->QueryInterface(cIVXNetStreamSocket::kIID, &stream);
    plain->Release();
    if (!found)
        return false;
    socket = static_cast<cIVXNetStreamSocket*>(stream);
    socket->AsNetSocket()->Init();
    return true;
}

void cKJHTTPClient::CloseSocket(cIVXNetStreamSocket* socket) {
    if (!socket || !socket->AsNetSocket()->IsSocketCreated())
        return;
    socket->ShutDownSocket(cIVXNetSocket::kShutSend);
    char buffer[kDrainBytes];
    int32_t count = 1;
    while (count > 0 && socket->IsSocketConnected() && socket->AsNetSocket()->IsWaitingDataAvailable(0)) {
        count = sizeof buffer;
        if (!socket->Read(buffer, count))
            break;
    }
    socket->CloseSocket();
}

void cKJHTTPClient::FreeSocket(cIVXNetStreamSocket* socket) {
    if (!socket)
        return;
    CloseSocket(socket);
    socket->AsNetSocket()->Shutdown();
    socket->Release();
}

bool cKJHTTPClient::CreateWorkerThreadIfNeeded() {
    cKJLock lock(mLock);
    if (!mWorker) {
        mWorker = new WorkerThreadInfo();
        mWorker->client = this;
    }
    mWorker->stop = false;
    if (!mWorker->running) {
        mWorker->running = true;
        AddRef();
        mWorker->thread = new cKJThread();
        if (!mWorker->thread->Begin(&StaticWorkerThreadFunction, mWorker)) {
            mWorker->thread->Release();
            delete mWorker;
            mWorker = nullptr;
            Release();
            return false;
        }
    }
    return true;
}

void cKJHTTPClient::SendNotification(uint32_t type, void* pointer, Job* job) {
    cIVXMessageTarget2* target = nullptr;
    {
        cKJLock lock(mLock);
        target = mTarget;
        if (target)
            target->AddRef();
    }
    if (!target)
        return;
    AddRef();
    auto* message = new cKJMessage2Standard();
    message->AddRef();
    message->SetType(type);
    message->SetVoid1(this);
    message->SetVoid2(pointer);
    message->SetVoid3(job);
    target->DoMessage(message);
    message->Release();
    target->Release();
    Release();
}
