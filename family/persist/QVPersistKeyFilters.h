#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKeyFilter.h"

// The persistence system's key filters. Each includes the keys of one set; the count is plain (one thread
// at a time), starts at 0, and Release destroys a filter when it finds the count below 2.

// Includes every key.
class cQVPersistResourceKeyFilter : public cVXPersistResourceKeyFilter {
public:
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override;
};

class cQVPersistResourceKeyFilterByGroup : public cQVPersistResourceKeyFilter {
public:
    explicit cQVPersistResourceKeyFilterByGroup(uint32_t group) : mGroup(group) {}
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override;

private:
    uint32_t mGroup;
};

// Instance and second instance play no part.
class cQVPersistResourceKeyFilterByGroupAndType : public cQVPersistResourceKeyFilter {
public:
    cQVPersistResourceKeyFilterByGroupAndType(uint32_t type, uint32_t group) : mType(type), mGroup(group) {}
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override;

private:
    uint32_t mType;
    uint32_t mGroup;
};

// String tables ("STR#"), kept by the small-object cache.
class cQVPersistSmallObjectKeyFilter : public cQVPersistResourceKeyFilter {
public:
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override;
};

// Object definitions and the other long-lived types of the long-term cache.
class cQVPersistLongTermObjectKeyFilter : public cQVPersistResourceKeyFilter {
public:
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override;
};

// The character types ("BCON", "BHAV", "TTAB") of the Kivo cache.
class cQVPersistKivoKeyFilter : public cQVPersistResourceKeyFilter {
public:
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override;
};
