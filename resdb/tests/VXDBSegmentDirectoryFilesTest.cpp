/*
 * Checks a segment that treats a folder of loose files as records, with the key of each record
 * taken from its file name and extension. Most tests put files into a host folder, open a segment
 * over it with MakeSegment(), and compare what the segment reports with what is on disk. Records
 * are created, read, rewritten and deleted through the segment, and the folder listing shows
 * whether temporary files stay behind. Path, default group, extensions, name space and converter
 * are set before the segment opens, because opening already turns file names into keys. Each
 * segment is shut down before another replaces it or the test ends.
 */
#include "resdb/VXDBSegmentDirectoryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "files/KJDirectory.h"
#include "files/KJHash.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXRegistry.h"
#include "resdb/tests/VXLooseFileTestSupport.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"

namespace {

using vx::testing::HostFileExists;
using vx::testing::ReadHostFile;
using vx::testing::SortedHostFolder;
using vx::testing::WriteHostFile;
using Key = cVXPersistResourceKey;
using Record = cKJAutoRefCount<cIVXPersistDBRecord>;

constexpr uint32_t kType = 0x10;
constexpr uint32_t kGroup = 0x77;
// Both are true; they give the two bare flags of Open() a name, so that a call reads as (kRead,
// !kWrite).
constexpr bool kRead = true;
constexpr bool kWrite = true;

// A segment that keeps the failure texts it reports.
class cReportingSegment : public cVXDBSegmentDirectoryFiles {
public:
    std::vector<std::string> mErrors;

protected:
    // Copies the text, so it stays valid after the call. The base class is not called, so expected
    // failures print nothing from here.
    void OutputError(const char* text) override { mErrors.emplace_back(text); }
};

class VXDBSegmentDirectoryFilesTest : public ::testing::Test {
protected:
    // Also runs for tests that have shut the segment down themselves, so Shutdown() has to bear a
    // second call.
    void TearDown() override {
        if (mSegment) {
            mSegment->Shutdown();
        }
    }

    // A segment over the test folder with "dat" for kType and the default group kGroup, opened as asked.
    cReportingSegment* MakeSegment(bool forReading, bool forWriting, bool open = true) {
        if (mSegment) {
            mSegment->Shutdown();
        }
        mSegment = new cReportingSegment();
        mSegment->Init();
        mSegment->SetPath(cKJString(mDir.Path()));
        mSegment->SetDefaultGroupId(kGroup);
        mSegment->AddExtensionAssociation(kType, cKJString("dat"));
        if (open) {
            EXPECT_TRUE(mSegment->Open(forReading, forWriting));
        }
        return mSegment;
    }

    // Sorted, because the order of the segment's own list depends on how the folder lists its
    // files.
    std::vector<Key> Keys() {
        cVXPersistResourceKeyList keys;
        mSegment->GetResourceKeyList(&keys, nullptr);
        std::vector<Key> sorted(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    bool Create(const Key& key, const std::string& bytes) {
        Record record;
        if (!mSegment->CreateNewRecord(key, record.AsPPTypeParam())) {
            return false;
        }
        // The record is closed only when the write succeeded; otherwise it is released while still
        // open.
        return record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size())) && record->Close();
    }

    // Asks for the length first and then reads into a string of that size. A key that is missing
    // or held by a writer gives "<unreadable>", which no test uses as contents. The second call
    // sets `size` to the bytes it read, and the string is cut to that.
    std::string ReadAll(const Key& key) {
        uint32_t size = 0;
        const uint32_t length = mSegment->ReadRecord(key, nullptr, size);
        if (length == 0xFFFFFFFF) {
            return "<unreadable>";
        }
        std::string bytes(length, '\0');
        size = length;
        mSegment->ReadRecord(key, bytes.data(), size);
        bytes.resize(size);
        return bytes;
    }

