#pragma once

#include <cstdint>

#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {

// The resource face shared by the objects kept as records (skin entries, the character-data records): the
// key, the count and the three answers of QueryInterface. The count is plain; Release destroys the object
// when it finds a count below 2.
template <typename Interface> class cQVRecordResource : public Interface {
public:
    // Answers 1, cIVXPersistResource::kIID and Interface::kIID with a reference added.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    cVXPersistResourceKey GetKey() override { return mKey; }
    bool SetKey(const cVXPersistResourceKey& key) override;
    uint32_t GetType() override { return mKey.type; }
    uint32_t GetGroup() override { return mKey.group; }
    uint32_t GetInstance() override { return mKey.instance; }
    bool SetType(uint32_t type) override;
    bool SetGroup(uint32_t group) override;
    bool SetInstance(uint32_t instance) override;
    uint32_t GetRefCount() override { return mRefCount; }

protected:
    cQVRecordResource() = default;
    virtual ~cQVRecordResource() = default;

private:
    uint32_t mRefCount = 0;
    cVXPersistResourceKey mKey;
};

template <typename Interface> bool cQVRecordResource<Interface>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIVXPersistResource::kIID && iid != Interface::kIID)) {
        return false;
    }
    *out = static_cast<Interface*>(this);
    AddRef();
    return true;
}

template <typename Interface> uint32_t cQVRecordResource<Interface>::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

template <typename Interface> bool cQVRecordResource<Interface>::SetKey(const cVXPersistResourceKey& key) {
    mKey = key;
    return true;
}

template <typename Interface> bool cQVRecordResource<Interface>::SetType(uint32_t type) {
    mKey.type = type;
    return true;
}

template <typename Interface> bool cQVRecordResource<Interface>::SetGroup(uint32_t group) {
    mKey.group = group;
    return true;
}

template <typename Interface> bool cQVRecordResource<Interface>::SetInstance(uint32_t instance) {
    mKey.instance = instance;
    return true;
}

} // namespace nQVMKRCore
