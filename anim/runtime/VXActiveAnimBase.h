#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXActiveAnim.h"
#include "framework/KJAutoRefCount.h"

namespace nVXSceneDBAnim {

class cIEventKey;
class cIEventKeyList;

// The base of every running animation: the plain count, the handler and request as plain
// pointers (the handler owns the running animation, the handler's list keeps the request alive), the held
// uber channels, the event key list made by class id 0x9B427BF9, the associated running animations and
// the number of associated requests. Subclasses supply AnimUpdate and InitChannelNetwork and answer their
// own interface ids before passing on to this QueryInterface. No class id: it is never created directly.
class cActiveAnim : public virtual cIActiveAnim {
public:
    cActiveAnim(const cActiveAnim&) = delete;
    cActiveAnim& operator=(const cActiveAnim&) = delete;

    // Ids 1 and cIActiveAnim::kIID, with a reference; false otherwise (`out` left untouched).
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;

    // The base stores no ticks.
    void TimeAdjustment(int32_t deltaTicks) override;
    void SetChoreoRequest(cIChoreoRequest* request) override { mChoreoRequest = request; }
    void SetNumAssociatedChoreoRequests(uint32_t count) override { mNumAssociatedChoreoRequests = count; }
    void SetChoreoHandler(cIChoreoHandler* handler) override { mChoreoHandler = handler; }
    cChannelUber* UberChannel(uint32_t index) override;
    void AddUberChannel(cChannelUber* channel) override;
    void AddUberChannelToHead(cChannelUber* channel) override;
    void RemoveUberChannel(uint32_t index) override;
    void ShutdownChannelNetwork(bool dropEmptiedOutlets) override;
    cIChoreoRequest* ChoreoRequest() const override { return mChoreoRequest; }
    cIChoreoHandler* ChoreoHandler() const override { return mChoreoHandler; }
    uint32_t NumAssociatedChoreoRequests() const override;
    const cChannelUber* UberChannel(uint32_t index) const override;
    int32_t IndexOfUberChannel(const cChannelUber* channel) const override;
    uint32_t NumUberChannels() const override { return static_cast<uint32_t>(mUberChannels.size()); }
    uint32_t UpdateOrder() const override { return 0; }

    // Shuts the network down (the base version), clears both pointers and the event keys, then frees the
    // associated running animations and the uber channels.
    virtual ~cActiveAnim();
    // Forward to the event key list.
    virtual void AddEventKey(cIEventKey* key);
    virtual void RemoveEventKey(uint32_t index);
    virtual void RemoveTailEventKeys(uint32_t index);
    virtual void RemoveAllEventKeys();
    // Without an added reference; null when the list could not be created.
    virtual cIEventKeyList* EventKeyList() const;
    virtual cIEventKey* EventKey(uint32_t index) const;
    virtual int32_t IndexOfEventKey(const cIEventKey* key, uint32_t start) const;
    virtual uint32_t NumEventKeys() const;

    // The associated running animations (held): others that serve this one.
    void AddAssociatedActiveAnim(cIActiveAnim* animation);
    uint32_t NumAssociatedActiveAnims() const { return static_cast<uint32_t>(mAssociatedActiveAnims.size()); }
    cIActiveAnim* AssociatedActiveAnim(uint32_t index) const { return mAssociatedActiveAnims[index]; }

protected:
    cActiveAnim();

private:
    void ShutdownChannelNetworkBase(bool dropEmptiedOutlets);
    // Steps of the shutdown for one uber channel: its function, its record in its outlet and, when asked,
    // the outlet it left empty.
    void LeaveOutlet(cChannelUber* channel, bool dropEmptiedOutlets);

    uint32_t mCount = 0;
    cIChoreoHandler* mChoreoHandler = nullptr;
    cIChoreoRequest* mChoreoRequest = nullptr;
    std::vector<cKJAutoRefCount<cChannelUber>> mUberChannels;
    cKJAutoRefCount<cIEventKeyList> mEventKeyList;
    std::vector<cKJAutoRefCount<cIActiveAnim>> mAssociatedActiveAnims;
    uint32_t mNumAssociatedChoreoRequests = 0;
};

} // namespace nVXSceneDBAnim
