/*
 * Implements the state kept at the object-graph level of a node: a singly linked chain of
 * extensions and one tag held as a string-pool handle. Calls that must reach a node's own
 * overrides go through the `owner` pointer, while the chain surgery itself works on
 * `mFirstExtension` directly. Older nodes keep their tag in a tag extension, so reading, writing,
 * cloning and setting a tag each have to move or drop that extension, and even the const tag
 * readers may change the chain. Reading a block relies on the reference helpers, which tell a null
 * or unresolved reference from a broken stream.
 */
#include <vector>

#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/core/VXSGTagExtension.h"
#include "scenegraph/core/internal/VXSGDataListRead.h"
#include "scenegraph/core/internal/VXSGReferenceRead.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kFirstTaggedVersion = 4;
// A reference is one byte when null and six when it names an object.
constexpr uint64_t kNullReferenceSize = 1;
constexpr uint64_t kReferenceSize = 6;

void SendSubordinateListChanged(cIObjectGraphNode* owner, uint32_t phase, uint32_t listID) {
    owner->HandleNotification(cIObjectGraphNode::kSubordinateListChangedID, 0,
                              cSubordinateListChanged(phase, listID), owner);
}

// The first tag extension of the chain from `first`, or null.
cITagExtension* FindTagExtension(cIExtension* first) {
    for (cIExtension* extension = first; extension != nullptr; extension = extension->NextExtension()) {
        if (extension->Supports(cITagExtension::kIID)) {
            return dynamic_cast<cITagExtension*>(extension);
        }
    }
    return nullptr;
}

} // namespace

bool nReferenceRead::CountFits(cIVXPersistReader* reader, uint32_t count) {
    // Even a null reference takes one byte, so a count above the bytes left cannot be genuine: 10
    // references with 9 bytes left are refused before the reading loop starts.
    return uint64_t{count} <= nDataListRead::RemainingBytes(reader->InputStream());
}

nReferenceRead::tResult nReferenceRead::Read(cIVXPersistReader* reader, uint32_t iid, void** out) {
    *out = nullptr;
    cIVXIStream* stream = reader->InputStream();
    // The size is taken before the read because a reader's false does not say why it failed; the
    // number of bytes consumed does. From 100 bytes left, ending at 99 (null) or 94 (named but not
    // resolved) gives kNothing, while ending at 97 gives kFailed.
    const uint64_t before = nDataListRead::RemainingBytes(stream);
    if (reader->SReadObjectRef(iid, out) && *out != nullptr) {
        return tResult::kObject;
    }
    if (*out != nullptr) {
        // A reader that answered false keeps no reference for the caller.
        *out = nullptr;
    }
    // Without a known size there is nothing to measure, so the stream's error state decides
    // instead, and a missing stream counts as failure.
    if (before == nDataListRead::kUnknownSize) {
        return stream != nullptr && !stream->GetError() ? tResult::kNothing : tResult::kFailed;
    }
    const uint64_t after = nDataListRead::RemainingBytes(stream);
    // The subtraction is unsigned; if the size appears to have grown, the result is set to 0,
    // which matches neither reference size and so ends as kFailed.
    const uint64_t consumed = before >= after ? before - after : 0;
    return consumed == kNullReferenceSize || consumed == kReferenceSize ? tResult::kNothing : tResult::kFailed;
}

cObjectGraphNodeImpl::~cObjectGraphNodeImpl() {
    if (mFirstExtension != nullptr) {
        mFirstExtension->Release();
    }
}

void cObjectGraphNodeImpl::BeginAddSubordinate(cIObjectGraphNode* owner, uint32_t listID) {
    SendSubordinateListChanged(owner, cSubordinateListChanged::kAboutToAdd, listID);
}

void cObjectGraphNodeImpl::FinalizeAddSubordinate(cIObjectGraphNode* owner, uint32_t listID,
                                                  cIObjectGraphNode* subordinate) {
    // A list may hold an empty slot (a shape's level without geometry): only the list change is told.
    if (subordinate != nullptr) {
        // The subordinate speaks before the owner hears kAdded; removal likewise lets the
        // subordinate announce the disconnection before the owner hears kAboutToRemove.
        subordinate->SendNotification(cIObjectGraphNode::kGraphConnChangedID, 0,
                                      cGraphConnChanged(cGraphConnChanged::kConnected, owner, subordinate, listID));
    }
    SendSubordinateListChanged(owner, cSubordinateListChanged::kAdded, listID);
}

void cObjectGraphNodeImpl::BeginRemoveSubordinate(cIObjectGraphNode* owner, uint32_t listID,
                                                  cIObjectGraphNode* subordinate) {
    if (subordinate != nullptr) {
        subordinate->SendNotification(
            cIObjectGraphNode::kGraphConnChangedID, 0,
            cGraphConnChanged(cGraphConnChanged::kDisconnecting, owner, subordinate, listID));
    }
    SendSubordinateListChanged(owner, cSubordinateListChanged::kAboutToRemove, listID);
}

