/*
 * Turns the weighted values of a node's animation channels into one value in two stages. A
 * preparation walks the priority levels from 8 down to 0, asks the channels for weight and value
 * at the tick, and spends a budget of 1 on the levels as it goes. BlendValues or BlendRotation
 * then multiplies each record's weight by its level's factor, mixes the cached values and applies
 * the deltas. The stages are tied together by the order of the record lists and by the factors of
 * the latest preparation, so a change to the sorting or to the factors affects both.
 */
#include "anim/resources/VXChannelUberOutlet.h"

#include <algorithm>
#include <cmath>

#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGTransformNode.h"

namespace nVXSceneDBAnim {

namespace {

using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector4f;

constexpr uint32_t kTopLevel = cIChannelUberOutlet::kNumLevels - 1;

cQuaternionf Identity() {
    return cQuaternionf(cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

// a · b: a first, then b.
cQuaternionf Then(const cQuaternionf& a, const cQuaternionf& b) {
    cQuaternionf result(a);
    result *= b;
    return result;
}

// The rotation q taken `weight` of the way from the identity.
cQuaternionf Power(const cQuaternionf& q, float weight) {
    const float w = q[3];
    // The range test keeps acos away from a w that rounding has pushed past 1. Such a w counts as
    // no rotation: theta is 0, so s is 0 and the result is the identity.
    const float theta = (w > -1.0f && w < 1.0f) ? std::acos(w) : 0.0f;
    const float sinTheta = std::sin(theta);
    const float s = sinTheta != 0.0f ? std::sin(theta * weight) / sinTheta : std::sin(theta * weight);
    return cQuaternionf(cVector4f(s * q[0], s * q[1], s * q[2], std::cos(theta * weight)));
}

// The place of a new record: before the first one of lower or equal priority, from `start` on.
size_t InsertionPoint(const std::vector<cChannelUberInfo>& records, uint32_t priority, size_t start) {
    size_t index = std::min(start, records.size());
    while (index < records.size() && records[index].mPriority > priority) {
        ++index;
    }
    return index;
}

int32_t IndexOf(const std::vector<cChannelUberInfo>& records, const cChannelUber* channel) {
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].mChannel == channel) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

cChannelUberInfo NewRecord(cChannelUber* channel, uint32_t priority) {
    cChannelUberInfo record;
    record.mChannel = channel;
    record.mPriority = priority;
    return record;
}

} // namespace

cChannelUberOutlet::cChannelUberOutlet() = default;

cChannelUberOutlet::~cChannelUberOutlet() {
    // Every channel still in a record would hold this outlet through its mOutlet, so the records left here
    // belong to channels that already moved on: they are dropped without touching the channels.
    mBaseChannels.clear();
    mDeltaChannels.clear();
    mStage1BaseWeightList1 = nullptr;
    mStage1BaseWeightList2 = nullptr;
    mChoreoQueue = nullptr;
    mTransformNode = nullptr;
}

// Only the outlet's own interface is answered here, with a reference added for the caller; other
// ids, and a null `out`, go on to the extension base.
bool cChannelUberOutlet::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChannelUberOutlet::kIID) {
        *out = static_cast<cIChannelUberOutlet*>(this);
        AddRef();
        return true;
    }
    return cExtension::QueryInterface(iid, out);
}

void cChannelUberOutlet::SetExtensionOwner(nVXSceneGraph::cIObjectGraphNode* owner) {
    cExtension::SetExtensionOwner(owner);
    // Cleared before the query, so that a null owner, or one that is no transform node, does not
    // leave the previous owner's pointer behind.
    mTransformNode = nullptr;
    void* found = nullptr;
    if (owner != nullptr && owner->QueryInterface(nVXSceneGraph::cITransformNode::kIID, &found) &&
        found != nullptr) {
        // Borrowed: the node owns the outlet.
        mTransformNode = static_cast<nVXSceneGraph::cITransformNode*>(found);
        mTransformNode->Release();
    }
}

