#pragma once

#include <cstdint>

#include "resdb/VXPersistResource.h"

class cIVXString;

// The base of every resource kind: a thread-aware reference count and the key.
//
// The count starts at 0 and changes atomically, so a resource may be handed between threads. Release
// destroys the resource (through the virtual destructor) when its decrement reaches 0 and returns 0;
// hand a new resource to a holder before anyone releases it. The key fields are not locked.
class cVXPersistResource : public cIVXPersistResource {
public:
    cVXPersistResource() = default;
    virtual ~cVXPersistResource() = default;
    cVXPersistResource(const cVXPersistResource&) = delete;
    cVXPersistResource& operator=(const cVXPersistResource&) = delete;

    // Answers cIVXPersistResource::kIID and 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cVXPersistResourceKey GetKey() override;
    // The setters store the value and return true.
    bool SetKey(const cVXPersistResourceKey& key) override;
    uint32_t GetType() override;
    uint32_t GetGroup() override;
    uint32_t GetInstance() override;
    bool SetType(uint32_t type) override;
    bool SetGroup(uint32_t group) override;
    bool SetInstance(uint32_t instance) override;
    // The count at the moment of the call; another thread may change it at once.
    uint32_t GetRefCount() override;

    // Diagnostic texts; the base has none and returns false. Kinds with a text of their own declare
    // it on their own interfaces.
    bool DebugInstanceTag(cIVXString& tag);
    bool DebugTypeTag(cIVXString& tag);

private:
    volatile uint32_t mRefCount = 0;
    cVXPersistResourceKey mKey;
};
