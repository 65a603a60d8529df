/*
 * Reads and writes typed preferences through one borrowed store, which SetPreferencesStore must
 * supply before values can be found or kept. The getters share StoredNumber, which reduces a
 * stored value to a 32-bit number, and each then narrows or reinterprets it. The setters wrap
 * their value and pass it to Store.
 */
#include "shell/KRNPreferences.h"

#include "host/VXPreferences.h"

using vx::host::PreferenceValue;

namespace KRN {

namespace {

vx::host::Preferences* sPreferences = nullptr;

const PreferenceValue* Find(const char* key) {
    return sPreferences && key ? sPreferences->Find(key) : nullptr;
}

// The stored number, also from a boolean; false for other forms.
bool StoredNumber(const char* key, int32_t& number) {
    // On false `number` is left unset, so the getters read it only after a true result.
    const PreferenceValue* value = Find(key);
    if (!value)
        return false;
    if (const int32_t* stored = value->AsInteger()) {
        number = *stored;
        return true;
    }
    if (const bool* stored = value->AsBoolean()) {
        number = *stored ? 1 : 0;
        return true;
    }
    return false;
}

void Store(const char* key, PreferenceValue value) {
    if (sPreferences && key)
        sPreferences->Set(key, std::move(value));
}

} // namespace

void SetPreferencesStore(vx::host::Preferences* preferences) {
    sPreferences = preferences;
}

vx::host::Preferences* GetPreferencesStore() {
    return sPreferences;
}

bool GetPrefAsBoolean(const char* key, bool defaultValue) {
    int32_t number;
    return StoredNumber(key, number) ? number != 0 : defaultValue;
}

int16_t GetPrefAsSInt16(const char* key, int16_t defaultValue) {
    int32_t number;
    // The number wraps instead of being clamped: a stored 65535 reads back as -1, and 65536 as 0.
    return StoredNumber(key, number) ? static_cast<int16_t>(static_cast<uint16_t>(number & 0xFFFF)) : defaultValue;
}

int32_t GetPrefAsSInt32(const char* key, int32_t defaultValue) {
    int32_t number;
    return StoredNumber(key, number) ? number : defaultValue;
}

uint32_t GetPrefAsUInt32(const char* key, uint32_t defaultValue) {
    int32_t number;
    return StoredNumber(key, number) ? static_cast<uint32_t>(number) : defaultValue;
}

void SetPrefAsBoolean(const char* key, bool value) {
    Store(key, PreferenceValue::MakeBoolean(value));
}

void SetPrefAsSInt16(const char* key, int16_t value) {
    Store(key, PreferenceValue::MakeInteger(value));
}

void SetPrefAsSInt32(const char* key, int32_t value) {
    Store(key, PreferenceValue::MakeInteger(value));
}

void SetPrefAsUInt32(const char* key, uint32_t value) {
    // The bits survive the round trip: 4294967295 is stored as -1, and GetPrefAsUInt32 casts it
    // back.
    Store(key, PreferenceValue::MakeInteger(static_cast<int32_t>(value)));
}

bool HasPref(const char* key) {
    // True for a value of any form, so a key can be present while the number getters still return
    // their defaults.
    return Find(key) != nullptr;
}

bool FlushPreferencesToDisk() {
    return sPreferences && sPreferences->SaveChanges();
}

} // namespace KRN
