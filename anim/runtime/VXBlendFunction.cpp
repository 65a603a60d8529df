#include "anim/runtime/VXBlendFunction.h"

#include <atomic>
#include <cmath>

#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "system/KJFixedSizeAllocator.h"

namespace nVXSceneDBAnim {

namespace {

// Five intervals are made at every request start, so they come from a per-thread store of spare blocks.
cKJFastFixedAllocator2<sizeof(cBlendInterval)> sIntervalAllocator;

constexpr float kNegligibleAmount = 0.000001f;
constexpr float kAttainedTolerance = 0.01f;
constexpr float kConstantTolerance = 0.00001f;
constexpr float kLongestTransitionTicks = 50.0f;

// The interval's bounds clamp a lower bound first, so a tick that is not a number becomes 0.
float ClampTicks(float ticks, float upper) {
    if (!(ticks >= 0.0f)) {
        ticks = 0.0f;
    }
    return ticks > upper ? upper : ticks;
}

float TransitionTicks(float rampTicks, float sustainTicks) {
    float ticks = kLongestTransitionTicks <= rampTicks ? kLongestTransitionTicks : rampTicks;
    return ticks > sustainTicks ? sustainTicks : ticks;
}

cKJAutoRefCount<cIBlendInterval> CreateInterval() {
    cKJAutoRefCount<cIBlendInterval> interval;
    cIVXCOM* com = VXCOM();
    if (com != nullptr) {
        com->GetClassObject(cBlendInterval::kCLSID, cIBlendInterval::kIID, interval.AsPPVoidParam());
    }
    return interval;
}

// The queries below run over either list of intervals: the held interfaces, or the same intervals as
// the module's own class when every one of them is, which lets the calls be resolved at compile time.
template <class List> int32_t FirstIndexOfType(const List& intervals, tIntervalType type) {
    for (size_t i = 0; i < intervals.size(); ++i) {
        if (intervals[i]->Type() == type) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

template <class List> float SumOfDurations(const List& intervals) {
    float ticks = 0.0f;
    for (size_t i = 0; i < intervals.size(); ++i) {
        const float duration = intervals[i]->DurationTicks();
        if (duration == kForeverTicks) {
            return kForeverTicks;
        }
        ticks += duration;
    }
    return ticks;
}

} // namespace

void* cBlendInterval::operator new(std::size_t size) noexcept {
    return size <= sizeof(cBlendInterval) ? sIntervalAllocator.New()
                                          : KJFastMalloc(static_cast<uint32_t>(size));
}

void cBlendInterval::operator delete(void* block) noexcept {
    sIntervalAllocator.Delete(block);
}

void cBlendInterval::SetType(tIntervalType type) {
    mType = type;
    sEdits.fetch_add(1, std::memory_order_relaxed);
}

void cBlendInterval::SetStartValue(float value) {
    mStartValue = value;
    sEdits.fetch_add(1, std::memory_order_relaxed);
}

void cBlendInterval::SetEndValue(float value) {
    mEndValue = value;
    sEdits.fetch_add(1, std::memory_order_relaxed);
}

void cBlendInterval::SetDurationTicks(float ticks) {
    mDurationTicks = ticks;
    sEdits.fetch_add(1, std::memory_order_relaxed);
}

bool cBlendInterval::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIBlendInterval::kIID)) {
        return false;
    }
    *out = static_cast<cIBlendInterval*>(this);
    AddRef();
    return true;
}

uint32_t cBlendInterval::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

float cBlendInterval::Integral(float fromTicks, float toTicks) const {
    const float a = ClampTicks(fromTicks, mDurationTicks);
    const float b = ClampTicks(toTicks, mDurationTicks);
    if (a >= b) {
        return 0.0f;
    }
    return mStartValue * (b - a) + (b - a) * (0.5f * (mEndValue - mStartValue) * (b + a) / mDurationTicks);
}

