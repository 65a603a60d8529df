/*
 * Drives the drag-and-drop manager with pushed pointer and key events and checks which windows get
 * which drag messages, where the drag window stands, and who holds the focus and the capture. A
 * typical drag begins with a press on a registered source, which leaves it pending. A move that is
 * long enough starts it, later moves choose the target, and a release, a cancel or a shutdown ends
 * it. The test windows record what reaches them, while the manager's drag record shows its state.
 * The tests share one program, so each registers its own manager and removes it with its windows
 * afterwards.
 */
#include "ui/core/VXWinDragAndDropManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "draw/VXDrawContext.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXWindowProgram.h"

namespace {

using Manager = cVXWinDragAndDropManager;
using vx::host::EventKind;

// A window that fills its area with its fill colour and records the drag messages and the pointer moves
// that reach it.
class DragWin : public cVXWin {
public:
    DragWin(cIVXWinMgr* manager, uint32_t colour) : cVXWin(manager, manager->GetKeyboard()) {
        SetFillColorRGB(colour);
    }
    bool VXPaint() override {
        if (cIVXDrawContext* context = GetDrawContext()) {
            context->SetColor(0xFF000000 | GetFillColorRGB());
            context->Fill(GetAreaToDrawTo());
        }
        return true;
    }
    // Recording does not consume a message: it still goes to the base class, so the sender gets
    // the answer an ordinary window would give.
    bool DoMessage(cVXMessage& message) override {
        const uint32_t kinds[] = {Manager::kMsgDragStart, Manager::kMsgDragEnter, Manager::kMsgDragOver,
                                  Manager::kMsgDragLeave, Manager::kMsgDragDrop,  Manager::kMsgDragCancel};
        if (std::find(std::begin(kinds), std::end(kinds), message.mType) != std::end(kinds)) {
            drags.push_back(message.mType);
            last = message;
        }
        if (message.mType == kWinMsgMouseDownL) {
            ++presses;
        }
        return cVXWin::DoMessage(message);
    }
    bool VXOnMouseMove(int32_t, int32_t, uint32_t) override {
        ++moves;
        return true;
    }
    std::vector<uint32_t> drags;
    // The latest drag message with its data, meaningful only once drags has an entry.
    cVXMessage last;
    int presses = 0;
    int moves = 0;
};

// The drag-and-drop service on the real program: input is pushed as SDL events on the program's window
// and reaches the tree through the host queue, the canvas and the bridge.
class VXWinDragAndDrop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sProgram = vx::testing::WindowProgram::Shared();
        sStarted = sProgram != nullptr;
        vx::testing::WindowProgram::InstallInput();
    }
    void SetUp() override {
        ASSERT_TRUE(sStarted) << "the program did not start: run the tests under xvfb-run -a";
        manager = sProgram->Manager();
        main = manager->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
        // Service lookups are cached, so the caches are dropped on both sides of the registration.
        // Otherwise a lookup could go on answering with what it found before this test's manager
        // was added.
        KJ::ResetServiceCaches();
        KJGetFramework()->AddSystemService(static_cast<cIVXSystemService*>(dnd.operator->()));
        KJ::ResetServiceCaches();
        ASSERT_TRUE(dnd->Init());
        // Lets go of the left (1) and right (2) buttons, in case an earlier test ended with one
        // held down.
        Push(EventKind::kMouseUp, 1, 1, 1);
        Push(EventKind::kMouseUp, 1, 1, 2);
    }
    void TearDown() override {
        // The manager shuts down first, while the windows its drag may refer to still exist. Only
        // then are they destroyed, the remaining capture released and the service taken out.
        dnd->Shutdown();
        for (cIVXWin* window : mWindows) {
            manager->DestroyWindow(window);
        }
        mWindows.clear();
        manager->VXReleaseCapture(manager->VXGetCapture());
        KJGetFramework()->RemoveSystemService(static_cast<cIVXSystemService*>(dnd.operator->()));
        KJ::ResetServiceCaches();
    }
    // The area is in the parent's coordinates. The returned plain pointer stays usable until
    // TearDown because mWindows keeps a reference to the window.
    DragWin* Add(cIVXWin* parent, uint32_t colour, cKJRect area, uint32_t flags = 0) {
        cKJAutoRefCount<DragWin> window(new DragWin(manager, colour));
        window->SetArea(area);
        window->SetFlag(flags, true);
        EXPECT_TRUE(parent->ChildAdd(window));
        mWindows.push_back(window);
        return window;
    }
    static void Push(EventKind kind, int32_t x, int32_t y, uint8_t button = 0) {
        ASSERT_TRUE(sProgram->PushInput(kind, x, y, button));
    }
    // Sends a full press and release, so no key stays down for the next step. The character goes
    // with the press only.
    static void Key(uint8_t macKey, char32_t character = 0) {
        ASSERT_TRUE(sProgram->PushInput(EventKind::kKeyDown, 0, 0, 0, macKey, character));
        ASSERT_TRUE(sProgram->PushInput(EventKind::kKeyUp, 0, 0, 0, macKey, 0));
    }
    // The manager is itself the window that shows the drag. The cast goes through cVXWin to name
    // which of its bases is meant.
    cIVXWin* DragWindow() { return static_cast<cVXWin*>(dnd.operator->()); }
    bool Shown() { return main->ChildExists(DragWindow()); }
    // The front child of `window`.
    static cIVXWin* Front(cIVXWin* window) {
        cIVXWin* front = nullptr;
        // The callback's context is typed as a window, so the address of the local result is
        // passed in that disguise and cast back inside. The first child reported is kept; the
        // callback returns true for the others too but ignores them.
        window->EnumChildren(
            cIVXWin::kIID,
            [](cIVXWin*, uint32_t, void* child, cIVXWin* context) {
                auto** found = reinterpret_cast<cIVXWin**>(context);
                if (*found == nullptr) {
                    *found = static_cast<cIVXWin*>(child);
                }
                return true;
            },
            reinterpret_cast<cIVXWin*>(&front));
        return front;
    }
    // A source proxy at (20, 20, 60, 60) armed by a press at (30, 30) and started by a move to (40, 30).
    DragWin* StartedDrag() {
        DragWin* source = Add(main, 0x808080, {20, 20, 60, 60});
        // The result tells whether the window was registered already, so the first registration
        // answers false.
        EXPECT_FALSE(dnd->AddDropSourceProxy(source, true));
        Push(EventKind::kMouseDown, 30, 30, 1);
        Push(EventKind::kMouseMoved, 40, 30);
        EXPECT_TRUE(Shown());
        return source;
    }

    static inline vx::testing::WindowProgram* sProgram = nullptr;
    static inline bool sStarted = false;
    cVXWinMgrW32* manager = nullptr;
    cIVXWin* main = nullptr;
    std::vector<cKJAutoRefCount<DragWin>> mWindows;
    cKJAutoRefCount<Manager> dnd{new Manager()};
};

