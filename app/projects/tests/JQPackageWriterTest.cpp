// Packages that the projects and the editor write: made only where their file can be written, through the
// real persistence system over a sample-game home.

#include "app/projects/support/JQPackageWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/projects/tests/JQProjectTestSupport.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJString.h"

namespace {

namespace fs = std::filesystem;
using nJQProjectTest::FileText;
using nJQProjectTest::WriteFile;

// The persistence system over a sample-game home, as the application starts it.
class PackageWriterPlaces : public nJQProjectTest::ProjectStore {
protected:
    void SetUp() override {
        ProjectStore::SetUp();
        mRoot = mSample.Layout().userDataDir + "Places/";
        fs::create_directories(mRoot);
    }
    bool WithLanguageManager() const override { return false; }

    // Whether a registered segment has the path.
    bool Registered(const std::string& path) {
        cIVXPersistResourceManager* manager = mPersist->AsIVXPersistResourceManager();
        for (uint32_t index = 0; index < manager->GetSegmentCount(); ++index) {
            cKJString found;
            cIVXPersistDBSegment* segment = manager->GetSegmentByIndex(index);
            if (segment != nullptr && segment->GetPath(found) && path == found.ToChar()) {
                return true;
            }
        }
        return false;
    }

    std::string mRoot;
};

TEST_F(PackageWriterPlaces, APackageWhoseFileCannotBeWrittenIsRefused) {
    struct Case {
        const char* name;
        // Makes the place; answers the folder the package is asked for in.
        std::function<std::string(const std::string& root)> place;
        bool written;
    };
    const Case cases[] = {
        {"a folder that is a plain file",
         [](const std::string& root) {
             WriteFile(root + "Plain", "not a folder");
             return root + "Plain/";
         },
         false},
        {"a missing folder", [](const std::string& root) { return root + "Missing/"; }, false},
        {"a folder in place of the package's file",
         [](const std::string& root) {
             fs::create_directories(root + "Taken/Character.package");
             fs::create_directories(root + "Taken/Character.package.part");
             WriteFile(root + "Taken/Character.package.part/inside", "kept");
             return root + "Taken/";
         },
         false},
        {"a folder that may be written",
         [](const std::string& root) {
             fs::create_directories(root + "Open");
             return root + "Open/";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.place(mRoot);
        cKJAutoRefCount<cIQVPersistDBSegment> package;
        EXPECT_EQ(nPendra::CreateWritablePackage(*mPersist, 1, folder.c_str(), "Character", true, package),
                  c.written);
        EXPECT_EQ(package != nullptr, c.written);
        EXPECT_EQ(fs::is_regular_file(folder + "Character.package"), c.written);
        // A package without a file is not left registered.
        EXPECT_EQ(Registered(folder + "Character.package"),
                  c.written || fs::exists(folder + "Character.package"));

        nPendra::cJQPackageWriter writer;
        EXPECT_EQ(writer.Begin(folder, "Character"), c.written);
        EXPECT_EQ(writer.Package() != nullptr, c.written);
        writer.Discard();
    }
    // The saved-characters folder, where every kind's packaging goes, replaced by a plain file.
    const std::string saved = mSample.Layout().userDataDir + "SavedKivos";
    fs::remove_all(saved);
    WriteFile(saved, "not a folder");
    nPendra::cJQPackageWriter writer;
    EXPECT_FALSE(writer.BeginInSavedCharacters(0xABC, "Project"));
    EXPECT_EQ(writer.Package(), nullptr);
    EXPECT_EQ(FileText(saved), "not a folder");
}

} // namespace
