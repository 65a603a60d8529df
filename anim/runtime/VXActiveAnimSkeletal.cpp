/*
 * Turns the skeletal targets of a choreo request into a network of uber channels, built once by
 * InitChannelNetwork and then only driven by the request's time. Forward-kinematics channels go
 * straight to SetupChannel; IK chains go through SetupIKChains, which finds target bones, weights
 * and contacts and ends in the same SetupChannel. That method resolves the channel's bone through
 * the queue, picks an input type, gets an outlet from OutletOn and fills in the uber channel. The
 * request needs its resource and queue first, and the queue an owner that answers as a transform
 * node; otherwise nothing is built.
 */
#include "anim/runtime/VXActiveAnimSkeletal.h"

#include <cmath>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimRuntime.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannel.h"
#include "anim/resources/VXSharedChannelFunctionHair.h"
#include "anim/runtime/KJSceneDBAnimIKTargetBone.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"

namespace nVXSceneDBAnim {

namespace {

using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;

// The result stays null when VXCOM() gives no object or GetClassObject fills nothing in, so
// callers test it before use.
template <typename T> cKJAutoRefCount<T> Make(uint32_t clsid, uint32_t iid) {
    cKJAutoRefCount<T> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, iid, object.AsPPVoidParam());
    }
    return object;
}

// A null object is allowed and gives a null result, which lets InitChannelNetwork pass on an owner
// it may not have and test only the outcome.
template <typename T> cKJAutoRefCount<T> Ask(cIVXUnknown* object, uint32_t iid) {
    cKJAutoRefCount<T> result;
    if (object != nullptr) {
        object->QueryInterface(iid, result.AsPPVoidParam());
    }
    return result;
}

// Makes a data buffer laid out for one channel type, which a channel can then be sampled into.
cKJAutoRefCount<cIChannelData> Scratch(cIChannelType* type) {
    cKJAutoRefCount<cIChannelData> data(new cChannelData());
    if (data != nullptr) {
        data->Init(type);
    }
    return data;
}

// The same type object, or one with the same component count and strategy.
bool IsOfType(const cISharedChannel* channel, cIChannelType* type) {
    // A null channel yields a null type, and a null on either side is no match, so two missing
    // types do not compare equal.
    cIChannelType* own = channel != nullptr ? channel->ChannelType() : nullptr;
    if (own == nullptr || type == nullptr) {
        return false;
    }
    return own == type || (own->NumComponents() == type->NumComponents() &&
                           own->ChannelStrategy() == type->ChannelStrategy());
}

// OutletOn asks this for new rotation outlets only; the bones that qualify are the head, the neck
// and the three spine bones.
bool ReceivesApplyDeltaDataToIK(uint32_t hash) {
    return hash == cActiveAnimSkeletal::kHeadHashID || hash == cActiveAnimSkeletal::kNeckHashID ||
           hash == cActiveAnimSkeletal::kSpineHashIDs[0] || hash == cActiveAnimSkeletal::kSpineHashIDs[1] ||
           hash == cActiveAnimSkeletal::kSpineHashIDs[2];
}

// The outlet of `queue` of the kind on the node, or a new one attached to the node and the queue; null
// when none can be made.
cKJAutoRefCount<cIChannelUberOutlet> OutletOn(nVXSceneGraph::cITransformNode* node, cIChoreoQueue* queue,
                                              nVXSceneGraph::cITransformNode* object, bool rotation,
                                              uint32_t hash) {
    // The interface id tells the two kinds apart, so one node can carry a rotation outlet and a
    // translation outlet for the same queue.
    const uint32_t iid = rotation ? cIChannelUberOutletQ::kIID : cIChannelUberOutletXYZ::kIID;
    for (nVXSceneGraph::cIExtension* extension = node->Extensions(); extension != nullptr;
         extension = extension->NextExtension()) {
        cKJAutoRefCount<cIChannelUberOutlet> outlet;
        void* found = nullptr;
        if (extension->QueryInterface(iid, &found) && found != nullptr) {
            // Both kinds derive from cIChannelUberOutlet; the answer is of the asked kind.
            cIChannelUberOutlet* typed =
                rotation ? static_cast<cIChannelUberOutlet*>(static_cast<cIChannelUberOutletQ*>(found))
                         : static_cast<cIChannelUberOutletXYZ*>(found);
            outlet = typed;
            // QueryInterface added a reference and the assignment to `outlet` added another; this
            // drops the first so that the count stays balanced.
            typed->Release();
            // A node can carry outlets of several queues. One that belongs to another queue is
            // passed over and the search goes on.
            if (outlet->ChoreoQueue() == queue) {
                return outlet;
            }
        }
    }
    cKJAutoRefCount<cIChannelUberOutlet> outlet;
    if (rotation) {
        cKJAutoRefCount<cIChannelUberOutletQ> made =
            Make<cIChannelUberOutletQ>(cChannelUberOutletQ::kCLSID, cIChannelUberOutletQ::kIID);
        // The flag is set only while an outlet is being made; an outlet found by the search above
        // is returned as it stands.
        if (made != nullptr && ReceivesApplyDeltaDataToIK(hash)) {
            made->SetApplyDeltaDataToIK(true);
        }
        outlet = made.operator->();
    } else {
        cKJAutoRefCount<cIChannelUberOutletXYZ> made =
            Make<cIChannelUberOutletXYZ>(cChannelUberOutletXYZ::kCLSID, cIChannelUberOutletXYZ::kIID);
        outlet = made.operator->();
    }
    if (outlet == nullptr) {
        return outlet;
    }
    outlet->SetUpdateOrder(node, object);
    queue->AddChannelOutlet(outlet);
    // Attaching the outlet to the node is what lets the search above find it for the next channel
    // of the same kind and queue, so that channels on one bone share an outlet.
    node->AddExtension(outlet->AsIExtension());
    return outlet;
}

