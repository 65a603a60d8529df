/*
 * Drives the animation of one scene node, reached as the extension owner, by passing each
 * choreography request to a sorted list of handlers and then updating, tick by tick, handlers,
 * requests, channel functions and outlets. The first request enrols the queue with the animation
 * manager for pass 0 and the first second-pass outlet for pass 1; when those lists run empty the
 * queue goes on the manager's removal list. Bones are found through a hash table built over a map
 * of tagged nodes, so InitBoneMap has to run before bones are looked up or the object transform is
 * taken from the skeleton. Morph values sit in a data list and can repose the bones that carry
 * morph data. Callbacks may change the lists while they are walked, so loops go by index and
 * entries are held during most calls.
 */
#include "anim/runtime/VXChoreoQueue.h"

#include <algorithm>
#include <cmath>

#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutlet.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/runtime/KJSceneDBAnimDisplay.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "framework/VXCOM.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "numerics/VXQuaternion.h"
#include "resdb/VXPersistSerializable.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGDataListItem.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"
#include "scenegraph/util/KJSceneGraphQueries.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "scenegraph/util/KJSceneGraphTextOutput.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

using nVXCompGeom::cOrthogonalTransform;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIDataListExtension;
using nVXSceneGraph::cIDataListItem;
using nVXSceneGraph::cITransformNode;

constexpr uint32_t kDataListItemCLSID = 0x6A7B33C3;
// A morph bone carries one base list with its rest rotation and translation, and one delta list
// per morph that names the morph and holds its full-strength offset.
constexpr const char* kMorphBaseList = "IKTargetMorphBase";
constexpr const char* kMorphDeltaList = "IKTargetMorphDelta";
constexpr const char* kMorphName = "IKTargetMorphName";
constexpr const char* kMorphTranslation = "IKTargetMorphBoneTranslation";
constexpr const char* kMorphRotation = "IKTargetMorphBoneRotation";

// Works on a copy, so both operands stay unchanged. The order matters: a local transform stands on
// the left and its parent's on the right.
cOrthogonalTransform Product(const cOrthogonalTransform& a, const cOrthogonalTransform& b) {
    cOrthogonalTransform result(a);
    result *= b;
    return result;
}

cQuaternionf Product(const cQuaternionf& a, const cQuaternionf& b) {
    cQuaternionf result(a);
    result *= b;
    return result;
}

// The scalar part is the last component; SetMorphValue relies on this when it reads q[3].
cQuaternionf Identity() {
    return cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

// The reference that QueryInterface adds is given back at once, so the result lasts only as long
// as someone else holds the object. T must be the very type the object stores for `iid`, because
// the pointer travels as void*.
template <typename T> T* Borrow(cIVXUnknown* object, uint32_t iid) {
    void* found = nullptr;
    if (object == nullptr || !object->QueryInterface(iid, &found) || found == nullptr) {
        return nullptr;
    }
    T* result = static_cast<T*>(found);
    result->Release();
    return result;
}

// Compares addresses, not contents; of duplicates the first index is returned.
template <typename T> int32_t IndexIn(const std::vector<cKJAutoRefCount<T>>& list, const T* item) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == item) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The unsigned index needs only one comparison: a -1 from one of the IndexOf methods turns into a
// huge value and gives null.
template <typename T> T* At(const std::vector<cKJAutoRefCount<T>>& list, uint32_t index) {
    return index < list.size() ? list[index].operator->() : nullptr;
}

// Puts `item` after the last entry whose order is lower or equal (unsigned).
template <typename List, typename Item, typename Order>
void InsertByOrder(List& list, Item item, Order order) {
    // Searches from the back so that equal orders keep the order in which they were added. With
    // orders 1, 2, 2, 4 and a new 2, `at` goes from 4 to 3 and stops, giving 1, 2, 2, 2, 4 with
    // the new entry fourth. A negative order would count as a large unsigned one and sort last.
    const uint32_t key = static_cast<uint32_t>(order(item));
    std::size_t at = list.size();
    while (at > 0 && static_cast<uint32_t>(order(list[at - 1])) > key) {
        --at;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
}

} // namespace

// With the iterator at the end, NextInBoneMap gives null until a walk is begun. The lookup starts
// with a single empty slot, the same state that ClearBoneMap restores.
cChoreoQueue::cChoreoQueue() : mBoneMapIterator(mBoneMap.end()), mLookup(1) {
    for (cVector3f& rotation : mNeutralSpine) {
        rotation = cVector3f(0.0f, 0.0f, 0.0f);
    }
}

cChoreoQueue::~cChoreoQueue() {
    // Nobody is notified, but no held object keeps a pointer to this queue.
    for (cIChoreoRequest* request : mRequests) {
        // The comparison with `this` spares an object that has meanwhile been bound to another
        // queue.
        if (request != nullptr && request->ChoreoQueue() == this) {
            request->SetChoreoQueue(nullptr);
        }
    }
    for (cIChoreoHandler* handler : mHandlers) {
        if (handler != nullptr && handler->ChoreoQueue() == this) {
            handler->SetChoreoQueue(nullptr);
        }
    }
    for (cIChannelUberOutlet* outlet : mOutlets) {
        if (outlet != nullptr && outlet->ChoreoQueue() == this) {
            outlet->SetChoreoQueue(nullptr);
        }
    }
    mSecondPass.clear();
    mOutlets.clear();
    mFunctions.clear();
    mHandlers.clear();
    mRequests.clear();
    mEventHandlers.clear();
    mLookup.clear();
    mBoneMap.clear();
    mMorphBones.clear();
    mRootRotBone = nullptr;
    mRootTransBone = nullptr;
    mMorphValues = nullptr;
}

