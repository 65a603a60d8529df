#pragma once

#include <cstdint>
#include <set>

#include "framework/VXMessage2.h"

class cIVXMessageServer2;

// The set of message types one target listens to, registered and unregistered in one call each. A target
// keeps it as a member, fills it while it sets up and unregisters before it goes away: destroying the set
// unregisters nothing.
class cKJAutoMsg2Notification {
public:
    // A type already in the set is ignored.
    void AddMessageType(uint32_t type);

    // Register (unregister) the target with the server for every type, in ascending order. A null server
    // stands for the framework's second-generation server; without one nothing happens.
    void AddAllNotifications(cIVXMessageTarget2* target, cIVXMessageServer2* server);
    void RemoveAllNotifications(cIVXMessageTarget2* target, cIVXMessageServer2* server);

    const std::set<uint32_t>& MessageTypes() const { return mMessageTypes; }

private:
    std::set<uint32_t> mMessageTypes;
};
