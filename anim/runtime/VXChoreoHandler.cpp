/*
 * Keeps the running animations of a handler in a list sorted by update order, and turns the start
 * and stop of choreography requests into entries of that list. On a start, the derived handlers
 * check the request, create suitable active animations by class id through VXCOM and pass them to
 * AddActiveAnim, which links and initialises them. On a stop they rely on the base class, which
 * removes the entries that carry the request. AnimUpdate runs over a separate copy of the list,
 * because an animation may add or remove entries, or call AnimUpdate again, while it is being
 * updated.
 */
#include "anim/runtime/VXChoreoHandler.h"

#include <algorithm>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelUberOutlet.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "framework/VXCOM.h"

namespace nVXSceneDBAnim {

namespace {

// The concrete animation classes are known here by these ids alone; everything else goes through
// their interfaces.
constexpr uint32_t kActiveAnimSkeletalCLSID = 0x3C154630;
constexpr uint32_t kActiveAnimCameraCLSID = 0xCD332895;
constexpr uint32_t kActiveAnimAttributeCLSID = 0x49F5F8AB;
constexpr uint32_t kActiveAnimEventCLSID = 0xC8EBFF4D;
constexpr uint32_t kActiveAnimLocoCLSID = 0xBC15313F;
constexpr uint32_t kActiveAnimIKCLSID = 0x3D558FF8;
constexpr uint32_t kActiveAnimLookAtCLSID = 0x6A6FD053;
// The anim type of camera targets.
constexpr uint32_t kCameraAnimType = 10;

// Queries an object for another interface and returns it with its own reference. A null object
// gives an empty result, so callers test once for both a missing object and a refused interface.
// The cast is needed because QueryInterface is not const.
template <typename T> cKJAutoRefCount<T> Ask(const cIVXUnknown* object, uint32_t iid) {
    cKJAutoRefCount<T> result;
    if (object != nullptr) {
        const_cast<cIVXUnknown*>(object)->QueryInterface(iid, result.AsPPVoidParam());
    }
    return result;
}

// The caller must already have converted `pointer` to the wanted interface, since a void pointer
// can no longer be adjusted to another base. On a mismatch `*out` is left untouched, so a derived
// QueryInterface can go on to the base class. On success the caller owns one reference.
bool AnswerAs(cIVXUnknown* self, void* pointer, uint32_t iid, uint32_t wanted, void** out) {
    if (out == nullptr || iid != wanted) {
        return false;
    }
    *out = pointer;
    self->AddRef();
    return true;
}

} // namespace

// ---- cChoreoHandler ----

cChoreoHandler::~cChoreoHandler() {
    // The derived part of the handler is already destroyed here, so any virtual call an animation
    // makes back during its shutdown reaches the base version.
    mUpdateList.clear();
    RemoveAllActiveAnims();
}

bool cChoreoHandler::QueryInterface(uint32_t iid, void** out) {
    // The unknown id is answered with the cIChoreoHandler pointer too, so both ids yield the same
    // address.
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIChoreoHandler::kIID)) {
        return false;
    }
    *out = static_cast<cIChoreoHandler*>(this);
    AddRef();
    return true;
}

uint32_t cChoreoHandler::Release() {
    if (--mCount == 0) {
        delete this;
        // The count is a member and gone after the delete, hence the literal.
        return 0;
    }
    return mCount;
}

// Null when there is no VXCOM or it does not supply the class. The animation has no handler or
// request until AddActiveAnim sets them.
cKJAutoRefCount<cIActiveAnim> cChoreoHandler::CreateActiveAnim(uint32_t clsid) {
    cKJAutoRefCount<cIActiveAnim> animation;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, cIActiveAnim::kIID, animation.AsPPVoidParam());
    }
    return animation;
}

