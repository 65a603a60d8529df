/*
 * Runs the project system against a store folder on disk and checks both what its calls return and
 * which files they leave behind. The tests build on the ProjectStore fixture, which supplies the
 * system, the persist layer and a sample game; two derived fixtures change or remove the language
 * manager to steer the order of names. A successful save gives a project its key, and the record's
 * file name is formed from that key, so tests format the expected name only after saving. Small
 * helpers turn folder contents, open descriptors and project lists into string vectors that can be
 * compared whole.
 */
#include "app/projects/JQProjectSystem.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/tests/JQProjectTestSupport.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/QVPersistSystem.h"
#include "text/KJLanguageUtility.h"

namespace {

namespace fs = std::filesystem;
using nJQProjectTest::FileText;
using nJQProjectTest::FixedGuids;
using nJQProjectTest::WriteFile;

// Folders get a trailing slash, so a file and a folder of the same name compare as different. The
// iterator's order is unspecified, hence the sort. A missing folder makes the iterator throw, so
// callers need the folder to exist.
std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The paths that the process's open file descriptors name.
std::vector<std::string> OpenFiles() {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // With an error code, a descriptor whose link cannot be read is skipped; the other
        // overload would throw and end the test.
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error) {
            paths.push_back(target.string());
        }
    }
    return paths;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> Names(const nPendra::tProjectList& projects) {
    std::vector<std::string> names;
    for (const auto& project : projects) {
        names.push_back(project->Name());
    }
    return names;
}

using ProjectSystem = nJQProjectTest::ProjectStore;

TEST_F(ProjectSystem, SavesANewProjectAsOneRecordFileInTheStore) {
    // With the folder gone, the save has to create it before it can write the record.
    fs::remove_all(StoreFolder());
    auto shirt = NewProject("Shirt", nPendra::kProjectTypeSkin);
    ASSERT_TRUE(mSystem->SaveProject(shirt, nullptr));
    // A new project starts with group and instance zero. The save fills in this default group and
    // picks a nonzero instance.
    EXPECT_EQ(shirt->GetGroup(), 0x6CA3A629u);
    EXPECT_NE(shirt->GetInstance(), 0u);
    EXPECT_EQ(shirt->GetType(), nPendra::kProjectTypeSkin);
    char name[32];
    // For the default group the file name is only the instance as eight zero-padded hex digits
    // plus the extension of the type: instance 0x1a2b would give 00001a2b.sknprj.
    std::snprintf(name, sizeof(name), "%8.8x.sknprj", shirt->GetInstance());
    EXPECT_EQ(FileNames(StoreFolder()), std::vector<std::string>{name});
    const std::string path = StoreFolder() + name;
    EXPECT_NE(FileText(path).find(">Shirt<"), std::string::npos);

    const cVXPersistResourceKey key = shirt->GetKey();
    // Saving again must reuse the key and so overwrite the same file. A fresh key would show up as
    // a second name in the listing.
    shirt->SetToolTipText("Second save");
    ASSERT_TRUE(mSystem->SaveProject(shirt, nullptr));
    EXPECT_EQ(shirt->GetKey(), key);
    EXPECT_EQ(FileNames(StoreFolder()), std::vector<std::string>{name});
    EXPECT_NE(FileText(path).find(">Second save<"), std::string::npos);

    auto grouped = NewProject("Hat", nPendra::kProjectTypeSkin);
    grouped->SetGroup(0x12345678);
    ASSERT_TRUE(mSystem->SaveProject(grouped, nullptr));
    // A group set beforehand is kept and becomes part of the file name, after the instance and not
    // before it.
    std::snprintf(name, sizeof(name), "%8.8x12345678.sknprj", grouped->GetInstance());
    EXPECT_TRUE(fs::exists(StoreFolder() + name)) << name;
    EXPECT_EQ(grouped->GetGroup(), 0x12345678u);
}

TEST_F(ProjectSystem, ANameTakenByAProjectFolderIsRefused) {
    auto first = NewProject("Shirt", nPendra::kProjectTypeSkin);
    ASSERT_TRUE(mSystem->SaveProject(first, nullptr));
    // The folder is made by hand, because saving the record alone leaves just the record file in
    // the store. It is what makes the name count as taken.
    fs::create_directories(StoreFolder() + "Shirt");
    const auto before = FileNames(StoreFolder());

    auto second = NewProject("Shirt", nPendra::kProjectTypeSkin);
    EXPECT_FALSE(mSystem->SaveProject(second, nullptr));
    // A refused save must leave the key at zero, so the project does not look as if it were
    // stored.
    EXPECT_EQ(second->GetInstance(), 0u);
    EXPECT_EQ(second->GetGroup(), 0u);
    EXPECT_EQ(FileNames(StoreFolder()), before);
    // The saved project itself may be saved again.
    EXPECT_TRUE(mSystem->SaveProject(first, nullptr));
}

