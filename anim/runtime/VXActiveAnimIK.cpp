/*
 * Blends animated IK targets into shared input outlets and lets a strategy object turn them into a
 * solution for a bone chain. An animation with a request finds or creates the shared animation of
 * each chain and feeds its own uber channels into that animation's outlets. The shared animation
 * puts an IK channel on the bones from its end bone up to its begin bone, which needs its chain to
 * be set first. The Compute methods read the outlets and cache one answer per tick. Base weight
 * lists pass from the input outlets to the bone outlets, split at mIndexIKRotationUberChannel.
 */
#include "anim/runtime/VXActiveAnimIK.h"

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimRuntime.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannel.h"
#include "anim/runtime/KJSceneDBAnimIKTargetBone.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

namespace nVXSceneDBAnim {

namespace {

// Shared channels are looked up by a hash together with an attribute id, and these ids say which
// attribute of the animation target is wanted.
constexpr uint32_t kIKWeightGUID = 0xE9C7F1AD;
constexpr uint32_t kIKContactGUID = 0xE9C7F1A6;
constexpr uint32_t kBoneTranslationGUID = 0xFB5B3383;
constexpr uint32_t kBoneOrientationGUID = 0x9B5B3506;
constexpr uint32_t kIKPriority = 8;
// Only animation targets of this type get the stretch settings in InitChannelNetworkToIKChain.
constexpr uint32_t kStretchAnimType = 5;

// Gives an empty holder when there is no COM object or the class yields nothing, so callers test
// the result before using it.
template <typename T> cKJAutoRefCount<T> Make(uint32_t clsid, uint32_t iid) {
    cKJAutoRefCount<T> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, iid, object.AsPPVoidParam());
    }
    return object;
}

// Keeps the reference that QueryInterface adds, unlike Typed, which gives it back at once. A null
// object or an interface it doesn't support gives an empty holder.
template <typename T> cKJAutoRefCount<T> Ask(cIVXUnknown* object, uint32_t iid) {
    cKJAutoRefCount<T> result;
    if (object != nullptr) {
        object->QueryInterface(iid, result.AsPPVoidParam());
    }
    return result;
}

// A hash of zero stands for "no such channel" and gives null without a search.
cISharedChannel* ChannelByHash(cIAnimTarget* target, uint32_t hash, uint32_t guid) {
    return hash != 0 ? target->SharedChannelByHashIDAndAttributeGUID(hash, guid) : nullptr;
}

// A null queue or a queue without an owner gives an empty holder, so a filled one also proves that
// the queue exists. InitIKChannelNetworkPart2 relies on this.
cKJAutoRefCount<nVXSceneGraph::cITransformNode> OwnerNode(cIChoreoQueue* queue) {
    nVXSceneGraph::cIObjectGraphNode* owner = queue != nullptr ? queue->ExtensionOwner() : nullptr;
    return Ask<nVXSceneGraph::cITransformNode>(owner, nVXSceneGraph::cITransformNode::kIID);
}

// The typed side of an outlet, borrowed from the caller's hold.
template <typename T> T* Typed(cIVXUnknown* outlet) {
    void* found = nullptr;
    if (outlet == nullptr || !outlet->QueryInterface(T::kIID, &found) || found == nullptr) {
        return nullptr;
    }
    // The pointer comes back through void*, so no base adjustment happens here. QueryInterface
    // must have stored exactly a T pointer for this cast to be right.
    T* typed = static_cast<T*>(found);
    // QueryInterface added a reference that nobody will hold, so it is given back here. The result
    // stays valid only while the caller keeps its own hold on the outlet.
    typed->Release();
    return typed;
}

// The rotation outlet of `queue` on the node.
cKJAutoRefCount<cIChannelUberOutlet> QueueRotationOutlet(nVXSceneGraph::cIObjectGraphNode* node,
                                                         cIChoreoQueue* queue) {
    // A node can carry other kinds of extension and outlets of other queues, so both the type and
    // the queue have to match. The first match is returned, and an empty holder tells the caller
    // to make a new outlet.
    for (nVXSceneGraph::cIExtension* extension = node->Extensions(); extension != nullptr;
         extension = extension->NextExtension()) {
        cIChannelUberOutletQ* outlet = Typed<cIChannelUberOutletQ>(extension);
        if (outlet != nullptr && outlet->ChoreoQueue() == queue) {
            return cKJAutoRefCount<cIChannelUberOutlet>(static_cast<cIChannelUberOutlet*>(outlet));
        }
    }
    return {};
}

} // namespace