bool cChannelUberOutlet::Supports(uint32_t iid) const {
    return iid == cIChannelUberOutlet::kIID || cExtension::Supports(iid);
}

const char* cChannelUberOutlet::ExtensionName() const {
    return "outlet_uber";
}

cVXPersistTypeInfo cChannelUberOutlet::TypeInfo() const {
    return cVXPersistTypeInfo{cKJAutoRefCount<cIVXString>(new cKJString("cChannelUberOutlet")), kTypeID, 1};
}

bool cChannelUberOutlet::ReadFrom(cIVXPersistReader*) {
    return true;
}

bool cChannelUberOutlet::WriteTo(cIVXPersistWriter*) const {
    return true;
}

// Counts the nodes from `node` upwards, leaving out `root`: a grandchild of the root gets 2, the
// root itself and a null node get 0. If the root is not met, the walk ends above the topmost node,
// which is then counted too.
void cChannelUberOutlet::SetUpdateOrder(const nVXSceneGraph::cICompositionTreeNode* node,
                                        const nVXSceneGraph::cICompositionTreeNode* root) {
    int32_t steps = 0;
    for (const nVXSceneGraph::cICompositionTreeNode* at = node; at != nullptr && at != root; at = at->Parent()) {
        ++steps;
    }
    mUpdateOrder = steps;
}

void cChannelUberOutlet::AddBaseChannel(cChannelUber* channel, uint32_t priority, tInputChannelType type) {
    if (channel == nullptr) {
        return;
    }
    // Levels end at 8: a higher priority would never be blended and its removal would clear past the lists.
    priority = std::min(priority, kTopLevel);
    const bool ik = type == kInputChannelIK;
    // The IK input stays record 0, ahead of later channels of its level.
    const size_t start = (mHasIKInput && !ik) ? 1 : 0;
    const size_t at = ik ? 0 : InsertionPoint(mBaseChannels, priority, start);
    mBaseChannels.insert(mBaseChannels.begin() + static_cast<std::ptrdiff_t>(at), NewRecord(channel, priority));
    // The channel now holds a reference to this outlet, while the record has only a plain pointer,
    // so the two do not keep each other alive. The record must be gone before the channel is
    // destroyed, because the blends call through that pointer.
    channel->mOutlet = static_cast<cIChannelUberOutlet*>(this);
    channel->mIsBase = true;
    if (ik) {
        mHasIKInput = true;
    }
}

void cChannelUberOutlet::RemoveBaseChannel(uint32_t index) {
    if (index >= mBaseChannels.size()) {
        return;
    }
    // The channel may hold the last reference to this outlet.
    cKJAutoRefCount<cIChannelUberOutlet> keep(static_cast<cIChannelUberOutlet*>(this));
    const uint32_t level = mBaseChannels[index].mPriority;
    // Both blends return before preparing once the list is empty, so without this the sum of the
    // last removed channel would stay visible through BaseWeightList. Other records of the level
    // get their share back at the next preparation.
    mBaseWeightList[level] = 0.0f;
    mLevelFactors[level] = 0.0f;
    mBaseChannels[index].mChannel->mOutlet = nullptr;
    if (mHasIKInput && index == 0) {
        mHasIKInput = false;
        mIKWeight = 0.0f;
    }
    mBaseChannels.erase(mBaseChannels.begin() + index);
}

void cChannelUberOutlet::AddDeltaChannel(cChannelUber* channel, uint32_t order) {
    if (channel == nullptr) {
        return;
    }
    const size_t at = InsertionPoint(mDeltaChannels, order, 0);
    mDeltaChannels.insert(mDeltaChannels.begin() + static_cast<std::ptrdiff_t>(at), NewRecord(channel, order));
    channel->mOutlet = static_cast<cIChannelUberOutlet*>(this);
    channel->mIsBase = false;
}

