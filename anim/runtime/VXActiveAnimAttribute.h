#pragma once

#include <cstdint>
#include <vector>

#include "anim/runtime/VXActiveAnimBase.h"
#include "framework/KJAutoRefCount.h"

namespace nVXSceneGraph {
class cIFindAttributeNodesTraversal;
} // namespace nVXSceneGraph

namespace nVXSceneDBAnim {

class cIChannelData;
class cIChannelType;
class cIChannelUberOutletAttribute;
class cIChoreoQueue;
class cISharedChannel;

// What the attribute and camera running animations share: each channel of the targets they play goes,
// through one attribute uber channel, into the attribute outlet of the first node below the object (found
// by the channel's attribute id) with an array-attribute entry of the channel's name in the target tag's
// group ("*" matches any group). Node searches are cached by attribute id during one set-up only.
class cActiveAnimNodeAttributes : public cActiveAnim {
public:
    // Advances the request; the outlets read its time and weight.
    void AnimUpdate(int32_t ticks) override;

    // The outlet for the channel: the first matching entry of the first node that has one decides; that
    // node's attribute outlet of the same name, tag group and source component count, or a new one added
    // to the queue and the node. The outlet comes back with a reference in `out`, or null when no node
    // has a matching entry or no outlet can be made.
    virtual void SetupChannelUberOutlet(cIChoreoQueue* queue,
                                        nVXSceneGraph::cIFindAttributeNodesTraversal* traversal,
                                        const char* tag, const char* name, uint32_t attributeGUID,
                                        cIChannelType* type, cIChannelUberOutletAttribute** out);

protected:
    cActiveAnimNodeAttributes();
    ~cActiveAnimNodeAttributes() override;

    // The set-up of both kinds: `camera` plays only targets of anim type 10 under their plain names,
    // otherwise every non-skeletal target under mirrored names when the request is mirrored.
    void BuildNetwork(bool camera);
    // Makes the uber channel of one channel on the outlet; `mirrored` flips the one mirrorable channel.
    void AddChannel(cIChoreoQueue* queue, cIChoreoRequest* request, cISharedChannel* channel,
                    cIChannelUberOutletAttribute* outlet, bool mirrored);
    // The group a new outlet gets: the tag (attribute) or the matching entry's own group (camera).
    virtual bool StoresEntryGroup() const = 0;
    // Passes the channel to the kind's SetupChannel.
    virtual void PlayChannel(cIChoreoQueue* queue, cIChoreoRequest* request, cISharedChannel* channel,
                             cIChannelUberOutletAttribute* outlet, bool mirrored) = 0;

private:
    std::vector<cKJAutoRefCount<nVXSceneGraph::cIFindAttributeNodesTraversal>> mTraversalCache;
    // For sampling static channels of one to four floats during the set-up.
    cKJAutoRefCount<cIChannelData> mScratch[4];
};

// Plays the non-skeletal targets (camera targets too) onto node attributes.
class cActiveAnimAttribute final : public cActiveAnimNodeAttributes, public virtual cIActiveAnimAttribute {
public:
    static constexpr uint32_t kCLSID = 0x49F5F8AB;
    // The one attribute channel a mirrored request flips (its component 1).
    static constexpr uint32_t kMirroredChannelHashID = 0x4485A8DB;

    cActiveAnimAttribute() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cActiveAnim::AddRef(); }
    uint32_t Release() override { return cActiveAnim::Release(); }
    void InitChannelNetwork() override;
    virtual void SetupChannel(cIChoreoQueue* queue, cIChoreoRequest* request, cISharedChannel* channel,
                              cIChannelUberOutletAttribute* outlet, bool mirrored);

private:
    bool StoresEntryGroup() const override { return false; }
    void PlayChannel(cIChoreoQueue* queue, cIChoreoRequest* request, cISharedChannel* channel,
                     cIChannelUberOutletAttribute* outlet, bool mirrored) override;
};

// Plays the camera targets (anim type 10) onto node attributes; never mirrored.
class cActiveAnimCamera final : public cActiveAnimNodeAttributes, public virtual cIActiveAnimCamera {
public:
    static constexpr uint32_t kCLSID = 0xCD332895;
    static constexpr uint32_t kCameraAnimType = 10;

    cActiveAnimCamera() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cActiveAnim::AddRef(); }
    uint32_t Release() override { return cActiveAnim::Release(); }
    void InitChannelNetwork() override;
    virtual void SetupChannel(cIChoreoQueue* queue, cIChoreoRequest* request, cISharedChannel* channel,
                              cIChannelUberOutletAttribute* outlet);

private:
    bool StoresEntryGroup() const override { return true; }
    void PlayChannel(cIChoreoQueue* queue, cIChoreoRequest* request, cISharedChannel* channel,
                     cIChannelUberOutletAttribute* outlet, bool mirrored) override;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimAttribute();
uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimAttributeCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimCamera();
uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimCameraCLSID();