TEST_F(ProjectSystem, NamesThatAreNoBareFolderNameAreNeverSaved) {
    // The two lengths sit on either side of the limit: exactly the maximum is accepted, one byte
    // more is refused.
    const std::string tooLong(nPendra::kMaxProjectNameBytes + 1, 'a');
    const std::string longest(nPendra::kMaxProjectNameBytes, 'a');
    struct Case {
        std::string name;
        bool ok;
    };
    // Refused are the empty name, the two dot names, both kinds of slash and control characters. A
    // leading dot, spaces and non-ASCII letters are accepted.
    const Case cases[] = {
        {"", false},          {".", false},    {"..", false},        {"a/b", false},
        {"../Escape", false}, {"a\\b", false}, {"tab\there", false}, {"line\nfeed", false},
        {tooLong, false},     {longest, true}, {".hidden", true},    {"Red Shirt 2", true},
        {"Ümlaut", true},
    };
    fs::create_directories(StoreFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name check and the save are held to the same expected value, so the two cannot drift
        // apart.
        EXPECT_EQ(nPendra::IsProjectFolderName(c.name.c_str()), c.ok);
        auto project = NewProject(c.name.c_str(), nPendra::kProjectTypePlain);
        // Taken anew for each case, because every accepted name adds a record file to the store.
        const auto before = FileNames(StoreFolder());
        EXPECT_EQ(mSystem->SaveProject(project, nullptr), c.ok);
        if (!c.ok) {
            // Only the type survives a refusal; group and instance stay zero.
            EXPECT_EQ(project->GetKey(), cVXPersistResourceKey(nPendra::kProjectTypePlain, 0, 0, 0));
            EXPECT_EQ(FileNames(StoreFolder()), before);
        }
    }
    // This is where "../Escape" would come out if it were simply appended to the path of a store
    // lying directly under the user data folder.
    EXPECT_FALSE(fs::exists(mSample.Layout().userDataDir + "Escape"));
}

// A project whose record cannot be written once a flag is set: the factory finds no project in it.
class cUnwritableProject : public nPendra::cJQProject {
public:
    // Just the one interface is refused, and out is left untouched then. Other queries still reach
    // the base class.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (mRefuse && iid == nPendra::cIJQProject::kIID) {
            return false;
        }
        return nPendra::cJQProject::QueryInterface(iid, out);
    }
    bool mRefuse = false;
};

TEST_F(ProjectSystem, AFailedRewriteKeepsTheStoredRecord) {
    // Held by its concrete type so that the test can set mRefuse between two saves.
    cKJAutoRefCount<cUnwritableProject> project(new cUnwritableProject());
    project->SetName("Shirt");
    project->SetToolTipText("First");
    project->SetType(nPendra::kProjectTypePlain);
    ASSERT_TRUE(mSystem->SaveProject(project, nullptr));
    const cVXPersistResourceKey key = project->GetKey();
    char name[32];
    std::snprintf(name, sizeof(name), "%8.8x.prjdata", key.instance);
    // The whole text of the good record is kept for comparison, so a truncated or half-written
    // file would be noticed as well as a replaced one.
    const std::string stored = FileText(StoreFolder() + name);

    project->SetToolTipText("Second");
    project->mRefuse = true;
    EXPECT_FALSE(mSystem->SaveProject(project, nullptr));
    EXPECT_EQ(FileText(StoreFolder() + name), stored);
    // The project is still stored under this key, so a failed rewrite must not clear it. The first
    // save below is the opposite case: nothing was stored, so the key has to end at zero.
    EXPECT_EQ(project->GetKey(), key);

    cKJAutoRefCount<cUnwritableProject> unwritable(new cUnwritableProject());
    unwritable->SetName("Coat");
    unwritable->SetType(nPendra::kProjectTypePlain);
    unwritable->mRefuse = true;
    EXPECT_FALSE(mSystem->SaveProject(unwritable, nullptr));
    EXPECT_EQ(unwritable->GetInstance(), 0u);
    EXPECT_EQ(unwritable->GetGroup(), 0u);
}