constexpr uint8_t kMacEscape = 0x35;
constexpr uint8_t kMacA = 0x00;

} // namespace

TEST_F(VXWinDragAndDrop, AnswersItsFourInterfacesAndNothingElse) {
    struct Case {
        uint32_t iid;
        void* expected;
    };
    const Case cases[] = {
        {0x22BA0121, static_cast<cIVXWin*>(DragWindow())},
        {0x287FB697, static_cast<cIVXSystemService*>(dnd.operator->())},
        {0x4C0874D7, static_cast<cIVXWinDragAndDropManager*>(dnd.operator->())},
        {0xC6AE7085, static_cast<cIVXWinMessageFilter*>(dnd.operator->())},
    };
    // Each interface is a different base of the same object, so comparing addresses shows that the
    // query returned the right base and not just any non-null pointer. Every successful query is
    // paired with a Release.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.iid);
        void* out = nullptr;
        ASSERT_TRUE(dnd->QueryInterface(entry.iid, &out));
        EXPECT_EQ(out, entry.expected);
        dnd->Release();
    }
    for (uint32_t iid : {1u, 0xE98B2F57u, 0x5A4u}) {
        void* out = nullptr;
        EXPECT_FALSE(dnd->QueryInterface(iid, &out)) << iid;
    }
    EXPECT_EQ(dnd->GetServiceID(), 0x0C0874C6u);
    EXPECT_EQ(dnd->GetServicePriority(), 1249999);
    EXPECT_EQ(dnd->GetServiceTickPriority(), 1249999);
}