float cBlendInterval::TicksToOfIntegral(float fromTicks, float amount, float* ticks) const {
    if (fromTicks >= mDurationTicks) {
        *ticks = fromTicks;
        return amount;
    }
    const float total = Integral(fromTicks, mDurationTicks);
    if (amount >= total) {
        *ticks = mDurationTicks;
        return amount - total;
    }
    if (fromTicks < 0.0f) {
        fromTicks = 0.0f;
    }
    const float difference = mStartValue - mEndValue;
    if (std::fabs(static_cast<double>(difference)) < static_cast<double>(kConstantTolerance)) {
        const float sum = mStartValue + mEndValue;
        // A constant zero has no tick at which an amount is reached; the interval's end is the answer.
        *ticks = sum == 0.0f ? mDurationTicks : fromTicks + 2.0f * amount / sum;
        return 0.0f;
    }
    // The integral from 0 to x is start·x + k·x², so the tick solves a quadratic.
    const float k = 0.5f * (mEndValue - mStartValue) / mDurationTicks;
    float discriminant =
        mStartValue * mStartValue + 4.0f * k * (fromTicks * mStartValue + k * fromTicks * fromTicks + amount);
    if (discriminant < 0.0f) {
        discriminant = 0.0f;
    }
    const float root = std::sqrt(discriminant);
    float found = (root - mStartValue) / (2.0f * k);
    if (found < fromTicks) {
        found = (-mStartValue - root) / (2.0f * k);
    }
    *ticks = found;
    return 0.0f;
}

cBlendFunction2::~cBlendFunction2() {
    RemoveAllBlendIntervals();
}

bool cBlendFunction2::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIBlendFunction2::kIID)) {
        return false;
    }
    *out = static_cast<cIBlendFunction2*>(this);
    AddRef();
    return true;
}

uint32_t cBlendFunction2::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool cBlendFunction2::LoadFromStream(cIVXIStream& stream) {
    struct tStoredInterval {
        int32_t type;
        float startValue;
        float endValue;
        float durationTicks;
    };
    uint32_t classID = 0;
    uint32_t version = 0;
    int32_t blendData = 0;
    float startTicks = 0.0f;
    uint32_t count = 0;
    if (!stream.GetUint32(classID) || !stream.GetUint32(version) || !stream.GetSint32(blendData) ||
        !stream.GetFloat32(startTicks) || !stream.GetUint32(count)) {
        return false;
    }
    // The count comes from outside: nothing is reserved for it, and reading stops where the bytes end.
    std::vector<tStoredInterval> stored;
    for (uint32_t i = 0; i < count; ++i) {
        tStoredInterval entry{};
        if (!stream.GetSint32(entry.type) || !stream.GetFloat32(entry.startValue) ||
            !stream.GetFloat32(entry.endValue) || !stream.GetFloat32(entry.durationTicks)) {
            return false;
        }
        stored.push_back(entry);
    }
    std::vector<cKJAutoRefCount<cIBlendInterval>> intervals;
    intervals.reserve(stored.size());
    for (const tStoredInterval& entry : stored) {
        cKJAutoRefCount<cIBlendInterval> interval = CreateInterval();
        if (interval == nullptr) {
            return false;
        }
        interval->SetType(static_cast<tIntervalType>(entry.type));
        interval->SetStartValue(entry.startValue);
        interval->SetEndValue(entry.endValue);
        interval->SetDurationTicks(entry.durationTicks);
        intervals.push_back(interval);
    }
    mBlendData = static_cast<tBlendData>(blendData);
    mStartTicks = startTicks;
    for (const cKJAutoRefCount<cIBlendInterval>& interval : intervals) {
        mIntervals.push_back(interval);
    }
    RefreshDirect();
    return true;
}

bool cBlendFunction2::SaveToStream(cIVXOStream& stream) const {
    bool written = stream.SetUint32(kCLSID) && stream.SetUint32(kStreamVersion) &&
                   stream.SetSint32(mBlendData) && stream.SetFloat32(mStartTicks) &&
                   stream.SetSint32(static_cast<int32_t>(mIntervals.size()));
    for (const cKJAutoRefCount<cIBlendInterval>& interval : mIntervals) {
        written = written && stream.SetSint32(interval->Type()) &&
                  stream.SetFloat32(interval->StartValue()) && stream.SetFloat32(interval->EndValue()) &&
                  stream.SetFloat32(interval->DurationTicks());
    }
    return written;
}

