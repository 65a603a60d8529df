#pragma once

#include <cstdint>
#include <vector>

#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"

namespace nVXSceneGraph {

// Reorders mesh data for the vertex cache: the data is laid out the way a geometry node holds it on the
// device and cut into the same parts; each part's triangles are reordered and, where no two parts share
// vertices, its vertices renumbered.
class cIOptimizedGeometryBuilder : public virtual cIGeometryBuilder {
public:
    static constexpr uint32_t kIID = 0x4D87DEFA;

    // How far a part may be changed. Values below 1 act as kOptimizationLevelNone, above 2 as
    // kOptimizationLevelVertices.
    enum tOptimizationLevel : int32_t {
        // Nothing is reordered; the vertex data is still rewritten as per-vertex arrays.
        kOptimizationLevelNone = 0,
        kOptimizationLevelTriangles = 1,
        // Triangles reordered and vertices renumbered in first-use order.
        kOptimizationLevelVertices = 2,
    };

    virtual void SetOptimizationLevelAllowed(tOptimizationLevel level) = 0;
    virtual tOptimizationLevel OptimizationLevelAllowed() const = 0;

protected:
    ~cIOptimizedGeometryBuilder() = default;
};

// The optimized-geometry builder ("OptimizedGeometryBuilder"). Its block is the type info
// ("cOptimizedGeometryBuilder", kCLSID, 1), the base block and the level as a signed 16-bit integer.
//
// After a run every drawn mesh component holds one per-vertex array per element, in the new vertex order,
// and no class lists; its primitives address the new order. A replaced array is emptied unless another
// mesh component still uses it. Primitives that are not drawn (no indices, an index past their
// component's vertices, a component without a three-float position) are left as they were.
class cOptimizedGeometryBuilder : public cGeometryBuilder, public virtual cIOptimizedGeometryBuilder {
public:
    static constexpr uint32_t kCLSID = 0x4D87DF09;
    static constexpr uint32_t kVersion = 1;

    cOptimizedGeometryBuilder() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    void ProcessGeometryData(cIGeometryDataContainer* data) override;
    const char* BuilderTypeName() const override { return "OptimizedGeometryBuilder"; }
    void SetOptimizationLevelAllowed(tOptimizationLevel level) override { mOptimizationLevelAllowed = level; }
    tOptimizationLevel OptimizationLevelAllowed() const override { return mOptimizationLevelAllowed; }

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    // True when no two parts with vertices share a byte of stream 0.
    bool NoTwoPartsOverlap(const std::vector<cGeometryNode::cGeomPartInfoEx>& parts) const;
    // Optimises one part's rebased indices in place, and at level 2 its vertices in both streams (stream 1
    // may be null).
    void OptimizePart(int32_t level, const cGeometryNode::cGeomPartInfoEx& part, uint16_t* indices,
                      int32_t indexCount, uint8_t* stream0, uint8_t* stream1) const;

protected:
    ~cOptimizedGeometryBuilder() override = default;

private:
    tOptimizationLevel mOptimizationLevelAllowed = kOptimizationLevelVertices;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecOptimizedGeometryBuilder();
uint32_t VXCOM_nVXSceneGraph_cOptimizedGeometryBuilderCLSID();
