#pragma once

#include <atomic>
#include <string>
#include <thread>

// Watches one folder of the host file system with inotify on a thread of its own and calls a function
// after each batch of changes (files created, written, deleted or moved in or out, the folder itself
// removed or moved). The function runs on the watch thread.
//
// Start and Stop belong to one owner thread. Stop waits until the watch thread has left the function,
// so the function is never called after Stop returns. Stop called from the function itself only asks
// the thread to end.
class cVXInotifyWatch {
public:
    using Callback = void (*)(void* context);

    cVXInotifyWatch() = default;
    ~cVXInotifyWatch();
    cVXInotifyWatch(const cVXInotifyWatch&) = delete;
    cVXInotifyWatch& operator=(const cVXInotifyWatch&) = delete;

    // False when already running, when the folder cannot be watched or the thread cannot start.
    bool Start(const std::string& folder, Callback callback, void* context);
    void Stop();
    bool IsRunning() const { return mThread.joinable(); }

private:
    void Run();

    int mInotify = -1;
    int mWake = -1;
    Callback mCallback = nullptr;
    void* mContext = nullptr;
    std::thread mThread;
};