TEST_F(VXWinDragAndDrop, AMoveOfMoreThanThreePixelsStartsTheDrag) {
    DragWin* source = Add(main, 0x808080, {20, 20, 60, 60});
    EXPECT_FALSE(dnd->AddDropSourceProxy(source, true));
    Push(EventKind::kMouseDown, 30, 30, 1);
    EXPECT_EQ(source->presses, 1) << "the proxy still gets its press";
    // The press alone already counts as dragging. While the drag is pending there is a record, but
    // the source has had no drag message and no drag window is shown.
    ASSERT_TRUE(dnd->IsDragging());
    EXPECT_TRUE(dnd->GetDragData()->pending);
    EXPECT_EQ(dnd->GetDragData()->type, Manager::kDragTypeWindow);
    // The grab point is relative to the source's corner: 30 - 20 = 10 on both axes.
    EXPECT_EQ(dnd->GetDragData()->grabX, 10);
    EXPECT_EQ(dnd->GetDragData()->grabY, 10);
    // Three pixels on both axes is still too little, although the diagonal is about 4.2 pixels
    // long, so the limit holds for each axis by itself. The later move to (34, 30) is four pixels
    // on x alone and starts the drag.
    Push(EventKind::kMouseMoved, 33, 33);
    EXPECT_TRUE(source->drags.empty());
    EXPECT_TRUE(dnd->GetDragData()->pending);
    EXPECT_FALSE(Shown());
    // Counted after the pending move, so that only the starting move could still change it.
    const int moves = source->moves;
    Push(EventKind::kMouseMoved, 34, 30);
    EXPECT_EQ(source->drags, (std::vector<uint32_t>{Manager::kMsgDragStart}));
    EXPECT_FALSE(dnd->GetDragData()->pending);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Front(main), DragWindow()) << "the drag window is in front";
    EXPECT_EQ(manager->VXGetFocus(), DragWindow());
    EXPECT_EQ(manager->VXGetCapture(), DragWindow());
    EXPECT_EQ(source->moves, moves) << "the starting move is consumed";
}

TEST_F(VXWinDragAndDrop, TheTargetIsTheLastQualifyingWindowOfTheWalk) {
    // The drag is started before the other windows exist, so the cases below only move the
    // pointer. On the main window, child covers (90, 30) to (100, 40) and the window that ignores
    // the mouse covers (70, 10) to (80, 20).
    DragWin* source = StartedDrag();
    DragWin* a = Add(main, 0xFF0000, {70, 10, 100, 40});
    DragWin* child = Add(a, 0x00FF00, {20, 20, 30, 30});
    Add(a, 0x000000, {0, 0, 10, 10}, cIVXWin::kWinFlagIgnoreMouse);
    DragWin* rear = Add(main, 0x0000FF, {110, 10, 150, 40});
    Add(main, 0x00FFFF, {120, 10, 150, 40});
    DragWin* b = Add(main, 0xFFFF00, {70, 60, 100, 90});
    DragWin* hidden = Add(main, 0xFFFFFF, {80, 70, 90, 80});
    hidden->SetFlag(cIVXWin::kWinFlagVisible, false);
    struct Case {
        const char* name;
        int32_t x, y;
        cIVXWin* target;
    };
    const Case cases[] = {
        {"over a", 80, 30, a},
        {"over a child of a", 92, 32, child},
        {"over a window that ignores the mouse", 72, 12, a},
        {"over two overlapping siblings", 130, 20, rear},
        {"over a hidden window", 85, 75, b},
        {"over the source", 30, 30, nullptr},
        {"over nothing", 5, 100, nullptr},
    };
    // A later match replaces an earlier one. At (92, 32) both a and its child qualify and the
    // child wins; at (130, 20) both siblings qualify and rear wins, though the other was added
    // after it. Neither the source nor the main window becomes a target.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        Push(EventKind::kMouseMoved, entry.x, entry.y);
        EXPECT_EQ(dnd->GetDragData()->target, entry.target);
        EXPECT_EQ(dnd->GetDragData()->currentX, entry.x);
        EXPECT_EQ(dnd->GetDragData()->currentY, entry.y);
    }

    // From a to b: leave a, enter b, over b; each also reaches the source.
    Push(EventKind::kMouseMoved, 80, 30);
    // The move back to a has left messages of its own, so the records are emptied to hold just the
    // change of target.
    source->drags.clear();
    a->drags.clear();
    b->drags.clear();
    // (80, 62) is inside b but above the hidden window, which begins at y = 70.
    Push(EventKind::kMouseMoved, 80, 62);
    EXPECT_EQ(a->drags, (std::vector<uint32_t>{Manager::kMsgDragLeave}));
    EXPECT_EQ(b->drags, (std::vector<uint32_t>{Manager::kMsgDragEnter, Manager::kMsgDragOver}));
    EXPECT_EQ(source->drags,
              (std::vector<uint32_t>{Manager::kMsgDragLeave, Manager::kMsgDragEnter, Manager::kMsgDragOver}));
    // Data 1 is the manager's record, data 2 and 3 the point in screen coordinates.
    EXPECT_EQ(b->last.mData1, reinterpret_cast<uintptr_t>(dnd->GetDragData()));
    // b begins at (70, 60), so a point in its own coordinates would have been (10, 2) instead.
    EXPECT_EQ(b->last.mData2, 80u);
    EXPECT_EQ(b->last.mData3, 62u);
}

