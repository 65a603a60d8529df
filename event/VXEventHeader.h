#pragma once

#include <cstdint>
#include <new>

#include "numerics/VXVector.h"

// Event bodies: the typed payloads that travel with notifications, requests and attribute reads and writes
// between behaviour objects.
//
// A body is a value object. The sender builds one on its stack and passes it as a constant reference; a
// receiver that needs the payload later copies it, member by member with Assign, or as a live raw image
// with CopyTo. The type id tells a receiver which concrete class it holds. No body owns memory or
// references, so every copy is shallow and cannot fail.
namespace nVXEvent {

class cIEventHeader {
public:
    virtual ~cIEventHeader() = default;

    // Copies the members of `other` into this body. A body of another type is refused: this body is left
    // as it was.
    virtual void Assign(const cIEventHeader& other) = 0;
    // Copies the members from an image written by CopyTo of the same class. An image of another type is
    // refused like Assign.
    virtual void CopyFrom(const void* image) = 0;
    virtual uint32_t TypeID() const = 0;
    // The size of the complete object, the bytes CopyTo writes.
    virtual uint32_t DataSize() const = 0;
    // The size of the member data alone: the members' widths, each 32-bit group padded to 4 bytes, with
    // pointers at the host's width.
    virtual uint32_t MemberDataSize() const = 0;
    // Constructs a live copy of this body (its own object header and all members) in the raw memory at
    // `destination`, which holds at least DataSize bytes aligned for any scalar. Whoever owns that memory
    // runs the copy's destructor before releasing it. Null does nothing.
    virtual void CopyTo(void* destination) const = 0;

protected:
    cIEventHeader() = default;
    cIEventHeader(const cIEventHeader&) = default;
    cIEventHeader& operator=(const cIEventHeader&) = default;
};

// The operations of cIEventHeader for a concrete body T (derived from cEventBodyBase<T>), written from T's
// layout. T declares its members, its constructors, `kTypeID` and `kMemberDataSize`.
template <class T> class cEventBodyBase : public cIEventHeader {
public:
    cEventBodyBase() = default;

    void Assign(const cIEventHeader& other) override {
        if (&other != this && other.TypeID() == T::kTypeID) {
            Self() = static_cast<const T&>(other);
        }
    }
    void CopyFrom(const void* image) override {
        if (image != nullptr) {
            Assign(*static_cast<const T*>(image));
        }
    }
    uint32_t TypeID() const override { return T::kTypeID; }
    uint32_t DataSize() const override { return sizeof(T); }
    uint32_t MemberDataSize() const override { return T::kMemberDataSize; }
    void CopyTo(void* destination) const override {
        if (destination != nullptr) {
            new (destination) T(static_cast<const T&>(*this));
        }
    }

protected:
    cEventBodyBase(const cEventBodyBase&) = default;
    cEventBodyBase& operator=(const cEventBodyBase&) = default;

private:
    T& Self() { return static_cast<T&>(*this); }
};

// An event that carries nothing.
class cNullEvent : public cEventBodyBase<cNullEvent> {
public:
    static constexpr uint32_t kTypeID = 0x7B256782;
    static constexpr uint32_t kMemberDataSize = 0;
};

// The type id of the scalar body over each value type the system uses.
template <class V> struct cScalarEventTypeID;
template <> struct cScalarEventTypeID<uint32_t> { static constexpr uint32_t kValue = 0x7B22DD0F; };
template <> struct cScalarEventTypeID<float> { static constexpr uint32_t kValue = 0xBB22DD17; };

// One value: over uint32_t (the system's unsigned long) or float.
template <class V> class cScalarEvent : public cEventBodyBase<cScalarEvent<V>> {
public:
    static constexpr uint32_t kTypeID = cScalarEventTypeID<V>::kValue;
    static constexpr uint32_t kMemberDataSize = sizeof(V);

    cScalarEvent() = default;
    explicit cScalarEvent(V v) : value(v) {}

    V value{};
};

// One vector of the numerics library; each vector type has its own body class and type id.
template <class Vector, int32_t Id> class cVectorEvent : public cEventBodyBase<cVectorEvent<Vector, Id>> {
public:
    static constexpr uint32_t kTypeID = static_cast<uint32_t>(Id);
    static constexpr uint32_t kMemberDataSize = sizeof(Vector);

    cVectorEvent() = default;
    explicit cVectorEvent(const Vector& v) : value(v) {}

    Vector value{};
};

using cScalarEventUint32 = cScalarEvent<uint32_t>;
using cScalarEventFloat = cScalarEvent<float>;
// A screen position: 0x5B661BFD.
using cVector2iEvent = cVectorEvent<nVXNumerics::cVector2i, 1533418493>;
// 0x9B5B3300.
using cVector2fEvent = cVectorEvent<nVXNumerics::cVector2f, -1688521984>;
// 0x7B5B330C.
using cVector3fEvent = cVectorEvent<nVXNumerics::cVector3f, 2069574412>;
// 0x5B5B331A.
using cVector4fEvent = cVectorEvent<nVXNumerics::cVector4f, 1532703514>;

class cIAbstractBehaviorType;

// The body of ConnectionChanged, which the connection manager sends to both ends of a connection when it
// is made or broken. The pointers carry no references; they are valid while the notification is handled.
class cConnectionChangedEvent : public cEventBodyBase<cConnectionChangedEvent> {
public:
    static constexpr uint32_t kTypeID = 0xDB27D6D4;
    static constexpr uint32_t kMemberDataSize = 3 * sizeof(uint32_t) + 2 * sizeof(void*);

