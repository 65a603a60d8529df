/*
 * Checks that an icon animation puts the right frame into a bitmap control for a given elapsed
 * time, and that it copes with frames that cannot be loaded. Init loads a run of consecutive
 * picture keys into the animation and ties it to the control. The At helper then sets the
 * animation's stopwatch and calls Update, which moves the picture on, and the tests compare the
 * frame index with the buffer the control holds. The second test builds its own package with gaps
 * and registers it with the resource manager before Init asks for the keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/core/tools/QVSampleScreenData.h"
#include "app/screens/JQIconAnimation.h"
#include "app/screens/tests/program/JQScreenProgram.h"
#include "draw/VXBuffer.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXTempHome.h"
#include "ui/controls/VXWinBMP.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kImageType = 0x856DDBAC;
constexpr uint32_t kImageGroup = 0x499DB772;
// A group of our own holding the animation's frames but two.
constexpr uint32_t kGappedGroup = 0x7E57AB00;

class IconAnimationTest : public ScreenHost {
protected:
    // The frame the control shows now.
    cIVXBuffer* Shown() {
        cKJAutoRefCount<cIVXBuffer> shown;
        picture->GetBMP(cIVXBuffer::kIID, shown.AsPPVoidParam());
        return shown;
    }
    // Sets the elapsed time as a clock would, then turns the animation.
    void At(cIconAnimation& animation, uint64_t milliseconds) {
        // Stopped first, so that no real time is added to the value set next before Update reads
        // it.
        animation.Stopwatch().Stop();
        animation.Stopwatch().SetElapsedTime(milliseconds);
        EXPECT_TRUE(animation.Update());
    }

    cKJAutoRefCount<cVXWinBMP> picture{new cVXWinBMP()};
};

TEST_F(IconAnimationTest, ShowsTheFrameOfTheElapsedTime) {
    cIconAnimation animation(24.0f);
    EXPECT_FALSE(animation.Update()) << "no control and no frames before Init";
    ASSERT_TRUE(animation.Init(cVXPersistResourceKey(kImageType, kImageGroup, 0xBC802000, 0), 31, picture));
    ASSERT_EQ(animation.FrameCount(), 31u);
    struct Case {
        uint64_t milliseconds;
        size_t frame;
    };
    // 1000 / 24 ms a frame: 520 ms is frame 12; 1550 ms is frame 37, which wraps to 6.
    for (const Case& c : {Case{0, 0}, Case{520, 12}, Case{1550, 6}, Case{1291, 30}, Case{1292, 0}}) {
        SCOPED_TRACE(c.milliseconds);
        At(animation, c.milliseconds);
        EXPECT_EQ(animation.CurrentFrameIndex(), c.frame);
        // Compares buffer addresses: the control has to hold the animation's own frame, not an
        // equal copy.
        EXPECT_EQ(Shown(), animation.Frame(c.frame));
    }
    EXPECT_TRUE(animation.Shutdown());
    EXPECT_FALSE(animation.Update()) << "after Shutdown there is nothing to show";
    EXPECT_EQ(animation.FrameCount(), 0u);
}

TEST_F(IconAnimationTest, MissingFramesAreSkippedAndTheRestCycles) {
    vx::testing::TempDir folder;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString((folder / "Gapped.package").c_str())));
    ASSERT_TRUE(package->Open(true, true));
    uint32_t written = 0;
    for (const auto& frame : nQVSampleGame::nUIData::ScreenPictures()) {
        // An unsigned difference wraps to a large number for an instance below the first image, so
        // the condition compares the instance too. Leaving out 3 and 7 of the 31 frames gives the
        // 29 records counted below.
        const uint32_t index = frame.instance - nQVSampleGame::nUIData::kBusyAnimationFirstImage;
        if (frame.instance < nQVSampleGame::nUIData::kBusyAnimationFirstImage || index >= 31 || index == 3 ||
            index == 7) {
            continue;
        }
        // The instance keeps the frame's number, so 0x103 and 0x107 stay empty and Init meets them
        // as gaps inside its run of 31.
        ASSERT_TRUE(package->WriteRecord(cVXPersistResourceKey(kImageType, kGappedGroup, 0x100 + index, 0),
                                         frame.bitmap.data(), uint32_t(frame.bitmap.size())));
        ++written;
    }
    ASSERT_EQ(written, 29u);
    ASSERT_TRUE(package->Flush());
    ASSERT_TRUE(KJ::RM()->RegisterDBSegmentFront(package));

    cIconAnimation animation(24.0f);
    const bool loaded =
        animation.Init(cVXPersistResourceKey(kImageType, kGappedGroup, 0x100, 0), 31, picture);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(animation.FrameCount(), 29u);
    // 29 frames of 1000 / 24 ms: 1250 ms is frame 30, the second of the next round.
    At(animation, 1250);
    EXPECT_EQ(animation.CurrentFrameIndex(), 1u);
    EXPECT_EQ(Shown(), animation.Frame(1));

    // A key without any frame: false, and no control is kept.
    cIconAnimation empty(24.0f);
    EXPECT_FALSE(empty.Init(cVXPersistResourceKey(kImageType, kGappedGroup, 0x900, 0), 31, picture));
    EXPECT_FALSE(empty.Update());
    // Init again drops what it had.
    EXPECT_FALSE(animation.Init(cVXPersistResourceKey(kImageType, kGappedGroup, 0x900, 0), 31, picture));
    EXPECT_EQ(animation.FrameCount(), 0u);
    EXPECT_FALSE(animation.Update());

    // Unregistered before the package closes. Only EXPECT checks stand since the registration, so
    // a failed one still gets here.
    KJ::RM()->UnregisterDBSegment(package);
    package->Close();
}

} // namespace
} // namespace nPendra::screenstest