// The rotation by `angle` about axis 0, 1 or 2; the identity for any other axis or angle 0.
cQuaternionf HeadingRotation(float angle, int32_t axis) {
    // Components are x, y, z, w, starting at the identity. An angle of 1.5708 about axis 2 has the
    // half angle 0.7854, giving (0, 0, 0.7071, 0.7071). The range test also keeps axis 3, which
    // SetupChannel uses for "no heading", from overwriting w.
    cVector4f q(0.0f, 0.0f, 0.0f, 1.0f);
    if (angle != 0.0f && axis >= 0 && axis <= 2) {
        q[axis] = std::sin(angle * 0.5f);
        q[3] = std::cos(angle * 0.5f);
    }
    return cQuaternionf(q);
}

// Hash 0 means that no channel is named, so it gives null without a lookup. Callers treat null as
// "absent", not as an error.
cISharedChannel* ChannelByHash(cIAnimTarget* target, uint32_t hash, uint32_t guid) {
    return hash != 0 ? target->SharedChannelByHashIDAndAttributeGUID(hash, guid) : nullptr;
}

} // namespace

// One buffer per kind is made up front and reused for every static channel that is sampled. Either
// may be null, which SetupChannel checks before sampling.
cActiveAnimSkeletal::cActiveAnimSkeletal()
    : mRotationScratch(Scratch(cChannelTypeQ::GetChannelType())),
      mTranslationScratch(Scratch(cChannelTypeXYZ::GetChannelType())) {}

cActiveAnimSkeletal::~cActiveAnimSkeletal() = default;

bool cActiveAnimSkeletal::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIActiveAnimSkeletal::kIID) {
        *out = static_cast<cIActiveAnimSkeletal*>(this);
        AddRef();
        return true;
    }
    return cActiveAnim::QueryInterface(iid, out);
}

void cActiveAnimSkeletal::AnimUpdate(int32_t ticks) {
    if (cIChoreoRequest* request = ChoreoRequest()) {
        request->AnimUpdate(ticks);
    }
}

// SetupChannel handles whatever fails this test as a translation, so channels of other types have
// to be filtered out before they get there.
bool cActiveAnimSkeletal::IsRotationChannel(const cISharedChannel* channel) {
    return IsOfType(channel, cChannelTypeQ::GetChannelType());
}

// Used as that filter: both loops over a target's shared channels drop one-float channels, which
// would otherwise be set up as translations.
bool cActiveAnimSkeletal::IsOneFloatChannel(const cISharedChannel* channel) {
    return IsOfType(channel, cChannelTypeF1::GetChannelType());
}

