#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "resdb/VXPersistSerializable.h"

namespace nVXSceneGraph {

class cIGeometryDataContainer;

// One build step of a geometry node. The node owns an ordered list of builders; every build hands one new,
// empty geometry data container to each builder in list order, and each edits it in place, seeing the
// changes of the builders before it. A builder keeps no reference to the container after returning.
//
// A builder asks its node for a rebuild by sending "BuildGeometry"; the node hears every notification of
// its builders through the owner link, also without a connection.
class cIGeometryBuilder : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0xBBB79C90;

    // The behaviour type's attributes, plus the rebuild request a builder sends.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(BuildGeometry, nVXEvent::nAttributes::kBuildGeometry);
    };

    // Sets the behaviour type (the geometry node) that runs the builder, replacing any previous one; null
    // detaches. No reference is held: the node clears the link when it drops its builders.
    virtual void SetOwner(nVXEvent::cIAbstractBehaviorType* owner) = 0;
    // Runs the build step on the container.
    virtual void ProcessGeometryData(cIGeometryDataContainer* data) = 0;
    // A constant text naming the builder kind ("IndexedMeshBuilder", ...).
    virtual const char* BuilderTypeName() const = 0;

protected:
    ~cIGeometryBuilder() = default;
};

// The builder interface that every builder class implements through the behaviour-type template. Each
// concrete builder interface also derives virtually from cIGeometryBuilder, so that a builder object has
// one cIGeometryBuilder, and one behaviour-type sub-object, however many builder interfaces it answers.
class cIGeometryBuilderV : public virtual cIGeometryBuilder {
protected:
    ~cIGeometryBuilderV() = default;
};

// The base of every builder: the owner link and the base block, the type info ("cGeometryBuilder", 0, 3)
// with no fields. A concrete builder writes its own type info, then this block, then its fields, and
// answers its own interface id before this class's.
//
// The owner is not counted: it must outlive the link (the node clears it when it drops its builders).
class cGeometryBuilder : public nVXEvent::cAbstractBehaviorTypeT<cIGeometryBuilderV, nVXEvent::cRefSingleThreaded>,
                         public cIVXPersistSerializable2 {
public:
    static constexpr uint32_t kVersion = 3;

    // cIGeometryBuilder's and cIVXPersistSerializable2's ids, then the behaviour type's.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void SetOwner(nVXEvent::cIAbstractBehaviorType* owner) override;
    // The owner hears every notification first, then the builder's connections.
    void SendNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    nVXEvent::cIAbstractBehaviorType* Owner() const { return mOwner; }

protected:
    cGeometryBuilder() = default;
    ~cGeometryBuilder() override = default;

private:
    nVXEvent::cIAbstractBehaviorType* mOwner = nullptr;
};

} // namespace nVXSceneGraph
