/*
 * Tests a persistence system that scans a sample installation for packages and folders, maps group
 * ids to those segments and remembers the groups in "Groups.cache". The fixture starts the
 * framework, makes a home on disk and an application, and then creates systems; a further system
 * in the same test plays the next run of the program, as it shares the files but none of the first
 * one's segments. A test usually builds the group map for some scan classes and then looks up,
 * writes, names, copies, commits or deletes through it. The subclass of the system records which
 * segments had their keys read and lets a test break or interrupt a step.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "family/common/QVAppCommon.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVKeyXlate.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistDBSegments.h"
#include "family/persist/QVPersistRecordFormats.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/QVResourceFactoryForIVXSerializable.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "files/KJHash.h"
#include "testing/VXChildProcess.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestFiles.h"

namespace {

using namespace nQVPersistTest;
namespace fs = std::filesystem;
namespace formats = nQVPersistRecordFormats;

constexpr uint32_t kSAMP = nQVSampleGame::kSampleType;
constexpr uint32_t kSTR = nQVSampleGame::kStringTableType;
constexpr uint32_t kLocal = cQVPersistSystem::kLocalGroup;

// A persistence system that counts the key listings of its group bookkeeping, can pretend a fuller disk,
// can make the writes of "Groups.cache" fail and can run a step of its own between them.
class TestSystem : public cQVPersistSystem {
public:
    // A path lands in mListed when the keys of its segment are read for the group map. The cache
    // tests rest on this: a segment whose groups came from "Groups.cache" leaves no path here.
    uint32_t ListSegmentKeys(cIVXPersistDBSegment& segment, cVXPersistResourceKeyList* keys,
                             cIVXPersistResourceKeyFilter* filter) override {
        cKJString path;
        segment.GetPath(path);
        mListed.emplace_back(path.ToChar());
        return cQVPersistSystem::ListSegmentKeys(segment, keys, filter);
    }
    uint64_t GetFreeDiskSpace(const cIVXString& path) override {
        // Zero means that the real disk is asked, so a disk with no space at all cannot be
        // pretended.
        return mFreeSpace != 0 ? mFreeSpace : cQVPersistSystem::GetFreeDiskSpace(path);
    }
    bool WriteGroupsCacheRecord(cIVXPersistDBSegment& file, const cVXPersistResourceKey& key,
                                const std::vector<uint8_t>& bytes) override {
        // Both the extra step and the failure are tied to the detail record; a write under another
        // key goes straight through. The step runs before the failure is decided and may block,
        // which holds a save open halfway.
        if (key == formats::CacheDetailKey()) {
            if (mBetweenCacheRecords) {
                mBetweenCacheRecords();
            }
            if (mFailCacheWrites) {
                return false;
            }
        }
        return cQVPersistSystem::WriteGroupsCacheRecord(file, key, bytes);
    }
    // As a user who is not the superuser sees it: a package whose owner may not write is read-only.
    bool IsDataSegmentWritable(cIVXPersistDBSegment& segment) override {
        cKJString path;
        segment.GetPath(path);
        struct stat status {};
        // Folder segments and packages with the owner's write bit go on to the real check. The
        // mode is read from disk at every call, so a permission changed while the segment is open
        // shows at once.
        if (fs::is_regular_file(path.ToChar()) && ::stat(path.ToChar(), &status) == 0 &&
            (status.st_mode & S_IWUSR) == 0) {
            return false;
        }
        return cQVPersistSystem::IsDataSegmentWritable(segment);
    }
    std::vector<std::string> mListed;
    uint64_t mFreeSpace = 0;
    bool mFailCacheWrites = false;
    std::function<void()> mBetweenCacheRecords;
};

// A package whose commit fails.
class FailingCommitPackage : public cQVPersistPackageSegment {
public:
    // Placed behind a real package in a list, it makes the commit of the whole list fail at a
    // point where the package before it has already been committed.
    bool CommitChanges() override { return false; }
};

// Writes a new record through CreateNewRecord, as folder segments take new keys.
bool NewRecord(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key, const std::string& bytes) {
    cIVXPersistDBRecord* record = nullptr;
    if (!segment->CreateNewRecord(key, &record) || record == nullptr) {
        return false;
    }
    const bool written = record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // A record that could not be filled is aborted instead of closed, and the comma expression
    // turns that into false. Both paths then release the caller's reference.
    const bool closed = written ? segment->CloseRecord(record) : (segment->AbortRecord(record), false);
    record->Release();
    return closed;
}

class PersistGroups : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        // A local static is initialised once per process, so the director joins the process-wide
        // chain a single time however many tests run this set-up.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector()), true);
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        // Made last, once the framework, the home and the application whose folders it scans are
        // in place.
        mSystem = NewSystem();
    }
    void TearDown() override {
        // The systems are shut down and let go while the application and COM are still up. The
        // service caches are reset before COM ends, so the next test does not start with services
        // from this one.
        for (auto& system : mSystems) {
            system->Shutdown();
        }
        mSystems.clear();
        mSystem = nullptr;
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }
    // The fixture keeps the reference and hands out a plain pointer, which stays good until
    // TearDown. Earlier systems remain alive beside the new one, with their own segments open on
    // the same files.
    TestSystem* NewSystem() {
        cKJAutoRefCount<TestSystem> system(new TestSystem());
        EXPECT_TRUE(system->Init());
        mSystems.push_back(system);
        return system;
    }
    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    // The folders of the layout end with their separator, so file names are appended directly.
    std::string UserData() const { return Layout().userDataDir; }
    std::string Res() const { return Layout().resDir; }
    std::string CachePath() const { return UserData() + "Groups.cache"; }

    // The manager's segments, front first, as paths relative to the home.
    std::vector<std::string> SearchOrder(cQVPersistSystem* system) {
        std::vector<std::string> paths;
        for (uint32_t i = 0; i < system->GetSegmentCount(); ++i) {
            cKJString path;
            system->GetSegmentByIndex(i)->GetPath(path);
            paths.push_back(Relative(path.ToChar()));
        }
        return paths;
    }
    std::string Relative(const std::string& path) const {
        const std::string& home = mHome->Home();
        // The home carries no closing separator, hence the extra character skipped: with a home of
        // "/tmp/h", "/tmp/h/Game/x" becomes "Game/x". A path outside the home is returned whole.
        return path.compare(0, home.size(), home) == 0 ? path.substr(home.size() + 1) : path;
    }
    // The comparison is exact, letter case and closing separator included. A folder segment has to
    // be asked for as it names itself, such as "Materials/Objects/"; null means that no segment
    // has the path.
    cIVXPersistDBSegment* SegmentAt(cQVPersistSystem* system, const std::string& path) {
        for (uint32_t i = 0; i < system->GetSegmentCount(); ++i) {
            cKJString own;
            system->GetSegmentByIndex(i)->GetPath(own);
            if (path == own.ToChar()) {
                return system->GetSegmentByIndex(i);
            }
        }
        return nullptr;
    }
    // A folder of loose files that knows the sample type from the file it already holds.
    cKJAutoRefCount<cIVXPersistDBSegment> CreateFolder(const std::string& folder, const char* name) {
        // The folder and its file have to exist before Create opens them, since the segment learns
        // the type from the file. ".files" is the ending that Create itself gives to a folder
        // segment.
        fs::create_directories(folder + name + ".files");
        vx::testing::WriteFileText(folder + name + ".files/000000FF.SAMP", "a sample file");
        return Create(folder, name, cIQVPersistSystem::kSegmentTypeFolder);
    }
    // The segment is registered with mSystem, even in tests that have made further systems. A
    // refusal is reported here and gives back a null segment.
    cKJAutoRefCount<cIVXPersistDBSegment> Create(const std::string& folder, const char* name, int32_t type) {
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        EXPECT_TRUE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                                   folder.c_str(), name, type, true))
            << name;
        return segment;
    }
    uint32_t Group(const char* name) { return mSystem->GetGroupId(name); }
    // What lies beside "Groups.cache" in the user data folder under a name that starts with its own.
    std::set<std::string> CacheLeftovers() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(UserData())) {
            const std::string name = entry.path().filename().string();
            // Testing for the name at position 0 finds names that merely begin with it, and the
            // cache itself is left out. An empty set therefore means that no save has left
            // anything behind.
            if (name.rfind("Groups.cache", 0) == 0 && name != "Groups.cache") {
                names.insert(name);
            }
        }
        return names;
    }

    // Members are destroyed in reverse order, so the systems go before the application, the
    // application before the home it was laid out in, and the framework last.
    ListFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    std::vector<cKJAutoRefCount<TestSystem>> mSystems;
    // The first system of the test, owned by mSystems.
    TestSystem* mSystem = nullptr;
};

// The segments of a 0xFFFF build of the sample installation, by scan class, in scan order.
const std::vector<std::vector<std::string>> kSampleSegments = {
    {"Game/QVData/Res/Objects/Objects.package", "Game/QVData/Res/Objects/Damaged.package",
     "Game/QVData/Res/Catalog/Catalog.package", "Game/QVData/Res/Catalog/Bins/Catalog_Bins.package",
     "Game/QVData/Res/Catalog/Skins/Catalog_Skins.package",
     "Game/QVData/Res/Locale/English/Bins/Locale_Bins.package",
     "Game/QVData/Res/Locale/English/Skins/Locale_Skins.package",
     "Game/QVData/Res/LotTemplates/LotTemplates.package", "Game/QVData/Res/GlobalLots/GlobalLots.package"},
    {"Game/QVData/Res/Materials/Materials.package", "Game/QVData/Res/Materials/Objects/",
     "Game/QVData/Res/Kivos3D/Kivos3D.package", "Game/QVData/Res/Locale/English/Kivos3D/Locale_Kivos3D.package"},
    {"Documents/VE Rovev/The Kivos 2/Downloads/Custom.package", "Documents/VE Rovev/The Kivos 2/Thumbnails/"},
    {"Game/QVData/Res/Text/Text.package", "Game/QVData/Res/Text/Game.string.package",
     "Game/QVData/Res/UI/UI.package", "Game/QVData/Res/UI/Panels.files/"},
};

TEST_F(PersistGroups, SampleBuildMakesTheSegmentsInSearchOrder) {
    const std::string damaged = Res() + "Objects/Damaged.package";
    const std::string damagedBytes = vx::testing::ReadFileText(damaged);
    // Each hex digit of the mask picks one scan class: 0x000F the first row of kSampleSegments,
    // 0x00F0 the second, 0x0F00 the third and 0xF000 the fourth.
    ASSERT_TRUE(mSystem->BuildGroupMap(0xFFFF));
    const std::vector<std::string> order = SearchOrder(mSystem);

    // Every segment once; the classes scanned later are searched first, as is each later directory.
    std::vector<std::string> expected;
    for (const auto& scanClass : kSampleSegments) {
        expected.insert(expected.end(), scanClass.begin(), scanClass.end());
    }
    // Membership is compared apart from order. Multisets are used because a plain set would hide a
    // segment that was registered twice.
    EXPECT_EQ(std::multiset<std::string>(order.begin(), order.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
    auto position = [&order](const std::string& path) {
        return std::find(order.begin(), order.end(), path) - order.begin();
    };
    // Comparing neighbouring classes is enough: if the fourth comes before the third and the third
    // before the second, the fourth is before the second as well.
    for (size_t later = 1; later < kSampleSegments.size(); ++later) {
        for (const std::string& front : kSampleSegments[later]) {
            for (const std::string& back : kSampleSegments[later - 1]) {
                EXPECT_LT(position(front), position(back)) << front << " before " << back;
            }
        }
    }
    EXPECT_LT(position("Game/QVData/Res/Locale/English/Skins/Locale_Skins.package"),
              position("Game/QVData/Res/Catalog/Skins/Catalog_Skins.package"));
    // Ids count from 5000 in registration order.
    const auto registered = mSystem->GetRegisteredSegments();
    ASSERT_EQ(registered.size(), expected.size());
    for (size_t i = 0; i < registered.size(); ++i) {
        EXPECT_EQ(registered[i]->GetSegmentID(), 5000 + i);
    }

    // The damaged package joins no group and stays as it was; "Sound/" and the folder link are not
    // scanned.
    EXPECT_FALSE(mSystem->DoesDataSegmentContainGroup(*SegmentAt(mSystem, damaged), Group("Damaged")));
    cIQVPersistSystem::tSegmentList damagedGroup;
    mSystem->GetGroupSegmentList(Group("Damaged"), damagedGroup);
    EXPECT_TRUE(damagedGroup.empty());
    EXPECT_EQ(vx::testing::ReadFileText(damaged), damagedBytes);
    for (const std::string& path : order) {
        EXPECT_EQ(path.find("Sound"), std::string::npos) << path;
        EXPECT_EQ(path.find("Loop"), std::string::npos) << path;
    }

    // A second build reuses every segment and creates none.
    const uint32_t packages = cQVPersistPackageSegment::LiveCount();
    const uint32_t folders = cQVPersistFolderSegment::LiveCount();
    ASSERT_TRUE(mSystem->BuildGroupMap(0xFFFF));
    EXPECT_EQ(cQVPersistPackageSegment::LiveCount(), packages);
    EXPECT_EQ(cQVPersistFolderSegment::LiveCount(), folders);
    const auto again = mSystem->GetRegisteredSegments();
    // Compared as sets, because what matters is that the same objects are reused and not the order
    // in which the second build lists them.
    EXPECT_EQ(std::set<cIVXPersistDBSegment*>(again.begin(), again.end()),
              std::set<cIVXPersistDBSegment*>(registered.begin(), registered.end()));
    EXPECT_EQ(mSystem->GetSegmentCount(), expected.size());
}

TEST_F(PersistGroups, ScanClassesRecurseStopsAndEmptyBuild) {
    // Sound only with its own class; a stop folder keeps the user's downloads out.
    mSystem->AddBuildGroupMapRecurseStopDir(cIQVPersistSystem::kDirType2, "DOWNLOADS");
    mSystem->AddBuildGroupMapRecurseStopDir(cIQVPersistSystem::kDirType2, nullptr);
    // 0x0F00 is the class of the user's folders and 0xF0000 the one for sound, which 0xFFFF does
    // not include.
    ASSERT_TRUE(mSystem->BuildGroupMap(0x000F0F00));
    std::set<std::string> order;
    for (const std::string& path : SearchOrder(mSystem)) {
        order.insert(path);
    }
    EXPECT_EQ(order, (std::set<std::string>{"Documents/VE Rovev/The Kivos 2/Thumbnails/",
                                            "Game/QVData/Res/Sound/Sound.package",
                                            "Game/QVData/Res/Locale/English/Sound/Locale_Sound.package"}));

    // An empty build scans nothing, keeps what it had and still writes the cache.
    fs::remove(CachePath());
    ASSERT_TRUE(mSystem->BuildGroupMap(0));
    EXPECT_EQ(mSystem->GetSegmentCount(), 3u);
    EXPECT_EQ(mSystem->GetRegisteredSegments().size(), 3u);
    EXPECT_TRUE(fs::exists(CachePath()));
}

// Reads a record of "Groups.cache".
std::vector<uint8_t> CacheRecord(const std::string& path, const cVXPersistResourceKey& key) {
    auto file = OpenPackage(path);
    const std::string bytes = ReadRecord(file->AsIVXPersistDBSegment(), key);
    file->Close();
    file->Shutdown();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Replaces the main record alone. A detail record already in the file stays beside it, which is
// why one test deletes that record itself.
void WriteCacheFile(const std::string& path, const std::vector<uint8_t>& main) {
    auto file = OpenPackage(path);
    EXPECT_TRUE(WriteRecord(file->AsIVXPersistDBSegment(), formats::CacheKey(), std::string(main.begin(), main.end())));
    file->Close();
    file->Shutdown();
}

TEST_F(PersistGroups, GroupsCacheSparesUnchangedSegments) {
    // An empty cache: version 4 and no entries, nothing else in the record.
    ASSERT_TRUE(mSystem->BuildGroupMap(0));
    EXPECT_EQ(CacheRecord(CachePath(), formats::CacheKey()), (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(mSystem->BuildGroupMap(0xFFFF));
    const size_t segments = mSystem->GetRegisteredSegments().size();
    // The damaged package is listed every time; everything else once.
    EXPECT_EQ(mSystem->mListed.size(), segments);
    formats::tCacheEntries entries;
    const auto main = CacheRecord(CachePath(), formats::CacheKey());
    ASSERT_TRUE(formats::ParseCache(main.data(), main.size(), entries));
    // One fewer than the segments: the damaged package gets no entry, and so it is read again in
    // every later run.
    EXPECT_EQ(entries.size(), segments - 1);
    std::set<std::string> cached;
    for (const auto& [path, entry] : entries) {
        cached.insert(path);
        EXPECT_NE(entry.stamp, 0u) << path;
        EXPECT_TRUE(std::is_sorted(entry.groups.begin(), entry.groups.end())) << path;
    }
    // Entries are stored under adjusted paths, with a placeholder for the folder, lower case
    // throughout and no closing separator on folders.
    EXPECT_TRUE(cached.count("%UserDataDir%/downloads/custom.package")) << *cached.begin();
    EXPECT_TRUE(cached.count("%GameDataDir%/res/ui/panels.files"));

    // The next run lists no unchanged segment.
    TestSystem* second = NewSystem();
    ASSERT_TRUE(second->BuildGroupMap(0xFFFF));
    const std::string damaged = Res() + "Objects/Damaged.package";
    EXPECT_EQ(second->mListed, std::vector<std::string>{damaged});
    EXPECT_EQ(SearchOrder(second).size(), segments);
    // The package was not listed in this run, so its place in the group comes from the cache entry
    // alone.
    cIQVPersistSystem::tSegmentList custom;
    second->GetGroupSegmentList(Group("Custom"), custom);
    ASSERT_EQ(custom.size(), 1u);

    // A touched package is the only one listed again.
    const std::string touched = UserData() + "Downloads/Custom.package";
    // The stamp of the entry no longer matches the file's time. The third run reads the package
    // and saves the new stamp, from which the next step starts.
    SetTime(touched, PastTime());
    TestSystem* third = NewSystem();
    ASSERT_TRUE(third->BuildGroupMap(0xFFFF));
    std::set<std::string> listed(third->mListed.begin(), third->mListed.end());
    EXPECT_EQ(listed, (std::set<std::string>{damaged, touched}));

    // Within the same second a change of size or nanoseconds shows too.
    struct stat status {};
    ASSERT_EQ(::stat(touched.c_str(), &status), 0);
    timespec times[2] = {status.st_mtim, status.st_mtim};
    // The remainder keeps the value below one second, so 999999999 becomes 0 and the whole seconds
    // are untouched. Only the detail record can show such a change.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    times[0] = times[1];
    ASSERT_EQ(::utimensat(AT_FDCWD, touched.c_str(), times, 0), 0);
    TestSystem* fourth = NewSystem();
    ASSERT_TRUE(fourth->BuildGroupMap(0xFFFF));
    listed = std::set<std::string>(fourth->mListed.begin(), fourth->mListed.end());
    EXPECT_EQ(listed, (std::set<std::string>{damaged, touched}));
}

TEST_F(PersistGroups, GroupsCacheVersionsDetailAndFailedSaves) {
    // Version 3 loads nothing and is replaced by version 4, cut to what was written.
    std::vector<uint8_t> old(4096, 0xAB);
    old[0] = 3;
    old[1] = old[2] = old[3] = 0;
    WriteCacheFile(CachePath(), old);
    ASSERT_TRUE(mSystem->BuildGroupMap(0x0000F000));
    EXPECT_EQ(mSystem->mListed.size(), 4u);
    const auto main = CacheRecord(CachePath(), formats::CacheKey());
    formats::tCacheEntries entries;
    ASSERT_TRUE(formats::ParseCache(main.data(), main.size(), entries));
    ASSERT_EQ(entries.size(), 4u);
    // Writing the parsed entries out again gives the exact bytes the record should have, so the
    // comparison also catches anything left behind the last entry.
    std::vector<uint8_t> expected;
    formats::WriteCache(entries, expected);
    EXPECT_EQ(main, expected);
    const auto detail = CacheRecord(CachePath(), formats::CacheDetailKey());
    formats::tCacheEntries details;
    ASSERT_TRUE(formats::ParseCacheDetail(detail.data(), detail.size(), details));
    EXPECT_EQ(details.size(), 4u);

    // A cache without the detail record is judged by seconds alone.
    WriteCacheFile(CachePath(), main);
    {
        auto file = OpenPackage(CachePath());
        file->DeleteRecord(formats::CacheDetailKey());
        file->Close();
        file->Shutdown();
    }
    const std::string text = Res() + "Text/Text.package";
    struct stat status {};
    ASSERT_EQ(::stat(text.c_str(), &status), 0);
    timespec times[2] = {status.st_mtim, status.st_mtim};
    // Seven nanoseconds more within the same second. With the detail record this would have caused
    // a new listing; without it the main entry still matches and nothing is listed.
    times[0].tv_nsec = times[1].tv_nsec = (status.st_mtim.tv_nsec + 7) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, text.c_str(), times, 0), 0);
    TestSystem* second = NewSystem();
    ASSERT_TRUE(second->BuildGroupMap(0x0000F000));
    EXPECT_TRUE(second->mListed.empty());

    // A save with a failed write keeps the old file and leaves nothing beside it.
    const std::vector<uint8_t> before = vx::testing::ReadFileBytes(CachePath());
    TestSystem* third = NewSystem();
    third->mFailCacheWrites = true;
    ASSERT_TRUE(third->BuildGroupMap(0x0000F000));
    EXPECT_EQ(vx::testing::ReadFileBytes(CachePath()), before);
    for (const auto& entry : fs::directory_iterator(UserData())) {
        EXPECT_EQ(entry.path().filename().string().find("Groups.cache."), std::string::npos) << entry.path();
    }

    // A damaged file (a record cut inside an entry) keeps the entries read whole.
    std::vector<uint8_t> cut(main.begin(), main.end() - 3);
    WriteCacheFile(CachePath(), cut);
    TestSystem* fourth = NewSystem();
    ASSERT_TRUE(fourth->BuildGroupMap(0x0000F000));
    EXPECT_EQ(fourth->mListed.size(), 1u);
}

// A cache entry whose groups are not its package's own (one group id changed in the file, its stamp still
// the package's) is read again from the package once the package is read, as a catalog reads it: the
// records of the lost group are found, and the file holds the package's own groups for the runs after.
TEST_F(PersistGroups, ACacheEntryThatDisagreesWithItsPackageIsReadAgain) {
    const std::string folder = UserData() + "SavedKivos/";
    const std::string path = folder + "Saved.package";
    const std::string adjusted = "%UserDataDir%/savedkivos/saved.package";
    constexpr uint32_t kCharacterGroup = 0x7F00D001;
    // The package holds two groups: one unrelated to its file name and one that is its default
    // group, taken from "Saved". Each of them is lost in turn below.
    const cVXPersistResourceKey character(kSAMP, kCharacterGroup, 1);
    const cVXPersistResourceKey own(kSAMP, Group("Saved"), 2);
    fs::create_directories(folder);
    {
        auto package = OpenPackage(path);
        ASSERT_TRUE(WriteRecord(package->AsIVXPersistDBSegment(), character, "a saved character"));
        ASSERT_TRUE(WriteRecord(package->AsIVXPersistDBSegment(), own, "its own group"));
        package->Close();
        package->Shutdown();
    }
    ASSERT_TRUE(mSystem->BuildGroupMap(cIQVPersistSystem::kDirType2));
    // Reads the file anew at each call, so it shows what the latest system has saved. No entry for
    // the package gives an empty list.
    auto entryGroups = [&] {
        formats::tCacheEntries entries;
        const auto main = CacheRecord(CachePath(), formats::CacheKey());
        formats::ParseCache(main.data(), main.size(), entries);
        for (const auto& [where, entry] : entries) {
            if (where == adjusted) {
                return entry.groups;
            }
        }
        return std::vector<uint32_t>();
    };
    const std::vector<uint32_t> groups = entryGroups();
    // The cache keeps groups sorted, so the smaller id of the character comes first.
    ASSERT_EQ(groups, (std::vector<uint32_t>{kCharacterGroup, Group("Saved")}));

    struct Case {
        const char* name;
        cVXPersistResourceKey lost;
    };
    for (const Case& c : {Case{"the group of the character", character}, Case{"its default group", own}}) {
        SCOPED_TRACE(c.name);
        formats::tCacheEntries entries;
        const auto main = CacheRecord(CachePath(), formats::CacheKey());
        ASSERT_TRUE(formats::ParseCache(main.data(), main.size(), entries));
        for (auto& [where, entry] : entries) {
            if (where == adjusted) {
                // Flipping one bit turns 0x7F00D001 into 0x7F00D101. The number of groups and the
                // length of the record stay the same, and so does the stamp, so nothing in the
                // file gives the change away.
                std::replace(entry.groups.begin(), entry.groups.end(), c.lost.group, c.lost.group ^ 0x100u);
            }
        }
        std::vector<uint8_t> changed;
        formats::WriteCache(entries, changed);
        WriteCacheFile(CachePath(), changed);

        TestSystem* next = NewSystem();
        // The build accepts the entry because its stamp still fits the package, so the system
        // starts out with the wrong group.
        ASSERT_TRUE(next->BuildGroupMap(cIQVPersistSystem::kDirType2));
        cIVXPersistDBSegment* package = SegmentAt(next, path);
        ASSERT_NE(package, nullptr);
        cVXPersistResourceKeyList keys;
        // Reading the keys straight from the package is what brings the difference to light. The
        // lookups below depend on this call coming first.
        EXPECT_EQ(package->GetResourceKeyList(&keys, nullptr), 2u);
        cKJAutoRefCount<cIVXPersistDBSegment> found;
        ASSERT_TRUE(next->FindDBSegment(c.lost, found.AsPPTypeParam()));
        EXPECT_EQ(found, package);
        EXPECT_TRUE(next->TestForKey(character));
        EXPECT_TRUE(next->TestForKey(own));
        // The file was corrected without another build, which also gives the second round of the
        // loop a sound entry to start from.
        EXPECT_EQ(entryGroups(), groups) << "the package's own groups are kept";

        // The next run trusts the entry again without reading the package, and finds both records.
        TestSystem* later = NewSystem();
        ASSERT_TRUE(later->BuildGroupMap(cIQVPersistSystem::kDirType2));
        EXPECT_EQ(std::count(later->mListed.begin(), later->mListed.end(), path), 0);
        EXPECT_TRUE(later->TestForKey(character));
        EXPECT_TRUE(later->TestForKey(own));
    }
}

// A save killed halfway leaves its files for the next save to clear; a save still running in another
// process keeps its files whatever saves run beside it.
TEST_F(PersistGroups, GroupsCacheSaveKilledHalfwayIsClearedByTheNextSave) {
    ASSERT_TRUE(mSystem->BuildGroupMap(0));
    ASSERT_TRUE(CacheLeftovers().empty());
    const std::vector<uint8_t> emptyCache{4, 0, 0, 0, 0, 0, 0, 0};

    // The step given to the system reports ready and then waits, so the other process stops in the
    // middle of its save with its files on disk.
    vx::testing::ChildProcess child([&](const std::function<void()>& readyAndWait) {
        TestSystem* halfway = NewSystem();
        halfway->mBetweenCacheRecords = readyAndWait;
        return halfway->BuildGroupMap(0) ? 0 : 1;
    });
    ASSERT_TRUE(child.WaitReady());
    const std::set<std::string> running = CacheLeftovers();
    EXPECT_FALSE(running.empty());

    TestSystem* beside = NewSystem();
    ASSERT_TRUE(beside->BuildGroupMap(0));
    // Equal sets show two things: the files of the running save were spared, and the save made
    // beside it left none of its own.
    EXPECT_EQ(CacheLeftovers(), running) << "the running save keeps its files";

    child.Kill();
    EXPECT_EQ(child.Join(), -1);
    // Killing the process removes nothing. The files stay until another save finds that their
    // owner is gone.
    EXPECT_EQ(CacheLeftovers(), running);
    EXPECT_EQ(CacheRecord(CachePath(), formats::CacheKey()), emptyCache) << "the cache stays whole";

    TestSystem* next = NewSystem();
    ASSERT_TRUE(next->BuildGroupMap(0));
    EXPECT_EQ(CacheLeftovers(), std::set<std::string>{});
    EXPECT_EQ(CacheRecord(CachePath(), formats::CacheKey()), emptyCache);
}

TEST_F(PersistGroups, GroupIdsAndAdjustedPaths) {
    struct tCase {
        const char* name;
        uint32_t group;
    };
    // A group id is the CRC-24 of the lower-case name with 0x7F as its top byte: "123456789" has
    // the CRC 0x21CF02 and gives 0x7F21CF02. The name ends at its first dot, so
    // "objects.string.package" counts as "objects".
    const uint32_t objects = 0x7F000000 | nKJHash::CRC24("objects", true);
    const tCase cases[] = {
        {"", 0x7FB704CE},
        {"123456789", 0x7F21CF02},
        {"Objects", objects},
        {"OBJECTS.package", objects},
        {"objects.string.package", objects},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(mSystem->GetGroupId(c.name), c.group) << c.name;
        EXPECT_EQ(mSystem->GetGroupId(cKJString(c.name)), c.group) << c.name;
    }

    const std::string user = UserData();
    const std::string game = Layout().gameDataDir;
    // This folder's name begins with the name of the user data folder and then goes on. A
    // comparison that ignored where the component ends would wrongly put the placeholder in front
    // of it.
    const std::string preview = Layout().documentsDir + "VE Rovev/The Kivos 2 Morphery Preview/X.package";
    struct tPath {
        std::string path;
        std::string adjusted;
    };
    const std::string previewCanonical = cQVPersistSystem::CanonicalizePath(preview);
    const tPath paths[] = {
        {user + "Downloads/Custom.package", "%UserDataDir%/downloads/custom.package"},
        {user + "Thumbnails/", "%UserDataDir%/thumbnails"},
        {game + "Res\\UI\\Panels.files\\", "%GameDataDir%/res/ui/panels.files"},
        {preview, previewCanonical},
        {"/Elsewhere/A.PACKAGE", "/elsewhere/a.package"},
    };
    for (const tPath& p : paths) {
        EXPECT_EQ(mSystem->AdjustPath(p.path), p.adjusted) << p.path;
    }
    // The expected value above comes from the system's own function, so this checks on its own
    // account that no placeholder got in.
    EXPECT_EQ(previewCanonical.find('%'), std::string::npos);
}

TEST_F(PersistGroups, GroupListsLocalTypesAndFolderFirst) {
    ASSERT_TRUE(mSystem->BuildGroupMap(0x000000F0));
    // A folder of fixed kind holds the local group and its files' types.
    cIVXPersistDBSegment* fixed = SegmentAt(mSystem, Res() + "Materials/Objects/");
    ASSERT_NE(fixed, nullptr);
    for (uint32_t group : {kLocal, 0x25232B11u, 0x1C4A276Cu}) {
        EXPECT_TRUE(mSystem->DoesDataSegmentContainGroup(*fixed, group)) << std::hex << group;
    }
    EXPECT_FALSE(mSystem->DoesDataSegmentContainGroup(*fixed, Group("Objects")));
    // A local key is found through its type; a key whose group the segment lacks is not found.
    cKJAutoRefCount<cIVXPersistDBSegment> found;
    cVXPersistResourceKeyList keys;
    fixed->GetResourceKeyList(&keys, nullptr);
    ASSERT_FALSE(keys.empty());
    ASSERT_TRUE(mSystem->FindDBSegment(keys[0], found.AsPPTypeParam()));
    EXPECT_EQ(found, fixed);
    cIVXPersistDBSegment* materials = SegmentAt(mSystem, Res() + "Materials/Materials.package");
    ASSERT_NE(materials, nullptr);
    const cVXPersistResourceKey elsewhere(kSAMP, Group("Elsewhere"), 1);
    // Written straight into the segment, without telling the system. The lookup starts from the
    // groups that a segment is known to have, so it does not find the record although the package
    // holds it.
    ASSERT_TRUE(WriteRecord(materials, elsewhere, "outside its groups"));
    // Emptied first, so that the check for null tells whether the failed lookup wrote to it.
    found = nullptr;
    EXPECT_FALSE(mSystem->FindDBSegment(elsewhere, found.AsPPTypeParam()));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(mSystem->TestForKey(elsewhere));

    // A folder and a package of one group: the folder comes first although the package is in front.
    auto folder = CreateFolder(UserData() + "Downloads/", "Shared");
    auto package = Create(UserData() + "Downloads/", "Shared", cIQVPersistSystem::kSegmentTypePackage);
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(package, nullptr);
    // Creation puts a segment at the front, so the package made second has index 0. The group's
    // list sets the folder first all the same.
    EXPECT_EQ(mSystem->GetSegmentByIndex(0), static_cast<cIVXPersistDBSegment*>(package));
    const cVXPersistResourceKey shared(kSAMP, Group("Shared"), 5);
    ASSERT_TRUE(WriteRecord(package, shared, "in the package"));
    ASSERT_TRUE(NewRecord(folder, shared, "in the folder"));
    cIQVPersistSystem::tSegmentList list;
    mSystem->GetGroupSegmentList(Group("Shared"), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], folder);
    EXPECT_EQ(list[1], package);
    ASSERT_TRUE(mSystem->FindDBSegment(shared, found.AsPPTypeParam()));
    EXPECT_EQ(found, folder);

    // RebuildGroupMapForFile: a ".PACKAGE" no segment has is registered; another extension is not.
    const std::string loose = UserData() + "Downloads/Loose.PACKAGE";
    const uint32_t instances[] = {1};
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(loose, kSAMP, Group("Loose"), instances, 1));
    vx::testing::WriteFileText(UserData() + "Downloads/Loose.txt", "text");
    EXPECT_FALSE(mSystem->RebuildGroupMapForFile(cKJString(UserData() + "Downloads/Loose.txt")));
    ASSERT_TRUE(mSystem->RebuildGroupMapForFile(cKJString(loose)));
    EXPECT_TRUE(mSystem->TestForKey({kSAMP, Group("Loose"), 1}));
    // A file that already has a segment is accepted again and reported as success.
    EXPECT_TRUE(mSystem->RebuildGroupMapForFile(cKJString(loose)));
}

TEST_F(PersistGroups, AffinityScoresAndPreferredSegments) {
    ASSERT_TRUE(mSystem->BuildGroupMap(0x0000F000));
    cIVXPersistDBSegment* strings = SegmentAt(mSystem, Res() + "Text/Game.string.package");
    ASSERT_NE(strings, nullptr);
    const uint32_t game = Group("Game");
    struct tScore {
        uint32_t type;
        uint32_t instance;
        uint32_t score;
    };
    // STR# prefers 147, 301 and 302; CTSS has 3; every other type 0 through the wildcard.
    const tScore stringScores[] = {
        {kSTR, 301, 3}, {kSTR, 147, 3}, {kSTR, 300, 0}, {0x43545353, 1, 3}, {kSAMP, 1, 0},
    };
    for (const tScore& s : stringScores) {
        EXPECT_EQ(mSystem->GetDataSegmentKeyAffinityScore(*strings, {s.type, game, s.instance}), s.score)
            << std::hex << s.type << " " << std::dec << s.instance;
    }
    // Preferences count within the segment's own group alone: instance 301 would score 3 in "Game"
    // and scores 0 here.
    EXPECT_EQ(mSystem->GetDataSegmentKeyAffinityScore(*strings, {kSTR, Group("Other"), 301}), 0u);
    cKJAutoRefCount<cIVXPersistDBSegment> preferred;
    // The one segment of the group scores 0 for instance 300, and a score of 0 is no preference at
    // all.
    EXPECT_FALSE(mSystem->FindPreferredGameSegment({kSTR, game, 300}, cIVXPersistDBSegment::kIID,
                                                   preferred.AsPPVoidParam()));

    // A plain package of the group: 4 with the record, 1 without; it wins for STR# 300.
    auto plain = Create(UserData() + "Downloads/", "Game", cIQVPersistSystem::kSegmentTypePackage);
    ASSERT_TRUE(WriteRecord(plain, {kSTR, game, 300}, "string 300"));
    // The direct write is announced, so the system knows that the key now exists in this package.
    ASSERT_TRUE(mSystem->NotifyKeyStateChanged(*plain, {kSTR, game, 300}, true));
    EXPECT_EQ(mSystem->GetDataSegmentKeyAffinityScore(*plain, {kSTR, game, 300}), 4u);
    EXPECT_EQ(mSystem->GetDataSegmentKeyAffinityScore(*plain, {kSTR, game, 299}), 1u);
    ASSERT_TRUE(mSystem->FindPreferredGameSegment({kSTR, game, 300}, cIVXPersistDBSegment::kIID,
                                                  preferred.AsPPVoidParam()));
    EXPECT_EQ(preferred, plain);
    // For instance 301 the string package scores 3, while the plain one lacks the record and
    // scores 1. For 300 it was 4 against 0, so the winner depends on the key and not on the search
    // order.
    ASSERT_TRUE(mSystem->FindPreferredGameSegmentByGroup({kSTR, game, 301}, cIVXPersistDBSegment::kIID,
                                                         preferred.AsPPVoidParam()));
    EXPECT_EQ(preferred, strings);

    // Equal best scores: the first in search order.
    auto front = Create(UserData() + "Downloads/More/", "Game", cIQVPersistSystem::kSegmentTypePackage);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(mSystem->GetSegmentByIndex(0), static_cast<cIVXPersistDBSegment*>(front));
    ASSERT_TRUE(mSystem->FindPreferredGameSegment({kSTR, game, 299}, cIVXPersistDBSegment::kIID,
                                                  preferred.AsPPVoidParam()));
    EXPECT_EQ(preferred, front);
}

TEST_F(PersistGroups, KeyListsCopiesAndChangeIds) {
    ASSERT_TRUE(mSystem->BuildGroupMap(0x0000000F));
    cVXPersistResourceKeyList keys;
    for (uint32_t i = 0; i < 5; ++i) {
        keys.push_back({1, 2, i});
    }
    // The result is the length of the whole list and not the number added: 5 keys and 3 new ones
    // make 8, and the same 3 added again make 11. A group without segments gives 0 and leaves the
    // list alone.
    EXPECT_EQ(mSystem->GetAvailableResourceList(keys, Group("LotTemplates"), kSAMP), 8u);
    EXPECT_EQ(mSystem->GetAvailableResourceListByGroup(keys, Group("LotTemplates")), 11u);
    EXPECT_EQ(mSystem->GetAvailableResourceList(keys, Group("Nothing"), kSAMP), 0u);
    EXPECT_EQ(keys.size(), 11u);
    uint32_t change = 0;
    EXPECT_TRUE(mSystem->GetRecordChangeID({kSAMP, Group("LotTemplates"), 1}, change));
    EXPECT_NE(change, 0u);
    EXPECT_FALSE(mSystem->GetRecordChangeID({kSAMP, Group("LotTemplates"), 99}, change));

    // Between packages a compressed record is copied as stored.
    auto source = OpenPackage(UserData() + "Source.package");
    auto target = OpenPackage(UserData() + "Target.package");
    // Compression has to be on before the record is written, and the flush has to follow, before
    // the record can be checked as compressed.
    ASSERT_TRUE(source->EnableCompressionForAllRecords(true));
    const std::string plain(6000, 'z');
    const cVXPersistResourceKey key(kSAMP, 1, 1);
    ASSERT_TRUE(WriteRecord(source->AsIVXPersistDBSegment(), key, plain));
    ASSERT_TRUE(source->Flush());
    ASSERT_TRUE(source->GetRecordCompressed(key));
    const cVXPersistResourceKey copied(kSAMP, 2, 2);
    ASSERT_TRUE(mSystem->CopyRecord(key, *source->AsIVXPersistDBSegment(), copied, *target->AsIVXPersistDBSegment()));
    EXPECT_TRUE(target->GetRecordCompressed(copied));
    // Equal raw sizes under a different key show that the stored form was carried over, while the
    // ordinary size below is still the full 6000 bytes.
    EXPECT_EQ(target->GetRecordSizeRaw(copied), source->GetRecordSizeRaw(key));
    EXPECT_EQ(target->AsIVXPersistDBSegment()->GetRecordSize(copied), plain.size());
    EXPECT_EQ(ReadRecord(target->AsIVXPersistDBSegment(), copied), plain);
    // Into a folder it goes through records; a missing source writes nothing.
    auto folder = CreateFolder(UserData() + "Downloads/", "Copies");
    ASSERT_TRUE(mSystem->CopyRecord(key, *source->AsIVXPersistDBSegment(), {kSAMP, Group("Copies"), 3}, *folder));
    EXPECT_EQ(ReadRecord(folder, {kSAMP, Group("Copies"), 3}), plain);
    EXPECT_FALSE(mSystem->CopyRecord({kSAMP, 9, 9}, *source->AsIVXPersistDBSegment(), {kSAMP, Group("Copies"), 4},
                                     *folder));
    // The source is looked for before the target is made, so a failed copy leaves no empty record.
    EXPECT_FALSE(folder->TestForRecord({kSAMP, Group("Copies"), 4}));
    source->Shutdown();
    target->Shutdown();

    void* untouched = this;
    // Filled beforehand, so that a failed lookup which cleared or replaced the text would show.
    cKJString name("kept");
    EXPECT_FALSE(mSystem->GetNameForTypeId(kSAMP, name));
    EXPECT_STREQ(name.ToChar(), "kept");
    EXPECT_FALSE(mSystem->GetResource({0x2026960B, 1, 1}, cIVXUnknown::kIID, &untouched, 0, nullptr));
}

TEST_F(PersistGroups, SegmentsRegisterAtTheFrontWithNewIds) {
    auto first = Create(UserData() + "Downloads/", "First", cIQVPersistSystem::kSegmentTypePackage);
    auto second = Create(UserData() + "Downloads/", "Second", cIQVPersistSystem::kSegmentTypePackage);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSegmentID(), 5000u);
    EXPECT_EQ(second->GetSegmentID(), 5001u);
    // Despite its name, the call puts the segment at the front. A segment already registered is
    // moved and not doubled: the count stays 2, and it takes the next id, 5002, in place of 5000.
    ASSERT_TRUE(mSystem->RegisterDBSegmentBack(first));
    EXPECT_EQ(mSystem->GetSegmentByIndex(0), static_cast<cIVXPersistDBSegment*>(first));
    EXPECT_EQ(first->GetSegmentID(), 5002u);
    EXPECT_EQ(mSystem->GetSegmentCount(), 2u);

    // The same folder and name give the same segment without touching the disk.
    auto again = Create(UserData() + "Downloads/", "First", cIQVPersistSystem::kSegmentTypePackage);
    EXPECT_EQ(again, first);
    EXPECT_EQ(mSystem->GetSegmentCount(), 2u);
    EXPECT_TRUE(mSystem->GameDataSegmentExists(cKJString(UserData() + "Downloads/"), cKJString("First"),
                                               cIQVPersistSystem::kSegmentTypePackage));
    // Folder, name and type must all agree with a segment. The same name as a folder, or in
    // another directory, does not count.
    EXPECT_FALSE(mSystem->GameDataSegmentExists(cKJString(UserData() + "Downloads/"), cKJString("First"),
                                                cIQVPersistSystem::kSegmentTypeFolder));
    EXPECT_FALSE(mSystem->GameDataSegmentExists(cKJString(UserData()), cKJString("First"),
                                                cIQVPersistSystem::kSegmentTypePackage));

    // Type 0 inside "Neighborhoods/" is a package whatever the default; elsewhere the default.
    mSystem->SetDefaultSegmentType(cIQVPersistSystem::kSegmentTypeFolder);
    auto town = Create(UserData() + "Neighborhoods/", "Town", cIQVPersistSystem::kSegmentTypeDefault);
    auto loose = Create(UserData() + "Downloads/", "Loose", cIQVPersistSystem::kSegmentTypeDefault);
    EXPECT_TRUE(fs::is_regular_file(UserData() + "Neighborhoods/Town.package"));
    EXPECT_TRUE(fs::is_directory(UserData() + "Downloads/Loose.files"));

    // Names that are not one bare component are refused and nothing is made.
    const size_t before = mSystem->GetSegmentCount();
    for (const char* bad : {"", ".", "..", "a/b", "..\\up", "bad\x01name"}) {
        // A pointer with a known value shows that a refusal leaves the output parameter unwritten.
        void* untouched = this;
        EXPECT_FALSE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, &untouched, 1,
                                                    (UserData() + "Downloads/").c_str(), bad,
                                                    cIQVPersistSystem::kSegmentTypePackage, true))
            << bad;
        EXPECT_EQ(untouched, this);
    }
    EXPECT_EQ(mSystem->GetSegmentCount(), before);
    EXPECT_FALSE(fs::exists(UserData() + "a"));

    // Unregistering a stranger does nothing; ClearSegmentList unregisters and shuts down each once.
    auto stranger = OpenPackage(UserData() + "Stranger.package");
    EXPECT_FALSE(mSystem->UnregisterDBSegment(stranger->AsIVXPersistDBSegment()));
    stranger->Shutdown();
    mSystem->ClearSegmentList();
    EXPECT_EQ(mSystem->GetSegmentCount(), 0u);
    EXPECT_TRUE(mSystem->GetRegisteredSegments().empty());
    // The test still holds a reference, so the object can be asked after the list has let it go
    // and shut it down.
    EXPECT_FALSE(first->IsOpen());
}

TEST_F(PersistGroups, DeletionAndWritabilityStayInTheUserData) {
    ASSERT_TRUE(mSystem->BuildGroupMap(0x0000000F));
    // A user package of the same group as a game package.
    auto mine = Create(UserData() + "Downloads/", "LotTemplates", cIQVPersistSystem::kSegmentTypePackage);
    ASSERT_NE(mine, nullptr);
    const std::string game = Res() + "LotTemplates/LotTemplates.package";
    const std::string gameBytes = vx::testing::ReadFileText(game);
    // The name is turned into a group id, so the extension makes no difference. Both the user's
    // and the game's package belong to that group, and just the one in the user data is deleted.
    ASSERT_TRUE(mSystem->DeleteGroupSegments(cKJString("LotTemplates.package")));
    EXPECT_FALSE(fs::exists(UserData() + "Downloads/LotTemplates.package"));
    EXPECT_EQ(vx::testing::ReadFileText(game), gameBytes);
    EXPECT_NE(SegmentAt(mSystem, game), nullptr);
    EXPECT_TRUE(mSystem->TestForKey({kSAMP, Group("LotTemplates"), 1}));
    EXPECT_FALSE(mSystem->DeleteGroupSegments(cKJString("Nothing")));

    // A read-only game package stays read-only; a read-only user package becomes writable.
    cIVXPersistDBSegment* globalLots = SegmentAt(mSystem, Res() + "GlobalLots/GlobalLots.package");
    ASSERT_NE(globalLots, nullptr);
    // The permission is taken away before the segment is closed and opened again, so the open
    // segment is one on a read-only file.
    fs::permissions(Res() + "GlobalLots/GlobalLots.package", fs::perms::owner_read);
    globalLots->Close();
    globalLots->AutoOpen(true, false);
    mSystem->MakeSegmentWritable(*globalLots);
    EXPECT_EQ(fs::status(Res() + "GlobalLots/GlobalLots.package").permissions() & fs::perms::owner_write,
              fs::perms::none);
    auto user = Create(UserData() + "Downloads/", "ReadOnly", cIQVPersistSystem::kSegmentTypePackage);
    user->Close();
    fs::permissions(UserData() + "Downloads/ReadOnly.package", fs::perms::owner_read);
    user->AutoOpen(true, false);
    EXPECT_FALSE(mSystem->IsDataSegmentWritable(*user));
    mSystem->MakeSegmentWritable(cKJString("ReadOnly"));
    // The test system reads the file's mode at each call, so this also shows that the owner's
    // write bit is back on disk.
    EXPECT_TRUE(mSystem->IsDataSegmentWritable(*user));
    fs::permissions(Res() + "GlobalLots/GlobalLots.package", fs::perms::owner_all);

    cIQVPersistSystem::tSegmentList writable;
    mSystem->GetWritableSegmentList(writable);
    EXPECT_NE(std::find(writable.begin(), writable.end(), user), writable.end());
}

TEST_F(PersistGroups, LowDiskCommitRestoresTheBackupWhole) {
    // In MiB, 50 and 200. The branch below asks kLowDiskSpace itself which outcome to expect, a
    // restored backup or a commit that stays.
    for (const uint64_t freeSpace : {uint64_t{50} << 20, uint64_t{200} << 20}) {
        auto package = Create(UserData() + "Downloads/", "Backup", cIQVPersistSystem::kSegmentTypePackage);
        ASSERT_TRUE(WriteRecord(package, {kSAMP, Group("Backup"), 1}, "the committed state"));
        // Flushed before the file is read, so that the bytes taken as the original hold the first
        // record.
        ASSERT_TRUE(package->Flush());
        const std::string path = UserData() + "Downloads/Backup.package";
        const std::vector<uint8_t> original = vx::testing::ReadFileBytes(path);

        cKJAutoRefCount<FailingCommitPackage> failing(new FailingCommitPackage());
        ASSERT_TRUE(failing->Init());
        ASSERT_TRUE(failing->SetPath(cKJString(UserData() + "Failing.package")));
        ASSERT_TRUE(failing->Open(true, true));
        // The order matters: the real package is committed first, and the failure behind it is
        // what calls for the backup.
        cIQVPersistSystem::tSegmentList list{package, failing->AsIVXPersistDBSegment()};
        // A plain segment without the rollback interface is passed over.
        auto plain = OpenPackage(UserData() + "Plain.package");
        list.emplace_back(plain->AsIVXPersistDBSegment());
        // Set before the second record is written, so that record belongs to the changes being
        // committed.
        ASSERT_TRUE(mSystem->SetCheckpointOnSegmentList(list));
        ASSERT_TRUE(WriteRecord(package, {kSAMP, Group("Backup"), 2}, std::string(3000, 'n')));

        mSystem->mFreeSpace = freeSpace;
        EXPECT_FALSE(mSystem->CommitChangesOnSegmentList(list, true));
        const std::vector<uint8_t> after = vx::testing::ReadFileBytes(path);
        if (freeSpace < cQVPersistSystem::kLowDiskSpace) {
            // Backed up before the commit and put back whole after the failure.
            EXPECT_EQ(after, original);
            // The file was replaced under the segment, so it has to be open again and answer from
            // the old contents, without the second record.
            EXPECT_TRUE(package->IsOpen());
            EXPECT_FALSE(package->TestForRecord({kSAMP, Group("Backup"), 2}));
        } else {
            // No backup: the committed package stays committed.
            EXPECT_NE(after, original);
        }
        for (const auto& entry : fs::directory_iterator(UserData() + "Downloads/")) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        }
        failing->Shutdown();
        plain->Shutdown();
        // Creating the same folder and name again would return the existing segment. Clearing the
        // list and removing the file gives the next round a new package.
        mSystem->ClearSegmentList();
        fs::remove(path);
    }
}

TEST_F(PersistGroups, NamesSavedInAPackageReadBackInAFreshSystem) {
    ASSERT_TRUE(mSystem->BuildGroupMap(0x00000F00));
    const std::string path = UserData() + "Downloads/Custom.package";
    cIVXPersistDBSegment* custom = SegmentAt(mSystem, path);
    ASSERT_NE(custom, nullptr);
    const uint32_t group = Group("Custom");
    ASSERT_TRUE(mSystem->SetKeyToName(custom, {kSAMP, group, 1}, cKJString("first sample")));
    ASSERT_TRUE(mSystem->SetKeyToName(custom, {kSTR, group, 7, 3}, cKJString("a string")));
    ASSERT_TRUE(mSystem->SetKeyToName(custom, {kSAMP, group, 2}, cKJString("second")));
    // A second name for the same key replaces the first, and the fresh system below reads back the
    // later one.
    ASSERT_TRUE(mSystem->SetKeyToName(custom, {kSAMP, group, 2}, cKJString("second, renamed")));
    cKJAutoRefCount<cIVXString> name;
    // The second instance plays no part.
    ASSERT_TRUE(mSystem->KeyToName(custom, {kSTR, group, 7, 9}, name.AsPPTypeParam()));
    EXPECT_STREQ(name->ToChar(), "a string");
    // Saving turns the names into records of the package, and the flush brings them to disk. The
    // fresh system opens the file through a segment of its own and would miss anything still in
    // memory.
    ASSERT_TRUE(mSystem->SaveKeyToNameMap(custom));
    ASSERT_TRUE(custom->Flush());
    // One record per named type, its instance the type.
    for (uint32_t type : {kSAMP, kSTR}) {
        EXPECT_TRUE(custom->TestForRecord({formats::kNameMapType, formats::kNameMapGroup, type})) << type;
    }

    TestSystem* fresh = NewSystem();
    ASSERT_TRUE(fresh->BuildGroupMap(0x00000F00));
    cIVXPersistDBSegment* again = SegmentAt(fresh, path);
    ASSERT_NE(again, nullptr);
    struct tName {
        cVXPersistResourceKey key;
        const char* name;
    };
    // A null name stands for a key that was never named, for which the lookup must fail.
    const tName names[] = {
        {{kSAMP, group, 1}, "first sample"}, {{kSAMP, group, 2}, "second, renamed"}, {{kSTR, group, 7}, "a string"},
        {{kSAMP, group, 3}, nullptr},
    };
    for (const tName& n : names) {
        // Emptied each time, so that a failed lookup cannot pass with the name from the round
        // before.
        name = nullptr;
        EXPECT_EQ(fresh->KeyToName(again, n.key, name.AsPPTypeParam()), n.name != nullptr) << n.key.instance;
        if (n.name != nullptr && name != nullptr) {
            EXPECT_STREQ(name->ToChar(), n.name);
        }
    }
    // The same key in another package has a name of its own.
    auto other = Create(UserData() + "Downloads/Other/", "Custom", cIQVPersistSystem::kSegmentTypePackage);
    name = nullptr;
    EXPECT_FALSE(fresh->KeyToName(other, {kSAMP, group, 1}, name.AsPPTypeParam()));

    // A folder names a key by its file, whatever was set.
    cIVXPersistDBSegment* thumbnails = SegmentAt(fresh, UserData() + "Thumbnails/");
    ASSERT_NE(thumbnails, nullptr);
    auto ui = CreateFolder(UserData() + "Downloads/", "Named");
    const cVXPersistResourceKey loose(kSAMP, Group("Named"), 0x12);
    ASSERT_TRUE(NewRecord(ui, loose, "a loose file"));
    // The call succeeds for a folder as well, yet the name is not used: the folder answers with
    // its file's name without the extension.
    ASSERT_TRUE(fresh->SetKeyToName(ui, loose, cKJString("ignored")));
    name = nullptr;
    ASSERT_TRUE(fresh->KeyToName(ui, loose, name.AsPPTypeParam()));
    cKJString file;
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> folder;
    ASSERT_TRUE(ui->QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, folder.AsPPVoidParam()));
    ASSERT_TRUE(folder->GetFileNameFromKey(loose, file));
    EXPECT_NE(std::string(file.ToChar()).find(name->ToChar()), std::string::npos);
    EXPECT_STRNE(name->ToChar(), "ignored");
    EXPECT_EQ(std::string(name->ToChar()).find('.'), std::string::npos);
}

TEST_F(PersistGroups, DamagedNameMapsLoadWholeEntries) {
    const std::string path = UserData() + "Downloads/Damaged.package";
    auto writer = OpenPackage(path);
    // A count of a million over one whole entry and a cut one.
    std::vector<uint8_t> bytes;
    // Cutting three bytes leaves the first entry whole and the second incomplete. The bytes 0x40,
    // 0x42 and 0x0F, lowest first, make the count 0x0F4240, which is 1000000, so loading has to
    // stop at the end of the data and not at the count.
    formats::WriteNameMap({{1, 1, "whole"}, {1, 2, "cut off"}}, bytes);
    bytes.resize(bytes.size() - 3);
    bytes[0] = 0x40;
    bytes[1] = 0x42;
    bytes[2] = 0x0F;
    const uint32_t instances[] = {1};
    (void)instances;
    // The instance of a name map record is the type whose keys it names, here the sample type.
    ASSERT_TRUE(WriteRecord(writer->AsIVXPersistDBSegment(), {formats::kNameMapType, formats::kNameMapGroup, kSAMP},
                            std::string(bytes.begin(), bytes.end())));
    writer->Close();
    writer->Shutdown();
    ASSERT_TRUE(mSystem->BuildGroupMap(0x00000F00));
    cIVXPersistDBSegment* damaged = SegmentAt(mSystem, path);
    ASSERT_NE(damaged, nullptr);
    cKJAutoRefCount<cIVXString> name;
    ASSERT_TRUE(mSystem->KeyToName(damaged, {kSAMP, 1, 1}, name.AsPPTypeParam()));
    EXPECT_STREQ(name->ToChar(), "whole");
    EXPECT_FALSE(mSystem->KeyToName(damaged, {kSAMP, 1, 2}, name.AsPPTypeParam()));
}

TEST_F(PersistGroups, ScanConfiguresEachKindOfSegment) {
    const std::string bundle = UserData() + "Downloads/Extra.bundle.package";
    const uint32_t instances[] = {1};
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(bundle, kSAMP, Group("Extra"), instances, 1));
    ASSERT_TRUE(mSystem->BuildGroupMap(0xFFFF));
    // The location is 1 for segments in the user data and 2 for those of the game. The last field
    // says whether the segment answers for the interface of a packed file.
    struct tKind {
        std::string path;
        uint32_t defaultGroup;
        int32_t location;
        bool package;
    };
    // Plain folders carry the local group, while a ".files" folder and the packages take theirs
    // from the name up to its first dot. "Extra.bundle.package" is therefore in the group of
    // "Extra".
    const tKind kinds[] = {
        {Res() + "Materials/Objects/", kLocal, 2, false},
        {UserData() + "Thumbnails/", kLocal, 1, false},
        {Res() + "UI/Panels.files/", Group("panels"), 2, false},
        {bundle, Group("Extra"), 1, true},
        {Res() + "Text/Game.string.package", Group("Game"), 2, true},
    };
    for (const tKind& k : kinds) {
        cIVXPersistDBSegment* segment = SegmentAt(mSystem, k.path);
        ASSERT_NE(segment, nullptr) << k.path;
        cKJAutoRefCount<cIQVPersistDBSegment> game;
        ASSERT_TRUE(segment->QueryInterface(cIQVPersistDBSegment::kIID, game.AsPPVoidParam()));
        EXPECT_EQ(game->GetDefaultGroupId(), k.defaultGroup) << k.path;
        EXPECT_EQ(game->GetLocation_DEPRECATED(), static_cast<uint32_t>(k.location)) << k.path;
        cKJAutoRefCount<cIVXDBSegmentPackedFile> package;
        EXPECT_EQ(segment->QueryInterface(cIVXDBSegmentPackedFile::kIID, package.AsPPVoidParam()), k.package);
    }
    // Namespaces: a bundle has none; a package inside "Objects/" named after it has none; others their group.
    cKJAutoRefCount<cIVXPersistDBSegmentNamespace> space;
    ASSERT_TRUE(SegmentAt(mSystem, bundle)->QueryInterface(cIVXPersistDBSegmentNamespace::kIID, space.AsPPVoidParam()));
    // 0xFFFFFFFF stands for no namespace.
    EXPECT_EQ(space->GetNamespaceID(), 0xFFFFFFFFu);
    ASSERT_TRUE(SegmentAt(mSystem, Res() + "Objects/Objects.package")
                    ->QueryInterface(cIVXPersistDBSegmentNamespace::kIID, space.AsPPVoidParam()));
    EXPECT_EQ(space->GetNamespaceID(), 0xFFFFFFFFu);
    ASSERT_TRUE(SegmentAt(mSystem, Res() + "Kivos3D/Kivos3D.package")
                    ->QueryInterface(cIVXPersistDBSegmentNamespace::kIID, space.AsPPVoidParam()));
    // This package reports 0, which is neither its group's id nor the value for no namespace.
    EXPECT_EQ(space->GetNamespaceID(), 0u);
    ASSERT_TRUE(SegmentAt(mSystem, Res() + "UI/UI.package")
                    ->QueryInterface(cIVXPersistDBSegmentNamespace::kIID, space.AsPPVoidParam()));
    EXPECT_EQ(space->GetNamespaceID(), Group("UI"));

    // The folder of loose files knows its files' types from their extensions.
    EXPECT_TRUE(mSystem->TestForKey({kSAMP, Group("panels"), 1}));

    // The package translations: local groups read as the package's own.
    cKJAutoRefCount<cIQVPersistDBSegment> ui;
    ASSERT_TRUE(SegmentAt(mSystem, Res() + "UI/UI.package")->QueryInterface(cIQVPersistDBSegment::kIID,
                                                                           ui.AsPPVoidParam()));
    // Both local values become the package's group, but the way back gives 0xFFFFFFFF alone, so a
    // key that came in with 0xFFFFFFFE does not return to it.
    for (uint32_t local : {0xFFFFFFFFu, 0xFFFFFFFEu}) {
        cVXPersistResourceKey global;
        EXPECT_TRUE(ui->TranslateToGlobalKey({kSAMP, local, 1}, &global));
        EXPECT_EQ(global.group, Group("UI"));
    }
    cVXPersistResourceKey back;
    EXPECT_TRUE(ui->TranslateToLocalKey({kSAMP, Group("UI"), 1}, &back));
    EXPECT_EQ(back.group, 0xFFFFFFFFu);

    // AddDirToGroupMap adds the segments of a new folder; a missing folder gives false.
    const std::string added = mHome->Home() + "/Added/";
    fs::create_directories(added + "Deep");
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(added + "Deep/Added.package", kSAMP, Group("Added"), instances, 1));
    EXPECT_FALSE(mSystem->AddDirToGroupMap(cKJString(mHome->Home() + "/Missing/")));
    EXPECT_FALSE(mSystem->AddDirToGroupMap(cKJString("")));
    // The walk stops at its depth limit: a package deeper than that is not found.
    std::string deep = added + "Deep/";
    // One package lies four levels below "Deep/" and the other two levels past the limit. The
    // folders are made in two goes, at level 4 and after the loop, as each call creates the levels
    // still lacking.
    for (uint32_t depth = 1; depth <= cQVPersistSystem::kMaxScanDepth + 2; ++depth) {
        deep += "d/";
        if (depth == 4) {
            fs::create_directories(deep);
            ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(deep + "Shallow.package", kSAMP, Group("Shallow"), instances, 1));
        }
    }
    fs::create_directories(deep);
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(deep + "TooDeep.package", kSAMP, Group("TooDeep"), instances, 1));
    // The folder is walked once, at this call, so every package has to be in place before it.
    ASSERT_TRUE(mSystem->AddDirToGroupMap(cKJString(added)));
    EXPECT_TRUE(mSystem->TestForKey({kSAMP, Group("Added"), 1}));
    EXPECT_TRUE(mSystem->TestForKey({kSAMP, Group("Shallow"), 1}));
    EXPECT_FALSE(mSystem->TestForKey({kSAMP, Group("TooDeep"), 1}));
}

TEST_F(PersistGroups, SaveResourceGoesToThePreferredSegmentOfItsGroup) {
    AddTestDirector();
    ASSERT_TRUE(mSystem->BuildGroupMap(0x00000F00));
    ASSERT_TRUE(mSystem->RegisterObjectFactory(cQVResourceFactoryForIVXSerializable::kCLSID, cSerialResource::kCLSID,
                                               nullptr));
    const cVXPersistResourceKey key(cSerialResource::kCLSID, Group("Custom"), 9);
    cKJAutoRefCount<cSerialResource> resource(new cSerialResource());
    resource->mValue = 1234;
    // Registering gives the resource its key in memory and writes nothing, as the next check
    // shows.
    ASSERT_TRUE(mSystem->RegisterResource(key, resource));
    EXPECT_FALSE(mSystem->TestForKey(key));
    // With no segment named, the system picks the target from the group of the resource's key.
    ASSERT_TRUE(mSystem->SaveResource(resource, nullptr));
    cKJAutoRefCount<cIVXPersistDBSegment> found;
    ASSERT_TRUE(mSystem->FindDBSegment(key, found.AsPPTypeParam()));
    EXPECT_EQ(found, SegmentAt(mSystem, UserData() + "Downloads/Custom.package"));
    // 1234 is 0x04D2, stored lowest byte first as D2 04 00 00. The length is given because the
    // string would otherwise end at the first zero byte.
    EXPECT_EQ(ReadRecord(found, key), std::string("\xD2\x04\0\0", 4));
    // A key of a group no segment holds has nowhere to go.
    cKJAutoRefCount<cSerialResource> homeless(new cSerialResource());
    ASSERT_TRUE(mSystem->RegisterResource({cSerialResource::kCLSID, Group("Nowhere"), 1}, homeless));
    EXPECT_FALSE(mSystem->SaveResource(homeless, nullptr));
}

TEST(QVKeyXlate, ReplacesOnlyItsGroup) {
    cKJAutoRefCount<cIQVPersistKeyTranslation> xlate(new cQVKeyXlate(0xFFFFFFFF, 0x7F000001));
    cVXPersistResourceKey out;
    EXPECT_TRUE(xlate->Translate({5, 0xFFFFFFFF, 6, 7}, out));
    EXPECT_EQ(out, cVXPersistResourceKey(5, 0x7F000001, 6, 7));
    // False means that the group was not the one to replace. The key is still written to the
    // output unchanged, so a caller can use it either way.
    EXPECT_FALSE(xlate->Translate({5, 0x7F000002, 6, 7}, out));
    EXPECT_EQ(out, cVXPersistResourceKey(5, 0x7F000002, 6, 7));
    cKJAutoRefCount<cIQVPersistKeyTranslation> asked;
    EXPECT_TRUE(xlate->QueryInterface(cIQVPersistKeyTranslation::kIID, asked.AsPPVoidParam()));
    EXPECT_FALSE(xlate->QueryInterface(0x12345678, asked.AsPPVoidParam()));
}

} // namespace
