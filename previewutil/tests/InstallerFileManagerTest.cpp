#include "previewutil/InstallerFileManager.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "previewutil/tests/PreviewTrees.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace fs = std::filesystem;
using vx::preview::InstallerFileManager;
using vx::preview::InstallerMergeHandler;
using vx::preview::testing::ReadTree;
using vx::preview::testing::Tree;
using vx::preview::testing::WriteTree;

namespace {

// Records what the merge told it, stops after a number of entries and answers copy errors as told.
class RecordingHandler : public InstallerMergeHandler {
public:
    int proceedLimit = -1; // Entries after which ShouldProceed answers false; -1 never.
    bool passOverErrors = false;
    int entries = 0;
    std::vector<std::string> copied;
    std::vector<std::pair<std::string, std::string>> errors;

    bool ShouldProceed() override { return proceedLimit < 0 || ++entries < proceedLimit; }
    void WillProcessPath(const std::string& path) override { copied.push_back(path); }
    bool ShouldProceedAfterError(const std::string& path, const std::string& message) override {
        errors.emplace_back(path, message);
        return passOverErrors;
    }
};

class Merge : public ::testing::Test {
protected:
    std::string Source() const { return mDir / "source"; }
    std::string Destination() const { return mDir / "destination"; }
    // The names the merge left in a destination folder that are not in `tree` (temporary copies).
    std::vector<std::string> StrayNames(const std::string& folder, const Tree& tree,
                                        const std::string& prefix) {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = prefix + entry.path().filename().string();
            if (tree.count(name) == 0)
                stray.push_back(name);
        }
        return stray;
    }

    vx::testing::TempDir mDir;
};

const Tree kSourceTree = {
    {"Projects", "d"},
    {"Projects/hair.package", "f:hair bytes"},
    {"Projects/Skins", "d"},
    {"Projects/Skins/tone.package", "f:tone"},
    {"Projects/Skins/Empty", "d"},
    {"note.txt", "f:a note"},
    {"relative link", "l:Projects/hair.package"},
    {"upward link", "l:../../outside"},
    {"absolute link", "l:/etc/passwd"},
};

} // namespace

TEST_F(Merge, MissingDestinationReceivesTheWholeTree) {
    for (bool withHandler : {false, true}) {
        SCOPED_TRACE(withHandler ? "handler" : "no handler");
        fs::remove_all(Source());
        fs::remove_all(Destination());
        WriteTree(Source(), kSourceTree);
        chmod((Source() + "/note.txt").c_str(), 0604);
        RecordingHandler handler;
        EXPECT_TRUE(
            InstallerFileManager::MergePath(Source(), Destination(), withHandler ? &handler : nullptr));
        EXPECT_EQ(ReadTree(Destination()), kSourceTree);
        struct stat copied;
        ASSERT_EQ(stat((Destination() + "/note.txt").c_str(), &copied), 0);
        EXPECT_EQ(copied.st_mode & 0777, 0604u);
        if (withHandler) {
            // Told before each file and link, never for folders.
            EXPECT_EQ(handler.copied.size(), 6u);
            EXPECT_TRUE(handler.errors.empty());
        }
    }
}

TEST_F(Merge, ReplacesFilesAndKeepsWhatTheSourceLacks) {
    WriteTree(Source(), kSourceTree);
    const Tree destination = {
        {"Projects", "d"},
        {"Projects/hair.package", "f:the old hair, longer than the new"},
        {"Projects/mine.package", "f:kept"},
        {"Projects/Skins", "d"},
        {"relative link", "f:a file where the source has a link"},
        {"absolute link", "l:/somewhere/else"},
        {"Other", "d"},
        {"Other/kept.txt", "f:kept too"},
    };
    WriteTree(Destination(), destination);
    EXPECT_TRUE(InstallerFileManager::MergePath(Source(), Destination(), nullptr));
    Tree expected = kSourceTree;
    expected.insert({"Projects/mine.package", "f:kept"});
    expected.insert({"Other", "d"});
    expected.insert({"Other/kept.txt", "f:kept too"});
    EXPECT_EQ(ReadTree(Destination()), expected);
}

