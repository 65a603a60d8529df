/*
 * Gathers the byte ranges of a package's tables, records and holes into one list, then tests that
 * list in a single pass of checks. The Add methods only collect, so they must all run before
 * Check. Check looks for ranges past the file end, then for ranges inside the header, and finally
 * sorts the list by offset to find overlaps.
 */
#include "resdb/VXDBPFLayoutCheck.h"

#include <algorithm>

#include "resdb/VXDBPFIndex.h"
#include "resdb/internal/VXDBPFIndexBase.h"

// The end is computed in 64 bits, so a 32-bit offset and size cannot wrap: 0xFFFFFFF0 + 0x20 gives
// 0x100000010, which the end test can then catch. Empty ranges are dropped because they could
// otherwise be reported as overlaps.
void cVXDBPFLayoutCheck::Add(eKind kind, uint64_t offset, uint64_t size) {
    if (size != 0) {
        mExtents.push_back(tExtent{offset, offset + size, kind});
    }
}

void cVXDBPFLayoutCheck::AddHeader(const tVXDBPFHeader& header) {
    Add(eKind::kIndexTable, header.indexOffset, header.indexSize);
    Add(eKind::kHoleTable, header.holeTableOffset, header.holeTableSize);
}

void cVXDBPFLayoutCheck::AddIndex(const cIVXDBPFIndex& index) {
    mExtents.reserve(mExtents.size() + index.GetSize());
    if (const auto* base = dynamic_cast<const cVXDBPFIndexBase*>(&index)) {
        base->ForEach([&](const cVXDBPFKeyTGI&, const cVXDBPFRecordDataInfo& data) {
            Add(eKind::kRecord, data.offset, data.size);
        });
        return;
    }
    cVXDBPFIndexBase::tArray<cVXDBPFIndexRecordTGI> records(index.GetSize());
    index.Write(records.data(), nullptr);
    for (const cVXDBPFIndexRecordTGI& record : records) {
        Add(eKind::kRecord, record.data.offset, record.data.size);
    }
}

void cVXDBPFLayoutCheck::AddHole(uint32_t offset, uint32_t size) {
    Add(eKind::kHole, offset, size);
}

// Stops at the first problem. Among several ranges past the end, the one earliest in the list
// decides which kind is reported.
bool cVXDBPFLayoutCheck::Check(eVXDBPFLayoutProblem* problem) {
    auto fail = [&](eVXDBPFLayoutProblem found) {
        if (problem != nullptr) {
            *problem = found;
        }
        return false;
    };
    for (const tExtent& extent : mExtents) {
        if (extent.end > mFileEnd) {
            switch (extent.kind) {
            case eKind::kRecord:
                return fail(eVXDBPFLayoutProblem::kRecordPastEnd);
            case eKind::kIndexTable:
                return fail(eVXDBPFLayoutProblem::kIndexTablePastEnd);
            case eKind::kHoleTable:
                return fail(eVXDBPFLayoutProblem::kHoleTablePastEnd);
            case eKind::kHole:
                return fail(eVXDBPFLayoutProblem::kHolePastEnd);
            }
        }
    }
    for (const tExtent& extent : mExtents) {
        // The header is not in the list itself; a start below its size is enough to prove an
        // overlap, since every listed range is non-empty.
        if (extent.offset < nVXDBPFFormat::kHeaderSize) {
            return fail(eVXDBPFLayoutProblem::kInsideHeader);
        }
    }
    std::sort(mExtents.begin(), mExtents.end(),
              [](const tExtent& left, const tExtent& right) { return left.offset < right.offset; });
    // Comparing neighbours suffices after sorting: while no pair overlaps, each end is at or
    // before the next start. Ranges 96–200 and 200–250 pass as touching; 96–200 and 150–180 fail.
    for (size_t i = 1; i < mExtents.size(); ++i) {
        if (mExtents[i].offset < mExtents[i - 1].end) {
            return fail(eVXDBPFLayoutProblem::kOverlap);
        }
    }
    if (problem != nullptr) {
        *problem = eVXDBPFLayoutProblem::kNone;
    }
    return true;
}
