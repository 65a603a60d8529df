/*
 * Holds the state that a running animation shares with its handler and request, and takes its
 * channel network apart at the end. Uber channels are held by counted reference and point back
 * here through SetActiveAnim, so adding, removing and shutting down keep both directions in step.
 * Shutdown detaches the channels from their outlets first, then passes on to associated animations
 * whose request count runs out. The event key methods forward to one list object made in the
 * constructor and do without it when it is null.
 */
#include "anim/runtime/VXActiveAnimBase.h"

#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutlet.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXEventKey.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"

namespace nVXSceneDBAnim {

namespace {

constexpr uint32_t kEventKeyListCLSID = 0x9B427BF9;

} // namespace

cActiveAnim::cActiveAnim() {
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(kEventKeyListCLSID, cIEventKeyList::kIID, mEventKeyList.AsPPVoidParam());
    }
}

cActiveAnim::~cActiveAnim() {
    // This must come first, while both lists are intact. The non-virtual helper is used because a
    // subclass's override can no longer run here. Passing false leaves emptied outlets in their
    // queue and on their owner node.
    ShutdownChannelNetworkBase(false);
    mChoreoHandler = nullptr;
    mChoreoRequest = nullptr;
    if (mEventKeyList != nullptr) {
        // Emptied before the reference goes, so that a list still held elsewhere keeps none of
        // these keys.
        mEventKeyList->RemoveAllEventKeys();
    }
    mEventKeyList = nullptr;
    mAssociatedActiveAnims.clear();
    mUberChannels.clear();
}

bool cActiveAnim::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIActiveAnim::kIID)) {
        return false;
    }
    *out = static_cast<cIActiveAnim*>(this);
    AddRef();
    return true;
}

uint32_t cActiveAnim::Release() {
    // The count starts at 0, so whoever creates the object must call AddRef before any Release.
    if (--mCount == 0) {
        delete this;
        // The member is gone after the delete, so a literal is returned.
        return 0;
    }
    return mCount;
}

void cActiveAnim::TimeAdjustment(int32_t) {}

cChannelUber* cActiveAnim::UberChannel(uint32_t index) {
    // The plain pointer carries no added reference; an index past the end gives null.
    return index < mUberChannels.size() ? mUberChannels[index].operator->() : nullptr;
}

const cChannelUber* cActiveAnim::UberChannel(uint32_t index) const {
    return index < mUberChannels.size() ? mUberChannels[index].operator->() : nullptr;
}

void cActiveAnim::AddUberChannel(cChannelUber* channel) {
    // A null channel still takes a slot and counts in NumUberChannels, hence the null tests
    // elsewhere.
    mUberChannels.emplace_back(channel);
    if (channel != nullptr) {
        channel->SetActiveAnim(this);
    }
}

void cActiveAnim::AddUberChannelToHead(cChannelUber* channel) {
    // Existing channels move up by one, so an index read earlier is stale.
    mUberChannels.emplace(mUberChannels.begin(), channel);
    if (channel != nullptr) {
        channel->SetActiveAnim(this);
    }
}

void cActiveAnim::RemoveUberChannel(uint32_t index) {
    if (index >= mUberChannels.size()) {
        return;
    }
    // The back pointer is cleared before the erase, which may drop the last reference to the
    // channel.
    if (mUberChannels[index] != nullptr) {
        mUberChannels[index]->SetActiveAnim(nullptr);
    }
    mUberChannels.erase(mUberChannels.begin() + index);
}