void cActiveAnimSkeletal::InitChannelNetwork() {
    cIChoreoRequest* base = ChoreoRequest();
    cIAnimResource* resource = base != nullptr ? base->AnimResource() : nullptr;
    if (resource == nullptr || resource->NumAnimTargets() == 0) {
        return;
    }
    // The base request supplies the resource and the queue, while mirroring, heading, priority and
    // the other objects come from this interface. A request that does not answer to it builds
    // nothing.
    cKJAutoRefCount<cIChoreoRequestAnim> request = Ask<cIChoreoRequestAnim>(base, cIChoreoRequestAnim::kIID);
    cIChoreoQueue* queue = base->ChoreoQueue();
    nVXSceneGraph::cIObjectGraphNode* owner = queue != nullptr ? queue->ExtensionOwner() : nullptr;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> object =
        Ask<nVXSceneGraph::cITransformNode>(owner, nVXSceneGraph::cITransformNode::kIID);
    if (request == nullptr || queue == nullptr || object == nullptr) {
        return;
    }
    // Read once and passed down, so that all targets and chains of this set-up agree on which side
    // they play.
    const bool mirrored = request->IsMirrored();
    for (uint32_t t = 0; t < resource->NumAnimTargets(); ++t) {
        cIAnimTarget* target = resource->AnimTarget(t);
        if (target == nullptr || !target->IsSkeletalAnimType()) {
            continue;
        }
        // Forward-kinematics channels.
        for (uint32_t j = 0; j < target->NumSharedChannels(); ++j) {
            cISharedChannel* channel = target->SharedChannel(j);
            // Only channels marked as forward kinematics are taken here; the others are reached
            // through their IK chain below.
            if (channel == nullptr || IsOneFloatChannel(channel) ||
                !target->IsSharedChannelForwardKinematics(j)) {
                continue;
            }
            // A channel on an IK chain needs the chain's weight channel, because its share is
            // split with the IK side. Without that weight it is left out; a channel on no chain
            // goes on with a null weight.
            cISharedChannel* weight = nullptr;
            if (cIIKChain* chain = channel->IKChain()) {
                weight = ChannelByHash(target, chain->IKWeightHashID(), kIKWeightGUID);
                if (weight == nullptr) {
                    continue;
                }
            }
            // The comparison uses the unmirrored hash. With no other object, `other` is null and
            // SetupChannel skips the anchoring, so the channel plays as an ordinary bone channel.
            if (channel->HashID() == kFollowHashID) {
                nVXSceneGraph::cITransformNode* other =
                    request->NumOtherObjects() != 0 ? request->OtherObject(0) : nullptr;
                SetupChannel(object, queue, request, resource, target, channel, nullptr, weight, nullptr,
                             mirrored, false, other, nullptr, false, true);
            } else {
                SetupChannel(object, queue, request, resource, target, channel, nullptr, weight, nullptr,
                             mirrored, false, nullptr, nullptr, false, false);
            }
        }
        SetupIKChains(object, queue, request, resource, target, mirrored);
    }
}

