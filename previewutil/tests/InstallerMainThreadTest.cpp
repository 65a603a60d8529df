#include "previewutil/InstallerMainThread.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

using vx::preview::InstallerMainThread;

namespace {

gboolean RunLater(gpointer data) {
    auto* later = static_cast<std::function<void()>*>(data);
    (*later)();
    delete later;
    return G_SOURCE_REMOVE;
}

} // namespace

// The installing thread's way to the window: each request runs on the main thread, in order, sees what the
// asking thread wrote before it asked, and the asking thread goes on only once the request (or the answer it
// waits for, as from an alert) is done.
TEST(InstallerMainThreadThreaded, RequestsRunOnTheMainThreadInOrderWhileTheCallerWaits) {
    GMainContext* context = g_main_context_new();
    {
        InstallerMainThread mainThread(context);
        mainThread.RecordCurrentThread();
        const std::thread::id mainID = std::this_thread::get_id();

        bool ranAtOnce = false;
        mainThread.PerformAndWait([&] { ranAtOnce = true; });
        EXPECT_TRUE(ranAtOnce) << "on the main thread a request runs at once";

        constexpr int kRequests = 300;
        std::vector<int> seen;
        bool allOnMain = true;
        int payload = -1;
        int answer = 0;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            for (int i = 0; i < kRequests; ++i) {
                payload = i;
                bool done = false;
                mainThread.PerformAndWait([&] {
                    seen.push_back(payload);
                    allOnMain = allOnMain && std::this_thread::get_id() == mainID;
                    done = true;
                });
                EXPECT_TRUE(done);
            }
            // Answered by a later turn of the main loop, not by the request itself.
            mainThread.PerformAndWaitUntilDone([&](std::function<void()> done) {
                auto* later = new std::function<void()>([&answer, done] {
                    answer = 42;
                    done();
                });
                GSource* source = g_idle_source_new();
                g_source_set_callback(source, RunLater, later, nullptr);
                g_source_attach(source, context);
                g_source_unref(source);
            });
            EXPECT_EQ(answer, 42);
            finished.store(true);
            g_main_context_wakeup(context);
        });
        while (!finished.load())
            g_main_context_iteration(context, TRUE);
        worker.join();

        ASSERT_EQ(seen.size(), static_cast<size_t>(kRequests));
        for (int i = 0; i < kRequests; ++i)
            EXPECT_EQ(seen[static_cast<size_t>(i)], i);
        EXPECT_TRUE(allOnMain);
    }
    g_main_context_unref(context);
}
