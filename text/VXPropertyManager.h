#pragma once

#include <cstdint>
#include <functional>

#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "framework/KJSystemService.h"
#include "framework/VXMessage2.h"
#include "text/VXPropertySet.h"

class cKJMessage2Standard;

// The property manager's interface: a property set that tells registered message targets when a value is
// stored under their key. The notification is a second-generation message of the type the target
// registered with: Void1 points at the key (an ibasic_string<char>) and Void2 at the value now stored
// (the manager's own cIVXAny); both pointers are valid during DoMessage only. No other part of the message
// is set. Notifications are sent synchronously, before the call that caused them returns.
template <typename Traits> class cIVXPropertyManagerT : public cIVXUnknown {
public:
    using tKey = typename Traits::tKey;
    static constexpr uint32_t kIID = Traits::kPropertyManagerIID;

    // The manager's own property set, without a reference. SetValue through it notifies as the manager's
    // does.
    virtual cIVXPropertySetT<Traits>* AsPropertySet() = 0;
    // Registers `target` for `key` (keys compare as the set's keys), holding one reference to it. False,
    // changing and sending nothing, when `target` is null or already registered for the key; its first
    // message type stays in use. When the key has a value, the new target alone is sent it at once; else
    // a given default is stored and every target of the key is told; else nobody is told.
    virtual bool AddNotification(cIVXMessageTarget2* target, uint32_t messageType, const tKey& key,
                                 const cIVXAny* defaultValue) = 0;
    // Removes the target's registration for the key, whatever message type is given, and releases it.
    // False only when the key has no registrations at all.
    virtual bool RemoveNotification(cIVXMessageTarget2* target, uint32_t messageType, const tKey& key) = 0;
    // Removes the target's registrations for every key; true when at least one was removed.
    virtual bool RemoveAllNotifications(cIVXMessageTarget2* target) = 0;

protected:
    ~cIVXPropertyManagerT() = default;
};

// Orders registrations by the target's address alone, so a target is registered at most once per key.
struct cLessMessageTarget2 {
    using is_transparent = void;

    static const void* Address(const cKJAutoRefCount<cIVXMessageTarget2>& target) {
        return static_cast<cIVXMessageTarget2*>(target);
    }
    static const void* Address(const cIVXMessageTarget2* target) { return target; }

    template <typename Left, typename Right> bool operator()(const Left& left, const Right& right) const {
        return std::less<const void*>()(Address(left), Address(right));
    }
};

// The system's one global property set, a system service (kServiceID, init and tick priority 0) that the
// application creates and adds to the framework. Found with GetSystemService and the manager interface id
// or the set interface id.
//
// QueryInterface answers the manager interface, then the set's ids (1 and the set interface id), then the
// system-service interface. All of them share the set's plain count; the last Release destroys the
// manager. Only SetValue notifies; SetValueDefault, ClearValue, ClearAll, CopyFrom and the lookups do not.
//
// Targets stay registered, and alive, until they are removed, Shutdown runs or the manager is destroyed.
// A notification walks a copy of the key's registrations that holds a reference to each target, so a
// target may register, unregister or set values (which notifies again, before DoMessage returns) from
// inside DoMessage; a target removed during the walk still gets that walk's message. When a target clears
// the key's value, the walk stops, as there is no value left to point at.
//
// Used on the main thread: nothing is locked.
template <typename Traits>
class cVXPropertyManagerT : public cVXPropertySetT<Traits>,
                            public cIVXPropertyManagerT<Traits>,
                            public cKJSystemService {
public:
    using tKey = typename Traits::tKey;
    static constexpr uint32_t kServiceID = 0x0AC1887E;

    cVXPropertyManagerT();
    cVXPropertyManagerT(const cVXPropertyManagerT&) = delete;
    cVXPropertyManagerT& operator=(const cVXPropertyManagerT&) = delete;
    // Releases every registered target, then destroys the values.
    ~cVXPropertyManagerT() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // The set's SetValue; when it stores the value, every target of the key is told.
    bool SetValue(const tKey& key, const cIVXAny& value) override;

    cIVXPropertySetT<Traits>* AsPropertySet() override;
    bool AddNotification(cIVXMessageTarget2* target, uint32_t messageType, const tKey& key,
                         const cIVXAny* defaultValue) override;
    bool RemoveNotification(cIVXMessageTarget2* target, uint32_t messageType, const tKey& key) override;
    bool RemoveAllNotifications(cIVXMessageTarget2* target) override;

    // Nothing to start: true.
    bool Init() override;
    // Releases every registered target, then clears the set: true.
    bool Shutdown() override;

    // Sends the key's notification to every target registered for it.
    void NotifyAllTargets(const tKey& key);

private:
    using tTarget = cKJAutoRefCount<cIVXMessageTarget2>;
    // Registered target -> the message type it registered with.
    using tRegistrations = imap<tTarget, uint32_t, cLessMessageTarget2>;
    using tNotificationTable = imap<tKey, tRegistrations, typename Traits::cKeyLess>;

    // A new notification pointing at `key`, which must outlive it; type and value are set per target.
    static cKJAutoRefCount<cKJMessage2Standard> MakeMessage(const tKey& key);
    // Empties the table; targets are released after the table is empty, so one that calls back into the
    // manager from its destructor finds no registrations.
    void ReleaseAllTargets();

    tNotificationTable mNotifications;
};

extern template class cVXPropertyManagerT<tVXPropertyKeyStringTraits>;

// The property manager has text keys only.
using cIVXPropertyManager = cIVXPropertyManagerT<tVXPropertyKeyStringTraits>;
using cVXPropertyManager = cVXPropertyManagerT<tVXPropertyKeyStringTraits>;
