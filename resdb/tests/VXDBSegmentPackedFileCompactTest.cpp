#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/KJByteOrder.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBPFHeaderCache.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXChildProcess.h"
#include "resdb/tests/VXDBPackageTestBytes.h"
#include "testing/VXTempHome.h"

namespace {

using Key = cVXPersistResourceKey;
using Bytes = std::vector<uint8_t>;
using nVXDBPackageTestBytes::Noise;
using nVXDBPackageTestBytes::ReadFile;
using Records = std::map<Key, Bytes>;
using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;
using Flags = cIVXDBSegmentPackedFile;

constexpr uint32_t kReuseDeferred = Flags::kHoleUseReuseHoles | Flags::kHoleUseDeferRelease;
constexpr size_t kHoleCountAt = 48;

uint32_t Word(const Bytes& bytes, size_t at) {
    return nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + at);
}

std::string Magic(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    return bytes.size() < 4 ? std::string() : std::string(bytes.begin(), bytes.begin() + 4);
}

// Data that compresses well.
Bytes Text(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>('a' + (i / 7 + seed) % 5);
    }
    return bytes;
}

// Every second record compresses; sizes and contents depend on the version.
Records MakeRecords(uint32_t count, uint32_t version) {
    Records records;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t size = 100 + (i * 397 + version * 131) % 2900;
        records[Key(0x10 + i % 3, 7, i)] =
            i % 2 == 0 ? Noise(size, i * 31 + version) : Text(size, i + version);
    }
    return records;
}

// Every file in the folder besides the packages: what compactions left behind.
uint32_t CountTempFiles(const std::string& folder) {
    uint32_t count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const bool package = name.size() > 8 && name.compare(name.size() - 8, 8, ".package") == 0;
            count += name != "." && name != ".." && !package ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

class VXDBSegmentPackedFileCompactTest : public ::testing::Test {
protected:
    Segment Make() {
        Segment segment(new cVXDBSegmentPackedFile);
        segment->Init();
        segment->SetPath(cKJString(mPath.c_str()));
        return segment;
    }
    Segment OpenWritable(uint32_t flags) {
        Segment segment = Make();
        EXPECT_TRUE(segment->Open(true, true));
        segment->SetHoleUseFlags(flags);
        return segment;
    }
    static void Write(cVXDBSegmentPackedFile& segment, const Records& records) {
        for (const auto& [key, bytes] : records) {
            ASSERT_TRUE(segment.WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size())));
        }
    }
    // The segment holds exactly these records, byte for byte.
    static void ExpectRecords(cVXDBSegmentPackedFile& segment, const Records& records) {
        cVXPersistResourceKeyList keys;
        EXPECT_EQ(segment.GetResourceKeyList(&keys, nullptr), records.size());
        for (const auto& [key, bytes] : records) {
            Bytes read(bytes.size() + 1);
            uint32_t size = static_cast<uint32_t>(read.size());
            ASSERT_EQ(segment.ReadRecord(key, read.data(), size), bytes.size()) << key.instance;
            read.resize(size);
            EXPECT_EQ(read, bytes) << key.instance;
        }
    }
    // A flushed package of 30 records, half of them then rewritten so that their old space is free.
    Records WritePackageWithHoles(cVXDBSegmentPackedFile& segment) {
        Write(segment, MakeRecords(30, 1));
        EXPECT_TRUE(segment.Flush());
        Records records = MakeRecords(30, 1);
        for (auto& [key, bytes] : records) {
            if (key.instance % 2 == 0) {
                bytes = Noise(bytes.size() + 10, key.instance + 99);
                EXPECT_TRUE(segment.WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size())));
            }
        }
        EXPECT_TRUE(segment.Flush());
        return records;
    }
    uint32_t FreeBytes(cVXDBSegmentPackedFile& segment) {
        uint32_t count = 0;
        uint32_t bytes = 0;
        segment.GetFreeSpaceMetrics(count, bytes);
        return bytes;
    }

    vx::testing::TempDir mDir;
    std::string mPath = mDir / "compact.package";
};