TEST_F(ProjectSystem, DeleteRemovesTheRecordTheFolderAndThePackage) {
    auto shirt = NewProject("Shirt", nPendra::kProjectTypePlain);
    ASSERT_TRUE(mSystem->SaveProject(shirt, nullptr));
    const std::string folder = StoreFolder() + "Shirt/";
    fs::create_directories(folder);
    WriteFile(folder + "Shirt.bmp", "BM image");
    WriteFile(folder + "Shirt_alpha.bmp", "BM alpha");
    // The folder gets one link to an outside file and one to the user data folder. The delete must
    // remove the links themselves; following the second would empty the folder that holds the
    // store.
    const std::string outside = mSample.Layout().userDataDir + "Keep.txt";
    WriteFile(outside, "keep");
    fs::create_symlink(outside, folder + "link");
    fs::create_directory_symlink(mSample.Layout().userDataDir, folder + "folderlink");
    // The package the kinds make in the folder, open and registered as theirs is.
    const uint32_t segmentsBefore = mPersist->AsIVXPersistResourceManager()->GetSegmentCount();
    {
        // The inner scope drops the test's own reference to the package, so a descriptor still
        // open after the delete cannot be the test's doing.
        cKJAutoRefCount<cIQVPersistDBSegment> package;
        ASSERT_TRUE(mPersist->CreateGameDataSegment(cIQVPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                    folder.c_str(), "Shirt",
                                                    cIQVPersistSystem::kSegmentTypePackage, true));
        ASSERT_TRUE(package->AsIVXPersistDBSegment()->WriteRecord(
            cVXPersistResourceKey(0x1C4A276C, 0x7F000001, 1), "pixels", 6));
        ASSERT_TRUE(package->AsIVXPersistDBSegment()->Flush());
    }
    ASSERT_TRUE(fs::exists(folder + "Shirt.package"));
    char name[32];
    std::snprintf(name, sizeof(name), "%8.8x.prjdata", shirt->GetInstance());
    ASSERT_TRUE(fs::exists(StoreFolder() + name));

    EXPECT_TRUE(mSystem->DeleteProject(shirt));
    EXPECT_FALSE(fs::exists(StoreFolder() + name));
    EXPECT_FALSE(fs::exists(StoreFolder() + "Shirt"));
    EXPECT_EQ(FileText(outside), "keep");
    EXPECT_TRUE(fs::exists(mSample.Layout().userDataDir + "Projects"));
    // The count returns to its earlier value only if the delete also unregistered the package.
    EXPECT_EQ(mPersist->AsIVXPersistResourceManager()->GetSegmentCount(), segmentsBefore);
    for (const std::string& path : OpenFiles()) {
        // Linux still shows the old path of a removed file that is held open, with a suffix added,
        // so a substring search finds such leftovers too.
        EXPECT_EQ(path.find(folder), std::string::npos) << path;
        EXPECT_EQ(path.find(StoreFolder() + "Shirt"), std::string::npos) << path;
    }

    // It shares the name of the deleted project but was never saved, so its key is zero and there
    // is nothing to delete.
    auto never = NewProject("Shirt", nPendra::kProjectTypePlain);
    EXPECT_FALSE(mSystem->DeleteProject(never));
}

TEST_F(ProjectSystem, DeleteOfABadNameRemovesOnlyTheRecord) {
    auto good = NewProject("Keep", nPendra::kProjectTypePlain);
    ASSERT_TRUE(mSystem->SaveProject(good, nullptr));
    // A bystander folder, which must outlive every delete below.
    fs::create_directories(StoreFolder() + "Keep");
    auto bad = NewProject("Bad", nPendra::kProjectTypePlain);
    ASSERT_TRUE(mSystem->SaveProject(bad, nullptr));
    char name[32];
    std::snprintf(name, sizeof(name), "%8.8x.prjdata", bad->GetInstance());
    // Appended to the store path, the empty name and "." mean the store itself and ".." means its
    // parent, so deleting a folder by such a name would take far too much. The first pass removes
    // the record; the later ones must still succeed with the file already gone.
    for (const char* badName : {"", "..", "."}) {
        SCOPED_TRACE(badName);
        bad->SetName(badName);
        EXPECT_TRUE(mSystem->DeleteProject(bad));
        EXPECT_FALSE(fs::exists(StoreFolder() + name));
        EXPECT_TRUE(fs::exists(StoreFolder() + "Keep"));
        EXPECT_TRUE(fs::exists(mSample.Layout().userDataDir + "Projects"));
    }
    // A folder that is a link is not followed.
    auto linked = NewProject("Linked", nPendra::kProjectTypePlain);
    ASSERT_TRUE(mSystem->SaveProject(linked, nullptr));
    fs::create_directory_symlink(StoreFolder() + "Keep", StoreFolder() + "Linked");
    EXPECT_TRUE(mSystem->DeleteProject(linked));
    EXPECT_TRUE(fs::exists(StoreFolder() + "Keep"));
    EXPECT_TRUE(fs::is_empty(StoreFolder() + "Keep"));
}

