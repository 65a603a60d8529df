/*
 * Owns a scene's choreo queues and updates them each frame in two passes, with the tick count read
 * from an attached timer. The queue list holds references, while the pass lists and removal lists
 * hold plain pointers into it. Removals are therefore collected and carried out by
 * ProcessRemovalLists, at the end of AnimUpdate and during Shutdown, so that lists do not shrink
 * under an update loop. Passes are numbered 0 and 1; a higher number is ignored or gives an empty
 * answer.
 */
#include "anim/runtime/VXAnimManager.h"

#include <algorithm>

#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXAnimTimer.h"
#include "resdb/VXPersistSerializable.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

// Returns -1 when the queue is not there, which the two helpers below use to keep lists free of
// duplicates and to make erasing a missing queue harmless.
int32_t IndexIn(const std::vector<cIChoreoQueue*>& list, const cIChoreoQueue* queue) {
    const auto found = std::find(list.begin(), list.end(), queue);
    return found == list.end() ? -1 : static_cast<int32_t>(found - list.begin());
}

void AppendUnlessThere(std::vector<cIChoreoQueue*>& list, cIChoreoQueue* queue) {
    if (IndexIn(list, queue) == -1) {
        list.push_back(queue);
    }
}

void EraseIfThere(std::vector<cIChoreoQueue*>& list, const cIChoreoQueue* queue) {
    const int32_t at = IndexIn(list, queue);
    if (at != -1) {
        list.erase(list.begin() + at);
    }
}

} // namespace

// The lists of plain pointers are emptied first, so none of them outlives the references in
// mQueues.
cAnimManager::~cAnimManager() {
    mRemovalList.clear();
    for (auto& pass : mPasses) {
        pass.clear();
    }
    for (auto& list : mPassRemovalLists) {
        list.clear();
    }
    // The queues keep a plain pointer back: clear it before their reference goes.
    for (cIChoreoQueue* queue : mQueues) {
        // A queue that has meanwhile been given to another manager keeps that manager.
        if (queue != nullptr && queue->AnimManager() == this) {
            queue->SetAnimManager(nullptr);
        }
    }
    mQueues.clear();
    if (mTimer != nullptr) {
        const int32_t at = mTimer->IndexOfAnimManager(this);
        if (at != -1) {
            mTimer->RemoveAnimManager(at);
        }
    }
    mTimer = nullptr;
}

bool cAnimManager::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIAnimManagerFull::kIID) {
        *out = static_cast<cIAnimManagerFull*>(this);
        AddRef();
        return true;
    }
    return cExtension::QueryInterface(iid, out);
}

bool cAnimManager::Supports(uint32_t iid) const {
    return iid == cIAnimManagerFull::kIID || cExtension::Supports(iid);
}

bool cAnimManager::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    cExtension::ReadFrom(reader);
    return true;
}

cVXPersistTypeInfo cAnimManager::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cAnimManager")), kCLSID, kVersion};
}

// The base data is written only if the type info was, in the order in which ReadFrom reads them
// back.
bool cAnimManager::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && cExtension::WriteTo(writer);
}

void cAnimManager::AddChoreoQueueToPass(cIChoreoQueue* queue, uint32_t pass) {
    if (pass > 1) {
        return;
    }
    // Adding a queue cancels its pending removal from the same pass; otherwise the next processing
    // would take it straight out again.
    EraseIfThere(mPassRemovalLists[pass], queue);
    AppendUnlessThere(mPasses[pass], queue);
}

int32_t cAnimManager::IndexOfChoreoQueueInPass(const cIChoreoQueue* queue, uint32_t pass) const {
    return pass > 1 ? -1 : IndexIn(mPasses[pass], queue);
}

// The queue stays in its pass until the lists are processed, and it remains owned by the manager
// afterwards.
void cAnimManager::AddToPassRemovalList(cIChoreoQueue* queue, uint32_t pass) {
    if (pass <= 1) {
        AppendUnlessThere(mPassRemovalLists[pass], queue);
    }
}

cIAnimTimer* cAnimManager::AnimTimer() const {
    return mTimer;
}

void cAnimManager::SetAnimTimer(cIAnimTimerFull* timer) {
    // The manager leaves the old timer before joining the new one, so it is not registered with
    // both. Passing null just detaches it.
    if (mTimer != nullptr) {
        const int32_t at = mTimer->IndexOfAnimManager(this);
        if (at != -1) {
            mTimer->RemoveAnimManager(at);
        }
    }
    mTimer = timer;
    if (timer != nullptr) {
        timer->AddAnimManager(this);
    }
}

void cAnimManager::Shutdown() {
    // Held because removing the extension from its owner at the end may drop the last outside
    // reference while this method is still running.
    cKJAutoRefCount<cIAnimManagerFull> self(this);
    // Pending removals go first; then every queue still owned is put on the list and removed the
    // same way. The loop may walk mQueues by index, since listing a queue does not change mQueues.
    ProcessRemovalLists();
    for (std::size_t i = 0; i < mQueues.size(); ++i) {
        AddToRemovalList(mQueues[i]);
    }
    ProcessRemovalLists();
    SetAnimTimer(nullptr);
    if (nVXSceneGraph::cIObjectGraphNode* owner = ExtensionOwner()) {
        owner->RemoveExtension(this);
    }
}

