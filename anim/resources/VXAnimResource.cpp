/*
 * Implements the editable animation resource: its parameters, its event channel and its list of
 * targets, with saving and loading in a versioned block. WriteTo and ReadFrom walk the same fixed
 * field order, and loading attaches the channel and targets through SetEventChannel and
 * AddAnimTarget, so each is given its back pointer to the resource. Those back pointers are
 * cleared when a channel or target is let go and again on destruction. Two name tables choose
 * which channels RemoveLODChannels strips, and a free function works out the end portion of a
 * locomotion cycle from the turn and the mirroring.
 */
#include "anim/resources/VXAnimResource.h"

#include <cmath>

#include "anim/resources/internal/VXAnimNameCompare.h"
#include "scenegraph/util/KJSceneGraphFields.h"

namespace nVXSceneDBAnim {

namespace {

// SetField and GetField must pass the same separator, or fields written by one would not be found
// by the other.
constexpr char kFieldSeparator = '\n';

// A name match alone does not remove a channel: its attribute GUID must also be one of these. The
// first two count on skeletal targets, the third on targets of kMorphWeightAnimType.
constexpr uint32_t kBoneTranslation = 0xFB5B3383;
constexpr uint32_t kBoneOrientation = 0x9B5B3506;
constexpr uint32_t kMorphWeight = 0x69C7EB40;
constexpr uint32_t kMorphWeightAnimType = 7;

// Loco type 2 of blocks up to this version is what later versions call 11.
constexpr uint32_t kLastVersionWithOldLocoType = 25;
constexpr uint32_t kOldLocoType = 2;
constexpr uint32_t kRenumberedLocoType = 11;
// Blocks before 27 hold neither stride value, block 27 holds the length only, and block 28 holds
// both.
constexpr uint32_t kFirstVersionWithStrideLength = 27;
constexpr uint32_t kFirstVersionWithStrideVelocity = 28;

constexpr const char* kBodyNames[] = {
    "r_longsleeve", "r_shortsleeve", "l_longsleeve", "l_shortsleeve", "r_pantsleg", "r_shorts", "l_pantsleg",
    "l_shorts",     "dress",         "ponytail",     "breathe_trans", "r_thumb0",   "r_thumb1", "r_thumb2",
    "r_index0",     "r_index1",      "r_pinky0",     "r_pinky1",      "l_thumb0",   "l_thumb1", "l_thumb2",
    "l_index0",     "l_index1",      "l_pinky0",     "l_pinky1",      "r_toe",      "l_toe"};
constexpr const char* kFaceNames[] = {"r_eye",     "l_eye",     "r_brow",      "l_brow",      "r_scrunch",
                                      "l_scrunch", "pinch",     "r_zcorner",   "l_zcorner",   "r_ycorner",
                                      "l_ycorner", "r_xcorner", "l_xcorner",   "zt_mouth",    "zb_mouth",
                                      "y_mouth",   "x_mouth",   "r_growl",     "l_growl",     "x_nose",
                                      "z_nose",    "y_nose",    "r_cheekpuff", "l_cheekpuff", "t_topgrow"};
// A missing comma would silently join two neighbouring names into one string; the counts turn that
// slip into a build error.
static_assert(sizeof kBodyNames / sizeof kBodyNames[0] == 27 &&
              sizeof kFaceNames / sizeof kFaceNames[0] == 25);

// The array is taken by reference so that its length N is deduced and each table can be searched
// whole without passing a count.
template <std::size_t N> bool IsListed(const char* const (&names)[N], const char* name) {
    for (const char* listed : names) {
        if (EqualNoCase(listed, name)) {
            return true;
        }
    }
    return false;
}

// Removes, last index first so that removals shift nothing still to be visited, the channels `drop` takes.
template <class Drop> void RemoveChannels(cIAnimTarget* target, Drop drop) {
    // The test comes before the decrement, so a target with no channels skips the loop and the
    // unsigned index never wraps inside it. The channel is read only before its removal.
    for (uint32_t i = target->NumSharedChannels(); i-- > 0;) {
        const cISharedChannel* channel = target->SharedChannel(i);
        if (drop(channel->AttributeGUID(), channel->Name())) {
            target->RemoveSharedChannel(i);
        }
    }
}

} // namespace

bool IsLODBodyChannelName(const char* name) {
    return IsListed(kBodyNames, name);
}

bool IsLODFaceChannelName(const char* name) {
    return IsListed(kFaceNames, name);
}

// Works in eighths of a turn: a turnRotation of -pi/2 gives x = 0.39 + 2 = 2.39, octant 2. With
// portion 0 and no mirroring the result is then 0.5; with mirroring the two half-cycle shifts
// cancel and it stays 0.
float LocoFinalCyclePortionCompleted(float portion, float turnRotation, bool mirrored) {
    const float x = 0.3926991f + (4.0f * -turnRotation) / 3.1415927f;
    // The octant of the turn. A turn that is no number, or too large for an int, counts as none: the
    // conversion would be undefined.
    uint32_t octant = 0;
    if (std::isfinite(x) && x > -2147483648.0f && x < 2147483648.0f) {
        // The cast cuts toward zero, and masking the unsigned value wraps negatives into 0 to 7: a
        // turn of pi/2 gives x = -1.61, then -1, then octant 7.
        octant = static_cast<uint32_t>(static_cast<int32_t>(x)) & 7u;
    }
    // The comparisons are exact, so only portions of precisely 0 or 0.5 can be shifted by the
    // turn. Any other portion moves only when mirrored.
    const bool shift = (portion == 0.0f && (octant == 2 || octant == 3)) ||
                       (portion == 0.5f && (octant == 1 || octant == 2));
    // Equal flags mean either no shift at all or two that cancel out.
    if (shift == mirrored) {
        return portion;
    }
    // Dropping the whole part wraps the sum back into one cycle: 0.5 becomes 1.0 and then 0, and
    // 0.75 becomes 1.25 and then 0.25.
    const float shifted = portion + 0.5f;
    return shifted - static_cast<float>(static_cast<int32_t>(shifted));
}

cAnimResource::~cAnimResource() {
    mNextInCache = nullptr;
    mPreviousInCache = nullptr;
    // Taking the last target each time means the erase has nothing to move, and RemoveAnimTarget
    // clears each back pointer before the reference goes.
    while (!mAnimTargets.empty()) {
        RemoveAnimTarget(static_cast<uint32_t>(mAnimTargets.size() - 1));
    }
    // A channel that others still hold must not keep pointing at a resource that is gone.
    if (mEventChannel != nullptr && mEventChannel->AnimResource() == this) {
        mEventChannel->SetAnimResource(nullptr);
    }
}

bool cAnimResource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The object has two base classes, so each interface needs its own cast to yield the right
    // address. The AddRef below covers only the two interfaces answered here; a request passed to
    // the base returns before it.
    if (iid == cIAnimResource::kIID) {
        *out = static_cast<cIAnimResource*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID) {
        *out = static_cast<cIVXPersistSerializable2*>(static_cast<cSGResource*>(this));
    } else {
        return cSGResource::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

cVXPersistTypeInfo cAnimResource::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cAnimResource")), kCLSID, kVersion};
}

bool cAnimResource::WriteTo(cIVXPersistWriter* writer) const {
    // The chain stops at the first failed write. The order is the block layout, so any change here
    // needs the same change in ReadFrom and a new kVersion that ReadFrom can tell apart.
    bool written =
        writer->WriteTypeInfo(TypeInfo()) && cSGResource::WriteTo(writer) &&
        writer->SWriteString(mSkeletonTag) && writer->SWriteString(mString) &&
        writer->SWriteFloat32(mDurationTicks) && writer->SWriteFloat32(mHeadingOffset) &&
        writer->SWriteUint32(mLocoType) && writer->SWriteFloat32(mLocoDistance) &&
        writer->SWriteFloat32(mLocoCyclePortionCompleted) && writer->SWriteFloat32(mLocoStrideLength) &&
        writer->SWriteFloat32(mLocoStrideVelocityMPT) && writer->SWriteFloat32(mTurnRotation) &&
        writer->SWriteFloat32(mVelocityMPT) && writer->SWriteFloat32(mPreStretchFactor) &&
        writer->SWriteFloat32(mRootStretchDisplacement) && writer->SWriteUint32(mPriority) &&
        writer->SWriteUint32(mFullBodySkeletal ? 1 : 0) && writer->SWriteUint32(mNewIKSkeleton ? 1 : 0);
    cIEventChannel* channel = mEventChannel;
    // A resource without an event channel still writes a null reference, which keeps the target
    // count that follows in its place.
    written = written && writer->SWriteObjectRef(
                             channel == nullptr ? nullptr : channel->AsIVXPersistSerializableReferent());
    written = written && writer->SWriteUint32(NumAnimTargets());
    for (const cKJAutoRefCount<cIAnimTarget>& target : mAnimTargets) {
        written = written && writer->SWriteObjectRef(static_cast<cIVXPersistSerializableReferent*>(target));
    }
    return written;
}

bool cAnimResource::ReadFrom(cIVXPersistReader* reader) {
    // The version must be known first, since it decides which of the later fields the block
    // contains.
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cSGResource::ReadFrom(reader) || !reader->SReadString(mSkeletonTag) ||
        !reader->SReadString(mString)) {
        return false;
    }
    const float durationTicks = reader->SReadFloat32();
    const float headingOffset = reader->SReadFloat32();
    uint32_t locoType = reader->SReadUint32();
    // For example, type 2 in a version 25 block loads as 11, while type 2 in a version 26 block
    // stays 2.
    if (version <= kLastVersionWithOldLocoType && locoType == kOldLocoType) {
        locoType = kRenumberedLocoType;
    }
    const float locoDistance = reader->SReadFloat32();
    const float locoCyclePortion = reader->SReadFloat32();
    // A value the block does not hold keeps what the member already has, 0 in a fresh resource.
    // Nothing may be read for it, or every later field would be taken from the wrong place.
    const float strideLength =
        version >= kFirstVersionWithStrideLength ? reader->SReadFloat32() : mLocoStrideLength;
    const float strideVelocity =
        version >= kFirstVersionWithStrideVelocity ? reader->SReadFloat32() : mLocoStrideVelocityMPT;
    const float turnRotation = reader->SReadFloat32();
    const float velocity = reader->SReadFloat32();
    const float preStretch = reader->SReadFloat32();
    const float rootStretch = reader->SReadFloat32();
    const uint32_t priority = reader->SReadUint32();
    const bool fullBody = reader->SReadUint32() != 0;
    const bool newIK = reader->SReadUint32() != 0;
    // One check covers all the numbers above. They sit in locals until here, so a failed read
    // leaves those members untouched, though the base part and the two strings have already been
    // read.
    if (ReadFailed(reader)) {
        return false;
    }
    mDurationTicks = durationTicks;
    mHeadingOffset = headingOffset;
    mLocoType = locoType;
    mLocoDistance = locoDistance;
    mLocoCyclePortionCompleted = locoCyclePortion;
    mLocoStrideLength = strideLength;
    mLocoStrideVelocityMPT = strideVelocity;
    mTurnRotation = turnRotation;
    mVelocityMPT = velocity;
    mPreStretchFactor = preStretch;
    mRootStretchDisplacement = rootStretch;
    mPriority = priority;
    mFullBodySkeletal = fullBody;
    mNewIKSkeleton = newIK;

