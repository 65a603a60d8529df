#pragma once

#include <cstdint>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"
#include "framework/VXUnknown.h"

// Lets a message target listen to attributes of behaviour objects. The reflector wires a chosen output
// attribute of an object to the same attribute id on itself, lists a copy of its descriptor (direction in)
// among its own attributes, and hands every notification or request that arrives on a listed attribute to
// its target as one message, synchronously:
//   type kMessageType, data word 1 the attribute id, data word 2 the element index, pointer 3 the body
//   (valid only while the target handles the message).
//
// Typical use: SetTarget, Init, then Connect (the canvas, its close request). Threads: main thread only.
class cIVXEventReflector : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xAD6C43F1;
    static constexpr uint32_t kMessageType = 0xED6C1159;

    // Lists the attributes every behaviour object has (ConnectionChanged, AttributeInfosUpdated).
    virtual void Init() = 0;
    // Breaks every wire of the reflector, empties the list and lets go of the target.
    virtual void Shutdown() = 0;
    // Holds a reference on the target.
    virtual void SetTarget(cIVXMessageTarget2* target) = 0;
    // Wires the object's attribute to the reflector. An attribute the object does not have connects nothing.
    virtual void Connect(nVXEvent::cIAbstractBehaviorType* object, uint32_t attribute) = 0;

protected:
    ~cIVXEventReflector() = default;
};

class cVXEventReflector
    : public nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefSingleThreaded>,
      public cIVXEventReflector {
public:
    static constexpr uint32_t kCLSID = 0xAD6C43E8;

    cVXEventReflector() = default;
    // Releases the target. The wires are broken by the last Release or by Shutdown, not here.
    ~cVXEventReflector() override;

    // cIVXEventReflector::kIID gives the reflector view; other ids are the behaviour type's.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;
    uint32_t NumAttributes() const override;
    nVXEvent::tAttributeIDSequence AttributeIDs() const override;
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override;

    void Init() override;
    void Shutdown() override;
    void SetTarget(cIVXMessageTarget2* target) override;
    void Connect(nVXEvent::cIAbstractBehaviorType* object, uint32_t attribute) override;

private:
    const nVXEvent::cAttributeInfo* Find(uint32_t attribute) const;
    // The target's answer; false when no message could be made or no target is set.
    bool Reflect(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body);

    cKJAutoRefCount<cIVXMessageTarget2> mMessageTarget;
    std::vector<nVXEvent::cAttributeInfo> mMirroredAttributes;
};

cIVXUnknown* VXCOM_CreatecVXEventReflector();
uint32_t VXCOM_cVXEventReflectorCLSID();
