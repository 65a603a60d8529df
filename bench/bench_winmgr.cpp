// The window manager's deliveries against plain C++ forms of the same work: a sent message against a call
// through std::function, posted messages against a std::deque of std::function under a std::mutex, and the
// routing of a mouse move through a tree of 1010 windows in four levels against a front-to-back scan of the
// same rectangles.
#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

#include "shell/Win32Cursor.h"
#include "bench/VXBenchWinMgr.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinMgrBase.h"

namespace {

using vx::bench::cBenchWinMgr;

// Counts the messages it is given, as the peers' functions do.
class cCountingWin : public cVXWin {
public:
    // Holds only a raw pointer to the counter, so the counter must outlive the window. Many
    // windows can share one counter, and the 1010 of the tree all add to the same total.
    cCountingWin(cIVXWinMgr* manager, uint64_t* count)
        : cVXWin(manager, manager->GetKeyboard()), mCount(count) {}
    bool VXOnMouseMove(int32_t, int32_t, uint32_t) override {
        ++*mCount;
        return true;
    }
    uint64_t* mCount;
};

// Members are built in the order declared, so the framework exists before the manager is created
// and Init runs last, once all of them stand.
struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cBenchWinMgr> manager{new cBenchWinMgr()};
    uint64_t count = 0;
    Setup() { manager->Init(); }
    // The body runs before any member is destroyed, so the manager shuts down and loses this
    // reference while the framework is still alive. The cursors are reset only after that.
    ~Setup() {
        manager->Shutdown();
        manager = nullptr;
        KRN::ResetCursorsForTesting();
    }
};

void SendMessageToTarget(benchmark::State& state) {
    Setup setup;
    // Declared after setup, so this reference is released before the destructor of Setup shuts the
    // manager down.
    cKJAutoRefCount<cCountingWin> window(new cCountingWin(setup.manager, &setup.count));
    setup.manager->GetMainWindow()->ChildAdd(window);
    cVXMessage message{cIVXWin::kWinMsgMouseMove, 1, 2, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup.manager->SendMessageToTarget(window, message));
    }
    // The total comes from the window's own handler and not from the number of iterations, so a
    // message that never arrived would not be reported as work done.
    state.SetItemsProcessed(int64_t(setup.count));
}
BENCHMARK(SendMessageToTarget);

void StdFunctionCall(benchmark::State& state) {
    uint64_t count = 0;
    std::function<bool(cVXMessage&)> target = [&count](cVXMessage& message) {
        count += message.mType == cIVXWin::kWinMsgMouseMove;
        return true;
    };
    // Makes the compiler treat the function object as seen from outside, so that it cannot fold
    // the call below into the lambda's body.
    benchmark::DoNotOptimize(target);
    cVXMessage message{cIVXWin::kWinMsgMouseMove, 1, 2, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(target(message));
    }
    state.SetItemsProcessed(int64_t(count));
}
BENCHMARK(StdFunctionCall);

constexpr int kPostsPerPass = 64;

void PostAndProcess(benchmark::State& state) {
    Setup setup;
    cKJAutoRefCount<cCountingWin> window(new cCountingWin(setup.manager, &setup.count));
    setup.manager->GetMainWindow()->ChildAdd(window);
    const cVXMessage message{cIVXWin::kWinMsgMouseMove, 1, 2, 0};
    for (auto _ : state) {
        // One iteration queues 64 messages and then delivers them in a single pass, so the time
        // per iteration covers 64 items; the item rate is the figure to compare.
        for (int post = 0; post < kPostsPerPass; ++post) {
            setup.manager->PostMessageToTarget(window, message);
        }
        setup.manager->ProcessPostedMessages();
    }
    state.SetItemsProcessed(int64_t(setup.count));
}
BENCHMARK(PostAndProcess);

void DequeOfFunctionsUnderMutex(benchmark::State& state) {
    uint64_t count = 0;
    std::mutex lock;
    std::deque<std::function<void()>> queue;
    const cVXMessage message{cIVXWin::kWinMsgMouseMove, 1, 2, 0};
    for (auto _ : state) {
        for (int post = 0; post < kPostsPerPass; ++post) {
            std::lock_guard<std::mutex> guard(lock);
            queue.emplace_back(
                [&count, message]() mutable { count += message.mType == cIVXWin::kWinMsgMouseMove; });
        }
        // The length is read once, so an entry added during the drain would wait for the next pass
        // instead of prolonging this one.
        size_t left = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            left = queue.size();
        }
        while (left-- > 0) {
            std::function<void()> entry;
            {
                // The lock covers only the move out of the queue. The entry runs after it is
                // released, so a function that posted again would not block on a mutex its own
                // thread holds.
                std::lock_guard<std::mutex> guard(lock);
                entry = std::move(queue.front());
                queue.pop_front();
            }
            entry();
        }
    }
    state.SetItemsProcessed(int64_t(count));
}
BENCHMARK(DequeOfFunctionsUnderMutex);