cActiveAnimIK::cActiveAnimIK() = default;

cActiveAnimIK::~cActiveAnimIK() {
    mIKChain = nullptr;
    mTranslationOutlet = nullptr;
    mRotationOutlet = nullptr;
    mTwistVectorOutlet = nullptr;
    // The typed pointers are borrowed from the holders above, so they are cleared together with
    // them.
    mTranslationOutletXYZ = nullptr;
    mRotationOutletQ = nullptr;
    mTwistVectorOutletXYZ = nullptr;
    mBeginBone = nullptr;
    mEndBone = nullptr;
}

bool cActiveAnimIK::QueryInterface(uint32_t iid, void** out) {
    // The stored pointer must be the cIActiveAnimIK side of the object, because callers read it
    // back from void* without adjustment. The added reference belongs to the caller.
    if (out != nullptr && iid == cIActiveAnimIK::kIID) {
        *out = static_cast<cIActiveAnimIK*>(this);
        AddRef();
        return true;
    }
    return cActiveAnimSkeletal::QueryInterface(iid, out);
}

void cActiveAnimIK::AnimUpdate(int32_t) {}

void cActiveAnimIK::TimeAdjustment(int32_t deltaTicks) {
    // Moving the cached tick along with the clock keeps the solution usable. With a solution from
    // tick 100 and a shift of 50, a query at tick 150 still hits the cache. The unset marker must
    // not move, or it would turn into an ordinary tick that a query could match.
    if (mCurrentTranslationTicks != kUnsetTicks) {
        mCurrentTranslationTicks += deltaTicks;
    }
    if (mCurrentRotationTicks != kUnsetTicks) {
        mCurrentRotationTicks += deltaTicks;
    }
    cActiveAnim::TimeAdjustment(deltaTicks);
}

void cActiveAnimIK::InitChannelNetwork() {
    if (ChoreoRequest() != nullptr) {
        InitIKChannelNetworkPart1();
    } else {
        InitIKChannelNetworkPart2();
    }
}

void cActiveAnimIK::ShutdownChannelNetwork(bool dropEmptiedOutlets) {
    // With the channels gone the split goes back to zero. The translation and twist loops then
    // cover no channels, and the rotation loop covers whatever is added, until
    // SetIndexIKRotationUberChannel is called again.
    mIndexIKRotationUberChannel = 0;
    cActiveAnim::ShutdownChannelNetwork(dropEmptiedOutlets);
}

void cActiveAnimIK::SetIKChain(cIIKChain* chain) {
    if (chain != mIKChain) {
        mIKChain = chain;
    }
}

void cActiveAnimIK::SetTranslationChannelOutlet(cIChannelUberOutlet* outlet) {
    if (outlet != mTranslationOutlet) {
        mTranslationOutlet = outlet;
        // The typed pointer has to change together with the holder, since it borrows the holder's
        // reference. It becomes null when the outlet is null or is not of the XYZ kind, and the
        // solution is then refused.
        mTranslationOutletXYZ = Typed<cIChannelUberOutletXYZ>(outlet);
    }
    // Runs even when the outlet is the same, so calling the setter again hands the current list to
    // bone channels that were added since.
    UpdateTranslationBaseWeightListInStage2();
}

void cActiveAnimIK::SetRotationChannelOutlet(cIChannelUberOutlet* outlet) {
    if (outlet != mRotationOutlet) {
        mRotationOutlet = outlet;
        // An outlet that is not of the quaternion kind leaves this null, which makes
        // ComputeIKRotationSolution return false.
        mRotationOutletQ = Typed<cIChannelUberOutletQ>(outlet);
    }
    UpdateRotationBaseWeightListInStage2();
}

