// One job of the HTTP client's worker: connecting, sending, deciding the body and the result.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "net/KJHTTPClient.h"
#include "net/KJSocketError.h"
#include "net/KJURL.h"
#include "net/VXNetSSL.h"
#include "net/VXNetSocket.h"
#include "net/internal/KJHTTPWorker.h"
#include "shell/Win32RunTime.h"
#include "shell/Win32Winsock.h"

namespace {

constexpr uint32_t kReceiveBufferSize = 131072;
constexpr uint32_t kSendBufferSize = 32768;
constexpr uint32_t kMaxRedirects = 5;
constexpr uint16_t kPlainPort = 80;
constexpr uint16_t kTLSPort = 443;

bool IsSuccess(int32_t status) {
    return status >= 200 && status <= 299;
}

// Control characters and spaces have no place in a URL; such a "Location" is not followed.
bool IsPlainLocation(const cKJString& location) {
    return !location.empty() && std::none_of(location.begin(), location.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

// The port a URL reaches: the one it names, or its scheme's.
uint32_t ReachedPort(const cKJURL& url) {
    if (url.GetPort() != 0)
        return url.GetPort();
    return url.GetURLType() == cKJURL::kTypeHTTPS ? kTLSPort : kPlainPort;
}

// Same scheme, same host (without regard to case) and same port.
bool SameServer(const cKJURL& from, const cKJURL& to) {
    return from.GetURLType() == to.GetURLType() &&
           stricmp(from.GetServer().ToChar(), to.GetServer().ToChar()) == 0 &&
           ReachedPort(from) == ReachedPort(to);
}

// Digits only and within a signed 32-bit count.
bool ParseContentLength(const cKJString& text, uint32_t& length) {
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0x7FFFFFFE)
        return false;
    length = static_cast<uint32_t>(value);
    return true;
}

// Tries sizes from `start` down by halves, not below the current size, until one is taken.
template <typename Get, typename Set> void RaiseBuffer(uint32_t start, Get get, Set set) {
    uint32_t current = 0;
    if (!get(current))
        current = start;
    for (uint32_t size = start; size >= current && size > 0; size /= 2) {
        if (set(size))
            break;
    }
}

// Whether the kernel sizes TCP buffers by itself: its "moderate receive buffer" switch is on and the
// send buffer's maximum lies above the size asked for.
bool HostTunesBuffers() {
    static const bool sTunes = [] {
        int moderate = 0;
        unsigned minimum = 0;
        unsigned initial = 0;
        unsigned maximum = 0;
        FILE* file = std::fopen("/proc/sys/net/ipv4/tcp_moderate_rcvbuf", "r");
        const bool readModerate = file && std::fscanf(file, "%d", &moderate) == 1;
        if (file)
            std::fclose(file);
        file = std::fopen("/proc/sys/net/ipv4/tcp_wmem", "r");
        const bool readSend = file && std::fscanf(file, "%u %u %u", &minimum, &initial, &maximum) == 3;
        if (file)
            std::fclose(file);
        return readModerate && moderate != 0 && readSend && maximum >= kSendBufferSize;
    }();
    return sTunes;
}

} // namespace

cKJHTTPWorker::Outcome cKJHTTPWorker::Execute() {
    HTTPMessage* request = mJob.request;
    cKJURL url;
    cKJString text(request->mURL);
    // A URL that does not parse or names no server can't be sent anywhere.
    if (!url.ParseURL(text) || url.GetServer().empty()) {
        mJob.state = cKJHTTPClient::kJobBadRequest;
        return Outcome::kFailed;
    }
    const cKJString host = url.GetServer();
    const uint32_t port = url.GetPort();
    const int32_t protocol = cKJHTTPClient::GetProtocolFromURL(url);
    if (request->mHeaderText.empty() && !mClient->BuildHeaderFromHeaderArray(request)) {
        mJob.state = cKJHTTPClient::kJobBadRequest;
        return Outcome::kFailed;
    }
    mMethod = cKJHTTPClient::StringToMethod(request->mMethod);

    cIVXNetStreamSocket* socket = mInfo->socket;
    const bool reuse = mKeepAlive && mHaveHost && socket && socket->AsNetSocket()->IsSocketCreated() &&
                       socket->IsSocketConnected() && mInfo->socketProtocol == protocol && port == mPort &&
                       stricmp(host.ToChar(), mHost.ToChar()) == 0;
    if (!reuse) {
        const Outcome connected = Connect(url, host, port, protocol);
        if (connected != Outcome::kFinished)
            return connected;
    }

    const Outcome sent = Send();
    if (sent != Outcome::kFinished)
        return sent;
    if (Stopping())
        return Outcome::kFailed;

    auto* response = new HTTPMessage();
    response->AddRef();
    response->mHeaderText = std::move(mReceived);
    mReceived.clear();
    mJob.response = response;
    const int32_t status = ReadMessageHeader(response);
    if (status == 0)
        return FailOrRetry();

    int32_t major = 0;
    int32_t minor = 0;
    response->GetHTTPVersionOfMessage(major, minor);
    mKeepAlive = major > 1 || (major == 1 && minor >= 1);

    cKJString value;
    uint32_t length = 0;
    const bool hasLength = response->GetMessageHeaderEntryCopy(HTTPMessage::kFieldContentLength, &value);
    if (hasLength && !ParseContentLength(value, length)) {
        mNoRetry = true;
        mJob.state = cKJHTTPClient::kJobConnectionFailed;
        return Outcome::kFailed;
    }
    const bool chunked = response->GetMessageHeaderEntryCopy(HTTPMessage::kFieldTransferEncoding, &value) &&
                         value == "chunked";
    // A server that says it closes is not asked again on this connection.
    const bool hasConnection = response->GetMessageHeaderEntryCopy(HTTPMessage::kFieldConnection, &value);
    const bool closes = hasConnection && value.compare(0, 5, "close") == 0;
    if (closes)
        mCloseAfterResponse = true;
    // Only a reply without a length and without chunks runs to the close; a stated length of 0 is a body
    // of 0 bytes, and 204 has none.
    if (!hasLength && !chunked && (!hasConnection || closes) &&
        (mMethod == cKJHTTPClient::kMethodGet || mMethod == cKJHTTPClient::kMethodPost) &&
        IsSuccess(status) && status != 204)
        length = kUntilClose;
    // What came after the header of a reply without a body is not its body.
    if (length == 0 && !chunked)
        response->mBody.clear();
    if ((length != 0 || chunked) && !ReadMessage(response, length, chunked)) {
        if (mNoRetry) {
            if (mJob.state == cKJHTTPClient::kJobPending)
                mJob.state = cKJHTTPClient::kJobConnectionFailed;
            return Outcome::kFailed;
        }
        return FailOrRetry();
    }
    if (length == kUntilClose)
        mCloseAfterResponse = true;
    if (Stopping())
        return Outcome::kFailed;
    return DoJobFinalization(mMethod, status);
}

cKJHTTPWorker::Outcome cKJHTTPWorker::Connect(const cKJURL& url, const cKJString& host, uint32_t port,
                                              int32_t protocol) {
    CloseConnection();
    if (!mInfo->socket || mInfo->socketProtocol != protocol) {
        cIVXNetStreamSocket* old = nullptr;
        {
            cKJLock lock(mClient->mLock);
            old = mInfo->socket;
            mInfo->socket = nullptr;
        }
        mClient->FreeSocket(old);
        if (mSecure) {
            mSecure->Release();
            mSecure = nullptr;
        }
        cIVXNetStreamSocket* socket = nullptr;
        if (!mClient->AllocateSocket(url, socket)) {
            mJob.state = cKJHTTPClient::kJobNoSocket;
            return Outcome::kFailed;
        }
        void* secure = nullptr;
        if (socket->QueryInterface(cIVXNetStreamSSLSocket::kIID, &secure))
            mSecure = static_cast<cIVXNetStreamSSLSocket*>(secure);
        cKJLock lock(mClient->mLock);
        mInfo->socket = socket;
        mInfo->socketProtocol = protocol;
    }

    if (cKJSocketAddress::IsAddressNumeric(host.ToChar())) {
        mPeer.SetNetworkAddress(host.ToChar());
    } else {
        uint32_t address = 0;
        const Outcome found = LookUp(host, address);
        if (found != Outcome::kFinished)
            return found;
        mPeer.SetNetworkAddress(address);
    }
    mHost = host;
    mPort = port;
    mHaveHost = true;
    mPeer.SetAddressPort(static_cast<uint16_t>(
        port != 0 ? port : (protocol == cKJHTTPClient::kProtocolTLS ? kTLSPort : kPlainPort)));
    if (mSecure)
        mSecure->SetPeerDNSName(host.ToChar());

    cIVXNetStreamSocket* socket = mInfo->socket;
    cIVXNetSocket* base = socket->AsNetSocket();
    bool created = false;
    {
        cKJLock lock(mClient->mLock);
        created = base->CreateSocket();
    }
    if (!created) {
        mJob.state = cKJHTTPClient::kJobConnectFailed;
        return Outcome::kFailed;
    }
    // The host's kernel grows a connection's buffers as the traffic needs (tcp_rmem and tcp_wmem, far
    // beyond these sizes), and a size set here would fix them instead: a 32 KiB send buffer holds a large
    // upload to the pace of the peer's reads. The sizes are only raised where the kernel does not tune.
    if (!HostTunesBuffers()) {
        RaiseBuffer(
            kReceiveBufferSize, [&](uint32_t& size) { return base->GetReceiveBufferOption(size); },
            [&](uint32_t size) { return base->SetReceiveBufferOption(size); });
        RaiseBuffer(
            kSendBufferSize, [&](uint32_t& size) { return base->GetSendBufferOption(size); },
            [&](uint32_t size) { return base->SetSendBufferOption(size); });
    }
    // A request or reply is one write each way: held back for the acknowledgement of an earlier small
    // write, it would wait for the peer's delayed acknowledgement (tens of milliseconds on loopback).
    const int descriptor = static_cast<int>(base->GetSocket());
    const int noDelay = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    // Nothing blocks past the job's time limit: the descriptor does not block, the connect (and a TLS
    // handshake) gets what is left of the limit, and every later wait at most that.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        mJob.state = cKJHTTPClient::kJobConnectFailed;
        return Outcome::kFailed;
    }
    bool connected = false;
    if (!base->BindSocket(cKJINetSocketAddress(0, 0))) {
        mJob.state = cKJHTTPClient::kJobConnectFailed;
        return Outcome::kFailed;
    }
    mPeer.SetName(host.ToChar());
    if (TimedOut()) {
        mJob.state = cKJHTTPClient::kJobTimedOut;
        return Outcome::kFailed;
    }
    socket->Connect(mPeer, connected, std::max<uint32_t>(TimeLeft(), 1));
    if (!connected) {
        // The socket's own wait ends with what was left of the limit, a moment before the job's.
        static const int32_t kTimedOutValue = cKJSocketError(WSAETIMEDOUT).GetErrorValue();
        const bool outOfTime = TimedOut() || base->GetLastError() == kTimedOutValue;
        mJob.state = outOfTime ? cKJHTTPClient::kJobTimedOut : cKJHTTPClient::kJobConnectFailed;
        return Outcome::kFailed;
    }
    return Outcome::kFinished;
}

