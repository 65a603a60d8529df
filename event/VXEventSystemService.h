#pragma once

#include <cstdint>

#include "event/VXConnectionManager.h"
#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"

namespace nVXEvent {

// The published way to the connection manager: behaviour objects look the service up by its service id
// and ask it for the manager.
class cIEventSystemService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1B1E895A;
    static constexpr uint32_t kServiceID = 0x5B1E896F;

    // The program's connection manager, without a reference. It exists independently of the service and
    // outlives it.
    virtual cIConnectionManager* ConnectionManager() const = 0;

protected:
    virtual ~cIEventSystemService() = default;
};

// The event system service. Its priority puts it in the first start-up band, just before the message
// servers; it is not ticked. Init and Shutdown do nothing and succeed.
class cEventSystemService : public cIEventSystemService, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0x3B1E8967;
    static constexpr int32_t kPriority = 5000001;

    cEventSystemService();
    ~cEventSystemService() override = default;

    // cIEventSystemService::kIID gives the event-system view; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;

    cIConnectionManager* ConnectionManager() const override;
};

// Finds the connection manager through the framework's event system service; null when there is no
// framework or no such service yet.
cIConnectionManager* LookUpConnectionManager();

} // namespace nVXEvent

cIVXUnknown* VXCOM_nVXEvent_CreatecEventSystemService();
uint32_t VXCOM_nVXEvent_cEventSystemServiceCLSID();
