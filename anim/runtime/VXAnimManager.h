#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimServices.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGExtension.h"

namespace nVXSceneGraph {
class cISceneNode;
}

namespace nVXSceneDBAnim {

class cIAnimTimerFull;

// The whole interface of the animation manager, of which cIAnimManager is the part the
// queues and channel functions use. Passes are 0 and 1; positions must be below the matching count
// (getters answer null beyond it).
class cIAnimManagerFull : public virtual cIAnimManager {
public:
    static constexpr uint32_t kIID = 0x3AFEEF61;

    // Held; leaves the old timer and joins the new one.
    virtual void SetAnimTimer(cIAnimTimerFull* timer) = 0;
    // Removes every queue, drops the timer and leaves the scene node.
    virtual void Shutdown() = 0;
    // Both passes at the timer's frame time, then the removal lists.
    virtual void AnimUpdate(bool updateOutlets, bool removeExpired) = 0;
    virtual void TimeAdjustment(int32_t deltaTicks) = 0;
    virtual cIChoreoQueue* ChoreoQueue(uint32_t index) = 0;
    // Held; sets this manager on the queue.
    virtual void AddChoreoQueue(cIChoreoQueue* queue) = 0;
    virtual void AddToRemovalList(cIChoreoQueue* queue) = 0;
    virtual cIChoreoQueue* ChoreoQueueInPass(uint32_t index, uint32_t pass) = 0;
    virtual void ProcessRemovalLists() = 0;
    virtual nVXSceneGraph::cISceneNode* SceneNode() const = 0;
    virtual const cIChoreoQueue* ChoreoQueue(uint32_t index) const = 0;
    virtual int32_t IndexOfChoreoQueue(const cIChoreoQueue* queue) const = 0;
    virtual uint32_t NumChoreoQueues() const = 0;
    virtual const cIChoreoQueue* ChoreoQueueInPass(uint32_t index, uint32_t pass) const = 0;
    virtual uint32_t NumChoreoQueuesInPass(uint32_t pass) const = 0;
    // The timer as the full interface, without a reference.
    virtual cIAnimTimerFull* AnimTimerFull() const = 0;

protected:
    ~cIAnimManagerFull() = default;
};

// The animation manager of one scene: the extension "anim_manager" on the scene node. Only the queue list
// holds references; passes and removal lists are plain pointers applied by ProcessRemovalLists.
// Persisted as its type information ("cAnimManager", 0x5AFEEF66, 2) and the extension's block only.
class cAnimManager final : public nVXSceneGraph::cExtension, public virtual cIAnimManagerFull {
public:
    static constexpr uint32_t kCLSID = 0x5AFEEF66;
    static constexpr uint32_t kVersion = 2;

    cAnimManager() = default;
    cAnimManager(const cAnimManager&) = delete;
    cAnimManager& operator=(const cAnimManager&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cExtension::AddRef(); }
    uint32_t Release() override { return cExtension::Release(); }
    // Null: a manager is never cloned.
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override { return kExtensionName; }
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    void AddChoreoQueueToPass(cIChoreoQueue* queue, uint32_t pass) override;
    int32_t IndexOfChoreoQueueInPass(const cIChoreoQueue* queue, uint32_t pass) const override;
    void AddToPassRemovalList(cIChoreoQueue* queue, uint32_t pass) override;
    cIAnimTimer* AnimTimer() const override;

    void SetAnimTimer(cIAnimTimerFull* timer) override;
    void Shutdown() override;
    void AnimUpdate(bool updateOutlets, bool removeExpired) override;
    void TimeAdjustment(int32_t deltaTicks) override;
    cIChoreoQueue* ChoreoQueue(uint32_t index) override;
    void AddChoreoQueue(cIChoreoQueue* queue) override;
    void AddToRemovalList(cIChoreoQueue* queue) override;
    cIChoreoQueue* ChoreoQueueInPass(uint32_t index, uint32_t pass) override;
    void ProcessRemovalLists() override;
    nVXSceneGraph::cISceneNode* SceneNode() const override;
    const cIChoreoQueue* ChoreoQueue(uint32_t index) const override;
    int32_t IndexOfChoreoQueue(const cIChoreoQueue* queue) const override;
    uint32_t NumChoreoQueues() const override { return static_cast<uint32_t>(mQueues.size()); }
    const cIChoreoQueue* ChoreoQueueInPass(uint32_t index, uint32_t pass) const override;
    uint32_t NumChoreoQueuesInPass(uint32_t pass) const override;
    cIAnimTimerFull* AnimTimerFull() const override { return mTimer; }

    // Sizes of the removal lists, for tests.
    uint32_t NumInRemovalList() const { return static_cast<uint32_t>(mRemovalList.size()); }
    uint32_t NumInPassRemovalList(uint32_t pass) const;

protected:
    // Leaves the timer and clears the manager pointer of every queue still held.
    ~cAnimManager() override;

private:
    cKJAutoRefCount<cIAnimTimerFull> mTimer;
    std::vector<cKJAutoRefCount<cIChoreoQueue>> mQueues;
    std::vector<cIChoreoQueue*> mRemovalList;
    std::vector<cIChoreoQueue*> mPasses[2];
    std::vector<cIChoreoQueue*> mPassRemovalLists[2];
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimManager();
uint32_t VXCOM_nVXSceneDBAnim_cAnimManagerCLSID();