    vx::testing::TempDir mDir;
    cKJAutoRefCount<cReportingSegment> mSegment;
};

TEST_F(VXDBSegmentDirectoryFilesTest, FileNamesOfTheGrammar) {
    struct Case {
        const char* name;
        const char* extension;
        bool atStart;
        bool atEnd;
        bool textAsKey;
        bool accepted;
        Key key;
    };
    // The instance for a name taken as text: a 24-bit hash that keeps the case, with the top byte
    // set to FF.
    const uint32_t textKey = nKJHash::CRC24("1234567", nKJHash::kKeepCase) | 0xFF000000;
    // Eight hexadecimal digits give the instance and eight more the group, so 0000002a00000005 is
    // instance 0x2A in group 5. The digits count only at an end of the name that the case allows.
    // Seven digits are too few, so "1234567" is accepted only where text may serve as a key.
    const Case cases[] = {
        {"0000002a", "dat", true, false, false, true, {kType, kGroup, 0x2A}},
        {"0000002A", "DAT", true, false, false, true, {kType, kGroup, 0x2A}},
        {"0000002a00000005", "dat", true, false, false, true, {kType, 5, 0x2A}},
        // Twelve digits: the instance from the first eight, the default group.
        {"0000002a0000", "dat", true, false, false, true, {kType, kGroup, 0x2A}},
        {"0000002a My Project", "dat", true, false, false, true, {kType, kGroup, 0x2A}},
        {"1234567", "dat", true, true, false, false, {}},
        {"1234567", "dat", true, true, true, true, {kType, kGroup, textKey}},
        {"Project 0000002b", "dat", true, false, false, false, {}},
        {"Project 0000002b", "dat", true, true, false, true, {kType, kGroup, 0x2B}},
        {"Project 0000002b00000009", "dat", false, true, false, true, {kType, 9, 0x2B}},
        {"0000002a", "", true, false, false, false, {}},
        {"0000002a", "txt", true, false, false, false, {}},
        // An extension of eight hexadecimal digits is its own type.
        {"0000002a", "00000123", true, false, false, true, {0x123, kGroup, 0x2A}},
    };
    MakeSegment(kRead, !kWrite);
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.name) + "." + test.extension);
        // The rules are changed on the open segment, and the next name is judged by them at once.
        mSegment->SetAllowedIDPositions(test.atStart, test.atEnd);
        mSegment->SetAllowTextAsKey(test.textAsKey);
        // Starts from a value that no case produces, to show that a refused name leaves the
        // caller's key untouched.
        Key key(1, 2, 3, 0);
        EXPECT_EQ(mSegment->GetKeyFromFileName(cKJString(test.name), cKJString(test.extension), key),
                  test.accepted);
        EXPECT_EQ(key, test.accepted ? test.key : Key(1, 2, 3, 0));
    }
}

TEST_F(VXDBSegmentDirectoryFilesTest, KeysOfBothNameLengthsComeBackAfterReopening) {
    MakeSegment(kRead, kWrite);
    const Key inDefaultGroup(kType, kGroup, 0x2A);
    const Key inOtherGroup(kType, 0xABC, 0x2B);
    ASSERT_TRUE(Create(inDefaultGroup, "one"));
    ASSERT_TRUE(Create(inOtherGroup, "two"));
    // The default group is left out of the name. Any other group has to be written behind the
    // instance, or it would be lost when the folder is read again.
    EXPECT_EQ(SortedHostFolder(mDir.Path()),
              (std::vector<std::string>{"0000002a.dat", "0000002b00000abc.dat"}));

    // The new segment knows only the file names, so both keys must come back from them alone.
    MakeSegment(kRead, !kWrite);
    EXPECT_EQ(Keys(), (std::vector<Key>{inDefaultGroup, inOtherGroup}));
    EXPECT_EQ(ReadAll(inDefaultGroup), "one");
    EXPECT_EQ(ReadAll(inOtherGroup), "two");
    cKJString path;
    ASSERT_TRUE(mSegment->GetFilePathFromKey(inOtherGroup, path));
    EXPECT_EQ(path, mDir.Path() + "\\0000002b00000abc.dat");
}

