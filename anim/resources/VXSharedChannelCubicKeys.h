#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXSharedChannel.h"

namespace nVXSceneDBAnim {

// A shared channel keyed per source component by cubic Hermite key frames: ticks, value, in and out
// tangent, the tangents as slopes per key interval. Keys of a list are in non-decreasing ticks; two keys
// with equal ticks are a jump (the first holds the value from the left). Components and key indices are
// not checked. Every evaluation takes a key-search hint that the caller keeps per component between
// calls (start it at 0): the search starts there, and the index found is stored back.
class cISharedChannelCubicKeys : public virtual cISharedChannel {
public:
    static constexpr uint32_t kIID = 0x7D35D70A;

    // Grows the list's capacity to at least `count`.
    virtual void Reserve(uint32_t count, uint32_t component) = 0;
    // Appends the key (callers add in tick order). With `pairLimit`, a key at the ticks of the list's
    // last two keys replaces the last one.
    virtual void AddKeyFrame(float ticks, float value, float inTangent, float outTangent, uint32_t component,
                             bool pairLimit) = 0;
    // Inserts the key after every key at or before its ticks. With `pairLimit`, a key at the ticks of a
    // jump replaces the jump's second key.
    virtual void InsertKeyFrame(float ticks, float value, float inTangent, float outTangent, uint32_t component,
                                bool pairLimit) = 0;
    virtual void RemoveKeyFrame(uint32_t index, uint32_t component) = 0;
    virtual void ClearKeyFrameList(uint32_t component) = 0;
    virtual void ClearKeyFrameLists() = 0;
    // The setters re-sort nothing and leave the duration.
    virtual void SetKeyFrameTicks(float ticks, uint32_t index, uint32_t component) = 0;
    virtual void SetKeyFrameData(float value, uint32_t index, uint32_t component) = 0;
    virtual void SetKeyFrameInTangent(float tangent, uint32_t index, uint32_t component) = 0;
    virtual void SetKeyFrameOutTangent(float tangent, uint32_t index, uint32_t component) = 0;
    virtual void SetBaseDataReturned(bool returned) = 0;
    virtual void SetNoBakeEnabled() = 0;
    // Inserts the jumps listed by `discontinuities` (may be null), resamples to every third frame and drops
    // redundant keys, as the flags ask.
    virtual void FilterCubicKeys(bool removeRedundant, bool resample, cISharedChannelCubicKeys* discontinuities) = 0;
    // Moves keys timed 67 (and, unless `ticksPerFrame` is 33, 34) ticks into each 100 back by one tick.
    virtual void SnapKeysToMayaFrames(uint32_t ticksPerFrame) = 0;
    // Fits the out tangent of key `index` and the in tangent of key `index` + 3 so that their segment is
    // the cubic through the four keys; the ticks must increase strictly.
    virtual void UpdateOutAndInTangentForInterpolatedCubic(uint32_t index, uint32_t component) = 0;
    virtual uint32_t Capacity(uint32_t component) const = 0;
    virtual float KeyFrameTicks(uint32_t index, uint32_t component) const = 0;
    virtual float KeyFrameData(uint32_t index, uint32_t component) const = 0;
    virtual float KeyFrameInTangent(uint32_t index, uint32_t component) const = 0;
    virtual float KeyFrameOutTangent(uint32_t index, uint32_t component) const = 0;
    virtual float KeyFrameTicks(uint32_t index, uint32_t component, float* value, float* inTangent,
                                float* outTangent) const = 0;
    // The last key at or before `ticks` (the second key of a jump at them), or -1 before the first key.
    virtual int32_t IndexOfKeyFrame(float ticks, uint32_t start, uint32_t component) const = 0;
    // The last keys at or before each of the two ticks (first ≤ second); false for an empty list.
    virtual bool IndexOfKeyFrames(float ticks0, float ticks1, uint32_t start, uint32_t component, int32_t* index0,
                                  int32_t* index1) const = 0;
    virtual uint32_t NumKeyFrames(uint32_t component) const = 0;
    virtual bool IsNoBakeEnabled() const = 0;
    // The values at two ticks, neither reaching across a jump that lies between them on the far side of
    // `current`.
    virtual void HermiteCubicInterpolations(float ticks0, float ticks1, float current, uint32_t* hint,
                                            uint32_t component, float* value0, float* value1) const = 0;
    // False when the ticks lie outside the keys and the value was clamped (or there are no keys: 0.0).
    virtual bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component, float* value) const = 0;
    // Also the slope per key interval.
    virtual bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component, float* value,
                                           float* slope) const = 0;

protected:
    ~cISharedChannelCubicKeys() = default;
};

// The editable cubic-key channel.
class cSharedChannelCubicKeys final : public cSharedChannel, public virtual cISharedChannelCubicKeys {
public:
    static constexpr uint32_t kCLSID = 0x5D35D710;
    static constexpr uint32_t kVersion = 3;

