#pragma once

#include <bit>
#include <cstdint>

// Number traits of the numerics library: the element type of vectors, matrices and quaternions together
// with its limits and tolerances, the tolerant equality of floats and the angle constants.
//
// Everything here is constexpr, allocates nothing and may be used from any thread.
namespace nVXNumerics {

template <class T> struct cTypeTraits;

template <> struct cTypeTraits<float> {
    using tType = float;
    // The type in which an element is passed and returned by value.
    using tTypeParam = float;

    // The lowest finite float (0xFF7FFFFF); a maximum search starts here.
    static constexpr float Min() { return std::bit_cast<float>(0xFF7FFFFFu); }
    // The highest finite float (0x7F7FFFFF); a minimum search starts here.
    static constexpr float Max() { return std::bit_cast<float>(0x7F7FFFFFu); }
    // One thousandth of the float epsilon (0x2F03126F).
    static constexpr float kApproxZeroBound = std::bit_cast<float>(0x2F03126Fu);

    // True when |x| <= kApproxZeroBound; the bound itself counts as zero.
    static constexpr bool ApproxZero(float x) { return (x < 0.0f ? -x : x) <= kApproxZeroBound; }

    // The tolerant equality of two floats. Floats are ordered by a key that grows with their value and
    // gives +0 and -0 the same key 0; a equals b when key(a) - key(b), in wrapping 32-bit arithmetic, lies
    // in [-32, 31]. So a may lie up to 32 representable floats below b but only 31 above it.
    static constexpr bool AreEqualEpsilon(float a, float b) {
        const uint32_t difference = OrderingKey(a) - OrderingKey(b);
        const int32_t d = static_cast<int32_t>(difference);
        return (d >> 5) == (d >> 31);
    }

    // The key of the tolerant equality, as an unsigned word so that differences wrap.
    static constexpr uint32_t OrderingKey(float x) {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        if ((bits & 0x80000000u) == 0) {
            return bits;
        }
        return 0u - (bits & 0x7FFFFFFFu);
    }
};

// Signed 32-bit elements: integer screen positions and shader constants. Elements only.
template <> struct cTypeTraits<int32_t> {
    using tType = int32_t;
    using tTypeParam = int32_t;

    static constexpr int32_t Min() { return INT32_MIN; }
    static constexpr int32_t Max() { return INT32_MAX; }
};

template <class T> struct cFloatTraits;

template <> struct cFloatTraits<float> : cTypeTraits<float> {
    // The float machine epsilon, 2 to the power -23 (0x34000000).
    static constexpr float Epsilon() { return std::bit_cast<float>(0x34000000u); }
};

using cFloatTypeTraits = cTypeTraits<float>;
using cIntTypeTraits = cTypeTraits<int32_t>;

// Angle constants (radians) and conversions.
inline constexpr float kPi = std::bit_cast<float>(0x40490FDBu);               // 3.1415927
inline constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDBu);            // 6.2831855
inline constexpr float kHalfPi = std::bit_cast<float>(0x3FC90FDBu);           // 1.5707964
inline constexpr float kRadiansToDegrees = std::bit_cast<float>(0x42652EE0u); // 57.295776
inline constexpr float kDegreesToRadians = std::bit_cast<float>(0x3C8EFA35u); // 0.017453292

constexpr float RadiansToDegrees(float x) {
    return x * kRadiansToDegrees;
}
constexpr float DegreesToRadians(float x) {
    return x * kDegreesToRadians;
}

// Selects the identity value in a constructor.
struct cIdentityTag {};

} // namespace nVXNumerics