TEST_F(ProjectSystem, SortsByDateNewestFirst) {
    // Saved neither in rising nor in falling order, so a list in order of saving, or its reverse,
    // would fail.
    for (int64_t modified : {100, 300, 200}) {
        auto project =
            NewProject(("P" + std::to_string(modified)).c_str(), nPendra::kProjectTypePlain, modified);
        ASSERT_TRUE(mSystem->SaveProject(project, nullptr));
    }
    nPendra::tProjectList projects;
    mSystem->GetSortedProjects(projects, nPendra::kSortProjectsByDate);
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(projects[0]->LastModified().time(), 300);
    EXPECT_EQ(projects[1]->LastModified().time(), 200);
    EXPECT_EQ(projects[2]->LastModified().time(), 100);
}

TEST_F(ProjectSystem, AnEmptyStoreAndUnreadableRecordsGiveWhatCanBeRead) {
    nPendra::tProjectList projects;
    // The leftover entry shows that the list is cleared first and not appended to, even when the
    // store has nothing to give.
    projects.push_back(NewProject("stale", nPendra::kProjectTypePlain));
    mSystem->GetSortedProjects(projects, nPendra::kSortProjectsByName);
    EXPECT_TRUE(projects.empty());

    auto readable = NewProject("Readable", nPendra::kProjectTypePlain);
    ASSERT_TRUE(mSystem->SaveProject(readable, nullptr));
    // Both names have the form of a real record file, so it is the contents that cannot be read:
    // one holds junk, the other is empty.
    WriteFile(StoreFolder() + "0badf00d.prjdata", "not a record");
    WriteFile(StoreFolder() + "0badf00e.prjdata", "");
    // The two files were written behind the system's back. The next listing must work after the
    // shutdown with no explicit restart, and must skip them without losing the readable project.
    mSystem->Shutdown();
    mSystem->GetSortedProjects(projects, nPendra::kSortProjectsByName);
    EXPECT_EQ(Names(projects), std::vector<std::string>{"Readable"});
}

TEST_F(ProjectSystem, NamesSortByTheCurrentLanguage) {
    // As bytes these are 0x62, 0x42, 0x61 and 0x41, so both capitals must come before both small
    // letters.
    for (const char* name : {"b", "B", "a", "A"}) {
        auto project = NewProject(name, nPendra::kProjectTypePlain);
        ASSERT_TRUE(mSystem->SaveProject(project, nullptr));
    }
    nPendra::tProjectList projects;
    mSystem->GetSortedProjects(projects, nPendra::kSortProjectsByName);
    // The current language's case-sensitive comparison on this host orders by the bytes.
    EXPECT_EQ(Names(projects), (std::vector<std::string>{"A", "B", "a", "b"}));
}

// A language whose collation orders letters first and, among equal letters, lower case first, as many
// locales do.
class cLowerFirstUtility : public cKJLanguageUtility {
public:
    int32_t CompareStrings(const cIVXString& first, const cIVXString& second,
                           bool caseSensitive) const override {
        // The comparison that ignores case decides first. Its result is final when the letters
        // differ or when the caller does not ask for case.
        const int folded = strcasecmp(first.Data(), second.Data());
        if (folded != 0 || !caseSensitive) {
            return folded < 0 ? -1 : folded > 0 ? 1 : 0;
        }
        // The sign is turned round on purpose: strcmp puts "A" (0x41) before "a" (0x61), so
        // comparing "A" with "a" returns 1 here and the small letter comes first.
        const int exact = std::strcmp(first.Data(), second.Data());
        return exact < 0 ? 1 : exact > 0 ? -1 : 0;
    }
};

class cLowerFirstLanguages : public cKJLanguageManager {
public:
    // Only id 0 has a utility; a sort asking for another id would get null and miss this
    // collation. The pointer refers to a member, so it is valid only while the manager lives.
    cIVXLanguageUtility* GetLanguageUtility(uint32_t languageId) override {
        return languageId == 0 ? &mUtility : nullptr;
    }

private:
    cLowerFirstUtility mUtility;
};

class ProjectSystemLowerFirst : public nJQProjectTest::ProjectStore {
protected:
    cKJLanguageManager* MakeLanguageManager() const override { return new cLowerFirstLanguages(); }
};

