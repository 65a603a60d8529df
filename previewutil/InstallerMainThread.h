#pragma once

#include <functional>
#include <memory>
#include <thread>

typedef struct _GMainContext GMainContext;

namespace vx::preview {

// Runs work on the main thread for other threads, through the main thread's GLib main context, and lets
// them wait until it is done. Requests run in the order they were made, below the priority of the window's
// redraws, so the window keeps painting while another thread asks for one change after another.
class InstallerMainThread {
public:
    // `context` null means the default main context. The constructing thread counts as the main thread
    // until RecordCurrentThread says otherwise. The dispatcher is made and destroyed on the main thread, and
    // no other thread may be waiting in it when it goes.
    explicit InstallerMainThread(GMainContext* context = nullptr);
    ~InstallerMainThread();
    InstallerMainThread(const InstallerMainThread&) = delete;
    InstallerMainThread& operator=(const InstallerMainThread&) = delete;

    // Makes the calling thread the main thread; it must be the one that runs the context.
    void RecordCurrentThread();
    bool IsMainThread() const;
    GMainContext* Context() const { return mContext; }

    // Runs `task` on the main thread and returns when it has returned; on the main thread it runs at once.
    void PerformAndWait(const std::function<void()>& task);
    // Runs `task` on the main thread and returns once the task, or anything it started, has called the
    // `done` function it was given (a later answer of the event loop, such as an alert's). On the main
    // thread it may only be used with a task that calls `done` before returning.
    void PerformAndWaitUntilDone(const std::function<void(std::function<void()> done)>& task);

    struct State;

private:
    GMainContext* mContext;
    std::thread::id mMainThread;
    std::unique_ptr<State> mState;
};

} // namespace vx::preview
