/*
 * Rearranges the triangles inside the triangle lists of chosen subsets and stores them back with a
 * sort hint. For each primitive the corners are classed against the planes of the other triangles,
 * the results become a table of which triangle waits for which, and that table is used up to yield
 * an order. Contradictory demands are broken by a fixed rule, so each triangle comes out exactly
 * once and equal input gives equal output. Subsets have to be named before data is processed, by
 * call or from a persistent stream.
 */
#include "scenegraph/geometry/VXSGAlphaSortBuilder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "numerics/VXCompGeomPrimitives.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using nVXCompGeom::cPoint;

constexpr uint32_t kPositionID = 0x5B830781;

// The copy lets ReorderPrimitives write indices back while it still reads the old ones.
template <typename Sequence> auto ToVector(Sequence sequence) {
    std::vector<typename Sequence::tResult> values;
    for (; !sequence.AtEnd(); sequence.Next()) {
        values.push_back(sequence.Current());
    }
    return values;
}

// Tells where the first triangle lies to the given plane of the second: 0 when its corners reach
// only the negative side, 1 only the positive side, 2 both, 3 neither. Corners shared with the
// second triangle are found by id and left out, so rounding cannot put them off the plane. With
// one shared corner and distances 0.5 and 0 the result is 1.
uint32_t Status(const cPoint* first, const nVXCompGeom::cPlane& plane, const uint16_t* firstIds,
                const uint16_t* secondIds) {
    int negative = 0;
    int positive = 0;
    for (int k = 0; k < 3; ++k) {
        const uint16_t id = firstIds[k];
        if (id == secondIds[0] || id == secondIds[1] || id == secondIds[2]) {
            continue;
        }
        // Exactly zero, and not a number, lie on the plane.
        const float distance = plane.Evaluate(first[k]);
        negative += distance < 0.0f ? 1 : 0;
        positive += distance > 0.0f ? 1 : 0;
    }
    if (negative != 0 && positive != 0) {
        return 2;
    }
    return positive != 0 ? 1 : negative != 0 ? 0 : 3;
}

} // namespace

bool cAlphaSortBuilder::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIAlphaSortBuilder::kIID) {
        *out = static_cast<cIAlphaSortBuilder*>(this);
        AddRef();
        return true;
    }
    return cGeometryBuilder::QueryInterface(iid, out);
}

// A name given twice keeps one entry with the later hint, and a null name is filed as the empty
// one.
void cAlphaSortBuilder::AddSubsetToProcess(const char* subsetName, int32_t alphaSortHint) {
    mSubsetsToProcess[subsetName != nullptr ? subsetName : ""] = alphaSortHint;
}

void cAlphaSortBuilder::ProcessGeometryData(cIGeometryDataContainer* data) {
    if (data != nullptr) {
        ReorderPrimitives(data);
    }
}

uint32_t cAlphaSortBuilder::Tri1VertsStatusWRTTri2(const tTriangle& first, const tTriangle& second,
                                                   const tIds& firstIds, const tIds& secondIds) {
    return Status(first, nVXCompGeom::cPlane(second[0], second[1], second[2]), firstIds, secondIds);
}

// Joins the two statuses of a pair, a for the first triangle against the second and b the other
// way round. 2 means the first waits for the second, 1 the reverse, 3 that each crosses the
// other's plane, and 0 no demand. For a 1 and b 0 the table gives 2.
uint32_t cAlphaSortBuilder::TriTriStatus(uint32_t a, uint32_t b) {
    static constexpr uint8_t kTable[4][4] = {{0, 1, 1, 0}, {2, 0, 2, 0}, {2, 1, 3, 0}, {0, 0, 0, 0}};
    return a < 4 && b < 4 ? kTable[a][b] : 0;
}

// A set cell means that the row's triangle waits for the column's. Rows are rounded up to whole
// 64-bit words, so 65 triangles need 2 words each. mBits is sized from mWords, so mWords has to
// stay declared before it.
cAlphaSortBuilder::cPrecedenceTable::cPrecedenceTable(uint32_t count)
    : mCount(count), mWords((count + 63) / 64), mBits(size_t(count) * mWords, 0), mRowCount(count, 0) {}

