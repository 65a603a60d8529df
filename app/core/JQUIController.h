#pragma once

#include <cstdint>
#include <vector>

#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

class cIQVPersistDBSegment;
class cIVXBuffer;

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

namespace nPendra {

class cIJQProject;
struct cJQImageGenData;

// The fragments of one bin, each held.
using nQVMKRCore::tFragmentList;

// The application's UI controller, the root window of Morphery's user interface: it holds the screen of the
// current UI mode, the preview character and scene, the render targets and the image-generation cache.
// Main thread only. Pointers handed out are borrowed unless an operation says otherwise.
class cIJQUIController : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8C812ECF;

    // The application's UI modes; a screen asks for one with SetUIMode.
    enum eUIModes : int32_t {
        kUIModeStartup = 0,
        kUIModeKivoBin = 1,
        kUIModeBuildKivo = 2,
        kUIModeCreateKivo = 3,
        kUIModeMain = 4,
        kUIModeParts = 5,
        kUIModePartsSubMode = 6,
        kUIModeQuitRequest = 7,
        kUIModeLoadProject = 8,
        kUIModeExportProject = 9,
        kUIModeImportProject = 10,
        kUIModePackageKivo = 11,
        kUIModeSelectClothing = 12,
        kUIModeSelectGenetic = 13,
        kUIModeSelectSkinTone = 14,
        kUIModeSelectEyeColor = 15,
        kUIModeSelectHair = 16,
        kUIModeSelectMakeup = 17,
        kUIModeSelectFullFace1 = 18,
        kUIModeSelectFullFace2 = 19,
        kUIModeSelectFullFace3 = 20,
        kUIModeSelectFullFace4 = 21,
        kUIModeSelectFullFace5 = 22,
        kUIModePreviewSkinTone = 23,
        kUIModePreviewEyeColor = 24,
        kUIModePreviewClothing = 25,
        kUIModePreviewHair = 26,
        kUIModePreviewMakeup = 27,
        kUIModePreviewFullFace = 28,
        kUIModePreviewFacialHair = 29,
        kUIModePreviewAccessories = 30,
        kUIModeMannequinBin = 31,
        kUIModeNoScreen = 32,
        kUIModeQuit = 33,
        kUIModeNone = 34,
    };

    // The controller's own window, the parent of screens and dialogs.
    virtual cIVXWin* AsIVXWin() = 0;
    // Builds the preview scene, camera and tooltip manager once loading is done; ShutdownScene tears them
    // down again.
    virtual void SetupScene() = 0;
    virtual void ShutdownScene() = 0;
    // Records the mode; the next OnTick tears the current screen down and builds the mode's screen. A
    // quit request before any screen was built quits at once.
    virtual void SetUIMode(eUIModes mode) = 0;
    // Merges the outfit into the preview character's own (making that when there is none) and rebuilds
    // the preview; null clears the preview character.
    virtual void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit) = 0;
    // Rebuilds the preview character for the category (-1 for its active one).
    virtual void UpdatePreviewKivo(int32_t category, bool rebuildShapes, bool rebuildFace) = 0;
    // Gives the preview character the age and gender (flags); `force` applies hair and clothing again even
    // when nothing changed. A current screen that answers cIJQAgeGenderCallback gets the change instead.
    virtual void SetAgeGender(uint32_t age, uint32_t gender, bool force) = 0;
    // Enable or disable the current screen's age, gender and fitness buttons, all or by group.
    virtual void EnableAgeGenderButtons(bool enable) = 0;
    virtual void EnableAgeButtons(bool enable) = 0;
    virtual void EnableGenderButtons(bool enable) = 0;
    virtual void EnableFitnessButtons(bool enable) = 0;
    // Sets the screen's age, gender and fitness indicators from the preview character.
    virtual void UpdateIndicators() = 0;
    // Undoes all turning of the preview character.
    virtual void ResetKivoRotation() = 0;
    // Holds the project (null clears it) as the one the screens work on; GetCurrentProject lends it.
    virtual void SetCurrentProject(cIJQProject* project) = 0;
    virtual cIJQProject* GetCurrentProject() = 0;
    // Starts the cross-fade into the next picture.
    virtual void Fade() = 0;
    // The picture the request describes: from the cache when an entry matches (false), else rendered now
    // and stored (true); with `refresh` a kept picture is rendered again. `*out` gets a new reference, or
    // null when no picture could be made. A `group` of 0 stores under the cache package's default group.
    virtual bool GetImage(cJQImageGenData& request, bool refresh, cIVXBuffer** out, uint32_t group) = 0;
    // The user's creator id.
    virtual const cQVLID& GetCreatorId() = 0;
    // The bin's fragments in sort order, loaded once and then kept per bin key; a copy of the kept list
    // (empty when the bin does not load).
    virtual tFragmentList GetBinFragments(const cVXPersistResourceKey& bin) = 0;
    // Drops the kept list of the bin, so that the next GetBinFragments loads it again.
    virtual void ClearBinFragmentCache(const cVXPersistResourceKey& bin) = 0;
    // The mannequin's skin-tone id, and its replacement.
    virtual const cQVLID& GetMannequinTone() = 0;
    virtual void SetMannequinTone(const cQVLID& tone) = 0;
    // True while a quit has been asked for and not cancelled.
    virtual bool IsShutdownPending() = 0;
    // Sets the preview camera's field of view from the configuration.
    virtual void ReadCameraFOV() = 0;
    // True when characters are saved with the empty creator id into bins of their own.
    virtual bool SaveZanduKivo() = 0;
    // Lends a render-target texture of exactly the size from the controller's pool, or a new one; an empty
    // handle when none can be made.
    virtual nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t width, uint32_t height) = 0;
    // Takes a lent target back into the pool and releases the caller's handle.
    virtual void PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) = 0;
    // The segment (held) and id the next character editor saves into.
    virtual void SetEditKivoSegment(uint32_t segmentId, cIQVPersistDBSegment* segment) = 0;
    // The preview character's outfit data, borrowed; null while there is none.
    virtual nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() = 0;
    // One frame: carries out a requested mode switch. True.
    virtual bool OnTick(uint32_t frame) = 0;
    // The version text, valid while the controller lives.
    virtual const char* GetAppVersion() = 0;
    // Points the preview camera at the outfit parts of a character of that age and gender (flags).
    virtual void SetLookatTarget(uint32_t ageFlags, uint32_t genderFlags, uint32_t partFlags) = 0;
    // Kept for the screens that call it; does nothing.
    virtual void SetLightingState(bool on) = 0;

protected:
    ~cIJQUIController() = default;
};

} // namespace nPendra
