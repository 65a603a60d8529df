#pragma once

#include <cstdint>
#include <utility>

#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "scenegraph/core/VXSGBoundedNode.h"

namespace nVXSceneGraph {

class cRenderQueryContext;

// A bounded node that takes part in drawing: shape-, light- and viewer-reference nodes. It belongs to
// render groups, named sets whose indexes 0 to 31 the render group manager gives out (group 0 is
// "Practical"); the node keeps them as a mask, bit n for the group of index n, 0xFFFFFFFF for every
// group. A view draws the node when the masks share a bit and the render group ids pass the viewer's
// compare mode. Renderable nodes declare no attributes of their own and answer with the transform node's.
class cIRenderableNode : public cIBoundedNode {
public:
    static constexpr uint32_t kIID = 0x1C585E30;

    // The values of RenderGroupIDCompareMode.
    enum tRenderGroupIDCompareMode : uint8_t {
        kCompareEqualIDs = 0,
        kCompareDifferentIDs = 1,
        kCompareNoIDs = 2
    };

    // The names of the groups whose bits are set, in ascending group index.
    using tRenderGroupNameSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<const char*>>>;
    // The render group bits, then the render group id.
    using tRenderGroupInfo = std::pair<uint32_t, uint32_t>;

    // Join or leave the group the manager gives for the name (a name it does not hold yet is registered),
    // or the groups of the mask. Only a change of the mask moves the last-modified frame.
    virtual void AddToRenderGroup(const char* groupName) = 0;
    virtual void AddToRenderGroups(uint32_t groupBits) = 0;
    virtual void RemoveFromRenderGroup(const char* groupName) = 0;
    virtual void RemoveFromRenderGroups(uint32_t groupBits) = 0;
    // Stores the id the display list compares with the view's; the last-modified frame is not touched.
    virtual void SetRenderGroupID(uint32_t id) = 0;
    // Called by the visibility queries for a node they found: the node registers itself with the context's
    // display list. The clip mask holds one bit per frustum plane already known to contain the node.
    virtual void AddSelfToDisplayList(const cRenderQueryContext& context, uint8_t clipMask) = 0;
    // Called back by the display list while it ends the view: the node adds its geometry or lights, or
    // opens its nested views.
    virtual void AddElementsToDisplayList(const cRenderQueryContext& context, uint8_t clipMask) = 0;
    // For a node in every group, the number of groups the manager has registered; otherwise the number of
    // set bits.
    virtual uint32_t NumRenderGroups() const = 0;
    // A set bit whose group the manager cannot name is skipped.
    virtual tRenderGroupNameSequence RenderGroupNames() const = 0;
    virtual tRenderGroupInfo RenderGroupInfo() const = 0;
    // One of tRenderGroupIDCompareMode; plain renderable nodes answer kCompareNoIDs.
    virtual uint8_t RenderGroupIDCompareMode() const = 0;
    // The display list's frame number at the node's last change.
    virtual uint32_t LastModifiedFrame() const = 0;

protected:
    ~cIRenderableNode() = default;
};

} // namespace nVXSceneGraph