TEST_F(VXDBSegmentDirectoryFilesTest, NamesKeepTheirCaseAndTheFirstListedFileKeepsAKey) {
    WriteHostFile(mDir / "0000002A.DAT", "upper");
    // The digits are read without regard to case and the title does not count, so this file has
    // the same key as the one above.
    WriteHostFile(mDir / "0000002a title.dat", "titled");
    WriteHostFile(mDir / "readme.txt", "not a record");
    // The order in which the folder lists its files decides.
    cKJDirectory folder(cKJString(mDir.Path()), !cKJDirectory::kReadNow);
    ilist<cKJString> listed;
    ASSERT_TRUE(folder.ReadDirectoryFileEntriesIntoStringList(listed));
    std::string first;
    for (const cKJString& name : listed) {
        if (name != "readme.txt" && first.empty()) {
            first = name;
        }
    }

    MakeSegment(kRead, !kWrite);
    const Key key(kType, kGroup, 0x2A);
    EXPECT_EQ(Keys(), std::vector<Key>{key});
    cKJString name;
    ASSERT_TRUE(mSegment->GetFileNameFromKey(key, name));
    EXPECT_EQ(name, first);
    // One report for the file that came second; it is skipped and the listing goes on.
    ASSERT_EQ(mSegment->mErrors.size(), 1u);
    EXPECT_NE(mSegment->mErrors[0].find("Duplicate resource key encountered"), std::string::npos);
    EXPECT_EQ(ReadAll(key), first == "0000002A.DAT" ? "upper" : "titled");
}

TEST_F(VXDBSegmentDirectoryFilesTest, OneWriterOrManyReaders) {
    WriteHostFile(mDir / "0000002a.dat", "bytes");
    MakeSegment(kRead, kWrite);
    const Key key(kType, kGroup, 0x2A);

    Record first;
    Record second;
    Record writer;
    ASSERT_TRUE(mSegment->OpenRecord(key, first.AsPPTypeParam(), cIVXPersistDBSegment::kAccessRead));
    ASSERT_TRUE(mSegment->OpenRecord(key, second.AsPPTypeParam(), cIVXPersistDBSegment::kAccessRead));
    // A writer needs the record to itself, so it is refused while even one reader is open.
    EXPECT_FALSE(mSegment->OpenRecord(key, writer.AsPPTypeParam(), cIVXPersistDBSegment::kAccessWrite));
    EXPECT_FALSE(mSegment->DeleteRecord(key)) << "an open record is not deleted";
    EXPECT_EQ(ReadAll(key), "bytes") << "readers do not keep others from reading";
    EXPECT_TRUE(first->Close());
    EXPECT_TRUE(second->Close());

    // Possible only now that both readers are closed. From here on the writer shuts out readers in
    // turn, including the direct ReadRecord() behind ReadAll().
    ASSERT_TRUE(mSegment->OpenRecord(key, writer.AsPPTypeParam(), cIVXPersistDBSegment::kAccessWrite));
    EXPECT_FALSE(mSegment->OpenRecord(key, first.AsPPTypeParam(), cIVXPersistDBSegment::kAccessRead));
    EXPECT_EQ(ReadAll(key), "<unreadable>");
    // Starts at 7 so that the 0 is seen to come from the call.
    uint32_t changeId = 7;
    ASSERT_TRUE(mSegment->GetRecordChangeID(key, changeId));
    EXPECT_EQ(changeId, 0u);
    ASSERT_TRUE(writer->SetFieldVoid("new!", 4));
    // The old file has five bytes and the new contents four, so a 4 can only come from the open
    // writer.
    EXPECT_EQ(mSegment->GetRecordSize(key), 4u) << "the writer's size while it is open";
    EXPECT_TRUE(writer->Close());
    EXPECT_EQ(ReadAll(key), "new!");
    EXPECT_EQ(mSegment->GetRecordSize(key), 4u);
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"0000002a.dat"});
}

TEST_F(VXDBSegmentDirectoryFilesTest, AbortedRewriteRestoresTheOldBytes) {
    WriteHostFile(mDir / "0000002a.dat", "old bytes");
    MakeSegment(kRead, kWrite);
    const Key key(kType, kGroup, 0x2A);
    Record writer;
    ASSERT_TRUE(mSegment->OpenRecord(key, writer.AsPPTypeParam(), cIVXPersistDBSegment::kAccessWrite));
    ASSERT_TRUE(writer->SetFieldVoid("half-written", 12));
    EXPECT_TRUE(writer->Abort());
    EXPECT_EQ(ReadHostFile(mDir / "0000002a.dat"), "old bytes");
    // Reading through the segment works again, so the abort has also ended the writer's hold on
    // the key.
    EXPECT_EQ(ReadAll(key), "old bytes");
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"0000002a.dat"});

    // An aborted new record leaves neither a file nor a key.
    const Key fresh(kType, kGroup, 0x2B);
    Record created;
    ASSERT_TRUE(mSegment->CreateNewRecord(fresh, created.AsPPTypeParam()));
    ASSERT_TRUE(created->SetFieldVoid("x", 1));
    EXPECT_TRUE(created->Abort());
    // Creating had made the key known, so the abort has to take it out of the table as well as
    // remove the file.
    EXPECT_FALSE(mSegment->TestForRecord(fresh));
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"0000002a.dat"});
}

