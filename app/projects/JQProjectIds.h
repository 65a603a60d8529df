#pragma once

#include <cstdint>

#include "family/common/QVLID.h"

namespace nPendra {

// Fills the 16 bytes of a new GUID as they lie in memory; false when none could be made.
using tGuidSource = bool (*)(uint8_t (&bytes)[16]);

// Replaces the source of the GUIDs behind the id helpers and returns the one it replaces; null restores the
// shell's CoCreateGuid. Tests use it to fix the bytes. Main thread.
tGuidSource SetGuidSource(tGuidSource source);

// A fresh 32-bit id: the CRC-32 (MPEG-2) of a new GUID's 16 bytes. False, writing nothing, for a null
// pointer or when no GUID could be made.
bool CreateUintGUID(uint32_t* id);

// A fresh 128-bit id: the GUID's 16 bytes read as four little-endian words, so the words are the same on
// every host. False, leaving the id, when no GUID could be made.
bool CreateQVLID(cQVLID& id);

} // namespace nPendra
