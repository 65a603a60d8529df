/*
 * Checks that setting a damaged file aside moves it to a free name in the same folder, and that an
 * attempt with no file to move changes nothing. Each test works in a temporary folder of its own
 * and compares the path reported by SetFileAside with what is then on disk.
 */
#include "files/KJSetAside.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace {

namespace fs = std::filesystem;

TEST(KJSetAside, EachDamagedCopyKeepsANameOfItsOwn) {
    vx::testing::TempDir folder;
    const std::string path = folder / "Cache.package";
    const std::vector<std::string> expected = {"Cache.package.corrupt", "Cache.package.corrupt-2",
                                               "Cache.package.corrupt-3"};
    // Every round can write the same path again because the call before moved the file away. The
    // names taken so far decide the next one: round 0 gets the plain suffix, round 1 gets -2 and
    // round 2 gets -3.
    for (size_t round = 0; round < expected.size(); ++round) {
        SCOPED_TRACE(round);
        // The text differs by round, so a copy overwritten by a later round shows up in the second
        // loop.
        const std::string bytes = "damaged copy " + std::to_string(round);
        vx::testing::WriteFileText(path, bytes);
        std::string aside;
        ASSERT_TRUE(nKJSetAside::SetFileAside(cKJString(path.c_str()), aside));
        EXPECT_EQ(aside, folder / expected[round]);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(vx::testing::ReadFileText(aside), bytes);
    }
    // The earlier copies are as they were set aside.
    for (size_t round = 0; round < expected.size(); ++round) {
        EXPECT_EQ(vx::testing::ReadFileText(folder / expected[round]),
                  "damaged copy " + std::to_string(round));
    }

    // A name taken by something else is passed over, never replaced.
    fs::create_directory(folder / "Other.package.corrupt");
    vx::testing::WriteFileText(folder / "Other.package", "damaged");
    std::string aside;
    ASSERT_TRUE(nKJSetAside::SetFileAside(cKJString((folder / "Other.package").c_str()), aside));
    EXPECT_EQ(aside, folder / "Other.package.corrupt-2");
    EXPECT_TRUE(fs::is_directory(folder / "Other.package.corrupt"));
}

TEST(KJSetAside, NothingMovesWithoutAFileToMove) {
    vx::testing::TempDir folder;
    struct Case {
        const char* name;
        bool makeFolder;
    };
    for (const Case& c : {Case{"missing", false}, Case{"a folder", true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".package");
        if (c.makeFolder) {
            fs::create_directory(path);
        }
        // The marker text shows that a failed call leaves the caller's string as it was.
        std::string aside = "unchanged";
        EXPECT_FALSE(nKJSetAside::SetFileAside(cKJString(path.c_str()), aside));
        EXPECT_EQ(aside, "unchanged");
        EXPECT_FALSE(fs::exists(path + ".corrupt"));
        EXPECT_EQ(fs::exists(path), c.makeFolder);
    }
}

} // namespace
