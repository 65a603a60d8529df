#pragma once

#include <cstdint>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"

class cIVXString;

// The chosen settings as a one-line summary with an estimate of the video memory they need. Every
// ReportSettings gathers everything anew from the current device and the global property set; between calls
// the members keep the last values. Meaningful only while the graphic system has a current device. Main
// thread only.
class cQVConfigStats {
public:
    cQVConfigStats() = default;

    // GetDeviceInfo, GetProperties and EstimateMemoryUsage, then the summary into `summary`.
    void ReportSettings(cIVXString& summary);

    // The current device (not held), its adapter's memory, display mode and back buffer.
    void GetDeviceInfo();
    // The rendering options of the global property set; absent keys or keys of another type read as their
    // defaults.
    void GetProperties();
    // The back buffer's bytes, twice that when `doubleBuffered`.
    uint64_t GetMemoryUsage(bool doubleBuffered) const;
    // The display mode's bytes at the back buffer's bytes per pixel.
    uint64_t GetDisplayMemoryUsage() const;
    // Stores the estimate and returns the double-buffered back buffer's bytes.
    uint64_t EstimateMemoryUsage();
    // "AA:<quality>,DR:<0|2|4>,RFL:<y|n>,FAD:<y|n>,<five letters>,RT:<estimate>/<adapter memory>" (MiB).
    void GetSettingsString(cIVXString& summary) const;

    uint32_t SampleCount() const { return mSampleCount; }
    bool Multisampling() const { return mMultisampling; }
    uint64_t AdapterMemory() const { return mAdapterMemory; }
    uint64_t MemoryEstimate() const { return mMemoryEstimate; }
    int32_t BytesPerPixel() const { return mBytesPerPixel; }
    int32_t ExtraViewCount() const { return mExtraViewCount; }

private:
    nVXGraphic4::cIDevice* mDevice = nullptr;
    nVXGraphic4::cDisplayMode mDisplayMode;
    nKJGraphic4::tBackbufferInfo mBackbuffer;
    int32_t mBytesPerPixel = 4;
    bool mDynamicRenderStrategy2 = false;
    bool mDynamicRenderStrategy1 = false;
    bool mReflections = false;
    bool mSnapshot = false;
    bool mMultisampling = false;
    int32_t mAntialiasingIndex = -1;
    uint32_t mSampleCount = 0;
    int32_t mExtraViewCount = 0;
    uint64_t mAdapterMemory = 0;
    uint64_t mMemoryEstimate = 0;
};
