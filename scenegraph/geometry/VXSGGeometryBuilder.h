#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"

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

} // namespace nVXSceneGraph
