#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"

// The base filter: includes every key. The count is a plain counter that starts at 0; Release destroys
// the filter when it finds the count below 2 and returns 0. A filter belongs to one thread at a time.
class cVXPersistResourceKeyFilter : public cIVXPersistResourceKeyFilter {
public:
    cVXPersistResourceKeyFilter() = default;
    virtual ~cVXPersistResourceKeyFilter() = default;
    cVXPersistResourceKeyFilter(const cVXPersistResourceKeyFilter&) = delete;
    cVXPersistResourceKeyFilter& operator=(const cVXPersistResourceKeyFilter&) = delete;

    // Answers cIVXPersistResourceKeyFilter::kIID and 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override;

private:
    uint32_t mRefCount = 0;
};

// Includes the keys of one type.
class cVXPersistResourceKeyFilterByType : public cVXPersistResourceKeyFilter {
public:
    explicit cVXPersistResourceKeyFilterByType(uint32_t type) : mType(type) {}
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override { return key.type == mType; }

private:
    uint32_t mType;
};

// Includes the keys of one group.
class cVXPersistResourceKeyFilterByGroup : public cVXPersistResourceKeyFilter {
public:
    explicit cVXPersistResourceKeyFilterByGroup(uint32_t group) : mGroup(group) {}
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override { return key.group == mGroup; }

private:
    uint32_t mGroup;
};