// Success hands the caller a reference of its own. A null `out` is left to the base class to
// answer.
bool cChoreoQueue::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChoreoQueue::kIID) {
        *out = static_cast<cIChoreoQueue*>(this);
        AddRef();
        return true;
    }
    return cExtension::QueryInterface(iid, out);
}

bool cChoreoQueue::Supports(uint32_t iid) const {
    return iid == cIChoreoQueue::kIID || cExtension::Supports(iid);
}

// Reads nothing and reports success, matching WriteTo: requests, handlers, bones and morph values
// are not part of the stored data.
bool cChoreoQueue::ReadFrom(cIVXPersistReader*) {
    return true;
}

cVXPersistTypeInfo cChoreoQueue::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cChoreoQueue")), kCLSID, kVersion};
}

bool cChoreoQueue::WriteTo(cIVXPersistWriter*) const {
    return true;
}

// Null when the queue has no owner or the owner is no transform node. The result carries no
// reference.
cITransformNode* cChoreoQueue::OwnerTransformNode() {
    return Borrow<cITransformNode>(ExtensionOwner(), cITransformNode::kIID);
}

cICompositionTreeNode* cChoreoQueue::OwnerCompositionNode() {
    return Borrow<cICompositionTreeNode>(ExtensionOwner(), cICompositionTreeNode::kIID);
}

// ---- life ----

void cChoreoQueue::Shutdown(bool removeEverything) {
    // Keeps the queue alive to the end of the method, since the objects let go below may hold the
    // last other reference to it.
    cKJAutoRefCount<cIChoreoQueue> self(this);
    // Without `removeEverything` the event handlers and choreography handlers stay, so the queue
    // can take requests again. The requests, outlets, morph values and bone map go in both cases,
    // and InitBoneMap is needed before bones can be found again.
    if (removeEverything) {
        while (!mEventHandlers.empty()) {
            RemoveEventHandler(0);
        }
    }
    // Has to come before the handlers are removed: a request's running animations end through the
    // handlers' HandleChoreoRequest, and a handler already gone would not be told.
    RemoveAllChoreoRequests();
    if (removeEverything) {
        while (!mHandlers.empty()) {
            RemoveChoreoHandler(0);
        }
    }
    RemoveAllChannelOutlets(true);
    RemoveAllMorphValues();
    ClearBoneMap();
    mRootTransBone = nullptr;
    mRootRotBone = nullptr;
}

void cChoreoQueue::AnimUpdate(int32_t ticks, uint32_t pass, bool updateOutlets, bool removeExpiredRequests,
                              uint32_t) {
    // Pass 1 has work only while there are second-pass outlets. This also covers a queue that the
    // manager still lists for pass 1 after its last such outlet has gone.
    if (pass != 0 && mSecondPass.empty()) {
        return;
    }
    cKJAutoRefCount<cIChoreoQueue> self(this);
    if (!mRequests.empty()) {
        // 1. Handlers, swept again while a sweep adds requests.
        for (uint32_t sweep = 0; sweep < kMaxHandlerSweeps; ++sweep) {
            // Only growth of the request list causes another sweep. If 2 requests become 3, all
            // handlers run again at the same tick; if the next sweep leaves 3, the loop ends.
            // kMaxHandlerSweeps bounds handlers that keep adding requests.
            const std::size_t before = mRequests.size();
            for (std::size_t i = 0; i < mHandlers.size(); ++i) {
                // The local reference keeps the handler alive even if its own update removes it
                // from the queue.
                cKJAutoRefCount<cIChoreoHandler> handler = mHandlers[i];
                handler->AnimUpdate(ticks);
            }
            if (mRequests.size() <= before) {
                break;
            }
        }
        // Requests and channel functions advance in pass 0 only, so a following pass 1 does not
        // advance them a second time.
        if (pass == 0) {
            // 2. Requests, appended ones included.
            for (std::size_t i = 0; i < mRequests.size(); ++i) {
                cKJAutoRefCount<cIChoreoRequest> request = mRequests[i];
                request->AnimUpdate(ticks);
            }
            // 3. Channel functions.
            for (std::size_t i = 0; i < mFunctions.size(); ++i) {
                cKJAutoRefCount<cIChannelFunction> function = mFunctions[i];
                function->AnimUpdate(ticks);
            }
        }
        // 4. Outlets.
        if (updateOutlets) {
            // The shared IK and look-at animations must compute afresh before the outlets of each
            // pass run; otherwise pass 1 could reuse a solution made from the poses of pass 0.
            // Only the first handler that answers to the IK interface is reset.
            cKJAutoRefCount<cIChoreoHandlerIK> ik;
            if (QIChoreoHandler(cIChoreoHandlerIK::kIID, ik.AsPPVoidParam(), 0) && ik != nullptr) {
                ik->ResetCurrentIKSolutionTicks();
            }
            // Pass 0 updates every outlet, including those also listed for the second pass; pass 1
            // then updates just the listed ones again.
            if (pass == 0) {
                for (std::size_t i = 0; i < mOutlets.size(); ++i) {
                    cKJAutoRefCount<cIChannelUberOutlet> outlet = mOutlets[i];
                    outlet->AnimUpdate(ticks);
                }
            } else {
                for (std::size_t i = 0; i < mSecondPass.size(); ++i) {
                    mSecondPass[i]->AnimUpdate(ticks);
                }
            }
        }
        // 5. Expired requests.
        if (removeExpiredRequests) {
            // Comes last so that a request expiring at this tick still reaches the outlets once
            // before its running animations end.
            MarkExpiredRequestsForRemoval();
            RemoveMarkedChoreoRequests();
        }
    }
    // 3. The billboard's text, also without requests.
    if (pass == 0 && mBillboardStatus) {
        if (cICompositionTreeNode* node = OwnerCompositionNode()) {
            nKJSceneDBAnim::DisplayActiveAnims(node, kBillboardName);
        }
    }
}