void cActiveAnimIK::SetTwistVectorChannelOutlet(cIChannelUberOutlet* outlet) {
    if (outlet != mTwistVectorOutlet) {
        mTwistVectorOutlet = outlet;
        mTwistVectorOutletXYZ = Typed<cIChannelUberOutletXYZ>(outlet);
    }
    // The twist vector's weights go into the second stage 1 list, so they sit beside the
    // translation weights in the first without replacing them.
    UpdateTwistVectorBaseWeightListInStage2();
}

void cActiveAnimIK::ResetCurrentIKSolutionTicks() {
    // Only the ticks are reset. The solved flags and the last target values stay until the next
    // query for a real tick computes them again.
    mCurrentTranslationTicks = kUnsetTicks;
    mCurrentRotationTicks = kUnsetTicks;
}

bool cActiveAnimIK::HasCharacterNode() const {
    const cIChoreoHandler* handler = ChoreoHandler();
    const cIChoreoQueue* queue = handler != nullptr ? handler->ChoreoQueue() : nullptr;
    return queue != nullptr && queue->ExtensionOwner() != nullptr;
}

bool cActiveAnimIK::ComputeIKTranslationSolution(int32_t ticks) {
    // Several bone channels can ask during the same tick, and only the first does the work. A
    // failed result is cached too, so false is also returned without another try until the tick
    // changes or is reset.
    if (ticks == mCurrentTranslationTicks) {
        return mTranslationSolved;
    }
    // The tick and the false result are stored before any work. Each early return below thus
    // leaves a valid cached "not solved", and a query for the same tick made from inside the
    // strategy returns false instead of recursing.
    mCurrentTranslationTicks = ticks;
    mTranslationSolved = false;
    cIIKStrategy* strategy = mIKChain != nullptr ? mIKChain->IKStrategy() : nullptr;
    if (!HasCharacterNode() || strategy == nullptr || mTranslationOutletXYZ == nullptr ||
        mTwistVectorOutletXYZ == nullptr || mBeginBone == nullptr || mEndBone == nullptr) {
        return false;
    }
    // Both outlets are read before either result is tested, so a failed target read does not skip
    // the twist vector.
    const bool target = mTranslationOutletXYZ->ChannelData(ticks, &mTranslationTarget);
    const bool twist = mTwistVectorOutletXYZ->ChannelData(ticks, &mTwistVector);
    // Data alone is not enough: without base weight on both outlets there is no base target to
    // solve for, and the result stays false.
    if (target && twist && mTranslationOutlet->TotalBaseWeight() > 0.0f &&
        mTwistVectorOutlet->TotalBaseWeight() > 0.0f) {
        mTranslationSolved = strategy->ComputeIKTranslationSolution(this, mTranslationTarget.Elements(),
                                                                    mTwistVector.Elements());
    }
    return mTranslationSolved;
}

bool cActiveAnimIK::ComputeIKRotationSolution(int32_t ticks) {
    if (ticks == mCurrentRotationTicks) {
        return mRotationSolved;
    }
    // Rotation has its own tick and flag, so a solved translation does not count as a solved
    // rotation for the same tick, and either may be asked for first.
    mCurrentRotationTicks = ticks;
    mRotationSolved = false;
    cIIKStrategy* strategy = mIKChain != nullptr ? mIKChain->IKStrategy() : nullptr;
    if (!HasCharacterNode() || strategy == nullptr || mRotationOutletQ == nullptr || mBeginBone == nullptr ||
        mEndBone == nullptr) {
        return false;
    }
    // The weight is tested only after the data was read, and the strategy runs only when both
    // succeed. Unlike translation, rotation needs no twist vector.
    if (mRotationOutletQ->ChannelData(ticks, &mRotationTarget) && mRotationOutlet->TotalBaseWeight() > 0.0f) {
        mRotationSolved = strategy->ComputeIKRotationSolution(this, mRotationTarget.Elements());
    }
    return mRotationSolved;
}

