#pragma once

#include <map>

#include "family/charcore/outfits/QVBinInfo.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXWin;

// How the clothing and hair pickers mark a cell of a skin entry: the user-made badge and the caption.
namespace nPendra::nPickers {

using tFragmentMap = std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>>;

// Shows the cell's user-made badge (child 5) exactly when the entry of `key` is user-made, and sets the
// button's tooltip: empty, or for a user-made entry the caption its fragment names in its string set.
void MarkItemCell(cIVXWin* button, const cVXPersistResourceKey& key, const tFragmentMap& fragments);

} // namespace nPendra::nPickers
