/*
 * Connects the channels of a running animation to attribute outlets on scene nodes. BuildNetwork
 * walks the targets of the request's resource, searches the tree below the queue's owner for nodes
 * with each channel's attribute, and has SetupChannelUberOutlet find or make the outlet.
 * PlayChannel then leads through the kind's own SetupChannel to AddChannel, which wraps the
 * channel in an uber channel and adds it to the outlet as base or delta. The attribute and camera
 * kinds share all of this and differ in the targets they take, in mirroring and in the group a new
 * outlet stores. Searches are kept for one set-up, the scratch data for the life of the object.
 */
#include "anim/runtime/VXActiveAnimAttribute.h"

#include <strings.h>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannel.h"
#include "anim/resources/VXSharedChannelFunctionHair.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGCompositionTreeTraversal.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

// Without VXCOM the pointer stays null, and the result of the class lookup is not passed on, so
// callers test the pointer itself.
template <typename T> cKJAutoRefCount<T> Make(uint32_t clsid, uint32_t iid) {
    cKJAutoRefCount<T> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, iid, object.AsPPVoidParam());
    }
    return object;
}

// Names compare as stricmp does: ASCII letters without case; a null text equals nothing.
bool SameText(const char* a, const char* b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// Any count outside 2 to 4 gets the single-float type.
cIChannelType* FloatType(uint32_t components) {
    switch (components) {
    case 2:
        return cChannelTypeF2::GetChannelType();
    case 3:
        return cChannelTypeF3::GetChannelType();
    case 4:
        return cChannelTypeF4::GetChannelType();
    default:
        return cChannelTypeF1::GetChannelType();
    }
}

} // namespace

// ---- shared by both kinds ----

cActiveAnimNodeAttributes::cActiveAnimNodeAttributes() {
    for (uint32_t i = 0; i < 4; ++i) {
        // Entry i holds i + 1 floats; AddChannel relies on this when it picks an entry by
        // component count.
        mScratch[i] = new cChannelData();
        if (mScratch[i] != nullptr) {
            mScratch[i]->Init(FloatType(i + 1));
        }
    }
}

// Defined here because the header only forward-declares the classes that the cached searches and
// the scratch data point to, and releasing them needs the full types.
cActiveAnimNodeAttributes::~cActiveAnimNodeAttributes() = default;

void cActiveAnimNodeAttributes::AnimUpdate(int32_t ticks) {
    if (cIChoreoRequest* request = ChoreoRequest()) {
        request->AnimUpdate(ticks);
    }
}