TEST_F(VXDBSegmentPackedFileCompactTest, CompactionIsDueOnlyAboveTheRatio) {
    struct Case {
        const char* name;
        uint32_t length;
        uint32_t freeBytes;
        bool due;
    };
    // 150 free bytes beside 1,000 used ones are exactly 15 %.
    const Case kCases[] = {
        {"no free space", 1000, 0, false},
        {"exactly 15 %", 1150, 150, false},
        {"just above 15 %", 1151, 151, true},
        {"all free but the header", 1000, 904, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::remove(mPath.c_str());
        Segment segment = OpenWritable(Flags::kHoleUseReuseHoles);
        uint32_t offset = 0;
        ASSERT_TRUE(segment->AllocateSpace(offset, c.length - 96));
        ASSERT_TRUE(segment->FreeSpace(96, c.freeBytes));
        EXPECT_EQ(segment->ShouldCompactDatabase(), c.due);
        segment->Close();
    }
    Segment closed = Make();
    EXPECT_FALSE(closed->ShouldCompactDatabase()) << "not open";
}

TEST_F(VXDBSegmentPackedFileCompactTest, CompactionKeepsEveryRecordByteForByteWithoutHoles) {
    Records records;
    std::map<Key, bool> compressed;
    {
        Segment segment = OpenWritable(kReuseDeferred);
        records = WritePackageWithHoles(*segment);
        for (const auto& [key, bytes] : records) {
            compressed[key] = segment->GetRecordCompressed(key);
        }
        ASSERT_TRUE(segment->ShouldCompactDatabase());
        ASSERT_TRUE(segment->CompactDatabase());
        EXPECT_TRUE(segment->IsOpen() && segment->IsWritable()) << "the segment reopens the new file";
        EXPECT_EQ(FreeBytes(*segment), 0u);
        ExpectRecords(*segment, records);
        for (const auto& [key, wasCompressed] : compressed) {
            EXPECT_EQ(segment->GetRecordCompressed(key), wasCompressed) << key.instance;
        }
        EXPECT_TRUE(segment->VerifyDatabase());
        ASSERT_TRUE(segment->Close());
    }
    const Bytes file = ReadFile(mPath);
    EXPECT_EQ(Word(file, kHoleCountAt), 0u);
    Segment reopened = Make();
    ASSERT_TRUE(reopened->Open(true, false));
    ExpectRecords(*reopened, records);
    cIVXDBSegmentPackedFile::DebugInfo info;
    ASSERT_TRUE(reopened->GetDebugInfo(info));
    // Header, records, compressed-set record and index fill the file with no gap.
    EXPECT_EQ(info.fileLength, 96 + info.storedBytes + info.compressedSetSize + info.indexSize);
    EXPECT_EQ(info.indexOffset + info.indexSize, info.fileLength);
    EXPECT_EQ(CountTempFiles(mDir.Path()), 0u) << "no temporary package is left behind";
}

TEST_F(VXDBSegmentPackedFileCompactTest, CompactionDropsTheCachedHeadersOfTheOldFile) {
    cKJAutoRefCount<cVXMemorySegment> cache(new cVXMemorySegment);
    cache->Open(true, true);
    Segment segment = OpenWritable(kReuseDeferred);
    segment->SetSegmentCache(cache);
    const Records records = WritePackageWithHoles(*segment);
    const Key cacheKey = cVXDBPFHeaderCache::MakeRecordKey(cKJString(mPath.c_str()));
    const Bytes stale = {1, 2, 3};
    cache->PutRecord(cacheKey, stale);
    ASSERT_TRUE(segment->CompactDatabase());
    Bytes cached;
    EXPECT_FALSE(cache->GetRecordBytes(cacheKey, cached) && cached == stale);
    ExpectRecords(*segment, records);
}

TEST_F(VXDBSegmentPackedFileCompactTest, FlushCompactsWhenTheFlagAsksAndCompactionIsDue) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool compacted;
    };
    const Case kCases[] = {
        {"default flags", Flags::kHoleUseDefault, true},
        {"without the compaction flag", kReuseDeferred, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::remove(mPath.c_str());
        Records records;
        {
            Segment segment = OpenWritable(kReuseDeferred);
            records = WritePackageWithHoles(*segment);
            segment->SetHoleUseFlags(c.flags);
            for (const auto& [key, bytes] : records) {
                // One more rewrite makes the flush, and its compaction, run.
                if (key.instance == 1) {
                    ASSERT_TRUE(segment->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size())));
                }
            }
            ASSERT_TRUE(segment->Flush());
            EXPECT_EQ(FreeBytes(*segment) == 0, c.compacted);
            ExpectRecords(*segment, records);
        }
        Segment reopened = Make();
        ASSERT_TRUE(reopened->Open(true, false));
        EXPECT_EQ(FreeBytes(*reopened) == 0, c.compacted);
        ExpectRecords(*reopened, records);
    }
}

