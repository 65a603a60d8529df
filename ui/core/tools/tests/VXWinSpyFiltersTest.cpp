#include "ui/core/tools/VXWinSpyFilters.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/VXMessage.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

std::vector<bool> sOpened;

void RecordOpen(bool interrupt) {
    sOpened.push_back(interrupt);
}

TEST(VXWinSpyHotKeyFilter, ShiftPauseOrBreakOpensAndIsConsumedEverythingElsePassesOn) {
    struct Case {
        const char* what;
        uint32_t type;
        uint32_t keyType;
        uint32_t key;
        uint32_t flags;
        bool consumed;
        bool interrupt;
    };
    constexpr uint32_t kFilter = cIVXWin::kWinMsgKeyFilter;
    constexpr uint32_t kDown = cIVXWin::kWinMsgKeyDown;
    constexpr uint32_t kShift = cIVXWin::kKeyFlagShift;
    constexpr uint32_t kAlt = cIVXWin::kKeyFlagAlt;
    const Case cases[] = {
        {"Shift+Pause", kFilter, kDown, 0x13, kShift, true, false},
        {"Shift+Break", kFilter, kDown, 0x03, kShift, true, false},
        {"Shift+Alt+Pause", kFilter, kDown, 0x13, kShift | kAlt, true, true},
        {"Shift+Control+Pause", kFilter, kDown, 0x13, kShift | cIVXWin::kKeyFlagControl, true, false},
        {"Pause alone", kFilter, kDown, 0x13, 0, false, false},
        {"Alt+Pause", kFilter, kDown, 0x13, kAlt, false, false},
        {"Shift+P", kFilter, kDown, 'P', kShift, false, false},
        {"release of Shift+Pause", kFilter, cIVXWin::kWinMsgKeyUp, 0x13, kShift, false, false},
        {"an unhandled key", cIVXWin::kWinMsgKeyUnhandled, kDown, 0x13, kShift, false, false},
    };
    cKJAutoRefCount<cVXWinSpyHotKeyFilter> filter(new cVXWinSpyHotKeyFilter(&RecordOpen));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sOpened.clear();
        cVXMessage key{c.keyType, c.key, c.flags, 0};
        cVXMessage notice{c.type, 0, c.keyType, reinterpret_cast<uintptr_t>(&key)};
        EXPECT_EQ(filter->DoMessage(nullptr, notice), c.consumed);
        EXPECT_EQ(sOpened, c.consumed ? std::vector<bool>{c.interrupt} : std::vector<bool>{});
    }
    // A filter message without its key message is not looked into.
    cVXMessage empty{kFilter, 0, kDown, 0};
    EXPECT_FALSE(filter->DoMessage(nullptr, empty));
}

TEST(VXWinSpyMessageFilterBase, AnswersTheFilterInterfaceOnly) {
    cKJAutoRefCount<cVXWinSpyHotKeyFilter> filter(new cVXWinSpyHotKeyFilter(&RecordOpen));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(filter->QueryInterface(0x22BA0121, &out));
    EXPECT_EQ(out, nullptr);
    for (uint32_t iid : {1u, cIVXWinMessageFilter::kIID}) {
        SCOPED_TRACE(iid);
        ASSERT_TRUE(filter->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVXWinMessageFilter*>(filter.operator->()));
        filter->Release();
    }
}

class VXWinSpyMessageFilterProfiler : public vx::controlstest::ControlsTest {};

TEST_F(VXWinSpyMessageFilterProfiler, CountsPlotsAndPrivateBufferRedrawsAndLetsTheWindowComposite) {
    auto* window = Own(new vx::controlstest::RecordingWin(manager, 0x30A050));
    window->SetArea(10, 10, 60, 40);
    ASSERT_TRUE(background->ChildAdd(window));
    ASSERT_TRUE(window->PrivateBuffer(true));
    cKJAutoRefCount<cVXWinSpyMessageFilterProfiler> profiler(new cVXWinSpyMessageFilterProfiler(window));
    for (int pass = 0; pass < 60; ++pass) {
        if (pass == 0 || pass == 30) {
            window->InvalidateSelf();
        }
        manager->Plot();
    }
    EXPECT_EQ(profiler->GetPlotCount(), 60u);
    EXPECT_EQ(profiler->GetRepaintCount(), 2u);
    // The window still painted itself into the screen.
    const vx::testing::BackBufferPicture picture = Frame({10, 10, 60, 40});
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_EQ(picture.At(5, 5) & 0xFFFFFF, 0x30A050u);
    profiler->Reset();
    EXPECT_EQ(profiler->GetPlotCount(), 0u);
    EXPECT_EQ(profiler->GetElapsedMicroseconds(), 0u);
    profiler->Detach();
    manager->Plot();
    EXPECT_EQ(profiler->GetPlotCount(), 0u) << "detached";
}

