/*
 * Tests the on-screen debug display: a service keeps entries for text lines, bar graphs and strip
 * meters, and a window shows rows for them. An add reaches the window through a posted message, so
 * tests pump before looking at rows, while a remove takes effect before it returns. Text widths
 * and bar images are brought up to date when a frame is drawn, so those checks draw one first. The
 * service reads the caller's strings and values in place, which is why tests remove their entries
 * before these go out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "draw/VXBuffer.h"
#include "ui/core/VXRealtimeDebugDisplay.h"
#include "ui/core/VXWinDebugDisplay.h"
#include "ui/core/tests/VXOverlayTestSupport.h"

namespace {

class VXWinDebugDisplayTest : public vx::overlaytest::OverlayProgram {
protected:
    void SetUp() override {
        OverlayProgram::SetUp();
        // Settings such as sbShowRects are static and would otherwise carry over from one test to
        // the next.
        cVXWinRTDEntry::ResetClassValues();
        mService = new cVXRealtimeDebugDisplay();
        // The service is added and initialized before the display window is made, and the caches
        // are reset so that lookups find this new service.
        KJGetFramework()->AddSystemService(mService);
        ASSERT_TRUE(mService->Init());
        KJ::ResetServiceCaches();
        // The recorder is a plain member whose AddRef and Release count nothing, so TearDown has
        // to remove it from the server before the fixture dies.
        server->AddNotification(&recorder, kMsgRTDLayoutChanged);
        cKJAutoRefCount<cVXWinDebugDisplay> display(new cVXWinDebugDisplay());
        // At the bottom of the main window, no rows yet.
        display->SetArea(0, 120, 384, 120);
        ASSERT_TRUE(main->ChildAdd(display));
        // This reference lets the base fixture destroy the window at the end and keeps the raw
        // mDisplay pointer valid until then.
        mWindows.emplace_back(static_cast<cIVXWin*>(static_cast<cVXWinDebugDisplay*>(display)));
        mDisplay = display;
    }
    void TearDown() override {
        server->RemoveNotification(&recorder, kMsgRTDLayoutChanged);
        // The base destroys the windows and pumps the remaining messages while the service still
        // exists. Only then is the service shut down and removed, and the caches are reset so that
        // no getter keeps pointing to it.
        OverlayProgram::TearDown();
        mService->Shutdown();
        KJGetFramework()->RemoveSystemService(mService);
        mService = nullptr;
        KJ::ResetServiceCaches();
    }
    // Finds the first bar graph row, or null if there is none. The tests show one graph at a time,
    // so the first is the one meant.
    cVXWinRTDGraphEntry* BarRow() {
        for (cVXWinRTDEntry* row : mDisplay->Rows()) {
            if (auto* bar = dynamic_cast<cVXWinRTDGraphEntry*>(row)) {
                return bar;
            }
        }
        return nullptr;
    }
    // The bar image's pixel at (x, 1).
    uint32_t BarPixel(int32_t x) {
        cIVXBuffer* bars = BarRow() != nullptr ? BarRow()->GetBarBuffer() : nullptr;
        if (bars == nullptr || !bars->Lock(cIVXBuffer::kLockReadPixels)) {
            // A marker value returned when there is no row, no image or no lock, so the test
            // reports a wrong colour and does not follow a null pointer.
            return 0xDEADBEEF;
        }
        const uint32_t pixel = bars->GetPixel(x, 1);
        bars->Unlock(cIVXBuffer::kLockReadPixels);
        return pixel;
    }

    cKJAutoRefCount<cVXRealtimeDebugDisplay> mService;
    cVXWinDebugDisplay* mDisplay = nullptr;
    vx::overlaytest::Recorder recorder;
};

} // namespace

TEST_F(VXWinDebugDisplayTest, AddsArePostedAndRemovesSent) {
    cKJString line("frame 1");
    ASSERT_TRUE(mService->AddLine(&line));
    EXPECT_TRUE(mDisplay->Rows().empty()) << "an add is posted";
    Pump();
    ASSERT_EQ(mDisplay->Rows().size(), 1u);
    EXPECT_EQ(mDisplay->Rows()[0]->GetID(), cVXWinRTDEntry::kRowID);
    EXPECT_STREQ(mDisplay->Rows()[0]->GetCaption().Data(), "cVXWinRTDEntry");
    EXPECT_EQ(mDisplay->GetID(), cVXWinDebugDisplay::kDisplayID);

    ASSERT_TRUE(mService->RemoveLine(&line));
    EXPECT_TRUE(mDisplay->Rows().empty()) << "a remove is sent: the row is gone when it returns";
    EXPECT_FALSE(mService->RemoveLine(&line));

    // The same string twice is two items; a remove takes the first.
    ASSERT_TRUE(mService->AddLine(&line));
    ASSERT_TRUE(mService->AddLine(&line));
    Pump();
    ASSERT_EQ(mDisplay->Rows().size(), 2u);
    // Kept just for its address. The row is gone after the remove, so this pointer may be compared
    // but not used.
    cVXWinRTDEntry* firstRow = mDisplay->Rows()[0];
    cVXRTDEntry* secondEntry = mDisplay->Rows()[1]->GetEntry();
    ASSERT_TRUE(mService->RemoveLine(&line));
    ASSERT_EQ(mDisplay->Rows().size(), 1u);
    EXPECT_NE(mDisplay->Rows()[0], firstRow);
    EXPECT_EQ(mDisplay->Rows()[0]->GetEntry(), secondEntry);
    EXPECT_EQ(mDisplay->Rows()[0]->GetT(), 0) << "the remaining row moves up";
    ASSERT_TRUE(mService->RemoveLine(&line));

    // A strip meter adds and removes with a layout pass but gets no row; it is no bar graph.
    float meter[3] = {1, 2, 3};
    // Drops the layout messages of the earlier lines, so the counts below belong to the meter.
    recorder.messages.clear();
    ASSERT_TRUE(mService->AddStripMeter(meter, 3));
    Pump();
    EXPECT_EQ(recorder.Count(kMsgRTDLayoutChanged), 1u);
    EXPECT_TRUE(mDisplay->Rows().empty());
    // The address belongs to a known entry, but one of another kind, so the remove is refused.
    EXPECT_FALSE(mService->RemoveBarGraph(meter));
    EXPECT_EQ(recorder.Count(kMsgRTDLayoutChanged), 1u) << "a failed remove sends nothing";
    EXPECT_TRUE(mService->RemoveStripMeter(meter));
    // The count rises without a pump, because the layout message of a remove is sent at once.
    EXPECT_EQ(recorder.Count(kMsgRTDLayoutChanged), 2u);
}

TEST_F(VXWinDebugDisplayTest, LabelsAreCopiedAndEntriesKeepNoCallerString) {
    float values[2] = {1, 2};
    cKJString first("first");
    cKJString second("second");
    cIVXString* labels[] = {&first, &second};
    ASSERT_TRUE(mService->AddBarGraph(values, 2, labels, 2));
    // Changed after the add: the entry must still say "first", since labels are copied, unlike the
    // text of a line, which is read live.
    first = cKJString("changed");
    // The entry is in the service as soon as the add returns; only its row has to wait for a pump.
    auto* entry = static_cast<cVXRTDValueEntry*>(mService->Entries().back());
    EXPECT_EQ(entry->mKind, kRTDBarGraph);
    ASSERT_EQ(entry->mLabels.size(), 2u);
    EXPECT_STREQ(entry->mLabels[0].Data(), "first");
    EXPECT_STREQ(entry->mLabels[1].Data(), "second");
    EXPECT_TRUE(mService->RemoveBarGraph(values));
}

TEST_F(VXWinDebugDisplayTest, TheDisplayKeepsItsBottomAndGrowsUpward) {
    mService->Show();
    cKJString one("one");
    cKJString two("two");
    mService->AddLine(&one);
    Pump();
    ASSERT_EQ(mDisplay->Rows().size(), 1u);
    // Row heights are read back rather than fixed here, and the expected positions are built from
    // them.
    const int32_t firstHeight = mDisplay->Rows()[0]->GetH();
    EXPECT_EQ(mDisplay->GetB(), 120);
    EXPECT_EQ(mDisplay->GetH(), firstHeight);
    EXPECT_TRUE(mDisplay->IsVisible());

    mService->AddLine(&two);
    Pump();
    ASSERT_EQ(mDisplay->Rows().size(), 2u);
    const int32_t secondHeight = mDisplay->Rows()[1]->GetH();
    EXPECT_EQ(mDisplay->GetB(), 120);
    // With two rows of 14, say, the top would be 120 - 14 - 14 = 92, while the bottom stays at
    // 120.
    EXPECT_EQ(mDisplay->GetT(), 120 - firstHeight - secondHeight);
    EXPECT_EQ(mDisplay->Rows()[1]->GetT(), firstHeight);

    mService->RemoveLine(&one);
    EXPECT_EQ(mDisplay->GetB(), 120);
    EXPECT_EQ(mDisplay->GetT(), 120 - secondHeight) << "the top moves down as rows go";
    mService->RemoveLine(&two);
    EXPECT_EQ(mDisplay->GetH(), 0);

    // Without grow upward the top stays.
    mDisplay->SetGrowUpward(false);
    mService->AddLine(&one);
    Pump();
    // The display was empty again with its top at 120, so the new row now extends it below that
    // line.
    EXPECT_EQ(mDisplay->GetT(), 120);
    EXPECT_EQ(mDisplay->GetB(), 120 + mDisplay->Rows()[0]->GetH());
    mService->RemoveLine(&one);
}

TEST_F(VXWinDebugDisplayTest, ARowWidensToItsTextUpToTheLimitAndNeverNarrows) {
    mService->Show();
    cKJString text("short");
    mService->AddLine(&text);
    Pump();
    ASSERT_EQ(mDisplay->Rows().size(), 1u);
    cVXWinRTDEntry* row = mDisplay->Rows()[0];
    ASSERT_NE(row->GetFont(), nullptr);
    // The row measures its text while drawing, so its width is settled only after a frame.
    sProgram->Frame();
    const int32_t shortWidth = row->GetW();
    // The widest text counts with 2 pixels added.
    EXPECT_EQ(row->GetWidest(), row->GetFont()->GetStringWidth("short", 5) + 2);

    // The line keeps using the caller's string, so assigning to it changes the row without a new
    // add.
    text = cKJString(std::string(80, 'W'));
    // Makes sure the text really exceeds the limit; otherwise the width check below would prove
    // nothing.
    ASSERT_GT(row->GetFont()->GetStringWidth(text.Data(), text.Strlen()), mDisplay->GetWidthLimit());
    sProgram->Frame();
    EXPECT_EQ(row->GetW(), mDisplay->GetWidthLimit());
    EXPECT_GT(row->GetW(), shortWidth);

    text = cKJString("x");
    sProgram->Frame();
    EXPECT_EQ(row->GetW(), mDisplay->GetWidthLimit()) << "a row never narrows";
    mService->RemoveLine(&text);
}

TEST_F(VXWinDebugDisplayTest, BarsFillTheirSegmentsAndRedrawOnlyOnChangesAboveOne) {
    mService->Show();
    float values[3] = {100, 200, 500};
    mService->AddBarGraph(values, 3);
    Pump();
    ASSERT_NE(BarRow(), nullptr);
    EXPECT_EQ(BarRow()->GetID(), cVXWinRTDGraphEntry::kRowID);
    sProgram->Frame();
    ASSERT_NE(BarRow()->GetBarBuffer(), nullptr);
    EXPECT_EQ(BarRow()->GetW(), 384);
    const uint32_t* palette = cVXWinRTDGraphEntry::sColor;
    struct Probe {
        int32_t x;
        int colour;
    };
    // Segments are laid end to end, so they finish at the running sums 100, 300 and 800. The row
    // is 384 wide, which cuts the last one off after pixel 383. The probes sit on both sides of
    // each boundary.
    const Probe segments[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {383, 2}};
    for (const Probe& probe : segments) {
        SCOPED_TRACE(probe.x);
        EXPECT_EQ(BarPixel(probe.x), palette[probe.colour]);
    }

    // A change of exactly 1.0 keeps the image: the first boundary stays at 100.
    values[0] = 101;
    sProgram->Frame();
    EXPECT_EQ(BarPixel(100), palette[1]);
    // 1.5 from the drawn values redraws it.
    values[0] = 101.5f;
    sProgram->Frame();
    EXPECT_EQ(BarPixel(100), palette[0]);
    EXPECT_EQ(BarPixel(101), palette[1]);
    mService->RemoveBarGraph(values);
}

TEST_F(VXWinDebugDisplayTest, ValuesThatAreNotFiniteOrNegativeDrawNothing) {
    mService->Show();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> values;
        // The palette entry expected at x = 10 and x = 60, -1 for the background.
        int at10;
        int at60;
    };
    // A value that cannot be drawn takes no width but still uses up its palette entry: after one
    // bad value the 50 is drawn with entry 1, after two with entry 2. It covers pixels 0 to 49, so
    // x = 60 shows the background. 3e9 lies beyond the range of a 32-bit signed integer and must
    // fill the row instead of wrapping to a negative width.
    const std::vector<Case> cases = {
        {"not a number", {nan, 50}, 1, -1},
        {"infinite", {infinity, -infinity, 50}, 2, -1},
        {"negative", {-30, 50}, 1, -1},
        {"huge", {3e9f, 50}, 0, 0},
        {"seventeen segments", std::vector<float>(16, 1.0f), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy that can grow. It must be complete before the add, because the service is given
        // the address of its data and a later push_back could move it.
        std::vector<float> values = c.values;
        if (values.size() == 16) {
            // Sixteen one-pixel segments, then a seventeenth of 50 that takes palette entry 0 again.
            values.push_back(50);
        }
        mService->AddBarGraph(values.data(), uint32_t(values.size()));
        Pump();
        sProgram->Frame();
        auto expected = [](int index) {
            return index < 0 ? cVXWinRTDEntry::sBGColor : cVXWinRTDGraphEntry::sColor[index];
        };
        // The sixteen one-pixel segments cover x = 0 to 15 and the last one x = 16 to 65. So x = 3
        // has entry 3, x = 20 lies in the seventeenth and x = 70 is past the end. This branch does
        // not use the case's at10 and at60.
        if (values.size() == 17) {
            EXPECT_EQ(BarPixel(3), expected(3));
            EXPECT_EQ(BarPixel(20), expected(0));
            EXPECT_EQ(BarPixel(70), expected(-1));
        } else {
            EXPECT_EQ(BarPixel(10), expected(c.at10));
            EXPECT_EQ(BarPixel(60), expected(c.at60));
        }
        // Removed before the next case, so that BarRow() finds that case's graph and not this one.
        mService->RemoveBarGraph(values.data());
    }
}

TEST_F(VXWinDebugDisplayTest, KeysOfAFocusedRowReachTheDisplay) {
    mService->Show();
    cKJString one("one");
    cKJString two("two");
    mService->AddLine(&one);
    mService->AddLine(&two);
    Pump();
    ASSERT_EQ(mDisplay->Rows().size(), 2u);
    sProgram->Frame();
    // The focus is on a row and not on the display itself, so the key has to pass from the row up
    // to its parent.
    manager->VXSetFocus(mDisplay->Rows()[1]);
    cVXMessage key{cIVXWin::kWinMsgKeyDown, cVXWinDebugDisplay::kKeyShowRects, 0, 0};
    manager->ProcessKeyboardMessage(key);
    EXPECT_TRUE(cVXWinRTDEntry::sbShowRects);
    // The flag changes only what is drawn, so a new frame is needed before the outline can be
    // seen.
    const vx::testing::BackBufferPicture frame = sProgram->Frame();
    const uint32_t white = 0xFFFFFF;
    for (cVXWinRTDEntry* row : mDisplay->Rows()) {
        SCOPED_TRACE(row->GetT());
        const cKJRect area = row->GetAreaAbsolute();
        // Looks at the top left pixel of the row, where an outline must pass, and masks off the
        // alpha byte.
        EXPECT_EQ(frame.At(uint32_t(area.left), uint32_t(area.top)) & 0xFFFFFF, white)
            << "every row is outlined";
    }
    // The same key switches the outlines off again.
    manager->ProcessKeyboardMessage(key);
    EXPECT_FALSE(cVXWinRTDEntry::sbShowRects);

    cVXMessage escape{cIVXWin::kWinMsgKeyDown, cVXWinDebugDisplay::kKeyEscape, 0, 0};
    manager->ProcessKeyboardMessage(escape);
    EXPECT_FALSE(mDisplay->IsVisible());
    EXPECT_TRUE(mService->IsVisible()) << "Escape hides the window, not the service";
    cKJString three("three");
    mService->AddLine(&three);
    Pump();
    EXPECT_TRUE(mDisplay->IsVisible()) << "the next layout shows it again";
    mService->RemoveLine(&one);
    mService->RemoveLine(&two);
    mService->RemoveLine(&three);
}

TEST_F(VXWinDebugDisplayTest, AFrameOfTwoLinesAndABarGraphMatchesItsReferencePicture) {
    AddFill(main, 0x304050, {0, 0, 160, 120});
    // The fill was added after the display and would cover it, so the display is brought to the
    // front.
    mDisplay->PullToFront();
    mService->Show();
    cKJString fps("fps 59.9");
    cKJString objects("objects 1234");
    float bars[3] = {30, 50, 40};
    mService->AddLine(&fps);
    mService->AddBarGraph(bars, 3);
    mService->AddLine(&objects);
    Pump();
    ASSERT_EQ(mDisplay->Rows().size(), 3u);
    // This first frame lets the rows take the width of their texts and draws the bar image; the
    // next one is compared.
    sProgram->Frame();
    vx::testing::ExpectPicture(sProgram->Frame(), "debugdisplay", 2);
    mService->RemoveLine(&fps);
    mService->RemoveBarGraph(bars);
    mService->RemoveLine(&objects);
}
