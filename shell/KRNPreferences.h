#pragma once

#include <cstdint>

namespace vx::host {
class Preferences;
}

// Typed access to the program's preferences (the store the program entry loads at start-up, which
// also holds the emulated registry). Setters change the store in memory only; FlushPreferencesToDisk
// saves it. Main thread.

namespace KRN {

// The store is borrowed and must outlive its use; null leaves the getters with their defaults and
// makes the setters do nothing.
void SetPreferencesStore(vx::host::Preferences* preferences);
vx::host::Preferences* GetPreferencesStore();

// The stored value when the key exists with a usable form, else the default. Booleans accept a
// stored boolean or number (non-zero is true); numbers accept a stored number or boolean. The
// 16-bit getter keeps the low 16 bits; unsigned 32-bit values are stored as signed 32-bit numbers.
bool GetPrefAsBoolean(const char* key, bool defaultValue);
int16_t GetPrefAsSInt16(const char* key, int16_t defaultValue);
int32_t GetPrefAsSInt32(const char* key, int32_t defaultValue);
uint32_t GetPrefAsUInt32(const char* key, uint32_t defaultValue);

void SetPrefAsBoolean(const char* key, bool value);
void SetPrefAsSInt16(const char* key, int16_t value);
void SetPrefAsSInt32(const char* key, int32_t value);
void SetPrefAsUInt32(const char* key, uint32_t value);

// Whether the key is stored at all.
bool HasPref(const char* key);

// Saves the store (temporary file, flush, rename) when its file would change; a flush with nothing
// changed writes nothing. False without a store or when saving fails.
bool FlushPreferencesToDisk();

} // namespace KRN
