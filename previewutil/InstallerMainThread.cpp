#include "previewutil/InstallerMainThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <glib.h>

namespace vx::preview {

// What a waiting thread and the main thread share. Every hand-over goes through the mutex, so the data of
// a request is seen whole on the other side. The idle source owns a reference, so a source that runs after
// the dispatcher went away finds an empty queue instead of freed memory.
struct InstallerMainThread::State {
    struct Request {
        const std::function<void(std::function<void()>)>* task;
        bool done = false;
    };
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<Request*> queue;
    bool scheduled = false;
};

namespace {

using State = InstallerMainThread::State;

// Below GTK's redraw (G_PRIORITY_HIGH_IDLE + 20), so a steady stream of requests never starves the paint.
constexpr int kRequestPriority = G_PRIORITY_HIGH_IDLE + 30;

gboolean RunRequests(gpointer data) {
    auto& state = **static_cast<std::shared_ptr<State>*>(data);
    std::deque<State::Request*> requests;
    {
        std::lock_guard lock(state.mutex);
        requests.swap(state.queue);
        state.scheduled = false;
    }
    for (State::Request* request : requests) {
        (*request->task)([&state, request] {
            std::lock_guard lock(state.mutex);
            request->done = true;
            state.finished.notify_all();
        });
    }
    return G_SOURCE_REMOVE;
}

void ReleaseState(gpointer data) {
    delete static_cast<std::shared_ptr<State>*>(data);
}

} // namespace

InstallerMainThread::InstallerMainThread(GMainContext* context)
    : mContext(context != nullptr ? context : g_main_context_default()),
      mMainThread(std::this_thread::get_id()), mState(std::make_shared<State>()) {
    g_main_context_ref(mContext);
}

InstallerMainThread::~InstallerMainThread() {
    g_main_context_unref(mContext);
}

void InstallerMainThread::RecordCurrentThread() {
    mMainThread = std::this_thread::get_id();
}

bool InstallerMainThread::IsMainThread() const {
    return std::this_thread::get_id() == mMainThread;
}

void InstallerMainThread::PerformAndWait(const std::function<void()>& task) {
    if (IsMainThread()) {
        task();
        return;
    }
    PerformAndWaitUntilDone([&task](std::function<void()> done) {
        task();
        done();
    });
}

void InstallerMainThread::PerformAndWaitUntilDone(
    const std::function<void(std::function<void()> done)>& task) {
    State::Request request{&task};
    if (IsMainThread()) {
        task([&request] { request.done = true; });
        return;
    }
    State& state = *mState;
    std::unique_lock lock(state.mutex);
    state.queue.push_back(&request);
    if (!state.scheduled) {
        state.scheduled = true;
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, kRequestPriority);
        g_source_set_callback(source, RunRequests, new std::shared_ptr<State>(mState), ReleaseState);
        g_source_attach(source, mContext);
        g_source_unref(source);
    }
    state.finished.wait(lock, [&request] { return request.done; });
}

} // namespace vx::preview
