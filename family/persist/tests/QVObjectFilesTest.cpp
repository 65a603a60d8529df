/*
 * Exercises object files, string sets, catalog items, animation tables and record operations
 * against a sample installation on disk. The ObjectFiles fixture builds that installation, starts
 * a persistence system over it and opens mFile on the sample's object-file group. Tests then work
 * through mFile, mSystem or resource objects, and often check the result by reading the raw record
 * back with Stored. Direct writes to a segment go past the cached name maps, so a test that makes
 * them drops the group's map before it looks up names. The error numbers are part of what is
 * checked.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "family/common/QVAppCommon.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/QVString.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVCatalogResource.h"
#include "family/persist/QVObjectFileRef.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/QVPersistKeyFilters.h"
#include "family/persist/QVPersistResKeyList.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/QVStringSet.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestFiles.h"

namespace {

using namespace nQVPersistTest;
namespace sample = nQVSampleGame;

constexpr uint32_t kOBJD = 0x4F424A44;
constexpr uint32_t kSTR = 0x53545223;
constexpr uint32_t kCTSS = 0x43545353;
constexpr uint32_t kCATS = 0x43415453;
constexpr uint32_t kSAMP = 0x53414D50;

// Keeps the events it hears.
class RecordingProfiler : public cIQVPersistSystemProfiler {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // Counts without ever deleting, so a test can keep the profiler on its stack.
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override { return --mCount; }
    void OnProfilingEvent(uint32_t eventType, const cVXPersistResourceKey& key) override {
        // Events outside 2 to 5 are dropped, which lets a test compare the complete list with the
        // few kinds it expects.
        if (eventType >= 2 && eventType <= 5) {
            mEvents.emplace_back(eventType, key);
        }
    }
    std::vector<std::pair<uint32_t, cVXPersistResourceKey>> mEvents;
    uint32_t mCount = 1;
};

// A persistence system that can call every segment read-only.
class ReadOnlySystem : public cQVPersistSystem {
public:
    bool IsDataSegmentWritable(cIVXPersistDBSegment& segment) override {
        // With the flag off the base class decides as usual. A test can thus set up its records
        // first and turn the flag on later to see how a refused write is handled.
        return !mReadOnly && cQVPersistSystem::IsDataSegmentWritable(segment);
    }
    bool mReadOnly = false;
};

// The sample installation with its object-file packages, scanned by a persistence system that is the
// framework's resource manager.
class ObjectFiles : public ::testing::Test {
protected:
    void SetUp() override {
        sample::AddComponentDirectors();
        // A static initialiser runs once in the process, so the director is chained a single time
        // although SetUp runs for every test.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector()), true);
        (void)sChained;
        AddTestDirector();
        ASSERT_TRUE(mFramework.COM().RealInit());
        sample::tOptions options;
        options.objectFiles = true;
        mHome = std::make_unique<vx::testing::SampleGameHome>(options);
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        cQVStringSet::ResetCurrentLanguage();
        mSystem = new ReadOnlySystem();
        ASSERT_TRUE(mSystem->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
        // The group map is built before the group is looked up by name, and mFile is then opened
        // on the number found. The application is set earlier still, so that it is there when the
        // system starts.
        ASSERT_TRUE(mSystem->BuildGroupMap(0xFFFF));
        mGroup = mSystem->GetGroupId("ObjectFiles");
        mFile = OpenFile(mGroup);
    }
    void TearDown() override {
        // The file reference is given up while the system still runs. After that the order of
        // SetUp is reversed: the system, the application, the cached service pointers, and COM at
        // the end.
        mFile = nullptr;
        // TearDown also runs when an ASSERT stopped SetUp early, and then there may be no system
        // to shut down.
        if (mSystem != nullptr) {
            mSystem->Shutdown();
            mFramework.RemoveSystemService(mSystem);
        }
        mSystem = nullptr;
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        KJ::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }
    // A failure is recorded but does not stop the test, and the caller may get an empty reference.
    cKJAutoRefCount<cIQVObjectFileRef> OpenFile(uint32_t group) {
        cKJAutoRefCount<cIQVObjectFileRef> file;
        EXPECT_TRUE(VXCOM()->GetClassObject(cQVObjectFileRef::kCLSID, cIQVObjectFileRef::kIID, file.AsPPVoidParam()));
        if (file != nullptr) {
            EXPECT_EQ(file->Open(group, 0), 0);
        }
        return file;
    }
    // Gives the set its key and nothing else; whether a record exists shows when the set is asked
    // for its contents. Group 0 stands for the sample's object-file group.
    cKJAutoRefCount<cIQVStringSet> Set(uint32_t type, uint16_t id, uint32_t group = 0) {
        cKJAutoRefCount<cIQVStringSet> set(static_cast<cIQVStringSet*>(new cQVStringSet()));
        set->SetInfo(cVXPersistResourceKey(type, group != 0 ? group : mGroup, id, 0));
        return set;
    }
    cKJAutoRefCount<cIQVPersistDBRecord> NewRecord(const std::string& data) {
        cKJAutoRefCount<cIQVPersistDBRecord> record;
        EXPECT_TRUE(mSystem->CreateRecord(cIQVPersistDBRecord::kIID, record.AsPPVoidParam()));
        // With empty data SetVoid is not called, and the record stays as CreateRecord made it.
        if (record != nullptr && !data.empty()) {
            record->SetVoid(data.data(), uint32_t(data.size()));
        }
        return record;
    }
    std::string Name(uint32_t type, uint16_t id) {
        cKJString name;
        return mFile->GetNameByID(type, id, name) ? std::string(name.ToChar()) : "<none>";
    }
    // Returns int so that -1 for a missing name cannot be mistaken for a 16-bit id.
    int Id(uint32_t type, const char* name) {
        uint16_t id = 0;
        return mFile->GetIDByName(type, cKJString(name), id) ? id : -1;
    }
    // The bytes stored for the key, name header included.
    std::string Stored(const cVXPersistResourceKey& key) {
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        if (!mSystem->FindDBSegment(key, segment.AsPPTypeParam()) || segment == nullptr) {
            return "<none>";
        }
        return ReadRecord(segment, key);
    }
    // The first segment of the sample group, or null when it has none. Callers use the pointer
    // without releasing it.
    cIVXPersistDBSegment* GameSegment() {
        cIQVPersistSystem::tSegmentList segments;
        mSystem->GetGroupSegmentList(mGroup, segments);
        return segments.empty() ? nullptr : segments.front().operator cIVXPersistDBSegment*();
    }
    std::string UserData() const { return mHome->Layout().userDataDir; }

    ListFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<ReadOnlySystem> mSystem;
    uint32_t mGroup = 0;
    cKJAutoRefCount<cIQVObjectFileRef> mFile;
};

// Object files.

TEST_F(ObjectFiles, NameMapsAndTheInstanceRule) {
    ASSERT_NE(mFile, nullptr);
    EXPECT_TRUE(mFile->ValidFile());
    EXPECT_EQ(Id(kOBJD, "Lamp"), sample::kLampId);
    EXPECT_EQ(Name(kOBJD, sample::kChairId), "Chair");
    // Names are matched with their case, and an empty name finds nothing.
    EXPECT_EQ(Id(kOBJD, "lamp"), -1);
    EXPECT_EQ(Id(kOBJD, ""), -1);
    // CTSS is not one of the older types: its record with a zero upper half takes no part.
    EXPECT_EQ(Id(kCTSS, "Lamp catalog"), -1);

    // Any type whose instance has all ones in its upper half takes part, named by the record under the
    // instance with those bits cleared.
    cIVXPersistDBSegment* segment = GameSegment();
    ASSERT_NE(segment, nullptr);
    // Record names fill a 64-byte field padded with zeros, and the data follow directly after it.
    std::string high(64, '\0');
    high.replace(0, 4, "High");
    std::string low(64, '\0');
    low.replace(0, 3, "Low");
    // The record at 0xFFFF0090 brings the type into the map, but the name comes from its partner
    // at 0x00000090, hence Low and not High. Instance 0x91 has no partner with the upper bits set
    // and so stays without a name.
    ASSERT_TRUE(WriteRecord(segment, {kSAMP, mGroup, 0xFFFF0090}, high + "x"));
    ASSERT_TRUE(WriteRecord(segment, {kSAMP, mGroup, 0x00000090}, low + "y"));
    ASSERT_TRUE(WriteRecord(segment, {kSAMP, mGroup, 0x00000091}, low + "z"));
    // The lookups above left a map in the cache, and the three records were written straight to
    // the segment. Without the drop the old map would answer. The next lookup builds a new one,
    // which HasGroupMap confirms.
    cQVObjectFileRef::DropGroupMap(mGroup);
    EXPECT_EQ(Name(kSAMP, 0x90), "Low");
    EXPECT_EQ(Name(kSAMP, 0x91), "<none>");
    EXPECT_TRUE(cQVObjectFileRef::HasGroupMap(mGroup));
}

TEST_F(ObjectFiles, FindUniqueNameCountsOn) {
    cKJString name("Lamp");
    // The name is both input and output. Lamp is taken and comes back as Lamp2, while the unused
    // Table comes back as it went in.
    mFile->FindUniqueName(kOBJD, name);
    EXPECT_STREQ(name.ToChar(), "Lamp2");
    cKJString fresh("Table");
    mFile->FindUniqueName(kOBJD, fresh);
    EXPECT_STREQ(fresh.ToChar(), "Table");
}

TEST_F(ObjectFiles, AddAndRemoveChangeTheNameMap) {
    EXPECT_EQ(Id(kOBJD, "Table"), -1);
    cKJAutoRefCount<cIQVPersistDBRecord> record = NewRecord("table data");
    ASSERT_EQ(mFile->Add(record, kOBJD, 0x90, cKJString("Table"), true), 0);
    EXPECT_EQ(Id(kOBJD, "Table"), 0x90);
    // The 5 letters of the name and 59 zeros make up the 64-byte header, and the data start behind
    // it.
    EXPECT_EQ(Stored({kOBJD, mGroup, 0x90}), std::string("Table") + std::string(59, '\0') + "table data");

    cKJAutoRefCount<cIQVPersistDBRecord> read;
    ASSERT_TRUE(mFile->GetByName(kOBJD, cKJString("Table"), read.AsPPTypeParam()));
    // Read through the object file, the record shows its data without the name header that Stored
    // sees.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->GetDataStart()), read->GetCurrentSize()), "table data");
    uint16_t id = 0;
    uint32_t type = 0;
    EXPECT_TRUE(mFile->GetID(read, id));
    EXPECT_TRUE(mFile->GetType(read, type));
    EXPECT_EQ(id, 0x90);
    EXPECT_EQ(type, kOBJD);

    // Remove is given just the record, so a record fetched by name has to know its own type and
    // id. A second removal finds nothing and answers -98; a missing record handed to Add answers
    // -96.
    ASSERT_EQ(mFile->Remove(read), 0);
    EXPECT_EQ(Id(kOBJD, "Table"), -1);
    EXPECT_EQ(Stored({kOBJD, mGroup, 0x90}), "<none>");
    EXPECT_EQ(mFile->Remove(read), -98);
    EXPECT_EQ(mFile->Add(nullptr, kOBJD, 1, cKJString("x"), true), -96);
}

TEST_F(ObjectFiles, NamesKeepSixtyFourBytes) {
    const std::string seventy(70, 'n');
    cKJAutoRefCount<cIQVPersistDBRecord> record = NewRecord("d");
    ASSERT_EQ(mFile->Add(record, kOBJD, 0x91, cKJString(seventy.c_str()), true), 0);
    // A name of 64 bytes or more fills the header with no zero at its end. GetName must therefore
    // stop at 64 by itself, or the data byte d would turn up as a 65th letter.
    EXPECT_EQ(Stored({kOBJD, mGroup, 0x91}), std::string(64, 'n') + "d");
    cKJAutoRefCount<cIQVPersistDBRecord> read;
    ASSERT_TRUE(mFile->GetByID(kOBJD, 0x91, read.AsPPTypeParam()));
    cKJString name;
    ASSERT_TRUE(mFile->GetName(read, name));
    EXPECT_EQ(std::string(name.ToChar()), std::string(64, 'n'));
    EXPECT_EQ(Name(kOBJD, 0x91), std::string(64, 'n'));
}

TEST_F(ObjectFiles, OpenFlagsAndFiles) {
    cKJAutoRefCount<cQVObjectFileRef> file(new cQVObjectFileRef());
    const cKJString missing((UserData() + "Downloads/Nothing.package").c_str());
    // With flags 0 a file that is not there cannot be opened. With flag 2 the same path opens and
    // counts as valid.
    EXPECT_EQ(file->Open(missing, 0), -98);
    EXPECT_FALSE(file->ValidFile());
    EXPECT_EQ(file->Open(missing, 2), 0);
    EXPECT_TRUE(file->ValidFile());
    EXPECT_EQ(file->QVClose(false), 0);
    EXPECT_FALSE(file->ValidFile());
    EXPECT_EQ(file->Open(0x12345678u, 0), -98);

    cKJString fileName;
    EXPECT_EQ(mFile->GetFileName(fileName), 0);
    // Three views of one file: the full path behind a plus sign, the bare name, and the path
    // without its extension. The override below replaces the bare name.
    EXPECT_EQ(std::string(fileName.ToChar()), "+" + mHome->Layout().resDir + sample::kObjectFilePackage);
    EXPECT_EQ(mFile->GetShortFileName(fileName), 0);
    EXPECT_STREQ(fileName.ToChar(), "ObjectFiles");
    EXPECT_EQ(mFile->GetCommonFileName(fileName), 0);
    EXPECT_EQ(std::string(fileName.ToChar()), mHome->Layout().resDir + "Objects/ObjectFiles");
    mFile->OverrideShortFileName(cKJString("Other"));
    EXPECT_EQ(mFile->GetShortFileName(fileName), 0);
    EXPECT_STREQ(fileName.ToChar(), "Other");
    EXPECT_TRUE(mFile->Writable());
}

TEST_F(ObjectFiles, CreateAndDeleteStayInTheUserData) {
    cKJAutoRefCount<cQVObjectFileRef> file(new cQVObjectFileRef());
    const std::string user = UserData() + sample::kUserObjectPackage;
    const uint32_t userGroup = mSystem->GetGroupId("UserObjects");
    cKJAutoRefCount<cIQVObjectFileRef> userFile = OpenFile(userGroup);
    uint16_t id = 0;
    // The lookup is made for its side effect as well: it puts the group's name map in the cache,
    // so that the drop by Create below can be seen.
    ASSERT_TRUE(userFile->GetIDByName(kOBJD, cKJString("Sofa"), id));
    EXPECT_TRUE(cQVObjectFileRef::HasGroupMap(userGroup));
    // An existing file: -1, and the group's cached map is dropped all the same.
    EXPECT_EQ(file->Create(cKJString(user.c_str())), -1);
    EXPECT_FALSE(cQVObjectFileRef::HasGroupMap(userGroup));

    const std::string made = UserData() + "Downloads/Made.package";
    EXPECT_EQ(file->Create(cKJString(made.c_str())), 0);
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_EQ(file->Delete(cKJString(made.c_str())), 0);
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_EQ(file->Delete(cKJString(made.c_str())), -98);

    // Outside the user-data folder nothing is made or removed.
    const std::string outside = mHome->Home() + "/Outside.package";
    EXPECT_EQ(file->Create(cKJString(outside.c_str())), -98);
    EXPECT_FALSE(std::filesystem::exists(outside));
    // As text this path begins with the user-data folder, but its parent steps lead out of it.
    // Comparing the beginning of the path would not be enough to refuse it.
    const std::string escaping = UserData() + "../../../Escape.package";
    EXPECT_EQ(file->Create(cKJString(escaping.c_str())), -98);
    const std::string game = mHome->Layout().resDir + sample::kObjectFilePackage;
    EXPECT_EQ(file->Delete(cKJString(game.c_str())), -98);
    EXPECT_TRUE(std::filesystem::exists(game));
}

TEST_F(ObjectFiles, StringPoolSharesNames) {
    // Sizes are compared with a starting value, since the pool may already hold names from the
    // fixture's own work.
    const size_t before = cQVStringPool::Size();
    cQVPoolStringHandle a = cQVStringPool::GetHandle("pooled name");
    cQVPoolStringHandle b = cQVStringPool::GetHandle("pooled name");
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(cQVStringPool::Size(), before + 1);
    // Releasing empties the handle that was passed in. The text stays in the pool until its second
    // handle is released too, which is why the size falls only after b.
    cQVStringPool::ReleaseHandle(a);
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(cQVStringPool::Size(), before + 1);
    cQVStringPool::ReleaseHandle(b);
    EXPECT_EQ(cQVStringPool::Size(), before);
    // A group's names stay pooled while its map is cached.
    cQVObjectFileRef::DropGroupMap(mGroup);
    const size_t unmapped = cQVStringPool::Size();
    EXPECT_EQ(Id(kOBJD, "Chair"), sample::kChairId);
    // Three OBJD names and the three STR# set names.
    EXPECT_EQ(cQVStringPool::Size(), unmapped + 6);
    cQVObjectFileRef::DropGroupMap(mGroup);
    EXPECT_EQ(cQVStringPool::Size(), unmapped);
    // A handle that outlives the pool is released safely.
    cQVPoolStringHandle late = cQVStringPool::GetHandle("late");
    cQVObjectFileRef::ShutdownCache();
    EXPECT_EQ(late.View(), "late");
    cQVStringPool::ReleaseHandle(late);
    // Starts the cache again, as it is shared by the whole process and later tests use it.
    cQVObjectFileRef::InitCache();
}

// String sets.

TEST_F(ObjectFiles, StringSetsReadEachStoredForm) {
    cKJAutoRefCount<cIQVStringSet> multi = Set(kSTR, sample::kMultilingualSet);
    EXPECT_EQ(multi->Count(0), 2u);
    // String numbers start at 1; number 0 is not a string.
    EXPECT_STREQ(multi->GetString(1, 0).ToChar(), "Hello");
    // Stored text is not rewritten.
    EXPECT_STREQ(multi->GetString(2, 0).ToChar(), "Class of 2004");
    EXPECT_STREQ(multi->GetString(1, 2).ToChar(), "Bonjour");
    // Language 2 has no string 2: language 0's.
    EXPECT_STREQ(multi->GetString(2, 2).ToChar(), "Class of 2004");
    // The record was read and holds nothing of set language 1.
    EXPECT_EQ(multi->Count(1), 0u);
    cKJString text;
    // The form of GetString that fills a text reports a missing string with false, while the form
    // that returns the text gives an empty one, as the set without a record shows further down.
    EXPECT_FALSE(multi->GetString(text, 3, 0));
    EXPECT_TRUE(multi->GetDescription(text, 2, 0));
    EXPECT_STREQ(text.ToChar(), "year");
    EXPECT_TRUE(multi->GetName(text));
    EXPECT_STREQ(text.ToChar(), "Greetings");

    cKJAutoRefCount<cIQVStringSet> plain = Set(kSTR, sample::kStringsOnlySet);
    EXPECT_EQ(plain->Count(0), 2u);
    // The line end is a lone CR, because decoding folds CR LF into CR in every form.
    EXPECT_STREQ(plain->GetString(1, 0).ToChar(), "first\rline");
    EXPECT_STREQ(plain->GetString(2, 0).ToChar(), "caf\xC3\xA9");
    // The -1 form stores no descriptions, so the request fails and does not answer with an empty
    // text.
    EXPECT_FALSE(plain->GetDescription(text, 1, 0));

    cKJAutoRefCount<cIQVStringSet> oldest = Set(kSTR, sample::kOldestSet);
    EXPECT_EQ(oldest->Count(0), 2u);
    // Normalise turns byte 0xD5 into an apostrophe and 0xA1 into the letter o for this form.
    EXPECT_STREQ(oldest->GetString(1, 0).ToChar(), "d'on");
    EXPECT_STREQ(oldest->GetString(2, 0).ToChar(), "foo");
    // Another language falls back to language 0 for counts and strings.
    EXPECT_EQ(oldest->Count(4), 0u);
    EXPECT_STREQ(oldest->GetString(2, 4).ToChar(), "foo");

    cKJAutoRefCount<cIQVStringSet> none = Set(kSTR, 0x1234);
    // A key without a record behind it makes an empty set, and so does a set that was never given
    // a key.
    EXPECT_EQ(none->Count(0), 0u);
    EXPECT_STREQ(none->GetString(1, 0).ToChar(), "");
    cKJAutoRefCount<cIQVStringSet> noGroup(static_cast<cIQVStringSet*>(new cQVStringSet()));
    EXPECT_EQ(noGroup->Count(0), 0u);
}

TEST_F(ObjectFiles, StringSetEditing) {
    cKJAutoRefCount<cIQVStringSet> set = Set(kSTR, sample::kMultilingualSet);
    cKJString text;
    // An empty string of another language does not count.
    set->SetString(cKJString(""), 1, 2);
    EXPECT_TRUE(set->GetString(text, 1, 2));
    EXPECT_STREQ(text.ToChar(), "Hello");
    // Number 0 is no valid position, so the call changes nothing and the count stays at 2.
    set->SetString(cKJString("zero"), 0, 0);
    EXPECT_EQ(set->Count(0), 2u);
    // A new language starts as a copy of language 0.
    set->SetString(cKJString("Hallo"), 1, 1);
    EXPECT_EQ(set->Count(1), 2u);
    EXPECT_STREQ(set->GetString(2, 1).ToChar(), "Class of 2004");
    // Writing past the end fills the gap: from 2 strings to number 5, with 3 and 4 left empty.
    set->SetString(cKJString("fifth"), 5, 0);
    EXPECT_EQ(set->Count(0), 5u);
    EXPECT_STREQ(set->GetString(4, 0).ToChar(), "");

    cKJAutoRefCount<cIQVStringSet> bare = Set(kSTR, sample::kStringsOnlySet);
    // Descriptions grow separately from the strings. Setting number 3 creates empty ones for 1 and
    // 2, so these now succeed, and number 4 still fails. The set keeps its two strings.
    bare->SetDescription(cKJString("d"), 3, 0);
    EXPECT_TRUE(bare->GetDescription(text, 3, 0));
    EXPECT_STREQ(text.ToChar(), "d");
    EXPECT_TRUE(bare->GetDescription(text, 1, 0));
    EXPECT_STREQ(text.ToChar(), "");
    EXPECT_FALSE(bare->GetDescription(text, 4, 0));

    // Inserting moves strings and descriptions together: the count goes from 2 to 3 and the
    // description d from number 3 to 4. Removing number 1 moves them back, so the first stored
    // string is number 1 again.
    bare->InsertString(cKJString("new"), 1, 0);
    EXPECT_EQ(bare->Count(0), 3u);
    EXPECT_STREQ(bare->GetString(1, 0).ToChar(), "new");
    EXPECT_TRUE(bare->GetDescription(text, 4, 0));
    EXPECT_STREQ(text.ToChar(), "d");
    bare->RemoveString(1, 0);
    EXPECT_STREQ(bare->GetString(1, 0).ToChar(), "first\rline");

    // The same key keeps what is loaded; another drops it.
    bare->SetInfo(bare->AsIVXPersistResource()->GetKey());
    EXPECT_EQ(bare->Count(0), 2u);
    // An unsaved edit shows whether SetInfo loads again: it survives the same key and is gone once
    // the key names another set.
    bare->SetString(cKJString("changed"), 1, 0);
    bare->SetInfo(bare->AsIVXPersistResource()->GetKey());
    EXPECT_STREQ(bare->GetString(1, 0).ToChar(), "changed");
    cVXPersistResourceKey other = bare->AsIVXPersistResource()->GetKey();
    other.instance = sample::kOldestSet;
    bare->SetInfo(other);
    EXPECT_STREQ(bare->GetString(1, 0).ToChar(), "d'on");
    other.type = 0;
    bare->SetInfo(other);
    // A key with type 0 does not take the type away; the set still reports STR#.
    EXPECT_EQ(bare->AsIVXPersistResource()->GetKey().type, kSTR);
}

TEST_F(ObjectFiles, StringSetSaveRoundTrips) {
    cKJAutoRefCount<cIQVStringSet> set = Set(kSTR, sample::kMultilingualSet);
    set->SetString(cKJString("Hi"), 1, 0);
    set->SetDescription(cKJString("short"), 1, 0);
    EXPECT_TRUE(set->CanBeSaved());
    ASSERT_EQ(set->Save(), 0);

    // The stored record: the name header, then the -3 form of every language.
    std::string expected = std::string("Greetings") + std::string(55, '\0');
    // FD FF is -3 with the low byte first, and 03 00 the count over all languages: two strings of
    // language 0 and one of language 2. The lengths are passed because the literals contain zero
    // bytes, at which a plain C string would end.
    expected += std::string("\xFD\xFF\x03\x00", 4);
    expected += std::string("\x01Hi\0short\0", 10);
    // The literal is split because the C of Class is a hex digit and would otherwise be taken into
    // the escape before it. The same goes for the B of Bonjour.
    expected += std::string("\x01" "Class of 2004\0year\0", 20);
    // Language byte 3 is set language 2. It has no descriptions of its own, so EncodeMultilingual
    // writes language 0's number 1, the text short that was set above.
    expected += std::string("\x03" "Bonjour\0short\0", 15);
    EXPECT_EQ(Stored({kSTR, mGroup, sample::kMultilingualSet}), expected);

    // A new object with the same key has none of the edits in memory, so what it returns comes
    // from the store.
    cKJAutoRefCount<cIQVStringSet> again = Set(kSTR, sample::kMultilingualSet);
    EXPECT_STREQ(again->GetString(1, 0).ToChar(), "Hi");
    EXPECT_STREQ(again->GetString(2, 0).ToChar(), "Class of 2004");
    EXPECT_STREQ(again->GetString(1, 2).ToChar(), "Bonjour");
    cKJString text;
    EXPECT_TRUE(again->GetName(text));
    EXPECT_STREQ(text.ToChar(), "Greetings");

    // A set with no segment to take it reports the failure.
    cKJAutoRefCount<cIQVStringSet> nowhere = Set(kSTR, 5, 0x7F0000AA);
    nowhere->SetString(cKJString("x"), 1, 0);
    EXPECT_FALSE(nowhere->CanBeSaved());
    EXPECT_EQ(nowhere->Save(), -94);
}

TEST_F(ObjectFiles, SortIsStableByUnsignedBytes) {
    cKJAutoRefCount<cIQVStringSet> set = Set(kSTR, 0x300);
    // The accented letter starts with byte 0xC3. Compared as a signed char it would be negative
    // and sort before the capital A; as an unsigned byte it comes last.
    const char* texts[] = {"b", "\xC3\xA9", "a", "ab", "b", "A", "a"};
    for (uint32_t i = 0; i < 7; ++i) {
        set->SetString(cKJString(texts[i]), i + 1, 0);
    }
    set->SortStringIndexArray();
    // Entry 0 maps to itself because strings are numbered from 1. After it come A (6), a (3 and
    // 7), ab (4), b (1 and 5) and the accented letter (2). Equal texts keep the order of their
    // numbers.
    const std::vector<uint32_t> expected = {0, 6, 3, 7, 4, 1, 5, 2};
    for (uint32_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(set->GetSortedIndex(i), expected[i]) << i;
    }
    EXPECT_EQ(set->GetSortedIndex(20), 20u);
    EXPECT_EQ(set->GetSortedIndex(3), 3u);
}

TEST_F(ObjectFiles, FactoryWritesNameFieldAndMinus3) {
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    ASSERT_TRUE(VXCOM()->GetClassObject(cQVResourceFactoryStringSet::kCLSID, cIVXPersistResourceFactory::kIID,
                                        factory.AsPPVoidParam()));
    cKJAutoRefCount<cIQVStringSet> set;
    ASSERT_TRUE(factory->CreateInstance(kCTSS, cIQVStringSet::kIID, set.AsPPVoidParam(), 0, nullptr));
    EXPECT_EQ(set->AsIVXPersistResource()->GetKey().type, kCTSS);
    set->SetName(cKJString(std::string(70, 'q').c_str()));
    set->SetString(cKJString("s"), 1, 0);
    cKJAutoRefCount<cQVPersistDBRecord> record(new cQVPersistDBRecord(true));
    ASSERT_TRUE(factory->Write(set->AsIVXPersistResource(), record));
    const std::string bytes(reinterpret_cast<const char*>(record->GetDataStart()), record->GetCurrentSize());
    // The name of 70 letters is cut to the 64 bytes of its field. Then follow the code -3, the
    // count 1, language byte 1 for language 0, the string s with its zero, and the lone zero of an
    // empty description.
    EXPECT_EQ(bytes, std::string(64, 'q') + std::string("\xFD\xFF\x01\x00\x01s\0\0", 8));
    // Read refuses even the record that this factory has just written.
    EXPECT_FALSE(factory->Read(set->AsIVXPersistResource(), record));
}

TEST_F(ObjectFiles, LocalizedStringsComeFromTheStringFactory) {
    cKJAutoRefCount<cIQVStringSet> set = Set(kSTR, 8);
    for (uint32_t i = 1; i <= 43; ++i) {
        set->SetString(cKJString(("string " + std::to_string(i)).c_str()), i, 0);
    }
    // Replaces the text the loop gave to number 43. The set is saved with the bullets in it; they
    // become zero-width spaces when cQVString loads the text.
    set->SetString(cKJString("\xE2\x80\xA2 one \xE2\x80\xA2 two"), 43, 0);
    ASSERT_EQ(set->Save(), 0);

    cQVString text(8, 43, mGroup);
    // The instance joins the set id in the upper half with the string number in the lower: 8 and
    // 43 (0x2B) give 0x0008002B. Number -1 keeps its low 16 bits, 0xFFFF, for which the set has no
    // string.
    EXPECT_EQ(text.GetKey().instance, 0x0008002Bu);
    EXPECT_EQ(text.GetKey().type, 0x2026960Bu);
    EXPECT_TRUE(text.WasFound());
    EXPECT_STREQ(text.ToChar(), "\xE2\x80\x8B one \xE2\x80\x8B two");
    // A bullet and a zero-width space are both three bytes in UTF-8, so the length does not
    // change.
    EXPECT_EQ(text.Strlen(), std::strlen("\xE2\x80\xA2 one \xE2\x80\xA2 two"));
    cQVString low(8, -1, mGroup);
    EXPECT_EQ(low.GetKey().instance, 0x0008FFFFu);
    EXPECT_FALSE(low.WasFound());
    EXPECT_STREQ(low.ToChar(), "");

    // Once the set is gone a new load fails and says so.
    EXPECT_TRUE(mSystem->PurgeResource({kSTR, mGroup, 8, 0}));
    EXPECT_FALSE(text.Load());
    EXPECT_FALSE(text.WasFound());
    EXPECT_STREQ(text.ToChar(), "");
}

// Catalog items and animation tables.

TEST_F(ObjectFiles, CatalogFromBothForms) {
    cKJAutoRefCount<cIQVCatalogResource> item(static_cast<cIQVCatalogResource*>(new cQVCatalogResource()));
    cKJString text;
    ASSERT_EQ(item->Load(mFile, sample::kLampId, false), 0);
    item->GetName(text);
    EXPECT_STREQ(text.ToChar(), "Desk Lamp");
    item->GetDescription(text);
    EXPECT_STREQ(text.ToChar(), "A lamp for the desk.");
    item->GetSecondaryName(text);
    EXPECT_STREQ(text.ToChar(), "Lamp");
    // A failed load empties the item, so the texts of the lamp loaded before are not left behind.
    EXPECT_EQ(item->Load(mFile, 0x99, false), -1);
    item->GetName(text);
    EXPECT_STREQ(text.ToChar(), "");

    ASSERT_EQ(item->Load(mFile, sample::kLamp1Id, false), 0);
    item->GetName(text);
    EXPECT_STREQ(text.ToChar(), "Old Lamp");
    item->GetDescription(text);
    EXPECT_STREQ(text.ToChar(), "An old lamp.");
    cIVXString* held = nullptr;
    ASSERT_TRUE(item->GetSecondaryName(&held));
    // This record has no secondary name, which gives an empty string and still counts as success.
    EXPECT_STREQ(held->ToChar(), "");
    // The pointer form hands out a reference that the caller has to release.
    held->Release();
    // The cast picks the overload that takes a pointer to a pointer, and a null one is answered
    // with false.
    EXPECT_FALSE(item->GetName(static_cast<cIVXString**>(nullptr)));

    // Saving writes the string set and then drops the older record.
    ASSERT_EQ(item->Save(mFile, sample::kLamp1Id), 0);
    EXPECT_EQ(Stored({kCATS, mGroup, sample::kLamp1Id}), "<none>");
    cKJAutoRefCount<cIQVStringSet> set = Set(kCTSS, sample::kLamp1Id);
    EXPECT_STREQ(set->GetString(1, 0).ToChar(), "Old Lamp");
    EXPECT_STREQ(set->GetString(2, 0).ToChar(), "An old lamp.");
    // The third string is there although it is empty: name, description and secondary name keep
    // their fixed numbers 1, 2 and 3.
    EXPECT_EQ(set->Count(0), 3u);
}

TEST_F(ObjectFiles, FailedCatalogSaveKeepsTheOlderRecord) {
    cKJAutoRefCount<cIQVCatalogResource> item(static_cast<cIQVCatalogResource*>(new cQVCatalogResource()));
    ASSERT_EQ(item->Load(mFile, sample::kLamp1Id, false), 0);
    // Turned on after the load, so that the save is the step that fails.
    mSystem->mReadOnly = true;
    EXPECT_FALSE(mFile->Writable());
    EXPECT_NE(item->Save(mFile, sample::kLamp1Id), 0);
    // The older record may go only after the string set has been stored. If it were dropped first,
    // a refused write would lose the texts altogether.
    EXPECT_NE(Stored({kCATS, mGroup, sample::kLamp1Id}), "<none>");
    EXPECT_EQ(Stored({kCTSS, mGroup, sample::kLamp1Id}), "<none>");
    EXPECT_EQ(mFile->Remove(nullptr), -96);
}

TEST_F(ObjectFiles, AnimationTables) {
    // The table's names are the STR# set of its id.
    cKJAutoRefCount<cIQVStringSet> set = Set(kSTR, 0x40);
    set->SetString(cKJString("Walk"), 1, 0);
    set->SetString(cKJString("\xC3\x89" "COLE Run"), 2, 0);
    ASSERT_EQ(set->Save(), 0);

    cKJAutoRefCount<cIQVAnimTable> table;
    ASSERT_TRUE(mSystem->GetAnimTable({cQVAnimTable::kType, mGroup, 0x40, 0}, cIQVAnimTable::kIID,
                                      table.AsPPVoidParam()));
    EXPECT_EQ(table->CountEntries(), 2);
    // Table entries count from 0, while the strings of the set behind them count from 1.
    EXPECT_STREQ(table->GetEntry(0).ToChar(), "Walk");
    EXPECT_EQ(table->GetGroupId(), mGroup);
    EXPECT_EQ(table->GetId(), 0x40);
    EXPECT_EQ(table->AsIVXPersistResource()->GetKey(), cVXPersistResourceKey(cQVAnimTable::kType, mGroup, 0x40, 0));
    table->MakeLower();
    EXPECT_TRUE(table->IsLower());
    // Only ASCII letters change.
    EXPECT_STREQ(table->GetEntry(1).ToChar(), "\xC3\x89" "cole run");
    cKJAutoRefCount<cIQVAnimTable> clone;
    ASSERT_TRUE(table->Clone(clone.AsPPTypeParam()));
    // The clone takes over the lowered names, not those in the stored set.
    EXPECT_STREQ(clone->GetEntry(0).ToChar(), "walk");

    // Asked again, the cached table comes back as it is.
    cKJAutoRefCount<cIQVAnimTable> cached;
    ASSERT_TRUE(mSystem->GetAnimTable({cQVAnimTable::kType, mGroup, 0x40, 0}, cIQVAnimTable::kIID,
                                      cached.AsPPVoidParam()));
    // Both requests return the same object, so a change such as MakeLower is seen by everyone who
    // holds the table.
    EXPECT_EQ(cached.operator cIQVAnimTable*(), table.operator cIQVAnimTable*());

    cKJAutoRefCount<cIQVAnimTable> empty(static_cast<cIQVAnimTable*>(new cQVAnimTable()));
    // A missing name set in a known group loads as a table with no entries. An unknown group is an
    // error.
    EXPECT_EQ(empty->Load(mGroup, 0x41), 0);
    EXPECT_EQ(empty->CountEntries(), 0);
    EXPECT_EQ(empty->Load(0x7F0000AAu, 1), -98);
}

// Operations.

TEST_F(ObjectFiles, RecordOperationsAnswerTheirCodes) {
    // A marker that a failing call must leave alone; comparing it with this afterwards shows that
    // nothing was written to the output.
    void* untouched = this;
    int32_t code = 1;
    // The codes tell the causes apart: -97 for a missing object file or output pointer, -98 for a
    // record that does not exist, and -92 for a record that lacks the interface asked for.
    EXPECT_FALSE(mSystem->GetRecord(nullptr, kOBJD, sample::kLampId, cIQVPersistDBRecord::kIID, &untouched, &code));
    EXPECT_EQ(code, -97);
    EXPECT_EQ(untouched, this);
    EXPECT_FALSE(mSystem->GetRecord(mFile, kOBJD, sample::kLampId, cIQVPersistDBRecord::kIID, nullptr, &code));
    EXPECT_EQ(code, -97);
    EXPECT_FALSE(mSystem->GetRecord(mFile, kOBJD, 0x77, cIQVPersistDBRecord::kIID, &untouched, &code));
    EXPECT_EQ(code, -98);
    EXPECT_FALSE(mSystem->GetRecord(mFile, kOBJD, sample::kLampId, 0x12345678, &untouched, &code));
    EXPECT_EQ(code, -92);
    EXPECT_EQ(untouched, this);
    cKJAutoRefCount<cIQVPersistDBRecord> record;
    EXPECT_TRUE(mSystem->GetRecord(mFile, kOBJD, sample::kLampId, cIQVPersistDBRecord::kIID,
                                   record.AsPPVoidParam(), &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(record->GetCurrentSize(), 4u);
    // The code pointer is optional, and a null one does not make the call fail.
    EXPECT_TRUE(mSystem->GetRecord(mFile, kOBJD, sample::kLampId, cIQVPersistDBRecord::kIID,
                                   record.AsPPVoidParam(), nullptr));

    // Resources by object file: read, unreadable (no factory for the type), missing, no object file.
    cKJAutoRefCount<cIQVPersistResKeyList> list;
    EXPECT_EQ(mSystem->GetResource(sample::kKeyListType, mFile, 1, cIQVPersistResKeyList::kIID,
                                   list.AsPPVoidParam()),
              0);
    EXPECT_EQ(mSystem->GetResource(kCATS, mFile, sample::kLamp1Id, cIVXPersistResource::kIID, &untouched), -1);
    EXPECT_EQ(mSystem->GetResource(kOBJD, mFile, 0x77, cIVXPersistResource::kIID, &untouched), -98);
    EXPECT_EQ(mSystem->GetResource(kOBJD, nullptr, 1, cIVXPersistResource::kIID, &untouched), -97);
    EXPECT_EQ(untouched, this);
}

TEST_F(ObjectFiles, SerialisableObjectsThroughObjectFiles) {
    RecordingProfiler profiler;
    mSystem->AddProfiler(&profiler);
    cKJAutoRefCount<cSerialResource> object(new cSerialResource());
    object->mValue = 0x01020304;
    ASSERT_EQ(mSystem->WriteResource(*object, mFile, 0x50), 0);
    // No name is given, so the header is 64 zeros. The value follows with its low byte first.
    EXPECT_EQ(Stored({cSerialResource::kCLSID, mGroup, 0x50}), std::string(64, '\0') + "\x04\x03\x02\x01");

    cKJAutoRefCount<cSerialResource> back(new cSerialResource());
    // The write above has raised events of its own; clearing them leaves just those of the read to
    // compare.
    profiler.mEvents.clear();
    ASSERT_EQ(mSystem->ReadResource(*back, mFile, 0x50, 7), 0);
    EXPECT_EQ(back->mValue, 0x01020304u);
    const cVXPersistResourceKey key(cSerialResource::kCLSID, mGroup, 0x50, 0);
    std::vector<uint32_t> kinds;
    for (const auto& [kind, heard] : profiler.mEvents) {
        kinds.push_back(kind);
        EXPECT_EQ(heard, key);
    }
    // The order matters as well as the kinds: the pair 4 and 5 is complete before 2 and 3 are
    // heard, and each event carries the key being read.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{4, 5, 2, 3}));
    EXPECT_EQ(mSystem->ReadResource(*back, mFile, 0x51, 0), -98);
    EXPECT_EQ(mSystem->ReadResource(*back, nullptr, 0x50, 0), -97);

    // A record too short for the object: its read fails.
    ASSERT_TRUE(WriteRecord(GameSegment(), {cSerialResource::kCLSID, mGroup, 0x52}, std::string(64, '\0') + "ab"));
    EXPECT_EQ(mSystem->ReadResource(*back, mFile, 0x52, 0), -91);
    // The profiler is a local variable, so the system has to let go of it before the test returns.
    mSystem->RemoveProfiler(&profiler);
}

TEST_F(ObjectFiles, CommitKeepsTheEarlierRecordOnFailure) {
    cKJAutoRefCount<cIQVPersistDBRecord> record = NewRecord("new");
    EXPECT_FALSE(mSystem->CommitRecord(nullptr, record, kOBJD, 1, nullptr));
    EXPECT_FALSE(mSystem->CommitRecord(mFile, nullptr, kOBJD, 1, nullptr));
    const cKJString name("Lamp");
    // The id already belongs to the sample's lamp, so this commit replaces a record and does not
    // add one.
    ASSERT_TRUE(mSystem->CommitRecord(mFile, record, kOBJD, sample::kLampId, &name));
    EXPECT_EQ(Stored({kOBJD, mGroup, sample::kLampId}), std::string("Lamp") + std::string(60, '\0') + "new");
    // A group without a writable segment: false, and nothing of the group is touched.
    cKJAutoRefCount<cQVObjectFileRef> nowhere(new cQVObjectFileRef());
    // Flag 2 opens a file that does not exist. That gives a valid object file with no segment
    // behind it, which is the case needed here.
    EXPECT_EQ(nowhere->Open(cKJString((UserData() + "Downloads/None.package").c_str()), 2), 0);
    EXPECT_FALSE(mSystem->CommitRecord(nowhere, record, kOBJD, sample::kLampId, &name));
    EXPECT_EQ(Stored({kOBJD, mGroup, sample::kLampId}), std::string("Lamp") + std::string(60, '\0') + "new");
    // A write that cannot be made leaves the earlier record in place.
    mSystem->mReadOnly = true;
    cKJAutoRefCount<cIQVPersistDBRecord> other = NewRecord("other");
    EXPECT_FALSE(mSystem->CommitRecord(mFile, other, kOBJD, sample::kLampId, &name));
    // WriteResource meets the same refusal and reports it as -1.
    EXPECT_EQ(mSystem->WriteResource(*cKJAutoRefCount<cSerialResource>(new cSerialResource()), mFile, 0x60), -1);
    EXPECT_EQ(Stored({kOBJD, mGroup, sample::kLampId}), std::string("Lamp") + std::string(60, '\0') + "new");
}

TEST_F(ObjectFiles, PurgeCopyAndKeyLists) {
    // Key lists of the three stored forms.
    const std::vector<std::vector<cVXPersistResourceKey>> expected = {
        {{kOBJD, mGroup, sample::kLampId, 7}},
        {{kOBJD, mGroup, sample::kChairId, 0}},
        {{kOBJD, mGroup, sample::kLampId, 0}, {kOBJD, mGroup, sample::kLamp1Id, 0}},
    };
    for (uint32_t instance = 1; instance <= 3; ++instance) {
        cKJAutoRefCount<cIQVPersistResKeyList> list;
        ASSERT_TRUE(mSystem->GetResource({sample::kKeyListType, mGroup, instance, 0}, cIQVPersistResKeyList::kIID,
                                         list.AsPPVoidParam(), 0, nullptr))
            << instance;
        // Instances run from 1 to 3 and the rows from 0, hence the subtraction. Only the first
        // list has a key whose fourth number is not zero.
        EXPECT_EQ(std::vector<cVXPersistResourceKey>(list->Data().begin(), list->Data().end()), expected[instance - 1]);
    }

    // Purging: the record goes, and so does the cached resource; a key no segment holds answers true.
    const cVXPersistResourceKey listKey(sample::kKeyListType, mGroup, 1, 0);
    // The loop above loaded this list, and it is still registered although the local reference is
    // gone. That makes it possible to see the purge remove it.
    EXPECT_TRUE(mSystem->HasRegisteredResource(listKey));
    EXPECT_TRUE(mSystem->PurgeResource(listKey));
    EXPECT_FALSE(mSystem->HasRegisteredResource(listKey));
    EXPECT_FALSE(mSystem->TestForKey(listKey));
    EXPECT_TRUE(mSystem->PurgeResource(listKey));

    // Copies: from an empty source nothing happens; otherwise the filtered, translated keys.
    vx::testing::TempDir dir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> empty = OpenPackage(dir.Path() + "/empty.package");
    cKJAutoRefCount<cVXDBSegmentPackedFile> target = OpenPackage(dir.Path() + "/target.package");
    EXPECT_FALSE(mSystem->CopyRecords(*target, *empty, nullptr, nullptr));
    cKJAutoRefCount<cQVPersistGroupIDTranslation> translation(new cQVPersistGroupIDTranslation());
    // The filter below names the group before translation and still lets keys through, so it is
    // applied to the source key; the copies then land in the new group.
    translation->AddGroupTranslation(mGroup, 0x7F0000BB);
    cKJAutoRefCount<cQVPersistResourceKeyFilterByGroupAndType> filter(
        new cQVPersistResourceKeyFilterByGroupAndType(kOBJD, mGroup));
    ASSERT_TRUE(mSystem->CopyRecords(*target, *GameSegment(), translation, filter));
    cVXPersistResourceKeyList copied;
    target->GetResourceKeyList(&copied, nullptr);
    // These are the three OBJD records of the sample. The other types in the segment do not pass
    // the filter.
    EXPECT_EQ(copied.size(), 3u);
    // The header and the data are copied unchanged; the group in the key is what differs.
    EXPECT_EQ(ReadRecord(target, {kOBJD, 0x7F0000BB, sample::kChairId}), std::string("Chair") + std::string(59, '\0') + "\x07");
    empty->Close();
    target->Close();
}

TEST_F(ObjectFiles, DirectorMakesEachClass) {
    struct tRow {
        uint32_t clsid;
        uint32_t iid;
    };
    // Some class ids appear more than once, as one class has to answer for several interfaces.
    const tRow rows[] = {
        {0xDB4CB0F9, cIQVStringSet::kIID},          {0xDB4CB0F9, 0xFB4CBAAB},
        {0xDB4CB1E8, cIVXPersistResourceFactory::kIID}, {0xDB5CB1AB, cIQVPersistResourceFactory::kIID},
        {0xED45F777, cIQVPersistResourceFactory::kIID}, {0x5B561442, cIQVAnimTable::kIID},
        {0x5B561442, cIVXPersistResource::kIID},    {0xFB7E1E6C, cIQVCatalogResource::kIID},
        {0x0B54E37D, cIQVObjectFileRef::kIID},      {0xAC506764, cIQVPersistResKeyList::kIID},
        {0xAC506764, cIVXSerializable::kIID},       {0xEDBF32A7, cIQVPersistGroupIDTranslation::kIID},
        {0xEDBF32A7, cIQVPersistKeyTranslation::kIID},
    };
    for (const tRow& row : rows) {
        cKJAutoRefCount<cIVXUnknown> object;
        // Prints the class id in hexadecimal on failure, so the row can be found in the table.
        EXPECT_TRUE(VXCOM()->GetClassObject(row.clsid, row.iid, object.AsPPVoidParam())) << std::hex << row.clsid;
    }
    cKJAutoRefCount<cIVXUnknown> none;
    // The class id is one that succeeds in the table, so the refusal is due to the unknown
    // interface.
    EXPECT_FALSE(VXCOM()->GetClassObject(0x0B54E37D, 0x12345678, none.AsPPVoidParam()));
}

} // namespace