void cActiveAnimSkeletal::SetupIKChains(nVXSceneGraph::cITransformNode* object, cIChoreoQueue* queue,
                                        cIChoreoRequestAnim* request, cIAnimResource* resource,
                                        cIAnimTarget* target, bool mirrored) {
    for (uint32_t k = 0; k < target->NumIKChains(); ++k) {
        cIIKChain* chain = target->IKChain(k);
        if (chain == nullptr) {
            continue;
        }
        // The weight is shared by all channels of the chain, whereas the contact channel below is
        // looked up for each IK target. Either may be null.
        cISharedChannel* weight = ChannelByHash(target, chain->IKWeightHashID(), kIKWeightGUID);
        const uint32_t twistHash =
            mirrored ? chain->TwistVectorMirrorBoneHashID() : chain->TwistVectorBoneHashID();
        nVXSceneGraph::cITransformNode* twistBone = nullptr;
        nVXSceneGraph::cIBoneDataExtension* twistBoneData = nullptr;
        // A chain that names a twist bone the skeleton lacks is skipped whole. A twist hash of 0
        // is different: the chain goes on with a null twist bone.
        if (twistHash != 0) {
            twistBone = queue->BoneByHashID(twistHash, &twistBoneData);
            if (twistBone == nullptr) {
                continue;
            }
        }
        // Records whether at least one target of this chain found its bone; the twist channel
        // after the loop depends on it.
        bool found = false;
        for (uint32_t i = 0; i < chain->NumIKTargets(); ++i) {
            const cIIKTarget* ikTarget = chain->IKTarget(i);
            if (ikTarget == nullptr) {
                continue;
            }
            cISharedChannel* contact = ChannelByHash(target, ikTarget->ContactHashID(), kIKContactGUID);
            uint32_t hash = 0;
            nVXSceneGraph::cITransformNode* bone = nullptr;
            nVXSceneGraph::cIBoneDataExtension* boneData = nullptr;
            if (nKJSceneDBAnim::FindIKTargetBone(object, request, ikTarget, &hash, &bone, &boneData) &&
                bone != nullptr) {
                found = true;
                // The reserved hash marks a target on an object rather than on a bone.
                // SetupChannel then applies the request's offset transform and, for base channels,
                // the root delta even though there is an IK node.
                const bool ikObject = hash == nKJSceneDBAnim::kObjectIKTargetBoneHashID;
                if (cISharedChannel* translation =
                        ChannelByHash(target, ikTarget->TranslationHashID(), kBoneTranslationGUID)) {
                    SetupChannel(object, queue, request, resource, target, translation, nullptr, weight,
                                 contact, mirrored, true, bone, boneData, ikObject, false);
                }
                if (cISharedChannel* rotation =
                        ChannelByHash(target, ikTarget->RotationHashID(), kBoneOrientationGUID)) {
                    // Only the rotation can have a second channel, taken from RotationHashID2. It
                    // is null when that hash is 0, and it ends up in the uber channel's
                    // mSecondaryChannel.
                    cISharedChannel* second =
                        ChannelByHash(target, ikTarget->RotationHashID2(), kBoneOrientationGUID);
                    SetupChannel(object, queue, request, resource, target, rotation, second, weight, contact,
                                 mirrored, true, bone, boneData, ikObject, false);
                }
            } else {
                // Without the target's bone the chain plays its own channels.
                for (uint32_t j = 0; j < target->NumSharedChannels(); ++j) {
                    cISharedChannel* channel = target->SharedChannel(j);
                    // With a null IK node the channel is not anchored; SetupChannel takes its axes
                    // from the channel's own bone, and base channels receive the root delta.
                    if (channel != nullptr && !IsOneFloatChannel(channel) && channel->IKChain() == chain) {
                        SetupChannel(object, queue, request, resource, target, channel, nullptr, weight,
                                     contact, mirrored, true, nullptr, nullptr, false, false);
                    }
                }
            }
        }
        // The twist vector is a translation channel anchored to the twist bone. It has no contact
        // channel, since it belongs to the chain and not to a single target.
        if (found && chain->TwistVectorHashID() != 0) {
            if (cISharedChannel* twist =
                    ChannelByHash(target, chain->TwistVectorHashID(), kBoneTranslationGUID)) {
                SetupChannel(object, queue, request, resource, target, twist, nullptr, weight, nullptr,
                             mirrored, true, twistBone, twistBoneData, false, false);
            }
        }
    }
}