void cActiveAnimNodeAttributes::BuildNetwork(bool camera) {
    cIChoreoRequest* request = ChoreoRequest();
    cIAnimResource* resource = request != nullptr ? request->AnimResource() : nullptr;
    if (resource == nullptr || resource->NumAnimTargets() == 0) {
        return;
    }
    cIChoreoQueue* queue = request->ChoreoQueue();
    nVXSceneGraph::cIObjectGraphNode* owner = queue != nullptr ? queue->ExtensionOwner() : nullptr;
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> node;
    // The search starts at the object that owns the queue. If it is not a composition tree node
    // there is nothing to search, and the set-up ends before anything is cached.
    if (owner == nullptr ||
        !owner->QueryInterface(nVXSceneGraph::cICompositionTreeNode::kIID, node.AsPPVoidParam()) ||
        node == nullptr) {
        return;
    }
    const bool mirrored = !camera && request->IsMirrored();
    cKJString name;
    for (uint32_t t = 0; t < resource->NumAnimTargets(); ++t) {
        cIAnimTarget* target = resource->AnimTarget(t);
        if (target == nullptr || (camera ? target->AnimType() != cActiveAnimCamera::kCameraAnimType
                                         : target->IsSkeletalAnimType())) {
            continue;
        }
        const char* tag = target->TargetTag();
        for (uint32_t j = 0; j < target->NumSharedChannels(); ++j) {
            cISharedChannel* channel = target->SharedChannel(j);
            if (channel == nullptr) {
                continue;
            }
            // Mirroring changes only the name under which the outlet is looked up; the data still
            // comes from this channel.
            if (mirrored) {
                channel->NameMirror(name);
            } else {
                name.FromChar(channel->Name());
            }
            const uint32_t guid = channel->AttributeGUID();
            nVXSceneGraph::cIFindAttributeNodesTraversal* traversal = nullptr;
            // The attribute id is enough as a key, since the start node and the mask bit stay the
            // same for the whole set-up.
            for (const auto& cached : mTraversalCache) {
                if (cached->AttributeGUID() == guid) {
                    traversal = cached;
                    break;
                }
            }
            if (traversal == nullptr) {
                cKJAutoRefCount<nVXSceneGraph::cIFindAttributeNodesTraversal> made =
                    Make<nVXSceneGraph::cIFindAttributeNodesTraversal>(
                        nVXSceneGraph::cFindAttributeNodesTraversal::kCLSID,
                        nVXSceneGraph::cIFindAttributeNodesTraversal::kIID);
                if (made == nullptr) {
                    continue;
                }
                // The mask bit and the attribute id have to be in place before the traversal runs.
                made->SetMaskBitPosition(queue->MaskBitPosition());
                made->SetAttributeGUID(guid);
                made->TraverseOver(node);
                // A search that found no nodes is cached too, so later channels with the same
                // attribute do not repeat it; they get no outlet from the empty list. The cache
                // also holds the reference that keeps the plain traversal pointer valid after the
                // local one goes.
                mTraversalCache.push_back(made);
                traversal = made;
                if (traversal->NumAttributeNodes() == 0) {
                    continue;
                }
            }
            cKJAutoRefCount<cIChannelUberOutletAttribute> outlet;
            SetupChannelUberOutlet(queue, traversal, tag, name.ToChar(), guid, channel->ChannelType(),
                                   outlet.AsPPTypeParam());
            if (outlet != nullptr) {
                PlayChannel(queue, request, channel, outlet, mirrored);
            }
        }
    }
    // The results describe the tree as it was during this set-up, so a later one has to search
    // again.
    mTraversalCache.clear();
}

void cActiveAnimNodeAttributes::SetupChannelUberOutlet(
    cIChoreoQueue* queue, nVXSceneGraph::cIFindAttributeNodesTraversal* traversal, const char* tag,
    const char* name, uint32_t attributeGUID, cIChannelType* type, cIChannelUberOutletAttribute** out) {
    if (out == nullptr) {
        return;
    }
    *out = nullptr;
    if (queue == nullptr || traversal == nullptr || type == nullptr) {
        return;
    }
    // A null tag matches no entry, because SameText never accepts null.
    const bool anyGroup = SameText(tag, "*");
    const uint32_t components = type->NumSourceComponents();
    for (int32_t i = 0; i < traversal->NumAttributeNodes(); ++i) {
        nVXSceneGraph::cICompositionTreeNode* node = traversal->AttributeNode(i);
        if (node == nullptr) {
            continue;
        }
        cKJString group;
        bool matched = false;
        for (auto entries = node->ArrayAttributeNames(attributeGUID); !entries.AtEnd(); entries.Next()) {
            const nVXSceneGraph::cArrayAttributeEntryName entry = entries.Current();
            if (SameText(entry.second, name) && (anyGroup || SameText(entry.first, tag))) {
                // Remembers the group the entry really has, which differs from the tag when the
                // tag matches any group.
                group.FromChar(entry.first != nullptr ? entry.first : "");
                matched = true;
                break;
            }
        }
        if (!matched) {
            continue;
        }
        // Only the first node with a matching entry counts.
        for (nVXSceneGraph::cIExtension* extension = node->Extensions(); extension != nullptr;
             extension = extension->NextExtension()) {
            cKJAutoRefCount<cIChannelUberOutletAttribute> outlet;
            // An outlet already on the node is shared, so channels of several animations can meet
            // in it. The component count must agree as well, since AddChannel sizes each uber
            // channel from its outlet.
            if (extension->QueryInterface(cIChannelUberOutletAttribute::kIID, outlet.AsPPVoidParam()) &&
                outlet != nullptr && SameText(outlet->Name(), name) && SameText(outlet->Group(), tag) &&
                outlet->NumSourceComponents() == components) {
                // The local pointer releases its reference on return; this one belongs to the
                // caller.
                outlet->AddRef();
                *out = outlet;
                return;
            }
        }
        cKJAutoRefCount<cIChannelUberOutletAttribute> outlet = Make<cIChannelUberOutletAttribute>(
            cChannelUberOutletAttribute::kCLSID, cIChannelUberOutletAttribute::kIID);
        // A failure here ends the search with a null outlet; later nodes are not tried.
        if (outlet == nullptr) {
            return;
        }
        outlet->SetNumSourceComponents(components);
        // For a named tag the two choices differ at most in letter case. For "*" the attribute
        // kind stores the star itself and the camera kind the group of the matched entry.
        outlet->SetNameAndGroup(name, StoresEntryGroup() ? group.ToChar() : tag);
        outlet->SetAttributeGUID(attributeGUID);
        queue->AddChannelOutlet(outlet);
        node->AddExtension(outlet->AsIExtension());
        outlet->AddRef();
        *out = outlet;
        return;
    }
}

