/*
 * Runs interpreter scripts from files, packaged resources and in-memory records, and checks each
 * outcome through the calls a recorder logs. Running the same text as a string supplies the
 * expected log, so a source passes when it yields an identical sequence. A source that cannot be
 * loaded must return false, set its own error code and leave the log empty, without even a
 * ScriptBegin. Resource runs find their manager through the framework, so it has to be added as a
 * system service first.
 */
#include "ui/scripts/VXScriptTerp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "ui/scripts/VXScriptVocab.h"
#include "ui/scripts/tests/VXScriptRecorder.h"

namespace {

using Log = std::vector<std::string>;
using vx::testing::ScriptRecorder;

const std::string kThreeTags = "<T a=1>\n<T b=\"two\">\n<T a b>";
const cVXPersistResourceKey kScriptKey(0, 0xA99D8A11, 1);

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. Binary mode and the string's own length keep newlines and NULs intact.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An interpreter with a recorder and the words T, a and b, and a framework whose resource manager reads
// registered segments.
class VXScriptTerpSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mTerp->AddToken("T", 0x10u);
        mTerp->AddToken("a", 0x20u);
        mTerp->AddToken("b", 0x21u);
        mTerp->SetScriptTarget(&mRecorder);
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
    }
    // Runs before the fixture's members are destroyed, so the framework still exists while the
    // manager shuts down.
    void TearDown() override { mManager->Shutdown(); }

    // Returns a copy of the log and leaves the recorder empty, so a caller can run the next source
    // and compare without clearing first.
    Log LogOfString(const std::string& script) {
        mRecorder.log.clear();
        EXPECT_TRUE(mTerp->ExecuteScriptString(cKJString(script)));
        Log log = mRecorder.log;
        mRecorder.log.clear();
        return log;
    }

    vx::testing::TempDir mDir;
    ScriptRecorder mRecorder;
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXPersistResourceManager> mManager{new cVXPersistResourceManager()};
    // Declared last so that this reference goes first, while the recorder set as its target still
    // exists.
    cKJAutoRefCount<cVXScriptTerp> mTerp{new cVXScriptTerp()};
};

TEST_F(VXScriptTerpSourcesTest, FilesRunWholeOrNotAtAll) {
    const Log expected = LogOfString(kThreeTags);
    // ScriptBegin and ScriptEnd make 2, the two newlines between tags are 2 literals, the
    // one-property tags take 4 entries each and the two-property tag takes 5: 2 + 2 + 8 + 5 = 17.
    ASSERT_EQ(expected.size(), 17u);

    WriteFile(mDir / "three.txt", kThreeTags);
    EXPECT_TRUE(mTerp->ExecuteScriptFile(cKJString(mDir / "three.txt")));
    EXPECT_EQ(mRecorder.log, expected);

    struct Case {
        const char* name;
        cVXScriptTerp::eError error;
    };
    WriteFile(mDir / "empty.txt", "");
    // One byte over the limit; the file is sparse, so it costs no disk.
    ASSERT_EQ(truncate((mDir / "empty.txt").c_str(), 0), 0);
    // Growing the file fills it with NULs after the tag. As text it would be a short valid script,
    // so the expected failure shows that the limit applies to the file's size.
    WriteFile(mDir / "large.txt", "<T>");
    ASSERT_EQ(truncate((mDir / "large.txt").c_str(), cVXScriptTerp::kMaxScriptBytes + 1), 0);
    const Case kCases[] = {
        {"missing.txt", cVXScriptTerp::eError::kFileMissingOrEmpty},
        {"empty.txt", cVXScriptTerp::eError::kFileMissingOrEmpty},
        {"large.txt", cVXScriptTerp::eError::kScriptTooLarge},
        {"", cVXScriptTerp::eError::kFileMissingOrEmpty},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mRecorder.log.clear();
        // An empty name is passed as an empty path, not joined to the folder, which would name the
        // folder itself.
        EXPECT_FALSE(mTerp->ExecuteScriptFile(cKJString(c.name[0] != 0 ? mDir / c.name : std::string())));
        EXPECT_TRUE(mRecorder.log.empty());
        EXPECT_EQ(mTerp->GetLastError().code, c.error);
    }

    // A file of exactly the limit is read; a NUL in the middle ends the script.
    std::string limit = "<T a=1>";
    limit.resize(cVXScriptTerp::kMaxScriptBytes, ' ');
    limit[100] = '\0';
    // Three characters replace three, so the size stays at the limit. This tag lies behind the NUL
    // and must not run.
    limit.replace(200, 3, "<T>");
    WriteFile(mDir / "limit.txt", limit);
    mRecorder.log.clear();
    EXPECT_TRUE(mTerp->ExecuteScriptFile(cKJString(mDir / "limit.txt")));
    // ScriptBegin, four entries for the first tag, one literal for the 93 spaces up to the NUL,
    // and ScriptEnd. The second tag would have added more.
    EXPECT_EQ(mRecorder.log.size(), 7u);
}