TEST_F(VXDBSegmentPackedFileCompactTest, CompactingAnEmptyIndexLeavesTheBareHeader) {
    Segment segment = OpenWritable(kReuseDeferred);
    const Records records = MakeRecords(6, 1);
    Write(*segment, records);
    ASSERT_TRUE(segment->Flush());
    for (const auto& [key, bytes] : records) {
        ASSERT_TRUE(segment->DeleteRecord(key));
    }
    ASSERT_TRUE(segment->Flush());
    ASSERT_GT(FreeBytes(*segment), 0u);
    ASSERT_TRUE(segment->CompactDatabase());
    EXPECT_EQ(ReadFile(mPath).size(), 96u);
    EXPECT_EQ(FreeBytes(*segment), 0u);
    ASSERT_TRUE(segment->Close());
    EXPECT_EQ(ReadFile(mPath).size(), 96u);
    Segment reopened = Make();
    ASSERT_TRUE(reopened->Open(true, false));
    EXPECT_EQ(reopened->GetRecordCount(nullptr), 0u);
}

TEST_F(VXDBSegmentPackedFileCompactTest, CompactionWhileARecordIsOpenChangesNothing) {
    Segment segment = OpenWritable(kReuseDeferred);
    const Records records = WritePackageWithHoles(*segment);
    const Bytes before = ReadFile(mPath);
    const uint32_t freeBefore = FreeBytes(*segment);
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(records.begin()->first, &record, cIVXPersistDBSegment::kAccessRead));
    EXPECT_FALSE(segment->ShouldCompactDatabase());
    EXPECT_FALSE(segment->CompactDatabase());
    EXPECT_EQ(ReadFile(mPath), before);
    EXPECT_EQ(FreeBytes(*segment), freeBefore);
    EXPECT_TRUE(segment->IsOpen());
    segment->CloseRecord(record);
    record->Release();
    ExpectRecords(*segment, records);
    EXPECT_TRUE(segment->CompactDatabase()) << "once the record is closed";
}

TEST_F(VXDBSegmentPackedFileCompactTest, FreedRecordSpaceIsReusedAtOnceOnlyWithoutDeferredRelease) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool reusedBeforeFlush;
    };
    const Case kCases[] = {
        {"deferred release", kReuseDeferred, false},
        {"immediate release", Flags::kHoleUseReuseHoles, true},
    };
    const Key first(1, 1, 1);
    const Key second(1, 1, 2);
    const Key third(1, 1, 3);
    const Bytes data = Noise(400, 5);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::remove(mPath.c_str());
        Segment segment = OpenWritable(c.flags);
        ASSERT_TRUE(segment->WriteRecord(first, data.data(), 400));
        ASSERT_TRUE(segment->Flush());
        const int32_t freed = segment->GetRecordPosition(first);
        ASSERT_TRUE(segment->DeleteRecord(first));
        ASSERT_TRUE(segment->WriteRecord(second, data.data(), 400));
        EXPECT_EQ(segment->GetRecordPosition(second) == freed, c.reusedBeforeFlush);
        ASSERT_TRUE(segment->Flush());
        if (!c.reusedBeforeFlush) {
            ASSERT_TRUE(segment->WriteRecord(third, data.data(), 400));
            EXPECT_EQ(segment->GetRecordPosition(third), freed) << "free once the new index is written";
        }
        // Undo needs the old package intact on disk, which only deferred release keeps.
        ASSERT_TRUE(segment->DeleteRecord(second));
        EXPECT_EQ(segment->UndoAllChanges(), !c.reusedBeforeFlush);
        EXPECT_EQ(segment->TestForRecord(second), !c.reusedBeforeFlush);
    }
}

