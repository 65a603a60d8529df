/*
 * Implements render group membership, its persistence and the last-modified frame of renderable
 * nodes. Membership is a bit mask in memory but is written as group names, because the group
 * manager gives out the indexes and a name finds its bit again whatever index it has at reading.
 * The name iterator turns the mask into names for writing, and the add and remove methods turn
 * names or masks into a new mask, which StoreBits compares with the old one before stamping the
 * frame.
 */
#include <bit>

#include "scenegraph/core/VXSGRenderFrame.h"
#include "scenegraph/core/VXSGRenderGroupManager.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/internal/VXSGReferenceRead.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

tFrameNumberSource gFrameNumberSource = nullptr;

// A missing manager, a null name and an empty name all come back as null, so callers need a single
// test for a group without a name.
const char* GroupName(uint32_t index) {
    cIRenderGroupManager* manager = nKJSceneGraph::RenderGroupManager();
    if (manager == nullptr) {
        return nullptr;
    }
    const char* name = manager->GroupName(index);
    return name != nullptr && name[0] != '\0' ? name : nullptr;
}

// The single bit of the named group; 0 (no change) without a manager. The manager answers indexes below
// 32; anything else is taken as group 0, as the manager does once it is full.
uint32_t GroupBit(const char* groupName) {
    cIRenderGroupManager* manager = nKJSceneGraph::RenderGroupManager();
    if (manager == nullptr) {
        return 0;
    }
    const uint32_t index = manager->RenderGroupBit(groupName);
    // Index 5 gives 0x20. The range check also keeps the shift defined, since shifting a 32-bit
    // value by 32 or more is not.
    return index < 32 ? uint32_t{1} << index : 1;
}

} // namespace

void SetFrameNumberSource(tFrameNumberSource source) {
    gFrameNumberSource = source;
}

uint32_t CurrentFrameNumber() {
    return gFrameNumberSource != nullptr ? gFrameNumberSource() : 0;
}

cRenderGroupNameIterator::cRenderGroupNameIterator(uint32_t groupBits, uint32_t start)
    : mBits(groupBits), mIndex(start < kEnd ? start : kEnd) {
    // The iterator must rest on a named group or on kEnd from the start: with bits 0xA and both
    // groups named it visits index 1, then 3, then kEnd.
    Skip();
}

void cRenderGroupNameIterator::Skip() {
    // The bound is tested first so that the shift and the name lookup see only indexes below kEnd.
    while (mIndex < kEnd && (((mBits >> mIndex) & 1) == 0 || GroupName(mIndex) == nullptr)) {
        ++mIndex;
    }
}

cRenderGroupNameIterator* cRenderGroupNameIterator::Clone() const {
    // Starting the copy at kEnd spares it the search for a name; the real position is set
    // afterwards.
    auto* copy = new cRenderGroupNameIterator(mBits, kEnd);
    copy->mIndex = mIndex;
    return copy;
}

// Compares positions only, not masks, which is enough for a begin and end pair built from one
// mask. Null or another iterator type is unequal.
bool cRenderGroupNameIterator::Equal(const tBase* other) const {
    const auto* same = dynamic_cast<const cRenderGroupNameIterator*>(other);
    return same != nullptr && same->mIndex == mIndex;
}

const char* cRenderGroupNameIterator::Current() const {
    return mIndex < kEnd ? GroupName(mIndex) : nullptr;
}

void cRenderGroupNameIterator::Next() {
    if (mIndex < kEnd) {
        ++mIndex;
        Skip();
    }
}

cVXPersistTypeInfo cRenderableNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cRenderableNode")), 0, kVersion};
}

bool cRenderableNodeImpl::ImplReadFrom(cIRenderableNode* node, cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!cBoundedNodeImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    // Old membership is dropped first, because the names below are only ever added to the mask.
    mRenderGroupBits = 0;
    const bool allGroups = reader->SReadBool();
    const uint32_t count = reader->SReadUint32();
    // Each name takes at least its length byte.
    if (!nReferenceRead::CountFits(reader, count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        cKJString name;
        if (!reader->SReadString(name)) {
            return false;
        }
        // Adding by name also registers a group the manager does not hold yet. Without a manager
        // the name is still consumed, but the mask stays as it is.
        ImplAddToRenderGroup(name.c_str());
    }
    // The names alone cannot restore full membership: with only groups 0 to 2 registered they give
    // 0x7, and the flag brings back the bits of groups registered later.
    if (allGroups) {
        ImplAddToRenderGroups(kAllGroups);
    }
    mRenderGroupID = reader->SReadUint32();
    ImplSetMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit, reader->SReadBool());
    return true;
}

