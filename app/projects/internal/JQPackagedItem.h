#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

class cJQPackageWriter;

// The last stage of packaging an item whose entry is already in the writer's package: the string set
// (0x53545223, `group`, 1) with the tooltip as string 1, the bin fragment of the entry `objectKey` in the
// bin catalog's user bin of `binType` (with `iconKey` as its icon when given), the package committed under
// its final name and made known to the content registry, the skin and bin catalogs and the UI controller's
// fragment cache. False, with the package discarded, when a record cannot be saved, there is no such
// user bin or the commit fails. Main thread.
bool FinishPackagedItem(cJQPackageWriter& writer, uint32_t group, const char* tooltip,
                        const cVXPersistResourceKey& objectKey, const cVXPersistResourceKey* iconKey,
                        uint32_t binType);

} // namespace nPendra