// Passes the same tick shift to requests, handlers and channel functions. Outlets are not told.
void cChoreoQueue::TimeAdjustment(int32_t deltaTicks) {
    for (std::size_t i = 0; i < mRequests.size(); ++i) {
        mRequests[i]->TimeAdjustment(deltaTicks);
    }
    for (std::size_t i = 0; i < mHandlers.size(); ++i) {
        mHandlers[i]->TimeAdjustment(deltaTicks);
    }
    for (std::size_t i = 0; i < mFunctions.size(); ++i) {
        mFunctions[i]->TimeAdjustment(deltaTicks);
    }
}

// ---- event handlers ----

cIEventHandler* cChoreoQueue::EventHandler(uint32_t index) {
    return At(mEventHandlers, index);
}

const cIEventHandler* cChoreoQueue::EventHandler(uint32_t index) const {
    return At(mEventHandlers, index);
}

void cChoreoQueue::AddEventHandler(cIEventHandler* handler) {
    // There is no check for duplicates: a handler added twice is listed twice and has to be
    // removed twice.
    mEventHandlers.emplace_back(handler);
}

void cChoreoQueue::RemoveEventHandler(uint32_t index) {
    // Erasing moves later entries down by one, so indexes above the removed one are no longer
    // valid.
    if (index < mEventHandlers.size()) {
        mEventHandlers.erase(mEventHandlers.begin() + index);
    }
}

int32_t cChoreoQueue::IndexOfEventHandler(const cIEventHandler* handler) const {
    return IndexIn(mEventHandlers, handler);
}

// ---- requests ----

cIChoreoRequest* cChoreoQueue::ChoreoRequest(uint32_t index) {
    return At(mRequests, index);
}

const cIChoreoRequest* cChoreoQueue::ChoreoRequest(uint32_t index) const {
    return At(mRequests, index);
}

int32_t cChoreoQueue::IndexOfChoreoRequest(const cIChoreoRequest* request) const {
    return IndexIn(mRequests, request);
}

// Gives the request the offset between where its object transform puts it and where the owner
// stands, `g`, with `t` being the root translation bone's local transform. A request without a
// parent node keeps its deltas.
void cChoreoQueue::SetRequestDeltaTransforms(cIChoreoRequest* request, const cOrthogonalTransform& g,
                                             const cOrthogonalTransform& t) {
    cITransformNode* parent = request->ObjectTransformParentNode();
    if (parent == nullptr) {
        return;
    }
    // Object times parent gives the request's global transform; the inverse of `g` takes the
    // owner's part out. If both are equal, `y` is the identity. Without rotations, a request at
    // (5, 0, 0) and an owner at (3, 0, 0) give a translation of (2, 0, 0).
    cOrthogonalTransform y = Product(Product(request->ObjectTransform(), parent->GlobalTransform()),
                                     cOrthogonalTransform::Inverse(g));
    request->SetRootTransDeltaTransform(y);
    // The same offset carried into the frame of the root translation bone, because the rotation
    // bone lies below it in the hierarchy.
    request->SetRootRotDeltaTransform(Product(Product(t, y), cOrthogonalTransform::Inverse(t)));
}

void cChoreoQueue::AddChoreoRequest(cIChoreoRequest* request) {
    if (request == nullptr) {
        return;
    }
    cKJAutoRefCount<cIChoreoRequest> held(request);
    // The deltas are set before any handler sees the request, so animations started for it find
    // them in place. IsObjectTransformActive must hold only while mRootTransBone is set, as the
    // bone is used here.
    if (IsObjectTransformActive() && request->ObjectTransformParentNode() != nullptr) {
        if (cITransformNode* owner = OwnerTransformNode()) {
            SetRequestDeltaTransforms(request, owner->GlobalTransform(), mRootTransBone->Transform());
        }
    }
    // Must be tested before the request is appended: only the step from empty to one request
    // enrols the queue.
    if (mRequests.empty() && mAnimManager != nullptr) {
        mAnimManager->AddChoreoQueueToPass(this, 0);
    }
    mRequests.emplace_back(request);
    // The request is listed and bound before the handlers run, so they can reach the queue through
    // it.
    request->SetChoreoQueue(this);
    for (std::size_t i = 0; i < mHandlers.size(); ++i) {
        cKJAutoRefCount<cIChoreoHandler> handler = mHandlers[i];
        // The result is not used, because one request may concern several handlers: an animation
        // request with a resource and IK chains starts running animations in the animation, IK and
        // event handlers.
        handler->HandleChoreoRequest(request, true);
    }
}

