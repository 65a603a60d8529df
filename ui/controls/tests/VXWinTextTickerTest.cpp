#include "ui/controls/VXWinTextTicker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::kSystemFontID;

constexpr int32_t kTickerWidth = 200;
constexpr uint32_t kPostedType = 0x7E57B0B1;

// Keeps the first-generation messages it is given.
class RecordingTarget : public cIVXMessageTarget {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }
    bool DoMessage(cVXMessage& message) override {
        received.push_back(message);
        return true;
    }
    uint32_t references = 1;
    std::vector<cVXMessage> received;
};

struct Clicks {
    std::vector<uint32_t> ids;
    std::vector<void*> data;
    std::vector<uint32_t> queueSizes;
};

void RecordClick(uint32_t id, void* data) {
    Clicks* clicks = static_cast<Clicks*>(data);
    clicks->ids.push_back(id);
    clicks->data.push_back(data);
    clicks->queueSizes.push_back(KJ::MS()->GetMessageQueueSize());
}

class VXWinTextTicker : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        factory->SetDefaultColor(cVXWinTextTicker::kTransparentColorID, 255, 0, 255);
    }
    cVXWinTextTicker* Add(uint32_t fill = 0x000050) {
        cVXWinTextTicker* ticker = Own(new cVXWinTextTicker(manager, manager->GetKeyboard()));
        ticker->SetFont(factory->SystemFont(kSystemFontID));
        ticker->SetFillColorRGB(fill);
        ticker->cVXWin::SetArea(10, 10, 10 + kTickerWidth, 12);
        EXPECT_TRUE(background->ChildAdd(ticker));
        return ticker;
    }
    static uint32_t Native(cVXWinTextTicker* ticker, uint32_t packed) {
        return ticker->GetTickerBuffer()->ConvertRGBValueToNative(uint8_t(packed >> 16), uint8_t(packed >> 8),
                                                                  uint8_t(packed));
    }
    static cKJAutoRefCount<cKJString> Text(const char* text) {
        return cKJAutoRefCount<cKJString>(new cKJString(text));
    }
    static void Steps(cVXWinTextTicker* ticker, int count) {
        for (int step = 0; step < count; ++step) {
            ticker->DoDraw();
        }
    }
    // The buffer's pixels as 0xRRGGBB.
    static vx::testing::BackBufferPicture Picture(cVXWinTextTicker* ticker) {
        cIVXBuffer* buffer = ticker->GetTickerBuffer();
        vx::testing::BackBufferPicture picture;
        picture.width = buffer->Width();
        picture.height = buffer->Height();
        for (uint32_t y = 0; y < picture.height; ++y) {
            for (uint32_t x = 0; x < picture.width; ++x) {
                uint8_t red = 0, green = 0, blue = 0;
                buffer->ConvertNativeValueToRGB(buffer->GetPixel(int32_t(x), int32_t(y)), red, green, blue);
                picture.pixels.push_back(0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue);
            }
        }
        return picture;
    }
    static int Count(const vx::testing::BackBufferPicture& picture, uint32_t packed, uint32_t fromX = 0) {
        int count = 0;
        for (uint32_t y = 0; y < picture.height; ++y) {
            for (uint32_t x = fromX; x < picture.width; ++x) {
                count += (picture.At(x, y) & 0xFFFFFF) == packed ? 1 : 0;
            }
        }
        return count;
    }
};

} // namespace

