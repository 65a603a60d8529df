#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/JQScene.h"
#include "app/core/shared/JQFragmentNames.h"
#include "app/core/shared/JQFragmentObject.h"
#include "draw/KJRect.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
} // namespace nQVMKRCore

namespace nPendra {

// The plain fragment: its own thumbnail scene (lent by the scene factory) and its own character node,
// tagged "objectnode", dressed in a prepared copy of the outfit (the fixed thumbnail skin tone, every
// part valid) and posed. Ready on the second tick (states 1, 2, 4). The base of the shared and
// face-operation fragments, which use the brush's global root and scene instead.
class cFragmentObjects : public cIFragmentObject {
public:
    cFragmentObjects() = default;
    cFragmentObjects(const cFragmentObjects&) = delete;
    cFragmentObjects& operator=(const cFragmentObjects&) = delete;
    ~cFragmentObjects() override;

    void ShutdownScene() override;
    void SetupScene() override;
    bool UpdateAnim() override { return true; }
    void Tick(uint32_t ticks) override;
    void SetParent(cIJQBrush* brush) override { mParent = brush; }
    cIJQBrush* Parent() const override { return mParent; }
    void SetupFragment(nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                       uint32_t category) override;
    void SetRect(const cKJRect& rect) override { mSlotRect = rect; }
    void SetAnimFlag(bool on) override { mAnimFlag = on; }
    bool AnimFlag() const override { return mAnimFlag; }
    const cKJRect& SlotRect() const override { return mSlotRect; }
    cIScene* Scene() const override { return mScene; }
    nQVMKRCore::cIQVKivoOutfitData* Outfit() const override { return mOutfit; }
    int32_t State() const override { return mState; }
    // With the brush's use-MKR-face flag, brings the face material up to date for the outfit's age and
    // gender.
    void PostUpdate() override;

    // The character node; null before the first set-up with an outfit.
    nVXSceneGraph::cITransformNode* ObjectNode() const { return mObjectNode; }
    // The camera the last set-up asked for.
    const std::string& CameraName() const { return mCameraName; }
    uint32_t Category() const { return mCategory; }

protected:
    // The steps every set-up starts with: the category resolved (0xFFFFFFFF: the catalog's default
    // clothing category), state 0, the outfit held.
    void BeginSetup(nQVMKRCore::cIQVKivoOutfitData* outfit, uint32_t category);
    // Replaces the held outfit by a thumbnail copy of it (made once per fragment); `shared` for the shared
    // fragment's form (the cached skeleton kept, the category's clothing dropped, the face part left out).
    // False, leaving the slot empty (state 0, no outfit), when no copy can be made.
    bool PrepareOutfit(bool shared);
    // Fills the camera name for the setting from the held outfit's age.
    void ChooseCamera(int32_t cameraSetting, tFragmentKind kind);
    // Builds the face of `root` with the face system: the neutral shape, then (`lockedShapes`) the locked
    // shapes of the fragment's category.
    void SkinFace(nVXSceneGraph::cITransformNode* root, bool lockedShapes);

    cKJAutoRefCount<cIScene> mScene;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mObjectNode;
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> mOutfit;
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> mOutfitCopy;
    bool mAnimFlag = false;
    bool mSetUp = false;
    int32_t mState = 0;
    uint32_t mCategory = 0;
    cKJRect mSlotRect{};
    cIJQBrush* mParent = nullptr;
    std::string mCameraName;
};

// The shared fragment: the brush's global root in the brush's global scene, redressed in this slot's
// outfit on every tick; the pose loops while the slot is rendered. Ready on the third tick (1, 2, 3, 4).
// Without a global root on the brush it stays empty.
class cSharedResourcesFragment : public cFragmentObjects {
public:
    void ShutdownScene() override { mSetUp = false; }
    void SetupScene() override { mSetUp = true; }
    // In state 4: the pose asked for again once the root's queue is idle. True.
    bool UpdateAnim() override;
    void Tick(uint32_t ticks) override;
    void SetupFragment(nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                       uint32_t category) override;
    cIScene* Scene() const override { return nullptr; }

protected:
    // Steps 1 to 7 of the set-up on the global root, with the outfit as it is held; false when the brush
    // has no global root or no outfit is held.
    bool SetupOnGlobalRoot(int32_t cameraSetting, bool faceOperation);
    void Dress();
};

// The face-operation fragment: the shared character's face built from one archetype under a region mask
// (type 0) or a list of overlays (type 1), with the face system's state put back afterwards. The outfit
// is used as given. Ready on the second tick (1, 2, 4).
class cFaceOpFragment : public cSharedResourcesFragment {
public:
    enum tOpType : int32_t { kArchetype = 0, kOverlays = 1 };

    bool UpdateAnim() override { return true; }
    void Tick(uint32_t ticks) override;
    void SetupFragment(nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                       uint32_t category) override;

    virtual void SetOpType(tOpType type) { mOpType = type; }
    virtual tOpType OpType() const { return mOpType; }
    virtual void SetOps(const std::vector<cQVLID>& ops) { mOps = ops; }
    // Null empties the mask.
    virtual void SetMask(const char* mask) { mMask = mask != nullptr ? mask : ""; }

private:
    void ApplyFace();

    cKJString mMask;
    tOpType mOpType = kArchetype;
    std::vector<cQVLID> mOps;
};

} // namespace nPendra
