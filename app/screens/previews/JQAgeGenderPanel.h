#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nQVMKRCore {
class cIQVTextureOverlayEntry;
}

namespace nPendra {

class cIJQProjectTextureOverlay;
class cJQUIPreviewPrjScript;

// The age-and-gender panel of the make-up and full-face preview screens: a row of two toggle buttons per
// age (toddler, child, teen, adult, elder after a first row that is never offered), the first for gender
// flag 1 and the second for gender flag 2. The panel starts from the ages and genders the template's family
// covers in the skin catalog and, at Continue, gives one gender mask per age. Main thread only.
namespace nAgeGenderPanel {

// Toddler, child, teen, adult and elder.
inline constexpr size_t kRowCount = 5;
using tMasks = std::array<uint32_t, kRowCount>;

// The masks the catalog's texture overlays of the template's family (and tones) cover, per age: the OR of
// the low eight gender bits of every entry of the same family whose age has the row's flag. All 0 without a
// template or a catalog.
tMasks CatalogMasks(const nQVMKRCore::cIQVTextureOverlayEntry* overlayTemplate);

// The first row disabled, every other button released, then pressed by `masks` (bit 1 the first button,
// bit 2 the second). Missing buttons are passed over.
void Show(cJQUIPreviewPrjScript& table, const tMasks& masks);

// The masks of the pressed buttons (a missing button reads as released).
tMasks Read(cJQUIPreviewPrjScript& table);

// The five masks written into the project, toddler to elder.
void Write(cIJQProjectTextureOverlay& project, const tMasks& masks);

// The panel shown for the project: what its template item's family covers (nothing without a project or a
// template item).
void ShowForProject(cJQUIPreviewPrjScript& table, cIJQProjectTextureOverlay* project);

// At Continue: false when no button is pressed (or there is no table); else true, with the masks written into
// the project when it has its template item (without one there is nothing to write them for).
bool StoreIntoProject(cJQUIPreviewPrjScript* table, cIJQProjectTextureOverlay* project);

} // namespace nAgeGenderPanel
} // namespace nPendra