// Deleting has to keep the table and the folder in step. A file that is already gone counts as
// deleted, but when the removal fails for another reason the key must stay, or the segment would
// forget something that is still on disk.
TEST_F(VXDBSegmentDirectoryFilesTest, DeleteDropsTheKeyOnceTheFileIsGoneAndKeepsBothWhileItStays) {
    enum class Change { kNone, kRemovedBehindTheSegment, kReplacedByAFolderWithContent };
    struct Case {
        const char* name;
        Change change;
        bool deleted;
    };
    const Case cases[] = {
        {"file in the folder", Change::kNone, true},
        {"file already removed", Change::kRemovedBehindTheSegment, true},
        // A removal that fails for another reason, even for the superuser.
        {"folder with content in its place", Change::kReplacedByAFolderWithContent, false},
    };
    uint32_t instance = 0x2A;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        char name[16];
        std::snprintf(name, sizeof(name), "%08x.dat", instance);
        const std::string path = mDir / name;
        WriteHostFile(path, "bytes");
        // Opened after the file is written and before it is changed, so the segment knows a key
        // whose file may since have gone.
        MakeSegment(kRead, kWrite);
        // The name above used the same number; only then does it move on, so the cases do not
        // share a key.
        const Key key(kType, kGroup, instance++);
        ASSERT_TRUE(mSegment->TestForRecord(key));
        if (item.change != Change::kNone) {
            ASSERT_EQ(::remove(path.c_str()), 0);
        }
        if (item.change == Change::kReplacedByAFolderWithContent) {
            // remove() refuses a folder that is not empty, whoever runs the test.
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            WriteHostFile(path + "/inside", "kept");
        }

        EXPECT_EQ(mSegment->DeleteRecord(key), item.deleted);
        EXPECT_EQ(mSegment->TestForRecord(key), !item.deleted);
        EXPECT_EQ(HostFileExists(path), !item.deleted);
        if (item.deleted) {
            EXPECT_FALSE(mSegment->DeleteRecord(key)) << "no longer known";
            continue;
        }
        EXPECT_EQ(ReadHostFile(path + "/inside"), "kept");
        // Once nothing stands in the way, the kept key is deleted.
        ASSERT_EQ(::remove((path + "/inside").c_str()), 0);
        ASSERT_EQ(::remove(path.c_str()), 0);
        EXPECT_TRUE(mSegment->DeleteRecord(key));
        EXPECT_FALSE(mSegment->TestForRecord(key));
    }
}

// Tries creating, opening for writing in both forms, deleting and writing directly. Each is
// refused, and both the folder and the key table stay as they were.
TEST_F(VXDBSegmentDirectoryFilesTest, SegmentOpenedForReadingOnlyChangesNoFile) {
    WriteHostFile(mDir / "0000002a.dat", "kept");
    MakeSegment(kRead, !kWrite);
    EXPECT_FALSE(mSegment->IsWritable());
    const Key key(kType, kGroup, 0x2A);
    Record record;
    EXPECT_FALSE(mSegment->CreateNewRecord(Key(kType, kGroup, 0x2B), record.AsPPTypeParam()));
    EXPECT_FALSE(mSegment->OpenRecord(key, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessWrite));
    EXPECT_FALSE(mSegment->OpenRecord(key, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessReadWrite));
    EXPECT_FALSE(mSegment->DeleteRecord(key));
    EXPECT_FALSE(mSegment->WriteRecord(key, "x", 1));
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"0000002a.dat"});
    EXPECT_EQ(ReadHostFile(mDir / "0000002a.dat"), "kept");
    EXPECT_TRUE(mSegment->TestForRecord(key));
}