// Ends the request's running animations while it is still bound to the queue, then unbinds it. It
// stays in mRequests; the callers take it out, since one clears the whole list and the other
// erases single entries.
void cChoreoQueue::ReleaseRequest(cIChoreoRequest* request) {
    for (std::size_t i = 0; i < mHandlers.size(); ++i) {
        cKJAutoRefCount<cIChoreoHandler> handler = mHandlers[i];
        handler->HandleChoreoRequest(request, false);
    }
    request->SetChoreoQueue(nullptr);
    request->SetObjectTransform(cOrthogonalTransform(), nullptr);
}

void cChoreoQueue::RemoveAllChoreoRequests() {
    // Remembers whether there was anything to remove, so that an already empty queue does not
    // bother the manager.
    const std::size_t n = mRequests.size();
    for (std::size_t i = mRequests.size(); i-- > 0;) {
        // A handler may remove other requests during ReleaseRequest. If the list shrinks from 5 to
        // 2 entries, the indexes 3 and 2 are passed over and the loop goes on at 1.
        if (i >= mRequests.size()) {
            continue;
        }
        cKJAutoRefCount<cIChoreoRequest> request = mRequests[i];
        ReleaseRequest(request);
    }
    mRequests.clear();
    if (n >= 1 && mAnimManager != nullptr) {
        // The queue goes on a removal list rather than out of the pass directly, and only for
        // passes that contain it.
        for (uint32_t pass : {1u, 0u}) {
            if (mAnimManager->IndexOfChoreoQueueInPass(this, pass) != -1) {
                mAnimManager->AddToPassRemovalList(this, pass);
            }
        }
    }
}

void cChoreoQueue::RemoveMarkedChoreoRequests() {
    const std::size_t n = mRequests.size();
    for (std::size_t i = mRequests.size(); i-- > 0;) {
        // Besides unmarked requests, this skips indexes that a handler's removals have put past
        // the end.
        if (i >= mRequests.size() || !mRequests[i]->IsMarkedForRemoval()) {
            continue;
        }
        cKJAutoRefCount<cIChoreoRequest> request = mRequests[i];
        ReleaseRequest(request);
        // The position is looked up again because the handlers may have changed the list since `i`
        // was read.
        const int32_t at = IndexOfChoreoRequest(request);
        if (at != -1) {
            mRequests.erase(mRequests.begin() + at);
        }
    }
    // Only pass 0 is given up here. Pass 1 depends on the second-pass outlets, which can outlast
    // the requests, and RemoveFromSecondPass takes care of it.
    if (mRequests.empty() && n >= 1 && mAnimManager != nullptr) {
        mAnimManager->AddToPassRemovalList(this, 0);
    }
}

void cChoreoQueue::MarkExpiredRequestsForRemoval() {
    // Only marks, so the list does not change during the walk; RemoveMarkedChoreoRequests does the
    // removal.
    for (std::size_t i = 0; i < mRequests.size(); ++i) {
        if (mRequests[i]->IsExpired()) {
            mRequests[i]->MarkForRemoval();
        }
    }
}

// ---- handlers ----

cIChoreoHandler* cChoreoQueue::ChoreoHandler(uint32_t index) {
    return At(mHandlers, index);
}

const cIChoreoHandler* cChoreoQueue::ChoreoHandler(uint32_t index) const {
    return At(mHandlers, index);
}

// The update order decides the place, not the time of adding: event (4), locomotion (1) and IK (3)
// handlers added in this turn run as 1, 3, 4. Requests already in the queue are not offered to a
// handler added later.
void cChoreoQueue::AddChoreoHandler(cIChoreoHandler* handler) {
    if (handler == nullptr) {
        return;
    }
    InsertByOrder(mHandlers, cKJAutoRefCount<cIChoreoHandler>(handler),
                  [](const cKJAutoRefCount<cIChoreoHandler>& h) { return h->UpdateOrder(); });
    handler->SetChoreoQueue(this);
}

// Only unbinds and unlists the handler; its running animations are not ended here. Remove the
// requests first, as Shutdown does, if they should end.
void cChoreoQueue::RemoveChoreoHandler(uint32_t index) {
    if (index >= mHandlers.size()) {
        return;
    }
    cKJAutoRefCount<cIChoreoHandler> handler = mHandlers[index];
    handler->SetChoreoQueue(nullptr);
    const int32_t at = IndexOfChoreoHandler(handler);
    if (at != -1) {
        mHandlers.erase(mHandlers.begin() + at);
    }
}

// On success `out` holds a reference that the caller must release. A higher `startIndex` skips
// earlier handlers that also answer.
bool cChoreoQueue::QIChoreoHandler(uint32_t iid, void** out, uint32_t startIndex) const {
    for (std::size_t i = startIndex; i < mHandlers.size(); ++i) {
        if (mHandlers[i]->QueryInterface(iid, out)) {
            return true;
        }
    }
    return false;
}

int32_t cChoreoQueue::IndexOfChoreoHandler(const cIChoreoHandler* handler) const {
    return IndexIn(mHandlers, handler);
}

// ---- channel functions ----

cIChannelFunction* cChoreoQueue::ChannelFunction(uint32_t index) {
    return At(mFunctions, index);
}

const cIChannelFunction* cChoreoQueue::ChannelFunction(uint32_t index) const {
    return At(mFunctions, index);
}

void cChoreoQueue::AddChannelFunction(cIChannelFunction* function) {
    // Channel functions have no order of their own and run in the order they were added.
    mFunctions.emplace_back(function);
}