TEST_F(VXWinDragAndDrop, ReleasingOverNoWindowDropsToTheSourceAlone) {
    DragWin* source = StartedDrag();
    // No target is left here, although the main window covers the point, so the drop has just the
    // source to go to.
    Push(EventKind::kMouseMoved, 5, 100);
    source->drags.clear();
    Push(EventKind::kMouseUp, 5, 100, 1);
    EXPECT_EQ(source->drags, (std::vector<uint32_t>{Manager::kMsgDragDrop}));
    EXPECT_FALSE(dnd->IsDragging());
    // The record itself remains after the drop, but it is emptied.
    EXPECT_EQ(dnd->GetDragData()->source, nullptr);
    // The drag window keeps the capture: a press without moving is its own, the move after it ends it.
    EXPECT_EQ(manager->VXGetCapture(), DragWindow());
    // Placed under the pointer to show that the capture keeps the press from it.
    DragWin* under = Add(main, 0x123456, {0, 90, 40, 120});
    Push(EventKind::kMouseDown, 5, 100, 1);
    EXPECT_EQ(under->presses, 0);
    Push(EventKind::kMouseUp, 5, 100, 1);
    Push(EventKind::kMouseMoved, 6, 100);
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
    sProgram->RenderedFrame();
    EXPECT_FALSE(Shown()) << "the drag window leaves at its next paint";
}

TEST_F(VXWinDragAndDrop, EndsThatCancel) {
    struct Case {
        const char* name;
        bool started;
        std::function<void()> act;
        std::vector<uint32_t> sourceGets;
    };
    const Case cases[] = {
        {"left release while pending", false, [] { Push(EventKind::kMouseUp, 30, 30, 1); }, {}},
        {"a key in the proxy while pending", false, [] { Key(kMacA, 'a'); }, {}},
        {"a right press", true, [] { Push(EventKind::kMouseDown, 40, 30, 2); }, {Manager::kMsgDragCancel}},
        {"Escape", true, [] { Key(kMacEscape); }, {Manager::kMsgDragCancel}},
    };
    // A drag that ends while pending tells the source nothing, since the source was never told of
    // a start. Once started, the source gets a cancel message.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        DragWin* source = Add(main, 0x808080, {20, 20, 60, 60});
        dnd->AddDropSourceProxy(source, true);
        Push(EventKind::kMouseDown, 30, 30, 1);
        if (entry.started) {
            Push(EventKind::kMouseMoved, 40, 30);
        }
        // Removes the start message, so that what remains comes from the ending alone.
        source->drags.clear();
        ASSERT_TRUE(dnd->IsDragging());
        entry.act();
        EXPECT_FALSE(dnd->IsDragging());
        EXPECT_EQ(source->drags, entry.sourceGets);
        EXPECT_NE(manager->VXGetCapture(), DragWindow());
        // The cases leave different buttons down, so both are released. The proxy is unregistered
        // as well, because its window stays in place until TearDown and the next case puts another
        // one over it.
        Push(EventKind::kMouseUp, 40, 30, 1);
        Push(EventKind::kMouseUp, 40, 30, 2);
        dnd->AddDropSourceProxy(source, false);
    }

    // A right release does not end a left drag.
    DragWin* source = StartedDrag();
    Push(EventKind::kMouseUp, 40, 30, 2);
    EXPECT_TRUE(dnd->IsDragging());
    EXPECT_TRUE(source->drags.size() == 1 && source->drags[0] == Manager::kMsgDragStart);
}