void cActiveAnimIK::UpdateTranslationBaseWeightListInStage2() {
    // Without an outlet the list is null, and that null is still handed on so that the bone
    // outlets don't keep the list of an outlet that was replaced.
    const float* list = mTranslationOutlet != nullptr ? mTranslationOutlet->BaseWeightList() : nullptr;
    // Channels below the split index belong to the translation side. With a split of 2 and 3
    // channels, channels 0 and 1 get the list here and channel 2 gets the rotation list. The count
    // is checked as well, in case the index is larger than the number of channels.
    for (uint32_t i = 0; i < NumUberChannels() && i < mIndexIKRotationUberChannel; ++i) {
        cChannelUber* channel = UberChannel(i);
        if (channel != nullptr && channel->mOutlet != nullptr) {
            channel->mOutlet->SetStage1BaseWeightList1(list);
        }
    }
}

void cActiveAnimIK::UpdateTwistVectorBaseWeightListInStage2() {
    const float* list = mTwistVectorOutlet != nullptr ? mTwistVectorOutlet->BaseWeightList() : nullptr;
    // Covers the same channels as the translation list, because the translation solution uses the
    // target and the twist vector together.
    for (uint32_t i = 0; i < NumUberChannels() && i < mIndexIKRotationUberChannel; ++i) {
        cChannelUber* channel = UberChannel(i);
        if (channel != nullptr && channel->mOutlet != nullptr) {
            channel->mOutlet->SetStage1BaseWeightList2(list);
        }
    }
}

void cActiveAnimIK::UpdateRotationBaseWeightListInStage2() {
    const float* list = mRotationOutlet != nullptr ? mRotationOutlet->BaseWeightList() : nullptr;
    // The rotation side starts at the split index and runs to the last channel, so with a split of
    // zero it covers them all.
    for (uint32_t i = mIndexIKRotationUberChannel; i < NumUberChannels(); ++i) {
        cChannelUber* channel = UberChannel(i);
        // Outlets that hold the channel as a delta are passed over, since the list is meant for
        // base channels. InitIKChannelNetworkPart2 adds such delta channels for the spine chain.
        if (channel != nullptr && channel->mOutlet != nullptr &&
            channel->mOutlet->IndexOfBaseChannel(channel) != -1) {
            channel->mOutlet->SetStage1BaseWeightList1(list);
        }
    }
}

