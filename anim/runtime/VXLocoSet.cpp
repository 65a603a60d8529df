/*
 * Keeps locomotion animations in one list sorted by loco type and then velocity, and answers which
 * of them suits a wanted speed or turn. The order is made on insertion and the searches lean on
 * it: the last entry of a type is its fastest, and neighbours within a type bracket a velocity.
 * Adding can also raise two default velocities, and a change to the list sets a dirty flag that
 * makes the query for turning starts and stops look again. Searches answer indexes, which hold
 * only until the next insertion or removal.
 */
#include "anim/runtime/VXLocoSet.h"

#include <cmath>
#include <limits>

#include "anim/resources/VXAnimResource.h"
#include "anim/runtime/VXChoreoRequestLoco.h"

namespace nVXSceneDBAnim {

namespace {

constexpr uint32_t kForwardType = 11;
constexpr uint32_t kStartType = 6;
constexpr uint32_t kStopType = 7;
// Slot i stands for loco type kForwardType + i, so the slots cover types 11 to 30.
constexpr uint32_t kNumForwardSlots = 20;
constexpr float kQuarterPi = 0.785398163f;
// A turn counts as the next multiple of π/4 once it is 40 degrees past the last one.
constexpr float kSnapThreshold = 0.6981317f;
// Turns above 171 degrees are made the other way.
constexpr float kLargestTurn = 2.9845130f;
// Serves two units: a share of the foot cycle, and radians, where it is about 0.57 degrees.
constexpr float kMatchTolerance = 0.01f;
constexpr float kDefaultForwardMPT = 1.75f * 0.001f;
constexpr float kDefaultTurnShare = 0.65f;

} // namespace

bool cLocoSet::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cILocoSet::kIID)) {
        return false;
    }
    *out = static_cast<cILocoSet*>(this);
    AddRef();
    return true;
}

// The count starts at 0, so the first AddRef makes it 1. The result is kept in a local because the
// member is gone once the object has deleted itself.
uint32_t cLocoSet::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// The scan stops at the first entry that sorts after the new one, so equal velocities stay in the
// order they were added. With type 11 at 0.001 and 0.003, a new type 11 at 0.002 stops at the
// second and goes between them.
void cLocoSet::AddLocoResource(cIAnimResource* resource, float velocityMultiplier) {
    if (resource == nullptr) {
        return;
    }
    const uint32_t type = resource->LocoType();
    const float velocity = resource->VelocityMPT();
    std::size_t at = 0;
    while (at < mEntries.size()) {
        const cIAnimResource* entry = mEntries[at].mResource;
        if (entry->LocoType() > type || (entry->LocoType() == type && entry->VelocityMPT() > velocity)) {
            break;
        }
        ++at;
    }
    cLocoData data;
    data.mResource = resource;
    data.mVelocityMultiplier = velocityMultiplier;
    mEntries.insert(mEntries.begin() + static_cast<std::ptrdiff_t>(at), std::move(data));
    if (type == kForwardType && velocity > mDefaultForwardVelocity) {
        mDefaultForwardVelocity = velocity;
    }
    // Only starts and stops whose turn is exactly 0 count here, so a turning start leaves the turn
    // default alone.
    if ((type == kStartType || type == kStopType) && resource->TurnRotation() == 0.0f &&
        velocity > mDefaultTurnVelocity) {
        mDefaultTurnVelocity = velocity;
    }
    mDirty = true;
}

void cLocoSet::RemoveLocoResource(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= mEntries.size()) {
        return;
    }
    mEntries.erase(mEntries.begin() + index);
    mDirty = true;
}

void cLocoSet::RemoveAllLocoResources() {
    mEntries.clear();
    mDirty = true;
}

cIAnimResource* cLocoSet::LocoResource(int32_t index) const {
    return mEntries[static_cast<std::size_t>(index)].mResource;
}

float cLocoSet::LocoVelocityMultiplier(int32_t index) const {
    return mEntries[static_cast<std::size_t>(index)].mVelocityMultiplier;
}

