#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"

class cIVXIStream;
class cIVXOStream;

// Blend functions: piecewise-linear functions of animation time (float ticks) made of blend intervals. A
// choreography request's weight fades in, holds and fades out along one; a locomotion request's velocity
// follows another, integrated to turn distances into ticks. Main thread only; reference counts are plain.
namespace nVXSceneDBAnim {

// The duration of an interval or function that never ends: the largest float below 2^31 (bits 0x4EFFFFFE).
inline constexpr float kForeverTicks = 2147483392.0f;

// Which phase of a blend function an interval is. The type does not change how the interval evaluates.
enum tIntervalType : int32_t {
    kIntervalBlendIn = 0,
    kIntervalSustain = 1,
    kIntervalBlendOut = 2,
    // A short switch between two held values of a stepped layout; half of it counts to the neighbouring
    // blend-in or blend-out.
    kIntervalTransition = 3,
    // From the target value to the mid-end value, before the blend-out.
    kIntervalMidEndTransition = 4,
    // From the ramped-start value to the target value, after the blend-in.
    kIntervalRampedStart = 5,
};

// What a blend function stands for; stored and returned, never looked at.
enum tBlendData : int32_t { kBlendDataNone = 0, kBlendDataWeight = 1, kBlendDataVelocity = 2 };

// How Init places the blend-in and blend-out against the given duration. Other values lay the intervals
// out without adjustment.
enum tBlendType : int32_t { kBlendTypeInside = 0, kBlendTypeCentered = 1, kBlendTypeOutside = 2 };

// The straight line from the start value at tick 0 to the end value at the duration, held at the start
// value before 0 and at the end value from the duration on. Ticks are relative to the interval's beginning.
class cIBlendInterval : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4B96AA0D;

    virtual void SetType(tIntervalType type) = 0;
    virtual void SetStartValue(float value) = 0;
    virtual void SetEndValue(float value) = 0;
    virtual void SetDurationTicks(float ticks) = 0;
    virtual tIntervalType Type() const = 0;
    virtual float StartValue() const = 0;
    virtual float EndValue() const = 0;
    virtual float DurationTicks() const = 0;
    // Start and end values are exactly equal.
    virtual bool IsConstant() const = 0;
    // Either value is below 0.
    virtual bool IsNegative() const = 0;
    virtual float Value(float ticks) const = 0;
    // Over [from, to] clamped to the interval; 0 when the clamped bounds are reversed or equal.
    virtual float Integral(float fromTicks, float toTicks) const = 0;
    // Stores in `*ticks` where the integral counted from `fromTicks` reaches `amount` (non-negative), or
    // the interval's end when it does not, and returns what is left of the amount.
    virtual float TicksToOfIntegral(float fromTicks, float amount, float* ticks) const = 0;

protected:
    ~cIBlendInterval() = default;
};

// An ordered list of intervals starting at StartTicks. Ticks are absolute unless said otherwise. Interval
// getters add no reference; adding or inserting takes one and removing releases it. Indexes passed to
// BlendInterval, InsertBlendInterval (at most the count) and RemoveBlendInterval must be in range.
class cIBlendFunction2 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8B969D59;

    // Appends the intervals of a stream block to those present. False, with the function unchanged, when
    // the block ends early.
    virtual bool LoadFromStream(cIVXIStream& stream) = 0;
    virtual bool SaveToStream(cIVXOStream& stream) const = 0;
    // Replaces the intervals by the standard layout: a blend-in from `startValue` to `targetValue` over
    // `blendInTicks`, an optional ramped start, the sustain, an optional mid-end ramp and a blend-out to
    // `endValue` over `blendOutTicks`, fitted to `durationTicks` as `blendType` says; `stepped` holds the
    // start and end values and switches in transitions of at most 50 ticks. False when the durations do
    // not fit (the intervals are laid out anyway, the sustain then negative).
    virtual bool Init(tBlendData blendData, tBlendType blendType, float startValue, float targetValue,
                      float endValue, float blendInTicks, float blendOutTicks, float durationTicks,
                      bool stepped, float rampedStartTicks, float midEndTicks, float rampedStartValue,
                      float midEndValue) = 0;
    virtual void SetBlendData(tBlendData blendData) = 0;
    virtual void SetStartTicks(float ticks) = 0;
    virtual void AddBlendInterval(cIBlendInterval* interval) = 0;
    // Places the interval before position `index`.
    virtual void InsertBlendInterval(cIBlendInterval* interval, uint32_t index) = 0;
    virtual void RemoveBlendInterval(uint32_t index) = 0;
    virtual void RemoveAllBlendIntervals() = 0;
    virtual tBlendData BlendData() const = 0;
    virtual float StartTicks() const = 0;
    // kForeverTicks when the function never ends.
    virtual float EndTicks() const = 0;
    virtual float BlendInEndTicks() const = 0;
    virtual float BlendOutStartTicks() const = 0;
    // The sum of the durations; kForeverTicks as soon as one interval never ends.
    virtual float DurationTicks() const = 0;
    virtual float BlendInDurationTicks() const = 0;
    // 0 without a blend-out interval.
    virtual float BlendOutDurationTicks() const = 0;
    virtual float MidEndTransitionDuration() const = 0;
    virtual float RampedStartDurationTicks() const = 0;
    // 0 without intervals; the first interval's start value before the start and the last one's end
    // value after the end. A tick on a boundary belongs to the later interval.
    virtual float Value(float ticks) const = 0;
    virtual float StartValue() const = 0;
    // The largest of 0 and the held and ramp-end values of the blend-in, sustain and blend-out intervals.
    virtual float TargetValue() const = 0;
    virtual float EndValue() const = 0;
    virtual float RampedStartValue() const = 0;
    // The absolute area between the two ticks; 0 when `fromTicks` is not below `toTicks`.
    virtual float Integral(float fromTicks, float toTicks) const = 0;
    // Stores in `*ticks` where the integral counted from `fromTicks` reaches `amount`; false when the
    // function ends before (`*ticks` is then the end of the last interval visited).
    virtual bool TicksToOfIntegral(float fromTicks, float amount, float* ticks) const = 0;
    virtual cIBlendInterval* BlendInterval(uint32_t index) const = 0;
    // The first interval of the type, or null.
    virtual cIBlendInterval* BlendInterval(tIntervalType type) const = 0;
    // −1 when the interval is not in the list.
    virtual int32_t IndexOfBlendInterval(const cIBlendInterval* interval) const = 0;
    // The interval that holds `ticks` counted from the beginning of interval `first`: a tick at an
    // interval's end belongs to it, one at or before the beginning gives first − 1, one beyond the end
    // the last index.
    virtual int32_t IndexOfBlendInterval(float ticks, uint32_t first) const = 0;
    virtual uint32_t NumBlendIntervals() const = 0;

