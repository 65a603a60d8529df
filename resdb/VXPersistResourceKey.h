#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KJContainers.h"
#include "framework/VXUnknown.h"

// The identity of every resource: type, group, instance and resource number. The resource number is
// the high half of a 64-bit instance number and is 0 for ordinary keys.
//
// Equality compares all four fields. Sorted containers order by type, then group, then resource
// number, then instance (so by type, group and 64-bit instance number); hash containers hash by the
// instance alone and tell keys of one bucket apart by equality.
struct cVXPersistResourceKey {
    uint32_t type = 0;
    uint32_t group = 0;
    uint32_t instance = 0;
    uint32_t resource = 0;

    constexpr cVXPersistResourceKey() = default;
    constexpr cVXPersistResourceKey(uint32_t typeId, uint32_t groupId, uint32_t instanceId, uint32_t resourceNumber = 0)
        : type(typeId), group(groupId), instance(instanceId), resource(resourceNumber) {}

    constexpr bool operator==(const cVXPersistResourceKey& other) const {
        return type == other.type && group == other.group && instance == other.instance && resource == other.resource;
    }
    constexpr bool operator!=(const cVXPersistResourceKey& other) const { return !(*this == other); }
    constexpr bool operator<(const cVXPersistResourceKey& other) const {
        if (type != other.type) return type < other.type;
        if (group != other.group) return group < other.group;
        if (resource != other.resource) return resource < other.resource;
        return instance < other.instance;
    }
};

// The hash of hash containers keyed by resource key: the instance field alone.
struct cVXPersistResourceKeyHash {
    size_t operator()(const cVXPersistResourceKey& key) const { return key.instance; }
};

// The key list that key-listing operations append to, in order.
using cVXPersistResourceKeyList = ivector<cVXPersistResourceKey>;

// Says whether a key belongs to a selection. Listing operations take one; null includes every key.
class cIVXPersistResourceKeyFilter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8865CD89;

    virtual bool IsKeyIncluded(const cVXPersistResourceKey& key) = 0;

protected:
    ~cIVXPersistResourceKeyFilter() = default;
};