void cChannelUberOutlet::RemoveDeltaChannel(uint32_t index) {
    if (index >= mDeltaChannels.size()) {
        return;
    }
    // Clearing mOutlet below may drop the last reference, and the erase after it still needs this
    // object.
    cKJAutoRefCount<cIChannelUberOutlet> keep(static_cast<cIChannelUberOutlet*>(this));
    mDeltaChannels[index].mChannel->mOutlet = nullptr;
    mDeltaChannels.erase(mDeltaChannels.begin() + index);
}

int32_t cChannelUberOutlet::IndexOfBaseChannel(const cChannelUber* channel) const {
    return IndexOf(mBaseChannels, channel);
}

int32_t cChannelUberOutlet::IndexOfDeltaChannel(const cChannelUber* channel) const {
    return IndexOf(mDeltaChannels, channel);
}

// Used once a level has taken all that was left. The records below it are not evaluated in that
// pass and keep weights and values of an earlier tick; only their zero factors keep them out of
// the blend.
void cChannelUberOutlet::ZeroLevelsBelow(uint32_t level) {
    for (uint32_t below = 0; below < level; ++below) {
        mBaseWeightList[below] = 0.0f;
        mLevelFactors[below] = 0.0f;
    }
}

// Higher levels are served first and lower ones share what remains. If level 8 sums to 0.5 and
// level 5 to 1.0, their factors are 1 and 0.5 and each contributes 0.5. The channels also write
// their values into the records here, so the blends must run after this, for the same tick.
void cChannelUberOutlet::PrepareForBaseChannelBlender(int32_t ticks) {
    mTotalBaseWeight = 0.0f;
    mNumActiveLevels = 0;
    float remaining = 1.0f;
    size_t index = 0;
    for (int32_t level = kTopLevel; level >= 0; --level) {
        float sum = 0.0f;
        float coverage = 0.0f;
        for (; index < mBaseChannels.size() && mBaseChannels[index].mPriority == static_cast<uint32_t>(level);
             ++index) {
            tChannelUberInfo& record = mBaseChannels[index];
            float passedOn = 0.0f;
            const float weight = record.mChannel->ComputeCachedAttributes(ticks, record, &passedOn);
            record.mWeight = weight;
            sum += weight;
            coverage += weight + passedOn;
        }
        mBaseWeightList[level] = sum;
        // Written as a negation so that a NaN also counts as an empty level. Such a level leaves
        // `remaining` untouched for the next one.
        if (!(coverage > 0.0f)) {
            mLevelFactors[level] = 0.0f;
            continue;
        }
        mActiveLevels[mNumActiveLevels++] = level;
        if (coverage >= 1.0f) {
            // Brings an overfull level down to the remaining budget: two records of 0.8 at level 8
            // give the factor 1 / 1.6 = 0.625, so each contributes 0.5.
            mLevelFactors[level] = sum > 0.0f ? remaining / sum : 0.0f;
            mTotalBaseWeight += std::min(sum, 1.0f);
            ZeroLevelsBelow(static_cast<uint32_t>(level));
            break;
        }
        mTotalBaseWeight += sum;
        mLevelFactors[level] = remaining;
        remaining *= 1.0f - coverage;
    }
    // Raises the factors when the weights fall short of 1: a lone record of weight 0.25 gets the
    // factor 4 and contributes fully. With several levels the contributions need not add up to
    // exactly 1 (0.5 above 0.25 gives about 0.83), so BlendValues still divides by its own total.
    if (mTotalBaseWeight > 0.0f && mTotalBaseWeight < 1.0f) {
        const float scale = 1.0f / mTotalBaseWeight;
        for (uint32_t i = 0; i < mNumActiveLevels; ++i) {
            mLevelFactors[mActiveLevels[i]] *= scale;
        }
    }
}

