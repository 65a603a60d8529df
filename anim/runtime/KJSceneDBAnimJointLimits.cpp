/*
 * Limits the three angles of a rotation to a fixed table of ranges, one axis at a time.
 */
#include "anim/runtime/KJSceneDBAnimJointLimits.h"

namespace nKJSceneDBAnim {

namespace {

struct tJointLimit {
    float lower;
    float upper;
};
// −51° … 36°, ±70°, ±40°.
constexpr tJointLimit kJointLimits[3] = {
    {-0.89011788f, 0.62831855f}, {-1.2217305f, 1.2217305f}, {-0.6981317f, 0.6981317f}};

} // namespace

// Both arguments may be the same vector, as each angle is read before its own axis is written.
bool ClampToJointLimits(const nVXNumerics::cVector3f& rotation, nVXNumerics::cVector3f* clamped) {
    *clamped = rotation;
    bool changed = false;
    for (int axis = 0; axis < 3; ++axis) {
        const float angle = rotation[axis];
        // An angle exactly on a limit is not a change.
        if (angle < kJointLimits[axis].lower) {
            (*clamped)[axis] = kJointLimits[axis].lower;
            changed = true;
        } else if (angle > kJointLimits[axis].upper) {
            (*clamped)[axis] = kJointLimits[axis].upper;
            changed = true;
        }
    }
    return changed;
}

} // namespace nKJSceneDBAnim
