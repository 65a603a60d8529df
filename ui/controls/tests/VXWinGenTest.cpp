/*
 * Tests the framed generic window: its layout of gutters, title bar and side bar, the messages it
 * gives a window procedure, and its painting, dragging, hover cursors and closing. Make sets flags
 * and the procedure before attaching the window, because attaching runs Init, which reads them and
 * fails when a procedure leaves the init message unanswered. RecordingProc then logs what the
 * window sends and can answer chosen messages, so a test can check both the order of events and
 * the effect of an answer. Closing goes through posted messages, so tests must process those
 * before looking for the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "restypes/KJCursor.h"
#include "restypes/KJCursorManager.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinGenTitleBar.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using Gen = cIVXWinGen;
using vx::controlstest::ControlsTest;

// The two ids under which SetUp registers colours with the factory; the colour bar test expects to
// find those colours in the bars it adds.
constexpr uint32_t kBarFillColorID = 0xBB5B2EC6;
constexpr uint32_t kBarOutlineColorID = 0xBB5B2EC7;
// The colour expected wherever the window under test has drawn nothing.
constexpr uint32_t kBackgroundColour = 0x203040;
// The largest int32_t, used as a size limit that does not restrict anything.
constexpr int32_t kUnlimited = 0x7FFFFFFF;

// One message a procedure was given, with copies of the rectangles its data words point to.
struct Seen {
    uint32_t type;
    uintptr_t data1;
    uintptr_t data2;
    // These are copies because the data words point into the sender's memory, which need not hold
    // the same values once the call has returned. A type without rectangles, or a second data word
    // of 0, leaves them empty.
    cKJRect rect1;
    cKJRect rect2;
};

// For these types the first data word is read as a pointer to a rectangle. Other messages carry
// ids, keys or packed coordinates there, so a type added by mistake would make the recorder
// dereference a plain number.
bool CarriesRectangles(uint32_t type) {
    return type == Gen::kWinGenMsgGetSizeLimits || type == Gen::kWinGenMsgSized ||
           type == Gen::kWinGenMsgPaintBackground || type == Gen::kWinGenMsgPaintAfterBackground ||
           type == Gen::kWinGenMsgPaintDone;
}

// A window procedure that keeps every message with its data in order and answers the chosen ones: in
// DoWinProcMessage those of `handled`, in DoWinMsg those of `handledLate`. The size limits and the hit
// test answer come from the fields.
class RecordingProc final : public cIVXWinProc {
public:
    // A successful query hands out a counted reference that the caller has to release. For an
    // unknown id `out` is left untouched.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIVXWinProc::kIID) {
            return false;
        }
        *out = static_cast<cIVXWinProc*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    // The object deletes itself when the last reference goes, and returns a literal 0 because
    // mCount no longer exists by then. The test for <= 1 also covers a release on an object whose
    // count is still 0, where a decrement would wrap around.
    uint32_t Release() override {
        if (mCount <= 1) {
            delete this;
            return 0;
        }
        return --mCount;
    }
    // Each message is recorded before the decision whether to answer it, so unhandled ones are
    // kept as well. For a handled message the answer is written through the data words: the limits
    // go over the rectangle at mData1, the hit result goes into the integer at mData2.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override {
        Seen seen{message.mType, message.mData1, message.mData2, {}, {}};
        if (CarriesRectangles(message.mType)) {
            seen.rect1 = *reinterpret_cast<cKJRect*>(message.mData1);
            // Some of these messages come with one rectangle, so the second pointer is followed
            // when it is not 0.
            if (message.mData2 != 0) {
                seen.rect2 = *reinterpret_cast<cKJRect*>(message.mData2);
            }
        }
        messages.push_back(seen);
        windows.push_back(window);
        if (handled.count(message.mType) == 0) {
            return false;
        }
        if (message.mType == Gen::kWinGenMsgGetSizeLimits) {
            *reinterpret_cast<cKJRect*>(message.mData1) = limits;
        } else if (message.mType == Gen::kWinGenMsgHitTest) {
            *reinterpret_cast<uint32_t*>(message.mData2) = hitAnswer;
        }
        return true;
    }
    // The second chance to answer a message, with its own log and its own set. This keeps the two
    // routes apart, so a test can handle init in one of them and not in the other.
    bool DoWinMsg(cIVXWin*, uint32_t type, uint32_t data1, uint32_t data2, uint32_t) override {
        late.push_back({type, data1, data2, {}, {}});
        return handledLate.count(type) != 0;
    }
    // The result keeps the order of arrival; the order in which the types are listed in the call
    // has no influence. Tests can therefore compare it directly with the sequence they expect.
    std::vector<Seen> Of(std::initializer_list<uint32_t> types) const {
        std::vector<Seen> found;
        for (const Seen& seen : messages) {
            if (std::find(types.begin(), types.end(), seen.type) != types.end()) {
                found.push_back(seen);
            }
        }
        return found;
    }
    // Reduces the filtered log to bare types, for tests that compare a whole sequence at once.
    std::vector<uint32_t> Types(std::initializer_list<uint32_t> types) const {
        std::vector<uint32_t> found;
        for (const Seen& seen : Of(types)) {
            found.push_back(seen.type);
        }
        return found;
    }

    std::vector<Seen> messages;
    // What DoWinMsg was given, which has 32-bit data words.
    std::vector<Seen> late;
    // Grows together with `messages`, but tests that clear the messages leave it alone, so the two
    // match by index only until the first clear.
    std::vector<cIVXWin*> windows;
    // Init is answered by default, because a window whose procedure leaves it unhandled fails to
    // initialise. A test that replaces this set has to put Init back if it still needs a working
    // window.
    std::set<uint32_t> handled{Gen::kWinGenMsgInit};
    std::set<uint32_t> handledLate;
    // The default sets no real limit, so adding the limits message to `handled` changes nothing
    // until a test also assigns this field.
    cKJRect limits{0, 0, kUnlimited, kUnlimited};
    uint32_t hitAnswer = 0;

private:
    // Starts at 0, so a new object belongs to nobody until something takes the first reference.
    uint32_t mCount = 0;
};

// Rectangles are compared as text, so a failed check prints both sets of coordinates.
std::string Text(const cKJRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// The expected side is variadic because the preprocessor splits the four coordinates at their
// commas; __VA_ARGS__ joins them again inside the braces.
#define EXPECT_RECT(actual, ...) EXPECT_EQ(Text(actual), Text(cKJRect{__VA_ARGS__}))

// A 32 x 32 checker of 8-pixel cells whose colours change across the bitmap, so tiling, copying and the
// frame drawing all look different.
cKJAutoRefCount<cVXBuffer> Checker() {
    return vx::controlstest::Image(32, 32, [](uint32_t x, uint32_t y) {
        // A cell is dark when its column and row numbers add up to an even number: pixel (0, 0) is
        // dark and (8, 0) is light. In dark cells red grows with x and green with y, up to 31 * 6
        // = 186, which still fits a byte.
        const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
        return dark ? 0xFF000000u | ((x * 6) << 16) | ((y * 6) << 8) | 0x60 : 0xFFE0D0A0u;
    });
}

// Fixture for the framed window. It registers known bar colours, builds windows that are ready to
// use and performs drags with real input.
class VXWinGen : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so without this return the
        // lines below could use a factory that was never created.
        if (HasFatalFailure()) {
            return;
        }
        factory->SetDefaultColor(kBarFillColorID, 150, 160, 200);
        factory->SetDefaultColor(kBarOutlineColorID, 40, 40, 90);
    }
    // A framed window with the flags changed before Init, a child of `parent` at the area.
    cVXWinGen* Make(const cKJRect& area, uint32_t setFlags = 0, uint32_t clearFlags = 0,
                    RecordingProc* procedure = nullptr, cIVXWin* parent = nullptr) {
        auto* window = Own(new cVXWinGen(manager, manager->GetKeyboard()));
        window->SetFillColorRGB(0x808080);
        // Flags, procedure and area are put in place before ChildAdd, because attaching
        // initialises the window. Setting the procedure later would miss the init message, and
        // setting kWinGenNoTitleBar later would first create a title bar and then remove it.
        if (setFlags != 0) {
            window->SetWinGenFlag(setFlags, true);
        }
        if (clearFlags != 0) {
            window->SetWinGenFlag(clearFlags, false);
        }
        if (procedure != nullptr) {
            window->SetWinProc(procedure);
        }
        window->SetArea(area);
        EXPECT_TRUE((parent != nullptr ? parent : background)->ChildAdd(window));
        // The area is requested a second time because attaching lays the window out and may have
        // altered it.
        window->SetArea(area);
        return window;
    }
    cKJAutoRefCount<RecordingProc> Proc() { return cKJAutoRefCount<RecordingProc>(new RecordingProc()); }
    // A drag by xdotool from (x, y) to (x + dx, y + dy), read until the button is up again.
    bool Drag(cVXWinGen* window, RecordingProc* procedure, int32_t x, int32_t y, int32_t dx, int32_t dy) {
        // Earlier messages are dropped first, since an old button-up in the log would end the wait
        // below before the drag has happened.
        procedure->messages.clear();
        window->SetFocus();
        const std::string to = std::to_string(x + dx) + " " + std::to_string(y + dy);
        return program->XInput(x, y,
                               "mousedown 1 sleep 0.3 mousemove --window $w " + to + " sleep 0.3 mouseup 1",
                               [&] { return !procedure->Of({cIVXWin::kWinMsgMouseUpL}).empty(); });
    }
};

// With gutters of 4, a 300 x 200 window leaves (4, 4, 296, 196). The side bar takes x from 4 to
// 12, and another 4 pixels follow it, so the user area then starts at 16. A title bar ending at 24
// pushes the top to 24 + 4 = 28.
TEST_F(VXWinGen, UserAreaFollowsGuttersSideBarAndTitleBar) {
    cVXWinGen* window = Make({0, 0, 300, 200}, Gen::kWinGenNoTitleBar);
    cKJRect user;
    window->GetUserArea(user);
    EXPECT_RECT(user, 4, 4, 296, 196);
    window->SetWinGenFlag(Gen::kWinGenSideBar, true);
    window->GetUserArea(user);
    EXPECT_RECT(user, 16, 4, 296, 196);
    cIVXWin* side = window->GetChildWindowFromID(Gen::kWinGenSideBarID);
    ASSERT_NE(side, nullptr);
    EXPECT_RECT(side->GetArea(), 4, 4, 12, 196);

    cVXWinGen* titled = Make({0, 0, 300, 200});
    cVXWinGenTitleBar* bar = titled->GetTitleBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetL(), 4);
    EXPECT_EQ(bar->GetT(), 4);
    EXPECT_EQ(bar->GetW(), 292);
    // The bar gets a fixed height of 20 here, so the numbers below do not depend on the height it
    // chose for itself.
    bar->SetArea(4, 4, 296, 24);
    titled->SetWinGenFlag(Gen::kWinGenSideBar, true);
    titled->GetUserArea(user);
    EXPECT_RECT(user, 16, 28, 296, 196);
    side = titled->GetChildWindowFromID(Gen::kWinGenSideBarID);
    ASSERT_NE(side, nullptr);
    // The side bar starts one pixel above the title bar's bottom at 24, so the two overlap by a
    // row.
    EXPECT_EQ(side->GetT(), 23);
    // Setting the flag on a live window removes the existing bar at once and lays out the rest
    // again, with no further call needed.
    titled->SetWinGenFlag(Gen::kWinGenNoTitleBar, true);
    EXPECT_EQ(titled->GetTitleBar(), nullptr);
    EXPECT_FALSE(titled->ChildExists(Gen::kWinGenTitleBarID));
    EXPECT_EQ(side->GetT(), 4) << "without the title bar the side bar starts at the gutter";
    titled->GetUserArea(user);
    EXPECT_RECT(user, 16, 4, 296, 196);
}

TEST_F(VXWinGen, GuttersAndTheMinimumSize) {
    cVXWinGen* window = Make({0, 0, 300, 200});
    // The third and fourth values are not kept: right and bottom repeat left and top, so 2, 3, 9,
    // 9 reads back as 2, 3, 2, 3.
    window->SetGutters(int8_t(2), int8_t(3), int8_t(9), int8_t(9));
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    window->GetGutters(left, top, right, bottom);
    EXPECT_EQ(std::vector<int32_t>({left, top, right, bottom}), std::vector<int32_t>({2, 3, 2, 3}));

    int32_t minWidth = 0, minHeight = 0;
    window->GetTitleBar()->GetMinSize(minWidth, minHeight);
    // The request of 20 x 10 is too small and is raised to the minimum. The extra 8 in each
    // direction is twice the gutter of 4 that was in force at Init, not the 2 and 3 set above.
    window->SetArea(10, 20, 30, 30);
    EXPECT_RECT(window->GetArea(), 10, 20, 10 + minWidth + 8, 20 + minHeight + 8)
        << "the minimum is the bar's plus the gutters of Init";
}

TEST_F(VXWinGen, BackgroundUserDataAndObjects) {
    cVXWinGen* window = Make({0, 0, 100, 100});
    int32_t type = -1;
    cIVXBuffer* bitmap = nullptr;
    window->GetBackgroundBitmap(type, bitmap);
    EXPECT_EQ(type, Gen::kBGBltEdge) << "the factory has no default background";
    EXPECT_EQ(bitmap, nullptr);
    cKJAutoRefCount<cVXBuffer> checker = Checker();
    window->SetBackgroundBitmap(checker);
    window->GetBackgroundBitmap(type, bitmap);
    EXPECT_EQ(type, Gen::kBGBltEdge);
    EXPECT_EQ(bitmap, static_cast<cIVXBuffer*>(checker));
    cIVXBuffer* held = nullptr;
    ASSERT_TRUE(window->GetBackgroundBitmap(&held));
    EXPECT_EQ(held, static_cast<cIVXBuffer*>(checker));
    // This form of the getter hands over a reference that the caller has to give back, unlike the
    // form with a type, after which nothing is released here.
    held->Release();
    EXPECT_FALSE(window->GetBackgroundBitmap(nullptr));

    // The factory's background is taken, tiled, only by a window without one of its own.
    factory->SetSystemBMP(0xE2B14588, checker);
    // This window is attached while the factory has a picture and takes it over. The next one is
    // given its own bitmap before it is attached, so it must come out with its own bitmap and
    // mode.
    cVXWinGen* tiled = Make({0, 0, 100, 100});
    cKJAutoRefCount<cVXBuffer> own = Checker();
    auto* kept = Own(new cVXWinGen(manager, manager->GetKeyboard()));
    kept->SetBackgroundBitmap(Gen::kBGBltCopy, own);
    ASSERT_TRUE(background->ChildAdd(kept));
    // The factory's picture is removed before the windows are asked, so a right answer has to come
    // from what each window stored when it was attached.
    factory->SetSystemBMP(0xE2B14588, nullptr);
    tiled->GetBackgroundBitmap(type, bitmap);
    EXPECT_EQ(type, Gen::kBGBltTile);
    EXPECT_EQ(bitmap, static_cast<cIVXBuffer*>(checker));
    kept->GetBackgroundBitmap(type, bitmap);
    EXPECT_EQ(type, Gen::kBGBltCopy);
    EXPECT_EQ(bitmap, static_cast<cIVXBuffer*>(own));

    uint32_t value = 0;
    // Plain numbers have one slot, index 0, which is also what the getter without an index reads.
    // Index 1 is refused for writing and for reading.
    EXPECT_TRUE(window->SetUserData(0u, 77u));
    EXPECT_TRUE(window->GetUserData(0u, value));
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(window->GetUserData(), 77u);
    EXPECT_FALSE(window->SetUserData(1u, 5u));
    EXPECT_FALSE(window->GetUserData(1u, value));

    cKJAutoRefCount<cVXBuffer> object = Checker();
    // Objects are stored under a free choice of id, here 9, and fetched by interface. A successful
    // fetch adds a reference, hence the Release; an id that was not set, or was removed, makes the
    // fetch fail.
    ASSERT_TRUE(window->SetUserData(9u, static_cast<cIVXUnknown*>(static_cast<cIVXBuffer*>(object))));
    cIVXBuffer* back = nullptr;
    ASSERT_TRUE(window->GetUserData(9u, cIVXBuffer::kIID, reinterpret_cast<void**>(&back)));
    EXPECT_EQ(back, static_cast<cIVXBuffer*>(object));
    back->Release();
    EXPECT_FALSE(window->GetUserData(8u, cIVXBuffer::kIID, reinterpret_cast<void**>(&back)));
    window->RemoveUserData(9u);
    EXPECT_FALSE(window->GetUserData(9u, cIVXBuffer::kIID, reinterpret_cast<void**>(&back)));
}

// An id can be used by one child at a time, so the second bar 0x51 is refused although its area
// differs. A divider spans the window by itself: in a window 200 wide it ends at the right gutter,
// 196, and is 8 high from the given y of 60.
TEST_F(VXWinGen, ColourBarsTakeTheFactoryColoursAndRefuseATakenId) {
    cVXWinGen* window = Make({0, 0, 200, 120}, Gen::kWinGenNoTitleBar);
    ASSERT_TRUE(window->AddColorBar(0x51, 3, 0x0F, {4, 30, 50, 40}));
    EXPECT_FALSE(window->AddColorBar(0x51, 3, 0x0F, {4, 50, 50, 60}));
    ASSERT_TRUE(window->AddDividerH(0x52, 60));
    cIVXWinFlatRect* divider = nullptr;
    ASSERT_TRUE(window->GetChildAs(0x52, cIVXWinFlatRect::kIID, reinterpret_cast<void**>(&divider)));
    EXPECT_RECT(divider->AsIVXWin()->GetArea(), 3, 60, 196, 68);
    // 0x0E is 0x0F without its lowest bit, so a divider has three of the four edges switched on.
    EXPECT_EQ(divider->GetOutlineFlags(), 0x0E);
    uint8_t red = 0, green = 0, blue = 0;
    divider->GetOutlineColor(cIVXWinFlatRect::kEdgeTop, red, green, blue);
    EXPECT_EQ(std::vector<int>({red, green, blue}), std::vector<int>({40, 40, 90}))
        << "the outline colour is handed over whole";
    // The fill registered in SetUp, 150, 160, 200, is 0x96, 0xA0, 0xC8 in hex.
    EXPECT_EQ(divider->AsIVXWin()->GetFillColorRGB(), 0x96A0C8u);
    divider->Release();
    // The bar was added with a right side of 50; at the new width its right side goes to 300 - 4 =
    // 296.
    window->SetArea(0, 0, 300, 120);
    cIVXWin* bar = window->GetChildWindowFromID(0x51);
    EXPECT_EQ(bar->GetR(), 296) << "size mode 3 follows the right gutter";
    // The second removal already fails although no posted message has run in between. The child
    // list is checked after the posted messages have been processed.
    EXPECT_TRUE(window->RemoveColorBar(0x51));
    EXPECT_FALSE(window->RemoveColorBar(0x51));
    manager->ProcessPostedMessages();
    EXPECT_FALSE(window->ChildExists(0x51u));
}

// Attaching a window has to produce the attach, layout and init messages in that order. The test
// then covers the ways init can be answered, the layout message, a key the procedure takes, and
// the messages at destruction.
TEST_F(VXWinGen, ProcedureHearsAttachLayoutAndInitAndCanFailInit) {
    cKJAutoRefCount<RecordingProc> procedure = Proc();
    auto* window = Own(new cVXWinGen(manager, manager->GetKeyboard()));
    window->SetID(0x77);
    ASSERT_TRUE(window->SetWinProc(procedure));
    ASSERT_TRUE(background->ChildAdd(window));
    const std::vector<Seen> seen =
        procedure->Of({Gen::kWinGenMsgProcAttached, Gen::kWinGenMsgLayout, Gen::kWinGenMsgInit});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, Gen::kWinGenMsgProcAttached);
    EXPECT_EQ(seen[1].type, Gen::kWinGenMsgLayout);
    // The layout message carries the window's id, which is why the id is set before the window is
    // attached.
    EXPECT_EQ(seen[1].data1, 0x77u);
    EXPECT_EQ(seen[2].type, Gen::kWinGenMsgInit);
    for (cIVXWin* given : procedure->windows) {
        EXPECT_EQ(given, static_cast<cIVXWin*>(window));
    }

    struct Case {
        const char* name;
        bool early;
        bool late;
        bool initialised;
    };
    const Case cases[] = {{"unhandled", false, false, false},
                          {"handled in DoWinProcMessage", true, false, true},
                          {"handled in DoWinMsg", false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<RecordingProc> other = Proc();
        // The recorder answers init by default, so the set is emptied before each case chooses its
        // own route.
        other->handled.clear();
        if (c.early) {
            other->handled.insert(Gen::kWinGenMsgInit);
        }
        if (c.late) {
            other->handledLate.insert(Gen::kWinGenMsgInit);
        }
        auto* made = Own(new cVXWinGen(manager, manager->GetKeyboard()));
        made->SetWinGenFlag(Gen::kWinGenNoTitleBar, true);
        made->SetWinProc(other);
        // Init is called directly here, without a parent, so its result can be read. Either route
        // of handling the message is enough for success.
        EXPECT_EQ(made->Init(), c.initialised);
        EXPECT_EQ(other->Of({Gen::kWinGenMsgSized}).empty(), !c.initialised)
            << "a failed Init lays nothing out";
    }

    // The layout message runs the layout only for the window's own id.
    procedure->messages.clear();
    // With the window's own id the layout asks for the limits first and then reports the new size.
    // With 0x78 the message is not handled, and the procedure does not hear of it either.
    cVXMessage layout{Gen::kWinGenMsgLayout, 0x77, 0, 0};
    EXPECT_TRUE(window->DoMessage(layout));
    EXPECT_EQ(procedure->Types({Gen::kWinGenMsgGetSizeLimits, Gen::kWinGenMsgSized}),
              std::vector<uint32_t>({Gen::kWinGenMsgGetSizeLimits, Gen::kWinGenMsgSized}));
    procedure->messages.clear();
    cVXMessage other{Gen::kWinGenMsgLayout, 0x78, 0, 0};
    EXPECT_FALSE(window->DoMessage(other));
    EXPECT_TRUE(procedure->messages.empty());

    // A key the procedure takes never reaches the window: Escape does not close it.
    procedure->handled.insert(cIVXWin::kWinMsgKeyDown);
    // 0x1B is the key code of Escape. The message counts as handled because the procedure took it,
    // and the empty delete log shows that the window did not start closing.
    cVXMessage escape{cIVXWin::kWinMsgKeyDown, 0x1B, 0, 0};
    EXPECT_TRUE(window->DoMessage(escape));
    manager->ProcessPostedMessages();
    EXPECT_TRUE(background->Of(cIVXWin::kWinMsgChildDelete).empty());

    procedure->messages.clear();
    manager->DestroyWindow(window);
    // Shutdown is sent while the procedure is still attached, so it can clean up before the detach
    // message. The test's own reference keeps the window object alive, which makes the GetWinProc
    // call after the destruction valid.
    EXPECT_EQ(procedure->Types({Gen::kWinGenMsgShutdown, Gen::kWinGenMsgProcDetached}),
              std::vector<uint32_t>({Gen::kWinGenMsgShutdown, Gen::kWinGenMsgProcDetached}));
    EXPECT_EQ(window->GetWinProc(), nullptr);
}

// A change of size first asks the procedure for limits and then reports the result. The limits
// apply to the user area, not to the whole window.
TEST_F(VXWinGen, SizeChangesAskForLimitsAndReportTheUserArea) {
    cKJAutoRefCount<RecordingProc> procedure = Proc();
    cVXWinGen* window = Make({0, 0, 300, 200}, Gen::kWinGenNoTitleBar, 0, procedure);
    procedure->messages.clear();
    procedure->late.clear();
    window->SetArea(10, 10, 210, 110);
    std::vector<Seen> seen = procedure->Of({Gen::kWinGenMsgGetSizeLimits, Gen::kWinGenMsgSized});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, Gen::kWinGenMsgGetSizeLimits);
    EXPECT_RECT(seen[0].rect1, 0, 0, kUnlimited, kUnlimited);
    // The user area is given in the window's own coordinates: 200 x 100 less gutters of 4 is (4,
    // 4, 196, 96). The sized message adds the window's area in its parent's coordinates as the
    // second rectangle.
    EXPECT_RECT(seen[0].rect2, 4, 4, 196, 96);
    EXPECT_EQ(seen[1].type, Gen::kWinGenMsgSized);
    EXPECT_RECT(seen[1].rect1, 4, 4, 196, 96);
    EXPECT_RECT(seen[1].rect2, 10, 10, 210, 110);
    ASSERT_FALSE(procedure->late.empty());
    // The rectangle pointers do not fit DoWinMsg's 32-bit words. A cut pointer would look usable
    // and point elsewhere, so 0 has to arrive instead.
    for (const Seen& late : procedure->late) {
        EXPECT_EQ(late.data1, 0u) << "a pointer that does not fit 32 bits goes to DoWinMsg as 0, not cut";
        EXPECT_EQ(late.data2, 0u);
    }

    procedure->messages.clear();
    // The position changes but the size stays 200 x 100, so the sized message comes alone.
    window->SetArea(20, 20, 220, 120);
    EXPECT_EQ(procedure->Types({Gen::kWinGenMsgGetSizeLimits, Gen::kWinGenMsgSized}),
              std::vector<uint32_t>({Gen::kWinGenMsgSized}))
        << "a move keeps the size and asks for no limits";

    struct Case {
        const char* name;
        cKJRect limits;
        cKJRect asked;
        cKJRect result;
    };
    const Case cases[] = {
        {"maximum", {0, 0, 150, 60}, {0, 0, 400, 300}, {0, 0, 158, 68}},
        {"minimum", {250, 120, kUnlimited, kUnlimited}, {0, 0, 100, 100}, {0, 0, 258, 128}},
        {"minimum above maximum", {200, 90, 150, 60}, {0, 0, 400, 300}, {0, 0, 208, 98}},
    };
    // The gutters add 8 to each limit: a maximum of 150 x 60 holds the window at 158 x 68. When
    // the minimum is above the maximum the minimum wins, so 200 x 90 gives 208 x 98.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        procedure->handled.insert(Gen::kWinGenMsgGetSizeLimits);
        procedure->limits = c.limits;
        window->SetArea(c.asked);
        EXPECT_RECT(window->GetArea(), c.result.left, c.result.top, c.result.right, c.result.bottom);
        cKJRect user;
        window->GetUserArea(user);
        EXPECT_EQ(user.Width(), c.result.Width() - 8);
    }
}

// One frame must bring the background, after-background and done messages in that order. Answering
// the first takes over the whole background, including the frame, and the window then draws
// neither.
TEST_F(VXWinGen, PaintMessagesComeInOrderAndAHandledBackgroundStaysUndrawn) {
    cKJAutoRefCount<RecordingProc> procedure = Proc();
    cVXWinGen* window = Make({20, 20, 120, 100}, Gen::kWinGenNoTitleBar, 0, procedure);
    procedure->messages.clear();
    const vx::testing::BackBufferPicture drawn = Frame({0, 0, 140, 120});
    const std::vector<Seen> seen = procedure->Of(
        {Gen::kWinGenMsgPaintBackground, Gen::kWinGenMsgPaintAfterBackground, Gen::kWinGenMsgPaintDone});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, Gen::kWinGenMsgPaintBackground);
    EXPECT_EQ(seen[1].type, Gen::kWinGenMsgPaintAfterBackground);
    EXPECT_EQ(seen[2].type, Gen::kWinGenMsgPaintDone);
    EXPECT_EQ(seen[0].rect1.Width(), 100);
    // (70, 60) is the middle of the window, well away from the frame lines.
    EXPECT_EQ(drawn.At(70, 60) & 0xFFFFFF, 0x808080u) << "the raised face in the fill colour";

    procedure->handled.insert(Gen::kWinGenMsgPaintBackground);
    // The parents are invalidated too, so the background window paints over the old face;
    // otherwise pixels of the first frame could remain and hide the result.
    window->InvalidateSelfAndParents();
    const vx::testing::BackBufferPicture undrawn = Frame({0, 0, 140, 120});
    EXPECT_EQ(undrawn.At(70, 60) & 0xFFFFFF, kBackgroundColour);
    EXPECT_EQ(undrawn.At(20, 20) & 0xFFFFFF, kBackgroundColour) << "no frame either";

    // With this flag the procedure is not asked to paint the background at all, even though it
    // still answers that message.
    window->SetWinGenFlag(Gen::kWinGenNoPaint, true);
    procedure->messages.clear();
    Frame({0, 0, 140, 120});
    EXPECT_TRUE(procedure->Of({Gen::kWinGenMsgPaintBackground}).empty());
}

// An unhandled hit test falls back to the window's rectangle and ignores the answer field, as the
// case with answer 1 outside shows. A handled one overrides the rectangle both ways: it can reject
// a point inside and accept one outside.
TEST_F(VXWinGen, AHandledHitTestDecides) {
    cKJAutoRefCount<RecordingProc> procedure = Proc();
    cVXWinGen* window = Make({100, 100, 200, 200}, Gen::kWinGenNoTitleBar, 0, procedure);
    struct Case {
        const char* name;
        bool handled;
        uint32_t answer;
        int32_t x, y;
        bool inside;
    };
    const Case cases[] = {
        {"unhandled inside", false, 0, 150, 160, true},
        {"unhandled outside", false, 1, 250, 160, false},
        {"answer 0 inside", true, 0, 150, 160, false},
        {"answer 1 outside", true, 1, 250, 160, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set is rebuilt for each case, so the hit test entry of an earlier case does not
        // carry over.
        procedure->handled = {Gen::kWinGenMsgInit};
        if (c.handled) {
            procedure->handled.insert(Gen::kWinGenMsgHitTest);
        }
        procedure->hitAnswer = c.answer;
        procedure->messages.clear();
        EXPECT_EQ(window->IsPointInWindowScreenCoordinates(c.x, c.y), c.inside);
        const std::vector<Seen> seen = procedure->Of({Gen::kWinGenMsgHitTest});
        ASSERT_EQ(seen.size(), 1u);
        // The point is sent relative to the window, with x in the upper 16 bits and y in the
        // lower. For (150, 160) that is 50 and 60, packed as 0x32003C.
        EXPECT_EQ(seen[0].data1, (uintptr_t(c.x - 100) << 16) | uintptr_t(c.y - 100));
    }
}

TEST_F(VXWinGen, BackgroundsMatchTheirPictures) {
    cKJAutoRefCount<cVXBuffer> checker = Checker();
    struct Case {
        const char* name;
        int32_t type;
        bool bitmap;
    };
    const Case cases[] = {{"wingen_tile", Gen::kBGBltTile, true},
                          {"wingen_copy", Gen::kBGBltCopy, true},
                          {"wingen_edge", Gen::kBGBltEdge, true},
                          {"wingen_face", Gen::kBGBltEdge, false}};
    // Each window is destroyed before the next is made, so a picture shows one window alone. The
    // last case uses the edge mode without a bitmap, which draws the plain face.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinGen* window = Make({10, 10, 90, 70}, Gen::kWinGenNoTitleBar);
        window->SetBackgroundBitmap(c.type, c.bitmap ? static_cast<cIVXBuffer*>(checker) : nullptr);
        vx::testing::ExpectPicture(Frame({0, 0, 100, 80}), c.name);
        manager->DestroyWindow(window);
    }
}

// The frame lines must be there whether the inside is a bitmap or nothing at all. The window is
// captured exactly, so picture coordinates 0 to 79 and 0 to 59 are its own pixels.
TEST_F(VXWinGen, TheFrameOutlineIsWhiteAboveAndBlackBelow) {
    cKJAutoRefCount<cVXBuffer> checker = Checker();
    struct Case {
        const char* name;
        bool bitmap;
        uint32_t flags;
    };
    const Case cases[] = {{"over a bitmap", true, 0},
                          {"without a background", false, Gen::kWinGenNoBackground}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinGen* window = Make({10, 10, 90, 70}, Gen::kWinGenNoTitleBar | c.flags);
        window->SetBackgroundBitmap(Gen::kBGBltTile, c.bitmap ? static_cast<cIVXBuffer*>(checker) : nullptr);
        const vx::testing::BackBufferPicture picture = Frame({10, 10, 90, 70});
        ASSERT_EQ(picture.width, 80u);
        int wrong = 0;
        // Wrong pixels are counted, so a broken frame gives one failure instead of hundreds. The
        // bottom row is checked from x = 1 and the right column from y = 1, because the corners
        // (0, 59) and (79, 0) belong to the white lines.
        for (uint32_t x = 0; x < 80; ++x) {
            wrong += (picture.At(x, 0) & 0xFFFFFF) != 0xFFFFFF;
            wrong += x > 0 && (picture.At(x, 59) & 0xFFFFFF) != 0;
        }
        for (uint32_t y = 0; y < 60; ++y) {
            wrong += (picture.At(0, y) & 0xFFFFFF) != 0xFFFFFF;
            wrong += y > 0 && (picture.At(79, y) & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(wrong, 0);
        if (!c.bitmap) {
            EXPECT_EQ(picture.At(40, 30) & 0xFFFFFF, kBackgroundColour) << "nothing inside the outline";
        }
        manager->DestroyWindow(window);
    }
}

TEST_F(VXWinGen, DraggingTheTitleBarTheFrameAndACorner) {
    // A move shifts both sides, while sizing moves the grabbed ones: dragging the left edge by
    // (30, 20) takes left from 100 to 130 and ignores the 20. The corner follows both, from 400 to
    // 410 and from 300 to 305. Without a title bar the frame itself moves the window; with one,
    // and without sizing, the frame does nothing.
    struct Case {
        const char* name;
        uint32_t setFlags;
        int32_t x, y, dx, dy;
        cKJRect result;
    };
    // The window lies at (100, 100, 400, 300); its title bar begins at (104, 104).
    const Case cases[] = {
        {"title bar moves", 0, 200, 110, 30, 20, {130, 120, 430, 320}},
        {"a procedure's answer to the press is ignored",
         Gen::kWinGenMoveable,
         200,
         110,
         30,
         20,
         {130, 120, 430, 320}},
        {"frame without sizing", 0, 101, 200, 30, 20, {100, 100, 400, 300}},
        {"left edge with sizing", Gen::kWinGenSizeable, 101, 200, 30, 20, {130, 100, 400, 300}},
        {"no title bar moves", Gen::kWinGenNoTitleBar, 101, 200, 30, 20, {130, 120, 430, 320}},
        {"bottom-right corner", Gen::kWinGenSizeable, 398, 298, 10, 5, {100, 100, 410, 305}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<RecordingProc> procedure = Proc();
        // The moveable flag doubles as the mark for the case in which the procedure answers the
        // button press. Giving another case exactly this flag value would turn on the same answer
        // there.
        if (c.setFlags == Gen::kWinGenMoveable) {
            procedure->handled.insert(cIVXWin::kWinMsgMouseDownL);
        }
        cVXWinGen* window = Make({100, 100, 400, 300}, c.setFlags, 0, procedure);
        ASSERT_TRUE(Drag(window, procedure, c.x, c.y, c.dx, c.dy)) << "the drag never reached the window";
        EXPECT_RECT(window->GetArea(), c.result.left, c.result.top, c.result.right, c.result.bottom);
        // After the button is up, the drag mode must be back at 0 and the mouse capture given up,
        // or later input would still go to this window.
        EXPECT_EQ(window->GetDragMode(), 0);
        EXPECT_EQ(manager->VXGetCapture(), nullptr);
        // A dx of 10 picks out the corner case. The pointer ends at 398 + 10 - 100 = 308 in a
        // window now 310 wide, so it still lies on the corner that was grabbed.
        if (c.dx == 10) {
            int32_t x = 0;
            int32_t y = 0;
            manager->GetCursorRelativePosition(window, x, y);
            EXPECT_EQ(x, c.x + c.dx - 100) << "the pointer keeps its place in the window";
            EXPECT_EQ(window->calc_size_mode(x, y), cVXWinGen::kSizeBottomRight);
        }
        manager->DestroyWindow(window);
    }
}

// Moving the pointer over each part of the frame must set the hover mode and the matching cursor.
// Cursors are registered for three sizing shapes; the bottom edge gets none of these and has to
// show the hand instead.
TEST_F(VXWinGen, HoveringTheFrameShowsTheSizingCursors) {
    cIVXCursorManager* cursors = manager->GetCursorManager();
    ASSERT_NE(cursors, nullptr);
    cKJAutoRefCount<cKJCursor> sizeWE(new cKJCursor());
    cKJAutoRefCount<cKJCursor> sizeNWSE(new cKJCursor());
    cKJAutoRefCount<cKJCursor> sizeNESW(new cKJCursor());
    cursors->AddCursor(sizeWE, cIVXCursor::kSizeWE);
    cursors->AddCursor(sizeNWSE, cIVXCursor::kSizeNWSE);
    cursors->AddCursor(sizeNESW, cIVXCursor::kSizeNESW);
    cKJAutoRefCount<RecordingProc> procedure = Proc();
    cVXWinGen* window = Make({100, 100, 400, 300}, Gen::kWinGenSizeable, 0, procedure);
    cKJAutoRefCount<cKJCursor> own(new cKJCursor());
    // The window's own cursor differs from the sizing ones, so the last case can tell that it
    // returned over the user area.
    window->SetCursor(own, false);
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t mode;
        cIVXCursor* cursor;
    };
    const Case cases[] = {
        {"left edge", 101, 200, cVXWinGen::kSizeLeft, sizeWE},
        {"bottom-right corner", 398, 298, cVXWinGen::kSizeBottomRight, sizeNWSE},
        {"top-right corner", 398, 101, cVXWinGen::kSizeTopRight, sizeNESW},
        {"title bar", 200, 110, cVXWinGen::kSizeMove, cursors->GetCursor(cIVXCursor::kArrow)},
        {"bottom edge falls back", 200, 298, cVXWinGen::kSizeBottom, cursors->GetCursor(cIVXCursor::kHand)},
        {"user area shows the window's own cursor", 250, 200, cVXWinGen::kSizeNone, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait ends when the window reports the expected hover mode, so the cursor is compared
        // after the movement has been processed.
        ASSERT_TRUE(program->XInput(c.x, c.y, "sleep 0.1", [&] { return window->GetHoverMode() == c.mode; }));
        EXPECT_EQ(cursors->GetCursor(), c.cursor);
    }
    // The test's cursors are taken out again, so the manager no longer hands them out for these
    // shapes.
    cursors->RemoveCursor(cIVXCursor::kSizeWE);
    cursors->RemoveCursor(cIVXCursor::kSizeNWSE);
    cursors->RemoveCursor(cIVXCursor::kSizeNESW);
}

TEST_F(VXWinGen, EscapeEndsTheModalLoopWithTheCloseId) {
    auto* window = Own(new cVXWinGen(manager, manager->GetKeyboard()));
    window->SetArea(100, 100, 300, 250);
    // The key is posted before the loop starts, because DoModalWin does not return until the loop
    // ends; nothing after that call could send it.
    ASSERT_TRUE(manager->VXWinMsgPost_Keyboard(cIVXWin::kWinMsgKeyDown, 0x1B, 0));
    EXPECT_EQ(manager->DoModalWin(window), int32_t(Gen::kSysBtnClose));
    // Unlike a child window, which its parent deletes, the modal window remains valid and its
    // owner still has to dispose of it.
    EXPECT_TRUE(manager->IsWindowValid(window)) << "a modal window is only ended";
}

// Both ways of closing end in a child-delete message to the parent that names the window. The
// message is posted, so the window is not yet removed when the key or click has been handled.
TEST_F(VXWinGen, EscapeAndTheCloseButtonHaveTheParentDeleteTheWindow) {
    cVXWinGen* window = Make({100, 100, 300, 250});
    window->SetFocus();
    cVXMessage escape{cIVXWin::kWinMsgKeyDown, 0x1B, 0, 0};
    EXPECT_TRUE(manager->ProcessKeyboardMessage(escape));
    manager->ProcessPostedMessages();
    std::vector<cVXMessage> deletes = background->Of(cIVXWin::kWinMsgChildDelete);
    ASSERT_EQ(deletes.size(), 1u);
    // The pointer is converted to cIVXWin before it becomes an integer, since the address of that
    // base may differ from the address of the object.
    EXPECT_EQ(deletes[0].mData1, reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(window)));
    EXPECT_FALSE(background->ChildExists(window)) << "the test's reference keeps the shut window alive";
    EXPECT_FALSE(window->GetFlag(cIVXWin::kWinFlagInitialized));

    // The log is cleared so that the count of one below belongs to the second window.
    background->messages.clear();
    cVXWinGen* clicked = Make({100, 100, 300, 250});
    cIVXWin* close = clicked->GetTitleBar()->GetButton(Gen::kSysBtnClose)->AsIVXWin();
    const cKJRect button = close->GetAreaAbsolute();
    // The click goes 8 pixels inside the button's screen area. The condition itself processes
    // posted messages, because the deletion it waits for arrives as one.
    ASSERT_TRUE(program->XInput(button.left + 8, button.top + 8, "click 1", [&] {
        manager->ProcessPostedMessages();
        return !background->ChildExists(clicked);
    })) << "the click never closed the window";
    EXPECT_FALSE(clicked->GetFlag(cIVXWin::kWinFlagInitialized));
    deletes = background->Of(cIVXWin::kWinMsgChildDelete);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].mData1, reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(clicked)));
}

// A key the window has no use for goes on to the parent with its data unchanged: 'A' with flags 2
// arrives as exactly that. The second half checks that closing needs a parent to send the delete
// to.
TEST_F(VXWinGen, KeysGoOnAndAParentlessWindowPostsNoDelete) {
    cVXWinGen* window = Make({100, 100, 300, 250});
    window->SetFocus();
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 'A', 2, 0};
    manager->ProcessKeyboardMessage(key);
    const std::vector<cVXMessage> keys = background->Of(cIVXWin::kWinMsgKeyDown);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back().mData1, uintptr_t('A'));
    EXPECT_EQ(keys.back().mData2, 2u);

    // 0x73 is the F4 key. The message is handled at once, but the resulting delete stays in the
    // queue until posted messages are processed further down.
    cVXMessage altF4{cIVXWin::kWinMsgKeyDown, 0x73, cIVXWin::kKeyFlagAlt, 0};
    EXPECT_TRUE(window->DoMessage(altF4));

    auto* alone = Own(new cVXWinGen(manager, manager->GetKeyboard()));
    // Init is called by hand because no ChildAdd does it for a window without a parent.
    ASSERT_TRUE(alone->Init());
    background->messages.clear();
    // Having no parent to notify, the window refuses and stays initialised. The single delete
    // counted afterwards is the pending one from Alt-F4 above, which was posted before the log was
    // cleared but delivered later.
    EXPECT_FALSE(alone->kill_self(Gen::kSysBtnClose));
    manager->ProcessPostedMessages();
    EXPECT_EQ(background->Of(cIVXWin::kWinMsgChildDelete).size(), 1u) << "only the Alt-F4 of the child";
    EXPECT_TRUE(alone->GetFlag(cIVXWin::kWinFlagInitialized));
}

// The factory's ready-made window can be moved and closed, by button or Escape, but not resized.
// These flags come from the factory's preset, since the test sets none itself.
TEST_F(VXWinGen, TheFactoryPresetMakesAFramedWindow) {
    void* out = nullptr;
    ASSERT_TRUE(factory->CreateDefaultCtrl(cIVXWinCtrlMgr::kGenericWindowCLSID, Gen::kIID, &out));
    auto* made = static_cast<cIVXWinGen*>(out);
    // The test takes its own hold on the window before giving back the reference from the creation
    // call, so `made` stays usable in the checks below.
    OwnWin(made->AsIVXWin());
    made->Release();
    EXPECT_EQ(made->GetCLSID(), cVXWinGen::kCLSID);
    EXPECT_TRUE(made->GetWinGenFlag(Gen::kWinGenMoveable));
    EXPECT_TRUE(made->GetWinGenFlag(Gen::kWinGenCloseOnEscape));
    EXPECT_TRUE(made->GetWinGenFlag(Gen::kWinGenCloseBtn));
    EXPECT_FALSE(made->GetWinGenFlag(Gen::kWinGenSizeable));
}

// A larger dialog that combines buttons, labels, colour bars and bitmaps and is compared as one
// picture. Each kind has its own range of ids, from 100, 200, 300 and 400, so none collide.
TEST_F(VXWinGen, AFiftyControlDialogMatchesItsPicture) {
    cVXWinGen* dialog = Make({20, 20, 420, 320});
    dialog->SetCaption(cKJString("Settings of the character"));
    cKJAutoRefCount<cVXBuffer> checker = Checker();
    for (int index = 0; index < 20; ++index) {
        // The buttons stand in four columns 96 apart and five rows 24 apart. Button 7 is in column
        // 3 and row 1, so it starts at x = 12 + 288 = 300 and y = 34 + 24 = 58.
        const int32_t x = 12 + (index % 4) * 96;
        const int32_t y = 34 + (index / 4) * 24;
        cIVXWinBtn* button =
            factory->CreateButton(cIVXWinBtn::kBtnStyleStandard, 100 + index,
                                  cKJString("Button " + std::to_string(index)), nullptr, nullptr, 0);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(dialog->ChildAdd(button->AsIVXWin()));
        button->AsIVXWin()->SetArea(x, y, x + 88, y + 20);
        // The creation reference is given back after the last use of the pointer; the dialog keeps
        // the attached control.
        button->Release();
        cIVXWinText* label = factory->CreateLabel(200 + index, cKJString("Label " + std::to_string(index)));
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(dialog->ChildAdd(label->AsIVXWin()));
        // The labels use the same columns below the buttons, with rows 18 apart and 16 high: label
        // 7 covers y from 178 to 194.
        label->AsIVXWin()->SetArea(x, 160 + (index / 4) * 18, x + 88, 176 + (index / 4) * 18);
        label->Release();
    }
    for (int index = 0; index < 5; ++index) {
        // Five bars 68 wide at steps of 76 fit the 400 wide dialog: the last runs from 316 to 384.
        // Each bitmap sits at the same x, just below its bar, and is moved rather than sized.
        const int32_t x = 12 + index * 76;
        ASSERT_TRUE(dialog->AddColorBar(300 + index, 0, 0x0F, {x, 254, x + 68, 262}));
        cIVXWinBMP* bitmap = factory->CreateWinBMP(400 + index, checker, true);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(dialog->ChildAdd(bitmap->AsIVXWin()));
        bitmap->AsIVXWin()->VXWinMoveTo(x, 266);
        bitmap->Release();
    }
    // 20 buttons, 20 labels, 5 bars and 5 bitmaps make 50, and the title bar is a child as well.
    // Checking the count first tells a missing control apart from one that is drawn wrongly.
    EXPECT_EQ(dialog->GetChildCount(), 51u) << "50 controls and the title bar";
    vx::testing::ExpectPicture(Frame({0, 0, 440, 340}), "wingen_dialog");
}

} // namespace