    cKJAutoRefCount<cIEventChannel> channel;
    reader->SReadObjectRef(cIEventChannel::kIID, channel.AsPPVoidParam());
    if (ReadFailed(reader)) {
        return false;
    }
    // Goes through the setter so that a channel held before is told it has no owner and the new
    // one points here. A null channel simply drops the old one.
    SetEventChannel(channel);
    // The count is outside data: walked, never reserved; a reference to nothing is skipped.
    const uint32_t count = reader->SReadUint32();
    for (uint32_t i = 0; i < count && !ReadFailed(reader); ++i) {
        cKJAutoRefCount<cIAnimTarget> target;
        reader->SReadObjectRef(cIAnimTarget::kIID, target.AsPPVoidParam());
        if (target != nullptr) {
            AddAnimTarget(target);
        }
    }
    return !ReadFailed(reader);
}

void cAnimResource::SetField(const char* name, const char* value) {
    nKJSceneGraph::SetField(mString, name, value, kFieldSeparator);
}

// An absent field and a field with empty text both give false, so callers cannot tell them apart
// by the result.
bool cAnimResource::GetField(const char* name, cIVXString& value) const {
    nKJSceneGraph::GetField(mString.ToChar(), name, value, kFieldSeparator);
    const char* text = value.ToChar();
    return text != nullptr && text[0] != '\0';
}