cKJHTTPWorker::Outcome cKJHTTPWorker::Send() {
    const HTTPMessage* request = mJob.request;
    cIVXNetStreamSocket* socket = mInfo->socket;
    const size_t headerSize = request->mHeaderText.size();
    // A body in a file is read a piece at a time while it is sent, so that a large upload neither sits in
    // memory whole nor goes out in one write that shows no progress and no cancel until its end.
    std::ifstream file;
    uint64_t fileLeft = 0;
    if (request->mBodyInFile) {
        std::error_code error;
        const std::string path(request->mBody.ToChar());
        const auto size = std::filesystem::file_size(path, error);
        file.open(path, std::ios::binary);
        if (error || !file) {
            mJob.state = cKJHTTPClient::kJobBadRequest;
            return Outcome::kFailed;
        }
        fileLeft = size;
    }
    const size_t total = headerSize + (request->mBodyInFile ? fileLeft : request->mBody.size());
    // Header and body (or the body's first piece) go out in one write (one TLS record run, no lone
    // header segment).
    std::string wire;
    wire.append(request->mHeaderText);
    if (!request->mBodyInFile)
        wire.append(request->mBody);
    size_t offset = 0;
    mBodyBytesSent = 0;
    mJob.bodyBytesSent = 0;
    mReceived.clear();
    size_t done = 0;
    while (done < total && !Stopping()) {
        if (TimedOut()) {
            mJob.state = cKJHTTPClient::kJobTimedOut;
            return Outcome::kFailed;
        }
        if (fileLeft > 0 && wire.size() - offset < kFilePiece) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(fileLeft, kFilePiece));
            wire.erase(0, offset);
            offset = 0;
            const size_t before = wire.size();
            wire.resize(before + piece);
            if (!file.read(wire.data() + before, static_cast<std::streamsize>(piece))) {
                // The file shrank or could not be read: the announced length can't be kept.
                mJob.state = cKJHTTPClient::kJobBadRequest;
                return Outcome::kFailed;
            }
            fileLeft -= piece;
        }
        // A socket that takes nothing may have been answered or closed already: that shows as data. The
        // first write goes without a wait: an idle connection has room, and a write takes only what fits.
        if (done == 0 || socket->AsNetSocket()->IsWritable(WaitSlice()) || !socket->IsSocketConnected()) {
            const char* bytes = wire.data() + offset;
            const size_t limit = request->mBodyInFile ? kFilePiece : size_t(0x7FFFFFFF);
            int32_t count = static_cast<int32_t>(std::min(wire.size() - offset, limit));
            if (!socket->Write(bytes, count))
                return FailOrRetry();
            if (count > 0) {
                Trace("sent", count);
                done += static_cast<size_t>(count);
                offset += static_cast<size_t>(count);
                if (done > headerSize)
                    mBodyBytesSent = static_cast<int32_t>(done - headerSize);
                // The body bytes written so far travel with the progress record and GetJob's copy.
                mJob.bodyBytesSent = mBodyBytesSent;
                DoJobUpdate(done, total, mLastSendPercent);
            }
        }
        // After the last byte the header read takes over; a look for early data would cost a wait more.
        // Over TLS the descriptor also shows what is not the reply (TLS 1.3 sends its session tickets after
        // the handshake): an early answer there shows when a write fails or when the header is read.
        if (!mSecure && done < total && socket->AsNetSocket()->IsWaitingDataAvailable(0)) {
            char buffer[kReadSize];
            int32_t received = sizeof buffer;
            if (!socket->Read(buffer, received))
                return FailOrRetry();
            Trace("received", received);
            mReceived.append(buffer, static_cast<size_t>(received));
        }
    }
    return Outcome::kFinished;
}

