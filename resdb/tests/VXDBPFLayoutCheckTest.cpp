/*
 * Builds package layouts in memory from a table of byte ranges and checks that CheckPackageLayout
 * names the expected problem for each. A case's records go into a new index, its two tables into a
 * new header, and its holes are passed as a plain list, so no package file is needed. Both the
 * return value and the reported problem are compared.
 */
#include "resdb/VXDBPFLayoutCheck.h"

#include <gtest/gtest.h>

#include <vector>

#include "resdb/VXDBPFIndex.h"

namespace {

using L = eVXDBPFLayoutProblem;

struct Range {
    uint32_t offset;
    uint32_t size;
};

TEST(VXDBPFLayoutCheck, FindsRangesPastTheEndAndOverlaps) {
    constexpr uint64_t kFileEnd = 1000;
    struct Case {
        const char* name;
        std::vector<Range> records;
        Range indexTable;
        Range holeTable;
        std::vector<Range> holes;
        L problem;
    };
    // Ranges are offset and size, so {900, 100} ends at exactly 1000 and fits, while {900, 101}
    // does not. In the packed case, records fill 96 to 496, the hole 496 to 800 and the tables 800
    // to 856. The empty record at 600 lies in the hole without overlapping it.
    const Case kCases[] = {
        {"packed package", {{96, 100}, {196, 300}, {600, 0}}, {800, 40}, {840, 16}, {{496, 304}}, L::kNone},
        {"new package", {}, {0, 0}, {0, 0}, {}, L::kNone},
        {"touching the end", {{900, 100}}, {96, 20}, {0, 0}, {}, L::kNone},
        {"record past the end", {{900, 101}}, {96, 20}, {0, 0}, {}, L::kRecordPastEnd},
        {"index table past the end", {{96, 10}}, {990, 20}, {0, 0}, {}, L::kIndexTablePastEnd},
        {"hole table past the end", {{96, 10}}, {200, 20}, {995, 8}, {}, L::kHoleTablePastEnd},
        {"hole past the end", {{96, 10}}, {200, 20}, {300, 8}, {{400, 601}}, L::kHolePastEnd},
        {"record inside the header", {{90, 10}}, {200, 20}, {0, 0}, {}, L::kInsideHeader},
        {"overlapping records", {{100, 50}, {149, 10}}, {200, 20}, {0, 0}, {}, L::kOverlap},
        {"two entries on the same bytes", {{100, 50}, {100, 50}}, {200, 20}, {0, 0}, {}, L::kOverlap},
        {"record inside a long one", {{100, 500}, {300, 10}, {700, 5}}, {900, 20}, {0, 0}, {}, L::kOverlap},
        {"hole over a record", {{100, 50}}, {200, 20}, {300, 8}, {{140, 20}}, L::kOverlap},
        {"index over a record", {{100, 50}}, {120, 20}, {0, 0}, {}, L::kOverlap},
        {"overlapping holes", {{100, 50}}, {200, 20}, {300, 16}, {{400, 20}, {410, 20}}, L::kOverlap},
        {"empty record inside another", {{100, 50}, {120, 0}}, {200, 20}, {0, 0}, {}, L::kNone},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto index = nVXDBPFIndex::CreateModifiable();
        // A new instance per record keeps the keys distinct, even for two entries on the same
        // bytes.
        uint32_t instance = 0;
        for (const Range& r : c.records) {
            index->AddRecord(cVXPersistResourceKey(1, 2, ++instance),
                             cVXDBPFRecordDataInfo(r.offset, r.size, r.size, true));
        }
        tVXDBPFHeader header = nVXDBPFFormat::MakeNewHeader(0, 0);
        header.indexOffset = c.indexTable.offset;
        header.indexSize = c.indexTable.size;
        header.holeTableOffset = c.holeTable.offset;
        header.holeTableSize = c.holeTable.size;
        // Starts as a problem, so a kNone case passes only if the check writes its result on
        // success too.
        L problem = L::kOverlap;
        EXPECT_EQ(c.problem == L::kNone,
                  nVXDBPFFormat::CheckPackageLayout(header, *index, c.holes, kFileEnd, &problem));
        EXPECT_EQ(c.problem, problem);
    }
}

} // namespace
