/*
 * Adds or removes a target's notifications for a whole set of message types in one call. Types are
 * gathered through AddMessageType first, since each later call walks the set as it stands then.
 * The server is the one passed in or, failing that, the framework's.
 */
#include "framework/KJMessageAutoNotification.h"

#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer2.h"

namespace {

// The given server, or the framework's; the holder keeps it only for the duration of one call.
cKJAutoRefCount<cIVXMessageServer2> ServerToUse(cIVXMessageServer2* server) {
    cKJAutoRefCount<cIVXMessageServer2> held(server);
    cIVXFrameWork* framework = KJGetFramework();
    // With neither a given server nor a framework the holder stays empty, and both callers then
    // return without doing anything.
    if (held == nullptr && framework != nullptr) {
        framework->GetSystemService(cVXMessageServer2::kServiceID, cIVXMessageServer2::kIID,
                                    held.AsPPVoidParam());
    }
    return held;
}

} // namespace

void cKJAutoMsg2Notification::AddMessageType(uint32_t type) {
    mMessageTypes.insert(type);
}

void cKJAutoMsg2Notification::AddAllNotifications(cIVXMessageTarget2* target, cIVXMessageServer2* server) {
    cKJAutoRefCount<cIVXMessageServer2> held = ServerToUse(server);
    if (held == nullptr) {
        return;
    }
    for (uint32_t type : mMessageTypes) {
        held->AddNotification(target, type);
    }
}

void cKJAutoMsg2Notification::RemoveAllNotifications(cIVXMessageTarget2* target, cIVXMessageServer2* server) {
    cKJAutoRefCount<cIVXMessageServer2> held = ServerToUse(server);
    if (held == nullptr) {
        return;
    }
    // To undo an earlier AddAllNotifications, the target and server must be the same as in that
    // call.
    for (uint32_t type : mMessageTypes) {
        held->RemoveNotification(target, type);
    }
}