int32_t cLocoSet::NextLocoResourceByType(uint32_t type, int32_t after) const {
    const int32_t count = static_cast<int32_t>(mEntries.size());
    // A negative `after` begins at the first entry. Passing each answer back in walks the type
    // from slowest to fastest.
    for (int32_t i = after + 1 > 0 ? after + 1 : 0; i < count; ++i) {
        if (mEntries[static_cast<std::size_t>(i)].mResource->LocoType() == type) {
            return i;
        }
    }
    return -1;
}

int32_t cLocoSet::PreviousLocoResourceByType(uint32_t type, int32_t before) const {
    const int32_t count = static_cast<int32_t>(mEntries.size());
    int32_t i = before - 1;
    // A `before` of 0 gives −1, which must end a downward walk instead of wrapping to the last
    // entry. Only a negative `before` gives −2 or less and starts from the end.
    if (i < -1 || i >= count) {
        i = count - 1;
    }
    for (; i >= 0; --i) {
        if (mEntries[static_cast<std::size_t>(i)].mResource->LocoType() == type) {
            return i;
        }
    }
    return -1;
}

int32_t cLocoSet::NextLocoResourceByTurnRotation(uint32_t type, float rotation, float portion, float* snapped,
                                                 bool* mirrored, int32_t after) const {
    if (!std::isfinite(rotation) || !std::isfinite(portion)) {
        // Nothing turns by an angle that is not a number.
        if (snapped != nullptr) {
            *snapped = 0.0f;
        }
        return -1;
    }
    float a = WrappedHeadingChange(rotation, kLargestTurn);
    // After the wrap at most four steps are needed either way.
    int32_t k = 0;
    // Takes off one step of 45 degrees while more than 40 remain: 80 degrees leaves 35 after one
    // step and counts as 45, while 86 leaves 41, takes a second step and counts as 90.
    while (a < -kSnapThreshold) {
        --k;
        a += kQuarterPi;
    }
    while (a > kSnapThreshold) {
        ++k;
        a -= kQuarterPi;
    }
    const float turn = static_cast<float>(k) * kQuarterPi;
    if (snapped != nullptr) {
        *snapped = turn;
    }
    // Keeps only the fraction of the cycle, also for negative input: 1.25 becomes 0.25 and −0.25
    // becomes 0.75.
    const float phase = portion - std::floor(portion);
    const int32_t count = static_cast<int32_t>(mEntries.size());
    for (int32_t i = after + 1 > 0 ? after + 1 : 0; i < count; ++i) {
        const cIAnimResource* resource = mEntries[static_cast<std::size_t>(i)].mResource;
        if (resource->LocoType() != type) {
            continue;
        }
        float d = std::fabs(phase - resource->LocoCyclePortionCompleted());
        const float own = resource->TurnRotation();
        if (d <= kMatchTolerance && std::fabs(turn - own) <= kMatchTolerance) {
            if (mirrored != nullptr) {
                *mirrored = false;
            }
            return i;
        }
        if (type == kStartType || type == kStopType) {
            // A mirrored start or stop begins half a cycle later.
            d = std::fabs(d - 0.5f);
        }
        // A mirrored animation turns the other way, so its own angle must cancel the wanted one:
        // −π/2 serves a turn of +π/2. The unmirrored match is tried first and wins when both would
        // fit.
        if (d <= kMatchTolerance && std::fabs(turn + own) <= kMatchTolerance) {
            if (mirrored != nullptr) {
                *mirrored = true;
            }
            return i;
        }
    }
    return -1;
}

