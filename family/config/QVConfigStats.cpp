/*
 * The current device's back buffer and display mode are combined with the rendering options to
 * estimate video memory in bytes, which is then printed with the options as one short line. The
 * steps pass their results through the members, so the order in ReportSettings matters: the
 * estimate needs the buffer size and sample count, and the text needs the estimate.
 */
#include "family/config/QVConfigStats.h"

#include <cstdio>
#include <string>

#include "framework/KJSysServPtr.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using tKey = ibasic_string<char>;
using tGlobalPtr =
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>;

constexpr uint32_t kAdapterMemoryCap = 0;
constexpr uint32_t kFirstVertexProcessingCap = 0;
constexpr uint32_t kSecondVertexProcessingCap = 2;

// Shifting by 20 divides by 1048576 and rounds down: 8294400 bytes give 7.
uint32_t Mebibytes(uint64_t bytes) {
    return static_cast<uint32_t>(bytes >> 20);
}

} // namespace

void cQVConfigStats::ReportSettings(cIVXString& summary) {
    GetDeviceInfo();
    GetProperties();
    EstimateMemoryUsage();
    GetSettingsString(summary);
}

void cQVConfigStats::GetDeviceInfo() {
    mDevice = nKJGraphic4::CurrentDevice();
    // Without a device the adapter memory, display mode and back buffer keep what they held
    // before.
    if (mDevice == nullptr) {
        return;
    }
    const nVXGraphic4::cIDeviceEnum* enumeration = mDevice->AsIDeviceEnum();
    mAdapterMemory = enumeration->IntCap(kAdapterMemoryCap);
    mDisplayMode = enumeration->CurrentDisplayMode();
    mBackbuffer = nKJGraphic4::CurrentDeviceBackbufferInfo();
    // Bits to bytes: 32 gives 4 and 16 gives 2. An unknown format counts as 4.
    mBytesPerPixel = mBackbuffer.format != nullptr ? mBackbuffer.format->BitsPerPixel() / 8 : 4;
}

void cQVConfigStats::GetProperties() {
    AnyUint32 quality(0);
    AnyBoolean extraViewer(false);
    AnyBoolean waterReflection(false);
    AnyBoolean snapshot(false);
    AnyUint32 strategy(0);
    if (const tGlobalPtr global; global) {
        global->Value(tKey("antialiasingQuality"), &quality);
        global->Value(tKey("reflectionWithExtraViewer"), &extraViewer);
        global->Value(tKey("nhoodWaterReflection"), &waterReflection);
        global->Value(tKey("enableSnapshot"), &snapshot);
        global->Value(tKey("dynamicRenderStrategy"), &strategy);
    }
    const uint32_t q = quality.Get();
    mAntialiasingIndex = static_cast<int32_t>(q) - 1;
    mMultisampling = q >= 1;
    // Qualities 1 and 2 give 2 samples, 3 and 4 give 4, 5 gives 6. Zero is handled apart because q
    // - 1 would wrap around.
    mSampleCount = q == 0 ? 0 : ((q - 1) / 2 + 1) * 2;
    mReflections = extraViewer.Get() || waterReflection.Get();
    mSnapshot = snapshot.Get();
    mDynamicRenderStrategy1 = strategy.Get() == 1;
    mDynamicRenderStrategy2 = strategy.Get() == 2;
    mExtraViewCount = 1;
}

uint64_t cQVConfigStats::GetMemoryUsage(bool doubleBuffered) const {
    // Widened to 64 bits before multiplying, so a large buffer cannot overflow 32 bits.
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(mBackbuffer.width)} *
                           static_cast<uint32_t>(mBackbuffer.height) * static_cast<uint64_t>(mBytesPerPixel);
    return doubleBuffered ? bytes * 2 : bytes;
}

uint64_t cQVConfigStats::GetDisplayMemoryUsage() const {
    return uint64_t{mDisplayMode.width} * mDisplayMode.height * static_cast<uint64_t>(mBytesPerPixel);
}

uint64_t cQVConfigStats::EstimateMemoryUsage() {
    const uint64_t doubled = GetMemoryUsage(true);
    const uint64_t single = GetMemoryUsage(false);
    uint64_t estimate = doubled;
    if (mMultisampling) {
        // Let S be one buffer, 1920 x 1080 x 4 = 8294400 bytes. With 4 samples this makes 2S + 8S
        // - S = 9S; a display mode of the same size adds S, and reflections add 2S. The sum, 12S,
        // prints as 94.
        estimate += mSampleCount * doubled - single;
    }
    estimate += GetDisplayMemoryUsage();
    for (bool extra : {mDynamicRenderStrategy2, mReflections, mSnapshot}) {
        estimate += extra ? doubled : 0;
    }
    mMemoryEstimate = estimate;
    return doubled;
}

void cQVConfigStats::GetSettingsString(cIVXString& summary) const {
    char text[160];
    // Strategy 1 prints as DR:2, strategy 2 as DR:4 and anything else as DR:0. Adding 1 turns the
    // index back into the quality.
    int length = std::snprintf(text, sizeof text, "AA:%d,DR:%d,RFL:%c,FAD:%c,", mAntialiasingIndex + 1,
                               mDynamicRenderStrategy2 ? 4 : (mDynamicRenderStrategy1 ? 2 : 0),
                               mReflections ? 'y' : 'n', mSnapshot ? 'y' : 'n');
    // These letters are printed as they stand when there is no device; the final 0 ends the
    // string.
    char letters[6] = {'W', 'H', 's', 'I', 'D', 0};
    if (mDevice != nullptr) {
        const uint32_t flags = mDevice->SetupParam().configFlags;
        const nVXGraphic4::cIDeviceEnum* enumeration = mDevice->AsIDeviceEnum();
        letters[0] = mDevice->IsFullscreen() ? 'F' : 'W';
        letters[1] = (flags & 0x10) != 0 ? 'S' : 'H';
        // With neither capability the third letter stays 's', whatever flag 0x4 says.
        if (enumeration->BoolCap(kFirstVertexProcessingCap) ||
            enumeration->BoolCap(kSecondVertexProcessingCap)) {
            letters[2] = (flags & 0x4) != 0 ? 'm' : 'h';
        }
        letters[3] = (flags & 0x1) != 0 ? 'V' : 'I';
        letters[4] = (flags & 0x40) != 0 ? 'C' : 'D';
    }
    // Appends at the length of the first part. Even the longest numbers stay well below 160
    // characters, so `length` is what was really written.
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%s,RT:%u/%u", letters,
                            Mebibytes(mMemoryEstimate), Mebibytes(mAdapterMemory));
    summary.FromChar(text, static_cast<uint32_t>(length));
}