TEST_F(VXDBSegmentDirectoryFilesTest, OpenFailsWithoutAFolderAndLeavesTheSegmentClosed) {
    // Left closed because the path can only be changed while the segment is not open.
    auto* segment = MakeSegment(kRead, kWrite, false);
    segment->SetPath(cKJString(mDir / "missing"));
    EXPECT_FALSE(segment->Open(kRead, kWrite));
    EXPECT_FALSE(segment->IsOpen());
    EXPECT_FALSE(segment->IsWritable());
    segment->SetPath(cKJString(mDir.Path()));
    // The failed attempt left nothing behind that would stop the same segment from opening a good
    // folder.
    EXPECT_TRUE(segment->Open(kRead, kWrite));
    EXPECT_FALSE(segment->SetPath(cKJString(mDir / "other"))) << "refused while open";
}

TEST_F(VXDBSegmentDirectoryFilesTest, LazyOpenAndNewKeys) {
    WriteHostFile(mDir / "00000001.dat", "");
    WriteHostFile(mDir / "00000002.dat", "");
    auto* segment = MakeSegment(kRead, kWrite, false);
    // Only notes the wanted access. The folder is read when the first call needs the keys.
    segment->AutoOpen(kRead, kWrite);
    Key key(0, 0, 0, 0);
    ASSERT_TRUE(segment->GenerateNewKey(kType, key));
    EXPECT_TRUE(segment->IsOpen()) << "the first look-up opens";
    // Instances 1 and 2 are taken by the files, so 3 is the first free one.
    EXPECT_EQ(key, Key(kType, kGroup, 3));
    ASSERT_TRUE(segment->GenerateNewKey(kType, key));
    // No record was created for 3, yet it is not given out twice: the segment goes on from the
    // last key it generated.
    EXPECT_EQ(key, Key(kType, kGroup, 4));
}

// Old keys may differ from the stored ones only in the fourth number. With demotions a key
// numbered 5 finds a file that has 0; with promotions a key with 0 finds one that the name space
// numbered 5. Both are off until they are enabled.
TEST_F(VXDBSegmentDirectoryFilesTest, LegacyKeysThatDifferInTheResourceNumber) {
    // A namespace that gives every file of the folder the resource number 5.
    class cResourceFive : public cIVXPersistDBSegmentNamespace {
    public:
        bool QueryInterface(uint32_t, void**) override { return false; }
        // Only counts. The object lives on the test's stack, so reaching 0 must not delete it.
        uint32_t AddRef() override { return ++mCount; }
        uint32_t Release() override { return --mCount; }
        bool TranslateToLocalKey(const Key& key, Key& local) override {
            local = Key(key.type, key.group, key.instance, 0);
            return true;
        }
        // File names carry no resource number; this is where the 5 comes in, so the segment lists
        // its keys with it.
        bool TranslateToGlobalKey(const Key& key, Key& global) override {
            global = Key(key.type, key.group, key.instance, 5);
            return true;
        }
        uint32_t GetNamespaceID() override { return 1; }
        void SetNamespaceID(uint32_t) override {}
        uint32_t mCount = 1;
    };
    WriteHostFile(mDir / "0000002a.dat", "legacy");
    const Key plain(kType, kGroup, 0x2A, 0);
    const Key numbered(kType, kGroup, 0x2A, 5);

    auto* segment = MakeSegment(kRead, !kWrite);
    EXPECT_FALSE(segment->TestForRecord(numbered));
    segment->EnableLegacyDemotions(true);
    EXPECT_TRUE(segment->TestForRecord(numbered));
    EXPECT_EQ(ReadAll(numbered), "legacy");

    cResourceFive keyNamespace;
    segment = MakeSegment(kRead, !kWrite, false);
    // Has to come before Open(), so that the keys found in the folder are translated.
    segment->SetNamespace(&keyNamespace);
    ASSERT_TRUE(segment->Open(kRead, !kWrite));
    EXPECT_EQ(Keys(), std::vector<Key>{numbered});
    EXPECT_FALSE(segment->TestForRecord(plain));
    segment->EnableLegacyPromotions(true);
    EXPECT_TRUE(segment->TestForRecord(plain));
    EXPECT_TRUE(segment->TestForRecord(plain)) << "answered from the promotion cache";
    EXPECT_EQ(ReadAll(plain), "legacy");
    // Promotion only bridges the resource number. An instance without a file is still not found.
    EXPECT_FALSE(segment->TestForRecord(Key(kType, kGroup, 0x2B, 0)));
    // The name space is a local object and is gone before TearDown() runs, so the segment has to
    // let go of it here.
    segment->Shutdown();
}