TEST_F(ProjectSystemLowerFirst, NamesDifferingInCaseFollowTheLanguageNotTheBytes) {
    for (const char* name : {"B", "a", "A", "b"}) {
        auto project = NewProject(name, nPendra::kProjectTypePlain);
        ASSERT_TRUE(mSystem->SaveProject(project, nullptr));
    }
    nPendra::tProjectList projects;
    mSystem->GetSortedProjects(projects, nPendra::kSortProjectsByName);
    // "a" and "A" tie without case and are then split small letter first, before either "b". Byte
    // order would give A, B, a, b instead.
    EXPECT_EQ(Names(projects), (std::vector<std::string>{"a", "A", "b", "B"}));
}

class ProjectSystemWithoutLanguage : public nJQProjectTest::ProjectStore {
protected:
    bool WithLanguageManager() const override { return false; }
};

// Without a collation the names cannot be ordered, so the list must still hold all three projects,
// in the order in which the store gives its keys.
TEST_F(ProjectSystemWithoutLanguage, NamesKeepTheStoreOrder) {
    for (const char* name : {"b", "c", "a"}) {
        auto project = NewProject(name, nPendra::kProjectTypePlain);
        ASSERT_TRUE(mSystem->SaveProject(project, nullptr));
    }
    nPendra::tProjectList projects;
    mSystem->GetSortedProjects(projects, nPendra::kSortProjectsByName);
    ASSERT_EQ(projects.size(), 3u);
    cVXPersistResourceKeyList keys;
    // The expected order is read from the segment and not written out, since it need not match the
    // order of saving. Segment 0 is taken to be the store, which the check for three keys
    // supports.
    mPersist->AsIVXPersistResourceManager()->GetSegmentByIndex(0)->GetResourceKeyList(&keys, nullptr);
    ASSERT_EQ(keys.size(), 3u);
    for (size_t index = 0; index < keys.size(); ++index) {
        EXPECT_EQ(projects[index]->GetKey(), keys[index]);
    }
}

// The preview edition's projects that the sample game writes, once the preview utility has merged them
// into the store, are the editor's own: listed with their names, kinds and texts, the clothing project with
// its numbers, and their exported images beside them in their folders.
TEST_F(ProjectSystem, ListsThePreviewEditionsProjectsMergedIntoTheStore) {
    ASSERT_TRUE(nQVSampleGame::WritePreviewEdition(mSample.Layout()));
    // Emptying the store first leaves only the preview's projects in it, so the list can be
    // compared exactly. The recursive copy stands in for the merge and brings the image folders
    // along.
    fs::remove_all(StoreFolder());
    fs::copy(mSample.Layout().previewUserDataDir + "Projects", StoreFolder(), fs::copy_options::recursive);
    nPendra::tProjectList projects;
    mSystem->GetSortedProjects(projects, nPendra::kSortProjectsByDate);
    ASSERT_EQ(Names(projects), (std::vector<std::string>{"Preview Eyes", "Preview Tee"}));
    EXPECT_EQ(projects[0]->GetType(), nPendra::kProjectTypeEyeColor);
    // The key must come through unchanged, including the same group that a normal save assigns by
    // default.
    EXPECT_EQ(projects[0]->GetKey(),
              cVXPersistResourceKey(nPendra::kProjectTypeEyeColor, 0x6CA3A629, 0x7F00E002));
    EXPECT_STREQ(projects[0]->ToolTipText(), "Eyes made with the preview");
    cKJAutoRefCount<nPendra::cIJQProjectEyeColor> eyes;
    // Checks that the record came back as an object of its own kind and does not merely carry the
    // type number.
    EXPECT_TRUE(projects[0]->QueryInterface(nPendra::cIJQProjectEyeColor::kIID, eyes.AsPPVoidParam()));

    EXPECT_EQ(projects[1]->GetType(), nPendra::kProjectTypeSkin);
    EXPECT_STREQ(projects[1]->ToolTipText(), "A tee made with the preview");
    EXPECT_EQ(projects[1]->LastModified().time(), 1136073600);
    cKJAutoRefCount<nPendra::cIJQProjectSkin> tee;
    // An assertion here, unlike for the eyes, because the lines below use the pointer.
    ASSERT_TRUE(projects[1]->QueryInterface(nPendra::cIJQProjectSkin::kIID, tee.AsPPVoidParam()));
    EXPECT_EQ(tee->Category(), 0x001u);
    EXPECT_EQ(tee->Outfit(), 4u);
    EXPECT_EQ(tee->Gender(), 1u);
    EXPECT_EQ(tee->Age(), 8u);
    // Each image is looked for in the folder that bears its project's name.
    for (const char* image : {"Preview Tee/top~stdMatBaseTextureName.bmp", "Preview Eyes/swatch.bmp"}) {
        EXPECT_TRUE(fs::is_regular_file(StoreFolder() + image)) << image;
    }
}

} // namespace