void cActiveAnimIK::InitIKChannelNetworkPart1() {
    cIChoreoRequest* request = ChoreoRequest();
    cIChoreoHandler* handler = ChoreoHandler();
    cIAnimResource* resource = request != nullptr ? request->AnimResource() : nullptr;
    if (resource == nullptr || resource->NumAnimTargets() == 0 || handler == nullptr) {
        return;
    }
    cKJAutoRefCount<cIChoreoRequestAnim> anim = Ask<cIChoreoRequestAnim>(request, cIChoreoRequestAnim::kIID);
    if (anim == nullptr) {
        return;
    }
    const bool mirrored = anim->IsMirrored();
    for (uint32_t t = 0; t < resource->NumAnimTargets(); ++t) {
        cIAnimTarget* target = resource->AnimTarget(t);
        if (target == nullptr || !target->IsSkeletalAnimType()) {
            continue;
        }
        for (uint32_t c = 0; c < target->NumIKChains(); ++c) {
            cIIKChain* chain = target->IKChain(c);
            if (chain == nullptr) {
                continue;
            }
            // The key names the chain that is really driven on the character. If chain A has
            // mirror B, a mirrored request looks for B and so shares one animation with an
            // unmirrored request that drives B.
            const uint32_t key = mirrored ? chain->NameMirrorHashID() : chain->NameHashID();
            cKJAutoRefCount<cIActiveAnimIK> shared;
            for (uint32_t i = 0; i < handler->NumActiveAnims() && shared == nullptr; ++i) {
                cIActiveAnim* other = handler->ActiveAnim(i);
                // Animations with a request are feeders like this one, so only those without a
                // request can be the shared side.
                if (other == nullptr || other->ChoreoRequest() != nullptr) {
                    continue;
                }
                cKJAutoRefCount<cIActiveAnimIK> ik = Ask<cIActiveAnimIK>(other, cIActiveAnimIK::kIID);
                // A match also needs at least one uber channel. A shared animation without any has
                // no bone side to drive, so it is passed over.
                if (ik != nullptr && ik->IKChain() != nullptr && ik->IKChain()->NameHashID() == key &&
                    ik->NumUberChannels() > 0) {
                    shared = ik;
                }
            }
            if (shared == nullptr) {
                shared = Make<cIActiveAnimIK>(kCLSID, cIActiveAnimIK::kIID);
                cKJAutoRefCount<cIIKChain> copy = Make<cIIKChain>(cIIKChain::kCLSID, cIIKChain::kIID);
                if (shared == nullptr || copy == nullptr) {
                    continue;
                }
                // The copy belongs to no animation target, because the shared animation serves
                // requests from different resources. Only the strategy and the hashes are taken
                // over.
                copy->SetAnimTarget(nullptr);
                copy->SetIKStrategy(chain->IKStrategy());
                if (mirrored) {
                    // Every name and bone hash is swapped with its mirror. For chain A with mirror
                    // B the copy is named B with mirror A, which is the name the search above
                    // compares with its key.
                    copy->SetNameHashID(chain->NameMirrorHashID());
                    copy->SetNameMirrorHashID(chain->NameHashID());
                    copy->SetBeginBoneHashID(chain->BeginBoneMirrorHashID());
                    copy->SetBeginBoneMirrorHashID(chain->BeginBoneHashID());
                    copy->SetEndBoneHashID(chain->EndBoneMirrorHashID());
                    copy->SetEndBoneMirrorHashID(chain->EndBoneHashID());
                } else {
                    copy->SetNameHashID(chain->NameHashID());
                    copy->SetNameMirrorHashID(chain->NameMirrorHashID());
                    copy->SetBeginBoneHashID(chain->BeginBoneHashID());
                    copy->SetBeginBoneMirrorHashID(chain->BeginBoneMirrorHashID());
                    copy->SetEndBoneHashID(chain->EndBoneHashID());
                    copy->SetEndBoneMirrorHashID(chain->EndBoneMirrorHashID());
                }
                if (chain->NameHashID() == kHeadChainHashID) {
                    cKJAutoRefCount<cIIKTarget> head = Make<cIIKTarget>(cIIKTarget::kCLSID, cIIKTarget::kIID);
                    if (head != nullptr) {
                        head->SetTargetType(cIIKTarget::kNone);
                        head->SetTranslationName("head_ikctr");
                        copy->AddIKTarget(head);
                    }
                    copy->SetTwistVectorName("head_ikpole");
                }
                // The chain is set before the handler receives the animation, because
                // InitIKChannelNetworkPart2 builds nothing without one.
                shared->SetIKChain(copy);
                handler->AddActiveAnim(shared, nullptr);
            }
            // Counted once for each chain connected, for a found animation as well as a new one.
            shared->SetNumAssociatedChoreoRequests(shared->NumAssociatedChoreoRequests() + 1);
            AddAssociatedActiveAnim(shared);
            InitChannelNetworkToIKChain(anim, target, chain, shared);
        }
    }
}

