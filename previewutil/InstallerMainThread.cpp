#include "previewutil/InstallerMainThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <glib.h>

namespace vx::preview {

// What a waiting thread and the main thread share. Every hand-over goes through the mutex, so the data of
// a request is seen whole on the other side; GLib carries nothing but the pointer to this state, which is
// made on the main thread before any other thread can use it.
struct InstallerMainThread::State {
    struct Request {
        const std::function<void(std::function<void()>)>* task;
        bool done = false;
    };
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<Request*> queue;
    GSource* pending = nullptr; // The idle source that will run the queue; ours to release.
};

namespace {

using State = InstallerMainThread::State;

// Below GTK's redraw (G_PRIORITY_HIGH_IDLE + 20), so a steady stream of requests never starves the paint.
constexpr int kRequestPriority = G_PRIORITY_HIGH_IDLE + 30;

gboolean RunRequests(gpointer data) {
    auto& state = *static_cast<State*>(data);
    std::deque<State::Request*> requests;
    GSource* source = nullptr;
    {
        std::lock_guard lock(state.mutex);
        requests.swap(state.queue);
        source = state.pending;
        state.pending = nullptr;
    }
    // The context keeps its own reference while the source runs.
    g_source_unref(source);
    for (State::Request* request : requests) {
        (*request->task)([&state, request] {
            std::lock_guard lock(state.mutex);
            request->done = true;
            state.finished.notify_all();
        });
    }
    return G_SOURCE_REMOVE;
}

} // namespace

InstallerMainThread::InstallerMainThread(GMainContext* context)
    : mContext(context != nullptr ? context : g_main_context_default()),
      mMainThread(std::this_thread::get_id()), mState(std::make_unique<State>()) {
    g_main_context_ref(mContext);
}

InstallerMainThread::~InstallerMainThread() {
    // A source that has not run yet would find the state gone.
    if (mState->pending != nullptr) {
        g_source_destroy(mState->pending);
        g_source_unref(mState->pending);
    }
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
    if (state.pending == nullptr) {
        state.pending = g_idle_source_new();
        g_source_set_priority(state.pending, kRequestPriority);
        g_source_set_callback(state.pending, RunRequests, &state, nullptr);
        g_source_attach(state.pending, mContext);
    }
    state.finished.wait(lock, [&request] { return request.done; });
}

} // namespace vx::preview
