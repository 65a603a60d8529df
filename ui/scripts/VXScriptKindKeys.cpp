/*
 * Reads resource keys and signed numbers from a tag's properties, and stores an image key on a
 * window. The key readers fetch the first text of the id and scan hexadecimal numbers after an
 * opening brace. All three readers write their outputs only on success, so a default set by the
 * caller survives a failure.
 */
#include "ui/scripts/internal/VXScriptKindKeys.h"

#include "text/KJString.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"

namespace nsVXScriptKindValues {

bool GetScriptKeyPair(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& group,
                      uint32_t& instance) {
    cKJString text;
    int32_t values[2] = {};
    if (!GetScriptPropertyString(properties, id, text) ||
        ScanScriptText(text.ToChar(), "{%x,%x}", values, 2) != 2) {
        return false;
    }
    group = static_cast<uint32_t>(values[0]);
    instance = static_cast<uint32_t>(values[1]);
    return true;
}

bool GetScriptKey(const cVXScriptPropertyArray& properties, uint32_t id, cVXPersistResourceKey& key) {
    cKJString text;
    int32_t values[3] = {};
    if (!GetScriptPropertyString(properties, id, text) ||
        ScanScriptText(text.ToChar(), "{%x,%x,%x}", values, 3) != 3) {
        return false;
    }
    key = cVXPersistResourceKey(static_cast<uint32_t>(values[0]), static_cast<uint32_t>(values[1]),
                                static_cast<uint32_t>(values[2]), 0);
    return true;
}

// An unsigned property is taken bit for bit; otherwise the first text of the id must be a minus
// sign followed by decimal digits alone.
bool GetScriptSignedNumber(const cVXScriptPropertyArray& properties, uint32_t id, int32_t& value) {
    if (GetScriptPropertySint32(properties, id, value)) {
        return true;
    }
    cKJString text;
    if (!GetScriptPropertyString(properties, id, text)) {
        return false;
    }
    const char* chars = text.ToChar();
    if (chars[0] != '-' || chars[1] == 0) {
        return false;
    }
    uint64_t magnitude = 0;
    for (const char* c = chars + 1; *c != 0; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        magnitude = magnitude * 10 + uint64_t(*c - '0');
        // Checked after each digit, so the 64-bit product cannot overflow; the limit still admits
        // -2147483648.
        if (magnitude > 0x80000000ull) {
            return false;
        }
    }
    // Negates in unsigned arithmetic, which is defined for the whole range: "-5" gives 0xFFFFFFFB,
    // which is -5.
    value = static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude));
    return true;
}

// Keeps the key twice: as a full resource key under the given id, and as the group and instance
// noted for the script.
void StoreScriptImageKey(cIVXWin* window, uint32_t id, uint32_t group, uint32_t instance) {
    nsVXUIScriptUtils::SetResourceKeyParam(window, id, cVXPersistResourceKey(kImageType, group, instance, 0));
    SetWinScriptKeyParam(window, group, instance, 0);
}

} // namespace nsVXScriptKindValues
