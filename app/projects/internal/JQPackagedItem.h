#pragma once

#include <cstdint>
#include <functional>

#include "family/common/QVPersistSystem.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

class cJQPackageWriter;

// Saves into the package a bin fragment (0x0C560F39, `group`, `instance`) in the bin `binKey` with string
// 1 of the string set `stringsKey`, the entry `objectKey`, sort index 0 and `iconKey` as its icon when
// given. False when it cannot be made or saved.
bool SavePackageFragment(cIQVPersistDBSegment* package, const cVXPersistResourceKey& stringsKey,
                         const cVXPersistResourceKey& objectKey, const cVXPersistResourceKey& binKey,
                         const cVXPersistResourceKey* iconKey, uint32_t group, uint32_t instance);

// Writes the fragments of a package: given the package, the string set's key and the user bin's key.
using tFragmentWriter = std::function<bool(cIQVPersistDBSegment* package, const cVXPersistResourceKey& strings,
                                           const cVXPersistResourceKey& bin)>;

// The last stage of every packaging, into the writer's package: the string set (0x53545223, `group`, 1)
// with the tooltip as string 1, the fragments in the bin catalog's user bin of `binType`, then the package
// committed under its final name and made known to the content registry, the skin and bin catalogs and the
// UI controller's fragment cache. False when a record cannot be saved, there is no such user bin, a
// fragment fails or the commit fails; the caller then takes back what the package held. Main thread.
bool FinishPackage(cJQPackageWriter& writer, uint32_t group, const char* tooltip, uint32_t binType,
                   const tFragmentWriter& fragments);

// The last stage of packaging an item whose entry is already in the writer's package: FinishPackage with
// one fragment (instance 1) of the entry `objectKey`, with `iconKey` as its icon when given. False, with
// the package discarded, when FinishPackage fails. Main thread.
bool FinishPackagedItem(cJQPackageWriter& writer, uint32_t group, const char* tooltip,
                        const cVXPersistResourceKey& objectKey, const cVXPersistResourceKey* iconKey,
                        uint32_t binType);

} // namespace nPendra
