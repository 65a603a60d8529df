/*
 * Shows that a packed segment answers from its header cache when the package is unchanged and goes
 * back to the file when it is not. The tests write a package with the cache attached, then zero
 * its index on disk, which separates the two paths: cached headers still lead to the records,
 * while a real read of the index is refused. The cache must be attached before the segment is
 * opened, and one cache object serves all segments of a test.
 */
#include "resdb/VXDBPFHeaderCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/KJByteOrder.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"

namespace {

using Key = cVXPersistResourceKey;
using Bytes = std::vector<uint8_t>;

// Overwrites the package's index table with zeros in place, keeping the file's length, modification
// time and inode: only a reader that uses the cache still finds the records.
void WipeIndexKeepingStamp(const std::string& path) {
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The header keeps the index offset at +40 and the index size at +44.
    const uint32_t indexOffset = nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + 40);
    const uint32_t indexSize = nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + 44);
    ASSERT_GT(indexSize, 0u);
    // Opening without O_TRUNC keeps the length, and writing in place keeps the inode; both are
    // part of the stamp the cache compares.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const Bytes zeros(indexSize, 0);
    ASSERT_EQ(::pwrite(fd, zeros.data(), zeros.size(), indexOffset), static_cast<ssize_t>(indexSize));
    ::close(fd);
    // The write moved the modification time, so the one read before it is put back. UTIME_OMIT
    // leaves the access time alone.
    const struct timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class VXDBPFHeaderCacheSegmentTest : public ::testing::Test {
protected:
    cKJAutoRefCount<cVXDBSegmentPackedFile> Make(bool withCache) {
        cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile);
        segment->Init();
        segment->SetPath(cKJString(mPath.c_str()));
        if (withCache) {
            segment->AsIVXPersistDBSegment()->SetSegmentCache(mCache);
        }
        return segment;
    }
    void WritePackage() {
        auto segment = Make(true);
        ASSERT_TRUE(segment->Open(true, true));
        ASSERT_TRUE(segment->WriteRecord(kFirst, "first record", 12));
        ASSERT_TRUE(segment->WriteRecord(kSecond, "second", 6));
        // The cache holds the record for this package by the time Close returns.
        ASSERT_TRUE(segment->Close());
    }

    static constexpr Key kFirst{0x10, 0x20, 0x30};
    static constexpr Key kSecond{0x11, 0x21, 0x31};
    vx::testing::TempDir mDir;
    std::string mPath = mDir / "Cached.package";
    cKJAutoRefCount<cVXMemorySegment> mCache{new cVXMemorySegment};
};

TEST_F(VXDBPFHeaderCacheSegmentTest, CacheHitSkipsReadingTheIndex) {
    WritePackage();
    ASSERT_EQ(mCache->GetRecordMap().size(), 1u);
    WipeIndexKeepingStamp(mPath);

    // Without the cache the wiped index lists one key many times and the package is refused.
    EXPECT_FALSE(Make(false)->Open(true, false));

    // A segment that was never opened can answer key queries from the cache, and IsOpen below
    // shows that it stays closed.
    auto closed = Make(true);
    EXPECT_TRUE(closed->TestForRecord(kFirst));
    cVXPersistResourceKeyList keys;
    EXPECT_EQ(closed->GetResourceKeyList(&keys, nullptr), 2u);
    EXPECT_FALSE(closed->IsOpen());

    auto opened = Make(true);
    ASSERT_TRUE(opened->Open(true, false));
    char buffer[16] = {};
    uint32_t size = sizeof(buffer);
    EXPECT_EQ(opened->ReadRecord(kFirst, buffer, size), 12u);
    EXPECT_EQ(std::string(buffer, 12), "first record");
}

TEST_F(VXDBPFHeaderCacheSegmentTest, TouchedPackageIsReadFromTheFile) {
    WritePackage();
    WipeIndexKeepingStamp(mPath);
    struct stat status {};
    ASSERT_EQ(::stat(mPath.c_str(), &status), 0);
    struct timespec later = status.st_mtim;
    // Flipping the lowest bit changes the time by one nanosecond and cannot leave the valid range:
    // 0 becomes 1 and 999999999 becomes 999999998.
    later.tv_nsec ^= 1;
    const struct timespec times[2] = {{0, UTIME_OMIT}, later};
    ASSERT_EQ(::utimensat(AT_FDCWD, mPath.c_str(), times, 0), 0);
    EXPECT_FALSE(Make(true)->Open(true, false));
}

TEST_F(VXDBPFHeaderCacheSegmentTest, RewrittenPackageIsCachedAtClose) {
    WritePackage();
    {
        auto segment = Make(true);
        ASSERT_TRUE(segment->Open(true, true));
        ASSERT_TRUE(segment->DeleteRecord(kSecond));
        ASSERT_TRUE(segment->Close());
    }
    // A new segment object has no index in memory from the writer, so its answers reflect what the
    // rewrite left behind.
    auto closed = Make(true);
    EXPECT_TRUE(closed->TestForRecord(kFirst));
    EXPECT_FALSE(closed->TestForRecord(kSecond));
    EXPECT_FALSE(closed->IsOpen());
}

} // namespace
