#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "system/KJTimer.h"

class cIVXBuffer;
class cIVXWinBMP;

namespace nPendra {

// The busy animation of the upload, login and iDisk dialogs: frames of consecutive image resources shown
// in a picture control, chosen by the time since Init. Main thread only.
class cIconAnimation {
public:
    // A millisecond stopwatch; each frame lasts 1000 / framesPerSecond milliseconds. No control, no frames.
    explicit cIconAnimation(float framesPerSecond);
    ~cIconAnimation();
    cIconAnimation(const cIconAnimation&) = delete;
    cIconAnimation& operator=(const cIconAnimation&) = delete;

    // Drops the frames it had and loads the image resources from `first` on (instance + 0 to count - 1),
    // skipping those that do not load. With at least one frame it holds `picture`, starts the stopwatch
    // and answers true; with none, or without the image factory, false and no control.
    bool Init(const cVXPersistResourceKey& first, uint32_t count, cIVXWinBMP* picture);
    // Shows the frame of the elapsed time (elapsed ms / frame duration, modulo the frame count); false
    // without a control or frames.
    bool Update();
    // Releases the control and drops the frames. True.
    bool Shutdown();

    size_t FrameCount() const { return mFrames.size(); }
    // The frame Update shows now (0 without frames).
    size_t CurrentFrameIndex() const;
    cIVXBuffer* Frame(size_t index) const {
        return index < mFrames.size() ? mFrames[index].operator->() : nullptr;
    }
    // The stopwatch, for callers that set the elapsed time themselves.
    cKJTimer& Stopwatch() { return mStopwatch; }

private:
    cKJTimer mStopwatch;
    float mFrameDuration;
    cKJAutoRefCount<cIVXWinBMP> mPicture;
    std::vector<cKJAutoRefCount<cIVXBuffer>> mFrames;
};

} // namespace nPendra
