/*
 * Packs resource keys into byte-array window parameters and unpacks them again. The readers fetch
 * the whole array through ReadKeyBytes and lift one key out of it with KeyAt; the writers fill a
 * byte vector with PutKey and replace the parameter through StoreBytes. No state is kept between
 * calls, so an insertion is a read, a change to a local copy and a write back.
 */
#include "ui/scripts/VXUIScriptUtils.h"

#include <cstring>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"

namespace {

constexpr uint32_t kKeyBytes = 16;

// The parameter's bytes when it is a byte array; false otherwise.
bool ReadKeyBytes(cIVXWin* window, uint32_t id, std::vector<uint8_t>& bytes) {
    cKJAutoRefCount<cIVXVariant> value;
    if (window == nullptr || !window->GetParam(id, value.AsPPTypeParam()) || value == nullptr ||
        value->GetType() != tagKJVariant::kArray) {
        return false;
    }
    bytes.resize(value->GetCount());
    uint32_t length = value->GetCount();
    // An empty array is a successful read of no keys; the copy is skipped because an empty
    // vector's data() may be null.
    return bytes.empty() || value->GetValVoid(bytes.data(), length);
}

void StoreBytes(cIVXWin* window, uint32_t id, const std::vector<uint8_t>& bytes) {
    cKJAutoRefCount<cIVXVariant> value(new cKJVariant());
    value->SetValVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    window->SetParam(id, value);
}

// The caller must have checked that 16 bytes lie at the offset. The word order has to match
// PutKey's.
cVXPersistResourceKey KeyAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t words[4];
    std::memcpy(words, bytes.data() + offset, kKeyBytes);
    return cVXPersistResourceKey(words[0], words[1], words[2], words[3]);
}

void PutKey(std::vector<uint8_t>& bytes, size_t offset, const cVXPersistResourceKey& key) {
    const uint32_t words[4] = {key.type, key.group, key.instance, key.resource};
    std::memcpy(bytes.data() + offset, words, kKeyBytes);
}

} // namespace

namespace nsVXUIScriptUtils {

void SetResourceKeyParam(cIVXWin* window, uint32_t id, const cVXPersistResourceKey& key) {
    if (window == nullptr) {
        return;
    }
    std::vector<uint8_t> bytes(kKeyBytes);
    PutKey(bytes, 0, key);
    StoreBytes(window, id, bytes);
}

bool GetResourceKeyParam(cIVXWin* window, uint32_t id, cVXPersistResourceKey& key) {
    std::vector<uint8_t> bytes;
    if (!ReadKeyBytes(window, id, bytes) || bytes.size() != kKeyBytes) {
        return false;
    }
    key = KeyAt(bytes, 0);
    return true;
}

bool GetResourceKeyParamIndex(cIVXWin* window, uint32_t id, int32_t index, cVXPersistResourceKey& key) {
    std::vector<uint8_t> bytes;
    // Whole keys are counted: 40 bytes hold two, so index 1 reads from byte 16 and index 2 fails.
    // The negative test must precede the cast, which would turn -1 into a huge size.
    if (!ReadKeyBytes(window, id, bytes) || index < 0 ||
        static_cast<size_t>(index) >= bytes.size() / kKeyBytes) {
        return false;
    }
    key = KeyAt(bytes, static_cast<size_t>(index) * kKeyBytes);
    return true;
}

bool InsertResourceKeyParamIndex(cIVXWin* window, uint32_t id, int32_t index,
                                 const cVXPersistResourceKey& key) {
    if (window == nullptr) {
        return false;
    }
    std::vector<uint8_t> bytes;
    cKJAutoRefCount<cIVXVariant> existing;
    if (!window->GetParam(id, existing.AsPPTypeParam())) {
        SetResourceKeyParam(window, id, key);
        return true;
    }
    // A parameter that exists but is no byte array is left as it was.
    if (!ReadKeyBytes(window, id, bytes)) {
        return false;
    }
    const size_t count = bytes.size() / kKeyBytes;
    if (index < 0 || static_cast<size_t>(index) > count) {
        return false;
    }
    // Bytes beyond the last whole key are dropped first, so an index equal to the count appends
    // directly after that key.
    bytes.resize(count * kKeyBytes);
    bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(index) * kKeyBytes, kKeyBytes, 0);
    PutKey(bytes, static_cast<size_t>(index) * kKeyBytes, key);
    StoreBytes(window, id, bytes);
    return true;
}

} // namespace nsVXUIScriptUtils