// Without a timer no queue is updated, but pending removals are still processed.
void cAnimManager::AnimUpdate(bool updateOutlets, bool removeExpired) {
    if (mTimer != nullptr) {
        const int32_t ticks = mTimer->FrameTime();
        // The size is read again on each turn, so a queue appended to pass 0 during the loop is
        // still updated in this call.
        for (std::size_t i = 0; i < mPasses[0].size(); ++i) {
            mPasses[0][i]->AnimUpdate(ticks, 0, updateOutlets, removeExpired, 0);
        }
        // The count is taken after pass 0, so queues that pass 0 added here are included. Those
        // added during pass 1 wait: with 3 present, a fourth at index 3 is first updated next
        // time. The second condition covers a list that has become shorter.
        const std::size_t present = mPasses[1].size();
        for (std::size_t i = 0; i < present && i < mPasses[1].size(); ++i) {
            mPasses[1][i]->AnimUpdate(ticks, 1, updateOutlets, false, 0);
        }
    }
    ProcessRemovalLists();
}

void cAnimManager::TimeAdjustment(int32_t deltaTicks) {
    for (std::size_t i = 0; i < mQueues.size(); ++i) {
        mQueues[i]->TimeAdjustment(deltaTicks);
    }
}

cIChoreoQueue* cAnimManager::ChoreoQueue(uint32_t index) {
    return index < mQueues.size() ? mQueues[index].operator->() : nullptr;
}

const cIChoreoQueue* cAnimManager::ChoreoQueue(uint32_t index) const {
    return index < mQueues.size() ? mQueues[index].operator->() : nullptr;
}

void cAnimManager::AddChoreoQueue(cIChoreoQueue* queue) {
    if (queue == nullptr) {
        return;
    }
    mQueues.emplace_back(queue);
    queue->SetAnimManager(this);
}

// Only marks the queue, at most once. It must not be null, because the processing calls methods on
// it.
void cAnimManager::AddToRemovalList(cIChoreoQueue* queue) {
    AppendUnlessThere(mRemovalList, queue);
}

cIChoreoQueue* cAnimManager::ChoreoQueueInPass(uint32_t index, uint32_t pass) {
    return pass <= 1 && index < mPasses[pass].size() ? mPasses[pass][index] : nullptr;
}

const cIChoreoQueue* cAnimManager::ChoreoQueueInPass(uint32_t index, uint32_t pass) const {
    return pass <= 1 && index < mPasses[pass].size() ? mPasses[pass][index] : nullptr;
}

uint32_t cAnimManager::NumChoreoQueuesInPass(uint32_t pass) const {
    return pass <= 1 ? static_cast<uint32_t>(mPasses[pass].size()) : 0;
}

uint32_t cAnimManager::NumInPassRemovalList(uint32_t pass) const {
    return pass <= 1 ? static_cast<uint32_t>(mPassRemovalLists[pass].size()) : 0;
}

void cAnimManager::ProcessRemovalLists() {
    // Leaving pass 1 affects that pass alone, while leaving pass 0 takes the queue out of both
    // passes.
    for (cIChoreoQueue* queue : mPassRemovalLists[1]) {
        EraseIfThere(mPasses[1], queue);
    }
    mPassRemovalLists[1].clear();
    for (cIChoreoQueue* queue : mPassRemovalLists[0]) {
        EraseIfThere(mPasses[1], queue);
        EraseIfThere(mPasses[0], queue);
    }
    mPassRemovalLists[0].clear();
    // Shutdown may ask for more removals; they wait for the next processing.
    std::vector<cIChoreoQueue*> removals;
    removals.swap(mRemovalList);
    for (cIChoreoQueue* queue : removals) {
        // Shutdown, removal from the owner and the erase from mQueues can each give up a
        // reference; this one keeps the queue alive to the end of the turn.
        cKJAutoRefCount<cIChoreoQueue> held(queue);
        EraseIfThere(mPasses[0], queue);
        EraseIfThere(mPasses[1], queue);
        queue->Shutdown(true);
        if (nVXSceneGraph::cIObjectGraphNode* owner = queue->ExtensionOwner()) {
            owner->RemoveExtension(queue);
        }
        queue->SetAnimManager(nullptr);
        // Erased a second time because the shutdown may have put the queue back into a pass or a
        // pass removal list, where its plain pointer would outlive the queue.
        EraseIfThere(mPasses[0], queue);
        EraseIfThere(mPasses[1], queue);
        EraseIfThere(mPassRemovalLists[0], queue);
        EraseIfThere(mPassRemovalLists[1], queue);
        const int32_t at = IndexOfChoreoQueue(queue);
        if (at != -1) {
            mQueues.erase(mQueues.begin() + at);
        }
    }
}

nVXSceneGraph::cISceneNode* cAnimManager::SceneNode() const {
    nVXSceneGraph::cIObjectGraphNode* owner = const_cast<cAnimManager*>(this)->ExtensionOwner();
    if (owner == nullptr) {
        return nullptr;
    }
    void* found = nullptr;
    if (!owner->QueryInterface(nVXSceneGraph::cISceneNode::kIID, &found) || found == nullptr) {
        return nullptr;
    }
    auto* node = static_cast<nVXSceneGraph::cISceneNode*>(found);
    // Gives back the reference that QueryInterface added, so the caller receives a borrowed
    // pointer and must not release it.
    node->Release();
    return node;
}

int32_t cAnimManager::IndexOfChoreoQueue(const cIChoreoQueue* queue) const {
    for (std::size_t i = 0; i < mQueues.size(); ++i) {
        if (mQueues[i] == queue) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimManager() {
    // Returned as a raw pointer by way of cIAnimManager; no reference is added here.
    return static_cast<nVXSceneDBAnim::cIAnimManager*>(new nVXSceneDBAnim::cAnimManager());
}

uint32_t VXCOM_nVXSceneDBAnim_cAnimManagerCLSID() {
    return nVXSceneDBAnim::cAnimManager::kCLSID;
}