TEST_F(VXDBSegmentPackedFileCompactTest, BusyIsStampedWhileThePackageIsRewritten) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool stamps;
    };
    const Case kCases[] = {
        {"busy mark with deferred release", kReuseDeferred | Flags::kHoleUseMarkBusy, true},
        {"busy mark with immediate release", Flags::kHoleUseReuseHoles | Flags::kHoleUseMarkBusy, true},
        {"busy mark without hole reuse", Flags::kHoleUseMarkBusy, false},
        {"no busy mark", kReuseDeferred, false},
    };
    const Records records = MakeRecords(5, 1);
    const Key added(9, 9, 9);
    const Bytes data = Noise(300, 9);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::remove(mPath.c_str());
        Segment segment = OpenWritable(c.flags);
        Write(*segment, records);
        ASSERT_TRUE(segment->Flush());
        ASSERT_EQ(Magic(mPath), "DBPF");
        ASSERT_TRUE(segment->WriteRecord(added, data.data(), 300));
        EXPECT_EQ(Magic(mPath), c.stamps ? "BUSY" : "DBPF");
        if (c.stamps) {
            Segment reader = Make();
            EXPECT_FALSE(reader->Open(true, false)) << "a package being rewritten is not read";
        }
        ASSERT_TRUE(segment->Flush());
        EXPECT_EQ(Magic(mPath), "DBPF") << "the flush writes the real header";
        ASSERT_TRUE(segment->DeleteRecord(added));
        ASSERT_TRUE(segment->WriteRecord(added, data.data(), 200));
        EXPECT_EQ(Magic(mPath), c.stamps ? "BUSY" : "DBPF") << "stamped again after each flush";
        ASSERT_TRUE(segment->Close());
        EXPECT_EQ(Magic(mPath), "DBPF");
        Records expected = records;
        expected[added] = Bytes(data.begin(), data.begin() + 200);
        Segment reader = Make();
        ASSERT_TRUE(reader->Open(true, false));
        ExpectRecords(*reader, expected);
    }
}

TEST_F(VXDBSegmentPackedFileCompactTest, UndoLiftsTheBusyStampAndRestoresThePackage) {
    const Records records = MakeRecords(8, 1);
    Segment segment = OpenWritable(kReuseDeferred | Flags::kHoleUseMarkBusy);
    Write(*segment, records);
    ASSERT_TRUE(segment->Flush());
    for (const auto& [key, bytes] : MakeRecords(8, 2)) {
        ASSERT_TRUE(segment->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    ASSERT_EQ(Magic(mPath), "BUSY");
    ASSERT_TRUE(segment->UndoAllChanges());
    EXPECT_EQ(Magic(mPath), "DBPF");
    ExpectRecords(*segment, records);
    Segment reader = Make();
    ASSERT_TRUE(reader->Open(true, false));
    ExpectRecords(*reader, records);
}

// A child rewrites every record with alternating contents, flushes and compacts, over and over; the parent
// kills it at random moments. The package at its path must always open and hold one whole version.
TEST_F(VXDBSegmentPackedFileCompactTest, AKilledCompactionLeavesTheOldOrTheNewPackage) {
    constexpr uint32_t kRecordCount = 40;
    const Records versions[2] = {MakeRecords(kRecordCount, 1), MakeRecords(kRecordCount, 2)};
    {
        Segment segment = OpenWritable(kReuseDeferred);
        Write(*segment, versions[0]);
        ASSERT_TRUE(segment->Close());
    }
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    for (int run = 0; run < 14; ++run) {
        const int delay = delayMicroseconds(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
        vx::testing::ChildProcess child([&](const std::function<void()>& readyAndWait) {
            Segment segment = Make();
            if (!segment->Open(true, true)) {
                return 1;
            }
            segment->SetHoleUseFlags(kReuseDeferred);
            readyAndWait();
            for (uint32_t round = 1;; ++round) {
                for (const auto& [key, bytes] : versions[round % 2]) {
                    segment->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size()));
                }
                segment->Flush();
                segment->CompactDatabase();
            }
        });
        ASSERT_TRUE(child.WaitReady());
        child.Release();
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        child.Kill();
        child.Join();

        Segment segment = Make();
        ASSERT_TRUE(segment->Open(true, false));
        const Key probe = versions[0].begin()->first;
        Bytes first(4000);
        uint32_t size = 4000;
        segment->ReadRecord(probe, first.data(), size);
        first.resize(size);
        const int version = first == versions[0].at(probe) ? 0 : 1;
        ExpectRecords(*segment, versions[version]);
        EXPECT_TRUE(segment->VerifyDatabase());
    }
    // The next compaction in the folder clears what the killed ones left.
    Segment segment = OpenWritable(kReuseDeferred);
    Write(*segment, versions[1]);
    ASSERT_TRUE(segment->Flush());
    Write(*segment, versions[0]);
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(segment->CompactDatabase());
    EXPECT_EQ(CountTempFiles(mDir.Path()), 0u);
    ExpectRecords(*segment, versions[0]);
}

TEST_F(VXDBSegmentPackedFileCompactTest, ProcessesCompactingInOneFolderKeepTheirOwnPackages) {
    constexpr int kProcesses = 4;
    constexpr uint32_t kRounds = 25;
    std::vector<std::unique_ptr<vx::testing::ChildProcess>> children;
    for (int process = 0; process < kProcesses; ++process) {
        const std::string path = mDir / ("own" + std::to_string(process) + ".package");
        children.push_back(std::make_unique<vx::testing::ChildProcess>(
            [path, process](const std::function<void()>& readyAndWait) {
                readyAndWait();
                for (uint32_t round = 0; round < kRounds; ++round) {
                    const Records records = MakeRecords(12, round * kProcesses + process + 1);
                    Segment segment(new cVXDBSegmentPackedFile);
                    segment->Init();
                    segment->SetPath(cKJString(path.c_str()));
                    if (!segment->Open(true, true)) {
                        return 10;
                    }
                    segment->SetHoleUseFlags(kReuseDeferred);
                    // Every record written twice leaves holes for the compaction to remove.
                    for (int pass = 0; pass < 2; ++pass) {
                        for (const auto& [key, bytes] : records) {
                            segment->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size()));
                        }
                        segment->Flush();
                    }
                    if (!segment->CompactDatabase() || !segment->Close()) {
                        return 11;
                    }
                    Segment reopened(new cVXDBSegmentPackedFile);
                    reopened->Init();
                    reopened->SetPath(cKJString(path.c_str()));
                    if (!reopened->Open(true, false)) {
                        return 12;
                    }
                    for (const auto& [key, bytes] : records) {
                        Bytes read(bytes.size() + 1);
                        uint32_t size = static_cast<uint32_t>(read.size());
                        if (reopened->ReadRecord(key, read.data(), size) != bytes.size() ||
                            !std::equal(bytes.begin(), bytes.end(), read.begin())) {
                            return 13;
                        }
                    }
                    reopened->Close();
                }
                return 0;
            }));
    }
    for (auto& child : children) {
        ASSERT_TRUE(child->WaitReady());
    }
    for (auto& child : children) {
        child->Release();
    }
    for (int process = 0; process < kProcesses; ++process) {
        EXPECT_EQ(children[process]->Join(), 0) << "process " << process;
    }
    EXPECT_EQ(CountTempFiles(mDir.Path()), 0u);
}