    enum tChange : uint32_t { kConnected = 0, kDisconnected = 1 };

    cConnectionChangedEvent() = default;
    cConnectionChangedEvent(uint32_t change, cIAbstractBehaviorType* source, cIAbstractBehaviorType* target,
                            uint32_t sourceAttribute, uint32_t targetAttribute)
        : change(change), source(source), target(target), sourceAttribute(sourceAttribute),
          targetAttribute(targetAttribute) {}

    uint32_t change = kConnected;
    cIAbstractBehaviorType* source = nullptr;
    cIAbstractBehaviorType* target = nullptr;
    uint32_t sourceAttribute = 0;
    uint32_t targetAttribute = 0;
};

// The type ids and member sizes of every body class of the system, for the subsystems that declare their
// own bodies on cEventBodyBase. Four further ids are named by attribute descriptors and reserved for them,
// without a body class: the bone transform, the bone orientation and two game-control requests.
struct cEventBodyType {
    const char* name;
    uint32_t typeID;
    uint32_t memberDataSize;
};

inline constexpr cEventBodyType kEventBodyTypes[] = {
    {"nVXEvent::cNullEvent", cNullEvent::kTypeID, 0},
    {"nVXEvent::cScalarEvent<unsigned long>", cScalarEventUint32::kTypeID, 4},
    {"nVXEvent::cScalarEvent<float>", cScalarEventFloat::kTypeID, 4},
    {"nVXEvent::cVectorEvent<2 x long>", cVector2iEvent::kTypeID, 8},
    {"nVXEvent::cVectorEvent<2 x float>", cVector2fEvent::kTypeID, 8},
    {"nVXEvent::cVectorEvent<3 x float>", cVector3fEvent::kTypeID, 12},
    {"nVXEvent::cVectorEvent<4 x float>", cVector4fEvent::kTypeID, 16},
    {"nVXEvent::cConnectionChangedEvent", cConnectionChangedEvent::kTypeID,
     cConnectionChangedEvent::kMemberDataSize},
    {"nVXGraphic4::cKeyEvent", 0x1B6377B0, 16},
    {"nVXGraphic4::cMouseEvent", 0xFB637610, 28},
    {"nVXGraphic4::cCanvasSizeMoveEvent", 0xFB6DEC65, 20},
    {"nVXGraphic4::cCanvasEvent", 0x7B637514, 4},
    {"nVXGraphic4::cDeviceEvent", 0x3B6C3E0A, 4},
    {"nVXGraphic4::cDeviceRenderSceneEvent", 0xCB573DA1, 4},
    {"nVXSceneGraph::cSubordinateListChanged", 0x9D054E5E, 8},
    {"nVXSceneGraph::cGraphConnChanged", 0x3B5CB427, 2 * sizeof(uint32_t) + 2 * sizeof(void*)},
    {"nVXSceneGraph::cMaterialBindingsUpdated", 0x2C27F3DE, 4},
};

inline constexpr uint32_t kReservedBoneTransformTypeID = 0x9B5645F2;
inline constexpr uint32_t kReservedBoneOrientationTypeID = 0x7B5B34D5;
inline constexpr uint32_t kReservedGameControlTypeID = 0xBB22DD03;
inline constexpr uint32_t kReservedGameModeTypeID = 0xA93F0CD0;

} // namespace nVXEvent
