#pragma once

// The steps that the skin-tone and hair projects share: both make a new tone with copies of the template's
// skins, store each edited image once under its pixel hash and package the result with a string set and
// bin fragments.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "app/projects/support/JQApplication.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/common/QVLID.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
class cIQVSkinEntry;
class cIQVSkinEntryBase;
} // namespace nQVMKRCore
namespace nVXSceneGraph {
class cIImageData;
class cIMaterialDefinition;
} // namespace nVXSceneGraph

namespace nPendra {
class cIJQAppFW;
class cIJQUIController;
class cJQPackageWriter;
} // namespace nPendra

namespace nPendra::nToneSteps {

using nSupport::CreatorId;
using nSupport::MorpheryApplication;
using nSupport::Service;

// Lists the entry in the skin catalog, saved into `segment`, and enters it into `created` under its key.
// False when the catalog refuses it.
bool AddToCatalog(nQVMKRCore::cIQVSkinEntryBase* entry, cIQVPersistDBSegment* segment,
                  std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase>>& created);

// The project's own package "<folder><name>.package", created or opened: null when it cannot be.
cKJAutoRefCount<cIQVPersistDBSegment> OpenProjectPackage(const cKJString& folder, const char* name);
// A new package "<id>_<name>" of the saved-characters folder under its temporary name (id a fresh 32-bit
// id); null when the folder or the package cannot be made.
std::unique_ptr<cJQPackageWriter> BeginSavedPackage(const char* name);

// A new character outfit for the preview; null when none can be made.
cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> NewPreviewOutfit();
// Calls `step` until it returns a negative value or 100, then updates the controller's indicators,
// lighting and look-at target.
void RunPreviewImport(cIJQUIController* controller, const std::function<int32_t()>& step, uint32_t age,
                      uint32_t gender, uint32_t parts);

// The age letters, gender letters and the one-character rule that open every skin descriptor.
std::string DescriptorAgeGender(const nQVMKRCore::cIQVSkinEntry* skin);

// Removes the segment's entries of the given types from the skin catalog, purges every other key from
// the persistence system's caches and flushes the segment.
void PurgeSegment(cIQVPersistDBSegment* segment, std::initializer_list<uint32_t> entryTypes);

// Stores the imported image once per distinct image under prefix + "0x" + its pixel CRC-32 (a counter
// added when another image of the same CRC-32 is stored there) in `segment`; `textureNames` maps the
// item's texture (without "_txtr") to the stored name. False when the image cannot be written.
bool StoreImage(nVXSceneGraph::cIImageData* image, const cKJString& prefix, const cKJString& itemTexture,
                cIQVPersistDBSegment* segment, std::map<cKJString, cKJString>& textureNames,
                std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIImageData>>& stored);

// Points the clones' texture parameters at the stored images and saves them, flushes the segment and
// rebuilds its group map. False when a clone cannot be saved.
bool SaveClones(const std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>>& clones,
                const std::map<cKJString, cKJString>& textureNames, cIQVPersistDBSegment* segment);

} // namespace nPendra::nToneSteps