TEST_F(VXDBSegmentPackedFileCompactTest, ARecordMarkedWithASmallerSizeKeepsAllItsBytes) {
    // A compressed-set entry that is not larger than the stored size leaves the record uncompressed.
    const Key key(0x21, 3, 9);
    const Bytes bytes = Noise(1500, 77);
    Records records = MakeRecords(10, 4);
    records[key] = bytes;
    Segment segment = OpenWritable(kReuseDeferred);
    segment->EnableCompressionForAllRecords(false);
    Write(*segment, records);
    for (const uint32_t marked : {1500u, 1000u}) {
        SCOPED_TRACE(marked);
        ASSERT_TRUE(segment->SetRecordCompressed(key, true, marked));
        EXPECT_FALSE(segment->GetRecordCompressed(key));
        EXPECT_EQ(segment->GetRecordSize(key), bytes.size());
        uint32_t ignored = 0;
        EXPECT_EQ(segment->ReadRecord(key, nullptr, ignored), bytes.size());
        ASSERT_TRUE(segment->Flush());
        const std::string exported = mDir / "exported.bin";
        ASSERT_TRUE(segment->DoReadRecord(key, cKJString(exported.c_str())));
        EXPECT_EQ(ReadFile(exported), bytes);
        // Rewriting one record leaves a hole, so the compaction copies every record.
        const Bytes other = Noise(300, marked);
        const Key otherKey = records.begin()->first;
        records[otherKey] = other;
        ASSERT_TRUE(segment->WriteRecord(otherKey, other.data(), static_cast<uint32_t>(other.size())));
        ASSERT_TRUE(segment->Flush());
        ASSERT_TRUE(segment->CompactDatabase());
        ExpectRecords(*segment, records);
    }
}

} // namespace