// Works in one pass for most channels and in two for root motion: the first pass drives the
// object's node, the second the bone. The input type is settled before the channel goes into its
// outlet, and it may change on the way: a shared channel with constant data becomes static, and a
// root channel goes from object to shared between passes.
void cActiveAnimSkeletal::SetupChannel(nVXSceneGraph::cITransformNode* object, cIChoreoQueue* queue,
                                       cIChoreoRequestAnim* request, cIAnimResource* resource,
                                       cIAnimTarget* target, cISharedChannel* channel,
                                       cISharedChannel* secondary, cISharedChannel* weight1,
                                       cISharedChannel* weight2, bool mirrored, bool ik,
                                       nVXSceneGraph::cICompositionTreeNode* ikNode,
                                       nVXSceneGraph::cIBoneDataExtension* ikBoneData, bool ikObject,
                                       bool otherObject) {
    if (object == nullptr || queue == nullptr || request == nullptr || resource == nullptr ||
        target == nullptr || channel == nullptr) {
        return;
    }
    // The kind of channel and its bone (the mirror bone when mirrored).
    const bool rotation = IsRotationChannel(channel);
    // The bone is looked up under the mirrored name, so a mirrored left-side channel lands on
    // whatever bone its mirror hash names. The root tests below use this same hash.
    const uint32_t hash = mirrored ? channel->MirrorHashID() : channel->HashID();
    // Offsets of request and resource add up: 0.5 and -0.5 give 0, which counts as no turn below
    // unless the request has a loco.
    const float headingTotal = request->HeadingOffset() + resource->HeadingOffset();
    nVXSceneGraph::cIBoneDataExtension* boneData = nullptr;
    nVXSceneGraph::cITransformNode* bone = queue->BoneByHashID(hash, &boneData);
    if (bone == nullptr) {
        return;
    }
    // Base channels blend by weight; the others are deltas.
    const bool base = channel->IsBaseDataReturned();
    // Dual input is what makes the uber channel take the secondary channel and the second weight;
    // for plain shared input those two arguments are ignored.
    tInputChannelType inputType = ik ? kInputChannelSharedDual : kInputChannelShared;
    float rootStretchDisplacement = -1.0f;
    // A channel computed by a function.
    cKJAutoRefCount<cIChannelFunction> function;
    bool rootFlag = false;
    bool firstRootPass = false;
    cISharedChannel* stretchSuppression = nullptr;
    cKJAutoRefCount<cISharedChannelFunction> shared =
        Ask<cISharedChannelFunction>(channel, cISharedChannelFunction::kIID);
    if (shared != nullptr) {
        inputType = kInputChannelFunction;
        function = Make<cIChannelFunction>(shared->ChannelFunctionClassID(), cIChannelFunction::kIID);
        // A function that fails to initialise is shut down and dropped, so a half-initialised one
        // never reaches the uber channel.
        if (function != nullptr && !function->Init(queue, shared)) {
            function->Shutdown();
            function = nullptr;
        }
    } else if (base && queue->IsObjectTransformActive() &&
               ((!rotation && hash == kRootTransHashID) || (rotation && hash == kRootRotHashID))) {
        // Root motion.
        if (target->AnimType() == kRootOnBoneAnimType) {
            rootFlag = true;
        } else {
            inputType = kInputChannelObject;
            firstRootPass = true;
            stretchSuppression =
                target->SharedChannelByHashIDAndAttributeGUID(kRootTransHashID, kIKContactGUID);
            rootStretchDisplacement = resource->RootStretchDisplacement();
        }
    }
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> ikAnchor(ikNode);
    nVXSceneGraph::cITransformNode* node = firstRootPass ? object : bone;
    // Runs once, or twice for root motion, where each pass gets its own outlet and its own uber
    // channel. The variables declared above the loop carry state from the first pass to the
    // second.
    for (;;) {
        // The outlet.
        cKJAutoRefCount<cIChannelUberOutlet> outlet = OutletOn(node, queue, object, rotation, hash);
        if (outlet == nullptr) {
            return;
        }
        // The uber channel.
        cKJAutoRefCount<cChannelUber> uber;
        if (rotation) {
            cKJAutoRefCount<cChannelUberQ> made =
                Make<cChannelUberQ>(cChannelUberQ::kCLSID, cChannelUberQ::kIID);
            uber = made.operator->();
        } else {
            cKJAutoRefCount<cChannelUberXYZ> made =
                Make<cChannelUberXYZ>(cChannelUberXYZ::kCLSID, cChannelUberXYZ::kIID);
            uber = made.operator->();
        }
        if (uber == nullptr) {
            return;
        }
        AddUberChannel(uber);
        uber->mSharedChannel = channel;
        uber->mWeightChannel1 = weight1;
        uber->mSplitWeight = ik;
        if (inputType == kInputChannelSharedDual) {
            uber->mSecondaryChannel = secondary;
            uber->mWeightChannel2 = weight2;
        }
        // Joint orientation.
        const cQuaternionf identity(cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
        // Only base channels are combined with the joint orientation. A delta, or a bone without
        // bone data, takes the identity, which leaves the value unchanged.
        uber->mJointOrientation = boneData != nullptr && base ? boneData->JointOrientation() : identity;
        // The heading axis and the axes of the bone data in use (the IK node's when there is one).
        uber->mHeadingOffsetAxis = 3;
        // With an IK node the axes come from that node's data even when it is null; the defaults
        // then hold, and the branch below gives a turning IK base channel axis 2.
        nVXSceneGraph::cIBoneDataExtension* data = ikNode != nullptr ? ikBoneData : boneData;
        int32_t mirrorAxis = 0;
        int32_t stretchAxis = 1;
        float stretchFactor = 1.0f;
        const bool turns = headingTotal != 0.0f || request->ChoreoRequestLoco() != nullptr;
        if (data != nullptr) {
            mirrorAxis = static_cast<int32_t>(data->MirrorAxis());
            stretchAxis = static_cast<int32_t>(data->StretchAxis());
            stretchFactor = data->StretchFactor();
            if (turns && base) {
                uber->mHeadingOffsetAxis = static_cast<int32_t>(data->HeadingOffsetAxis());
            }
        } else if (ik && turns && base) {
            uber->mHeadingOffsetAxis = 2;
        }
        // A constant channel is sampled once.
        if (inputType == kInputChannelShared && channel->IsDataStatic()) {
            const cQuaternionf heading = HeadingRotation(headingTotal, uber->mHeadingOffsetAxis);
            uint32_t hints[4] = {0, 0, 0, 0};
            if (rotation) {
                cChannelUberQ* q = uber->AscChannelUberQ();
                if (mRotationScratch != nullptr && channel->ChannelData(0.0f, hints, mRotationScratch)) {
                    const float* v = mRotationScratch->Data();
                    cQuaternionf value(cVector4f(v[0], v[1], v[2], v[3]));
                    // Quaternion products do not commute: the joint orientation is multiplied in
                    // first and the heading second. Both are baked into the value here.
                    value *= uber->mJointOrientation;
                    value *= heading;
                    q->mValue = value;
                }
            } else {
                cChannelUberXYZ* xyz = uber->AscChannelUberXYZ();
                if (mTranslationScratch != nullptr &&
                    channel->ChannelData(0.0f, hints, mTranslationScratch)) {
                    const float* v = mTranslationScratch->Data();
                    cVector3f value(v[0], v[1], v[2]);
                    // A translation is turned by the heading only; the joint orientation plays no
                    // part in it.
                    nVXNumerics::SliceQuaternionProduct(value.Elements(), heading);
                    xyz->mValue = value;
                }
            }
            inputType = kInputChannelStatic;
        }
        uber->mInputType = inputType;
        uber->SetChannelFunction(function);
        // Into the outlet.
        const uint32_t priority = request->Priority();
        // Base channels are filed with their input type, so this has to come after the switch to
        // static. Deltas are filed by priority alone.
        if (base) {
            outlet->AddBaseChannel(uber, priority, inputType);
        } else {
            outlet->AddDeltaChannel(uber, priority);
        }
        if (firstRootPass) {
            // The same channel drives the bone too, with the root delta applied.
            rootFlag = true;
            inputType = kInputChannelShared;
            firstRootPass = false;
            // The object's uber channel is complete at this point and skips everything below. The
            // next pass finds or makes an outlet on the bone and builds a second uber channel
            // there.
            node = bone;
            continue;
        }
        // Anchoring, root delta, mirroring and stretching.
        if (ikNode != nullptr) {
            uber->mAnchorNode = ikAnchor;
            // A channel that follows another object uses that object both as anchor and as frame.
            // An IK channel is anchored to the target but framed by the animated object.
            if (otherObject) {
                uber->mFrameNode = ikAnchor;
            } else {
                uber->mFrameNode = static_cast<nVXSceneGraph::cICompositionTreeNode*>(object);
            }
            // Only object targets and followed objects use the offset, and entry 0 is read only if
            // the request has at least one other object.
            if ((ikObject || otherObject) && request->NumOtherObjects() != 0) {
                uber->mOffsetTransform = request->OffsetTransform(0);
            }
        }
        // The root delta goes to IK channels without a target node or with an object target, and
        // to the bone pass of root channels. Channels anchored to a bone do not get it, nor do
        // deltas.
        if ((ikNode == nullptr || ikObject) && (ik || rootFlag) && base) {
            uber->mApplyRootDelta = true;
            uber->mRootDeltaFromTranslation = ik;
            uber->mChoreoRequestLoco = request->ChoreoRequestLoco();
        }
        if (mirrored) {
            uber->mMirror = true;
            uber->mMirrorAxis = mirrorAxis;
        }
        // Stretching applies to forward-kinematics base translations only, and axis 3 means the
        // bone does not stretch. The root displacement stays at -1 except in the second pass of a
        // split root channel.
        if (!rotation && !ik && stretchAxis != 3 && base) {
            uber->mChoreoQueue = queue;
            uber->mStretchAxis = stretchAxis;
            uber->mBoneStretchFactor = stretchFactor;
            uber->mRootStretchDisplacement = rootStretchDisplacement;
            uber->mPreStretchFactor = resource->PreStretchFactor();
            if (stretchSuppression != nullptr) {
                // The second weight slot is free for this: the block runs only without IK, and the
                // slot is otherwise filled only for dual input, which needs IK.
                uber->mWeightChannel2 = stretchSuppression;
            }
        }
        return;
    }
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimSkeletal() {
    // Returned as a raw pointer by way of cIActiveAnimSkeletal; this function adds no reference of
    // its own.
    return static_cast<nVXSceneDBAnim::cIActiveAnimSkeletal*>(new nVXSceneDBAnim::cActiveAnimSkeletal());
}

uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimSkeletalCLSID() {
    return nVXSceneDBAnim::cActiveAnimSkeletal::kCLSID;
}