void cAnimResource::SetEventChannel(cIEventChannel* channel) {
    if (mEventChannel != nullptr) {
        // The old channel is told before the assignment, which may release its last reference.
        // Passing the channel already held also works: its owner is cleared and then set again.
        mEventChannel->SetAnimResource(nullptr);
    }
    mEventChannel = channel;
    if (mEventChannel != nullptr) {
        mEventChannel->SetAnimResource(this);
    }
}

// The target must not be null, as it is used at once; ReadFrom checks before calling. Duplicates
// are not filtered, so a target added twice takes two places in the list.
void cAnimResource::AddAnimTarget(cIAnimTarget* target) {
    mAnimTargets.emplace_back(target);
    target->SetAnimResource(this);
}

void cAnimResource::RemoveAnimTarget(uint32_t index) {
    // The target is told first because the erase may release the last reference to it. Targets
    // after this index move down by one, so indices kept by callers go stale.
    mAnimTargets[index]->SetAnimResource(nullptr);
    mAnimTargets.erase(mAnimTargets.begin() + index);
}

cIAnimTarget* cAnimResource::AnimTargetByAnimType(uint32_t type, uint32_t start) {
    // The search lives in the const overload. Casting const away is sound here because the list
    // holds pointers to non-const targets.
    return const_cast<cIAnimTarget*>(
        static_cast<const cAnimResource*>(this)->AnimTargetByAnimType(type, start));
}