TEST_F(VXWinDragAndDrop, StartDragCancelDragAndDropByTheCaller) {
    // This manager has not been through Init and has no drag record, so each request is turned
    // down with false.
    cKJAutoRefCount<Manager> fresh(new Manager());
    EXPECT_FALSE(fresh->StartDrag(nullptr, false));
    EXPECT_FALSE(fresh->CancelDrag());
    EXPECT_FALSE(fresh->Drop());
    EXPECT_FALSE(fresh->Shutdown());
    EXPECT_EQ(fresh->GetDragData(), nullptr);
    EXPECT_FALSE(fresh->IsDragging());

    DragWin* source = StartedDrag();
    source->drags.clear();
    // Without a record to start from, the call still cancels the running drag, tells its source,
    // and answers true. An empty record, as below, starts nothing either.
    EXPECT_TRUE(dnd->StartDrag(nullptr, true));
    EXPECT_EQ(source->drags, (std::vector<uint32_t>{Manager::kMsgDragCancel}));
    EXPECT_FALSE(dnd->IsDragging());
    Manager::DragData none;
    EXPECT_TRUE(dnd->StartDrag(&none, false));
    EXPECT_FALSE(dnd->IsDragging());

    // Not pending: shown at once, no start message, focus and capture untouched.
    sProgram->RenderedFrame();
    ASSERT_FALSE(Shown());
    DragWin* other = Add(main, 0x404040, {100, 80, 140, 110});
    // Puts the focus on another window and clears the capture, so that a change made by StartDrag
    // would be noticed.
    manager->VXSetFocus(other);
    manager->VXReleaseCapture(manager->VXGetCapture());
    Manager::DragData record;
    cKJVariant payload(uint32_t(7));
    dnd->CreateDragData(&record, 0x1234, payload, source, int32_t(Manager::kDragButtonLeft), 5, 6, nullptr,
                        nullptr);
    source->drags.clear();
    EXPECT_TRUE(dnd->StartDrag(&record, false));
    EXPECT_TRUE(dnd->IsDragging());
    EXPECT_TRUE(Shown());
    // The source begins at (20, 20) and the grab point is (5, 6), so the drag window begins at
    // (25, 26) and ends 16 pixels further at (41, 42).
    EXPECT_EQ(DragWindow()->GetArea(), (cKJRect{25, 26, 41, 42})) << "16 x 16 at the grab point";
    EXPECT_TRUE(source->drags.empty());
    EXPECT_EQ(manager->VXGetFocus(), other);
    EXPECT_EQ(manager->VXGetCapture(), nullptr);

    // The manager's own record given back loses nothing.
    EXPECT_TRUE(dnd->StartDrag(dnd->GetDragData(), true));
    EXPECT_EQ(dnd->GetDragData()->source, source);
    EXPECT_EQ(dnd->GetDragData()->type, 0x1234u);
    dnd->SetDragData(dnd->GetDragData());
    EXPECT_EQ(dnd->GetDragData()->source, source);
    EXPECT_TRUE(dnd->CancelDrag());
}

TEST_F(VXWinDragAndDrop, ProxiesRegisterOnceAndByIdentifier) {
    DragWin* window = Add(main, 0x808080, {0, 0, 10, 10});
    window->SetID(0x55);
    // AddRef returns the new count, so subtracting one gives the count before the call, and the
    // Release after it undoes the probe. An attached filter shows up as one more reference to the
    // manager.
    const uint32_t count = dnd->AddRef() - 1;
    dnd->Release();
    EXPECT_FALSE(dnd->AddDropSourceProxy(window, true));
    EXPECT_TRUE(dnd->AddDropSourceProxy(window, true));
    EXPECT_EQ(dnd->AddRef() - 1, count + 1) << "one filter attached";
    dnd->Release();
    EXPECT_TRUE(dnd->AddDropSourceProxy(window, false));
    EXPECT_EQ(dnd->AddRef() - 1, count);
    dnd->Release();
    DragWin* stranger = Add(main, 0x808080, {0, 0, 10, 10});
    // Removing a window that was never registered also answers true, unlike adding one for the
    // first time.
    EXPECT_TRUE(dnd->AddDropSourceProxy(stranger, false));
    EXPECT_FALSE(dnd->AddDropSourceProxy(0x56, nullptr, true));
    // The window was unregistered above, so finding it by its identifier counts as a first
    // registration. The true from the next call, which names main as the place to look, confirms
    // that this one took effect.
    EXPECT_FALSE(dnd->AddDropSourceProxy(0x55, nullptr, true));
    EXPECT_TRUE(dnd->AddDropSourceProxy(0x55, main, true));
    EXPECT_TRUE(dnd->AddDropSourceProxy(0x55, nullptr, false));
}

