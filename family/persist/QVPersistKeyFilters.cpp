/*
 * Answers for one key at a time whether it belongs to a set, by comparing its type or group with
 * fixed values or with those given to the constructor.
 */
#include "family/persist/QVPersistKeyFilters.h"

bool cQVPersistResourceKeyFilter::IsKeyIncluded(const cVXPersistResourceKey& /*key*/) {
    return true;
}

bool cQVPersistResourceKeyFilterByGroup::IsKeyIncluded(const cVXPersistResourceKey& key) {
    return key.group == mGroup;
}

bool cQVPersistResourceKeyFilterByGroupAndType::IsKeyIncluded(const cVXPersistResourceKey& key) {
    return key.type == mType && key.group == mGroup;
}

bool cQVPersistSmallObjectKeyFilter::IsKeyIncluded(const cVXPersistResourceKey& key) {
    // The code is the four characters of the type name in order: 0x53, 0x54, 0x52 and 0x23 spell
    // "STR#".
    return key.type == 0x53545223;
}

bool cQVPersistLongTermObjectKeyFilter::IsKeyIncluded(const cVXPersistResourceKey& key) {
    switch (key.type) {
    case 0x4C697E5A:
    case 0x4F424A44:
    case 0x5B12BF90:
    case 0xEBCF3E27:
        return true;
    default:
        return false;
    }
}

bool cQVPersistKivoKeyFilter::IsKeyIncluded(const cVXPersistResourceKey& key) {
    switch (key.type) {
    case 0x42434F4E:
    case 0x42484156:
    case 0x54544142:
        return true;
    default:
        return false;
    }
}
