#pragma once

#include <cstdint>
#include <span>

#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

class cIJQUIController;

// Takes the user-made package that holds `selected` out of the game for good: the content registry forgets
// it, its fragments leave the bin catalog (and the controller's kept fragment lists), its records of the
// entry types leave the skin catalog, its other records are purged, both catalogs and the resource manager
// drop the package and its file is removed. Only a package that holds the key and lies in the user-data
// folder (directory 0x2BCFCE83) is touched; false, with nothing deleted, for any other (or none). Main
// thread only.
bool DeleteUserContent(const cVXPersistResourceKey& selected, std::span<const uint32_t> entryTypes,
                       cIJQUIController* controller);

// Asks, over the controller's window, whether the selected user-made item is to be deleted (the panels'
// delete question, script 0xEECA0021 with text 29 of string set 5). True only for Yes; false without a
// controller or its window.
bool AskDeleteUserContent(cIJQUIController* controller);

} // namespace nPendra