void cChoreoQueue::RemoveChannelFunction(uint32_t index) {
    if (index < mFunctions.size()) {
        mFunctions.erase(mFunctions.begin() + index);
    }
}

int32_t cChoreoQueue::IndexOfChannelFunction(const cIChannelFunction* function) const {
    return IndexIn(mFunctions, function);
}

// ---- outlets ----

cIChannelUberOutlet* cChoreoQueue::ChannelOutlet(uint32_t index) {
    return At(mOutlets, index);
}

const cIChannelUberOutlet* cChoreoQueue::ChannelOutlet(uint32_t index) const {
    return At(mOutlets, index);
}

int32_t cChoreoQueue::IndexOfChannelOutlet(const cIChannelUberOutlet* outlet) const {
    return IndexIn(mOutlets, outlet);
}

void cChoreoQueue::AddChannelOutlet(cIChannelUberOutlet* outlet) {
    if (outlet == nullptr) {
        return;
    }
    InsertByOrder(mOutlets, cKJAutoRefCount<cIChannelUberOutlet>(outlet),
                  [](const cKJAutoRefCount<cIChannelUberOutlet>& o) { return o->UpdateOrder(); });
    outlet->SetChoreoQueue(this);
}

void cChoreoQueue::RemoveChannelOutlet(uint32_t index) {
    if (index >= mOutlets.size()) {
        return;
    }
    cKJAutoRefCount<cIChannelUberOutlet> outlet = mOutlets[index];
    // The outlet leaves the second pass before the queue gives up its reference, so pass 1 never
    // meets an outlet that is no longer in mOutlets.
    RemoveFromSecondPass(outlet);
    outlet->SetChoreoQueue(nullptr);
    const int32_t at = IndexOfChannelOutlet(outlet);
    if (at != -1) {
        mOutlets.erase(mOutlets.begin() + at);
    }
}

void cChoreoQueue::RemoveAllChannelOutlets(bool detachFromNodes) {
    mSecondPass.clear();
    while (!mOutlets.empty()) {
        if (detachFromNodes) {
            // This reference keeps the outlet, and with it `extension`, alive while the owner node
            // drops its own.
            cKJAutoRefCount<cIChannelUberOutlet> outlet = mOutlets.front();
            nVXSceneGraph::cIExtension* extension = outlet->AsIExtension();
            if (extension != nullptr) {
                if (nVXSceneGraph::cIObjectGraphNode* owner = extension->ExtensionOwner()) {
                    owner->RemoveExtension(extension);
                }
            }
        }
        // Removing the front entry each time shortens the list until the loop ends; the same call
        // also unbinds the outlet.
        RemoveChannelOutlet(0);
    }
}

// The outlet is expected to be in mOutlets as well; this list only schedules it for another update
// in pass 1, by the same order.
void cChoreoQueue::AddToSecondPass(cIChannelUberOutlet* outlet) {
    if (outlet == nullptr) {
        return;
    }
    if (mAnimManager != nullptr && mSecondPass.empty()) {
        mAnimManager->AddChoreoQueueToPass(this, 1);
    }
    InsertByOrder(mSecondPass, outlet, [](const cIChannelUberOutlet* o) { return o->UpdateOrder(); });
}

void cChoreoQueue::RemoveFromSecondPass(cIChannelUberOutlet* outlet) {
    // Removes one entry per call, so an outlet listed twice stays listed once.
    for (std::size_t i = mSecondPass.size(); i-- > 0;) {
        if (mSecondPass[i] != outlet) {
            continue;
        }
        mSecondPass.erase(mSecondPass.begin() + static_cast<std::ptrdiff_t>(i));
        if (mSecondPass.empty() && mAnimManager != nullptr &&
            mAnimManager->IndexOfChoreoQueueInPass(this, 1) != -1) {
            mAnimManager->AddToPassRemovalList(this, 1);
        }
        return;
    }
}

cIChannelUberOutlet* cChoreoQueue::SecondPassOutlet(uint32_t index) const {
    return index < mSecondPass.size() ? mSecondPass[index] : nullptr;
}

void cChoreoQueue::SetAnimDisplayBillboardStatus(bool status) {
    // The flag makes AnimUpdate refresh the text at each pass 0. The billboard itself is added or
    // removed here, under the name that the refresh uses to find it.
    mBillboardStatus = status;
    cICompositionTreeNode* node = OwnerCompositionNode();
    if (node == nullptr) {
        return;
    }
    if (status) {
        nVXGraphic4::cColorARGB black;
        black.a = 1.0f;
        nKJSceneGraph::AddTextOutputBillboard(node, cVector3f(0.0f, 0.0f, 3.0f), kBillboardName, 512, 128,
                                              black, 20);
    } else {
        nKJSceneGraph::RemoveTextOutputBillboard(node, kBillboardName);
    }
}

// ---- morph values ----

