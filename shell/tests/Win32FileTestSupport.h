#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace vx::shelltest {

// A test that works inside a fresh temporary folder, which is also the current folder while it
// runs, so that relative DOS paths land there.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char previous[4096];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        mPrevious = previous;
        ASSERT_EQ(chdir(mFolder.Path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(mPrevious.c_str()), 0); }

    // The POSIX path of a name in the folder.
    std::string Posix(const std::string& name) const { return mFolder / name; }
    // The same as an absolute DOS-style path with a drive letter.
    std::string Dos(const std::string& name) const {
        std::string path = "C:" + mFolder / name;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    static void Write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::string& path) { return vx::testing::ReadFileText(path); }

    vx::testing::TempDir mFolder;

private:
    std::string mPrevious;
};

} // namespace vx::shelltest