void cChoreoHandler::AnimUpdate(int32_t ticks) {
    // A non-empty mUpdateList doubles as the sign that a pass is running. It must therefore be
    // cleared at the end, or later calls would be taken for nested ones and update nothing.
    if (mUpdateList.empty()) {
        mUpdateList.assign(mActiveAnims.begin(), mActiveAnims.end());
        // The size is read anew on each turn and entries are reached by index, because a nested
        // AnimUpdate may append to the list and move its storage.
        for (std::size_t i = 0; i < mUpdateList.size(); ++i) {
            // Held by the list: the entry may leave mActiveAnims during its own update.
            cKJAutoRefCount<cIActiveAnim> animation = mUpdateList[i];
            if (animation != nullptr) {
                animation->AnimUpdate(ticks);
            }
        }
        mUpdateList.clear();
        // Set after the pass, so during their update animations still see the previous tick here.
        mCurrentTicks = ticks;
        return;
    }
    // An update from inside one of this handler's running animations: the new ones join the outer pass.
    const std::size_t onEntry = mUpdateList.size();
    // With A and B in the outer pass, if B's update adds C and calls AnimUpdate, C is appended at
    // index 2 and the outer loop reaches it next. C then gets the outer call's ticks; the nested
    // ticks are not used, and A and B are not updated twice.
    for (const cKJAutoRefCount<cIActiveAnim>& animation : mActiveAnims) {
        // Recomputed on each turn, since push_back below can invalidate iterators.
        const auto end = mUpdateList.begin() + static_cast<std::ptrdiff_t>(onEntry);
        if (std::find(mUpdateList.begin(), end, animation) == end) {
            mUpdateList.push_back(animation);
        }
    }
}

void cChoreoHandler::TimeAdjustment(int32_t deltaTicks) {
    for (std::size_t i = 0; i < mActiveAnims.size(); ++i) {
        mActiveAnims[i]->TimeAdjustment(deltaTicks);
    }
    // The unset mark must stay as it is; adding the delta would turn it into an ordinary tick.
    if (mCurrentTicks != kUnsetTicks) {
        mCurrentTicks += deltaTicks;
    }
}

cIActiveAnim* cChoreoHandler::ActiveAnim(uint32_t index) {
    return index < mActiveAnims.size() ? mActiveAnims[index].operator->() : nullptr;
}

const cIActiveAnim* cChoreoHandler::ActiveAnim(uint32_t index) const {
    return index < mActiveAnims.size() ? mActiveAnims[index].operator->() : nullptr;
}

// A request can own several animations, for example a skeletal and a camera one; this gives the
// first in update order. A null request finds the first animation that has none. The returned
// pointer carries no added reference.
cIActiveAnim* cChoreoHandler::ActiveAnim(const cIChoreoRequest* request) const {
    for (const cKJAutoRefCount<cIActiveAnim>& animation : mActiveAnims) {
        if (animation->ChoreoRequest() == request) {
            return animation;
        }
    }
    return nullptr;
}

void cChoreoHandler::AddActiveAnim(cIActiveAnim* animation, cIChoreoRequest* request) {
    if (animation == nullptr) {
        return;
    }
    // Keeps the animation alive through the calls below, even if one of them takes it out of the
    // list.
    cKJAutoRefCount<cIActiveAnim> held(animation);
    const uint32_t order = animation->UpdateOrder();
    // Searches from the back for the place after the last entry of equal or lower order, so equal
    // orders keep their order of arrival. With orders 10, 20, 20, 30 a new 20 passes the 30 and
    // lands at index 3. The order is read once; a later change does not move the entry.
    std::size_t at = mActiveAnims.size();
    while (at > 0 && mActiveAnims[at - 1]->UpdateOrder() > order) {
        --at;
    }
    mActiveAnims.emplace(mActiveAnims.begin() + static_cast<std::ptrdiff_t>(at), animation);
    // Handler and request are set before InitChannelNetwork so that it can already use them.
    animation->SetChoreoHandler(this);
    animation->SetChoreoRequest(request);
    animation->InitChannelNetwork();
}

void cChoreoHandler::RemoveActiveAnim(uint32_t index) {
    if (index >= mActiveAnims.size()) {
        return;
    }
    // A counted copy, because the list's reference may vanish during the calls below. The shutdown
    // comes first, while the animation still has its handler and request.
    cKJAutoRefCount<cIActiveAnim> animation = mActiveAnims[index];
    animation->ShutdownChannelNetwork(false);
    animation->SetChoreoHandler(nullptr);
    animation->SetChoreoRequest(nullptr);
    // The index is looked up again, as the shutdown may have changed the list; −1 means the entry
    // is already gone.
    const int32_t now = IndexOfActiveAnim(animation);
    if (now != -1) {
        mActiveAnims.erase(mActiveAnims.begin() + now);
    }
}

