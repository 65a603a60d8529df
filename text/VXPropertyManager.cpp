/*
 * A property set that tells registered targets when a key's value is set. Registrations are kept
 * per key, then per target with the message type that target asked for, and they hold references
 * to the targets. SetValue stores first and then notifies; AddNotification also reports a value
 * already present or installs a default. Messages carry bare pointers to the key and the value, so
 * both must stay alive while DoMessage runs. Targets may call back into the manager, which is why
 * the table is put in order before a target is told or released.
 */
#include "text/VXPropertyManager.h"

#include <utility>

#include "framework/KJMessage2Standard.h"

template <typename Traits>
cVXPropertyManagerT<Traits>::cVXPropertyManagerT() : cKJSystemService(kServiceID, 0, 0) {}

// Releasing in the body, while the members still exist, lets a target's destructor call back and
// find a usable, empty table.
template <typename Traits> cVXPropertyManagerT<Traits>::~cVXPropertyManagerT() {
    ReleaseAllTargets();
}

template <typename Traits> bool cVXPropertyManagerT<Traits>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXPropertyManagerT<Traits>::kIID) {
        *out = static_cast<cIVXPropertyManagerT<Traits>*>(this);
        AddRef();
        return true;
    }
    if (cVXPropertySetT<Traits>::QueryInterface(iid, out)) {
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// AddRef and Release must forward to the same base, or references would be added to one count and
// taken from another.
template <typename Traits> uint32_t cVXPropertyManagerT<Traits>::AddRef() {
    return cVXPropertySetT<Traits>::AddRef();
}

template <typename Traits> uint32_t cVXPropertyManagerT<Traits>::Release() {
    return cVXPropertySetT<Traits>::Release();
}

template <typename Traits> bool cVXPropertyManagerT<Traits>::SetValue(const tKey& key, const cIVXAny& value) {
    if (!cVXPropertySetT<Traits>::SetValue(key, value)) {
        return false;
    }
    NotifyAllTargets(key);
    return true;
}

template <typename Traits> cIVXPropertySetT<Traits>* cVXPropertyManagerT<Traits>::AsPropertySet() {
    return this;
}

template <typename Traits>
bool cVXPropertyManagerT<Traits>::AddNotification(cIVXMessageTarget2* target, uint32_t messageType,
                                                  const tKey& key, const cIVXAny* defaultValue) {
    if (target == nullptr) {
        return false;
    }
    auto entry = mNotifications.try_emplace(key).first;
    // An existing registration keeps its first message type: registering with 5 and then with 7
    // answers false, leaves 5 and sends nothing. No empty entry is left behind, since this can
    // fail only when the target is already in it.
    if (!entry->second.try_emplace(tTarget(target), messageType).second) {
        return false;
    }
    if (cIVXAny* value = this->Value(key)) {
        // The new target learns the current value; the others already know it. The key is copied because
        // the target may remove the table entry while it reads the message.
        const tKey storedKey = entry->first;
        cKJAutoRefCount<cKJMessage2Standard> message = MakeMessage(storedKey);
        message->SetType(messageType);
        message->SetVoid2(value);
        target->DoMessage(message);
    } else if (defaultValue != nullptr) {
        this->SetValueDefault(key, *defaultValue);
        // The new target is already in the table, so this walk reaches it along with the others.
        NotifyAllTargets(key);
    }
    return true;
}

template <typename Traits>
bool cVXPropertyManagerT<Traits>::RemoveNotification(cIVXMessageTarget2* target, uint32_t, const tKey& key) {
    auto entry = mNotifications.find(key);
    if (entry == mNotifications.end()) {
        return false;
    }
    // The target is released when `removed` goes, after the table is consistent again: its destructor may
    // call back into the manager.
    typename tRegistrations::node_type removed;
    auto registration = entry->second.find(target);
    if (registration != entry->second.end()) {
        // Extracting moves the node out without destroying it, so the target's reference outlives
        // the erase below.
        removed = entry->second.extract(registration);
    }
    if (entry->second.empty()) {
        mNotifications.erase(entry);
    }
    return true;
}

template <typename Traits>
bool cVXPropertyManagerT<Traits>::RemoveAllNotifications(cIVXMessageTarget2* target) {
    // The nodes are kept until the walk ends; releasing a target inside the loop could let its
    // destructor change the table and invalidate the iterator.
    ivector<typename tRegistrations::node_type> removed;
    for (auto entry = mNotifications.begin(); entry != mNotifications.end();) {
        auto registration = entry->second.find(target);
        if (registration != entry->second.end()) {
            removed.push_back(entry->second.extract(registration));
        }
        entry = entry->second.empty() ? mNotifications.erase(entry) : std::next(entry);
    }
    return !removed.empty();
}

template <typename Traits> bool cVXPropertyManagerT<Traits>::Init() {
    return true;
}

template <typename Traits> bool cVXPropertyManagerT<Traits>::Shutdown() {
    // Targets go before the values, so no registration made earlier is still in place while the
    // values are cleared.
    ReleaseAllTargets();
    this->ClearAll();
    return true;
}

template <typename Traits> void cVXPropertyManagerT<Traits>::NotifyAllTargets(const tKey& key) {
    auto entry = mNotifications.find(key);
    if (entry == mNotifications.end()) {
        return;
    }
    // Targets may change the registrations, even remove the key's entry, while they are told, so the walk
    // goes over copies of the key and of the registrations.
    const tKey storedKey = entry->first;
    const ivector<std::pair<tTarget, uint32_t>> registrations(entry->second.begin(), entry->second.end());
    cKJAutoRefCount<cKJMessage2Standard> message = MakeMessage(storedKey);
    // The value is looked up anew for each target. If the first target sets 5 to 6, a nested walk
    // reports 6 to all, and this walk then gives the later targets 6 as well, not the old 5.
    for (const auto& [target, messageType] : registrations) {
        // An earlier target may have cleared the value; a message must never point at a destroyed one.
        cIVXAny* value = this->Value(storedKey);
        if (value == nullptr) {
            return;
        }
        message->SetType(messageType);
        message->SetVoid2(value);
        target->DoMessage(message);
    }
}

template <typename Traits>
cKJAutoRefCount<cKJMessage2Standard> cVXPropertyManagerT<Traits>::MakeMessage(const tKey& key) {
    cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard);
    // The key is not copied, so the caller's key must outlive the message's use; the caller also
    // fills in the type and value.
    message->SetVoid1(const_cast<tKey*>(&key));
    return message;
}

template <typename Traits> void cVXPropertyManagerT<Traits>::ReleaseAllTargets() {
    tNotificationTable released;
    // After the swap the manager's table is already empty when `released` goes out of scope and
    // drops the references.
    released.swap(mNotifications);
}

// The member templates are defined in this source file, so other source files can link only
// against the traits instantiated here.
template class cVXPropertyManagerT<tVXPropertyKeyStringTraits>;
