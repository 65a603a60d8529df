// Reading a reply on the HTTP client's worker: the header, then a body of known length, in chunks or up
// to the server's close, kept in memory or, above 16 KiB, in a file.

#include <algorithm>

#include "net/KJHTTPClient.h"
#include "net/KJSocketError.h"
#include "net/VXNetSSL.h"
#include "net/VXNetSocket.h"
#include "net/internal/KJHTTPWorker.h"
#include "shell/Win32Winsock.h"

namespace {

// Eight hexadecimal digits fill 32 bits, so a size that passes fits the uint32_t cast in
// ReadChunked. Leading zeros count as digits too.
constexpr size_t kMaxChunkSizeDigits = 8;

// The -1 also marks where a chunk size stops, such as at the ';' of an extension or the '\r' of
// the line end.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Meaningful right after a failed read, as it judges the state or error that read left behind.
bool cKJHTTPWorker::PeerClosedInOrder() {
    if (mSecure)
        return mSecure->GetSSLState() == cIVXNetStreamSSLSocket::kSSLFailedAfterClose;
    static const int32_t kClosedValue = cKJSocketError(WSAENOTCONN).GetErrorValue();
    return mInfo->socket->AsNetSocket()->GetLastError() == kClosedValue;
}

// On entry `count` is the room in `buffer`, on return the bytes stored, set to 0 when the wait or
// the read fails. After kNothing the callers check the deadline and the stop flags again before
// the next try.
cKJHTTPWorker::ReadResult cKJHTTPWorker::ReadSome(char* buffer, int32_t& count, bool wait) {
    cIVXNetStreamSocket* socket = mInfo->socket;
    // The descriptor does not block: a read that finds too little (a TLS record not complete yet) takes
    // nothing, and the caller waits again within the time limit. Over TLS the wait also ends at once for
    // decoded bytes that OpenSSL still holds.
    if (wait && !socket->AsNetSocket()->IsWaitingDataAvailable(WaitSlice())) {
        count = 0;
        return socket->IsSocketConnected() ? ReadResult::kNothing : ReadResult::kFailed;
    }
    bool read = false;
    if (mSecure) {
        read = socket->Read(buffer, count);
    } else {
        // A plain socket closes its descriptor when it reads the peer's close. That happens under the
        // client's lock, so Shutdown never shuts down a descriptor number the worker has just given back
        // (and the system may have handed to another file).
        cKJLock lock(mClient->mLock);
        read = socket->Read(buffer, count);
    }
    if (!read) {
        count = 0;
        return PeerClosedInOrder() ? ReadResult::kClosed : ReadResult::kFailed;
    }
    // A read that succeeds without bytes is not the peer's close, which shows up as a failed read.
    if (count <= 0)
        return ReadResult::kNothing;
    Trace("received", count);
    return ReadResult::kData;
}

// Returns the status code, or 0 on failure. Bytes read past the blank line belong to the body and
// are left in `mBody`, where ReadCounted and ReadChunked pick them up before they read the socket.
int32_t cKJHTTPWorker::ReadMessageHeader(HTTPMessage* response) {
    cKJString& text = response->mHeaderText;
    char buffer[kReadSize];
    size_t searched = 0;
    size_t end = text.find("\r\n\r\n");
    while (end == std::string::npos && !Stopping()) {
        if (TimedOut()) {
            mJob.state = cKJHTTPClient::kJobTimedOut;
            return 0;
        }
        // Catches a header still without its end; the check after the loop catches one whose end
        // came with the last read. mNoRetry keeps Retry from queueing the job again.
        if (text.size() > kMaxHeaderSize) {
            mNoRetry = true;
            mJob.state = cKJHTTPClient::kJobConnectionFailed;
            return 0;
        }
        int32_t count = sizeof buffer;
        const ReadResult result = ReadSome(buffer, count, true);
        if (result == ReadResult::kNothing)
            continue;
        if (result != ReadResult::kData)
            return 0;
        // The end mark may be split between two reads, so the search steps back three characters.
        // With 100 characters ending in "\r\n\r", it starts at 97 and finds the mark once "\n"
        // arrives.
        searched = text.size() > 3 ? text.size() - 3 : 0;
        text.append(buffer, static_cast<size_t>(count));
        end = text.find("\r\n\r\n", searched);
    }
    if (Stopping()) {
        // Clearing the flag uses the cancel up, so it does not hit the next job; the state set
        // below still stops FailOrRetry from retrying.
        mInfo->cancel = false;
        mJob.state = cKJHTTPClient::kJobCancelled;
        return 0;
    }
    // No limit but the time in the protocol; a header this long is no reply of our servers.
    if (end + 4 > kMaxHeaderSize) {
        mNoRetry = true;
        mJob.state = cKJHTTPClient::kJobConnectionFailed;
        return 0;
    }
    // Must come before the resize, which cuts these bytes off. With the mark at 200, the header
    // keeps 204 characters and the body starts at index 204.
    response->mBody.assign(text, end + 4, std::string::npos);
    text.resize(end + 4);
    response->ParseHeader(text);
    return response->GetMessageStatusCode();
}

bool cKJHTTPWorker::ReadMessage(HTTPMessage* response, uint32_t length, bool chunked) {
    bool read = chunked ? ReadChunked(response, length) : ReadCounted(response, length);
    // ReadCounted also returns true when a cancel or stop ended its loop early, so a short body is
    // caught here.
    if (read && Stopping()) {
        mInfo->cancel = false;
        mJob.state = cKJHTTPClient::kJobCancelled;
        read = false;
    }
    if (read && mBodyFile) {
        // If closing fails, mBodyFile is kept and DiscardBody below removes the file. After a good
        // close the file stays on disk, with its path in `mBody`.
        read = mBodyFile->Close();
        if (read)
            mBodyFile.reset();
    }
    if (!read) {
        DiscardBody(response);
        mBodyBytesReceived = 0;
    }
    return read;
}

bool cKJHTTPWorker::ReadCounted(HTTPMessage* response, uint32_t length) {
    cKJString arrived = std::move(response->mBody);
    response->mBody.clear();
    // With a length of 10 and 14 bytes arrived, 10 are kept and the loop below does not run.
    if (arrived.size() > length)
        arrived.resize(length);
    uint64_t bytes = 0;
    uint32_t lastPercent = 0;
    if (!AppendBody(response, arrived.data(), arrived.size()))
        return false;
    bytes = arrived.size();
    DoJobUpdate(bytes, length, lastPercent);
    char buffer[kReadSize];
    while (bytes < length && !Stopping()) {
        if (TimedOut()) {
            mJob.state = cKJHTTPClient::kJobTimedOut;
            return false;
        }
        // Asking for no more than is missing leaves whatever follows the body in the socket: with
        // 60 of 100 bytes here, at most 40 are requested.
        int32_t count = static_cast<int32_t>(std::min<uint64_t>(sizeof buffer, length - bytes));
        const ReadResult result = ReadSome(buffer, count, true);
        if (result == ReadResult::kNothing)
            continue;
        // Only an orderly close ends a body that runs to the close; a reset loses its end.
        if (result == ReadResult::kClosed && length == kUntilClose)
            break;
        if (result != ReadResult::kData)
            return false;
        if (!AppendBody(response, buffer, static_cast<size_t>(count)))
            return false;
        bytes += static_cast<uint64_t>(count);
        DoJobUpdate(bytes, length, lastPercent);
    }
    mBodyBytesReceived = static_cast<int32_t>(bytes);
    return true;
}

// Decodes as a state machine over `buffer`, which holds the bytes not decoded yet. Each phase
// consumes what it can and sets needMore when it cannot go on without another read.
// `contentLength` serves the progress report only; the zero-size chunk and its trailer end the
// body.
bool cKJHTTPWorker::ReadChunked(HTTPMessage* response, uint32_t contentLength) {
    enum class Phase { kSizeLine, kData, kDataEnd, kTrailer, kDone };
    cKJString buffer = std::move(response->mBody);
    response->mBody.clear();
    Phase phase = Phase::kSizeLine;
    uint64_t bytes = 0;
    uint32_t remaining = 0;
    uint32_t lastPercent = 0;
    char chunk[kReadSize];
    auto refuse = [&] {
        // Sizes and lines beyond every limit end the job at once.
        mNoRetry = true;
        mJob.state = cKJHTTPClient::kJobConnectionFailed;
        return false;
    };
    while (phase != Phase::kDone && !Stopping()) {
        if (TimedOut()) {
            mJob.state = cKJHTTPClient::kJobTimedOut;
            return false;
        }
        bool needMore = false;
        switch (phase) {
        case Phase::kSizeLine: {
            const size_t end = buffer.find("\r\n");
            if (end == std::string::npos) {
                if (buffer.size() > kMaxSizeLine)
                    return refuse();
                needMore = true;
                break;
            }
            if (end > kMaxSizeLine)
                return refuse();
            size_t digits = 0;
            uint64_t size = 0;
            // "1A;x" gives 1 * 16 + 10 = 26 and stops at ';'; the rest of the line is skipped.
            while (digits < end && HexValue(buffer[digits]) >= 0) {
                if (digits == kMaxChunkSizeDigits)
                    return refuse();
                size = size * 16 + static_cast<uint64_t>(HexValue(buffer[digits]));
                ++digits;
            }
            if (digits == 0)
                return false;
            if (size > kMaxBodyLength || bytes + size > kMaxBodyLength)
                return refuse();
            if (size == 0) {
                // The line's own line end begins the (empty) trailer.
                buffer.erase(0, end);
                phase = Phase::kTrailer;
            } else {
                buffer.erase(0, end + 2);
                remaining = static_cast<uint32_t>(size);
                phase = Phase::kData;
            }
            break;
        }
        case Phase::kData: {
            if (buffer.empty()) {
                needMore = true;
                break;
            }
            // A chunk may span reads: with 26 bytes remaining and 20 in the buffer, 20 are stored,
            // 6 remain and the phase stays kData.
            const size_t take = std::min<size_t>(remaining, buffer.size());
            if (!AppendBody(response, buffer.data(), take))
                return false;
            buffer.erase(0, take);
            remaining -= static_cast<uint32_t>(take);
            bytes += take;
            DoJobUpdate(bytes, contentLength, lastPercent);
            if (remaining == 0)
                phase = Phase::kDataEnd;
            break;
        }
        case Phase::kDataEnd:
            if (buffer.size() < 2) {
                needMore = true;
                break;
            }
            buffer.erase(0, 2);
            phase = Phase::kSizeLine;
            break;
        case Phase::kTrailer:
            if (buffer.find("\r\n\r\n") != std::string::npos) {
                phase = Phase::kDone;
                break;
            }
            if (buffer.size() > kMaxTrailer)
                return refuse();
            needMore = true;
            break;
        case Phase::kDone:
            break;
        }
        // Buffered bytes are worked through before the socket is read; waiting with the whole
        // reply already in hand could run into the time limit.
        if (!needMore)
            continue;
        int32_t count = sizeof chunk;
        const ReadResult result = ReadSome(chunk, count, true);
        if (result == ReadResult::kNothing)
            continue;
        if (result != ReadResult::kData)
            return false;
        buffer.append(chunk, static_cast<size_t>(count));
    }
    mBodyBytesReceived = static_cast<int32_t>(bytes);
    // A cancel or stop leaves the phase short of kDone, hence false; the flag stays set for RunJob
    // to turn into kJobCancelled.
    return phase == Phase::kDone;
}

// Gathers the body in memory until it exceeds kMaxMemoryBody, then moves all of it to a file;
// later calls write straight to that file. A body of exactly the limit stays in memory.
bool cKJHTTPWorker::AppendBody(HTTPMessage* response, const char* bytes, size_t count) {
    if (count == 0)
        return true;
    if (mBodyFile)
        return mBodyFile->Write(bytes, static_cast<uint32_t>(count));
    response->mBody.append(bytes, count);
    if (response->mBody.size() <= kMaxMemoryBody)
        return true;
    cKJString folder = mClient->mFileDirectory;
    if (folder.empty() && !cKJFile::GetTempDirectory(folder))
        return false;
    cKJString extension = HTTPMessage::BodyFileExtension(mJob.request->mURL);
    extension += mClient->mFileSuffix;
    cKJString path;
    if (!MakeUniqueFilePath(folder, extension, path))
        return false;
    mBodyFile = std::make_unique<cKJFile>(path);
    if (!mBodyFile->Open(cKJFile::kAccessWrite, cKJFile::kOpenAlways, cKJFile::kShareRead)) {
        mBodyFile.reset();
        // The response does not refer to the file yet, so DiscardBody would not remove it.
        cKJFile::Remove(path);
        return false;
    }
    // The bytes must be moved out before `mBody` takes the path. Path and flag are set before the
    // write, so that DiscardBody finds the file if the write fails.
    const cKJString body = std::move(response->mBody);
    response->mBody = path;
    response->mBodyInFile = true;
    return mBodyFile->Write(body.data(), static_cast<uint32_t>(body.size()));
}

void cKJHTTPWorker::DiscardBody(HTTPMessage* response) {
    if (mBodyFile) {
        mBodyFile->Close();
        mBodyFile.reset();
    }
    // `mBody` is the file's path here, so the removal has to come before the clear.
    if (response->mBodyInFile)
        cKJFile::Remove(response->mBody);
    response->mBodyInFile = false;
    response->mBody.clear();
}
