#pragma once

#include <cstdint>
#include <vector>

#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

namespace nPendra {

// The fragments of one bin, each held.
using nQVMKRCore::tFragmentList;

// The application's UI controller as the project helpers, the pickers and the screens use it: the preview
// character, the user's ids and the bins' fragments it keeps. The application framework adds the
// controller's other operations (screens, modes, images) among these in its own order.
class cIJQUIController : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8C812ECF;

    // Merges the outfit into the preview character's own (making that when there is none) and rebuilds
    // the preview; null clears the preview character.
    virtual void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit) = 0;
    // Rebuilds the preview character for the category (-1 for its active one).
    virtual void UpdatePreviewKivo(int32_t category, bool rebuildShapes, bool rebuildFace) = 0;
    // Sets the screen's age, gender and fitness indicators from the preview character.
    virtual void UpdateIndicators() = 0;
    // The user's creator id.
    virtual const cQVLID& GetCreatorId() = 0;
    // The bin's fragments in sort order, loaded once and then kept per bin key; a copy of the kept list
    // (empty when the bin does not load).
    virtual tFragmentList GetBinFragments(const cVXPersistResourceKey& bin) = 0;
    // Drops the kept list of the bin, so that the next GetBinFragments loads it again.
    virtual void ClearBinFragmentCache(const cVXPersistResourceKey& bin) = 0;
    // The mannequin's skin-tone id.
    virtual const cQVLID& GetMannequinTone() = 0;
    // Lends a render-target texture of exactly the size from the controller's pool, or a new one; an empty
    // handle when none can be made.
    virtual nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t width, uint32_t height) = 0;
    // Takes a lent target back into the pool and releases the caller's handle.
    virtual void PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) = 0;
    // The preview character's outfit data, borrowed; null while there is none.
    virtual nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() = 0;
    // Points the preview camera at the outfit parts of a character of that age and gender (flags).
    virtual void SetLookatTarget(uint32_t ageFlags, uint32_t genderFlags, uint32_t partFlags) = 0;
    // Kept for the screens that call it; does nothing.
    virtual void SetLightingState(bool on) = 0;

protected:
    ~cIJQUIController() = default;
};

} // namespace nPendra
