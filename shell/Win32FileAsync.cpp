#include "shell/Win32FileAsync.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "shell/Win32Process.h"

namespace {

// Requests run one after the other on a thread of their own, as the File Manager ran the
// asynchronous calls of one volume in order.
class IOQueue {
public:
    void Push(MacPendingIO* request) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (!mStarted) {
                std::thread([this] { Run(); }).detach();
                mStarted = true;
            }
            mQueue.push_back(request);
        }
        mWake.notify_one();
    }

    // A request with a routine is held here for the rest of the process, since its thread's
    // pending list points at it.
    void Keep(MacPendingIO* request) {
        std::lock_guard<std::mutex> guard(mLock);
        mKept.emplace_back(request);
    }

private:
    void Run() {
        for (;;) {
            MacPendingIO* request = nullptr;
            {
                std::unique_lock<std::mutex> lock(mLock);
                mWake.wait(lock, [this] { return !mQueue.empty(); });
                request = mQueue.front();
                mQueue.pop_front();
            }
            Perform(request);
            MacPendingIO::OverlappedCompletionProc(request);
            request->file->CloseHandle();
            request->file = nullptr;
            if (!request->routine)
                delete request;
        }
    }

    static void Perform(MacPendingIO* request) {
        const int descriptor = request->file->Descriptor();
        char* bytes = static_cast<char*>(request->buffer);
        DWORD done = 0;
        int error = 0;
        while (done < request->requested) {
            const off_t offset = static_cast<off_t>(request->offset + done);
            const size_t left = request->requested - done;
            const ssize_t moved = request->kind == MacPendingIO::Kind::kRead
                                      ? pread(descriptor, bytes + done, left, offset)
                                      : pwrite(descriptor, bytes + done, left, offset);
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved < 0) {
                error = errno;
                break;
            }
            if (moved == 0)
                break;
            done += static_cast<DWORD>(moved);
        }
        request->actual = done;
        if (error)
            request->result = KRN::Win32ErrorFromErrno(error);
        else if (request->kind == MacPendingIO::Kind::kRead && done == 0 && request->requested > 0)
            request->result = ERROR_HANDLE_EOF;
        else
            request->result = ERROR_SUCCESS;
    }

    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<MacPendingIO*> mQueue;
    bool mStarted = false;
    std::vector<std::unique_ptr<MacPendingIO>> mKept;
};

// Never destroyed: the I/O thread may still wait on it while the process ends.
IOQueue& Queue() {
    static IOQueue* queue = new IOQueue;
    return *queue;
}

BOOL Start(HANDLE handle, MacPendingIO::Kind kind, void* buffer, DWORD size, LPOVERLAPPED overlapped,
           LPOVERLAPPED_COMPLETION_ROUTINE routine) {
    FileHANDLE* file = KRN::AsFileHandle(handle);
    if (!file || !file->IsOverlapped() || !overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* request = new MacPendingIO;
    request->kind = kind;
    request->file = file;
    file->AddRef();
    request->buffer = buffer;
    request->requested = size;
    request->offset = (static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset;
    request->overlapped = overlapped;
    request->routine = routine;
    overlapped->Internal = STATUS_PENDING;
    overlapped->InternalHigh = reinterpret_cast<ULONG_PTR>(request);
    if (routine) {
        if (ThreadHANDLE* thread = _FindThreadByMacID(1))
            thread->AddPendingIO(request);
        Queue().Keep(request);
    } else if (overlapped->hEvent) {
        ResetEvent(overlapped->hEvent);
        // The caller may close the event as soon as it sees the result in the record.
        overlapped->hEvent->AddRef();
        request->event = overlapped->hEvent;
    }
    // From here on the I/O thread owns a request without a routine and may already have freed it.
    Queue().Push(request);
    if (routine)
        return TRUE;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

} // namespace

void MacPendingIO::OverlappedCompletionProc(MacPendingIO* request) {
    OVERLAPPED* overlapped = request->overlapped;
    overlapped->InternalHigh = request->actual;
    // The caller may poll Internal and reuse the record as soon as it changes, so it is written
    // last, and nothing of the record is read after it.
    std::atomic_ref<ULONG_PTR>(overlapped->Internal).store(request->result, std::memory_order_release);
    if (request->event) {
        SetEvent(request->event);
        CloseHandle(request->event);
        request->event = nullptr;
    }
}

BOOL ReadFileEx(HANDLE file, LPVOID buffer, DWORD size, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE routine) {
    return Start(file, MacPendingIO::Kind::kRead, buffer, size, overlapped, routine);
}

BOOL WriteFileEx(HANDLE file, LPCVOID buffer, DWORD size, LPOVERLAPPED overlapped,
                 LPOVERLAPPED_COMPLETION_ROUTINE routine) {
    return Start(file, MacPendingIO::Kind::kWrite, const_cast<LPVOID>(buffer), size, overlapped, routine);
}