// Replacing writes each copy beside the old file and exchanges the two; the old files are reused for later
// copies of the folder. A file with another link keeps its contents there, and nothing is left behind.
TEST_F(Merge, ReplacedFilesLeaveNoTraceAndOtherLinksKeepTheirContents) {
    Tree source = {{"Folder", "d"}, {"Folder/Sub", "d"}, {"Folder/Sub/deep.package", "f:new deep"}};
    Tree destination = {{"Folder", "d"}, {"Folder/Sub", "d"}, {"Folder/Sub/deep.package", "f:old"}};
    for (int i = 0; i < 12; ++i) {
        std::string name = "Folder/file" + std::to_string(i);
        source[name] = "f:new " + std::to_string(i) + std::string(static_cast<size_t>(i) * 1000, 'n');
        destination[name] = "f:old " + std::string(static_cast<size_t>(12 - i) * 700, 'o');
    }
    WriteTree(Source(), source);
    WriteTree(Destination(), destination);
    // Every second old file has a second name outside the merged folder.
    fs::create_directories(mDir / "elsewhere");
    for (int i = 0; i < 12; i += 2)
        fs::create_hard_link(Destination() + "/Folder/file" + std::to_string(i),
                             mDir / ("elsewhere/" + std::to_string(i)));
    Tree others = ReadTree(mDir / "elsewhere");
    EXPECT_TRUE(InstallerFileManager::MergePath(Source(), Destination(), nullptr));
    Tree after = ReadTree(Destination());
    EXPECT_EQ(after, source);
    EXPECT_TRUE(StrayNames(Destination() + "/Folder", after, "Folder/").empty());
    EXPECT_TRUE(StrayNames(Destination() + "/Folder/Sub", after, "Folder/Sub/").empty());
    EXPECT_EQ(ReadTree(mDir / "elsewhere"), others);
}

TEST_F(Merge, NothingToMergeGivesTrueAndCreatesNothing) {
    struct Case {
        const char* name;
        Tree source; // Empty: no source at all.
        bool sourceIsFile;
    };
    const Case kCases[] = {
        {"missing source", {}, false},
        {"source root is a file", {}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Source());
        if (c.sourceIsFile)
            WriteTree(mDir.Path(), {{"source", "f:just a file"}});
        RecordingHandler handler;
        EXPECT_TRUE(InstallerFileManager::MergePath(Source(), Destination(), &handler));
        EXPECT_FALSE(fs::exists(fs::symlink_status(Destination())));
        EXPECT_TRUE(handler.copied.empty());
    }
}

TEST_F(Merge, FolderAgainstFileEndsTheMergeAndLeavesTheEntry) {
    struct Case {
        const char* name;
        Tree source;
        Tree destination;
        std::string conflict; // The destination entry that stays as it was.
    };
    const Case kCases[] = {
        {"root folder against a file", {{"a", "f:x"}}, {}, ""},
        {"root file against a folder", {}, {{"a", "f:x"}}, ""},
        {"folder against a file",
         {{"Deep", "d"}, {"Deep/x", "d"}, {"Deep/x/inner", "f:inner"}},
         {{"Deep", "d"}, {"Deep/x", "f:a file"}},
         "Deep/x"},
        {"file against a folder",
         {{"Deep", "d"}, {"Deep/x", "f:a file"}},
         {{"Deep", "d"}, {"Deep/x", "d"}, {"Deep/x/mine", "f:mine"}},
         "Deep/x"},
        {"folder against a link to a folder",
         {{"Deep", "d"}, {"Deep/x", "d"}, {"Deep/x/inner", "f:inner"}},
         {{"Deep", "d"}, {"Deep/x", "l:../../outside"}},
         "Deep/x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Source());
        fs::remove_all(Destination());
        fs::remove_all(mDir / "outside");
        fs::create_directories(mDir / "outside");
        if (std::string(c.name) == "root folder against a file") {
            WriteTree(Source(), c.source);
            WriteTree(mDir.Path(), {{"destination", "f:root file"}});
        } else if (std::string(c.name) == "root file against a folder") {
            WriteTree(mDir.Path(), {{"source", "f:root file"}});
            WriteTree(Destination(), c.destination);
        } else {
            // Files beside the conflict, merged or not depending on the order of the folder's entries.
            Tree source = c.source;
            for (int i = 0; i < 6; ++i)
                source["Deep/file" + std::to_string(i)] = "f:new " + std::to_string(i);
            WriteTree(Source(), source);
            WriteTree(Destination(), c.destination);
        }
        Tree before = ReadTree(Destination());
        RecordingHandler handler;
        EXPECT_FALSE(InstallerFileManager::MergePath(Source(), Destination(), &handler));
        Tree after = ReadTree(Destination());
        if (c.conflict.empty()) {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(handler.copied.empty());
            continue;
        }
        EXPECT_EQ(after.at(c.conflict), before.at(c.conflict));
        // Whatever was copied before the conflict is there whole; nothing of the conflicting folder's
        // contents was merged, and nothing reached the folder a destination link points to.
        for (const std::string& path : handler.copied) {
            std::string relative = fs::path(path).lexically_relative(Source()).string();
            EXPECT_EQ(after[relative], ReadTree(Source())[relative]) << relative;
        }
        EXPECT_EQ(after.count("Deep/x/inner"), 0u);
        EXPECT_TRUE(fs::is_empty(mDir / "outside"));
    }
}

TEST_F(Merge, HandlerThatStopsAfterTheFirstEntryLeavesOneEntry) {
    WriteTree(Source(), kSourceTree);
    RecordingHandler handler;
    handler.proceedLimit = 1;
    EXPECT_FALSE(InstallerFileManager::MergePath(Source(), Destination(), &handler));
    EXPECT_EQ(handler.entries, 1);
    Tree merged = ReadTree(Destination());
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged.begin()->second, kSourceTree.at(merged.begin()->first));
}

