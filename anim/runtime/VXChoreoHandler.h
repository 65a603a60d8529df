#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXActiveAnim.h"
#include "anim/runtime/VXLocoSet.h"
#include "framework/KJAutoRefCount.h"

namespace nVXSceneDBAnim {

class cIChoreoQueue;

// The tick value that is not set yet.
inline constexpr int32_t kUnsetTicks = static_cast<int32_t>(0x80000100);

// A choreography handler: turns choreography requests of one kind into running animations
// and keeps them, sorted by their update order, while their requests last. Getters add no reference.
class cIChoreoHandler : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xDAFF38C3;

    virtual void AnimUpdate(int32_t ticks) = 0;
    virtual void TimeAdjustment(int32_t deltaTicks) = 0;
    // Borrowed: the queue owns the handler.
    virtual void SetChoreoQueue(cIChoreoQueue* queue) = 0;
    // Null for an index out of range.
    virtual cIActiveAnim* ActiveAnim(uint32_t index) = 0;
    // Puts it after the last running animation of lower or equal order, binds it to this handler and the
    // request and builds its network.
    virtual void AddActiveAnim(cIActiveAnim* animation, cIChoreoRequest* request) = 0;
    // Shuts down and unbinds the running animation at the index; nothing for an index out of range.
    virtual void RemoveActiveAnim(uint32_t index) = 0;
    virtual void RemoveAllActiveAnims() = 0;
    // With `started` the kind starts its running animations (true when it took the request); without it
    // the request's running animations end.
    virtual bool HandleChoreoRequest(cIChoreoRequest* request, bool started) = 0;
    virtual cIChoreoQueue* ChoreoQueue() const = 0;
    // The tick of the last completed update, or kUnsetTicks.
    virtual int32_t CurrentTicks() const = 0;
    virtual const cIActiveAnim* ActiveAnim(uint32_t index) const = 0;
    // The first running animation of the request, or null.
    virtual cIActiveAnim* ActiveAnim(const cIChoreoRequest* request) const = 0;
    // Asks the running animations from `startIndex` on for `iid`; true at the first that answers (`out`
    // then holds a reference).
    virtual bool QIActiveAnim(uint32_t iid, void** out, uint32_t startIndex) const = 0;
    virtual int32_t IndexOfActiveAnim(const cIActiveAnim* animation) const = 0;
    virtual uint32_t NumActiveAnims() const = 0;
    virtual uint32_t UpdateOrder() const = 0;

protected:
    ~cIChoreoHandler() = default;
};

class cIChoreoHandlerAnim : public virtual cIChoreoHandler {
public:
    static constexpr uint32_t kIID = 0xA9DE6C97;

protected:
    ~cIChoreoHandlerAnim() = default;
};

class cIChoreoHandlerEvent : public virtual cIChoreoHandler {
public:
    static constexpr uint32_t kIID = 0xC8EBF854;

protected:
    ~cIChoreoHandlerEvent() = default;
};

class cIChoreoHandlerIK : public virtual cIChoreoHandler {
public:
    static constexpr uint32_t kIID = 0x48ECE762;

    // Every running animation without a request (the shared IK and look-at animations) computes afresh.
    virtual void ResetCurrentIKSolutionTicks() = 0;

protected:
    ~cIChoreoHandlerIK() = default;
};

class cIChoreoHandlerLoco : public virtual cIChoreoHandler {
public:
    static constexpr uint32_t kIID = 0xDC152DBF;

    // Held; the same set does nothing.
    virtual void SetCurrentLocoSet(cILocoSet* set) = 0;
    virtual void AddLocoSet(cILocoSet* set) = 0;
    // Nothing for an index out of range.
    virtual void RemoveLocoSet(uint32_t index) = 0;
    virtual cILocoSet* CurrentLocoSet() const = 0;
    // Null for an index out of range.
    virtual cILocoSet* LocoSet(uint32_t index) const = 0;
    // The first set of that id, or null.
    virtual cILocoSet* LocoSetByID(uint32_t id) const = 0;
    virtual int32_t IndexOfLocoSet(const cILocoSet* set) const = 0;
    virtual uint32_t NumLocoSets() const = 0;

protected:
    ~cIChoreoHandlerLoco() = default;
};

// The common handler: the plain count, the queue (borrowed), the current ticks, the running animations
// sorted by update order and the update list that keeps the entries of an update alive and lets running
// animations started during it join the same tick. A running animation that VXCOM cannot create is
// skipped and the others go on.
class cChoreoHandler : public virtual cIChoreoHandler {
public:
    cChoreoHandler(const cChoreoHandler&) = delete;
    cChoreoHandler& operator=(const cChoreoHandler&) = delete;

    // Ids 1 and cIChoreoHandler::kIID; the kinds add their own.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;