void cAlphaSortBuilder::cPrecedenceTable::Set(uint32_t row, uint32_t column) {
    // Skipping a bit already set keeps mRowCount equal to the number of bits in the row. Column 70
    // lands in word 1, bit 6.
    if (row < mCount && column < mCount && !Has(row, column)) {
        mBits[size_t(row) * mWords + column / 64] |= uint64_t(1) << (column % 64);
        ++mRowCount[row];
    }
}

bool cAlphaSortBuilder::cPrecedenceTable::Has(uint32_t row, uint32_t column) const {
    return row < mCount && column < mCount &&
           ((mBits[size_t(row) * mWords + column / 64] >> (column % 64)) & 1) != 0;
}

// The answer tells whether a cell was really removed; SortedOrder lowers its own candidate count
// only then.
bool cAlphaSortBuilder::cPrecedenceTable::Clear(uint32_t row, uint32_t column) {
    if (!Has(row, column)) {
        return false;
    }
    mBits[size_t(row) * mWords + column / 64] &= ~(uint64_t(1) << (column % 64));
    --mRowCount[row];
    return true;
}

void cAlphaSortBuilder::cPrecedenceTable::ClearRow(uint32_t row) {
    if (row < mCount) {
        std::fill_n(mBits.begin() + std::ptrdiff_t(size_t(row) * mWords), mWords, 0);
        mRowCount[row] = 0;
    }
}

uint32_t cAlphaSortBuilder::cPrecedenceTable::CellCount() const {
    uint32_t cells = 0;
    for (uint32_t count : mRowCount) {
        cells += count;
    }
    return cells;
}

// Counts the row's cells whose columns are marked in the mask, a word at a time; a row out of
// range gives 0.
uint32_t cAlphaSortBuilder::cPrecedenceTable::CountInMask(uint32_t row,
                                                          const std::vector<uint64_t>& mask) const {
    uint32_t cells = 0;
    for (uint32_t w = 0; w < mWords && w < mask.size() && row < mCount; ++w) {
        cells += static_cast<uint32_t>(__builtin_popcountll(mBits[size_t(row) * mWords + w] & mask[w]));
    }
    return cells;
}

