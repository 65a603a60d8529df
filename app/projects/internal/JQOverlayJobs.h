#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/projects/support/JQApplication.h"
#include "family/common/QVLID.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {
class cIQVSkinCatalog;
class cIQVSkinEntryBase;
}

// What the overlay project kinds (and the eye colour, an overlay too) share in their import and packaging
// jobs. Main thread.
namespace nPendra::nOverlayJobs {


// The text form of a family id as the hash ids are written (8-4-4-4-12, lower-case hexadecimal), the
// name under which the face system switches an overlay family on.
std::string FamilyText(const cQVLID& id);

using nSupport::CreatorId;

// Takes what an earlier run left in `segment` out of use: the entries of `entryType` leave the skin
// catalog, every other resource leaves the persistence system's caches; then the segment is flushed.
void ClearOverlaySegment(cIQVPersistDBSegment* segment, uint32_t entryType);

// The project's own package is read only by this program: its records are stored as they are, which spares
// an import compressing megabytes of pixels at every step. Packages for the game keep the usual form.
void StoreUncompressed(cIQVPersistDBSegment* segment);

// The running framework's skin catalog; null when there is none.
cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> SkinCatalog();

// Takes an entry made by a job out of the skin catalog again (nothing without a catalog).
void RemoveFromCatalog(nQVMKRCore::cIQVSkinEntryBase* entry);

// Takes every entry of a job's map (key to entry) out of the skin catalog and empties the map.
template <class Entries> void RemoveAllFromCatalog(Entries& entries) {
    for (auto& [key, entry] : entries) {
        RemoveFromCatalog(entry->AsIQVSkinEntryBase());
    }
    entries.clear();
}

// The end of an overlay import on the preview character: the face shows the family's overlay alone and
// the character is updated. 100 without Morphery's application; -1 without a UI controller or preview
// character.
int32_t ShowFamilyOnPreview(const cQVLID& family);

// One bin fragment (0x0C560F39, group, instance) of `object` in `bin` with string 1 of `text`, and
// `icon` as its icon when given, saved into `segment`.
bool SaveFragment(cIQVPersistDBSegment* segment, const cVXPersistResourceKey* icon, const cVXPersistResourceKey& text,
                  const cVXPersistResourceKey& object, const cVXPersistResourceKey& bin, uint32_t group,
                  uint32_t instance);

// Writes the fragments of a package: given the package, the string set's key and the user bin's key.
using tFragmentWriter =
    std::function<bool(cIQVPersistDBSegment* package, const cVXPersistResourceKey& text, const cVXPersistResourceKey& bin)>;

// The last stage of an overlay packaging into `package` (the writer's package, see cJQPackageWriter):
// the string set (0x53545223, group, 1) with `tooltip` as string 1, the user bin of `binType`, the
// fragments, then `commit` (which renames the package into place and gives the final one) and the
// registration with the content registry, the skin and bin catalogs and the UI controller's fragment
// cache. False when a record cannot be saved, there is no such bin, a fragment fails or the commit fails;
// the caller then discards the package.
bool FinishPackage(cIQVPersistDBSegment* package, uint32_t group, const char* tooltip, uint32_t binType,
                   const tFragmentWriter& fragments,
                   const std::function<cIQVPersistDBSegment*()>& commit);

} // namespace nPendra::nOverlayJobs