void cActiveAnimIK::InitChannelNetworkToIKChain(cIChoreoRequestAnim* request, cIAnimTarget* target,
                                                cIIKChain* chain, cIActiveAnimIK* shared) {
    if (request == nullptr || target == nullptr || chain == nullptr || shared == nullptr) {
        return;
    }
    const bool mirrored = request->IsMirrored();
    cIAnimResource* resource = target->AnimResource();
    // The request's and the resource's heading offsets add up, for example 0.5 and 0.25 to 0.75.
    // The sum is only tested against zero below, to decide whether a channel needs a heading axis.
    const float heading = request->HeadingOffset() + (resource != nullptr ? resource->HeadingOffset() : 0.0f);
    cISharedChannel* weight = chain->IKWeightHashID() != 0
                                  ? ChannelByHash(target, chain->IKWeightHashID(), kIKWeightGUID)
                                  : nullptr;
    cIChoreoHandler* handler = ChoreoHandler();
    cIChoreoQueue* queue = handler != nullptr ? handler->ChoreoQueue() : nullptr;
    const cKJAutoRefCount<nVXSceneGraph::cITransformNode> owner = OwnerNode(queue);

    const uint32_t twistBoneHash =
        mirrored ? chain->TwistVectorMirrorBoneHashID() : chain->TwistVectorBoneHashID();
    nVXSceneGraph::cITransformNode* twistBone = nullptr;
    nVXSceneGraph::cIBoneDataExtension* twistBoneData = nullptr;
    if (twistBoneHash != 0) {
        twistBone = queue != nullptr ? queue->BoneByHashID(twistBoneHash, &twistBoneData) : nullptr;
        // A chain that names a twist bone the character lacks is left out as a whole, before any
        // of its channels is made. A hash of zero is different: it means the twist vector has no
        // anchor bone, and the work goes on.
        if (twistBone == nullptr) {
            return;
        }
    }

    enum tComponent { kRotation, kTranslation, kTwist };
    // The twist vector belongs to the chain, not to a target, so it must be fed only once. The
    // flag is set when its channel is complete, so a failed attempt is repeated with the next
    // target.
    bool twistBuilt = false;
    for (uint32_t k = 0; k < chain->NumIKTargets(); ++k) {
        const cIIKTarget* ikTarget = chain->IKTarget(k);
        uint32_t boneHash = 0;
        nVXSceneGraph::cITransformNode* targetNode = nullptr;
        nVXSceneGraph::cIBoneDataExtension* targetBoneData = nullptr;
        // A target whose bone can't be resolved is skipped. The lookup can also succeed without a
        // node, and such a target is handled below as one with no anchor bone.
        if (ikTarget == nullptr || !nKJSceneDBAnim::FindIKTargetBone(owner, request, ikTarget, &boneHash,
                                                                     &targetNode, &targetBoneData)) {
            continue;
        }
        cISharedChannel* contact = ikTarget->ContactHashID() != 0
                                       ? ChannelByHash(target, ikTarget->ContactHashID(), kIKContactGUID)
                                       : nullptr;
        const bool objectTarget = boneHash == nKJSceneDBAnim::kObjectIKTargetBoneHashID;
        for (tComponent component : {kRotation, kTranslation, kTwist}) {
            uint32_t hash = 0;
            uint32_t secondHash = 0;
            uint32_t guid = kBoneTranslationGUID;
            nVXSceneGraph::cITransformNode* node = targetNode;
            nVXSceneGraph::cIBoneDataExtension* boneData = targetBoneData;
            bool object = objectTarget;
            if (component == kRotation) {
                hash = ikTarget->RotationHashID();
                secondHash = ikTarget->RotationHashID2();
                guid = kBoneOrientationGUID;
            } else if (component == kTranslation) {
                hash = ikTarget->TranslationHashID();
            } else {
                // Once the twist is built its hash reads as zero, which skips the component for
                // the remaining targets.
                hash = twistBuilt ? 0u : chain->TwistVectorHashID();
                node = twistBone;
                boneData = twistBoneData;
                object = false;
            }
            if (hash == 0) {
                continue;
            }
            cIChannelUberOutlet* outlet = component == kRotation      ? shared->RotationChannelOutlet()
                                          : component == kTranslation ? shared->TranslationChannelOutlet()
                                                                      : shared->TwistVectorChannelOutlet();
            // The first request that needs an input outlet creates it, and later requests blend
            // into the same one. The shared animation's holder keeps it alive after the local one
            // goes out of scope.
            if (outlet == nullptr) {
                cKJAutoRefCount<cIChannelUberOutlet> made;
                if (component == kRotation) {
                    cKJAutoRefCount<cIChannelUberOutletQ> q =
                        Make<cIChannelUberOutletQ>(cChannelUberOutletQ::kCLSID, cIChannelUberOutletQ::kIID);
                    made = static_cast<cIChannelUberOutlet*>(q.operator->());
                } else {
                    cKJAutoRefCount<cIChannelUberOutletXYZ> xyz = Make<cIChannelUberOutletXYZ>(
                        cChannelUberOutletXYZ::kCLSID, cIChannelUberOutletXYZ::kIID);
                    made = static_cast<cIChannelUberOutlet*>(xyz.operator->());
                }
                if (made == nullptr) {
                    continue;
                }
                if (component == kRotation) {
                    shared->SetRotationChannelOutlet(made);
                } else if (component == kTranslation) {
                    shared->SetTranslationChannelOutlet(made);
                } else {
                    shared->SetTwistVectorChannelOutlet(made);
                }
                outlet = made;
            }
            cISharedChannel* channel = ChannelByHash(target, hash, guid);
            if (channel == nullptr) {
                continue;
            }
            cKJAutoRefCount<cChannelUber> uber;
            if (component == kRotation) {
                uber = Make<cChannelUber>(cChannelUberQ::kCLSID, cChannelUber::kIID);
            } else {
                uber = Make<cChannelUber>(cChannelUberXYZ::kCLSID, cChannelUber::kIID);
            }
            if (uber == nullptr) {
                continue;
            }
            uber->mInputType = kInputChannelSharedDual;
            // The uber channel joins this animation's own list, though it feeds an outlet of the
            // shared one. The request thus keeps its own inputs while the blending happens in one
            // place.
            AddUberChannel(uber);
            // Base data competes for the pose by priority, while delta data is added on top, so
            // the two go into different lists of the outlet.
            const bool base = channel->IsBaseDataReturned();
            if (base) {
                outlet->AddBaseChannel(uber, request->Priority(), kInputChannelSharedDual);
            } else {
                outlet->AddDeltaChannel(uber, request->Priority());
            }
            uber->mSharedChannel = channel;
            // Only rotation sets a second hash, so translation and twist channels have no
            // secondary channel.
            if (secondHash != 0) {
                uber->mSecondaryChannel = ChannelByHash(target, secondHash, guid);
            }
            // A channel without an anchor bone is not carried along by any bone, so it has to take
            // part in the heading change itself.
            if (node == nullptr && (heading != 0.0f || request->ChoreoRequestLoco() != nullptr)) {
                uber->mHeadingOffsetAxis = 2;
            }
            uber->mWeightChannel1 = weight;
            uber->mSplitWeight = true;
            if (component == kTwist) {
                twistBuilt = true;
            } else {
                // Contact belongs to a single target, so the twist vector, which serves the whole
                // chain, is weighted by the chain's IK weight alone.
                uber->mWeightChannel2 = contact;
            }
            // Stretching applies to base positions without an anchor bone. Rotations have no
            // length to stretch, and anchored positions follow their bone. The pre-stretch factor
            // is 1 when there is no resource, which leaves the value unscaled.
            if (target->AnimType() == kStretchAnimType && component != kRotation && node == nullptr && base) {
                uber->mChoreoQueue = queue;
                uber->mStretchAxis = 2;
                uber->mSecondStretchAxis = 1;
                uber->mBoneStretchFactor = 1.0f;
                uber->mRootStretchDisplacement = -1.0f;
                uber->mPreStretchFactor = resource != nullptr ? resource->PreStretchFactor() : 1.0f;
            }
            if (mirrored) {
                uber->mMirror = true;
                // The mirror axis comes from the anchor bone's data, and axis 0 is used when there
                // is no bone or no data for it.
                uber->mMirrorAxis = node != nullptr && boneData != nullptr ? boneData->MirrorAxis() : 0;
            }
            if (node != nullptr) {
                uber->mAnchorNode = node;
                uber->mFrameNode = owner.operator->();
                if (object) {
                    uber->mOffsetTransform = request->OffsetTransform(0);
                }
            }
            // Anchored channels already move with their bone. Those without an anchor, and those
            // aimed at an object, need the root movement applied, and only base data carries a
            // position for it to act on.
            if ((node == nullptr || object) && base) {
                uber->mApplyRootDelta = true;
                uber->mRootDeltaFromTranslation = true;
                uber->mChoreoRequestLoco = request->ChoreoRequestLoco();
            }
        }
    }
}

