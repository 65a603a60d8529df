#pragma once

#include <cstdint>

#include "framework/KJContainers.h"
#include "resdb/VXDBPFFormat.h"

class cIVXDBPFIndex;

// What a layout check found first.
enum class eVXDBPFLayoutProblem {
    kNone,
    kIndexTablePastEnd, // the index table reaches past the end of the file
    kHoleTablePastEnd,  // the hole table reaches past the end of the file
    kRecordPastEnd,     // a record reaches past the end of the file
    kHolePastEnd,       // a hole reaches past the end of the file
    kInsideHeader,      // a record, a table or a hole overlaps the 96-byte header
    kOverlap,           // two of records, index table, hole table and holes overlap
};

// Checks that the byte ranges of an opened package fit its file and do not overlap one another: the
// header, every record with a non-zero stored size, the index table, the hole table and every hole.
// Offsets count from the package's starting offset; `fileEnd` is the end to check against (the file
// length less the starting offset). Ranges of size 0 take no space. One thread at a time.
class cVXDBPFLayoutCheck {
public:
    explicit cVXDBPFLayoutCheck(uint64_t fileEnd) : mFileEnd(fileEnd) {}

    // The index table and hole table extents as the header gives them.
    void AddHeader(const tVXDBPFHeader& header);
    // Every entry of the index as a record.
    void AddIndex(const cIVXDBPFIndex& index);
    void AddHole(uint32_t offset, uint32_t size);
    template <typename Iterator> void AddHoles(Iterator first, Iterator last) {
        for (; first != last; ++first) {
            AddHole(first->offset, first->size);
        }
    }

    // True when nothing is wrong; otherwise false with the first problem in `problem` when it is given.
    // Ranges past the end are reported before overlaps.
    bool Check(eVXDBPFLayoutProblem* problem = nullptr);

private:
    enum class eKind : uint8_t { kRecord, kIndexTable, kHoleTable, kHole };
    struct tExtent {
        uint64_t offset;
        uint64_t end;
        eKind kind;
    };

    void Add(eKind kind, uint64_t offset, uint64_t size);

    uint64_t mFileEnd;
    ivector<tExtent> mExtents;
};

namespace nVXDBPFFormat {

// The whole check for an opened package in one call: header tables, index records and holes (elements
// need `offset` and `size` members).
template <typename HoleRange>
bool CheckPackageLayout(const tVXDBPFHeader& header, const cIVXDBPFIndex& index, const HoleRange& holes,
                        uint64_t fileEnd, eVXDBPFLayoutProblem* problem = nullptr) {
    cVXDBPFLayoutCheck check(fileEnd);
    check.AddHeader(header);
    check.AddIndex(index);
    check.AddHoles(holes.begin(), holes.end());
    return check.Check(problem);
}

} // namespace nVXDBPFFormat