bool cBlendFunction2::Init(tBlendData blendData, tBlendType blendType, float startValue, float targetValue,
                           float endValue, float blendInTicks, float blendOutTicks, float durationTicks,
                           bool stepped, float rampedStartTicks, float midEndTicks, float rampedStartValue,
                           float midEndValue) {
    bool fits = true;
    float startOffset = 0.0f;
    float sustainTicks = durationTicks;
    switch (blendType) {
    case kBlendTypeInside: {
        const float span = midEndTicks + (rampedStartTicks + (blendInTicks + blendOutTicks));
        fits = span <= sustainTicks;
        if (sustainTicks != kForeverTicks) {
            sustainTicks -= span;
        }
        break;
    }
    case kBlendTypeCentered: {
        const float span = midEndTicks + (rampedStartTicks + 0.5f * (blendInTicks + blendOutTicks));
        fits = span <= sustainTicks;
        startOffset = -0.5f * blendInTicks;
        if (sustainTicks != kForeverTicks) {
            sustainTicks -= span;
        }
        break;
    }
    case kBlendTypeOutside: {
        const float span = rampedStartTicks + midEndTicks;
        fits = span <= sustainTicks;
        startOffset = -blendInTicks;
        sustainTicks -= span;
        break;
    }
    default:
        break;
    }
    RemoveAllBlendIntervals();
    SetBlendData(blendData);
    SetStartTicks(startOffset);

    float transitionIn = 0.0f;
    float transitionOut = 0.0f;
    if (stepped) {
        if (rampedStartTicks == 0.0f) {
            transitionIn = TransitionTicks(blendInTicks, sustainTicks);
        }
        if (midEndTicks == 0.0f) {
            transitionOut = TransitionTicks(blendOutTicks, sustainTicks);
        }
    }
    const float blendIn = blendInTicks - 0.5f * transitionIn;
    const float blendOut = blendOutTicks - 0.5f * transitionOut;
    const float sustain = (sustainTicks - 0.5f * transitionIn) - 0.5f * transitionOut;

    auto append = [this, &fits](tIntervalType type, float from, float to, float ticks) {
        cKJAutoRefCount<cIBlendInterval> interval = CreateInterval();
        if (interval == nullptr) {
            fits = false;
            return;
        }
        interval->SetType(type);
        interval->SetStartValue(from);
        interval->SetEndValue(to);
        interval->SetDurationTicks(ticks);
        AddBlendInterval(interval);
    };
    append(kIntervalBlendIn, startValue, stepped ? startValue : targetValue, blendIn);
    if (rampedStartTicks > 0.0f) {
        append(kIntervalRampedStart, rampedStartValue, targetValue, rampedStartTicks);
    } else if (transitionIn != 0.0f) {
        append(kIntervalTransition, startValue, targetValue, transitionIn);
    }
    append(kIntervalSustain, targetValue, targetValue, sustain);
    if (midEndTicks > 0.0f) {
        append(kIntervalMidEndTransition, targetValue, midEndValue, midEndTicks);
    } else if (transitionOut != 0.0f) {
        append(kIntervalTransition, targetValue, endValue, transitionOut);
    }
    append(kIntervalBlendOut, stepped ? endValue : targetValue, endValue, blendOut);
    return fits;
}

void cBlendFunction2::AddBlendInterval(cIBlendInterval* interval) {
    mIntervals.emplace_back(interval);
    RefreshDirect();
}

void cBlendFunction2::InsertBlendInterval(cIBlendInterval* interval, uint32_t index) {
    mIntervals.emplace(mIntervals.begin() + index, interval);
    RefreshDirect();
}

void cBlendFunction2::RemoveBlendInterval(uint32_t index) {
    mIntervals.erase(mIntervals.begin() + index);
    RefreshDirect();
}

void cBlendFunction2::RemoveAllBlendIntervals() {
    while (!mIntervals.empty()) {
        mIntervals.pop_back();
    }
    mDirect.clear();
    mAllDirect = true;
    mSummary.valid = false;
}

void cBlendFunction2::RefreshDirect() {
    mSummary.valid = false;
    mDirect.clear();
    mAllDirect = true;
    for (const cKJAutoRefCount<cIBlendInterval>& interval : mIntervals) {
        const cBlendInterval* direct = dynamic_cast<const cBlendInterval*>(interval.operator->());
        if (direct == nullptr) {
            mDirect.clear();
            mAllDirect = false;
            return;
        }
        mDirect.push_back(direct);
    }
}

float cBlendFunction2::EndTicks() const {
    const float duration = DurationTicks();
    return duration == kForeverTicks ? kForeverTicks : mStartTicks + duration;
}