void cAlphaSortBuilder::FillTableData(const std::vector<cPoint>& corners, const std::vector<uint16_t>& ids,
                                      cPrecedenceTable& table) {
    const size_t count = std::min<size_t>(std::min(corners.size(), ids.size()) / 3, table.Count());
    // Each plane is worked out once; it is the same for every pair.
    std::vector<nVXCompGeom::cPlane> planes(count);
    for (size_t t = 0; t < count; ++t) {
        planes[t] = nVXCompGeom::cPlane(corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
    }
    for (size_t i = 0; i < count; ++i) {
        // Each pair is visited once with i below j, so the diagonal stays empty and no triangle
        // waits for itself.
        for (size_t j = i + 1; j < count; ++j) {
            const uint32_t a = Status(&corners[3 * i], planes[j], &ids[3 * i], &ids[3 * j]);
            const uint32_t b = Status(&corners[3 * j], planes[i], &ids[3 * j], &ids[3 * i]);
            const uint32_t c = TriTriStatus(a, b);
            // With a 0 and b 2 the first lookup gives 1 and the swapped one 2, so j waits for i.
            // Two triangles that cross each other's planes give 3 both ways and set nothing.
            if (c == 2) {
                table.Set(uint32_t(i), uint32_t(j));
            } else if (c != 0 && TriTriStatus(b, a) == 2) {
                table.Set(uint32_t(j), uint32_t(i));
            }
        }
    }
}

// Uses the table up: each emitted triangle loses its row and column, so the table is empty on
// return. The smallest row count goes first, which puts a triangle ahead of those waiting for it
// unless a cycle prevents that. If 0 waits for 2 among three triangles, the order is 1, 2, 0.
std::vector<uint32_t> cAlphaSortBuilder::SortedOrder(cPrecedenceTable& table) {
    const uint32_t count = table.Count();
    std::vector<uint32_t> remaining(count);
    for (uint32_t t = 0; t < count; ++t) {
        remaining[t] = t;
    }
    std::vector<uint32_t> order;
    order.reserve(count);
    std::vector<uint64_t> candidateMask(table.WordsPerRow(), 0);
    std::vector<uint32_t> candidateCount(count, 0);
    const auto isCandidate = [&](uint32_t t) { return ((candidateMask[t / 64] >> (t % 64)) & 1) != 0; };
    // Lowering candidateCount together with the table keeps the counts right while a cycle is
    // being taken apart, without counting again.
    const auto emit = [&](uint32_t t) {
        remaining.erase(std::find(remaining.begin(), remaining.end(), t));
        for (uint32_t row : remaining) {
            if (table.Clear(row, t) && isCandidate(row)) {
                --candidateCount[row];
            }
        }
        table.ClearRow(t);
        order.push_back(t);
    };
    std::vector<uint32_t> candidates;
    while (!remaining.empty()) {
        candidates.clear();
        uint32_t pick = remaining.front();
        for (uint32_t t : remaining) {
            if (candidates.empty() || table.RowCount(t) < table.RowCount(pick)) {
                pick = t;
                candidates.assign(1, t);
            } else if (table.RowCount(t) == table.RowCount(pick) && table.RowCount(pick) != 0) {
                // Only ties above zero are gathered. Among triangles that wait for nothing, the
                // lowest-numbered one is taken alone, since remaining stays in ascending order.
                candidates.push_back(t);
            }
        }
        if (candidates.size() < 2) {
            emit(pick);
            continue;
        }
        // Every remaining triangle waits for another: a cycle. Take the candidates one by one, first the one
        // that waits for the fewest other candidates.
        for (uint32_t t : candidates) {
            candidateMask[t / 64] |= uint64_t(1) << (t % 64);
        }
        // The whole mask has to be set before counting, or a candidate would miss those marked
        // after it.
        for (uint32_t t : candidates) {
            candidateCount[t] = table.CountInMask(t, candidateMask);
        }
        // If 0 waits for 1, 1 for 2 and 2 for 0, each count starts at 1 and the first, 0, goes
        // out. That frees 2, and then 1, so the order is 0, 2, 1.
        while (!candidates.empty()) {
            size_t best = 0;
            for (size_t k = 1; k < candidates.size(); ++k) {
                if (candidateCount[candidates[k]] < candidateCount[candidates[best]]) {
                    best = k;
                }
            }
            const uint32_t t = candidates[best];
            candidates.erase(candidates.begin() + std::ptrdiff_t(best));
            candidateMask[t / 64] &= ~(uint64_t(1) << (t % 64));
            emit(t);
        }
    }
    return order;
}

void cAlphaSortBuilder::ReorderPrimitives(cIGeometryDataContainer* data) const {
    for (const auto& [name, hint] : mSubsetsToProcess) {
        const nKJSceneGraph::cPrimitiveSelectionSet sel(data, nKJSceneGraph::kAnyValue, name.c_str(),
                                                        kGDTriangleList);
        for (uint32_t k = 0; k < sel.NumSelected(); ++k) {
            const cGDPrimitiveInfo info = sel.PrimitiveInfo(k);
            const uint32_t c = info.meshComponentIndex;
            const cGDElementArrayInfo positions =
                nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(data, c, kPositionID, 0, kGDVector3f);
            // Without a Vector3f position array the primitive is passed over and does not get the
            // hint either.
            if (positions.index == nKJSceneGraph::kNoElementArray) {
                continue;
            }
            const std::vector<uint16_t> indices = ToVector(data->PrimitiveVertexIndices(info.index));
            const auto count = static_cast<uint32_t>(indices.size() / 3);
            std::vector<uint32_t> order;
            // Time and table size grow with the square of the triangle count, so larger primitives
            // skip the sort; they are still written back below and receive the hint.
            if (count > kMostTriangles) {
                cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                    .LogSprintf(
                        "AlphaSortBuilder", 2,
                        "The primitive \"%s\" of %u triangles is too large to sort and keeps its order.\n",
                        info.name, count);
                for (uint32_t t = 0; t < count; ++t) {
                    order.push_back(t);
                }
            } else {
                const std::vector<nVXNumerics::cVector3f> points =
                    ToVector(data->Vector3fElements(positions.index));
                // Takes a vertex index to a position index. With the position index as id,
                // vertices that differ in other data but share a position count as the same
                // corner.
                const std::vector<uint16_t> lookup =
                    ToVector(data->VertexElementIndices(c, kGDPositionClass));
                std::vector<cPoint> corners;
                std::vector<uint16_t> ids;
                corners.reserve(3 * size_t(count));
                ids.reserve(3 * size_t(count));
                for (size_t i = 0; i < 3 * size_t(count); ++i) {
                    const uint16_t v = indices[i];
                    const bool placed = v < lookup.size() && lookup[v] < points.size();
                    // A corner without a position sits at the origin under an id of its own, so that it
                    // shares nothing by accident.
                    corners.push_back(placed ? cPoint(points[lookup[v]]) : cPoint(0.0f, 0.0f, 0.0f));
                    ids.push_back(placed ? lookup[v] : uint16_t(0xFFFF));
                }
                // A triangle with a corner outside the positions constrains nothing.
                std::vector<bool> unplaced(count, false);
                for (uint32_t t = 0; t < count; ++t) {
                    for (int corner = 0; corner < 3; ++corner) {
                        const uint16_t v = indices[3 * size_t(t) + corner];
                        unplaced[t] = unplaced[t] || v >= lookup.size() || lookup[v] >= points.size();
                    }
                }
                cPrecedenceTable table(count);
                FillTableData(corners, ids, table);
                for (uint32_t t = 0; t < count; ++t) {
                    if (!unplaced[t]) {
                        continue;
                    }
                    // Row and column both go, so the triangle waits for nothing and nothing waits
                    // for it. This has to follow FillTableData, which took the corners at the
                    // origin for real ones.
                    table.ClearRow(t);
                    for (uint32_t u = 0; u < count; ++u) {
                        table.Clear(u, t);
                    }
                }
                order = SortedOrder(table);
            }
            std::vector<uint16_t> sorted;
            sorted.reserve(3 * size_t(count));
            for (uint32_t t : order) {
                // The original vertex indices are copied, not the position ids, and whole triples
                // move together, so each triangle keeps its corner order and vertex data.
                sorted.insert(sorted.end(), indices.begin() + 3 * std::ptrdiff_t(t),
                              indices.begin() + 3 * std::ptrdiff_t(t) + 3);
            }
            data->SetPrimitiveVertexIndicesWithAlphaSortHint(info.index, sorted.data(),
                                                             static_cast<uint32_t>(sorted.size()), hint);
        }
    }
}

// The stream holds type info, the base part, a count, then a name and hint for each entry. Entries
// join those already present and replace equal names. On a false return the subsets are unchanged,
// though the base part may already have been read.
bool cAlphaSortBuilder::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!cGeometryBuilder::ReadFrom(reader)) {
        return false;
    }
    // The array forms answer whether the value was there.
    uint32_t stored = 0;
    if (!reader->SReadUint32Array(&stored, 1)) {
        return false;
    }
    const auto count = static_cast<int32_t>(stored);
    // The entries are taken only once all of them have been read.
    std::vector<std::pair<std::string, int32_t>> entries;
    for (int32_t i = 0; i < count; ++i) {
        cKJString name;
        if (!reader->SReadString(name)) {
            return false;
        }
        int32_t hint = 0;
        if (!reader->SReadSint32Array(&hint, 1)) {
            return false;
        }
        entries.emplace_back(name.ToChar(), hint);
    }
    for (const auto& [name, hint] : entries) {
        AddSubsetToProcess(name.c_str(), hint);
    }
    return true;
}

cVXPersistTypeInfo cAlphaSortBuilder::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cAlphaSortBuilder")), kCLSID, kVersion};
}

// Writes in the order ReadFrom expects. Once a write fails, ok stays false and the remaining
// writes are skipped.
bool cAlphaSortBuilder::WriteTo(cIVXPersistWriter* writer) const {
    bool ok = writer->WriteTypeInfo(TypeInfo()) && cGeometryBuilder::WriteTo(writer) &&
              writer->SWriteUint32(static_cast<uint32_t>(mSubsetsToProcess.size()));
    for (const auto& [name, hint] : mSubsetsToProcess) {
        ok = ok && writer->SWriteString(name.c_str()) && writer->SWriteSint32(hint);
    }
    return ok;
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAlphaSortBuilder() {
    // The cast settles that the cIVXUnknown returned is the one reached through cIGeometryBuilder.
    return static_cast<nVXSceneGraph::cIGeometryBuilder*>(new nVXSceneGraph::cAlphaSortBuilder());
}

uint32_t VXCOM_nVXSceneGraph_cAlphaSortBuilderCLSID() {
    return nVXSceneGraph::cAlphaSortBuilder::kCLSID;
}
