#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXSharedChannel.h"

namespace nVXSceneDBAnim {

// A shared channel of one complete value per frame at 30 frames per second: frame k belongs to tick
// k × 1000 / 30. Evaluation interpolates the two frames around a tick with the channel type's strategy
// (spherically for rotations); ticks before the first frame give frame 0, ticks past the last frame the
// last one. Frame indices are not checked; frames are held, and returned ones borrowed.
class cISharedChannelUniformFrames : public virtual cISharedChannel {
public:
    static constexpr uint32_t kIID = 0x5B1AA57C;

    virtual cIChannelData* FrameData(int32_t index) = 0;
    // Holds the frame, which must have the channel's type.
    virtual void AddFrame(cIChannelData* frame) = 0;
    // Later frames move down.
    virtual void RemoveFrame(int32_t index) = 0;
    virtual const cIChannelData* FrameData(int32_t index) const = 0;
    // The first index from `start` on whose frame is that very object; -1 for none.
    virtual int32_t IndexOfFrame(const cIChannelData* frame, uint32_t start) const = 0;
    virtual uint32_t NumFrames() const = 0;
    // 0.03.
    virtual float FramesPerTick() const = 0;
    // 33.333332.
    virtual float TicksPerFrame() const = 0;

protected:
    ~cISharedChannelUniformFrames() = default;
};

// The editable uniform-frame channel. Its block is the shared-channel block, the frame count, one base-data
// flag for all frames (when there are any) and each frame's floats. A block with frames but no channel
// type cannot be sized and is refused with no frames kept; reading stops at the first failed read, keeping
// the frames read whole, and never reserves by the stored count.
class cSharedChannelUniformFrames final : public cSharedChannel, public virtual cISharedChannelUniformFrames {
public:
    static constexpr uint32_t kCLSID = 0x5B1AA574;
    static constexpr uint32_t kVersion = 5;

    cSharedChannelUniformFrames() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    // True without frames or when every frame has frame 0's values.
    bool ComputeIsDataStatic() override;
    // Static data keeps frame 0 only.
    void OptimizeStaticData() override;
    // Zeroes the frames strictly inside start and end (frame 0 at start and the last frame at end
    // included); `duration` is not used.
    void ClampToZero(float start, float end, float duration, bool flag) override;
    // False for a null `out`, one without a type or of another type (neither the same object nor the same
    // component count and strategy), a channel without type or frames. `hints` is not used.
    bool ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const override;
    // False: uniform frames keep no Euler keys to cache.
    bool ChannelData(float, uint32_t*, cRotationTemporalCoherencyData*, float*) const override {
        return false;
    }
    float DurationTicks() const override;
    bool IsBaseDataReturned() const override;

    cIChannelData* FrameData(int32_t index) override { return mFrames[static_cast<std::size_t>(index)]; }
    void AddFrame(cIChannelData* frame) override { mFrames.emplace_back(frame); }
    void RemoveFrame(int32_t index) override;
    const cIChannelData* FrameData(int32_t index) const override {
        return mFrames[static_cast<std::size_t>(index)];
    }
    int32_t IndexOfFrame(const cIChannelData* frame, uint32_t start) const override;
    uint32_t NumFrames() const override { return static_cast<uint32_t>(mFrames.size()); }
    float FramesPerTick() const override { return 30.0f / 1000.0f; }
    float TicksPerFrame() const override { return 1000.0f / 30.0f; }

    // cSharedChannel's identity, named once for both bases.
    uint32_t AddRef() override { return cSharedChannel::AddRef(); }
    uint32_t Release() override { return cSharedChannel::Release(); }

private:
    std::vector<cKJAutoRefCount<cIChannelData>> mFrames;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecSharedChannelUniformFrames();
uint32_t VXCOM_nVXSceneDBAnim_cSharedChannelUniformFramesCLSID();