    struct cKeyFrame {
        float ticks;
        float data;
        float inTangent;
        float outTangent;
    };

    cSharedChannelCubicKeys() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    // Never reserves more than 65,536 keys from a stored count, and stops at the first failed read.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    // A second Init with the same type keeps the key lists; with another it gives empty ones.
    void Init(cIChannelType* type, uint32_t attributeGUID) override;
    bool ComputeIsDataStatic() override;
    void OptimizeStaticData() override;
    void ClampToZero(float start, float end, float duration, bool flag) override;
    bool ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const override;
    bool ChannelData(float ticks, uint32_t* hints, cRotationTemporalCoherencyData* coherency,
                     float* quaternion) const override;
    float DurationTicks() const override { return mDurationTicks; }
    bool IsBaseDataReturned() const override { return mBaseDataReturned; }

    void Reserve(uint32_t count, uint32_t component) override;
    void AddKeyFrame(float ticks, float value, float inTangent, float outTangent, uint32_t component,
                     bool pairLimit) override;
    void InsertKeyFrame(float ticks, float value, float inTangent, float outTangent, uint32_t component,
                        bool pairLimit) override;
    void RemoveKeyFrame(uint32_t index, uint32_t component) override;
    void ClearKeyFrameList(uint32_t component) override;
    void ClearKeyFrameLists() override;
    void SetKeyFrameTicks(float ticks, uint32_t index, uint32_t component) override {
        mKeyFrameLists[component][index].ticks = ticks;
    }
    void SetKeyFrameData(float value, uint32_t index, uint32_t component) override {
        mKeyFrameLists[component][index].data = value;
    }
    void SetKeyFrameInTangent(float tangent, uint32_t index, uint32_t component) override {
        mKeyFrameLists[component][index].inTangent = tangent;
    }
    void SetKeyFrameOutTangent(float tangent, uint32_t index, uint32_t component) override {
        mKeyFrameLists[component][index].outTangent = tangent;
    }
    void SetBaseDataReturned(bool returned) override { mBaseDataReturned = returned; }
    void SetNoBakeEnabled() override { mNoBakeEnabled = true; }
    void FilterCubicKeys(bool removeRedundant, bool resample, cISharedChannelCubicKeys* discontinuities) override;
    void SnapKeysToMayaFrames(uint32_t ticksPerFrame) override;
    void UpdateOutAndInTangentForInterpolatedCubic(uint32_t index, uint32_t component) override;
    uint32_t Capacity(uint32_t component) const override;
    float KeyFrameTicks(uint32_t index, uint32_t component) const override {
        return mKeyFrameLists[component][index].ticks;
    }
    float KeyFrameData(uint32_t index, uint32_t component) const override {
        return mKeyFrameLists[component][index].data;
    }
    float KeyFrameInTangent(uint32_t index, uint32_t component) const override {
        return mKeyFrameLists[component][index].inTangent;
    }
    float KeyFrameOutTangent(uint32_t index, uint32_t component) const override {
        return mKeyFrameLists[component][index].outTangent;
    }
    float KeyFrameTicks(uint32_t index, uint32_t component, float* value, float* inTangent,
                        float* outTangent) const override;
    int32_t IndexOfKeyFrame(float ticks, uint32_t start, uint32_t component) const override;
    bool IndexOfKeyFrames(float ticks0, float ticks1, uint32_t start, uint32_t component, int32_t* index0,
                          int32_t* index1) const override;
    uint32_t NumKeyFrames(uint32_t component) const override;
    bool IsNoBakeEnabled() const override { return mNoBakeEnabled; }
    void HermiteCubicInterpolations(float ticks0, float ticks1, float current, uint32_t* hint, uint32_t component,
                                    float* value0, float* value1) const override;
    bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component, float* value) const override;
    bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component, float* value,
                                   float* slope) const override;
    // Replaces the keys from each listed jump's hold tick to its tick by a straight run to the held value,
    // the hold and the jump. The list's component 0 gives per key: ticks = the jump's tick, in tangent =
    // the hold tick, value = the value after, out tangent = the value held before.
    virtual void InsertDiscontinuities(cISharedChannelCubicKeys* discontinuities, uint32_t component);
    // True for an empty list, or when every key has key 0's value and all tangents are 0.
    bool IsDataStatic(uint32_t component) const;
    using cSharedChannel::IsDataStatic;
    void ComputeDurationTicks();

    // cSharedChannel's identity, named once for both bases.
    uint32_t AddRef() override { return cSharedChannel::AddRef(); }
    uint32_t Release() override { return cSharedChannel::Release(); }

private:
    std::vector<std::vector<cKeyFrame>> mKeyFrameLists;
    float mDurationTicks = 0.0f;
    bool mBaseDataReturned = true;
    bool mNoBakeEnabled = false;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecSharedChannelCubicKeys();
uint32_t VXCOM_nVXSceneDBAnim_cSharedChannelCubicKeysCLSID();