void cChoreoQueue::SetMorphValue(const char* name, float value, bool applyToIKTargetBones) {
    // The value list is created on first use. If VXCOM cannot supply it, nothing is stored and no
    // bone moves.
    if (mMorphValues == nullptr) {
        if (cIVXCOM* com = VXCOM()) {
            com->GetClassObject(kDataListItemCLSID, cIDataListItem::kIID, mMorphValues.AsPPVoidParam());
        }
        if (mMorphValues == nullptr) {
            return;
        }
        // The new item must become a list before it can take named items.
        mMorphValues->SetListValue();
    }
    const int32_t found = mMorphValues->FindItem(name);
    if (found == -1) {
        cKJAutoRefCount<cIDataListItem> item;
        if (cIVXCOM* com = VXCOM()) {
            com->GetClassObject(kDataListItemCLSID, cIDataListItem::kIID, item.AsPPVoidParam());
        }
        if (item == nullptr) {
            return;
        }
        item->SetName(name);
        item->SetFloat32Value(value);
        mMorphValues->AddItem(item);
    } else if (cIDataListItem* item = mMorphValues->Item(found)) {
        item->SetFloat32Value(value);
    }
    if (!applyToIKTargetBones) {
        return;
    }
    // Each morph bone is rebuilt from its base and the current values of all its morphs, not just
    // the one set here. Repeated calls therefore do not add up.
    for (std::size_t b = 0; b < mMorphBones.size(); ++b) {
        cITransformNode* bone = mMorphBones[b];
        cVector3f t(0.0f, 0.0f, 0.0f);
        cQuaternionf r = Identity();
        bool changed = false;
        for (cIDataListExtension* delta = nKJSceneGraph::NextDataList(bone, kMorphDeltaList, nullptr);
             delta != nullptr; delta = nKJSceneGraph::NextDataList(bone, kMorphDeltaList, delta)) {
            cKJString morph;
            float w = 0.0f;
            // A delta whose morph has no value set contributes nothing, which differs from a value
            // of 0: a 0 still counts as a change and brings the bone back to its base.
            if (!delta->StringValue(kMorphName, morph) || !MorphValue(morph.ToChar(), &w)) {
                continue;
            }
            cVector3f v(0.0f, 0.0f, 0.0f);
            if (delta->Vector3fValue(kMorphTranslation, v)) {
                // Translations add up by weight: a delta of (0, 2, 0) at weight 0.5 contributes
                // (0, 1, 0).
                t += v * w;
                changed = true;
            }
            cQuaternionf q = Identity();
            if (delta->QuaternionfValue(kMorphRotation, q)) {
                // Raises the delta rotation to the power `w`, which scales its angle about the
                // same axis. For 90 degrees about z, q is (0, 0, 0.7071, 0.7071) and `a` is
                // 0.7854. With w = 0.5, `k` is 0.3827 / 0.7071 = 0.5412, which gives (0, 0,
                // 0.3827, 0.9239), a turn of 45 degrees.
                const float qw = q[3];
                float a = 0.0f;
                // Outside this range `a` stays 0. That keeps acos within its domain, and as `s` is
                // then 0 the division is skipped and the power becomes the identity.
                if (qw > -1.0f && qw < 1.0f) {
                    a = std::acos(qw);
                }
                const float s = std::sin(a);
                float k = std::sin(a * w);
                if (s != 0.0f) {
                    k /= s;
                }
                const cQuaternionf power(
                    nVXNumerics::cVector4f(k * q[0], k * q[1], k * q[2], std::cos(a * w)));
                // Each further delta goes on the left. Rotations do not commute, so the order of
                // the delta lists on the bone affects the result.
                r = Product(power, r);
                changed = true;
            }
        }
        // A bone without a usable delta keeps its present pose instead of being reset to the base.
        if (!changed) {
            continue;
        }
        cIDataListExtension* base = nKJSceneGraph::NextDataList(bone, kMorphBaseList, nullptr);
        if (base == nullptr) {
            continue;
        }
        cQuaternionf qb = Identity();
        if (base->QuaternionfValue(kMorphRotation, qb)) {
            bone->SetOrientation(Product(r, qb));
        }
        cVector3f tb(0.0f, 0.0f, 0.0f);
        if (base->Vector3fValue(kMorphTranslation, tb)) {
            // The summed offset is turned by the base rotation before it is added to the base
            // translation. Without a base rotation `qb` is still the identity and the offset is
            // added as it is.
            bone->SetTranslation(tb + t * qb);
        }
    }
}

// Does not move bones. To bring them back to the base pose, set the value to 0 with
// `applyToIKTargetBones` before removing it.
void cChoreoQueue::RemoveMorphValue(const char* name) {
    if (mMorphValues == nullptr) {
        return;
    }
    const int32_t found = mMorphValues->FindItem(name);
    if (found != -1) {
        mMorphValues->RemoveItem(static_cast<uint32_t>(found));
    }
    // An empty list is dropped; the next SetMorphValue creates a new one.
    if (mMorphValues->NumItems() == 0) {
        mMorphValues = nullptr;
    }
}

void cChoreoQueue::RemoveAllMorphValues() {
    if (mMorphValues == nullptr) {
        return;
    }
    // Going from the last item down keeps the remaining indexes valid.
    for (uint32_t i = mMorphValues->NumItems(); i-- > 0;) {
        mMorphValues->RemoveItem(i);
    }
    mMorphValues = nullptr;
}

bool cChoreoQueue::MorphValue(const char* name, float* value) const {
    if (mMorphValues == nullptr) {
        return false;
    }
    const int32_t found = mMorphValues->FindItem(name);
    if (found == -1) {
        return false;
    }
    const cIDataListItem* item = static_cast<const cIDataListItem*>(mMorphValues.operator->())->Item(found);
    if (item == nullptr) {
        return false;
    }
    // `value` may be null when the caller only wants to know whether the morph is set. On false it
    // is left untouched.
    if (value != nullptr) {
        *value = item->GetFloat32Value();
    }
    return true;
}