protected:
    ~cIBlendFunction2() = default;
};

// A sustain interval of zero values and zero duration. Storage comes from a class-level allocator of the
// interval's size.
class cBlendInterval final : public cIBlendInterval {
public:
    static constexpr uint32_t kCLSID = 0x4B96AA16;

    cBlendInterval() = default;
    cBlendInterval(const cBlendInterval&) = delete;
    cBlendInterval& operator=(const cBlendInterval&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // Each setter also tells the blend functions that their kept summaries may be out of date.
    void SetType(tIntervalType type) override;
    void SetStartValue(float value) override;
    void SetEndValue(float value) override;
    void SetDurationTicks(float ticks) override;
    tIntervalType Type() const override { return mType; }
    float StartValue() const override { return mStartValue; }
    float EndValue() const override { return mEndValue; }
    float DurationTicks() const override { return mDurationTicks; }
    bool IsConstant() const override { return mStartValue == mEndValue; }
    bool IsNegative() const override { return mStartValue < 0.0f || mEndValue < 0.0f; }
    float Value(float ticks) const override {
        return LineValue(mStartValue, mEndValue, mDurationTicks, ticks);
    }
    float Integral(float fromTicks, float toTicks) const override;
    float TicksToOfIntegral(float fromTicks, float amount, float* ticks) const override;
    virtual ~cBlendInterval() = default;

    // The value at `ticks` of the line from `startValue` at 0 to `endValue` at `durationTicks`, held
    // before and after.
    static float LineValue(float startValue, float endValue, float durationTicks, float ticks) {
        // A held value needs no division, and stays itself at ticks too far out for the line's formula.
        if (ticks <= 0.0f || startValue == endValue) {
            return startValue;
        }
        if (ticks < durationTicks) {
            return startValue + ticks * (endValue - startValue) / durationTicks;
        }
        return endValue;
    }

private:
    friend class cBlendFunction2;

    // Counts the edits of every interval of this class, so that a function can tell whether its
    // summary is still that of its intervals without asking each of them.
    static inline std::atomic<uint64_t> sEdits{1};

    uint32_t mCount = 0;
    tIntervalType mType = kIntervalSustain;
    float mStartValue = 0.0f;
    float mEndValue = 0.0f;
    float mDurationTicks = 0.0f;
};

// Created empty: no intervals, blend data 0, start ticks 0. Intervals that Init and LoadFromStream make
// are created by class id through VXCOM.
class cBlendFunction2 final : public cIBlendFunction2 {
public:
    static constexpr uint32_t kCLSID = 0x8B969D64;
    static constexpr uint32_t kStreamVersion = 1;