// Settles where the uber channel takes its value from: the shared channel by default, a channel
// function if the channel offers one, or a constant if its data is static. The static case is
// tested last and so wins over the other two.
void cActiveAnimNodeAttributes::AddChannel(cIChoreoQueue* queue, cIChoreoRequest* request,
                                           cISharedChannel* channel, cIChannelUberOutletAttribute* outlet,
                                           bool mirrored) {
    if (queue == nullptr || request == nullptr || channel == nullptr || outlet == nullptr) {
        return;
    }
    cKJAutoRefCount<cChannelUberAttribute> uber =
        Make<cChannelUberAttribute>(cChannelUberAttribute::kCLSID, cChannelUberAttribute::kIID);
    if (uber == nullptr) {
        return;
    }
    uber->SetNumSourceComponents(outlet->NumSourceComponents());
    AddUberChannel(uber);
    uber->mSharedChannel = channel;
    tInputChannelType inputType = kInputChannelShared;
    cKJAutoRefCount<cIChannelFunction> function;
    cKJAutoRefCount<cISharedChannelFunction> shared;
    channel->QueryInterface(cISharedChannelFunction::kIID, shared.AsPPVoidParam());
    if (shared != nullptr) {
        inputType = kInputChannelFunction;
        function = Make<cIChannelFunction>(shared->ChannelFunctionClassID(), cIChannelFunction::kIID);
        // A function that fails to initialise is shut down and dropped, and the uber channel then
        // gets a null function.
        if (function != nullptr && !function->Init(queue, shared)) {
            function->Shutdown();
            function = nullptr;
        }
    }
    cIChannelType* type = channel->ChannelType();
    if (channel->IsDataStatic() && type != nullptr) {
        const uint32_t components = type->NumComponents();
        // Keeps the index within the four scratch entries: 3 components use entry 2, 0 is treated
        // as 1, and 6 as 4.
        const uint32_t count = components < 1 ? 1 : (components > 4 ? 4 : components);
        cIChannelData* scratch = mScratch[count - 1];
        uint32_t hints[4] = {0, 0, 0, 0};
        // Static data does not change over time, so one sample at time 0 is copied into the uber
        // channel. If sampling fails, its values stay as they were when it was created.
        if (scratch != nullptr && channel->ChannelData(0.0f, hints, scratch)) {
            for (uint32_t i = 0; i < count; ++i) {
                uber->mValue[i] = scratch->Data(i);
            }
        }
        inputType = kInputChannelStatic;
    }
    uber->mInputType = inputType;
    uber->SetChannelFunction(function);
    // Other channels of a mirrored request are mirrored by name alone, in BuildNetwork; for this
    // one the value itself is flipped.
    if (mirrored && channel->HashID() == cActiveAnimAttribute::kMirroredChannelHashID) {
        uber->mMirror = true;
        uber->mMirrorAxis = 1;
    }
    // Both kinds of channel carry the request's priority, but only a base channel also tells the
    // outlet its input type.
    if (channel->IsBaseDataReturned()) {
        outlet->AddBaseChannel(uber, request->Priority(), inputType);
    } else {
        outlet->AddDeltaChannel(uber, request->Priority());
    }
}