uint32_t cChoreoQueue::NumMorphValues() const {
    return mMorphValues != nullptr ? mMorphValues->NumItems() : 0;
}

// ---- bone map ----

void cChoreoQueue::InitBoneMap(bool includeOwnNode) {
    // Adds to whatever the map holds already. Call ClearBoneMap before building again, or the
    // morph bones are listed twice.
    cICompositionTreeNode* owner = OwnerCompositionNode();
    if (owner != nullptr) {
        for (auto nodes = owner->BranchNodes(cICompositionTreeNode::kPreorder, nullptr); !nodes.AtEnd();) {
            cICompositionTreeNode* node = nodes.ReadNext();
            if (node == nullptr || (node == owner && !includeOwnNode)) {
                continue;
            }
            cITransformNode* bone = Borrow<cITransformNode>(node, cITransformNode::kIID);
            if (bone == nullptr) {
                continue;
            }
            cKJAutoRefCount<nVXSceneGraph::cIBoneDataExtension> boneData;
            node->QIExtension(nVXSceneGraph::cIBoneDataExtension::kIID, boneData.AsPPVoidParam(), nullptr);
            const char* tag = nKJSceneGraph::Tag(node);
            if (tag == nullptr) {
                continue;
            }
            // The tag's hash is the key, so if two nodes share a tag the one met later in preorder
            // replaces the earlier.
            tBoneData& entry = mBoneMap[nKJSceneDBAnim::ComputeHashID(tag)];
            entry.mNode = bone;
            entry.mBoneData = boneData;
            // Both lists are required because SetMorphValue needs the base to apply any delta to.
            if (nKJSceneGraph::NextDataList(node, kMorphBaseList, nullptr) != nullptr &&
                nKJSceneGraph::NextDataList(node, kMorphDeltaList, nullptr) != nullptr) {
                mMorphBones.emplace_back(bone);
            }
        }
    }
    mBoneMapIterator = mBoneMap.end();
    // Has to follow the filling of the map and precede the searches below, which go through the
    // lookup.
    RebuildBoneLookup();

    // The neutral values are reset first, so a skeleton lacking one of these bones does not keep
    // values from an earlier build. The pose at the time of this call is what counts as neutral.
    mNeutralHead = cOrthogonalTransform();
    for (cVector3f& rotation : mNeutralSpine) {
        rotation = cVector3f(0.0f, 0.0f, 0.0f);
    }
    if (cITransformNode* head = BoneByHashID(kHeadHashID)) {
        mNeutralHead = head->Transform();
    }
    // The array order fixes the indexes of NeutralSpineIKRotation: 0 to 2 are the spine bones and
    // 3 is the neck.
    const uint32_t spine[4] = {kSpine0HashID, kSpine1HashID, kSpine2HashID, kNeckHashID};
    for (int i = 0; i < 4; ++i) {
        if (cITransformNode* bone = BoneByHashID(spine[i])) {
            mNeutralSpine[i] = nVXNumerics::QuaternionToEuler(bone->Transform().Rotation());
        }
    }
}

void cChoreoQueue::ClearBoneMap() {
    // The slots point into mBoneMap, so the lookup is emptied together with it. One empty slot and
    // a mask of 0 send every hash to that slot, and a search finds nothing.
    mLookup.assign(1, tLookupSlot{});
    mLookupMask = 0;
    mBoneMap.clear();
    mMorphBones.clear();
    mBoneMapIterator = mBoneMap.begin();
}

const cChoreoQueue::tLookupSlot cChoreoQueue::kEmptySlot{};

// Open addressing with a power-of-two size, so the mask replaces a division. The table has at
// least twice as many slots as entries, which leaves an empty slot to end every probe. Five
// entries need 10 slots and get 16, the mask is 15, and hash 0x23 starts at slot 3.
void cChoreoQueue::RebuildBoneLookup() {
    std::size_t size = 8;
    while (size < mBoneMap.size() * 2) {
        size *= 2;
    }
    mLookup.assign(size, tLookupSlot{});
    mLookupMask = static_cast<uint32_t>(size - 1);
    for (const auto& [hash, entry] : mBoneMap) {
        uint32_t slot = hash & mLookupMask;
        // A null node marks a free slot, so entries must have a node; InitBoneMap stores no
        // others. A taken slot moves the entry to the next one, wrapping from the last to slot 0.
        while (mLookup[slot].mNode != nullptr) {
            slot = (slot + 1) & mLookupMask;
        }
        // Keeps a pointer to the map's own entry, so the lookup must be rebuilt or cleared
        // whenever entries leave the map.
        mLookup[slot] = tLookupSlot{hash, entry.mNode, &entry};
    }
}

// The position is kept in the queue itself, so only one walk can run at a time: a nested one would
// move the outer one's place. An empty map gives null for both the node and the bone data.
cITransformNode* cChoreoQueue::BeginInBoneMap(nVXSceneGraph::cIBoneDataExtension** boneData) {
    mBoneMapIterator = mBoneMap.begin();
    const bool atEnd = mBoneMapIterator == mBoneMap.end();
    if (boneData != nullptr) {
        *boneData = atEnd ? nullptr : mBoneMapIterator->second.mBoneData.operator->();
    }
    return atEnd ? nullptr : mBoneMapIterator->second.mNode.operator->();
}

