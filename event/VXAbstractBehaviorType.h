#pragma once

#include <cstdint>

#include "event/VXAttributeInfo.h"
#include "event/VXEventHeader.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "framework/VXUnknown.h"

namespace nVXEvent {

// A behaviour object: it publishes numbered attributes, is wired to other behaviour objects attribute to
// attribute through the connection manager, and exchanges notifications and requests carrying event bodies
// along those wires. Deliveries are synchronous, on the caller's thread, in the order the wires were made.
//
// The element index selects one element of an attribute that has several; single attributes use 0.
class cIAbstractBehaviorType : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3B253DC7;
    // Answered with the object but without a new reference: the caller borrows the pointer.
    static constexpr uint32_t kBorrowIID = 0xFB859324;

    // The two attributes every behaviour object has.
    class cAttributes : public cAttributesBase<cAttributes, cIABTRoot> {
    public:
        VX_EVENT_ATTRIBUTE(ConnectionChanged,
                           cAttributeInfo(0x5B51E806, "ConnectionChanged", 1,
                                          cConnectionChangedEvent::kTypeID, cAttributeInfo::kNotification,
                                          cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(AttributeInfosUpdated,
                           cAttributeInfo(0xE9DD42CF, "AttributeInfosUpdated", 1, cNullEvent::kTypeID,
                                          cAttributeInfo::kNotification, cAttributeInfo::kFlowInOut));
    };
    static constexpr uint32_t kConnectionChangedID = 0x5B51E806;
    static constexpr uint32_t kAttributeInfosUpdatedID = 0xE9DD42CF;

    // Receives a notification on one of this object's attributes. `sender` may be null (the connection
    // manager sends ConnectionChanged without one).
    virtual void HandleNotification(uint32_t attribute, uint32_t index, const cIEventHeader& body,
                                    cIAbstractBehaviorType* sender) = 0;
    // Handles a request; true when it was handled.
    virtual bool HandleRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) = 0;
    // Sends a notification to every target connected to the attribute.
    virtual void SendNotification(uint32_t attribute, uint32_t index, const cIEventHeader& body) = 0;
    // Passes a request to every target connected to the attribute; true only when at least one target
    // received it and every target handled it.
    virtual bool ForwardRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) = 0;
    virtual void WriteAttribute(uint32_t attribute, uint32_t index, const cIEventHeader& value) = 0;
    // Wires this object's attribute to the target's attribute, or cuts one such wire.
    virtual void ConnectTarget(uint32_t attribute, cIAbstractBehaviorType* target,
                               uint32_t targetAttribute) = 0;
    virtual void DisconnectTarget(uint32_t attribute, cIAbstractBehaviorType* target,
                                  uint32_t targetAttribute) = 0;
    // Fills `value`, a body of the attribute's type.
    virtual void ReadAttribute(cIEventHeader* value, uint32_t attribute, uint32_t index) const = 0;
    virtual bool HasOutputConnections() const = 0;
    virtual uint32_t NumAttributes() const = 0;
    // A snapshot of the attribute ids, in the order of the answering class (ascending for attribute maps).
    virtual tAttributeIDSequence AttributeIDs() const = 0;
    // The descriptor of the attribute; id 0 when the object has no such attribute.
    virtual cAttributeInfo AttributeInfo(uint32_t attribute) const = 0;

protected:
    ~cIAbstractBehaviorType() = default;
};

} // namespace nVXEvent
