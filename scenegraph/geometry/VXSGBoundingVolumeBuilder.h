#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomShape.h"
#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

namespace nVXSceneGraph {

// Gives a mesh its picking bounds: triangle sets with a search tree made from its triangle lists.
class cIBoundingVolumeBuilder : public virtual cIGeometryBuilder {
public:
    static constexpr uint32_t kIID = 0x3CFECEB2;

    // Adds a subset name; names differing only in letter case are one name.
    virtual void AddSubsetToProcess(const char* name) = 0;
    // When set, only the primitives of the added subsets are used.
    virtual void UseExplicitlyAddedSubsetsOnly(bool only) = 0;
    // Whether the name was added (without regard to case), whatever the setting.
    virtual bool IsSubsetProcessed(const char* name) const = 0;

protected:
    ~cIBoundingVolumeBuilder() = default;
};

// The bounding-volume builder ("BoundingVolumeBuilder"). A rigid mesh gets one rigid bound of all its
// triangles; a skinned mesh (one with bone-weight arrays) gets one bound per bone from the triangles the
// bone mainly moves, in that bone's pose space, and no rigid bound. Every bone slot (one per pose
// transform) is set, null where no triangle went. A shape's vertex numbers are the mesh's position
// indices; unused ones stay at the origin.
//
// Block: the type info ("cBoundingVolumeBuilder", kCLSID, 2), the base block, the setting (bool), the
// number of names and the names in set order. Version 1 blocks end after the base block.
class cBoundingVolumeBuilder : public cGeometryBuilder, public virtual cIBoundingVolumeBuilder {
public:
    static constexpr uint32_t kCLSID = 0x1CFECEB8;
    static constexpr uint32_t kVersion = 2;
    // The bone weights the indexed-mesh builder writes, one array per bone (its set index).
    static constexpr uint32_t kBoneWeightArrayID = 0x5C4AFC5C;

    struct cLessStringNoCase {
        bool operator()(const std::string& left, const std::string& right) const;
    };
    using tShapeSlots = std::vector<cKJAutoRefCount<nVXCompGeom::cITriangleSetShape>>;

    cBoundingVolumeBuilder() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    void AddSubsetToProcess(const char* name) override;
    void UseExplicitlyAddedSubsetsOnly(bool only) override { mUseExplicitlyAddedSubsetsOnly = only; }
    bool IsSubsetProcessed(const char* name) const override;
    void ProcessGeometryData(cIGeometryDataContainer* data) override;
    const char* BuilderTypeName() const override { return "BoundingVolumeBuilder"; }

    // Per position, the bone of greatest weight (the first selected on a tie), -1 where none; empty
    // without bone-weight arrays. The list covers the largest weight array.
    void FindMajorBoneInfluencesUnpacked(const cIGeometryDataContainer* data, std::vector<int32_t>& major) const;
    // One pass: the first (shapes absent) counts and creates the shapes, the second fills them and builds
    // their trees.
    void GenerateBoundingVolumes(const cIGeometryDataContainer* data, cKJAutoRefCount<nVXCompGeom::cITriangleSetShape>& rigid,
                                 tShapeSlots& bones, const std::vector<int32_t>& major) const;

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

protected:
    ~cBoundingVolumeBuilder() override = default;

private:
    std::set<std::string, cLessStringNoCase> mSubsetsToProcess;
    bool mUseExplicitlyAddedSubsetsOnly = false;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecBoundingVolumeBuilder();
uint32_t VXCOM_nVXSceneGraph_cBoundingVolumeBuilderCLSID();