TEST_F(VXDBSegmentDirectoryFilesTest, ChangeDetectionIntervalHasAFloor) {
    auto* segment = MakeSegment(kRead, !kWrite);
    EXPECT_EQ(segment->GetRefreshInterval(), cVXDBSegmentDirectoryFiles::kDefaultRefreshInterval);
    EXPECT_TRUE(segment->SetFileChangeDetection(true, 5));
    EXPECT_TRUE(segment->GetFileChangeDetection());
    // The 5 asked for lies below the floor and is raised to 15; the 40 below is above it and is
    // kept, even with detection turned off.
    EXPECT_EQ(segment->GetRefreshInterval(), 15u);
    EXPECT_TRUE(segment->SetFileChangeDetection(false, 40));
    EXPECT_EQ(segment->GetRefreshInterval(), 40u);
}

TEST_F(VXDBSegmentDirectoryFilesTest, RefreshPassAddsAndRemovesFiles) {
    WriteHostFile(mDir / "0000002a.dat", "a");
    WriteHostFile(mDir / "0000002b.dat", "b");
    auto* segment = MakeSegment(kRead, !kWrite);
    EXPECT_FALSE(segment->DoFileChangeCheck()) << "nothing changed";

    ASSERT_EQ(::remove((mDir / "0000002a.dat").c_str()), 0);
    WriteHostFile(mDir / "0000002C Added.DAT", "c");
    WriteHostFile(mDir / "notes.txt", "not a record");
    // One pass drops the key of the removed file, adds the new one despite its title and
    // upper-case extension, and passes over the text file.
    EXPECT_TRUE(segment->DoFileChangeCheck());
    EXPECT_EQ(Keys(), (std::vector<Key>{Key(kType, kGroup, 0x2B), Key(kType, kGroup, 0x2C)}));
    cKJString name;
    ASSERT_TRUE(segment->GetFileNameFromKey(Key(kType, kGroup, 0x2C), name));
    EXPECT_EQ(name, "0000002C Added.DAT") << "kept as found on disk";
    EXPECT_EQ(ReadAll(Key(kType, kGroup, 0x2C)), "c");
    // The tables have caught up with the folder, so a second pass has nothing to report.
    EXPECT_FALSE(segment->DoFileChangeCheck());
}

TEST_F(VXDBSegmentDirectoryFilesTest, TypeWithoutAnExtensionIsReadButNotCreated) {
    WriteHostFile(mDir / "0000002a.00000123", "typed by its extension");
    auto* segment = MakeSegment(kRead, kWrite);
    const Key key(0x123, kGroup, 0x2A);
    // The extension is eight hexadecimal digits and gives the type itself, so reading needs no
    // association.
    EXPECT_EQ(ReadAll(key), "typed by its extension");
    // Clears what opening and reading may have reported, so that the comparison below sees only
    // the failed creation.
    segment->mErrors.clear();
    // For a new file the extension must be looked up from the type, and 0x123 has no association.
    // The creation stops before a file is made.
    EXPECT_FALSE(Create(Key(0x123, kGroup, 0x2B), "new"));
    EXPECT_EQ(segment->mErrors,
              std::vector<std::string>{
                  "cVXDBSegmentDirectoryFiles::GetFileNameFromKey: Unrecognized resource type.\n"});
}