// The tree: 10 columns of 100 x 1000, each with 10 cells of 100 x 100, each with 9 cells of 33 x 33.
struct Tree {
    std::vector<cKJAutoRefCount<cCountingWin>> windows;
    std::vector<cKJRect> rectanglesFrontFirst;
};

void BuildTree(Setup& setup, Tree& tree) {
    cIVXWin* main = setup.manager->GetMainWindow();
    main->SetArea(0, 0, 1000, 1000);
    // Areas are relative to the parent. The raw pointer returned stays valid because tree.windows
    // keeps a reference to the window.
    auto add = [&](cIVXWin* parent, cKJRect area) {
        cKJAutoRefCount<cCountingWin> window(new cCountingWin(setup.manager, &setup.count));
        window->SetArea(area);
        parent->ChildAdd(window);
        tree.windows.push_back(window);
        return window.operator->();
    };
    for (int column = 0; column < 10; ++column) {
        cIVXWin* level1 = add(main, {column * 100, 0, column * 100 + 100, 1000});
        for (int row = 0; row < 10; ++row) {
            cIVXWin* level2 = add(level1, {0, row * 100, 100, row * 100 + 100});
            for (int cell = 0; cell < 9; ++cell) {
                // Cell 5 is column 2, row 1, which gives {66, 33, 99, 66}. Three cells span 99 of
                // the parent's 100 units, so a point in the last strip hits the parent and none of
                // the cells.
                add(level2, {(cell % 3) * 33, (cell / 3) * 33, (cell % 3) * 33 + 33, (cell / 3) * 33 + 33});
            }
        }
    }
    // Front first, as the routing tries them: the last added of each level is the topmost.
    for (auto window = tree.windows.rbegin(); window != tree.windows.rend(); ++window) {
        // Parents are added before their children, so the reversed list has each child ahead of
        // its parent and the first hit is the deepest window. Column 3, row 2, cell 5 becomes
        // {366, 233, 399, 266}.
        tree.rectanglesFrontFirst.push_back((*window)->GetAreaAbsolute());
    }
}

// The fixed seed gives both benchmarks the same points, all inside the main window's 1000 x 1000.
std::vector<std::pair<int32_t, int32_t>> Points() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coordinate(0, 999);
    std::vector<std::pair<int32_t, int32_t>> points(4096);
    for (auto& point : points) {
        point = {coordinate(random), coordinate(random)};
    }
    return points;
}

void RouteMouseMove(benchmark::State& state) {
    Setup setup;
    Tree tree;
    BuildTree(setup, tree);
    const auto points = Points();
    size_t index = 0;
    for (auto _ : state) {
        // The mask replaces a modulo and works only while the number of points is a power of two:
        // with 4096 points, index 4097 wraps to 1.
        const auto& point = points[index++ & (points.size() - 1)];
        cVXMessage move{cIVXWin::kWinMsgMouseMove, static_cast<uint32_t>(point.first),
                        static_cast<uint32_t>(point.second), 0};
        benchmark::DoNotOptimize(setup.manager->ProcessMouseMessage(move));
    }
    state.SetItemsProcessed(int64_t(setup.count));
}
BENCHMARK(RouteMouseMove);

void ScanRectanglesFrontToBack(benchmark::State& state) {
    Setup setup;
    Tree tree;
    BuildTree(setup, tree);
    const auto points = Points();
    size_t index = 0;
    uint64_t found = 0;
    for (auto _ : state) {
        const auto& point = points[index++ & (points.size() - 1)];
        for (const cKJRect& rect : tree.rectanglesFrontFirst) {
            // Right and bottom edges are excluded, so x = 100 belongs to column 1 and not to
            // column 0. The columns cover the whole range of the points, so every scan ends in a
            // hit.
            if (point.first >= rect.left && point.first < rect.right && point.second >= rect.top &&
                point.second < rect.bottom) {
                ++found;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(found));
}
BENCHMARK(ScanRectanglesFrontToBack);

} // namespace

BENCHMARK_MAIN();
