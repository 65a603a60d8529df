#pragma once

#include <cstdint>

#include "anim/resources/VXAnimServices.h"

namespace nVXSceneDBAnim {

// The module's default event handler: it walks the keys it is given and acts on none of them. Code that
// reacts to events implements cIEventHandler itself. The reference count is a plain counter.
class cEventHandler final : public cIEventHandler {
public:
    static constexpr uint32_t kCLSID = 0xDB4265EC;

    cEventHandler() = default;
    cEventHandler(const cEventHandler&) = delete;
    cEventHandler& operator=(const cEventHandler&) = delete;

    // Ids 1 and cIEventHandler::kIID; false for other ids or a null `out`, which is left untouched.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // Reads the type of each key from `firstIndex` up to the list's count; a null list reads nothing.
    void HandleEvents(int32_t ticks, int32_t elapsedTicks, float position, float positionDelta,
                      float duration, bool backward, cIEventKeyList* keys, uint32_t firstIndex,
                      cIChoreoRequest* request) override;

    virtual ~cEventHandler() = default;

private:
    uint32_t mCount = 0;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecEventHandler();
uint32_t VXCOM_nVXSceneDBAnim_cEventHandlerCLSID();