TEST_F(VXDBSegmentDirectoryFilesTest, ConverterReplacesTheNameGrammar) {
    // Names "Item-<decimal instance>.item", of type 0x44 in group 9.
    class cItemNames : public cIVXFileNameToResKeyConverter {
    public:
        bool QueryInterface(uint32_t, void**) override { return false; }
        uint32_t AddRef() override { return ++mCount; }
        uint32_t Release() override { return --mCount; }
        bool IsFileNameValid(const cIVXString& fileName, cIVXPersistDBSegment*) override {
            Key key;
            return FileNameToKey(fileName, key, nullptr);
        }
        bool FileNameToKey(const cIVXString& fileName, Key& key, cIVXPersistDBSegment*) override {
            unsigned instance = 0;
            char tail[8] = {};
            // Both parts must be found. The width of 7 leaves room for the closing zero in `tail`,
            // so a longer extension is cut and then fails the comparison.
            if (std::sscanf(fileName.ToChar(), "Item-%u.%7s", &instance, tail) != 2 ||
                std::string(tail) != "item") {
                return false;
            }
            key = Key(0x44, 9, instance);
            return true;
        }
        bool CreateFileNameFromKey(const Key& key, cIVXString& name, cIVXString& extension,
                                   cIVXPersistDBSegment*) override {
            // Gives only the part before the dot; the extension goes back separately and the
            // segment joins them, so instance 12 becomes "Item-12.item".
            name.Sprintf("Item-%u", key.instance);
            extension.FromChar("item");
            return true;
        }
        // Starts at 1 for the test's own hold. The object is on the stack, so this count must
        // never be what ends it.
        uint32_t mCount = 1;
    };
    cItemNames converter;
    WriteHostFile(mDir / "Item-7.item", "seven");
    WriteHostFile(mDir / "0000002a.dat", "not this grammar");
    auto* segment = MakeSegment(kRead, kWrite, false);
    segment->SetFileNameConverter(&converter);
    ASSERT_TRUE(segment->Open(kRead, kWrite));
    // The file 0000002a.dat is left out although "dat" has an association: with a converter set,
    // the built-in rules for names no longer apply.
    EXPECT_EQ(Keys(), std::vector<Key>{Key(0x44, 9, 7)});
    ASSERT_TRUE(Create(Key(0x44, 9, 12), "twelve"));
    EXPECT_EQ(ReadHostFile(mDir / "Item-12.item"), "twelve");
    EXPECT_TRUE(segment->IsFileNameValid(cKJString("Item-3.item")));
    EXPECT_FALSE(segment->IsFileNameValid(cKJString("0000002a.dat")));
    // Done here and not left to TearDown(), because the converter is a local object and its count
    // is checked next.
    segment->Shutdown();
    EXPECT_EQ(converter.mCount, 1u) << "Shutdown releases the converter";
}

TEST_F(VXDBSegmentDirectoryFilesTest, RegistryEntriesOfTheDefaultGroupAddAssociations) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXRegistry> registry(new cVXRegistry());
    // The registry has to be reachable before MakeSegment() opens the segment, which looks up its
    // entries there.
    framework.AddSystemService(registry);
    // The number after the slashes is the group and the ones before the colons are types, all
    // hexadecimal: "20:Png" ties type 0x20 to that extension. The last option lets file names
    // without digits serve as keys.
    registry->Register(cKJString("CN_DBSDF://77/20:Png, 21:txt:filenameasinstanceid"));
    registry->Register(cKJString("CN_DBSDF://78/22:jpg"));
    WriteHostFile(mDir / "00000001.png", "");
    WriteHostFile(mDir / "Read Me.txt", "");
    WriteHostFile(mDir / "00000002.jpg", "");

    auto* segment = MakeSegment(kRead, !kWrite);
    EXPECT_TRUE(segment->GetAllowTextAsKey());
    const uint32_t textKey = nKJHash::CRC24("Read Me", nKJHash::kKeepCase) | 0xFF000000;
    // The jpg file is missing because its entry belongs to group 78, while the segment's default
    // group is 77.
    EXPECT_EQ(Keys(), (std::vector<Key>{Key(0x20, kGroup, 1), Key(0x21, kGroup, textKey)}));
    cKJString extension;
    ASSERT_TRUE(segment->ExtensionMap()->RESIDToExtension(0x20, extension));
    // Registered as "Png" but kept in lower case.
    EXPECT_EQ(extension, "png");
    // Comes before the registry and the framework go out of scope at the end of the test.
    segment->Shutdown();
}

} // namespace