void cChannelUberOutlet::PrepareForBaseChannelBlenderWithIK(int32_t ticks) {
    mTotalBaseWeight = 0.0f;
    mIKWeight = 0.0f;
    mNumActiveLevels = 0;
    if (mBaseChannels.empty()) {
        return;
    }
    tChannelUberInfo& input = mBaseChannels.front();
    // Evaluated for the rotation it leaves in the record; its own weight is stored but not added
    // to a level, since the IK share comes from the stage-1 lists.
    input.mWeight = input.mChannel->ComputeCachedAttributes(ticks, input);
    float remaining = 1.0f;
    size_t index = 1;
    for (int32_t level = kTopLevel; level >= 0; --level) {
        float share = 0.0f;
        // The larger of the two lists' entries counts, so 0.3 and 0.5 give 0.5. The second list is
        // read only when the first is set; without the first the IK input gets no share on this
        // level.
        if (mStage1BaseWeightList1 != nullptr) {
            share = mStage1BaseWeightList1[level];
            if (mStage1BaseWeightList2 != nullptr && mStage1BaseWeightList2[level] > share) {
                share = mStage1BaseWeightList2[level];
            }
        }
        float sum = share;
        for (; index < mBaseChannels.size() && mBaseChannels[index].mPriority == static_cast<uint32_t>(level);
             ++index) {
            tChannelUberInfo& record = mBaseChannels[index];
            record.mWeight = record.mChannel->ComputeCachedAttributes(ticks, record);
            sum += record.mWeight;
        }
        mBaseWeightList[level] = sum;
        if (!(sum > 0.0f)) {
            mLevelFactors[level] = 0.0f;
            continue;
        }
        mActiveLevels[mNumActiveLevels++] = level;
        // The IK share competes with the channels of its level on equal terms. With a share of 0.5
        // and one record of weight 1.0 on level 8, the sum is 1.5 and the factor 0.667: the record
        // contributes 0.667 and mIKWeight becomes 0.333.
        if (sum >= 1.0f) {
            mLevelFactors[level] = remaining / sum;
            mTotalBaseWeight += 1.0f;
            mIKWeight += share * remaining / sum;
            ZeroLevelsBelow(static_cast<uint32_t>(level));
            break;
        }
        mTotalBaseWeight += sum;
        mLevelFactors[level] = remaining;
        mIKWeight += share * remaining;
        remaining *= 1.0f - sum;
    }
    if (mTotalBaseWeight > 0.0f && mTotalBaseWeight < 1.0f) {
        const float scale = 1.0f / mTotalBaseWeight;
        for (uint32_t i = 0; i < mNumActiveLevels; ++i) {
            mLevelFactors[mActiveLevels[i]] *= scale;
        }
    }
}