int32_t cActiveAnim::IndexOfUberChannel(const cChannelUber* channel) const {
    for (std::size_t i = 0; i < mUberChannels.size(); ++i) {
        if (mUberChannels[i] == channel) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t cActiveAnim::NumAssociatedChoreoRequests() const {
    // A directly set request counts as exactly 1 and hides the stored number.
    return mChoreoRequest != nullptr ? 1u : mNumAssociatedChoreoRequests;
}

void cActiveAnim::ShutdownChannelNetwork(bool dropEmptiedOutlets) {
    ShutdownChannelNetworkBase(dropEmptiedOutlets);
}

void cActiveAnim::ShutdownChannelNetworkBase(bool dropEmptiedOutlets) {
    // Every uber channel, first to last, leaves its function and its outlet. The list is taken
    // out whole rather than erased from the front one by one, which would shift (and so count up and
    // down) every later holder on each removal.
    while (!mUberChannels.empty()) {
        std::vector<cKJAutoRefCount<cChannelUber>> channels;
        channels.swap(mUberChannels);
        for (cChannelUber* channel : channels) {
            if (channel == nullptr) {
                continue;
            }
            LeaveOutlet(channel, dropEmptiedOutlets);
            channel->SetActiveAnim(nullptr);
        }
    }
    // Associated running animations that served only this one are shut down too.
    std::vector<cKJAutoRefCount<cIActiveAnim>> associated;
    // Swapping the list out first means a nested shutdown that comes back here finds nothing to
    // repeat.
    associated.swap(mAssociatedActiveAnims);
    for (cIActiveAnim* animation : associated) {
        if (animation == nullptr) {
            continue;
        }
        const uint32_t n = animation->NumAssociatedChoreoRequests();
        animation->SetNumAssociatedChoreoRequests(n - 1);
        // The test uses the count from before the decrement: with 2 the animation keeps running at
        // 1, with 1 it is shut down.
        if (n <= 1) {
            animation->ShutdownChannelNetwork(dropEmptiedOutlets);
        }
    }
    associated.clear();
}

void cActiveAnim::LeaveOutlet(cChannelUber* channel, bool dropEmptiedOutlets) {
    if (channel->mChannelFunction != nullptr) {
        channel->mChannelFunction->Shutdown();
    }
    // This reference keeps the outlet alive while the queue and the owner node let go of it below.
    cKJAutoRefCount<cIChannelUberOutlet> outlet = channel->mOutlet;
    if (outlet != nullptr) {
        if (channel->mIsBase) {
            const int32_t index = outlet->IndexOfBaseChannel(channel);
            if (index != -1) {
                outlet->RemoveBaseChannel(static_cast<uint32_t>(index));
            }
        } else {
            const int32_t index = outlet->IndexOfDeltaChannel(channel);
            if (index != -1) {
                outlet->RemoveDeltaChannel(static_cast<uint32_t>(index));
            }
        }
        // An IK channel's weight lists and second-pass entry are cleared even if the outlet still
        // has other channels.
        if (channel->mInputType == kInputChannelIK) {
            outlet->SetStage1BaseWeightList1(nullptr);
            outlet->SetStage1BaseWeightList2(nullptr);
            if (cIChoreoQueue* queue = outlet->ChoreoQueue()) {
                queue->RemoveFromSecondPass(outlet);
            }
        }
        // Tested after the removal above, so the counts no longer include this channel. An emptied
        // outlet must leave both the queue and the node it extends.
        if (dropEmptiedOutlets && outlet->NumBaseChannels() == 0 && outlet->NumDeltaChannels() == 0) {
            if (cIChoreoQueue* queue = outlet->ChoreoQueue()) {
                const int32_t index = queue->IndexOfChannelOutlet(outlet);
                if (index != -1) {
                    queue->RemoveChannelOutlet(static_cast<uint32_t>(index));
                }
            }
            nVXSceneGraph::cIExtension* extension = outlet->AsIExtension();
            if (extension != nullptr) {
                if (nVXSceneGraph::cIObjectGraphNode* owner = extension->ExtensionOwner()) {
                    owner->RemoveExtension(extension);
                }
            }
        }
    }
}

void cActiveAnim::AddAssociatedActiveAnim(cIActiveAnim* animation) {
    // Adding does not raise the animation's request count, yet shutdown lowers it once per entry,
    // so the caller sets the count.
    mAssociatedActiveAnims.emplace_back(animation);
}

void cActiveAnim::AddEventKey(cIEventKey* key) {
    if (mEventKeyList != nullptr) {
        mEventKeyList->AddEventKey(key);
    }
}

void cActiveAnim::RemoveEventKey(uint32_t index) {
    if (mEventKeyList != nullptr && index < mEventKeyList->NumEventKeys()) {
        mEventKeyList->RemoveEventKey(index);
    }
}

void cActiveAnim::RemoveTailEventKeys(uint32_t index) {
    if (mEventKeyList != nullptr) {
        mEventKeyList->RemoveTailEventKeys(index);
    }
}

void cActiveAnim::RemoveAllEventKeys() {
    if (mEventKeyList != nullptr) {
        mEventKeyList->RemoveAllEventKeys();
    }
}

cIEventKeyList* cActiveAnim::EventKeyList() const {
    return mEventKeyList;
}

cIEventKey* cActiveAnim::EventKey(uint32_t index) const {
    return mEventKeyList != nullptr && index < mEventKeyList->NumEventKeys() ? mEventKeyList->EventKey(index)
                                                                             : nullptr;
}

int32_t cActiveAnim::IndexOfEventKey(const cIEventKey* key, uint32_t start) const {
    return mEventKeyList != nullptr ? mEventKeyList->IndexOfEventKey(key, start) : -1;
}

uint32_t cActiveAnim::NumEventKeys() const {
    return mEventKeyList != nullptr ? mEventKeyList->NumEventKeys() : 0;
}

} // namespace nVXSceneDBAnim