TEST_F(Merge, LinksAreCopiedAsTheirTextAndNeverEntered) {
    fs::create_directories(mDir / "outside");
    WriteTree(mDir / "outside", {{"secret", "f:outside"}});
    const Tree source = {
        {"to folder", "l:" + (mDir / "outside")},
        {"upward", "l:../outside"},
        {"dangling", "l:no such entry"},
        {"replaces link", "f:new file"},
    };
    WriteTree(Source(), source);
    // A destination link of a source file's name is replaced as an entry; its target is not written.
    WriteTree(Destination(), {{"replaces link", "l:../outside/secret"}});
    EXPECT_TRUE(InstallerFileManager::MergePath(Source(), Destination(), nullptr));
    EXPECT_EQ(ReadTree(Destination()), source);
    EXPECT_EQ(ReadTree(mDir / "outside"), (Tree{{"secret", "f:outside"}}));

    // A source root that is a link to a folder is not followed.
    fs::remove_all(Destination());
    fs::create_directory_symlink(mDir / "outside", mDir / "linked source");
    EXPECT_TRUE(InstallerFileManager::MergePath(mDir / "linked source", Destination(), nullptr));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Destination())));
}

TEST_F(Merge, CopyErrorsAreAskedAboutAndAFailedCopyKeepsTheOldFile) {
    struct Case {
        const char* name;
        bool passOver;
        bool result;
    };
    const Case kCases[] = {
        {"passed over", true, true},
        {"refused", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Source());
        fs::remove_all(Destination());
        // A named pipe is not a file the merge copies; its copy fails whoever runs the test.
        WriteTree(Source(), {{"Folder", "d"}, {"Folder/pipe", "p"}});
        for (int i = 0; i < 5; ++i)
            WriteTree(Source(), {{"Folder/file" + std::to_string(i), "f:new"}});
        const Tree destination = {{"Folder", "d"}, {"Folder/pipe", "f:the user's old file"}};
        WriteTree(Destination(), destination);
        RecordingHandler handler;
        handler.passOverErrors = c.passOver;
        EXPECT_EQ(InstallerFileManager::MergePath(Source(), Destination(), &handler), c.result);
        ASSERT_EQ(handler.errors.size(), 1u);
        EXPECT_EQ(handler.errors[0].first, Source() + "/Folder/pipe");
        EXPECT_FALSE(handler.errors[0].second.empty());
        Tree after = ReadTree(Destination());
        EXPECT_EQ(after.at("Folder/pipe"), "f:the user's old file");
        EXPECT_EQ(after.size(), c.passOver ? 7u : 2u + (handler.copied.size() - 1));
        EXPECT_TRUE(StrayNames(Destination() + "/Folder", after, "Folder/").empty());
    }
}

// A folder that cannot be opened (here: no descriptor left) is reported like a copy error, never passed
// over in silence.
TEST_F(Merge, UnreadableFolderIsReportedToTheHandler) {
    std::string deep = "Deep";
    Tree source = {{"top.txt", "f:top"}};
    for (int level = 0; level < 40; ++level) {
        source[deep] = "d";
        deep += "/Deep";
    }
    WriteTree(Source(), source);
    for (bool passOver : {false, true}) {
        SCOPED_TRACE(passOver ? "passed over" : "refused");
        fs::remove_all(Destination());
        int status = vx::testing::RunInChild([&] {
            struct rlimit limit = {24, 24};
            setrlimit(RLIMIT_NOFILE, &limit);
            RecordingHandler handler;
            handler.passOverErrors = passOver;
            bool merged = InstallerFileManager::MergePath(Source(), Destination(), &handler);
            bool reported = handler.errors.size() == 1 &&
                            handler.errors[0].second.find("Too many open files") != std::string::npos;
            return (merged == passOver && reported) ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        if (passOver) {
            EXPECT_EQ(ReadTree(Destination()).count("top.txt"), 1u);
        }
    }
}

TEST(InstallerFileManager, ExistenceTestsFollowLinksOnlyWhenAsked) {
    vx::testing::TempDir dir;
    WriteTree(dir.Path(),
              {{"folder", "d"}, {"file", "f:x"}, {"link to folder", "l:folder"}, {"dangling", "l:none"}});
    struct Case {
        const char* name;
        bool traverse;
        bool exists;
        bool isFolder;
    };
    const Case kCases[] = {
        {"folder", false, true, true},          {"file", false, true, false},
        {"link to folder", false, true, false}, {"link to folder", true, true, true},
        {"dangling", false, true, false},       {"dangling", true, false, false},
        {"missing", false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.traverse ? " traversed" : ""));
        std::string path = dir / c.name;
        bool isFolder = !c.isFolder; // Left untouched when the entry is missing.
        EXPECT_EQ(InstallerFileManager::FileExistsAtPath(path, &isFolder, c.traverse), c.exists);
        EXPECT_EQ(InstallerFileManager::FileExistsAtPath(path, c.traverse), c.exists);
        EXPECT_EQ(isFolder, c.exists ? c.isFolder : !c.isFolder);
    }
}