bool cRenderableNodeImpl::ImplWriteTo(const cIRenderableNode* node, cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(ImplTypeInfo()) || !cBoundedNodeImpl::ImplWriteTo(node, writer) ||
        !writer->SWriteBool(mRenderGroupBits == kAllGroups)) {
        return false;
    }
    // Counted by walking the names rather than the bits, since a bit without a name is skipped:
    // mask 0x5 with group 2 unnamed writes a count of 1. The count must match the strings that
    // follow, or the reader loses its place.
    uint32_t count = 0;
    for (cIRenderableNode::tRenderGroupNameSequence names = ImplRenderGroupNames(); !names.AtEnd(); names.Next()) {
        ++count;
    }
    if (!writer->SWriteUint32(count)) {
        return false;
    }
    for (cIRenderableNode::tRenderGroupNameSequence names = ImplRenderGroupNames(); !names.AtEnd(); names.Next()) {
        if (!writer->SWriteString(names.Current())) {
            return false;
        }
    }
    return writer->SWriteUint32(mRenderGroupID) &&
           writer->SWriteBool(ImplTestMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit));
}

bool cRenderableNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cIRenderableNode::kIID || cBoundedNodeImpl::ImplSupports(iid);
}

// The add and remove methods all end here, so joining a group the node is already in leaves the
// last-modified frame alone.
void cRenderableNodeImpl::StoreBits(uint32_t bits) {
    if (bits != mRenderGroupBits) {
        mRenderGroupBits = bits;
        ResetLastModifiedFrame();
    }
}

void cRenderableNodeImpl::ImplAddToRenderGroup(const char* groupName) {
    StoreBits(mRenderGroupBits | GroupBit(groupName));
}

void cRenderableNodeImpl::ImplRemoveFromRenderGroup(const char* groupName) {
    StoreBits(mRenderGroupBits & ~GroupBit(groupName));
}

void cRenderableNodeImpl::ImplAddToRenderGroups(uint32_t groupBits) {
    StoreBits(mRenderGroupBits | groupBits);
}

void cRenderableNodeImpl::ImplRemoveFromRenderGroups(uint32_t groupBits) {
    StoreBits(mRenderGroupBits & ~groupBits);
}

uint32_t cRenderableNodeImpl::ImplNumRenderGroups() const {
    if (mRenderGroupBits == kAllGroups) {
        cIRenderGroupManager* manager = nKJSceneGraph::RenderGroupManager();
        return manager != nullptr ? manager->NumRenderGroups() : 0;
    }
    // Counts set bits whether or not the manager can name them, so the result can exceed the
    // length of the name sequence.
    return static_cast<uint32_t>(std::popcount(mRenderGroupBits));
}

cIRenderableNode::tRenderGroupNameSequence cRenderableNodeImpl::ImplRenderGroupNames() const {
    return cIRenderableNode::tRenderGroupNameSequence(
        new cRenderGroupNameIterator(mRenderGroupBits, 0),
        new cRenderGroupNameIterator(mRenderGroupBits, cRenderGroupNameIterator::kEnd));
}

// Stamps the frame on every call, even when the new transform equals the cached one.
void cRenderableNodeImpl::ImplUpdateCachedSpatialData(const nVXCompGeom::cOrthogonalTransform& global) {
    ImplSetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit, false);
    SetCachedGlobalTransform(global);
    ResetLastModifiedFrame();
}

void cRenderableNodeImpl::ResetLastModifiedFrame() {
    mLastModifiedFrame = CurrentFrameNumber();
}

void cRenderableNodeImpl::InitClone(const cICompositionTreeNode* source, cIRenderableNode* clone,
                                    cRenderableNodeImpl* cloneImpl, uint32_t mode,
                                    cINodeCloneContext* context) const {
    cBoundedNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
    // Clearing first makes the clone end with exactly this node's mask; adding alone would keep
    // any bits it already had. The calls go through the clone's interface, so its own overrides
    // apply.
    clone->RemoveFromRenderGroups(kAllGroups);
    clone->AddToRenderGroups(mRenderGroupBits);
    clone->SetRenderGroupID(mRenderGroupID);
}

} // namespace nVXSceneGraph