// Keeps the messages the capture filter reports.
class RecordingTarget : public cIVXWinSpyTarget {
public:
    void CapturedMessage(cIVXWin* window, cVXMessage& message) override {
        windows.push_back(window);
        types.push_back(message.mType);
    }
    std::vector<cIVXWin*> windows;
    std::vector<uint32_t> types;
};

class VXWinSpyMessageFilter : public vx::controlstest::ControlsTest {};

TEST_F(VXWinSpyMessageFilter, ReportsEveryMessageAndLetsItPassUntilDetached) {
    auto* window = Own(new vx::controlstest::RecordingWin(manager, 0x30A050));
    RecordingTarget target;
    cKJAutoRefCount<cVXWinSpyMessageFilter> filter(new cVXWinSpyMessageFilter(window, &target));
    EXPECT_EQ(filter->GetWindow(), window);
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 0x41, 1, 0};
    cVXMessage command{cIVXWin::kWinMsgCommand, 1, 2, 3};
    window->DoMessage(key);
    window->DoMessage(command);
    EXPECT_EQ(target.types, (std::vector<uint32_t>{cIVXWin::kWinMsgKeyDown, cIVXWin::kWinMsgCommand}));
    EXPECT_EQ(target.windows, (std::vector<cIVXWin*>{window, window}));
    // The window still got both.
    EXPECT_EQ(window->Of(cIVXWin::kWinMsgKeyDown).size(), 1u);
    EXPECT_EQ(window->Of(cIVXWin::kWinMsgCommand).size(), 1u);
    // Detached, the filter's own reference is the last: dropping it must not leave the window a dangling
    // filter.
    filter->Detach();
    EXPECT_EQ(filter->GetWindow(), nullptr);
    filter = nullptr;
    window->DoMessage(key);
    EXPECT_EQ(target.types.size(), 2u);
    EXPECT_EQ(window->Of(cIVXWin::kWinMsgKeyDown).size(), 2u);
}

class VXWinSpyMessageFilterBreak : public vx::controlstest::ControlsTest {};

TEST_F(VXWinSpyMessageFilterBreak, FiresAtTheNextPlotOnlyAndTheWindowPaints) {
    auto* window = Own(new vx::controlstest::RecordingWin(manager, 0x30A050));
    window->SetArea(10, 10, 60, 40);
    ASSERT_TRUE(background->ChildAdd(window));
    cVXWinSpyMessageFilterBreak::ClearBreakWindow();
    // The window's filter list holds the filter's only reference.
    window->AddMessageFilter(
        cKJAutoRefCount<cVXWinSpyMessageFilterBreak>(new cVXWinSpyMessageFilterBreak(window)));
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 0x41, 0, 0};
    window->DoMessage(key);
    EXPECT_EQ(cVXWinSpyMessageFilterBreak::BreakWindow(), nullptr) << "only a plot breaks";
    window->InvalidateSelf();
    manager->Plot();
    EXPECT_EQ(cVXWinSpyMessageFilterBreak::BreakWindow(), window);
    const vx::testing::BackBufferPicture picture = Frame({10, 10, 60, 40});
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_EQ(picture.At(5, 5) & 0xFFFFFF, 0x30A050u) << "the window painted normally";
    cVXWinSpyMessageFilterBreak::ClearBreakWindow();
    window->InvalidateSelf();
    manager->Plot();
    EXPECT_EQ(cVXWinSpyMessageFilterBreak::BreakWindow(), nullptr) << "fired once";
}

} // namespace
