/*
 * Drives push buttons, toggles and check boxes made by the control factory, and checks the
 * commands, sounds, frames and tips they produce. Each button made by the fixture is a child of a
 * recording window that covers the screen from (0, 0), so button areas and pointer positions use
 * the same coordinates. Commands reach that window as posted messages, so they have to be pumped
 * before they can be read. Input comes either from real X events or from messages handed straight
 * to the window manager or the button. Tests that check sounds install a recording sound service
 * first, and the teardown takes it out again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/KJSystemService.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/core/VXWinToolTip.h"
#include "ui/core/VXWinToolTipMgr.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXRecordingSoundService.h"

namespace {

using Btn = cIVXWinBtn;
using vx::controlstest::ControlsTest;

// The three ids differ so that the recorded list tells which sound was played and in what order.
constexpr uint32_t kClickSound = 0x51;
constexpr uint32_t kUpSound = 0x52;
constexpr uint32_t kActivateSound = 0x53;

using RecordingSounds = vx::testing::RecordingSoundService;

// A message target that keeps the tip requests it is sent and answers with a tip id.
class TipRecorder : public cKJUnknown, public cIVXMessageTarget {
public:
    // The three reference methods go to cKJUnknown, so a reference taken through either base
    // counts on the same object.
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == kMsgTipStart) {
            auto* info = reinterpret_cast<tVXTipInfo*>(message.mData1);
            // The structure belongs to the sender, so it is copied. The copy still holds the
            // sender's text pointer, which is why the characters are copied separately into
            // `texts`.
            starts.push_back(*info);
            texts.emplace_back(info->text->Data(), info->text->Strlen());
            // Written into the sender's own structure, not into the copy. This is how the button
            // learns the id it must give back when it hides the tip.
            info->tipId = 0x4711;
        } else if (message.mType == kMsgTipStopAny) {
            stops.push_back(uint32_t(message.mData1));
        }
        return true;
    }
    std::vector<tVXTipInfo> starts;
    std::vector<std::string> texts;
    std::vector<uint32_t> stops;
};

// A strip of `frames` frames, each 10 x 8 in its own colour.
uint32_t FrameColor(uint32_t frame) {
    // Frame 0 is (20, 200, 10) and frame 7 is (230, 60, 185). Frame 8 would give red 260, which no
    // longer fits its byte, so strips may have at most eight frames.
    return 0xFF000000u | ((frame * 30 + 20) << 16) | ((200 - frame * 20) << 8) | (frame * 25 + 10);
}

using CommandList = std::vector<std::pair<uint32_t, uint32_t>>;

class VXWinBtn : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // stop by itself before it uses the manager.
        if (HasFatalFailure()) {
            return;
        }
        target = Own(new vx::controlstest::RecordingWin(manager, 0x405060));
        target->SetArea(0, 0, 640, 480);
        ASSERT_TRUE(background->ChildAdd(target));
    }
    void TearDown() override {
        // The service is taken out while the program still exists, before the base class tears the
        // host down. The cache reset keeps KJ::SS() from handing out the removed service
        // afterwards.
        if (sounds != nullptr) {
            program->Program().Framework().RemoveSystemService(sounds);
            sounds = nullptr;
            KJ::ResetServiceCaches();
        }
        ControlsTest::TearDown();
    }
    void InstallSounds() {
        sounds = new RecordingSounds();
        program->Program().Framework().AddSystemService(sounds);
        // The service getters keep what they found earlier, so without the reset the button could
        // go on using the previous sound service.
        KJ::ResetServiceCaches();
        ASSERT_EQ(KJ::SS(), static_cast<cIVXSoundService*>(static_cast<RecordingSounds*>(sounds)));
    }
    // A button made by the factory, a child of the recording target at the area.
    cVXWinBtn* Make(int32_t style, const cKJRect& area, const char* caption = "", cIVXBuffer* image = nullptr,
                    const cKJRect* strip = nullptr) {
        cIVXWinBtn* made = factory->CreateButton(uint32_t(style), 0x33, cKJString(caption), image, strip, 0);
        // EXPECT with a return of null, since gtest's ASSERT macros can't be used in a function
        // that returns a value. Callers have to check the result themselves.
        EXPECT_NE(made, nullptr);
        if (made == nullptr) {
            return nullptr;
        }
        OwnWin(made->AsIVXWin());
        // Gives up the reference that came from the factory, once the window has been handed to
        // the fixture.
        made->Release();
        // Holds only as long as the factory's buttons really are cVXWinBtn objects, since a static
        // cast checks nothing.
        auto* button = static_cast<cVXWinBtn*>(made);
        EXPECT_TRUE(target->ChildAdd(button->AsIVXWin()));
        button->SetArea(area);
        button->SetSoundID(Btn::kBtnSndClick, kClickSound);
        button->SetSoundID(Btn::kBtnSndUp, kUpSound);
        button->SetSoundID(Btn::kBtnSndActivate, kActivateSound);
        return button;
    }
    cKJAutoRefCount<cVXBuffer> Strip(uint32_t frames) {
        // Frames are 10 pixels wide, so x / 10 is the frame index: columns 20 to 29 belong to
        // frame 2.
        return vx::controlstest::Image(10 * frames, 8,
                                       [](uint32_t x, uint32_t) { return FrameColor(x / 10); });
    }
    // The button commands the target has received, as (command, data 3), without the hilite changes of
    // the pointer's coming and going.
    CommandList Seen() {
        // Commands still waiting in the queue are delivered first. The target's log is not cleared
        // here, so a second call returns the earlier commands again unless the test clears them in
        // between.
        manager->ProcessPostedMessages();
        CommandList found;
        for (const cVXMessage& message : target->Of(cIVXWin::kWinMsgCommand)) {
            // Each command has to name the id given in Make.
            EXPECT_EQ(message.mData2, 0x33u);
            if (message.mData1 == Btn::kBtnMsgHilited) {
                continue;
            }
            found.emplace_back(uint32_t(message.mData1), uint32_t(message.mData3));
        }
        return found;
    }
    // Hands a mouse message straight to the window manager, without a real pointer, so the manager
    // has handled it by the time the call returns.
    void Mouse(uint32_t type, int32_t x, int32_t y) {
        cVXMessage message{type, uintptr_t(x), uintptr_t(y), 0};
        manager->ProcessMouseMessage(message);
    }
    // The frame index the button shows at its top-left pixel.
    int ShownFrame(const cKJRect& area, uint32_t frames) {
        const vx::testing::BackBufferPicture picture = Frame(area);
        if (picture.pixels.empty()) {
            return -1;
        }
        // A frame of the strip is one flat colour, so a single point inside the button identifies
        // it. The alpha is filled in because FrameColor has it set, and the match must then be
        // exact. An unreadable frame or an unknown colour gives -1.
        const uint32_t pixel = picture.At(2, 2) | 0xFF000000u;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            if (pixel == FrameColor(frame)) {
                return int(frame);
            }
        }
        return -1;
    }

    vx::controlstest::RecordingWin* target = nullptr;
    cKJAutoRefCount<RecordingSounds> sounds;
};

TEST_F(VXWinBtn, AClickPressesReleasesTogglesAndActivatesWithItsSounds) {
    InstallSounds();
    cVXWinBtn* button = Make(Btn::kBtnStyleStandard, {100, 100, 180, 124}, "OK");
    ASSERT_NE(button, nullptr);
    // The condition pumps posted messages itself, since the commands would otherwise not reach the
    // target while the test waits.
    ASSERT_TRUE(program->XInput(120, 110, "click 1", [&] {
        manager->ProcessPostedMessages();
        return target->Of(cIVXWin::kWinMsgCommand).size() >= 4;
    })) << "the click never reached the button";
    // The press gives one command and the release three. The button starts off, so the toggle
    // reports 1, and the activation that follows carries the new state.
    EXPECT_EQ(Seen(), (CommandList{{Btn::kBtnMsgPressed, 1},
                                   {Btn::kBtnMsgPressed, 0},
                                   {Btn::kBtnMsgToggled, 1},
                                   {Btn::kBtnMsgActivated, 1}}));
    const uint32_t buttonSounds = cIVXSoundService::kCategoryButton;
    // Four commands go with three sounds, as the toggle has none of its own.
    EXPECT_EQ(sounds->played, (std::vector<RecordingSounds::Sound>{
                                  {buttonSounds, kClickSound}, {buttonSounds, kUpSound}, {buttonSounds, kActivateSound}}));
    EXPECT_FALSE(sounds->badArguments);
    EXPECT_EQ(sounds->liveEvents, 0);
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
    EXPECT_TRUE(button->IsOn());
}

TEST_F(VXWinBtn, ReleasedOutsideAfterAPressDoesNotActivate) {
    cVXWinBtn* button = Make(Btn::kBtnStyleStandard, {100, 100, 180, 124}, "OK");
    ASSERT_NE(button, nullptr);
    // The button goes down at (120, 110) and comes up at (400, 300), far outside the 80 x 24 area.
    // The release still has to end the press.
    ASSERT_TRUE(program->XInput(120, 110,
                                "mousedown 1 sleep 0.2 mousemove --window $w 400 300 sleep 0.2 mouseup 1",
                                [&] {
                                    manager->ProcessPostedMessages();
                                    return !target->Of(cIVXWin::kWinMsgMouseUpL).empty() ||
                                           target->Of(cIVXWin::kWinMsgCommand).size() >= 2;
                                }))
        << "the press never reached the button";
    // The press is taken back with a 0, but no toggle or activation follows, so the button stays
    // off.
    EXPECT_EQ(Seen(), (CommandList{{Btn::kBtnMsgPressed, 1}, {Btn::kBtnMsgPressed, 0}}));
    EXPECT_FALSE(button->GetBtnFlag(Btn::kBtnFlagPressed));
    EXPECT_FALSE(button->IsOn());
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
}

TEST_F(VXWinBtn, TriggerOnDownAndRightActivation) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool right;
        CommandList onDown;
        CommandList onUp;
    };
    // With trigger on down the toggle and activation come with the press, and the release only
    // ends it. Adding right activation moves this to the right button, which leaves the left one
    // with a plain press and release. Without flags a right click is reported on its own after the
    // release.
    const Case cases[] = {
        {"left, trigger on down",
         Btn::kBtnFlagTriggerOnDown,
         false,
         {{Btn::kBtnMsgPressed, 1}, {Btn::kBtnMsgToggled, 1}, {Btn::kBtnMsgActivated, 1}},
         {{Btn::kBtnMsgPressed, 0}}},
        {"left, right activates",
         Btn::kBtnFlagTriggerOnDown | Btn::kBtnFlagRightActivates,
         false,
         {{Btn::kBtnMsgPressed, 1}},
         {{Btn::kBtnMsgPressed, 0}}},
        {"right, right activates",
         Btn::kBtnFlagTriggerOnDown | Btn::kBtnFlagRightActivates,
         true,
         {{Btn::kBtnMsgPressed, 1}, {Btn::kBtnMsgToggled, 1}, {Btn::kBtnMsgActivated, 1}},
         {{Btn::kBtnMsgPressed, 0}}},
        {"right, plain",
         0,
         true,
         {{Btn::kBtnMsgPressed, 1}},
         {{Btn::kBtnMsgPressed, 0}, {Btn::kBtnMsgRightClicked, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new button for each case starts off, which the expected toggle to 1 depends on. The
        // old one is destroyed at the end of the loop, so it can't take the next case's input at
        // the same place.
        cVXWinBtn* button = Make(Btn::kBtnStyleStandard, {100, 100, 180, 124}, "OK");
        ASSERT_NE(button, nullptr);
        button->SetBtnFlag(int32_t(c.flags), true);
        target->messages.clear();
        Mouse(c.right ? cIVXWin::kWinMsgMouseDownR : cIVXWin::kWinMsgMouseDownL, 120, 110);
        EXPECT_EQ(Seen(), c.onDown);
        // Seen has already pumped the commands of the press, so after this the log holds just what
        // the release causes.
        target->messages.clear();
        Mouse(c.right ? cIVXWin::kWinMsgMouseUpR : cIVXWin::kWinMsgMouseUpL, 120, 110);
        EXPECT_EQ(Seen(), c.onUp);
        EXPECT_EQ(manager->VXGetCapture(), nullptr);
        manager->DestroyWindow(button->AsIVXWin());
    }
}

TEST_F(VXWinBtn, ReturnActivatesWithoutFlipOrSoundAndSpaceMakesOneClick) {
    InstallSounds();
    cVXWinBtn* button = Make(Btn::kBtnStyleStandard, {100, 100, 180, 124}, "OK");
    ASSERT_NE(button, nullptr);
    cVXMessage enter{cIVXWin::kWinMsgKeyDown, 0x0D, 0, 0};
    button->DoMessage(enter);
    // Return activates without a press or a toggle, so the command carries the unchanged state 0.
    EXPECT_EQ(Seen(), (CommandList{{Btn::kBtnMsgActivated, 0}}));
    EXPECT_FALSE(button->IsOn());
    EXPECT_TRUE(sounds->played.empty());

    target->messages.clear();
    // Keyboard input goes to the window with the focus, so the button needs it before the space
    // bar is pressed.
    manager->VXSetFocus(button->AsIVXWin());
    // The key is held for 0.8 seconds, and key repeats during that time must not add presses: the
    // result is still one click.
    ASSERT_TRUE(program->XInput(10, 10, "keydown space sleep 0.8 keyup space", [&] {
        manager->ProcessPostedMessages();
        return !Seen().empty() && Seen().back().first == Btn::kBtnMsgActivated;
    })) << "the space bar never reached the button";
    EXPECT_EQ(Seen(), (CommandList{{Btn::kBtnMsgPressed, 1},
                                   {Btn::kBtnMsgPressed, 0},
                                   {Btn::kBtnMsgToggled, 1},
                                   {Btn::kBtnMsgActivated, 1}}));
    const uint32_t buttonSounds = cIVXSoundService::kCategoryButton;
    EXPECT_EQ(sounds->played, (std::vector<RecordingSounds::Sound>{
                                  {buttonSounds, kClickSound}, {buttonSounds, kUpSound}, {buttonSounds, kActivateSound}}));
    EXPECT_FALSE(sounds->badArguments);
    EXPECT_EQ(sounds->liveEvents, 0);
}

TEST_F(VXWinBtn, FramesFollowTheStateOnTheScreen) {
    const cKJRect area{50, 50, 60, 58};
    cKJAutoRefCount<cVXBuffer> four = Strip(4);
    cVXWinBtn* button = Make(Btn::kBtnStyleStandard, area, "", four);
    ASSERT_NE(button, nullptr);
    // A standard button takes its frame from its state: 0 disabled, 1 normal, 2 pressed, 3
    // hilited. The pressed flag is cleared before the hilite is set, so each check sees one state
    // at a time.
    button->SetFlag(cIVXWin::kWinFlagEnabled, false);
    EXPECT_EQ(ShownFrame(area, 4), 0);
    button->SetFlag(cIVXWin::kWinFlagEnabled, true);
    EXPECT_EQ(ShownFrame(area, 4), 1);
    button->SetBtnFlag(Btn::kBtnFlagPressed, true);
    EXPECT_EQ(ShownFrame(area, 4), 2);
    button->SetBtnFlag(Btn::kBtnFlagPressed, false);
    button->SetBtnFlag(Btn::kBtnFlagHilited, true);
    EXPECT_EQ(ShownFrame(area, 4), 3);

    const cKJRect boxArea{100, 50, 110, 58};
    cKJAutoRefCount<cVXBuffer> eight = Strip(8);
    cVXWinBtn* box = Make(Btn::kBtnStyleRadioCheck, boxArea, "", eight);
    ASSERT_NE(box, nullptr);
    // A check box has eight frames. Hilited while off shows frame 3 as before, while on and
    // pressed together shows frame 4.
    box->SetBtnFlag(Btn::kBtnFlagHilited, true);
    EXPECT_EQ(ShownFrame(boxArea, 8), 3);
    box->SetBtnFlag(Btn::kBtnFlagHilited, false);
    box->SetBtnFlag(Btn::kBtnFlagOn | Btn::kBtnFlagPressed, true);
    EXPECT_EQ(ShownFrame(boxArea, 8), 4);

    cKJAutoRefCount<cVXBuffer> wide =
        vx::controlstest::Image(90, 8, [](uint32_t, uint32_t) { return 0xFF808080u; });
    EXPECT_TRUE(button->SetBuffer(wide));
    // The image is split into four frames by whole-number division: 90 / 4 gives 22, and the two
    // columns left over belong to no frame.
    EXPECT_EQ(button->GetImageW(), 22);
    EXPECT_EQ(button->GetImageH(), 8);
}

TEST_F(VXWinBtn, FlashTicksThroughLitAndNormalFrames) {
    cKJAutoRefCount<cVXBuffer> four = Strip(4);
    cVXWinBtn* button = Make(Btn::kBtnStyleStandard, {50, 50, 60, 58}, "", four);
    ASSERT_NE(button, nullptr);
    // Frames are 10 wide, so the left edge divided by 10 is the frame index. It is read from the
    // button's layout, without drawing anything.
    auto shown = [&] { return button->GetCurrentFrameLeft() / 10; };
    ASSERT_TRUE(button->Flash(4, 100));
    EXPECT_EQ(shown(), 1) << "count 4 starts on the normal frame";
    std::vector<int> seen;
    // Pumps messages until one timer tick has been seen, for at most ten seconds. A tick normally
    // shows as a changed count. At 0 the count no longer has to move, so there a new message at
    // the target is taken as the sign instead.
    auto tickOnce = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const size_t before = target->messages.size();
        const int32_t count = button->GetFlashCount();
        while (std::chrono::steady_clock::now() < end) {
            manager->ProcessPostedMessages();
            if (button->GetFlashCount() != count || (count == 0 && target->messages.size() != before)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    // The frame of each tick is laid out from the count before it changes.
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_TRUE(tickOnce()) << "tick " << tick << " never came";
        // An odd count stands for the lit frame 3 and an even one for the normal frame 1. The
        // count goes 4, 3, 2, 1, 0, which gives 3, 1, 3, 1.
        seen.push_back(button->GetFlashCount() & 1 ? 3 : 1);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 3, 1}));
    // The fifth tick, with count 0, stops the timer on the normal frame.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool lastTick = false;
    while (std::chrono::steady_clock::now() < end && !lastTick) {
        manager->ProcessPostedMessages();
        // The fourth tick was laid out from count 1 and left the lit frame, so frame 1 together
        // with count 0 means the fifth tick has come.
        lastTick = shown() == 1 && button->GetFlashCount() == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waits well beyond the flash interval, so a timer that was still running would have changed
    // the count or the frame by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    manager->ProcessPostedMessages();
    EXPECT_EQ(button->GetFlashCount(), 0);
    EXPECT_EQ(shown(), 1);

    // An endless flash switches between -1 and -2 and never reaches 0. The low bit still decides:
    // -1 is odd and lit, -2 is even and normal.
    ASSERT_TRUE(button->Flash(uint32_t(-1), 50));
    EXPECT_EQ(shown(), 3) << "an endless flash starts lit";
    ASSERT_TRUE(tickOnce());
    EXPECT_EQ(button->GetFlashCount(), -2);
    ASSERT_TRUE(tickOnce());
    EXPECT_EQ(button->GetFlashCount(), -1);
    EXPECT_EQ(shown(), 1) << "the tick with -2 shows the normal frame";
    // A count of 0 takes the place of the endless one before the test ends.
    ASSERT_TRUE(button->Flash(0, 1000));
}

TEST_F(VXWinBtn, AnImagelessButtonMatchesItsPictures) {
    cVXWinBtn* button = Make(Btn::kBtnStyleStandard, {10, 10, 90, 34}, "OK");
    ASSERT_NE(button, nullptr);
    cIVXBuffer* image = nullptr;
    button->GetBuffer(image);
    // The pictures hold for a button drawn without an image, so a default image would make the
    // comparisons meaningless.
    ASSERT_EQ(image, nullptr) << "the host has no default button image";
    // The area leaves 10 pixels around the 80 x 24 button, so drawing outside its edges would show
    // in the picture too.
    vx::testing::ExpectPicture(Frame({0, 0, 100, 44}), "button_normal");
    button->SetBtnFlag(Btn::kBtnFlagHilited, true);
    vx::testing::ExpectPicture(Frame({0, 0, 100, 44}), "button_hilited");
    button->SetBtnFlag(Btn::kBtnFlagHilited, false);
    button->SetBtnFlag(Btn::kBtnFlagPressed, true);
    vx::testing::ExpectPicture(Frame({0, 0, 100, 44}), "button_pressed");
}

TEST_F(VXWinBtn, GuttersCaptionAndSettledRefusals) {
    cVXWinBtn* button = Make(Btn::kBtnStyleStandard, {10, 10, 90, 34}, "OK");
    ASSERT_NE(button, nullptr);
    button->SetGutters(3, 5);
    int32_t l = 0, t = 0, r = 0, b = 0;
    button->GetGutters(l, t, r, b);
    // The first value goes to left and right, the second to top and bottom.
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{3, 5, 3, 5}));
    EXPECT_TRUE(button->GetBtnFlag(Btn::kBtnFlagShowCaption));
    button->SetCaption(cKJString(""));
    EXPECT_FALSE(button->GetBtnFlag(Btn::kBtnFlagShowCaption));

    // Indices the button has no place for are refused and nothing is stored, so sound 3 still
    // reads as 0. A style of 0 is refused as well and leaves the old style in force.
    EXPECT_FALSE(button->SetTipColor(3, 1, 2, 3));
    EXPECT_FALSE(button->SetFontColor(6, 0x123u));
    EXPECT_FALSE(button->SetSoundID(3, 9));
    EXPECT_EQ(button->GetSoundID(3), 0u);
    EXPECT_FALSE(button->SetStyle(0, nullptr, nullptr));
    EXPECT_EQ(button->GetStyle(), Btn::kBtnStyleStandard);
}

TEST_F(VXWinBtn, TipIsAskedForOnEnterAndHiddenWithItsIdOnExit) {
    cKJAutoRefCount<TipRecorder> tips(new TipRecorder());
    ASSERT_NE(KJ::MS(), nullptr);
    KJ::MS()->AddNotification(tips, kMsgTipStart);
    KJ::MS()->AddNotification(tips, kMsgTipStopAny);
    cVXWinBtn* button = Make(Btn::kBtnStyleStandard, {100, 100, 180, 124}, "OK");
    ASSERT_NE(button, nullptr);
    button->SetTipText(cKJString("Press me"));
    // Stops sent while the button was being set up must not count as the pointer leaving it.
    tips->stops.clear();
    // The pointer starts outside, rests on the button for 0.3 seconds and goes back, which gives
    // one entry and one exit.
    ASSERT_TRUE(program->XInput(400, 300,
                                "mousemove --window $w 120 110 sleep 0.3 mousemove --window $w 400 300",
                                [&] { return !tips->starts.empty() && !tips->stops.empty(); }))
        << "the pointer never entered and left the button";
    KJ::MS()->RemoveNotification(tips, kMsgTipStart);
    KJ::MS()->RemoveNotification(tips, kMsgTipStopAny);
    const tVXTipInfo& info = tips->starts.front();
    EXPECT_EQ(info.flags, 3u);
    EXPECT_EQ(tips->texts.front(), "Press me");
    const cKJRect absolute = button->GetAreaAbsolute();
    // The tip is anchored to the button's area in absolute coordinates, not to the pointer.
    EXPECT_EQ((std::vector<int32_t>{info.anchorLeft, info.anchorTop, info.anchorRight, info.anchorBottom}),
              (std::vector<int32_t>{absolute.left, absolute.top, absolute.right, absolute.bottom}));
    // No tip colour was set on this button, so these are its defaults: black text and outline on
    // light yellow.
    EXPECT_EQ((std::vector<uint32_t>{info.textColor, info.backgroundColor, info.outlineColor}),
              (std::vector<uint32_t>{0x000000, 0xFFFFE0, 0x000000}));
    // The id the recorder wrote into the request has to come back in the stop.
    EXPECT_EQ(tips->stops.back(), 0x4711u);
}

TEST_F(VXWinBtn, FactoryPresetsMakeButtonsOfTheirStyles) {
    const struct {
        uint32_t preset;
        int32_t style;
    } cases[] = {{0x88963E15, Btn::kBtnStyleStandard},   {0xC8963E1D, Btn::kBtnStyleStandard},
                 {0x68963E21, Btn::kBtnStyleToggle},     {0xE8963E24, Btn::kBtnStyleToggle},
                 {0x68963E48, Btn::kBtnStyleRadioCheck}, {0xA8963E4B, Btn::kBtnStyleRadioCheck}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        cKJAutoRefCount<cIVXUnknown> made;
        ASSERT_TRUE(factory->CreateDefaultCtrl(c.preset, Btn::kIID, made.AsPPVoidParam()));
        // The object was asked for by Btn::kIID and merely stored under its base type, so casting
        // down gives back the interface that was requested.
        auto* button = static_cast<Btn*>(static_cast<cIVXUnknown*>(made));
        EXPECT_EQ(button->GetStyle(), c.style);
    }
    cIVXWinBtn* check = factory->CreateCheckBox(1, cKJString("x"), nullptr, nullptr, 0);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetStyle(), Btn::kBtnStyleRadioCheck);
    // The raw pointer carries a reference that no smart pointer holds, so the test gives it up
    // itself.
    check->Release();
}

} // namespace