TEST_F(VXScriptTerpSourcesTest, ResourcesRunFromARealPackage) {
    const std::string path = mDir / "ui.package";
    {
        // The block drops the writer's reference after the flush, before another object opens the
        // same path for reading.
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        writer->Init();
        writer->SetPath(cKJString(path));
        ASSERT_TRUE(writer->Open(true, true));
        ASSERT_TRUE(writer->WriteRecord(kScriptKey, kThreeTags.data(), uint32_t(kThreeTags.size())));
        ASSERT_TRUE(writer->Flush());
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString(path));
    ASSERT_TRUE(package->Open(true, false));
    ASSERT_TRUE(mManager->RegisterDBSegmentFront(package));

    const Log expected = LogOfString(kThreeTags);
    EXPECT_TRUE(mTerp->ExecuteScriptResource(kScriptKey));
    EXPECT_EQ(mRecorder.log, expected);

    mRecorder.log.clear();
    // Differs from kScriptKey only in its last number, which was never written to the package.
    EXPECT_FALSE(mTerp->ExecuteScriptResource(cVXPersistResourceKey(0, 0xA99D8A11, 2)));
    EXPECT_TRUE(mRecorder.log.empty());
    EXPECT_EQ(mTerp->GetLastError().code, cVXScriptTerp::eError::kRecordNotFound);
    mManager->UnregisterDBSegment(package);
}

TEST_F(VXScriptTerpSourcesTest, RecordsAreClosedOnEveryPath) {
    cKJAutoRefCount<cVXMemorySegment> segment(new cVXMemorySegment());
    segment->Open(true, false);
    const cVXPersistResourceKey kEmpty(0, 0xA99D8A11, 3);
    const cVXPersistResourceKey kLarge(0, 0xA99D8A11, 4);
    const cVXPersistResourceKey kBroken(0, 0xA99D8A11, 5);
    segment->PutRecord(kScriptKey, std::vector<uint8_t>(kThreeTags.begin(), kThreeTags.end()));
    segment->PutRecord(kEmpty, {});
    segment->PutRecord(kLarge, std::vector<uint8_t>(cVXScriptTerp::kMaxScriptBytes + 1, ' '));
    segment->PutRecord(kBroken, {'<', 'T', '>', 0, '<', 'T', '>'});
    ASSERT_TRUE(mManager->RegisterDBSegmentFront(segment));

    struct Case {
        const char* name;
        cVXPersistResourceKey key;
        bool result;
        // Expected number of log entries; 0 means the script never began.
        size_t calls;
        cVXScriptTerp::eError error;
    };
    // "NUL inside" gives 5: ScriptBegin, three entries for the first bare tag, and ScriptEnd. The
    // tag after the NUL would make it 8.
    const Case kCases[] = {
        {"three tags", kScriptKey, true, 17, cVXScriptTerp::eError::kNone},
        // An empty record is an empty script.
        {"empty", kEmpty, true, 2, cVXScriptTerp::eError::kNone},
        {"too large", kLarge, false, 0, cVXScriptTerp::eError::kScriptTooLarge},
        {"NUL inside", kBroken, true, 5, cVXScriptTerp::eError::kNone},
        {"missing", cVXPersistResourceKey(0, 0xA99D8A11, 6), false, 0,
         cVXScriptTerp::eError::kRecordNotFound},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mRecorder.log.clear();
        EXPECT_EQ(mTerp->ExecuteScriptResource(c.key), c.result);
        EXPECT_EQ(mRecorder.log.size(), c.calls);
        EXPECT_EQ(mTerp->GetLastError().code, c.error);
        // Checked after failures as well as successes, since an early return could leave a record
        // open.
        EXPECT_EQ(segment->GetOpenRecordCount(), 0);
    }
    mManager->UnregisterDBSegment(segment);
}

// Uses no fixture, so no resource manager has been added as a service here.
TEST(cVXScriptTerp, ResourcesNeedAResourceManager) {
    ScriptRecorder recorder;
    cKJAutoRefCount<cVXScriptTerp> terp(new cVXScriptTerp());
    terp->SetScriptTarget(&recorder);
    EXPECT_FALSE(terp->ExecuteScriptResource(kScriptKey));
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_EQ(terp->GetLastError().code, cVXScriptTerp::eError::kNoResourceManager);
    terp->SetScriptTarget(nullptr);
}

} // namespace