cIAnimTarget* cAnimResource::SkeletalAnimTarget(uint32_t start) {
    return const_cast<cIAnimTarget*>(static_cast<const cAnimResource*>(this)->SkeletalAnimTarget(start));
}

const cIAnimTarget* cAnimResource::AnimTargetByAnimType(uint32_t type, uint32_t start) const {
    // The search includes `start`, so to visit every match a caller goes on from the found index
    // plus one. A start at or past the end gives null.
    for (std::size_t i = start; i < mAnimTargets.size(); ++i) {
        if (mAnimTargets[i]->AnimType() == type) {
            return mAnimTargets[i];
        }
    }
    return nullptr;
}

const cIAnimTarget* cAnimResource::SkeletalAnimTarget(uint32_t start) const {
    for (std::size_t i = start; i < mAnimTargets.size(); ++i) {
        if (mAnimTargets[i]->IsSkeletalAnimType()) {
            return mAnimTargets[i];
        }
    }
    return nullptr;
}

int32_t cAnimResource::IndexOfAnimTarget(const cIAnimTarget* target) const {
    for (std::size_t i = 0; i < mAnimTargets.size(); ++i) {
        if (mAnimTargets[i] == target) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t cAnimResource::NumAnimTargets(uint32_t type) const {
    uint32_t count = 0;
    for (const cKJAutoRefCount<cIAnimTarget>& target : mAnimTargets) {
        count += target->AnimType() == type ? 1 : 0;
    }
    return count;
}

uint32_t cAnimResource::NumSkeletalAnimTargets() const {
    uint32_t count = 0;
    for (const cKJAutoRefCount<cIAnimTarget>& target : mAnimTargets) {
        count += target->IsSkeletalAnimType() ? 1 : 0;
    }
    return count;
}

bool cAnimResource::DoesIKRequireTarget(cIIKTarget::tTargetType type) const {
    for (const cKJAutoRefCount<cIAnimTarget>& target : mAnimTargets) {
        if (target->DoesIKRequireTarget(type)) {
            return true;
        }
    }
    return false;
}

void cAnimResource::RemoveLODChannels() {
    // The flag makes repeated calls cheap, and nothing in the class sets it back to true. Targets
    // should therefore be in place before the first call, since channels added later are not
    // stripped.
    if (!mLODChannelsPresent) {
        return;
    }
    for (const cKJAutoRefCount<cIAnimTarget>& target : mAnimTargets) {
        // The skeletal test comes first, so a target is filtered by the body names or the face
        // names, never both; targets of other kinds keep all their channels.
        if (target->IsSkeletalAnimType()) {
            RemoveChannels(target, [](uint32_t guid, const char* name) {
                return (guid == kBoneTranslation || guid == kBoneOrientation) && IsLODBodyChannelName(name);
            });
        } else if (target->AnimType() == kMorphWeightAnimType) {
            RemoveChannels(target, [](uint32_t guid, const char* name) {
                return guid == kMorphWeight && IsLODFaceChannelName(name);
            });
        }
    }
    mLODChannelsPresent = false;
}

void cAnimResource::SetNextAnimationResourceInCache(cIAnimResource* next) {
    // The member is counted, so this link keeps the next resource alive until it is replaced or
    // cleared.
    mNextInCache = next;
}

void cAnimResource::SetIsCached(bool cached, bool permanent) {
    // Starting from zero keeps the two cache flags exclusive: moving from the LRU to the permanent
    // cache leaves no LRU flag behind. `permanent` has no effect when `cached` is false.
    mCacheFlags = 0;
    if (cached) {
        mCacheFlags = permanent ? kInPermanentCache : kInLRUCache;
    }
}

tAnimID cAnimResource::AnimID() {
    // Built from the current key on each call, so the ID follows any change of key.
    const cVXPersistResourceKey key = GetKey();
    return {key.instance, key.resource};
}

float cAnimResource::LocoFinalCyclePortionCompleted(bool mirrored) const {
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    return nVXSceneDBAnim::LocoFinalCyclePortionCompleted(mLocoCyclePortionCompleted, mTurnRotation,
                                                          mirrored);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimResource() {
    // The cast picks which of the two bases supplies the returned pointer. Unlike QueryInterface,
    // this adds no reference of its own.
    return static_cast<nVXSceneDBAnim::cIAnimResource*>(new nVXSceneDBAnim::cAnimResource());
}

uint32_t VXCOM_nVXSceneDBAnim_cAnimResourceCLSID() {
    return nVXSceneDBAnim::cAnimResource::kCLSID;
}
