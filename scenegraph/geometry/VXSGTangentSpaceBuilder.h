#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

namespace nVXSceneGraph {

// Gives the mesh components of chosen subsets a per-vertex tangent for bump mapping.
class cITangentSpaceBuilder : public virtual cIGeometryBuilder {
public:
    static constexpr uint32_t kIID = 0xDD054220;

    // Adds a subset name; names differing only in letter case are one name, the first added kept.
    virtual void AddSubsetToProcess(const char* subsetName) = 0;

protected:
    ~cITangentSpaceBuilder() = default;
};

// The tangent-space builder ("TangentSpaceBuilder"). Every mesh component that a triangle list of an added
// subset uses (names compared without regard to case) and that has set-0 positions, normals and texture
// coordinates gets one new tangent array (vertex class, one vector per vertex) in its layout: the direction
// in which the first texture coordinate u grows, summed over the vertex's triangles weighted by their
// areas and made perpendicular to the vertex normal, unit length. A vertex whose tangent stays degenerate
// (no triangle, or equal texture coordinates) gets a unit vector perpendicular to its normal, which is
// (0, 0, 1) for a vertex without one. No handedness or binormal is stored; a second run adds another array.
// Triangles naming an element past their arrays, and trailing indices short of a triangle, are skipped.
//
// Block: the type info ("cTangentSpaceBuilder", kCLSID, 2), the base block, the number of names and the names
// in set order. Reading adds to the names held.
class cTangentSpaceBuilder : public cGeometryBuilder, public virtual cITangentSpaceBuilder {
public:
    static constexpr uint32_t kCLSID = 0x5D054225;
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kTangentID = 0x89D92BA0;

    struct cLessStringNoCase {
        bool operator()(const std::string& left, const std::string& right) const;
    };

    cTangentSpaceBuilder() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    void AddSubsetToProcess(const char* subsetName) override;
    void ProcessGeometryData(cIGeometryDataContainer* data) override;
    const char* BuilderTypeName() const override { return "TangentSpaceBuilder"; }
    const std::set<std::string, cLessStringNoCase>& SubsetsToProcess() const { return mSubsetsToProcess; }

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

protected:
    ~cTangentSpaceBuilder() override = default;

private:
    std::set<std::string, cLessStringNoCase> mSubsetsToProcess;
};

// The frame of one triangle from its corners and texture coordinates, row-major: column 0 the direction
// of growing u, column 1 that of growing v (both zero when the coordinates are degenerate), column 2 the
// unnormalised face normal (P1 - P0) x (P2 - P0).
void TriangleTangentFrame(float (&frame)[9], const float* p0, const float* p1, const float* p2,
                          const float* t0, const float* t1, const float* t2);

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecTangentSpaceBuilder();
uint32_t VXCOM_nVXSceneGraph_cTangentSpaceBuilderCLSID();