cKJHTTPWorker::Outcome cKJHTTPWorker::DoJobFinalization(int32_t method, int32_t status) {
    using Client = cKJHTTPClient;
    const bool redirects =
        method == Client::kMethodGet || method == Client::kMethodHead || method == Client::kMethodPost;
    const bool unauthorizedKnown = redirects || method == Client::kMethodPut;
    if (IsSuccess(status)) {
        mJob.state = Client::kJobSucceeded;
        return Outcome::kFinished;
    }
    if (status == 401 && unauthorizedKnown) {
        mJob.state = Client::kJobUnauthorized;
        return Outcome::kFinished;
    }
    mJob.state = Client::kJobHTTPError;
    if (!redirects || status < 300 || status > 303)
        return Outcome::kFinished;

    HTTPMessage* request = mJob.request;
    cKJString location;
    if (!request || request->mRedirectCount >= kMaxRedirects ||
        !mJob.response->GetMessageHeaderEntryCopy(HTTPMessage::kFieldLocation, &location) ||
        !IsPlainLocation(location))
        return Outcome::kFinished;
    if (cKJURL::IsURLRelative(location)) {
        cKJURL resolved;
        resolved.ChangeURL(location, &request->mURL);
        location = resolved.GetFullURL();
    }
    const cKJURL from(request->mURL);
    const cKJURL to(location);
    // A secure request stays secure, and a body (the login's password) goes to no other server.
    if (to.GetServer().empty() ||
        (from.GetURLType() == cKJURL::kTypeHTTPS && to.GetURLType() != cKJURL::kTypeHTTPS))
        return Outcome::kFinished;
    if (!request->mBody.empty() &&
        (stricmp(from.GetServer().ToChar(), to.GetServer().ToChar()) != 0 || from.GetPort() != to.GetPort()))
        return Outcome::kFinished;

    if (request->mRedirectCount == 0)
        request->mInitialURL = request->mURL;
    ++request->mRedirectCount;
    request->mURL = location;
    request->mHeaderText.clear();
    for (HTTPMessage::HeaderField& field : request->mHeaderFields) {
        if (stricmp(field.first.ToChar(), "Host") == 0)
            field.second = to.GetServer();
    }
    // Credentials are the first server's: another scheme, host or port does not get them.
    if (!SameServer(from, to)) {
        std::erase_if(request->mHeaderFields, [](const HTTPMessage::HeaderField& field) {
            return stricmp(field.first.ToChar(), "Authorization") == 0 ||
                   stricmp(field.first.ToChar(), "Cookie") == 0;
        });
    }
    mJob.response->Release();
    mJob.response = nullptr;
    ++mJob.attempts;
    mJob.percent = 0;
    mJob.state = Client::kJobPending;
    Requeue();
    ForgetConnection();
    return Outcome::kRequeued;
}