    cBlendFunction2() = default;
    cBlendFunction2(const cBlendFunction2&) = delete;
    cBlendFunction2& operator=(const cBlendFunction2&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    bool LoadFromStream(cIVXIStream& stream) override;
    bool SaveToStream(cIVXOStream& stream) const override;
    bool Init(tBlendData blendData, tBlendType blendType, float startValue, float targetValue, float endValue,
              float blendInTicks, float blendOutTicks, float durationTicks, bool stepped,
              float rampedStartTicks, float midEndTicks, float rampedStartValue, float midEndValue) override;
    void SetBlendData(tBlendData blendData) override { mBlendData = blendData; }
    void SetStartTicks(float ticks) override {
        mStartTicks = ticks;
        mSummary.valid = false;
    }
    void AddBlendInterval(cIBlendInterval* interval) override;
    void InsertBlendInterval(cIBlendInterval* interval, uint32_t index) override;
    void RemoveBlendInterval(uint32_t index) override;
    void RemoveAllBlendIntervals() override;
    tBlendData BlendData() const override { return mBlendData; }
    float StartTicks() const override { return mStartTicks; }
    float EndTicks() const override;
    float BlendInEndTicks() const override { return mStartTicks + BlendInDurationTicks(); }
    float BlendOutStartTicks() const override;
    float DurationTicks() const override;
    float BlendInDurationTicks() const override;
    float BlendOutDurationTicks() const override;
    float MidEndTransitionDuration() const override;
    float RampedStartDurationTicks() const override;
    float Value(float ticks) const override {
        const tSummary* summary = Summary();
        if (summary == nullptr || !summary->flatComplete) {
            return ValueOverIntervals(ticks);
        }
        float x = ticks - mStartTicks;
        const uint32_t count = summary->flatCount;
        for (uint32_t i = 0; i < count; ++i) {
            const tSummary::tFlatInterval& interval = summary->flat[i];
            if (x < interval.durationTicks || i + 1 == count) {
                return cBlendInterval::LineValue(interval.startValue, interval.endValue,
                                                 interval.durationTicks, x);
            }
            x -= interval.durationTicks;
        }
        return 0.0f;
    }
    float StartValue() const override;
    float TargetValue() const override;
    float EndValue() const override;
    float RampedStartValue() const override;
    float Integral(float fromTicks, float toTicks) const override;
    bool TicksToOfIntegral(float fromTicks, float amount, float* ticks) const override;
    cIBlendInterval* BlendInterval(uint32_t index) const override { return mIntervals[index]; }
    cIBlendInterval* BlendInterval(tIntervalType type) const override;
    int32_t IndexOfBlendInterval(const cIBlendInterval* interval) const override;
    int32_t IndexOfBlendInterval(float ticks, uint32_t first) const override;
    uint32_t NumBlendIntervals() const override { return static_cast<uint32_t>(mIntervals.size()); }
    virtual ~cBlendFunction2();

    // BlendOutStartTicks and BlendOutDurationTicks in one call, for the per-tick update of a request.
    void BlendOutSpan(float* startTicks, float* durationTicks) const {
        if (const tSummary* summary = Summary()) {
            *startTicks = summary->blendOutStartTicks;
            *durationTicks = summary->blendOutDurationTicks;
            return;
        }
        *startTicks = ComputeBlendOutStartTicks();
        *durationTicks = ComputeBlendOutDurationTicks();
    }

private:
    // The index of the first interval of the type, or −1.
    int32_t FirstIndexOf(tIntervalType type) const;
    // What the per-tick queries of a request ask, kept while neither the list nor any interval of this
    // module's class has changed since (`edits` is the interval edit count it was made at).
    struct tSummary {
        static constexpr uint32_t kMaxFlat = 6;
        struct tFlatInterval {
            float durationTicks;
            float startValue;
            float endValue;
        };
        bool valid = false;
        uint64_t edits = 0;
        float durationTicks = 0.0f;
        float blendOutStartTicks = 0.0f;
        float blendOutDurationTicks = 0.0f;
        // Copies of the intervals' values for Value, when there are at most kMaxFlat of them.
        bool flatComplete = false;
        uint32_t flatCount = 0;
        tFlatInterval flat[kMaxFlat] = {};
    };

    // Fills mDirect when every interval is a cBlendInterval, else empties it; the summary is dropped.
    void RefreshDirect();
    // The summary, made afresh when needed; null when the intervals are not all of this module's class.
    const tSummary* Summary() const {
        if (!mAllDirect) {
            return nullptr;
        }
        const uint64_t edits = cBlendInterval::sEdits.load(std::memory_order_relaxed);
        if (!mSummary.valid || mSummary.edits != edits) {
            RebuildSummary(edits);
        }
        return &mSummary;
    }
    void RebuildSummary(uint64_t edits) const;
    float ValueOverIntervals(float ticks) const;
    float ComputeBlendOutStartTicks() const;
    float ComputeBlendOutDurationTicks() const;
    // Calls `query` with mDirect when it stands for all the intervals, else with mIntervals.
    template <class Query> auto Visit(Query&& query) const {
        return mAllDirect ? query(mDirect) : query(mIntervals);
    }

    // The fields a per-tick query reads come first, so that they share few cache lines.
    uint32_t mCount = 0;
    bool mAllDirect = true;
    float mStartTicks = 0.0f;
    mutable tSummary mSummary;
    std::vector<cKJAutoRefCount<cIBlendInterval>> mIntervals;
    // The same intervals, when all of them are of this module's class; empty otherwise.
    std::vector<const cBlendInterval*> mDirect;
    tBlendData mBlendData = kBlendDataNone;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecBlendInterval();
uint32_t VXCOM_nVXSceneDBAnim_cBlendIntervalCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecBlendFunction2();
uint32_t VXCOM_nVXSceneDBAnim_cBlendFunction2CLSID();
