/*
 * Turns behaviour-object traffic into synchronous messages for one target. Connect lists a
 * descriptor and wires the source attribute to this object; HandleNotification and HandleRequest
 * then look the incoming id up in that list and pass listed ones through Reflect. The list also
 * answers the attribute queries, so what the reflector reports about itself is exactly what it
 * forwards. Shutdown undoes the wires first, then the list and the target.
 */
#include "event/VXEventReflector.h"

#include <new>

#include "event/VXEventSystemService.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJSysServPtr.h"

using nVXEvent::cAttributeInfo;
using nVXEvent::cIAbstractBehaviorType;
using nVXEvent::cIEventHeader;

cVXEventReflector::~cVXEventReflector() = default;

bool cVXEventReflector::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXEventReflector::kIID) {
        *out = static_cast<cIVXEventReflector*>(this);
        AddRef();
        return true;
    }
    return cAbstractBehaviorTypeT::QueryInterface(iid, out);
}

// AddRef and Release forward to the behaviour base, so references taken through either interface
// land in one count.
uint32_t cVXEventReflector::AddRef() {
    return cAbstractBehaviorTypeT::AddRef();
}

uint32_t cVXEventReflector::Release() {
    return cAbstractBehaviorTypeT::Release();
}

const cAttributeInfo* cVXEventReflector::Find(uint32_t attribute) const {
    for (const cAttributeInfo& info : mMirroredAttributes) {
        if (info.id == attribute) {
            return &info;
        }
    }
    return nullptr;
}

bool cVXEventReflector::Reflect(uint32_t attribute, uint32_t index, const cIEventHeader& body) {
    if (mMessageTarget == nullptr) {
        return false;
    }
    auto* message = new (std::nothrow) cKJMessage2Standard();
    if (message == nullptr) {
        return false;
    }
    // Balanced by the Release below, this reference keeps the message alive through DoMessage even
    // if the target takes and drops its own.
    message->AddRef();
    message->SetType(kMessageType);
    message->SetData1(attribute);
    message->SetData2(index);
    // The body is passed by address, not copied; the cast is there because the message field takes
    // a non-const pointer.
    message->SetVoid3(const_cast<cIEventHeader*>(&body));
    // The target may drop its own last reference to the reflector, or replace itself, while it handles
    // the message.
    cKJAutoRefCount<cIVXMessageTarget2> target = mMessageTarget;
    const bool handled = target->DoMessage(message);
    message->Release();
    return handled;
}

void cVXEventReflector::HandleNotification(uint32_t attribute, uint32_t index, const cIEventHeader& body,
                                           cIAbstractBehaviorType* sender) {
    if (Find(attribute) != nullptr) {
        // The target's answer is ignored: a notification goes on to the base class whether or not
        // it was reflected.
        Reflect(attribute, index, body);
    }
    cAbstractBehaviorTypeT::HandleNotification(attribute, index, body, sender);
}

bool cVXEventReflector::HandleRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) {
    // A request stops here only when the target accepts it. An unlisted attribute, a missing
    // target or a refusal leaves it to the base class.
    if (Find(attribute) != nullptr && Reflect(attribute, index, body)) {
        return true;
    }
    return cAbstractBehaviorTypeT::HandleRequest(attribute, index, body);
}

uint32_t cVXEventReflector::NumAttributes() const {
    return static_cast<uint32_t>(mMirroredAttributes.size());
}

nVXEvent::tAttributeIDSequence cVXEventReflector::AttributeIDs() const {
    using nVXEvent::cAttributeIDIterator;
    cKJAutoRefCount<cAttributeIDIterator::tIDVector> ids(new cAttributeIDIterator::tIDVector());
    for (const cAttributeInfo& info : mMirroredAttributes) {
        ids->push_back(info.id);
    }
    return nVXEvent::AttributeIDSequence(ids);
}

cAttributeInfo cVXEventReflector::AttributeInfo(uint32_t attribute) const {
    const cAttributeInfo* info = Find(attribute);
    // An unlisted id yields a default descriptor; Connect reads an id of 0 in such an answer as
    // "no such attribute".
    return info != nullptr ? *info : cAttributeInfo();
}

void cVXEventReflector::Init() {
    // Entries are appended without a check for ones already listed, so Init is meant to run once
    // before a Shutdown.
    for (const auto& entry : cIAbstractBehaviorType::cAttributes::RegisterAttribute(0, cAttributeInfo())) {
        mMirroredAttributes.push_back(entry.second);
    }
}

void cVXEventReflector::Shutdown() {
    {
        cKJSysServPtr<nVXEvent::cIEventSystemService, nVXEvent::cIEventSystemService::kIID,
                      nVXEvent::cIEventSystemService::kServiceID>
            service;
        if (service != nullptr) {
            if (nVXEvent::cIConnectionManager* manager = service->ConnectionManager()) {
                // The list and target are still in place here, so ConnectionChanged notifications
                // sent while the wires break can still reach the target.
                manager->BreakConnections(static_cast<cIAbstractBehaviorType*>(this));
            }
        }
    }
    mMirroredAttributes.clear();
    mMessageTarget = nullptr;
}

void cVXEventReflector::SetTarget(cIVXMessageTarget2* target) {
    mMessageTarget = target;
}

void cVXEventReflector::Connect(cIAbstractBehaviorType* object, uint32_t attribute) {
    if (object == nullptr) {
        return;
    }
    const cAttributeInfo info = object->AttributeInfo(attribute);
    if (info.id == 0) {
        return;
    }
    // Several objects may be wired to the same id: they share the descriptor of the first, and
    // only that first Connect announces a changed list. Listing comes before wiring so that
    // whatever arrives over the new wire is already found.
    if (Find(attribute) == nullptr) {
        mMirroredAttributes.push_back(nVXEvent::WithFlags(info, cAttributeInfo::kFlowIn));
        SendNotification(cIAbstractBehaviorType::kAttributeInfosUpdatedID, 0, nVXEvent::cNullEvent());
    }
    object->ConnectTarget(attribute, static_cast<cIAbstractBehaviorType*>(this), attribute);
}

cIVXUnknown* VXCOM_CreatecVXEventReflector() {
    return static_cast<cIVXEventReflector*>(new (std::nothrow) cVXEventReflector());
}

uint32_t VXCOM_cVXEventReflectorCLSID() {
    return cVXEventReflector::kCLSID;
}