cITransformNode* cChoreoQueue::NextInBoneMap(nVXSceneGraph::cIBoneDataExtension** boneData) {
    // At the end the iterator is not moved on, so further calls keep returning null.
    if (mBoneMapIterator != mBoneMap.end()) {
        ++mBoneMapIterator;
    }
    const bool atEnd = mBoneMapIterator == mBoneMap.end();
    if (boneData != nullptr) {
        *boneData = atEnd ? nullptr : mBoneMapIterator->second.mBoneData.operator->();
    }
    return atEnd ? nullptr : mBoneMapIterator->second.mNode.operator->();
}

cITransformNode* cChoreoQueue::BoneByHashID(uint32_t hashID) {
    return FindBone(hashID).mNode;
}

// For an unknown hash both the result and `boneData` are set to null. Neither pointer carries a
// reference.
cITransformNode* cChoreoQueue::BoneByHashID(uint32_t hashID, nVXSceneGraph::cIBoneDataExtension** boneData) {
    const tLookupSlot& slot = FindBone(hashID);
    if (boneData != nullptr) {
        *boneData = slot.mEntry != nullptr ? slot.mEntry->mBoneData.operator->() : nullptr;
    }
    return slot.mNode;
}

const cITransformNode* cChoreoQueue::BoneByHashID(uint32_t hashID) const {
    return FindBone(hashID).mNode;
}

const cITransformNode* cChoreoQueue::BoneByHashID(uint32_t hashID,
                                                  const nVXSceneGraph::cIBoneDataExtension** boneData) const {
    const tLookupSlot& slot = FindBone(hashID);
    if (boneData != nullptr) {
        *boneData = slot.mEntry != nullptr ? slot.mEntry->mBoneData.operator->() : nullptr;
    }
    return slot.mNode;
}

cITransformNode* cChoreoQueue::MorphBone(uint32_t index) {
    return At(mMorphBones, index);
}

const cVector3f& cChoreoQueue::NeutralSpineIKRotation(uint32_t index) const {
    // An index above 3 is clamped to the neck's entry, so 7 reads element 3.
    return mNeutralSpine[index < 4 ? index : 3];
}

// ---- object transform ----

void cChoreoQueue::InitObjectTransformFromSkeleton() {
    // Without an owner transform node nothing changes, not even the root bones found earlier.
    cITransformNode* owner = OwnerTransformNode();
    if (owner == nullptr) {
        return;
    }
    mRootTransBone = BoneByHashID(kRootTransHashID);
    if (mRootTransBone != nullptr) {
        // The two root bones are kept as a pair: without the rotation bone the translation bone is
        // given up too.
        mRootRotBone = nKJSceneGraph::FindBoneTagInBranch("root_rot", mRootTransBone, mMaskBitPosition);
        if (mRootRotBone == nullptr) {
            mRootTransBone = nullptr;
        }
    }
    mObjectTransform = owner->Transform();
    mGlobalTransform = owner->GlobalTransform();
}

// The first call finds the root bones; its transforms are then replaced by the given ones. These
// are stored even when there is no owner.
void cChoreoQueue::InitObjectTransform(const cOrthogonalTransform& objectTransform,
                                       const cOrthogonalTransform& globalTransform) {
    InitObjectTransformFromSkeleton();
    mObjectTransform = objectTransform;
    mGlobalTransform = globalTransform;
}

// Moves the skeleton to global transform `d` while the owner node stays where it is, by shifting
// the root translation bone and turning the root rotation bone.
void cChoreoQueue::UpdateObjectTransform(const cOrthogonalTransform& d) {
    cITransformNode* owner = OwnerTransformNode();
    if (owner == nullptr || !IsObjectTransformActive() || mRootRotBone == nullptr) {
        return;
    }
    const cOrthogonalTransform g = owner->GlobalTransform();
    const cOrthogonalTransform a = cOrthogonalTransform::Inverse(g);
    // A copy taken before the bone is moved below. The requests' deltas and the conjugation with
    // `b` both need the old value.
    const cOrthogonalTransform t = mRootTransBone->Transform();
    const cOrthogonalTransform b = cOrthogonalTransform::Inverse(t);
    for (std::size_t i = 0; i < mRequests.size(); ++i) {
        SetRequestDeltaTransforms(mRequests[i], g, t);
    }
    // `m` is the step from the owner's place to `d`. Without rotations, `d` at (5, 0, 0), the
    // owner at (3, 0, 0) and `t` at (0, 1, 0) give m = (2, 0, 0), and the translation bone moves
    // to (2, 1, 0).
    const cOrthogonalTransform m = Product(d, a);
    const cOrthogonalTransform tm = Product(t, m);
    mRootTransBone->SetTranslation(tm.Translation());
    // The translation bone keeps its orientation, so the turn is carried into its frame and goes
    // to the rotation bone. In the example above `n` has no rotation and that bone stays as it is.
    const cOrthogonalTransform n = Product(tm, b);
    mRootRotBone->SetOrientation(Product(mRootRotBone->Transform().Rotation(), n.Rotation()));
    mObjectTransform = owner->Transform();
    mGlobalTransform = g;
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoQueue() {
    // The cast names the interface through which the new queue is converted to cIVXUnknown. No
    // reference is added here.
    return static_cast<nVXSceneDBAnim::cIChoreoQueue*>(new nVXSceneDBAnim::cChoreoQueue());
}

uint32_t VXCOM_nVXSceneDBAnim_cChoreoQueueCLSID() {
    return nVXSceneDBAnim::cChoreoQueue::kCLSID;
}