// Slides a pair of neighbours up the type until the upper one reaches the velocity or the type
// ends. With 1, 2 and 4, asking for 3 gives the pair 2 and 4 and answers 3; asking for 0.5 answers
// 1 and asking for 5 answers 4. Both output pointers must be valid.
float cLocoSet::LocoResourcesWithClosestVelocity(uint32_t type, float velocity, int32_t* lower,
                                                 int32_t* upper) const {
    int32_t i1 = NextLocoResourceByType(type, -1);
    if (i1 == -1) {
        *lower = -1;
        *upper = -1;
        return std::numeric_limits<float>::lowest();
    }
    int32_t i2 = NextLocoResourceByType(type, i1);
    if (i2 == -1) {
        *lower = i1;
        *upper = -1;
        return LocoResource(i1)->VelocityMPT();
    }
    for (int32_t i3 = NextLocoResourceByType(type, i2); i3 != -1 && LocoResource(i2)->VelocityMPT() < velocity;
         i3 = NextLocoResourceByType(type, i2)) {
        i1 = i2;
        i2 = i3;
    }
    *lower = i1;
    *upper = i2;
    const float v1 = LocoResource(i1)->VelocityMPT();
    const float v2 = LocoResource(i2)->VelocityMPT();
    if (v1 > velocity) {
        return v1;
    }
    if (v2 < velocity) {
        return v2;
    }
    return velocity;
}

float cLocoSet::LocoVelocityMPS(const float* weights) const {
    float speeds[kNumForwardSlots] = {};
    float sum = 0.0f;
    for (uint32_t i = 0; i < kNumForwardSlots; ++i) {
        // Slot 0 is looked up whatever its weight, because its speed is the fallback when no
        // weighted slot has a resource.
        if (i == 0 || weights[i] > 0.01f) {
            const int32_t fastest = PreviousLocoResourceByType(kForwardType + i, -1);
            if (fastest != -1) {
                speeds[i] = 1000.0f * LocoResource(fastest)->VelocityMPT();
            }
        }
        if (speeds[i] > 0.0f) {
            sum += weights[i];
        }
    }
    // Dividing by the weights that found a speed means they need not add up to 1, and an empty
    // slot does not drag the result down. Weights 0.5 at 2 m/s and 0.25 at 5 m/s give 2.25 / 0.75
    // = 3 m/s.
    if (sum > 0.0f) {
        float total = 0.0f;
        for (uint32_t i = 0; i < kNumForwardSlots; ++i) {
            total += speeds[i] * weights[i];
        }
        return total / sum;
    }
    return speeds[0] > 0.0f ? speeds[0] : 1.75f;
}

int32_t cLocoSet::IndexOfLocoResource(const cIAnimResource* resource) const {
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].mResource.operator->() == resource) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

float cLocoSet::DefaultForwardLocoVelocityMPT() const {
    return mDefaultForwardVelocity != 0.0f ? mDefaultForwardVelocity : kDefaultForwardMPT;
}

// With nothing added, both fallbacks apply: 0.65 × 1.75 = 1.1375 metres per second, held per tick.
float cLocoSet::DefaultTurnVelocityMPT() const {
    return mDefaultTurnVelocity != 0.0f ? mDefaultTurnVelocity : kDefaultTurnShare * DefaultForwardLocoVelocityMPT();
}

bool cLocoSet::HasNonZeroAngleTurnAndGoStops() {
    if (mDirty) {
        mHasNonZeroAngleTurnAndGoStops = false;
        for (const cLocoData& entry : mEntries) {
            const uint32_t type = entry.mResource->LocoType();
            if ((type == kStartType || type == kStopType) && entry.mResource->TurnRotation() != 0.0f) {
                mHasNonZeroAngleTurnAndGoStops = true;
                break;
            }
        }
        mDirty = false;
    }
    return mHasNonZeroAngleTurnAndGoStops;
}

} // namespace nVXSceneDBAnim

// The new object has a count of 0, so the caller must take the first reference.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecLocoSet() {
    return static_cast<nVXSceneDBAnim::cILocoSet*>(new nVXSceneDBAnim::cLocoSet());
}

uint32_t VXCOM_nVXSceneDBAnim_cLocoSetCLSID() {
    return nVXSceneDBAnim::cLocoSet::kCLSID;
}
