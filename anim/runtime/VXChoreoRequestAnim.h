#pragma once

#include <cstdint>
#include <vector>

#include "anim/runtime/VXChoreoRequestBase.h"

namespace nVXSceneDBAnim {

// The request that plays an animation resource: each update advances the data-source position (ticks of
// the animation's own time) by the elapsed ticks times the speed, wraps it while loops remain, turns it
// into the portion completed, follows a synchronising request and evaluates the weight blend function.
// Without a resource its loop count runs down with the elapsed ticks. Other objects are held; the
// locomotion request is borrowed.
class cChoreoRequestAnim : public cChoreoRequest, public virtual cIChoreoRequestAnim {
public:
    static constexpr uint32_t kCLSID = 0xC9DE69B6;
    static constexpr uint32_t kStreamTag = 0xC9DE69B6;
    static constexpr uint32_t kStreamVersion = 1;

    cChoreoRequestAnim() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    // The tag and version, then the base block; the other objects and the locomotion link are not stored.
    bool LoadFromStream(cIVXIStream& stream) override;
    bool SaveToStream(cIVXOStream& stream) const override;
    void AnimUpdate(int32_t ticks) override;
    tChoreoType ChoreoType() const override { return kChoreoTypeAnim; }
    int32_t EndTicks(bool currentLoopOnly) const override;
    int32_t RemainingTicks(bool currentLoopOnly) const override;
    int32_t RemainingTicks(float amount) const override;

    void AddOtherObject(nVXSceneGraph::cITransformNode* node,
                        const nVXCompGeom::cOrthogonalTransform* offsetTransform) override;
    void RemoveOtherObject(uint32_t index) override;
    void SetChoreoRequestLoco(cIChoreoRequestLoco* request) override { mChoreoRequestLoco = request; }
    void SetExternalSyncEnabled(bool enabled) override { mExternalSyncEnabled = enabled; }
    nVXSceneGraph::cITransformNode* OtherObject(uint32_t index) const override {
        return mOtherObjects[index];
    }
    const nVXCompGeom::cOrthogonalTransform& OffsetTransform(uint32_t index) const override {
        return mOffsetTransforms[index];
    }
    uint32_t NumOtherObjects() const override { return static_cast<uint32_t>(mOtherObjects.size()); }
    cIChoreoRequestLoco* ChoreoRequestLoco() const override { return mChoreoRequestLoco; }
    bool ExternalSyncEnabled() const override { return mExternalSyncEnabled; }

    ~cChoreoRequestAnim() override;

private:
    // Advances the position of a request with a duration by `elapsedTicks`.
    void AdvancePosition(float duration, float elapsedTicks);
    // True when the end cannot be computed.
    bool EndUnknown(bool currentLoopOnly) const;

    std::vector<cKJAutoRefCount<nVXSceneGraph::cITransformNode>> mOtherObjects;
    std::vector<nVXCompGeom::cOrthogonalTransform> mOffsetTransforms;
    cIChoreoRequestLoco* mChoreoRequestLoco = nullptr;
    bool mExternalSyncEnabled = false;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoRequestAnim();
uint32_t VXCOM_nVXSceneDBAnim_cChoreoRequestAnimCLSID();
