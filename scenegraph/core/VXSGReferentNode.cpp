/*
 * Keeps a referent's list of managers and walks it by index to pass on notifications and requests.
 * The persisted block is the type information followed by the object-graph block; the manager list
 * takes no part in reading or writing.
 */
#include <algorithm>

#include "scenegraph/core/VXSGReferentNodeT.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

void cReferentNodeImpl::ImplAddReferentNodeManager(cIObjectGraphNode* manager) {
    mManagers.push_back(manager);
}

// Takes out one entry per call, so a manager added twice needs two removals before it stops being
// called.
void cReferentNodeImpl::ImplRemoveReferentNodeManager(cIObjectGraphNode* manager) {
    const auto found = std::find(mManagers.begin(), mManagers.end(), manager);
    // Erasing at the end iterator is undefined, so an unknown manager has to be caught here.
    if (found != mManagers.end()) {
        mManagers.erase(found);
    }
}

void cReferentNodeImpl::ImplSendNotification(cIReferentNode* owner, uint32_t attribute, uint32_t index,
                                             const nVXEvent::cIEventHeader& body) {
    // A manager may take itself off the list while it handles the notification; indexing keeps the walk
    // inside the list as it is then.
    nVXEvent::cIAbstractBehaviorType* sender = owner;
    for (size_t i = 0; i < mManagers.size(); ++i) {
        mManagers[i]->HandleNotification(attribute, index, body, sender);
    }
}

bool cReferentNodeImpl::ImplForwardRequest(cIReferentNode*, uint32_t attribute, uint32_t index,
                                           const nVXEvent::cIEventHeader& body) {
    for (size_t i = 0; i < mManagers.size(); ++i) {
        mManagers[i]->HandleRequest(attribute, index, body);
    }
    return false;
}

bool cReferentNodeImpl::ImplReadFrom(cIReferentNode* owner, cIVXPersistReader* reader) {
    // The result is dropped, but the read must happen first to bring the reader to the
    // object-graph block.
    reader->ReadTypeInfo();
    return cObjectGraphNodeImpl::ImplReadFrom(owner, reader);
}

cVXPersistTypeInfo cReferentNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cReferentNode")), 0, kVersion};
}

bool cReferentNodeImpl::ImplWriteTo(const cIReferentNode* owner, cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(ImplTypeInfo()) && cObjectGraphNodeImpl::ImplWriteTo(owner, writer);
}

} // namespace nVXSceneGraph