void cActiveAnimIK::InitIKChannelNetworkPart2() {
    cIChoreoHandler* handler = ChoreoHandler();
    cIChoreoQueue* queue = handler != nullptr ? handler->ChoreoQueue() : nullptr;
    const cKJAutoRefCount<nVXSceneGraph::cITransformNode> owner = OwnerNode(queue);
    // The owner is empty whenever the queue is null, so this test also covers the uses of the
    // queue below.
    if (owner == nullptr || mIKChain == nullptr) {
        return;
    }
    const uint32_t beginHash = mIKChain->BeginBoneHashID();
    nVXSceneGraph::cITransformNode* begin = queue->BoneByHashID(beginHash);
    nVXSceneGraph::cITransformNode* end =
        begin != nullptr ? queue->BoneByHashID(mIKChain->EndBoneHashID()) : nullptr;
    if (begin == nullptr || end == nullptr) {
        return;
    }
    // Both bones are stored only after both were found. The Compute methods return false while
    // either is missing.
    mBeginBone = begin;
    mEndBone = end;

    // Walks from the end bone through its parents and includes both ends. The begin bone must be
    // an ancestor of the end bone, since otherwise the walk stops only at the root.
    for (nVXSceneGraph::cICompositionTreeNode* at = end; at != nullptr; at = at->Parent()) {
        const cKJAutoRefCount<nVXSceneGraph::cITransformNode> node =
            Ask<nVXSceneGraph::cITransformNode>(at, nVXSceneGraph::cITransformNode::kIID);
        // Nodes without a tag are passed over and get no channel, but the walk goes on through
        // them.
        if (node != nullptr && nKJSceneGraph::Tag(node) != nullptr) {
            // An outlet this queue already has on the bone is used again, so that the IK channel
            // is blended with the bone's other rotation channels.
            cKJAutoRefCount<cIChannelUberOutlet> outlet = QueueRotationOutlet(node, queue);
            if (outlet == nullptr) {
                cKJAutoRefCount<cIChannelUberOutletQ> made =
                    Make<cIChannelUberOutletQ>(cChannelUberOutletQ::kCLSID, cIChannelUberOutletQ::kIID);
                if (made == nullptr) {
                    return;
                }
                made->SetUpdateOrder(node, owner);
                if (beginHash == kHeadBeginHashID) {
                    made->SetApplyDeltaDataToIK(true);
                }
                outlet = static_cast<cIChannelUberOutlet*>(made.operator->());
                queue->AddChannelOutlet(outlet);
                node->AddExtension(outlet->AsIExtension());
            }
            // Reused outlets are added too, since each bone with an IK channel depends on inputs
            // that must be evaluated first.
            queue->AddToSecondPass(outlet);
            cKJAutoRefCount<cChannelUber> uber =
                Make<cChannelUber>(cChannelUberQ::kCLSID, cChannelUber::kIID);
            if (uber == nullptr) {
                return;
            }
            uber->mInputType = kInputChannelIK;
            // The walk runs from end to begin, so adding at the head leaves the list in begin to
            // end order. For bones begin, middle, end, the channels are 0, 1 and 2.
            AddUberChannelToHead(uber);
            // As a delta the spine's IK is added to the pose instead of replacing it, and
            // UpdateRotationBaseWeightListInStage2 then gives it no weight list.
            if (beginHash == kSpineBeginHashID) {
                outlet->AddDeltaChannel(uber, kIKPriority);
            } else {
                outlet->AddBaseChannel(uber, kIKPriority, kInputChannelIK);
            }
            uber->AscChannelUberQ()->mIKBone = node.operator->();
        }
        // Tested after the bone was handled, so the begin bone gets its channel too.
        if (at == static_cast<nVXSceneGraph::cICompositionTreeNode*>(begin)) {
            break;
        }
    }
    // This comes last because the strategy labels the channels of this animation, and all of them
    // must be in place by then.
    if (cIIKStrategy* strategy = mIKChain->IKStrategy()) {
        strategy->SetUberChannelIKTypes(this);
    }
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimIK() {
    // The cast picks the cIActiveAnimIK side as the way to cIVXUnknown, the same side that
    // QueryInterface returns for that interface.
    return static_cast<nVXSceneDBAnim::cIActiveAnimIK*>(new nVXSceneDBAnim::cActiveAnimIK());
}

uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimIKCLSID() {
    return nVXSceneDBAnim::cActiveAnimIK::kCLSID;
}