void cKJHTTPWorker::DoJobCompletion() {
    HTTPMessage* request = mJob.request;
    HTTPMessage* response = mJob.response;
    if (request && response) {
        response->mMethod = request->mMethod;
        response->mURL = request->mURL;
        response->mInitialURL = request->mInitialURL;
        response->mRedirectCount = request->mRedirectCount;
    }
    if (mMethod == cKJHTTPClient::kMethodGet)
        mJob.bodyBytesReceived = mBodyBytesReceived;
    else if (mMethod == cKJHTTPClient::kMethodPost || mMethod == cKJHTTPClient::kMethodPut)
        mJob.bodyBytesSent = mBodyBytesSent;
    mJob.percent = 100;
    mClient->SendNotification(
        kMsgHTTPJobComplete, reinterpret_cast<void*>(static_cast<uintptr_t>(mJob.state == 0 ? 1 : 0)), &mJob);
    if (request)
        request->Release();
    if (response)
        response->Release();
    mJob.request = nullptr;
    mJob.response = nullptr;
}

void cKJHTTPWorker::DoJobUpdate(uint64_t done, uint64_t total, uint32_t& lastPercent) {
    if (total <= 2048)
        return;
    if (total == kUntilClose)
        total = 0;
    // In 64 bits: bytes × 100 passes 32 bits above 42,949,672 bytes.
    const uint32_t percent =
        total == 0 ? 50 : static_cast<uint32_t>(std::min<uint64_t>(done * 100 / total, 100));
    if (percent != mJob.percent) {
        mJob.percent = percent;
        Publish();
    }
    if (percent - lastPercent < 10)
        return;
    uint32_t record[3] = {static_cast<uint32_t>(done), static_cast<uint32_t>(total), percent};
    lastPercent = percent;
    mClient->SendNotification(kMsgHTTPJobProgress, record, &mJob);
}