// Takes the front entry each time instead of iterating, since a shutdown may itself alter the
// list.
void cChoreoHandler::RemoveAllActiveAnims() {
    while (!mActiveAnims.empty()) {
        const std::size_t before = mActiveAnims.size();
        RemoveActiveAnim(0);
        if (mActiveAnims.size() == before) {
            // A running animation that put itself back: drop it without a second shutdown.
            mActiveAnims.erase(mActiveAnims.begin());
        }
    }
}

// The base class starts nothing and answers false to a start. A stop answers true even when no
// entry carried the request.
bool cChoreoHandler::HandleChoreoRequest(cIChoreoRequest* request, bool started) {
    if (started) {
        return false;
    }
    // Backwards, so that an erased entry does not shift those still to be visited. The index is
    // checked again because one removal may lead to others.
    for (std::size_t i = mActiveAnims.size(); i-- > 0;) {
        if (i < mActiveAnims.size() && mActiveAnims[i]->ChoreoRequest() == request) {
            RemoveActiveAnim(static_cast<uint32_t>(i));
        }
    }
    return true;
}

// `startIndex` lets a caller pass over earlier entries. On success the caller owns the reference
// in `*out`.
bool cChoreoHandler::QIActiveAnim(uint32_t iid, void** out, uint32_t startIndex) const {
    for (std::size_t i = startIndex; i < mActiveAnims.size(); ++i) {
        if (mActiveAnims[i]->QueryInterface(iid, out)) {
            return true;
        }
    }
    return false;
}

