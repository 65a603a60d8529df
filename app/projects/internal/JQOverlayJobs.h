#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>

#include "app/projects/support/JQApplication.h"
#include "app/projects/support/JQPackageWriter.h"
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

// Calls `item` (age, gender, instance) for every age, toddler first, and gender, female before male, that
// the kind's gender masks (one per age, toddler first) hold, with instances from 1: the order in which the
// game's bins list an overlay's fragments. False at the first item that fails.
bool ForEachPackagedSlot(const std::array<uint32_t, 5>& masks,
                         const std::function<bool(uint8_t age, uint8_t gender, uint32_t instance)>& item);

// What an overlay kind's packaging job does in its own way.
struct tPackagingSteps {
    // Converts the next item of the job under way.
    std::function<int32_t()> convert;
    // The last stage, once every item is converted.
    std::function<int32_t()> finish;
    // Discards the package being written and what it listed (nothing without one).
    std::function<void()> abandon;
    // What a new packaging needs before its package is begun; false ends the call with -1.
    std::function<bool()> prepare;
    // The job's items in the new package; false when it lists none.
    std::function<bool(cIQVPersistDBSegment* package)> list;
};

// One call of an overlay kind's packaging job. A packaging under way (`counter` not -1 and a writer) goes one
// item on: a failed step abandons the package, the last one finishes it. Otherwise whatever job is under way
// ends (the import and the packaging share the counter) and a packaging starts: `prepare`, a new package for
// the project `name` in the saved-characters folder under a fresh id, and `list`; 0 then, -1 when any of it
// fails (the package abandoned).
int32_t PackagingCall(int32_t& counter, std::unique_ptr<cJQPackageWriter>& writer, const char* name,
                      const tPackagingSteps& steps);

} // namespace nPendra::nOverlayJobs
