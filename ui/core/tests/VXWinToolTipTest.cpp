/*
 * Exercises the tip manager through the message server and the tip window's layout on its own.
 * Behaviour tests obtain the manager from the fixture, send start, update, colour and stop
 * messages, pump the program, and then read window state or the notices the recorder collected.
 * Layout tests skip the manager: they hand a request to a stand-alone tip window with CopyTipInfo,
 * then call update_offscreen_buffer before reading its box and area. Requests from one fixture
 * share a single text string, and a tip's id is written back into the caller's request when its
 * start message is handled.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/VXWinCtrlMgrStandIn.h"
#include "framework/KJSystemService.h"
#include "text/KJTextEncoding.h"
#include "ui/core/VXWinToolTip.h"
#include "ui/core/VXWinToolTipMgr.h"
#include "ui/core/tests/VXOverlayTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both margins are applied on each side of the text, so a box is 2 * 4 = 8 wider and 2 * 2 = 4
// higher than the text inside it.
constexpr signed char kMarginX = 4;
constexpr signed char kMarginY = 2;

// The control factory as far as tips use it: its ellipsis text.
class EllipsisCtrlMgr : public vx::testing::WinCtrlMgrStandIn {
public:
    explicit EllipsisCtrlMgr(const char* ellipsis) : mText(ellipsis) {}
    // The result points into this object, so the factory must outlive its use. Ids other than the
    // ellipsis id give null.
    cIVXString* DefaultText(uint32_t id) override {
        return id == cVXWinToolTip::kEllipsisTextID ? &mText : nullptr;
    }
    cKJString mText;
};

// Fixture for both kinds of test. The manager is created on demand, so layout tests run without
// one and without its tip window.
class VXWinToolTipTest : public vx::overlaytest::OverlayProgram {
protected:
    void SetUp() override {
        OverlayProgram::SetUp();
        font = Font("Arial", 12);
        // A fatal failure here skips the test body, but gtest still calls TearDown, which
        // therefore has to cope with a fixture that is only partly set up.
        ASSERT_NE(font, nullptr);
    }
    // The manager is shut down while the base fixture's program still exists, and the recorder is
    // unregistered before it is destroyed with the fixture. The removals also run in tests that
    // never called Manager() and so never registered it.
    void TearDown() override {
        if (mManager != nullptr) {
            mManager->Shutdown();
            mManager = nullptr;
        }
        server->RemoveNotification(&recorder, kMsgTipShown);
        server->RemoveNotification(&recorder, kMsgTipTimedOut);
        OverlayProgram::TearDown();
    }
    // The manager, initialised with the test font; its tip window is a child of the main window.
    cVXWinToolTipMgr* Manager() {
        if (mManager == nullptr) {
            // The result is walked down from the message target interface to the concrete class.
            // static_cast checks nothing at run time, so CreateNewObject must really deliver a
            // cVXWinToolTipMgr.
            mManager = static_cast<cVXWinToolTipMgr*>(static_cast<cIVXWinToolTipMgr*>(
                static_cast<cIVXMessageTarget*>(cVXWinToolTipMgr::CreateNewObject())));
            EXPECT_TRUE(mManager->Init(font, kMarginX, kMarginY));
            // Only these two notices are recorded, so a test can read an empty message list as
            // "neither shown by the timer nor timed out".
            server->AddNotification(&recorder, kMsgTipShown);
            server->AddNotification(&recorder, kMsgTipTimedOut);
        }
        return mManager;
    }
    // Call Manager() first, since its tip window is the one searched for. A child of another class
    // gives null through the dynamic_cast.
    cVXWinToolTip* TipWindow() {
        return dynamic_cast<cVXWinToolTip*>(main->GetChildWindowFromID(cVXWinToolTip::kTipWindowID));
    }
    // A stand-alone tip window under the main window, for layout.
    cVXWinToolTip* LayoutWindow() {
        cKJAutoRefCount<cVXWinToolTip> tip(new cVXWinToolTip(manager, manager->GetKeyboard()));
        // No manager is involved here, so the font and margins that Init would otherwise receive
        // are set directly.
        tip->SetFont(font, kMarginX, kMarginY);
        EXPECT_TRUE(main->ChildAdd(tip));
        mWindows.emplace_back(static_cast<cIVXWin*>(static_cast<cVXWinToolTip*>(tip)));
        return tip;
    }
    // Builds a request around an anchor 30 wide and 20 high. The text pointer refers to the
    // fixture's mText, so a second call also changes the text seen through earlier requests; a
    // test that needs two texts at once must supply its own string.
    tVXTipInfo Request(uint32_t flags, const char* text = "Tip") {
        mText = cKJString(text);
        tVXTipInfo info;
        info.flags = flags;
        info.text = &mText;
        info.anchorLeft = 65;
        info.anchorTop = 50;
        info.anchorRight = 95;
        info.anchorBottom = 70;
        info.textColor = 0x000000;
        info.backgroundColor = 0xFFFFE0;
        info.outlineColor = 0x404040;
        return info;
    }
    // Start and update messages carry the address of a request in data1, so that request must stay
    // alive during the call. The start handler runs inside MessageSend: tests read the new tipId
    // straight afterwards, without pumping.
    void Send(uint32_t type, uintptr_t data1, uintptr_t data2 = 0) {
        cVXMessage message{type, data1, data2, 0};
        server->MessageSend(message);
    }
    void Stop(uint32_t id) {
        Send(kMsgTipStop, id);
        Pump();
    }

    cKJAutoRefCount<cIVXFont> font;
    vx::overlaytest::Recorder recorder;
    cKJAutoRefCount<cVXWinToolTipMgr> mManager;
    cKJString mText;
};

} // namespace

TEST_F(VXWinToolTipTest, TipsAreNumberedAndAStaleStopIsIgnored) {
    cVXWinToolTipMgr* tips = Manager();
    cVXWinToolTip* window = TipWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsVisible());

    tVXTipInfo first = Request(kTipFlagShowNow);
    Send(kMsgTipStart, reinterpret_cast<uintptr_t>(&first));
    Pump();
    EXPECT_EQ(first.tipId, 1u);
    EXPECT_TRUE(window->IsVisible());

    // Without the show-now flag tip 2 is current but still waiting for its tick, which is why the
    // window is hidden while the timer runs.
    tVXTipInfo second = Request(0);
    Send(kMsgTipStart, reinterpret_cast<uintptr_t>(&second));
    Pump();
    EXPECT_EQ(second.tipId, 2u);
    EXPECT_FALSE(window->IsVisible()) << "the start of tip 2 hides tip 1";
    EXPECT_EQ(tips->GetCurrentTipId(), 2u);

    Stop(1);
    EXPECT_EQ(tips->GetCurrentTipId(), 2u) << "the stale stop of tip 1 hides nothing";
    EXPECT_TRUE(tips->IsTimerRunning());

    // 12345 is the id of no tip started here; the stop works regardless, because this message does
    // not compare ids.
    Send(kMsgTipStopAny, 12345);
    Pump();
    EXPECT_EQ(tips->GetCurrentTipId(), kTipIdNone);
    EXPECT_FALSE(tips->IsTimerRunning());

    // With no tip current a stop of "none" matches and still hides the window.
    window->ShowWindow();
    Stop(kTipIdNone);
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(VXWinToolTipTest, UpdatesAndColoursReachOnlyTheCurrentShownTip) {
    Manager();
    cVXWinToolTip* window = TipWindow();
    // Pixel (1, 1) lies inside the 4 by 2 margins, clear of the text, so it shows the background.
    // A buffer that is missing or cannot be locked gives the marker value instead of a pixel.
    auto backgroundPixel = [window] {
        cIVXBuffer* buffer = window->GetOffscreenBuffer();
        if (buffer == nullptr || !buffer->Lock(cIVXBuffer::kLockReadPixels)) {
            return 0xDEADBEEFu;
        }
        const uint32_t pixel = buffer->GetPixel(1, 1);
        buffer->Unlock(cIVXBuffer::kLockReadPixels);
        return pixel;
    };
    tVXTipInfo info = Request(0);
    Send(kMsgTipStart, reinterpret_cast<uintptr_t>(&info));
    cKJString changedText("Changed");
    tVXTipInfo changed = Request(0);
    changed.text = &changedText;
    // The id matches the current tip, so the only ground for ignoring this update is that the tip
    // is not yet shown.
    changed.tipId = info.tipId;
    Send(kMsgTipUpdate, reinterpret_cast<uintptr_t>(&changed));
    EXPECT_STREQ(window->GetCaption().Data(), "Tip") << "no update before the tip is shown";

    info = Request(kTipFlagShowNow);
    Send(kMsgTipStart, reinterpret_cast<uintptr_t>(&info));
    Pump();
    // The restart gave the tip a new number, so the old id would now make the update stale.
    changed.tipId = info.tipId;
    Send(kMsgTipUpdate, reinterpret_cast<uintptr_t>(&changed));
    Pump();
    EXPECT_STREQ(window->GetCaption().Data(), "Changed");
    EXPECT_TRUE(window->IsVisible());

    const uint32_t before = backgroundPixel();
    // The id before the current one belongs to the tip started first in this test.
    Send(kMsgTipBackColor, info.tipId - 1, 0x00FF00);
    Pump();
    EXPECT_EQ(backgroundPixel(), before) << "a colour for another tip is ignored";
    Send(kMsgTipBackColor, info.tipId, 0x00FF00);
    Pump();
    // Pixels are read in the buffer's own format, so the expected green is converted by the same
    // buffer before comparing.
    EXPECT_EQ(backgroundPixel(), window->GetOffscreenBuffer()->ConvertRGBValueToNative(0, 255, 0));
}

TEST_F(VXWinToolTipTest, ADelayedTipShowsAtTheFirstTickAndTimesOutAtTheThird) {
    Manager();
    cVXWinToolTip* window = TipWindow();
    tVXTipInfo info = Request(0);
    // The clock starts before the message is sent, so the lower bounds below cannot fail merely
    // because sending took time.
    const auto start = Clock::now();
    Send(kMsgTipStart, reinterpret_cast<uintptr_t>(&info));
    const auto shown = PumpUntil([&] { return recorder.Count(kMsgTipShown) != 0; }, start);
    EXPECT_GE(shown.count(), 700);
    EXPECT_LE(shown.count(), 1000);
    // The notice can be counted before the window's own work is done, so the queue is pumped once
    // more before visibility is checked.
    Pump();
    EXPECT_TRUE(window->IsVisible());
    ASSERT_EQ(recorder.Count(kMsgTipShown), 1u);
    EXPECT_EQ(recorder.messages[0].mData1, info.tipId);

    const auto hidden = PumpUntil([&] { return recorder.Count(kMsgTipTimedOut) != 0; }, start);
    // The third tick is due no sooner than three times the 700 ms lower bound of the first, 3 *
    // 700 = 2100; the upper bound leaves room for late ticks.
    EXPECT_GE(hidden.count(), 2100);
    EXPECT_LE(hidden.count(), 2800);
    Pump();
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(recorder.messages.back().mData1, info.tipId);
}

TEST_F(VXWinToolTipTest, ATipShownAtOnceStillTimesOutWithoutAShownNotice) {
    Manager();
    cVXWinToolTip* window = TipWindow();
    tVXTipInfo info = Request(kTipFlagShowNow);
    const auto start = Clock::now();
    Send(kMsgTipStart, reinterpret_cast<uintptr_t>(&info));
    Pump();
    EXPECT_TRUE(window->IsVisible()) << "shown before any tick";
    const auto hidden = PumpUntil([&] { return recorder.Count(kMsgTipTimedOut) != 0; }, start);
    // The same bounds as for a delayed tip: the time-out runs from the start message, so showing
    // the tip early does not shorten or extend it.
    EXPECT_GE(hidden.count(), 2100);
    EXPECT_LE(hidden.count(), 2800);
    Pump();
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(recorder.Count(kMsgTipShown), 0u);
}

TEST_F(VXWinToolTipTest, AKeptTipStaysUntilStopped) {
    cVXWinToolTipMgr* tips = Manager();
    cVXWinToolTip* window = TipWindow();
    // The keep flag alone also shows the tip at once; no show-now flag is set here.
    tVXTipInfo info = Request(kTipFlagKeep);
    Send(kMsgTipStart, reinterpret_cast<uintptr_t>(&info));
    Pump();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(tips->IsTimerRunning());
    // 3200 ms is well past the 2800 ms by which an ordinary tip must have timed out.
    PumpFor(3200ms);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(recorder.messages.empty());
    Stop(info.tipId);
    EXPECT_FALSE(window->IsVisible());
}

TEST_F(VXWinToolTipTest, TheBoxIsPlacedAroundTheAnchorAndKeptInsideTheMainWindow) {
    cVXWinToolTip* tip = LayoutWindow();
    struct Case {
        uint32_t flags;
        // The expected left and top for a box of w x h around the anchor (65, 50, 95, 70).
        int32_t (*x)(int32_t w);
        int32_t (*y)(int32_t h);
    };
    // The gap to the anchor is 2: 95 + 2 = 97 on the right, 70 + 2 = 72 below. Centring uses the
    // anchor's 30 by 20 size and integer division that truncates towards zero: a box 41 wide gets
    // 65 + (30 - 41) / 2 = 65 - 5 = 60 as its left edge.
    const Case cases[] = {
        {kTipPlaceOverTopLeft, [](int32_t) { return 65; }, [](int32_t) { return 50; }},
        {kTipPlaceLeftTop, [](int32_t w) { return 65 - w - 2; }, [](int32_t) { return 50; }},
        {kTipPlaceLeftCentre, [](int32_t w) { return 65 - w - 2; },
         [](int32_t h) { return 50 + (20 - h) / 2; }},
        {kTipPlaceLeftBottom, [](int32_t w) { return 65 - w - 2; }, [](int32_t h) { return 70 - h; }},
        {kTipPlaceRightTop, [](int32_t) { return 97; }, [](int32_t) { return 50; }},
        {kTipPlaceRightCentre, [](int32_t) { return 97; }, [](int32_t h) { return 50 + (20 - h) / 2; }},
        {kTipPlaceRightBottom, [](int32_t) { return 97; }, [](int32_t h) { return 70 - h; }},
        {kTipPlaceAboveLeft, [](int32_t) { return 65; }, [](int32_t h) { return 50 - h - 2; }},
        {kTipPlaceAboveCentre, [](int32_t w) { return 65 + (30 - w) / 2; },
         [](int32_t h) { return 50 - h - 2; }},
        {kTipPlaceAboveRight, [](int32_t w) { return 95 - w; }, [](int32_t h) { return 50 - h - 2; }},
        {kTipPlaceBelowLeft, [](int32_t) { return 65; }, [](int32_t) { return 72; }},
        {kTipPlaceBelowCentre, [](int32_t w) { return 65 + (30 - w) / 2; }, [](int32_t) { return 72; }},
        {kTipPlaceBelowRight, [](int32_t w) { return 95 - w; }, [](int32_t) { return 72; }},
        {0, [](int32_t w) { return 65 + (30 - w) / 2; }, [](int32_t) { return 72; }},
        // The first bit set wins.
        {kTipPlaceRightTop | kTipPlaceBelowRight, [](int32_t) { return 97; }, [](int32_t) { return 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(tip->CopyTipInfo(Request(c.flags)));
        // This call measures the text and places the window, so the text box and area are valid
        // only after it. The size is read back rather than fixed, which keeps the table
        // independent of the font's metrics.
        ASSERT_TRUE(tip->update_offscreen_buffer());
        const int32_t w = tip->GetTextBox().Width();
        const int32_t h = tip->GetTextBox().Height();
        EXPECT_EQ(tip->GetArea(), (cKJRect{c.x(w), c.y(h), c.x(w) + w, c.y(h) + h}));
    }
    tip->CopyTipInfo(Request(0));
    EXPECT_EQ(tip->GetTipFlags(), kTipPlaceBelowCentre) << "flags 0 get the placement below, centred";

    // Below an anchor at the bottom the box ends 2 above the main window's bottom.
    tVXTipInfo low = Request(kTipPlaceBelowLeft);
    low.anchorTop = 100;
    // Unclamped, the box would start at 115 + 2 = 117 and run past the window's height of 120.
    // Only the vertical position is corrected; the left edge stays at the anchor's 65.
    low.anchorBottom = 115;
    tip->CopyTipInfo(low);
    ASSERT_TRUE(tip->update_offscreen_buffer());
    EXPECT_EQ(tip->GetB(), 118);
    EXPECT_EQ(tip->GetL(), 65);

    // A box wider than the main window ends 2 inside its right edge, its left edge below 2.
    tip->CopyTipInfo(Request(kTipPlaceBelowLeft, "A tip whose text is far wider than the window"));
    ASSERT_TRUE(tip->update_offscreen_buffer());
    EXPECT_GT(tip->GetW(), 160);
    // Both edges cannot be kept inside, and the right one wins: a box 161 wide would span from -3
    // to 158.
    EXPECT_EQ(tip->GetR(), 158);
    EXPECT_LT(tip->GetL(), 2);
}

namespace {

// A text of characters `a` and `b` whose width in the font is exactly `width`, or empty.
std::string TextOfWidth(cIVXFont* font, int32_t width, const std::string& a, const std::string& b) {
    // Tries each count of `a` with rising counts of `b` and leaves the inner loop once the text is
    // too wide, as further characters only widen it. If `a` were 7 wide and `b` 3, with widths
    // simply adding up, 257 would first be met by 2 of `a` and 81 of `b`.
    for (int countA = 0; countA < 120; ++countA) {
        for (int countB = 0; countB < 120; ++countB) {
            std::string text;
            for (int i = 0; i < countA; ++i) {
                text += a;
            }
            for (int i = 0; i < countB; ++i) {
                text += b;
            }
            const int32_t measured = font->GetStringWidth(text.data(), uint32_t(text.size()));
            if (measured == width) {
                return text;
            }
            if (measured > width) {
                break;
            }
        }
    }
    // No mix matched. Callers assert that the text is not empty, so an unsuitable font fails
    // visibly instead of testing an empty tip.
    return {};
}

std::string Repeated(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += part;
    }
    return text;
}

} // namespace

TEST_F(VXWinToolTipTest, LongTextsAreCutByWholeCharactersBesideTheEllipsis) {
    cVXWinToolTip* tip = LayoutWindow();
    // 256 is the widest text that is kept whole; the first case below is exactly one pixel over
    // it.
    const std::string whole = TextOfWidth(font, 256, "a", "l");
    ASSERT_FALSE(whole.empty());
    tip->CopyTipInfo(Request(0, whole.c_str()));
    EXPECT_STREQ(tip->GetCaption().Data(), whole.c_str()) << "256 pixels fit";

    const int32_t ellipsisWidth = font->GetStringWidth("...", 3);
    struct Case {
        const char* name;
        std::string text;
        // Size in bytes of the last character that would still fit. The cut drops that character
        // as well, so the expected text is one whole character shorter than the measured fit.
        uint32_t lastCharacterBytes;
    };
    // The second text repeats a character that takes two bytes in UTF-8. If 40 bytes fit beside
    // the ellipsis, 38 are kept, which is 19 whole characters; dropping a single byte would split
    // one.
    const Case cases[] = {
        {"one pixel more", TextOfWidth(font, 257, "a", "l"), 1},
        {"two-byte characters", Repeated("\xC3\xA9", 80), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty());
        const uint32_t fit = font->CalculateCharsToFitInWidth(c.text.data(), uint32_t(c.text.size()),
                                                              256 - ellipsisWidth, nullptr);
        // Keeps the unsigned subtraction below from wrapping and leaves at least one byte of text
        // before the ellipsis.
        ASSERT_GT(fit, c.lastCharacterBytes);
        tip->CopyTipInfo(Request(0, c.text.c_str()));
        EXPECT_EQ(std::string(tip->GetCaption().Data()),
                  c.text.substr(0, fit - c.lastCharacterBytes) + "...");
    }
}

TEST_F(VXWinToolTipTest, TheControlFactorysEllipsisIsUsedAndAWideOneLeavesLittleOrNothing) {
    // At 300 pixels the text is over the 256 limit, so each case has to go through the cutting
    // path.
    const std::string text = TextOfWidth(font, 300, "a", "l");
    ASSERT_FALSE(text.empty());
    struct Case {
        const char* name;
        // The factory's ellipsis: about `ellipsisWidth` pixels of 'm'.
        int32_t ellipsisWidth;
        bool ellipsisAlone;
        bool empty;
    };
    const Case cases[] = {
        {"a narrow ellipsis", 20, false, false},
        {"no room beside it", 254, true, false},
        {"wider than the buffer", 256, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ellipsis;
        // Stops at the first width that reaches the target, so the result may overshoot by part of
        // an 'm'. For the target 254 that can mean 256 or more, which the trimming below undoes.
        while (font->GetStringWidth(ellipsis.data(), uint32_t(ellipsis.size())) < c.ellipsisWidth) {
            ellipsis += "m";
        }
        if (c.ellipsisAlone) {
            // Widest run of 'm' below 256 - a character's width: at most one character fits beside it.
            while (font->GetStringWidth(ellipsis.data(), uint32_t(ellipsis.size())) >= 256) {
                ellipsis.pop_back();
            }
        }
        cKJAutoRefCount<EllipsisCtrlMgr> controls(new EllipsisCtrlMgr(ellipsis.c_str()));
        KJGetFramework()->AddSystemService(controls);
        // Service getters cache what they found, so the caches are reset after adding the factory
        // and again after removing it; otherwise the tip could miss the new factory or a later
        // case could reach the old one.
        KJ::ResetServiceCaches();
        cVXWinToolTip* tip = LayoutWindow();
        tip->CopyTipInfo(Request(0, text.c_str()));
        // The caption is copied and the factory removed before any assertion that can leave the
        // test early, so a failure does not leave the service registered.
        const std::string caption = tip->GetCaption().Data();
        KJGetFramework()->RemoveSystemService(controls);
        KJ::ResetServiceCaches();
        const int32_t width = font->GetStringWidth(ellipsis.data(), uint32_t(ellipsis.size()));
        // An ellipsis that fills the 256 pixels by itself leaves no caption at all, not even a cut
        // ellipsis.
        if (c.empty || width >= 256) {
            EXPECT_TRUE(caption.empty()) << caption;
            continue;
        }
        // Guards the subtraction in the next check, which would wrap for a caption shorter than
        // the ellipsis.
        ASSERT_GE(caption.size(), ellipsis.size());
        EXPECT_EQ(caption.substr(caption.size() - ellipsis.size()), ellipsis);
        const uint32_t fit =
            font->CalculateCharsToFitInWidth(text.data(), uint32_t(text.size()), 256 - width, nullptr);
        if (c.ellipsisAlone) {
            // One fitting character is dropped by the cut, so a fit of 0 and a fit of 1 both end
            // with the ellipsis alone.
            EXPECT_LE(fit, 1u);
            EXPECT_EQ(caption, ellipsis);
        } else {
            // The text is made of one-byte characters, so dropping the last fitting character
            // means dropping one byte.
            EXPECT_EQ(caption, text.substr(0, fit - 1) + ellipsis);
        }
    }
}

TEST_F(VXWinToolTipTest, ATwoLineBoxIsAsHighAsItsLinesAndTheMargins) {
    cVXWinToolTip* tip = LayoutWindow();
    tip->CopyTipInfo(Request(0, "First line\nSecond, longer line"));
    ASSERT_TRUE(tip->update_offscreen_buffer());
    cKJRect first;
    cKJRect second;
    font->TextArea("First line", 10, first);
    font->TextArea("Second, longer line", 19, second);
    EXPECT_EQ(tip->GetTextBox().Height(), first.Height() + second.Height() + 2 * kMarginY);
    EXPECT_EQ(tip->GetTextBox().Width(), std::max(first.right, second.right) + 2 * kMarginX);

    tip->CopyTipInfo(Request(0, ""));
    EXPECT_FALSE(tip->update_offscreen_buffer()) << "an empty text is not laid out";
}

TEST_F(VXWinToolTipTest, TheShownTipMatchesItsReferencePicture) {
    AddFill(main, 0x203040, {0, 0, 160, 120});
    // This band has the same rectangle as the anchor set below, so the picture also shows where
    // the tip sits relative to its anchor.
    AddFill(main, 0x808080, {40, 40, 120, 60});
    Manager();
    tVXTipInfo info = Request(kTipFlagShowNow, "Two lines\nof tip");
    info.anchorLeft = 40;
    info.anchorTop = 40;
    info.anchorRight = 120;
    info.anchorBottom = 60;
    info.textColor = 0x102080;
    info.backgroundColor = 0xFFFFC0;
    info.outlineColor = 0xC02020;
    Send(kMsgTipStart, reinterpret_cast<uintptr_t>(&info));
    Pump();
    // Stops here if no tip is visible, so the picture is not compared with a frame that lacks one.
    ASSERT_TRUE(TipWindow()->IsVisible());
    vx::testing::ExpectPicture(sProgram->Frame(), "tip", 2);
}