    void AnimUpdate(int32_t ticks) override;
    void TimeAdjustment(int32_t deltaTicks) override;
    void SetChoreoQueue(cIChoreoQueue* queue) override { mChoreoQueue = queue; }
    cIActiveAnim* ActiveAnim(uint32_t index) override;
    void AddActiveAnim(cIActiveAnim* animation, cIChoreoRequest* request) override;
    void RemoveActiveAnim(uint32_t index) override;
    void RemoveAllActiveAnims() override;
    // The base: with `started` nothing (false); without it every running animation of the request is
    // removed, from the last down (true).
    bool HandleChoreoRequest(cIChoreoRequest* request, bool started) override;
    cIChoreoQueue* ChoreoQueue() const override { return mChoreoQueue; }
    int32_t CurrentTicks() const override { return mCurrentTicks; }
    const cIActiveAnim* ActiveAnim(uint32_t index) const override;
    cIActiveAnim* ActiveAnim(const cIChoreoRequest* request) const override;
    bool QIActiveAnim(uint32_t iid, void** out, uint32_t startIndex) const override;
    int32_t IndexOfActiveAnim(const cIActiveAnim* animation) const override;
    uint32_t NumActiveAnims() const override { return static_cast<uint32_t>(mActiveAnims.size()); }

    // Empties the update list and removes every running animation.
    virtual ~cChoreoHandler();
    virtual void SetCurrentTicks(int32_t ticks) { mCurrentTicks = ticks; }

protected:
    cChoreoHandler() = default;

    // A new running animation of that class (asked for cIActiveAnim), or null.
    static cKJAutoRefCount<cIActiveAnim> CreateActiveAnim(uint32_t clsid);

private:
    uint32_t mCount = 0;
    cIChoreoQueue* mChoreoQueue = nullptr;
    int32_t mCurrentTicks = kUnsetTicks;
    std::vector<cKJAutoRefCount<cIActiveAnim>> mActiveAnims;
    std::vector<cKJAutoRefCount<cIActiveAnim>> mUpdateList;
};

// Locomotion requests with a path: one running locomotion (0xBC15313F). Order 1.
class cChoreoHandlerLoco final : public cChoreoHandler, public virtual cIChoreoHandlerLoco {
public:
    static constexpr uint32_t kCLSID = 0x7C152DC7;

    cChoreoHandlerLoco() = default;
    ~cChoreoHandlerLoco() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool HandleChoreoRequest(cIChoreoRequest* request, bool started) override;
    uint32_t UpdateOrder() const override { return 1; }

    void SetCurrentLocoSet(cILocoSet* set) override { mCurrentLocoSet = set; }
    void AddLocoSet(cILocoSet* set) override { mLocoSets.emplace_back(set); }
    void RemoveLocoSet(uint32_t index) override;
    cILocoSet* CurrentLocoSet() const override { return mCurrentLocoSet; }
    cILocoSet* LocoSet(uint32_t index) const override;
    cILocoSet* LocoSetByID(uint32_t id) const override;
    int32_t IndexOfLocoSet(const cILocoSet* set) const override;
    uint32_t NumLocoSets() const override { return static_cast<uint32_t>(mLocoSets.size()); }

private:
    cKJAutoRefCount<cILocoSet> mCurrentLocoSet;
    std::vector<cKJAutoRefCount<cILocoSet>> mLocoSets;
};

// Animation requests with a resource: skeletal, camera and attribute running animations by the
// resource's targets. Order 2.
class cChoreoHandlerAnim final : public cChoreoHandler, public virtual cIChoreoHandlerAnim {
public:
    static constexpr uint32_t kCLSID = 0xA9DE6C9C;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool HandleChoreoRequest(cIChoreoRequest* request, bool started) override;
    uint32_t UpdateOrder() const override { return 2; }
};

// Animation requests with IK chains (one running IK animation per chained skeletal target) and look-at
// requests (one shared running look-at). Order 3.
class cChoreoHandlerIK final : public cChoreoHandler, public virtual cIChoreoHandlerIK {
public:
    static constexpr uint32_t kCLSID = 0x68ECE76A;

    bool QueryInterface(uint32_t iid, void** out) override;
    // RemoveExpiredActiveAnimIKs, then the base update.
    void AnimUpdate(int32_t ticks) override;
    bool HandleChoreoRequest(cIChoreoRequest* request, bool started) override;
    uint32_t UpdateOrder() const override { return 3; }
    void ResetCurrentIKSolutionTicks() override;
    // Removes, from the last down, the running animations no requesting animation uses any more, with
    // their outlets.
    virtual void RemoveExpiredActiveAnimIKs();
};

// Animation requests with a resource and locomotion requests with a path: one running event animation.
// Order 4.
class cChoreoHandlerEvent final : public cChoreoHandler, public virtual cIChoreoHandlerEvent {
public:
    static constexpr uint32_t kCLSID = 0xC8EBF859;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool HandleChoreoRequest(cIChoreoRequest* request, bool started) override;
    uint32_t UpdateOrder() const override { return 4; }
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerAnim();
uint32_t VXCOM_nVXSceneDBAnim_cChoreoHandlerAnimCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerLoco();
uint32_t VXCOM_nVXSceneDBAnim_cChoreoHandlerLocoCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerIK();
uint32_t VXCOM_nVXSceneDBAnim_cChoreoHandlerIKCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerEvent();
uint32_t VXCOM_nVXSceneDBAnim_cChoreoHandlerEventCLSID();