int32_t cChoreoHandler::IndexOfActiveAnim(const cIActiveAnim* animation) const {
    for (std::size_t i = 0; i < mActiveAnims.size(); ++i) {
        if (mActiveAnims[i] == animation) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// ---- locomotion ----

cChoreoHandlerLoco::~cChoreoHandlerLoco() {
    // The running animations outlast the loco sets: the base destructor removes them only after
    // this one has finished.
    mCurrentLocoSet = nullptr;
    while (!mLocoSets.empty()) {
        mLocoSets.erase(mLocoSets.begin());
    }
}

bool cChoreoHandlerLoco::QueryInterface(uint32_t iid, void** out) {
    return AnswerAs(this, static_cast<cIChoreoHandlerLoco*>(this), iid, cIChoreoHandlerLoco::kIID, out) ||
           cChoreoHandler::QueryInterface(iid, out);
}

bool cChoreoHandlerLoco::HandleChoreoRequest(cIChoreoRequest* request, bool started) {
    if (!started) {
        return cChoreoHandler::HandleChoreoRequest(request, started);
    }
    if (request == nullptr || request->ChoreoType() != cIChoreoRequest::kChoreoTypeLoco) {
        return false;
    }
    cKJAutoRefCount<cIChoreoRequestLoco> loco = Ask<cIChoreoRequestLoco>(request, cIChoreoRequestLoco::kIID);
    // A request without a path is refused before anything is created, so false leaves the list
    // unchanged.
    if (loco == nullptr || loco->Path() == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIActiveAnim> animation = CreateActiveAnim(kActiveAnimLocoCLSID);
    if (animation == nullptr) {
        return false;
    }
    AddActiveAnim(animation, request);
    return true;
}

void cChoreoHandlerLoco::RemoveLocoSet(uint32_t index) {
    if (index < mLocoSets.size()) {
        mLocoSets.erase(mLocoSets.begin() + index);
    }
}

cILocoSet* cChoreoHandlerLoco::LocoSet(uint32_t index) const {
    return index < mLocoSets.size() ? mLocoSets[index].operator->() : nullptr;
}

// Empty entries are skipped, and the first set wins when an id occurs twice.
cILocoSet* cChoreoHandlerLoco::LocoSetByID(uint32_t id) const {
    for (const cKJAutoRefCount<cILocoSet>& set : mLocoSets) {
        if (set != nullptr && set->ID() == id) {
            return set;
        }
    }
    return nullptr;
}

int32_t cChoreoHandlerLoco::IndexOfLocoSet(const cILocoSet* set) const {
    for (std::size_t i = 0; i < mLocoSets.size(); ++i) {
        if (mLocoSets[i] == set) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// ---- animation ----

bool cChoreoHandlerAnim::QueryInterface(uint32_t iid, void** out) {
    return AnswerAs(this, static_cast<cIChoreoHandlerAnim*>(this), iid, cIChoreoHandlerAnim::kIID, out) ||
           cChoreoHandler::QueryInterface(iid, out);
}

bool cChoreoHandlerAnim::HandleChoreoRequest(cIChoreoRequest* request, bool started) {
    if (!started) {
        return cChoreoHandler::HandleChoreoRequest(request, started);
    }
    if (request == nullptr || request->ChoreoType() != cIChoreoRequest::kChoreoTypeAnim) {
        return false;
    }
    cKJAutoRefCount<cIChoreoRequestAnim> anim = Ask<cIChoreoRequestAnim>(request, cIChoreoRequestAnim::kIID);
    cIAnimResource* resource = anim != nullptr ? anim->AnimResource() : nullptr;
    if (resource == nullptr) {
        return false;
    }
    // Whatever is neither skeletal nor camera counts as attribute. Of 5 targets with 3 skeletal
    // and 1 camera, 1 remains and all three kinds start; of 2 targets, both skeletal, only the
    // skeletal one does. The counts are signed so that the subtraction cannot wrap to a huge
    // number.
    const int32_t s = static_cast<int32_t>(resource->NumSkeletalAnimTargets());
    const int32_t c = static_cast<int32_t>(resource->NumAnimTargets(kCameraAnimType));
    const int32_t a = static_cast<int32_t>(resource->NumAnimTargets()) - s - c;
    bool created = false;
    const struct {
        int32_t count;
        uint32_t clsid;
    } kinds[] = {{s, kActiveAnimSkeletalCLSID}, {c, kActiveAnimCameraCLSID}, {a, kActiveAnimAttributeCLSID}};
    for (const auto& kind : kinds) {
        if (kind.count <= 0) {
            continue;
        }
        cKJAutoRefCount<cIActiveAnim> animation = CreateActiveAnim(kind.clsid);
        // A kind that cannot be created does not stop the others; the result is true when at least
        // one was added.
        if (animation == nullptr) {
            continue;
        }
        AddActiveAnim(animation, request);
        created = true;
    }
    return created;
}

// ---- IK ----

bool cChoreoHandlerIK::QueryInterface(uint32_t iid, void** out) {
    return AnswerAs(this, static_cast<cIChoreoHandlerIK*>(this), iid, cIChoreoHandlerIK::kIID, out) ||
           cChoreoHandler::QueryInterface(iid, out);
}

void cChoreoHandlerIK::AnimUpdate(int32_t ticks) {
    // Done before the pass, so that animations without requests are not updated once more.
    RemoveExpiredActiveAnimIKs();
    cChoreoHandler::AnimUpdate(ticks);
}

bool cChoreoHandlerIK::HandleChoreoRequest(cIChoreoRequest* request, bool started) {
    // Asked before the branch because both start and stop need it. All look-at requests share one
    // active animation, which keeps its own list of them.
    cKJAutoRefCount<cIChoreoRequestLookAt> lookAt =
        Ask<cIChoreoRequestLookAt>(request, cIChoreoRequestLookAt::kIID);
    if (!started) {
        const bool removed = cChoreoHandler::HandleChoreoRequest(request, started);
        // The shared look-at animation was added with a null request, so the base class does not
        // find it by this one. The request is taken out of its list here, and the animation goes
        // when that list is empty.
        if (lookAt != nullptr) {
            cKJAutoRefCount<cIActiveAnimLookAt> look;
            if (QIActiveAnim(cIActiveAnimLookAt::kIID, look.AsPPVoidParam(), 0) && look != nullptr) {
                const int32_t i = look->IndexOfChoreoRequestLookAt(lookAt);
                if (i != -1) {
                    look->RemoveChoreoRequestLookAt(static_cast<uint32_t>(i));
                }
                if (look->NumChoreoRequestLookAts() == 0) {
                    const int32_t at = IndexOfActiveAnim(look);
                    if (at != -1) {
                        RemoveActiveAnim(static_cast<uint32_t>(at));
                    }
                }
            }
        }
        RemoveExpiredActiveAnimIKs();
        return removed;
    }
    // Tested before the request type, so a request that answers as look-at does not go on to the
    // IK branch.
    if (lookAt != nullptr) {
        cKJAutoRefCount<cIActiveAnimLookAt> look;
        if (!QIActiveAnim(cIActiveAnimLookAt::kIID, look.AsPPVoidParam(), 0) || look == nullptr) {
            if (cIVXCOM* com = VXCOM()) {
                com->GetClassObject(kActiveAnimLookAtCLSID, cIActiveAnimLookAt::kIID, look.AsPPVoidParam());
            }
            if (look == nullptr) {
                return false;
            }
            look->SetIKChain(nullptr);
            // No request is attached, since the animation serves several; the look-at is added to
            // it afterwards.
            AddActiveAnim(look, nullptr);
        }
        look->AddChoreoRequestLookAt(lookAt);
        ResetCurrentIKSolutionTicks();
        return true;
    }
    if (request == nullptr || request->ChoreoType() != cIChoreoRequest::kChoreoTypeAnim) {
        return false;
    }
    cKJAutoRefCount<cIChoreoRequestAnim> anim = Ask<cIChoreoRequestAnim>(request, cIChoreoRequestAnim::kIID);
    cIAnimResource* resource = anim != nullptr ? anim->AnimResource() : nullptr;
    if (resource == nullptr) {
        return false;
    }
    bool created = false;
    const uint32_t targets = resource->NumAnimTargets();
    // Adds one IK animation for each skeletal target with IK chains, all carrying the same
    // request. Two such targets among four give two entries, and a stop removes both.
    for (uint32_t i = 0; i < targets; ++i) {
        cIAnimTarget* target = resource->AnimTarget(i);
        if (target == nullptr || target->NumIKChains() == 0 || !target->IsSkeletalAnimType()) {
            continue;
        }
        cKJAutoRefCount<cIActiveAnimIK> ik;
        if (cIVXCOM* com = VXCOM()) {
            com->GetClassObject(kActiveAnimIKCLSID, cIActiveAnimIK::kIID, ik.AsPPVoidParam());
        }
        if (ik == nullptr) {
            continue;
        }
        ik->SetIKChain(nullptr);
        AddActiveAnim(ik, request);
        created = true;
    }
    if (created) {
        ResetCurrentIKSolutionTicks();
    }
    return created;
}

void cChoreoHandlerIK::ResetCurrentIKSolutionTicks() {
    for (uint32_t i = 0; i < NumActiveAnims(); ++i) {
        cIActiveAnim* animation = ActiveAnim(i);
        // Animations with a request of their own are passed over, including the IK ones just added
        // for a start.
        if (animation == nullptr || animation->ChoreoRequest() != nullptr) {
            continue;
        }
        cKJAutoRefCount<cIActiveAnimIK> ik = Ask<cIActiveAnimIK>(animation, cIActiveAnimIK::kIID);
        if (ik != nullptr) {
            ik->ResetCurrentIKSolutionTicks();
        }
    }
}

// Removes animations of any class that have no associated request left; only IK ones have outlets
// to detach first. Runs backwards because each removal shortens the list.
void cChoreoHandlerIK::RemoveExpiredActiveAnimIKs() {
    for (uint32_t i = NumActiveAnims(); i-- > 0;) {
        cIActiveAnim* animation = ActiveAnim(i);
        if (animation == nullptr || animation->NumAssociatedChoreoRequests() != 0) {
            continue;
        }
        cKJAutoRefCount<cIActiveAnimIK> ik = Ask<cIActiveAnimIK>(animation, cIActiveAnimIK::kIID);
        if (ik != nullptr) {
            cIChannelUberOutlet* outlets[3] = {ik->TranslationChannelOutlet(), ik->TwistVectorChannelOutlet(),
                                               ik->RotationChannelOutlet()};
            for (int k = 0; k < 3; ++k) {
                cIChannelUberOutlet* outlet = outlets[k];
                if (outlet != nullptr) {
                    // The outlet leaves its queue while the animation still refers to it; clearing
                    // the animation's outlet first might release it.
                    if (cIChoreoQueue* queue = outlet->ChoreoQueue()) {
                        const int32_t at = queue->IndexOfChannelOutlet(outlet);
                        if (at != -1) {
                            queue->RemoveChannelOutlet(static_cast<uint32_t>(at));
                        }
                    }
                }
                // The branches must follow the order of `outlets`: 0 translation, 1 twist vector,
                // 2 rotation.
                if (k == 0) {
                    ik->SetTranslationChannelOutlet(nullptr);
                } else if (k == 1) {
                    ik->SetTwistVectorChannelOutlet(nullptr);
                } else {
                    ik->SetRotationChannelOutlet(nullptr);
                }
            }
        }
        RemoveActiveAnim(i);
    }
}

// ---- event ----

bool cChoreoHandlerEvent::QueryInterface(uint32_t iid, void** out) {
    return AnswerAs(this, static_cast<cIChoreoHandlerEvent*>(this), iid, cIChoreoHandlerEvent::kIID, out) ||
           cChoreoHandler::QueryInterface(iid, out);
}

bool cChoreoHandlerEvent::HandleChoreoRequest(cIChoreoRequest* request, bool started) {
    if (!started) {
        return cChoreoHandler::HandleChoreoRequest(request, started);
    }
    if (request == nullptr || (request->ChoreoType() != cIChoreoRequest::kChoreoTypeAnim &&
                               request->ChoreoType() != cIChoreoRequest::kChoreoTypeLoco)) {
        return false;
    }
    // The interface, not the type, selects the check: a loco request needs a path, any other an
    // animation resource.
    cKJAutoRefCount<cIChoreoRequestLoco> loco = Ask<cIChoreoRequestLoco>(request, cIChoreoRequestLoco::kIID);
    if (loco != nullptr) {
        if (loco->Path() == nullptr) {
            return false;
        }
    } else if (request->AnimResource() == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIActiveAnim> animation = CreateActiveAnim(kActiveAnimEventCLSID);
    if (animation == nullptr) {
        return false;
    }
    AddActiveAnim(animation, request);
    return true;
}

} // namespace nVXSceneDBAnim

// The cast chooses cIChoreoHandler as the way to cIVXUnknown, the same base that QueryInterface
// answers with, so both pointers compare equal. No reference is added here.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerAnim() {
    return static_cast<nVXSceneDBAnim::cIChoreoHandler*>(new nVXSceneDBAnim::cChoreoHandlerAnim());
}
uint32_t VXCOM_nVXSceneDBAnim_cChoreoHandlerAnimCLSID() {
    return nVXSceneDBAnim::cChoreoHandlerAnim::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerLoco() {
    return static_cast<nVXSceneDBAnim::cIChoreoHandler*>(new nVXSceneDBAnim::cChoreoHandlerLoco());
}
uint32_t VXCOM_nVXSceneDBAnim_cChoreoHandlerLocoCLSID() {
    return nVXSceneDBAnim::cChoreoHandlerLoco::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerIK() {
    return static_cast<nVXSceneDBAnim::cIChoreoHandler*>(new nVXSceneDBAnim::cChoreoHandlerIK());
}
uint32_t VXCOM_nVXSceneDBAnim_cChoreoHandlerIKCLSID() {
    return nVXSceneDBAnim::cChoreoHandlerIK::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerEvent() {
    return static_cast<nVXSceneDBAnim::cIChoreoHandler*>(new nVXSceneDBAnim::cChoreoHandlerEvent());
}
uint32_t VXCOM_nVXSceneDBAnim_cChoreoHandlerEventCLSID() {
    return nVXSceneDBAnim::cChoreoHandlerEvent::kCLSID;
}