void cObjectGraphNodeImpl::FinalizeRemoveSubordinate(cIObjectGraphNode* owner, uint32_t listID) {
    SendSubordinateListChanged(owner, cSubordinateListChanged::kRemoved, listID);
}

void cObjectGraphNodeImpl::InitClone(const cIObjectGraphNode* source, cIObjectGraphNode* clone,
                                     cObjectGraphNodeImpl*, uint32_t) const {
    for (const cIExtension* extension = source->Extensions(); extension != nullptr;
         extension = extension->NextExtension()) {
        // A null copy means this extension is left out of the clone, and the loop goes on with the
        // next one.
        cIExtension* copy = extension->Clone();
        if (copy == nullptr) {
            continue;
        }
        // This reference holds the copy while AddExtension decides whether to take its own. The
        // Release afterwards gives back only this one, leaving the chain's reference in place.
        copy->AddRef();
        clone->AddExtension(copy);
        copy->Release();
    }
    // This comes after the extensions on purpose. If the source still has a legacy tag extension,
    // the loop has copied it too; TagHandle then adopts its text on the source, and SetTag drops
    // the copied extension from the still untagged clone.
    clone->SetTag(source->TagHandle());
}

bool cObjectGraphNodeImpl::ImplReadFrom(cIObjectGraphNode* owner, cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    const uint32_t count = reader->SReadUint32();
    if (!nReferenceRead::CountFits(reader, count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        cIExtension* extension = nullptr;
        const nReferenceRead::tResult read =
            nReferenceRead::Read(reader, cIExtension::kIID, reinterpret_cast<void**>(&extension));
        if (read == nReferenceRead::tResult::kFailed) {
            return false;
        }
        if (read == nReferenceRead::tResult::kObject) {
            // The chain takes its own reference, so the one that came from the reader is released
            // right after.
            owner->AddExtension(extension);
            extension->Release();
        }
    }
    if (version >= kFirstTaggedVersion) {
        cKJString text;
        if (!reader->SReadString(text)) {
            return false;
        }
        mTag = nKJSceneGraph::cStringHandleRef(text.c_str(), nKJSceneGraph::kPoolAsWritten);
        return true;
    }
    cKJAutoRefCount<cITagExtension> legacy;
    // The reference added by QIExtension keeps the extension alive past RemoveExtension, until
    // `legacy` leaves scope.
    if (owner->QIExtension(cITagExtension::kIID, legacy.AsPPVoidParam(), nullptr) && legacy != nullptr) {
        mTag = nKJSceneGraph::cStringHandleRef(legacy->Tag(), nKJSceneGraph::kPoolAsWritten);
        // An empty legacy tag stays in the chain until the tag is first read.
        if (!mTag.IsNullHandle()) {
            owner->RemoveExtension(legacy.operator->());
        }
    }
    return true;
}

cVXPersistTypeInfo cObjectGraphNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cObjectGraphNode")), 0, kVersion};
}

bool cObjectGraphNodeImpl::ImplWriteTo(const cIObjectGraphNode*, cIVXPersistWriter* writer) const {
    // The tag is taken first: a legacy tag extension becomes the tag and leaves the chain before the
    // extensions are counted.
    const char* tag = ImplTagString();
    // The count precedes the references in the block, so the native extensions are gathered first.
    // The two must agree, or reading would lose its place.
    std::vector<cIExtension*> native;
    for (cIExtension* extension = mFirstExtension; extension != nullptr; extension = extension->NextExtension()) {
        if (extension->IsNativeToSceneDB()) {
            native.push_back(extension);
        }
    }
    if (!writer->WriteTypeInfo(ImplTypeInfo()) || !writer->SWriteUint32(static_cast<uint32_t>(native.size()))) {
        return false;
    }
    // With a chain A, B, C where B is not native, this writes the count 2, then C, then A. Reading
    // puts C at the front and then A before it, giving A, C.
    for (auto it = native.rbegin(); it != native.rend(); ++it) {
        if (!writer->SWriteObjectRef(static_cast<cIVXUnknown*>(*it))) {
            return false;
        }
    }
    return writer->SWriteString(tag != nullptr ? tag : "");
}

bool cObjectGraphNodeImpl::ImplHandleRequest(cIObjectGraphNode*, uint32_t, uint32_t,
                                             const nVXEvent::cIEventHeader&) {
    return false;
}

void cObjectGraphNodeImpl::ImplSendNotification(cIObjectGraphNode*, uint32_t, uint32_t,
                                                const nVXEvent::cIEventHeader&) {}

void cObjectGraphNodeImpl::DropLegacyTag(cIObjectGraphNode* owner) {
    cKJAutoRefCount<cITagExtension> legacy;
    if (owner->QIExtension(cITagExtension::kIID, legacy.AsPPVoidParam(), nullptr) && legacy != nullptr) {
        owner->RemoveExtension(legacy.operator->());
    }
}

