#pragma once

#include <cstdint>

#include "numerics/VXVector.h"

// Smoothed quantities: a value that eases toward a target by a fraction of the remaining distance per
// update, with a minimum step so that it arrives. The cameras ease scalars, angles and positions this way.
namespace nVXNumerics {

// Plain floats.
struct cScalarLerpTraits {
    using tValue = float;
    static void Normalize(float&) {}
    static float Difference(float target, float value) { return target - value; }
    static float Square(float x) { return x * x; }
    // The step of length `length` toward the target: the length times the sign of `difference`.
    static float StepToward(float difference, float length);
};

// Angles in radians: the value is kept in [0, 2 pi) and moves the short way round.
struct cAngleLerpTraits {
    using tValue = float;
    // Brings the angle into [0, 2 pi); a non-finite angle stays as it is.
    static void Normalize(float& angle);
    // target - value brought into [-pi, pi).
    static float Difference(float target, float value);
    static float Square(float x) { return x * x; }
    static float StepToward(float difference, float length) {
        return cScalarLerpTraits::StepToward(difference, length);
    }
};

// Three-element float vectors.
struct cVector3LerpTraits {
    using tValue = cVector3f;
    static void Normalize(cVector3f&) {}
    static cVector3f Difference(const cVector3f& target, const cVector3f& value) { return target - value; }
    static float Square(const cVector3f& v) { return Dot(v, v); }
    // `difference` scaled to the length `length`.
    static cVector3f StepToward(const cVector3f& difference, float length);
};

// The owner sets the target (and, when it jumps, the value) and calls Update each tick. The leading word
// is the owner's; Update changes only the value. A plain value, used by one thread.
template <class Value, class LerpTraits> struct cLerpQuantity {
    uint32_t mOwnerWord = 0;
    // The smoothing period: per update the value moves elapsed / (50 x duration) of the remaining way.
    uint32_t mDuration = 0;
    // Below this squared step the value moves by mMinimumStep, or lands when that close.
    float mMinimumSquaredStep = 0;
    float mMinimumStep = 0;
    Value mValue{};
    Value mTarget{};

    // Moves the value toward the target for `elapsed` milliseconds. A duration of 0 lands on the target.
    // When the value reaches the target it takes the target exactly (an angle target as stored).
    void Update(uint32_t elapsed);
};

using cScalarLerpQuantity = cLerpQuantity<float, cScalarLerpTraits>;
using cAngleLerpQuantity = cLerpQuantity<float, cAngleLerpTraits>;
using cVector3LerpQuantity = cLerpQuantity<cVector3f, cVector3LerpTraits>;

template <class Value, class LerpTraits> void cLerpQuantity<Value, LerpTraits>::Update(uint32_t elapsed) {
    LerpTraits::Normalize(mValue);
    if (mDuration == 0) {
        mValue = mTarget;
        return;
    }
    const Value difference = LerpTraits::Difference(mTarget, mValue);
    const Value step = ((difference * static_cast<float>(elapsed)) / 50.0f) / static_cast<float>(mDuration);
    const float stepSquared = LerpTraits::Square(step);
    const float differenceSquared = LerpTraits::Square(difference);
    if (stepSquared < mMinimumSquaredStep) {
        if (differenceSquared <= mMinimumSquaredStep) {
            mValue = mTarget;
        } else {
            mValue = mValue + LerpTraits::StepToward(difference, mMinimumStep);
        }
    } else if (stepSquared > differenceSquared) {
        mValue = mTarget;
    } else {
        mValue = mValue + step;
    }
}

} // namespace nVXNumerics
