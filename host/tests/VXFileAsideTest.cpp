#include "host/VXFileAside.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace fs = std::filesystem;
using vx::testing::ReadFileText;

// Copies already set aside (and a folder in the way of a name) are never replaced: the next free name is
// taken, and a folder is moved aside as a file is.
TEST(VXFileAside, TakesTheFirstFreeNameAndNeverReplacesACopy) {
    vx::testing::TempDir folder;
    const std::string path = folder / "Groups.cache";
    std::ofstream(path + ".corrupt") << "first";
    fs::create_directory(path + ".corrupt-2");
    std::ofstream(path + ".corrupt-3") << "third";
    std::ofstream(path) << "fourth";
    std::string movedTo = "unchanged";
    int error = 0;
    ASSERT_TRUE(vx::host::MoveAside(path, ".corrupt", movedTo, error)) << error;
    EXPECT_EQ(movedTo, path + ".corrupt-4");
    EXPECT_EQ(ReadFileText(path + ".corrupt-4"), "fourth");
    EXPECT_EQ(ReadFileText(path + ".corrupt"), "first");
    EXPECT_TRUE(fs::is_directory(path + ".corrupt-2"));
    EXPECT_EQ(ReadFileText(path + ".corrupt-3"), "third");
    EXPECT_FALSE(fs::exists(path));

    fs::create_directory(path);
    ASSERT_TRUE(vx::host::MoveAside(path, ".corrupt", movedTo, error)) << error;
    EXPECT_EQ(movedTo, path + ".corrupt-5");
    EXPECT_TRUE(fs::is_directory(movedTo));

    movedTo = "unchanged";
    EXPECT_FALSE(vx::host::MoveAside(path, ".corrupt", movedTo, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(movedTo, "unchanged");
}