// ---- attribute ----

bool cActiveAnimAttribute::QueryInterface(uint32_t iid, void** out) {
    // The cast must come before the pointer is stored as void: the interface is a virtual base and
    // may lie at another address than the object, and the caller reads the pointer back as the
    // interface. The added reference is the caller's, and other ids go to the base class.
    if (out != nullptr && iid == cIActiveAnimAttribute::kIID) {
        *out = static_cast<cIActiveAnimAttribute*>(this);
        AddRef();
        return true;
    }
    return cActiveAnim::QueryInterface(iid, out);
}

void cActiveAnimAttribute::InitChannelNetwork() {
    BuildNetwork(false);
}

void cActiveAnimAttribute::SetupChannel(cIChoreoQueue* queue, cIChoreoRequest* request,
                                        cISharedChannel* channel, cIChannelUberOutletAttribute* outlet,
                                        bool mirrored) {
    AddChannel(queue, request, channel, outlet, mirrored);
}

// BuildNetwork calls both kinds through this one signature, while their public SetupChannel
// methods take different parameters.
void cActiveAnimAttribute::PlayChannel(cIChoreoQueue* queue, cIChoreoRequest* request,
                                       cISharedChannel* channel, cIChannelUberOutletAttribute* outlet,
                                       bool mirrored) {
    SetupChannel(queue, request, channel, outlet, mirrored);
}

// ---- camera ----

bool cActiveAnimCamera::QueryInterface(uint32_t iid, void** out) {
    // As in the attribute kind, the interface pointer is stored with a reference for the caller.
    if (out != nullptr && iid == cIActiveAnimCamera::kIID) {
        *out = static_cast<cIActiveAnimCamera*>(this);
        AddRef();
        return true;
    }
    return cActiveAnim::QueryInterface(iid, out);
}

void cActiveAnimCamera::InitChannelNetwork() {
    // True limits the set-up to camera targets and turns mirroring off, even for a mirrored
    // request.
    BuildNetwork(true);
}

void cActiveAnimCamera::SetupChannel(cIChoreoQueue* queue, cIChoreoRequest* request, cISharedChannel* channel,
                                     cIChannelUberOutletAttribute* outlet) {
    AddChannel(queue, request, channel, outlet, false);
}

// The mirrored flag is dropped; BuildNetwork passes false for cameras in any case.
void cActiveAnimCamera::PlayChannel(cIChoreoQueue* queue, cIChoreoRequest* request, cISharedChannel* channel,
                                    cIChannelUberOutletAttribute* outlet, bool) {
    SetupChannel(queue, request, channel, outlet);
}

} // namespace nVXSceneDBAnim

// Creates the object with its default constructor and returns it as a cIVXUnknown by way of its
// own interface; the function after it gives the matching class id.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimAttribute() {
    return static_cast<nVXSceneDBAnim::cIActiveAnimAttribute*>(new nVXSceneDBAnim::cActiveAnimAttribute());
}

uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimAttributeCLSID() {
    return nVXSceneDBAnim::cActiveAnimAttribute::kCLSID;
}

// The same pair for the camera kind.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimCamera() {
    return static_cast<nVXSceneDBAnim::cIActiveAnimCamera*>(new nVXSceneDBAnim::cActiveAnimCamera());
}

uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimCameraCLSID() {
    return nVXSceneDBAnim::cActiveAnimCamera::kCLSID;
}