int32_t cBlendFunction2::FirstIndexOf(tIntervalType type) const {
    return Visit([type](const auto& intervals) { return FirstIndexOfType(intervals, type); });
}

void cBlendFunction2::RebuildSummary(uint64_t edits) const {
    mSummary.durationTicks = SumOfDurations(mDirect);
    mSummary.blendOutStartTicks = ComputeBlendOutStartTicks();
    mSummary.blendOutDurationTicks = ComputeBlendOutDurationTicks();
    mSummary.flatCount = 0;
    mSummary.flatComplete = mDirect.size() <= tSummary::kMaxFlat;
    if (mSummary.flatComplete) {
        for (const cBlendInterval* interval : mDirect) {
            mSummary.flat[mSummary.flatCount++] = {interval->DurationTicks(), interval->StartValue(),
                                                   interval->EndValue()};
        }
    }
    mSummary.edits = edits;
    mSummary.valid = true;
}

float cBlendFunction2::BlendOutStartTicks() const {
    const tSummary* summary = Summary();
    return summary != nullptr ? summary->blendOutStartTicks : ComputeBlendOutStartTicks();
}

float cBlendFunction2::ComputeBlendOutStartTicks() const {
    return Visit([this](const auto& intervals) {
        const int32_t blendOut = FirstIndexOfType(intervals, kIntervalBlendOut);
        const size_t before = blendOut < 0 ? intervals.size() : static_cast<size_t>(blendOut);
        float ticks = mStartTicks;
        for (size_t i = 0; i < before; ++i) {
            ticks += intervals[i]->DurationTicks();
        }
        if (blendOut > 0 && intervals[before - 1]->Type() == kIntervalTransition) {
            ticks -= 0.5f * intervals[before - 1]->DurationTicks();
        }
        return ticks;
    });
}

float cBlendFunction2::DurationTicks() const {
    const tSummary* summary = Summary();
    if (summary != nullptr) {
        return summary->durationTicks;
    }
    return Visit([](const auto& intervals) { return SumOfDurations(intervals); });
}

float cBlendFunction2::BlendInDurationTicks() const {
    if (mIntervals.empty() || mIntervals[0]->Type() != kIntervalBlendIn) {
        return 0.0f;
    }
    float ticks = mIntervals[0]->DurationTicks();
    if (mIntervals.size() > 1 && mIntervals[1]->Type() == kIntervalTransition) {
        ticks += 0.5f * mIntervals[1]->DurationTicks();
    }
    return ticks;
}

float cBlendFunction2::BlendOutDurationTicks() const {
    const tSummary* summary = Summary();
    return summary != nullptr ? summary->blendOutDurationTicks : ComputeBlendOutDurationTicks();
}

float cBlendFunction2::ComputeBlendOutDurationTicks() const {
    return Visit([](const auto& intervals) {
        const int32_t blendOut = FirstIndexOfType(intervals, kIntervalBlendOut);
        if (blendOut < 0) {
            return 0.0f;
        }
        float ticks = intervals[blendOut]->DurationTicks();
        if (blendOut > 0 && intervals[blendOut - 1]->Type() == kIntervalTransition) {
            ticks += 0.5f * intervals[blendOut - 1]->DurationTicks();
        }
        return ticks;
    });
}

float cBlendFunction2::MidEndTransitionDuration() const {
    const cIBlendInterval* interval = BlendInterval(kIntervalMidEndTransition);
    return interval == nullptr ? 0.0f : interval->DurationTicks();
}

float cBlendFunction2::RampedStartDurationTicks() const {
    const cIBlendInterval* interval = BlendInterval(kIntervalRampedStart);
    return interval == nullptr ? 0.0f : interval->DurationTicks();
}

float cBlendFunction2::ValueOverIntervals(float ticks) const {
    return Visit([x = ticks - mStartTicks](const auto& intervals) mutable {
        const size_t count = intervals.size();
        for (size_t i = 0; i < count; ++i) {
            const float duration = intervals[i]->DurationTicks();
            if (x < duration || i + 1 == count) {
                return intervals[i]->Value(x);
            }
            x -= duration;
        }
        return 0.0f;
    });
}

float cBlendFunction2::StartValue() const {
    return mIntervals.empty() ? 0.0f : mIntervals.front()->StartValue();
}