TEST_F(VXWinTextTicker, MessagesGetIdsFromOneAndNeedAFontAndAText) {
    cVXWinTextTicker* fontless = Own(new cVXWinTextTicker(manager, manager->GetKeyboard()));
    cKJAutoRefCount<cKJString> text = Text("News");
    cVXMessage message{kPostedType, 1, 2, 3};
    EXPECT_EQ(fontless->AddMessage(text, 0, 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(fontless->AddMessage(text, 0, 0, 0, &message), 0u);

    cVXWinTextTicker* ticker = Add();
    EXPECT_EQ(ticker->GetH(), factory->SystemFont(kSystemFontID)->CharHeight(nullptr, 0));
    EXPECT_EQ(ticker->GetTickerBuffer()->Width(), uint32_t(kTickerWidth));
    EXPECT_EQ(ticker->AddMessage(nullptr, 0, 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(ticker->AddMessage(text, 0, 0, 0, nullptr, nullptr), 1u);
    EXPECT_EQ(ticker->AddMessage(text, 0, 0, 0, &message), 2u);
    EXPECT_EQ(ticker->AddMessage(text, 0, 0, 0, nullptr), 3u);
    EXPECT_EQ(text->AddRef(), 5u);
    text->Release();
    EXPECT_EQ(ticker->GetQueue().back()->mMessage.mType, 0u);
    EXPECT_EQ((*std::next(ticker->GetQueue().begin()))->mMessage, message);

    EXPECT_TRUE(ticker->RemoveMessage(2));
    EXPECT_FALSE(ticker->RemoveMessage(2));
    EXPECT_FALSE(ticker->RemoveMessage(99));
    ticker->DoDraw();
    ASSERT_EQ(ticker->GetSpans().size(), 1u);
    EXPECT_FALSE(ticker->RemoveMessage(1)) << "message 1 is on screen";
    EXPECT_TRUE(ticker->ClearQueue());
    EXPECT_EQ(text->AddRef(), 2u) << "the cleared messages kept their text";
    text->Release();
    EXPECT_TRUE(ticker->GetSpans().empty());
    EXPECT_TRUE(ticker->GetQueue().empty());
}

TEST_F(VXWinTextTicker, InitFailsWithoutRoomForTheBuffer) {
    struct Case {
        const char* name;
        int32_t width;
        bool font;
    };
    const Case cases[] = {{"no width", 0, true}, {"no font, so no height", 100, false}, {"room", 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinTextTicker* ticker = Own(new cVXWinTextTicker(manager, manager->GetKeyboard()));
        if (c.font) {
            ticker->SetFont(factory->SystemFont(kSystemFontID));
        }
        ticker->cVXWin::SetArea(0, 0, c.width, 10);
        EXPECT_EQ(background->ChildAdd(ticker), c.width > 0 && c.font);
    }
}

TEST_F(VXWinTextTicker, TheFirstCharacterShowsOnTheEleventhStepAndEachStepMovesTwoPixels) {
    cVXWinTextTicker* ticker = Add();
    const uint32_t fill = Native(ticker, 0x000050);
    cKJAutoRefCount<cKJString> text = Text("WWW MMM");
    ASSERT_EQ(ticker->AddMessage(text, Native(ticker, 0xFFFFFF), fill,
                                 cIVXWinTextTicker::kTickerFlagUnderline, nullptr, nullptr),
              1u);
    ticker->DoDraw();
    ASSERT_NE(ticker->GetCurrentMessage(), nullptr);
    EXPECT_EQ(ticker->GetScrollCount(), -20);
    EXPECT_EQ(ticker->GetCurrentMessage()->mSpan.left, kTickerWidth + 20);
    for (int step = 1; step <= 11; ++step) {
        SCOPED_TRACE(step);
        ticker->DoDraw();
        const int shown =
            int(ticker->GetTickerBuffer()->Height() * kTickerWidth) - Count(Picture(ticker), 0x000050);
        EXPECT_EQ(shown > 0, step == 11);
    }
    EXPECT_EQ(ticker->GetCurrentMessage()->mSpan.left, kTickerWidth + 20 - 22);

    Steps(ticker, 30);
    const vx::testing::BackBufferPicture before = Picture(ticker);
    ticker->DoDraw();
    const vx::testing::BackBufferPicture after = Picture(ticker);
    int moved = 0;
    for (uint32_t y = 0; y < after.height; ++y) {
        for (uint32_t x = 0; x + 40 < after.width; ++x) {
            EXPECT_EQ(after.At(x, y), before.At(x + 2, y)) << x << ", " << y;
            moved += (before.At(x + 2, y) & 0xFFFFFF) != 0x000050 ? 1 : 0;
        }
    }
    EXPECT_GT(moved, 20) << "no text had come into the compared part";
}

TEST_F(VXWinTextTicker, AClickOnAMessageCallsItsCallbackThenPostsItsMessage) {
    cVXWinTextTicker* ticker = Add();
    RecordingTarget target;
    cIVXMessageServer* server = KJ::MS();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(server->AddNotification(&target, kPostedType));
    server->OnTick(0);
    Clicks clicks;
    cKJAutoRefCount<cKJString> text = Text("Both");
    const cVXMessage stored{kPostedType, 7, 8, 9};
    auto* first = new TickerMessage(41, text, factory->SystemFont(kSystemFontID), 0, 0, 0, 0, 0, nullptr,
                                    RecordClick, &clicks);
    auto* both = new TickerMessage(42, text, factory->SystemFont(kSystemFontID), 0, 0, 0, 0, 0, &stored,
                                   RecordClick, &clicks);
    ticker->AddMessageInternal(first);
    ticker->AddMessageInternal(both);
    first->mSpan = {10, 0, 50, 0};
    both->mSpan = {70, 0, 120, 0};
    auto click = [&](int32_t x) {
        cVXMessage down{cIVXWin::kWinMsgMouseDownL, uintptr_t(x), 3, 0};
        return ticker->DoMessage(down);
    };
    EXPECT_TRUE(click(60));
    EXPECT_TRUE(click(50));
    EXPECT_TRUE(clicks.ids.empty());
    EXPECT_EQ(server->GetMessageQueueSize(), 0u);
    EXPECT_TRUE(click(70));
    server->OnTick(0);
    EXPECT_EQ(clicks.ids, (std::vector<uint32_t>{42}));
    EXPECT_EQ(clicks.data, (std::vector<void*>{&clicks}));
    EXPECT_EQ(clicks.queueSizes, (std::vector<uint32_t>{0})) << "the message was posted before the callback";
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_EQ(target.received[0], stored);
    EXPECT_TRUE(click(10));
    EXPECT_EQ(clicks.ids, (std::vector<uint32_t>{42, 41}));
    server->RemoveNotification(&target, kPostedType);

    // Keys go to the notification target as they came.
    background->messages.clear();
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 'K', 2, 0};
    ticker->DoMessage(key);
    const std::vector<cVXMessage> keys = background->Of(cIVXWin::kWinMsgKeyDown);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].mData1, uintptr_t('K'));
    EXPECT_EQ(keys[0].mData2, 2u);
}

TEST_F(VXWinTextTicker, OneMessageWithAnEmptyQueueStartsOverAfterATwentyPixelGap) {
    cVXWinTextTicker* ticker = Add();
    const uint32_t fill = Native(ticker, 0x000050);
    cKJAutoRefCount<cKJString> text = Text("Hi");
    ticker->AddMessage(text, Native(ticker, 0xFFFF00), fill, cIVXWinTextTicker::kTickerFlagUnderline, nullptr,
                       nullptr);
    ticker->DoDraw();
    TickerMessage* message = ticker->GetCurrentMessage();
    ASSERT_NE(message, nullptr);
    const int32_t width = factory->SystemFont(kSystemFontID)->GetStringWidth("Hi", 2);
    bool drawn = false;
    int restartStep = -1;
    for (int step = 0; step < 200 && restartStep < 0; ++step) {
        ticker->DoDraw();
        drawn = drawn || ticker->GetScrollCount() > 0;
        if (drawn && ticker->GetScrollCount() == -20) {
            restartStep = step;
        }
    }
    ASSERT_GE(restartStep, 0) << "the message never started over";
    EXPECT_EQ(ticker->GetCurrentMessage(), message);
    EXPECT_EQ(ticker->GetSpans().size(), 1u);
    EXPECT_EQ(message->mSpan.left, kTickerWidth + 20);
    EXPECT_EQ(message->mSpan.right, kTickerWidth + width + 20);
    // Ten steps later the first copy's underline ends at least 20 pixels before the right edge.
    Steps(ticker, 10);
    const vx::testing::BackBufferPicture picture = Picture(ticker);
    const uint32_t row = picture.height - 1;
    for (uint32_t x = uint32_t(kTickerWidth - 20); x < uint32_t(kTickerWidth); ++x) {
        EXPECT_EQ(picture.At(x, row) & 0xFFFFFF, 0x000050u) << x;
    }
    EXPECT_EQ(picture.At(uint32_t(kTickerWidth - 24), row) & 0xFFFFFF, 0xFFFF00u);
    ticker->DoDraw();
    EXPECT_EQ(Picture(ticker).At(uint32_t(kTickerWidth - 1), row) & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(VXWinTextTicker, ClearingEmptiesTheWindowAtOnceAndTheNextMessageStartsAtTheRightEdge) {
    cVXWinTextTicker* ticker = Add();
    cKJAutoRefCount<cKJString> text = Text("Cleared away");
    ticker->AddMessage(text, Native(ticker, 0xFFFFFF), Native(ticker, 0x800000), 0, nullptr, nullptr);
    Steps(ticker, 40);
    const int32_t area = int32_t(ticker->GetTickerBuffer()->Height()) * kTickerWidth;
    ASSERT_LT(Count(Picture(ticker), 0x000050), area);
    ASSERT_TRUE(ticker->ClearQueue());
    EXPECT_EQ(Count(Picture(ticker), 0x000050), area);
    EXPECT_EQ(ticker->GetCurrentMessage(), nullptr);
    Steps(ticker, 3);
    EXPECT_EQ(Count(Picture(ticker), 0x000050), area) << "steps without messages only scroll";
    ticker->AddMessage(text, Native(ticker, 0xFFFFFF), Native(ticker, 0x800000), 0, nullptr, nullptr);
    ticker->DoDraw();
    ASSERT_EQ(ticker->GetSpans().size(), 1u);
    EXPECT_EQ(ticker->GetSpans().front()->mSpan.left, kTickerWidth + 20);
    EXPECT_EQ(ticker->GetScrollCount(), -20);
}

TEST_F(VXWinTextTicker, TheCurrentMessageScrollingOffIsForgottenBeforeTheNextIsChosen) {
    cVXWinTextTicker* ticker = Add();
    cKJAutoRefCount<cKJString> text = Text("WWWWWWWWWW");
    ticker->AddMessage(text, Native(ticker, 0xFFFFFF), Native(ticker, 0x000050), 0, nullptr, nullptr);
    ticker->DoDraw();
    ASSERT_NE(ticker->GetCurrentMessage(), nullptr);
    // Stepped by a larger font's advances, the text is still coming in when its span has left the window.
    cKJAutoRefCount<cIVXFont> large;
    *large.AsPPTypeParam() = KJ::FO()->FontAcquire(cKJString(vx::controlstest::kDejaVuSans), 48, 0, false);
    ASSERT_NE(large, nullptr);
    ticker->SetFont(large);
    int steps = 0;
    while (!ticker->GetSpans().empty() && steps < 400) {
        ticker->DoDraw();
        ++steps;
    }
    ASSERT_TRUE(ticker->GetSpans().empty());
    EXPECT_EQ(ticker->GetCurrentMessage(), nullptr);
    EXPECT_EQ(text->AddRef(), 2u) << "the message was not deleted";
    text->Release();
    Steps(ticker, 5);
    EXPECT_EQ(ticker->GetCurrentMessage(), nullptr);
    ticker->AddMessage(text, Native(ticker, 0xFFFFFF), Native(ticker, 0x000050), 0, nullptr, nullptr);
    ticker->DoDraw();
    ASSERT_NE(ticker->GetCurrentMessage(), nullptr);
    EXPECT_EQ(ticker->GetScrollCount(), -20);
}

TEST_F(VXWinTextTicker, ABackgroundOfTheTransparentColourLetsTheWindowBelowShow) {
    struct Case {
        const char* name;
        uint32_t messageBackground;
        bool transparent;
    };
    const Case cases[] = {{"transparent", 0xFF00FF, true}, {"blue", 0x0000C0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty ticker of the transparent colour shows the window below everywhere.
        cVXWinTextTicker* ticker = Add(0xFF00FF);
        ticker->SetFrequency(100000);
        cKJAutoRefCount<cKJString> text = Text("....................");
        ticker->AddMessage(text, Native(ticker, 0xFFFFFF), Native(ticker, c.messageBackground), 0, nullptr,
                           nullptr);
        Steps(ticker, 30);
        const vx::testing::BackBufferPicture frame = Frame(ticker->GetArea());
        // The message has come in over the last 30 columns.
        const int below = Count(frame, 0x203040, kTickerWidth - 30);
        const int painted = Count(frame, c.messageBackground, kTickerWidth - 30);
        const int area = int(frame.height) * 30;
        EXPECT_EQ(Count(frame, 0x203040, 0) > 0, true);
        if (c.transparent) {
            EXPECT_GT(below, area / 2);
            EXPECT_EQ(painted, 0);
        } else {
            EXPECT_EQ(below, 0);
            EXPECT_GT(painted, area / 2);
        }
        background->ChildRemove(ticker);
    }
}

TEST_F(VXWinTextTicker, PaintsStepWhenTheFrequencyHasPassed) {
    cVXWinTextTicker* ticker = Add();
    cKJAutoRefCount<cKJString> text = Text("Paint");
    ticker->AddMessage(text, Native(ticker, 0xFFFFFF), Native(ticker, 0x000050), 0, nullptr, nullptr);
    ticker->DoDraw();
    TickerMessage* message = ticker->GetCurrentMessage();
    ASSERT_NE(message, nullptr);
    struct Case {
        uint32_t frequency;
        int sleepMilliseconds;
        int32_t moved;
    };
    const Case cases[] = {{0, 3, 2}, {0, 3, 2}, {100000, 0, 0}, {50, 60, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        ticker->SetFrequency(c.frequency);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.sleepMilliseconds));
        const int32_t left = message->mSpan.left;
        ticker->InvalidateSelf();
        manager->Plot();
        EXPECT_EQ(left - message->mSpan.left, c.moved);
    }
}

TEST_F(VXWinTextTicker, TwoMessagesAfterSixtyStepsMatchThePicture) {
    cVXWinTextTicker* ticker = Add();
    cKJAutoRefCount<cKJString> news = Text("News");
    cKJAutoRefCount<cKJString> flash = Text("Flash!");
    ticker->AddMessage(news, Native(ticker, 0xFFFFFF), Native(ticker, 0x000050),
                       cIVXWinTextTicker::kTickerFlagUnderline, nullptr, nullptr);
    ticker->AddMessage(flash, Native(ticker, 0xFFFF00), Native(ticker, 0x700000), 0, nullptr, nullptr);
    Steps(ticker, 60);
    vx::testing::ExpectPicture(Picture(ticker), "ticker_sixty_steps");
}

TEST_F(VXWinTextTicker, TheDirectorMakesItAsItsInterface) {
    KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector());
    cKJAutoRefCount<cIVXWinTextTicker> made;
    ASSERT_TRUE(
        VXCOM()->GetClassObject(cVXWinTextTicker::kCLSID, cIVXWinTextTicker::kIID, made.AsPPVoidParam()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSpeed(), 2u);
    EXPECT_EQ(made->GetFrequency(), 50u);
    EXPECT_FALSE(made->QueryInterface(cIVXWinTextTicker::kIID, nullptr));
    OwnWin(made->AsIVXWin());
}