void cObjectGraphNodeImpl::ImplSetTag(cIObjectGraphNode* owner, const char* text) {
    // Dropping the legacy extension matters most when the tag is being cleared: left in the chain,
    // it would be adopted by the next tag read and its old text would return.
    if (mTag.IsNullHandle()) {
        DropLegacyTag(owner);
    }
    mTag = nKJSceneGraph::cStringHandleRef(text, nKJSceneGraph::kPoolAsWritten);
}

void cObjectGraphNodeImpl::ImplSetTag(cIObjectGraphNode* owner, uint32_t handle) {
    if (mTag.IsNullHandle()) {
        DropLegacyTag(owner);
    }
    mTag = nKJSceneGraph::cStringHandleRef(handle);
}

void cObjectGraphNodeImpl::AdoptLegacyTag() const {
    if (!mTag.IsNullHandle()) {
        return;
    }
    cITagExtension* legacy = FindTagExtension(mFirstExtension);
    if (legacy == nullptr) {
        return;
    }
    // The text is pooled before the extension is removed, since removal may destroy the extension
    // that supplies it. No owner is at hand in the const readers, so the removal bypasses the
    // node's RemoveExtension override.
    mTag = nKJSceneGraph::cStringHandleRef(legacy->Tag(), nKJSceneGraph::kPoolAsWritten);
    const_cast<cObjectGraphNodeImpl*>(this)->ImplRemoveExtension(legacy);
}

const char* cObjectGraphNodeImpl::ImplTagString() const {
    AdoptLegacyTag();
    const char* text = mTag.String();
    return text != nullptr && text[0] != '\0' ? text : nullptr;
}

uint32_t cObjectGraphNodeImpl::ImplTagHandle() const {
    AdoptLegacyTag();
    return mTag.Handle();
}

void cObjectGraphNodeImpl::ImplAddExtension(cIObjectGraphNode* owner, cIExtension* extension) {
    // An extension belongs to one chain at a time and is in it once.
    if (extension == nullptr || extension->ExtensionOwner() != nullptr || extension == mFirstExtension) {
        return;
    }
    extension->SetExtensionOwner(owner);
    // The new extension must link to the former head before the node lets go of it. The former
    // head's chain references go from one (the node's) to two and back to one (the new
    // extension's); releasing first could destroy it.
    extension->SetNextExtension(mFirstExtension);
    extension->AddRef();
    cIExtension* former = mFirstExtension;
    mFirstExtension = extension;
    if (former != nullptr) {
        former->Release();
    }
}

void cObjectGraphNodeImpl::ImplRemoveExtension(cIExtension* extension) {
    // Membership is checked first because the predecessor walk below has no end test and relies on
    // finding the extension.
    if (extension == nullptr || !ImplHasExtension(extension)) {
        return;
    }
    // This temporary reference keeps the extension alive until its links are cleared; the final
    // Release may destroy it.
    extension->AddRef();
    extension->SetExtensionOwner(nullptr);
    if (extension == mFirstExtension) {
        cIExtension* next = extension->NextExtension();
        if (next != nullptr) {
            // The node needs its own reference on the new head, because clearing the removed
            // extension's next link further down drops the one that held it until now.
            next->AddRef();
        }
        mFirstExtension = next;
        extension->Release();
    } else {
        cIExtension* previous = mFirstExtension;
        while (previous->NextExtension() != extension) {
            previous = previous->NextExtension();
        }
        previous->SetNextExtension(extension->NextExtension());
    }
    extension->SetNextExtension(nullptr);
    extension->Release();
}

bool cObjectGraphNodeImpl::ImplQIExtension(uint32_t iid, void** out, cIExtension* start) {
    if (out == nullptr) {
        return false;
    }
    // To continue after a hit, a caller passes the hit's NextExtension, but must stop when that is
    // null: a null `start` begins again at the first extension.
    for (cIExtension* extension = start != nullptr ? start : mFirstExtension; extension != nullptr;
         extension = extension->NextExtension()) {
        if (extension->QueryInterface(iid, out)) {
            return true;
        }
    }
    return false;
}

bool cObjectGraphNodeImpl::ImplHasExtension(const cIExtension* extension) const {
    for (const cIExtension* current = mFirstExtension; current != nullptr; current = current->NextExtension()) {
        if (current == extension) {
            return extension != nullptr;
        }
    }
    return false;
}

bool cObjectGraphNodeImpl::ImplSupports(uint32_t iid) const {
    // These ids mirror what the node template's QueryInterface answers itself or passes to the
    // behaviour base, so a change to one needs a matching change to the other.
    return iid == cIVXUnknown::kIID || iid == nVXEvent::cIAbstractBehaviorType::kIID ||
           iid == cIObjectGraphNode::kIID || iid == cIVXPersistSerializable2::kIID ||
           iid == cIVXPersistSerializableReferent::kIID;
}

} // namespace nVXSceneGraph