float cBlendFunction2::TargetValue() const {
    float target = 0.0f;
    for (const cKJAutoRefCount<cIBlendInterval>& interval : mIntervals) {
        const tIntervalType type = interval->Type();
        if ((type == kIntervalSustain || type == kIntervalBlendOut) && interval->StartValue() > target) {
            target = interval->StartValue();
        }
        if ((type == kIntervalBlendIn || type == kIntervalSustain) && interval->EndValue() > target) {
            target = interval->EndValue();
        }
    }
    return target;
}

float cBlendFunction2::EndValue() const {
    return mIntervals.empty() ? 0.0f : mIntervals.back()->EndValue();
}

float cBlendFunction2::RampedStartValue() const {
    const cIBlendInterval* interval = BlendInterval(kIntervalRampedStart);
    return interval == nullptr ? 0.0f : interval->StartValue();
}

float cBlendFunction2::Integral(float fromTicks, float toTicks) const {
    if (fromTicks >= toTicks) {
        return 0.0f;
    }
    return Visit([this, fromTicks, toTicks](const auto& intervals) {
        const float total = cBlendFunction2::DurationTicks();
        float a = ClampTicks(fromTicks - mStartTicks, total);
        float b = ClampTicks(toTicks - mStartTicks, total);
        float sum = 0.0f;
        for (size_t i = 0; i < intervals.size() && b > 0.0f; ++i) {
            sum += intervals[i]->Integral(a, b);
            const float duration = intervals[i]->DurationTicks();
            a -= duration;
            b -= duration;
        }
        // A negative-valued function integrates to a positive amount.
        return std::fabs(sum);
    });
}

bool cBlendFunction2::TicksToOfIntegral(float fromTicks, float amount, float* ticks) const {
    return Visit([this, fromTicks, amount, ticks](const auto& intervals) mutable {
        float relative = fromTicks - mStartTicks;
        if (relative < 0.0f) {
            relative = 0.0f;
        }
        const size_t count = intervals.size();
        if (count == 0 || relative >= cBlendFunction2::DurationTicks() || amount <= kNegligibleAmount) {
            *ticks = fromTicks;
            return amount <= kNegligibleAmount;
        }
        size_t index = 0;
        float base = mStartTicks;
        while (index < count && intervals[index]->DurationTicks() < relative) {
            const float duration = intervals[index]->DurationTicks();
            relative -= duration;
            base += duration;
            ++index;
        }
        if (index == count) {
            index = count - 1;
        }
        for (; amount > kNegligibleAmount && index < count; ++index) {
            float local = 0.0f;
            amount = intervals[index]->TicksToOfIntegral(relative, amount, &local);
            base += local;
            relative = 0.0f;
        }
        *ticks = base;
        return amount > -kAttainedTolerance && amount < kAttainedTolerance;
    });
}

cIBlendInterval* cBlendFunction2::BlendInterval(tIntervalType type) const {
    const int32_t index = FirstIndexOf(type);
    return index < 0 ? nullptr : mIntervals[static_cast<size_t>(index)].operator->();
}

int32_t cBlendFunction2::IndexOfBlendInterval(const cIBlendInterval* interval) const {
    for (size_t i = 0; i < mIntervals.size(); ++i) {
        if (mIntervals[i] == interval) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t cBlendFunction2::IndexOfBlendInterval(float ticks, uint32_t first) const {
    const uint32_t count = NumBlendIntervals();
    float remaining = ticks;
    for (uint32_t i = first; i < count; ++i) {
        if (remaining <= 0.0f) {
            return static_cast<int32_t>(i) - 1;
        }
        remaining -= mIntervals[i]->DurationTicks();
    }
    return static_cast<int32_t>(count) - 1;
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecBlendInterval() {
    return static_cast<nVXSceneDBAnim::cIBlendInterval*>(new nVXSceneDBAnim::cBlendInterval());
}

uint32_t VXCOM_nVXSceneDBAnim_cBlendIntervalCLSID() {
    return nVXSceneDBAnim::cBlendInterval::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecBlendFunction2() {
    return static_cast<nVXSceneDBAnim::cIBlendFunction2*>(new nVXSceneDBAnim::cBlendFunction2());
}

uint32_t VXCOM_nVXSceneDBAnim_cBlendFunction2CLSID() {
    return nVXSceneDBAnim::cBlendFunction2::kCLSID;
}
