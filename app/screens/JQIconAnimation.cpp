/*
 * Picks the picture to show from the time elapsed, not from the number of calls. Init collects the
 * frames and restarts the stopwatch, after which the owner calls Update again and again. A late
 * call therefore skips frames instead of slowing the animation.
 */
#include "app/screens/JQIconAnimation.h"

#include "draw/VXBuffer.h"
#include "framework/VXCOM.h"
#include "imagelib/VXPixov.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {
namespace {

// The codec number that detects the image's kind from its data.
constexpr int32_t kDetectCodec = 50;
constexpr int32_t kCreateFlags = 1;

} // namespace

cIconAnimation::cIconAnimation(float framesPerSecond)
    : mStopwatch(cKJTimer::kMilliseconds), mFrameDuration(1000.0f / framesPerSecond) {}

cIconAnimation::~cIconAnimation() {
    mFrames.clear();
    mPicture = nullptr;
}

bool cIconAnimation::Init(const cVXPersistResourceKey& first, uint32_t count, cIVXWinBMP* picture) {
    cKJAutoRefCount<cIVXPixovFactory> images;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(cVXPixovFactory::kCLSID, cIVXPixovFactory::kIID, images.AsPPVoidParam()) ||
        images == nullptr) {
        return false;
    }
    // The old frames go once the factory is in hand, so a failure to get it leaves the earlier
    // animation as it was.
    mFrames.clear();
    mPicture = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        cVXPersistResourceKey key = first;
        key.instance = first.instance + i;
        cKJAutoRefCount<cIVXBuffer> frame;
        if (images->CreateFromResource(key, kDetectCodec, frame.AsPPTypeParam(), kCreateFlags) &&
            frame != nullptr) {
            mFrames.push_back(frame);
        }
    }
    if (mFrames.empty()) {
        return false;
    }
    // A null control is accepted here; Update then answers false.
    mPicture = picture;
    mStopwatch.Restart();
    return true;
}

size_t cIconAnimation::CurrentFrameIndex() const {
    if (mFrames.empty()) {
        return 0;
    }
    const float elapsed = float(mStopwatch.GetElapsedTime());
    // At 10 frames per second a frame lasts 100 ms, so 1250 ms with 8 frames gives 12 % 8 = frame
    // 4.
    return size_t(uint32_t(elapsed / mFrameDuration) % uint32_t(mFrames.size()));
}

bool cIconAnimation::Update() {
    if (mPicture == nullptr || mFrames.empty()) {
        return false;
    }
    mPicture->SetBMP(mFrames[CurrentFrameIndex()]);
    return true;
}

bool cIconAnimation::Shutdown() {
    mPicture = nullptr;
    mFrames.clear();
    return true;
}

} // namespace nPendra