// `out` is written only on success. A translation has three cached floats, so `count` must not
// exceed 3 when `translation` is true; attributes may use all four.
bool cChannelUberOutlet::BlendValues(int32_t ticks, float* out, uint32_t count, bool translation) {
    // Reset ahead of the early return, so that TotalBaseWeight reports 0 for an outlet without
    // base channels.
    mTotalBaseWeight = 0.0f;
    if (mBaseChannels.empty() || count == 0 || count > 4) {
        return false;
    }
    PrepareForBaseChannelBlender(ticks);
    if (mTotalBaseWeight == 0.0f) {
        return false;
    }
    auto values = [translation](const tChannelUberInfo& record) {
        return translation ? record.mCachedTranslation.Elements() : record.mCachedValues;
    };
    float blend[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float total = 0.0f;
    for (const tChannelUberInfo& record : mBaseChannels) {
        const float d = record.mWeight * mLevelFactors[record.mPriority];
        if (d > kThreshold) {
            const float* v = values(record);
            for (uint32_t i = 0; i < count; ++i) {
                blend[i] += d * v[i];
            }
            total += d;
        }
    }
    // The total weight can be positive while no single contribution passes kThreshold. Deltas are
    // not evaluated in that case: they modify a base value and do not make one by themselves.
    if (!(total > 0.0f)) {
        return false;
    }
    const float scale = 1.0f / total;
    for (uint32_t i = 0; i < count; ++i) {
        blend[i] *= scale;
    }
    // Deltas are added after the normalisation and do not take weight from the base: a base of 2.0
    // with a delta of 1.0 at weight 0.5 gives 2.5.
    for (tChannelUberInfo& record : mDeltaChannels) {
        const float w = record.mChannel->ComputeCachedAttributes(ticks, record);
        if (w > kThreshold) {
            const float* v = values(record);
            for (uint32_t i = 0; i < count; ++i) {
                blend[i] += w * v[i];
            }
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = blend[i];
    }
    return true;
}

bool cChannelUberOutlet::BlendRotation(int32_t ticks, cQuaternionf* out, bool applyDeltaDataToIK) {
    mTotalBaseWeight = 0.0f;
    if (mBaseChannels.empty()) {
        return false;
    }
    if (mHasIKInput) {
        PrepareForBaseChannelBlenderWithIK(ticks);
    } else {
        PrepareForBaseChannelBlender(ticks);
    }
    if (mTotalBaseWeight == 0.0f) {
        return false;
    }
    cQuaternionf result = Identity();
    float total = 0.0f;
    // Record 0 is left out while it is the IK input, because its solution is mixed in at the end
    // with mIKWeight.
    for (size_t i = mHasIKInput ? 1 : 0; i < mBaseChannels.size(); ++i) {
        const tChannelUberInfo& record = mBaseChannels[i];
        const float d = record.mWeight * mLevelFactors[record.mPriority];
        if (d > kThreshold) {
            if (total == 0.0f) {
                result = record.mCachedRotation;
                total = d;
            } else {
                total += d;
                // A running average: each rotation pulls the result by its share of the weight
                // seen so far. Contributions 0.5, 0.25 and 0.25 use the fractions 0.333 and 0.25
                // for the second and third. With three or more rotations the result can depend on
                // the record order.
                result = nVXNumerics::Slerp(d / total, result, record.mCachedRotation);
            }
        }
    }
    cQuaternionf delta = Identity();
    // Without a base rotation the deltas are needed only if they are to act on the IK solution;
    // otherwise their channels are not evaluated.
    if ((total > 0.0f || applyDeltaDataToIK) && !mDeltaChannels.empty()) {
        // Later records come first in the product, so they act first.
        for (tChannelUberInfo& record : mDeltaChannels) {
            const float w = record.mChannel->ComputeCachedAttributes(ticks, record);
            if (w > kThreshold) {
                delta = Then(Power(record.mCachedRotation, w), delta);
            }
        }
        if (total > 0.0f) {
            result = mDeltaBaseOrder ? Then(delta, result) : Then(result, delta);
        }
    }
    const float ikWeight = mHasIKInput ? mIKWeight : 0.0f;
    if (ikWeight > kThreshold) {
        const cQuaternionf& solution = mBaseChannels.front().mCachedRotation;
        // A w of exactly 1 is the identity, as when no delta passed the threshold, and the
        // multiplication is skipped.
        const bool withDelta = applyDeltaDataToIK && delta[3] != 1.0f;
        if (total == 0.0f) {
            result = solution;
            if (withDelta) {
                result = mDeltaBaseOrder ? Then(delta, result) : Then(result, delta);
            }
        } else {
            // At this point `result` already includes the deltas, so the target gets them too when
            // requested, in the same order. With contributions of 0.667 from the channels and
            // 0.333 from IK, t is 0.333.
            const float t = ikWeight / (total + ikWeight);
            const cQuaternionf target =
                !withDelta ? solution : (mDeltaBaseOrder ? Then(delta, solution) : Then(solution, delta));
            result = nVXNumerics::Slerp(t, result, target);
        }
    }
    // Reached with neither a base rotation nor enough IK weight, `result` is still the identity
    // and must not be handed out as a value, so `out` stays unwritten.
    if (!(total + ikWeight > kThreshold)) {
        return false;
    }
    *out = result;
    return true;
}

} // namespace nVXSceneDBAnim
