#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

namespace nVXSceneGraph {

// Puts the triangles of translucent subsets into a fixed back-to-front order.
class cIAlphaSortBuilder : public virtual cIGeometryBuilder {
public:
    static constexpr uint32_t kIID = 0xAC689A34;

    // Sets the alpha sort hint of a subset name (case-sensitive here), replacing an earlier one.
    virtual void AddSubsetToProcess(const char* subsetName, int32_t alphaSortHint) = 0;

protected:
    ~cIAlphaSortBuilder() = default;
};

// The alpha-sort builder ("AlphaSortBuilder"). For each added name, in byte order, the triangle lists of
// that name (matched without regard to case) whose mesh component has set-0 positions as three floats get
// their triangles reordered so that a triangle lying in front of another's plane comes after it, and get
// the name's hint. The order comes from the triangles' planes alone: a pair constrains it only when one
// triangle is wholly on one side of the other's plane in the way the status table below says; corners
// shared through a position are not tested. Among unconstrained triangles the index-list order stays;
// cycles are broken by taking first the candidate that waits for the fewest others. Trailing indices short
// of a triangle are dropped. A primitive of more than kMostTriangles triangles keeps its order, gets only
// its hint, and the log says so: the table grows with the square of the count.
//
// Block: the type info ("cAlphaSortBuilder", kCLSID, 1), the base block, the number of entries, then per
// entry in name order the name and the hint (sint32).
class cAlphaSortBuilder : public cGeometryBuilder, public virtual cIAlphaSortBuilder {
public:
    static constexpr uint32_t kCLSID = 0xAC689A41;
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kMostTriangles = 4096;

    // The precedence table of `count` triangles: a cell (t, u) means that triangle t is drawn after
    // triangle u. One bit per cell, so that filling and emptying it costs no allocation per cell; it is
    // count x count bits, at most 2 MiB under kMostTriangles.
    class cPrecedenceTable {
    public:
        explicit cPrecedenceTable(uint32_t count);
        uint32_t Count() const { return mCount; }
        // Cells outside the table are ignored.
        void Set(uint32_t row, uint32_t column);
        bool Has(uint32_t row, uint32_t column) const;
        // Whether the cell was there.
        bool Clear(uint32_t row, uint32_t column);
        void ClearRow(uint32_t row);
        uint32_t RowCount(uint32_t row) const { return row < mCount ? mRowCount[row] : 0; }
        uint32_t CellCount() const;
        // The cells of the row that are also set in `mask` (one bit per column).
        uint32_t CountInMask(uint32_t row, const std::vector<uint64_t>& mask) const;
        uint32_t WordsPerRow() const { return mWords; }

    private:
        uint32_t mCount;
        uint32_t mWords;
        std::vector<uint64_t> mBits;
        std::vector<uint32_t> mRowCount;
    };
    using tTriangle = nVXCompGeom::cPoint[3];
    using tIds = uint16_t[3];

    cAlphaSortBuilder() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    void AddSubsetToProcess(const char* subsetName, int32_t alphaSortHint) override;
    void ProcessGeometryData(cIGeometryDataContainer* data) override;
    const char* BuilderTypeName() const override { return "AlphaSortBuilder"; }
    const std::map<std::string, int32_t>& SubsetsToProcess() const { return mSubsetsToProcess; }

    // The first triangle's untested corners against the second's plane: 0 all behind, 1 all in front,
    // 2 on both sides, 3 none off the plane (corners whose id the second shares are not tested).
    static uint32_t Tri1VertsStatusWRTTri2(const tTriangle& first, const tTriangle& second,
                                           const tIds& firstIds, const tIds& secondIds);
    // 2: the first is drawn after the second; 1: before it; 0 and 3: no constraint.
    static uint32_t TriTriStatus(uint32_t a, uint32_t b);
    // The table of the triangles given as corners with their position ids, three per triangle.
    static void FillTableData(const std::vector<nVXCompGeom::cPoint>& corners,
                              const std::vector<uint16_t>& ids, cPrecedenceTable& table);
    // The drawing order of the table's triangles, which it empties.
    static std::vector<uint32_t> SortedOrder(cPrecedenceTable& table);

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

protected:
    ~cAlphaSortBuilder() override = default;

private:
    void ReorderPrimitives(cIGeometryDataContainer* data) const;

    std::map<std::string, int32_t> mSubsetsToProcess;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAlphaSortBuilder();
uint32_t VXCOM_nVXSceneGraph_cAlphaSortBuilderCLSID();
