#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"

class cIVXWin;

// Resource keys kept as window parameters: one key is a 16-byte array variant (type, group, instance,
// resource number), a list of keys 16 bytes per key.
namespace nsVXUIScriptUtils {

// Nothing for a null window.
void SetResourceKeyParam(cIVXWin* window, uint32_t id, const cVXPersistResourceKey& key);
// True only for a value of exactly 16 bytes.
bool GetResourceKeyParam(cIVXWin* window, uint32_t id, cVXPersistResourceKey& key);
bool GetResourceKeyParamIndex(cIVXWin* window, uint32_t id, int32_t index, cVXPersistResourceKey& key);
// Inserts the key at `index` (0 to the key count) of the list; a window without the parameter gets a
// one-key list whatever the index.
bool InsertResourceKeyParamIndex(cIVXWin* window, uint32_t id, int32_t index,
                                 const cVXPersistResourceKey& key);

} // namespace nsVXUIScriptUtils
