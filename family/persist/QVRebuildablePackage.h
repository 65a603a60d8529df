#pragma once

#include <cstdint>

#include "family/common/QVPersistSystem.h"

// A game-data package that the program can make again whenever it is lost, such as a cache or the user's
// list of bins: "<folder><name>.package", made by `persist`'s CreateGameDataSegment (location 1, a package
// segment with the extension added). A package whose file does not read whole (VerifyDatabase: the header,
// index and hole table, and every compressed record) is unregistered, its file set aside beside it
// ("<name>.package.corrupt", then "….corrupt-2" …, never replacing an earlier copy; see files/KJSetAside.h)
// and the package is made again as for a missing file. Where the file cannot be moved the package is
// answered as it is. Both outcomes are logged (group "QVPersist", level 2).
//
// `out` receives a new reference to the package's interface `iid`; false, with `out` untouched, when the
// persistence system makes no package or the package does not answer `iid`.
namespace nQVRebuildablePackage {

bool Create(cIQVPersistSystem& persist, uint32_t iid, void** out, const char* folder, const char* name);

} // namespace nQVRebuildablePackage
