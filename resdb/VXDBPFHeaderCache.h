#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "resdb/VXDBPFFormat.h"
#include "resdb/VXDBPFIndex.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistDBSegment;
class cIVXPersistDBSegmentNamespace;
class cIVXString;

// What identifies one state of a package file on disk: its full length, its modification time to the
// nanosecond, and the file itself (device and inode). A file replaced by a rename, rewritten in place or
// touched gets another stamp.
struct tVXDBPFFileStamp {
    uint64_t size = 0;
    int64_t modificationSeconds = 0;
    uint32_t modificationNanoseconds = 0;
    uint64_t inode = 0;
    uint64_t device = 0;

    bool operator==(const tVXDBPFFileStamp& other) const = default;
};

// A package's state as a cache record restores it, for the package segment to adopt: the header as
// read, the index built from the cached entries (the kind a read from the file would choose) and the
// committed holes. `changeId` is the package's 32-bit change id (modification time in seconds plus the
// length shifted left by 16 bits), which the segment may keep as its cached change id.
struct tVXDBPFCachedPackage {
    tVXDBPFHeader header;
    std::unique_ptr<cIVXDBPFIndex> index;
    std::set<tVXDBPFHole> committedHoles;
    uint32_t changeId = 0;
};

// The package header cache: one record per package in a cache segment, holding the package's header,
// every index entry and the committed holes, so that a package whose file has not changed since is
// opened, and answers key queries, without reading its header, index and hole table.
//
// Record key: type 0x086D4A89, group 0, instance = CRC-32 of the package path folded to lower case,
// resource 0. Paths that differ only in letter case therefore share one record, but never each other's
// state: the record also holds the exact path and the file's stamp, and a record whose path or stamp
// differs from the package's is stale.
//
// Record layout (every number little-endian, this host's order; the record never leaves the machine):
//   +0        version, 3
//   +4        the 32-bit change id of the file when written
//   +8        the 96 header bytes as the package file stores them
//   +104      n × 28 bytes, n = the header's index entry count: type, group, instance, resource, offset,
//             stored size, decompressed size × 2 + committed bit (keys in the namespace's local form)
//   then      hole count h, then h × 8 bytes: offset, size, ascending
//   then      the stamp: length (64-bit), modification seconds (64-bit), nanoseconds (32-bit), inode
//             (64-bit), device (64-bit); the path length in bytes (32-bit) and the path's bytes
// A package with no records and h holes thus takes 8 + 96 + 4 + 8 × h + 40 + path length bytes.
//
// The object borrows the cache segment and namespace it is made with and holds no state of its own;
// make one per call. Every failure is silent: a missing, stale or damaged record only makes the caller
// read the package file. It runs on the caller's thread; the cache segment's own operations take that
// segment's lock. Packages at a non-zero starting offset within their file are never cached.
class cVXDBPFHeaderCache {
public:
    static constexpr uint32_t kRecordType = 0x086D4A89;
    static constexpr uint32_t kVersion = 3;
    static constexpr uint32_t kEntrySize = 28;
    static constexpr uint32_t kPrefixSize = 8 + nVXDBPFFormat::kHeaderSize;
    static constexpr uint32_t kStampSize = 40;
    // Longer paths are not cached.
    static constexpr uint32_t kMaxPathLength = 4096;

    using tHoleSet = std::set<tVXDBPFHole>;

    // A null cache segment makes every operation do nothing and fail.
    cVXDBPFHeaderCache(cIVXPersistDBSegment* cacheSegment, const cIVXString& packagePath,
                       cIVXPersistDBSegmentNamespace* keyNamespace);

    // The record key of a package path.
    static cVXPersistResourceKey MakeRecordKey(const cIVXString& packagePath);
    // The stamp of the file at a package path (resolved as the file functions resolve it); false when
    // it cannot be read.
    static bool GetFileStamp(const cIVXString& packagePath, tVXDBPFFileStamp& stamp);
    // The package's 32-bit change id: modification seconds plus the length shifted left by 16 bits,
    // in 32-bit arithmetic.
    static uint32_t MakeChangeId(const tVXDBPFFileStamp& stamp);

    // Replaces the package's record with this state, stamped with the file as it is now. The state must
    // be the one on disk: call it only when the segment has no unflushed changes. `index` may be null
    // only when the header lists no entries, and must hold exactly the header's entry count. False (the
    // old record left as it was, or none) without a cache, at a non-zero starting offset, or when the
    // record cannot be written.
    bool UpdateHeaderCache(const tVXDBPFHeader& header, const cIVXDBPFIndex* index,
                           const tHoleSet& committedHoles, uint32_t startingOffset) const;
    // Fills `package` from the package's record when it is version 3, was written for this exact path
    // and for the file's current stamp, and passes the checks a read from the file makes (header, key
    // uniqueness, record, table and hole extents against the file's length). False, with `package`
    // untouched, otherwise; no allocation is larger than the record.
    bool ReadCachedHeaders(uint32_t startingOffset, tVXDBPFCachedPackage& package) const;
    // Deletes the package's record; false without a cache or when there is none.
    bool InvalidateCachedHeaders() const;

private:
    cIVXPersistDBSegment* mCacheSegment;
    const cIVXString& mPackagePath;
    cIVXPersistDBSegmentNamespace* mKeyNamespace;
};