TEST_F(VXWinDragAndDrop, TheDragImageFollowsThePointerWithTheGrabbedPointUnderIt) {
    main->SetBufferToDrawToRecursive();
    Add(main, 0x203040, {0, 0, 160, 120});
    DragWin* source = Add(main, 0xC08020, {10, 10, 50, 30}, cIVXWin::kWinFlagPBuff);
    Add(source, 0x2080C0, {0, 0, 10, 10});
    ASSERT_NE(source->GetPrivateBuffer(), nullptr);
    dnd->AddDropSourceProxy(source, true);
    sProgram->RenderedFrame();
    // The source begins at (10, 10), so this grabs it at (20, 10), the middle of its 40 x 20 area.
    // With the pointer at (100, 80) the drag window must therefore begin at (80, 70).
    Push(EventKind::kMouseDown, 30, 20, 1);
    Push(EventKind::kMouseMoved, 45, 25);
    Push(EventKind::kMouseMoved, 100, 80);
    ASSERT_NE(dnd->GetDragData()->image0, nullptr);
    EXPECT_EQ(dnd->GetDragData()->image0, dnd->GetDragData()->image1);
    EXPECT_EQ(dnd->GetDragData()->image0->GetBufferArea(), (cKJRect{0, 0, 40, 20}));
    EXPECT_EQ(DragWindow()->GetAreaAbsolute(), (cKJRect{80, 70, 120, 90}));
    // This source had the flag from the beginning, so the drag must not take it away.
    EXPECT_TRUE(source->GetFlag(cIVXWin::kWinFlagPBuff));
    vx::testing::ExpectPicture(sProgram->RenderedFrame(), "drag");
    dnd->CancelDrag();

    // A source without a private buffer gets its flag back after the capture.
    DragWin* plain = Add(main, 0x808080, {100, 10, 140, 30});
    dnd->AddDropSourceProxy(plain, true);
    // CancelDrag does not touch the button pressed earlier, so it is released here to make the
    // next press a new one.
    Push(EventKind::kMouseUp, 100, 80, 1);
    Push(EventKind::kMouseDown, 110, 20, 1);
    // The starting move switches the private buffer on for a source that had none, and it is still
    // on after that move. The next move, of a single pixel, finds it switched off again.
    Push(EventKind::kMouseMoved, 130, 25);
    EXPECT_TRUE(plain->GetFlag(cIVXWin::kWinFlagPBuff));
    Push(EventKind::kMouseMoved, 131, 25);
    EXPECT_FALSE(plain->GetFlag(cIVXWin::kWinFlagPBuff));
}

TEST_F(VXWinDragAndDrop, ShutdownDuringADragReleasesTheCapture) {
    StartedDrag();
    ASSERT_EQ(manager->VXGetCapture(), DragWindow());
    EXPECT_TRUE(dnd->Shutdown());
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(manager->IsWindowValid(DragWindow()));
    EXPECT_EQ(dnd->GetDragData(), nullptr);
    // With its record gone, the manager refuses to start a drag, as it does before Init.
    EXPECT_FALSE(dnd->StartDrag(nullptr, false));
    // Init again for the fixture's TearDown.
    dnd->SetWindowManager(manager);
    // Shutdown took the drag window off the manager's list of valid windows, as checked above, so
    // it is put back before Init.
    manager->AddWindowToValidList(DragWindow());
    EXPECT_TRUE(dnd->Init());
}

// A source without width or height keeps the grabbed point unscaled for the hot spot.
TEST_F(VXWinDragAndDrop, ASourceWithoutSizeKeepsTheGrabbedPointUnscaled) {
    DragWin* source = Add(main, 0x808080, {30, 30, 30, 30});
    Manager::DragData record;
    cKJVariant payload(uint32_t(1));
    dnd->CreateDragData(&record, 1, payload, source, int32_t(Manager::kDragButtonLeft), 8, 6, nullptr,
                        nullptr);
    ASSERT_TRUE(dnd->StartDrag(&record, false));
    // A drag that was not pending does not take the capture, so the test sets it to make the
    // following move reach the drag window.
    ASSERT_TRUE(manager->VXSetCapture(DragWindow()));
    Push(EventKind::kMouseMoved, 100, 80);
    // The pointer less the grab point gives the corner: 100 - 8 = 92 and 80 - 6 = 74. The window
    // is 16 x 16, so it ends at (108, 90).
    EXPECT_EQ(DragWindow()->GetAreaAbsolute(), (cKJRect{92, 74, 108, 90}));
    EXPECT_EQ(dnd->GetDragData()->currentX, 100);
    EXPECT_EQ(dnd->GetDragData()->currentY, 80);
}
