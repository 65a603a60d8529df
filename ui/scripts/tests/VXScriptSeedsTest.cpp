#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/VXTestData.h"
#include "ui/scripts/tests/VXScriptRecorder.h"

namespace {

// The fuzz target's hand-made seeds run as the fuzz target runs them.
TEST(cVXScriptTerp, RunsTheFuzzSeeds) {
    // The folder is named from the test data folder, which a checkout need not have, so ".." is taken
    // lexically rather than through the file system.
    const std::filesystem::path seeds =
        std::filesystem::path(vx::testing::DataPath("../../../../fuzz/seeds/uiscript_fuzz"))
            .lexically_normal();
    ASSERT_TRUE(std::filesystem::is_directory(seeds)) << seeds;
    vx::testing::ScriptHarness harness;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(harness.Run(text), "");
        ++count;
    }
    EXPECT_GE(count, 20);

    // The window words are known only inside a tag.
    EXPECT_EQ(harness.Run("<LEGACY id=7 caption=\"a&amp;b\"><T id=1>"), "");
    const std::vector<std::string> expected = {"ScriptBegin",
                                               "BeginExecuteTag 0xfa450242",
                                               "ApplyProperty 0x100 u32:7",
                                               "ApplyProperty 0x105 text:a&b",
                                               "EndExecuteTag 0xfa450242",
                                               "ScriptTag 0xfa450242 [0x100 u32:7, 0x105 text:a&b]",
                                               "BeginExecuteTag 0x10",
                                               "ApplyProperty 0x100 u32:1",
                                               "EndExecuteTag 0x10",
                                               "ScriptTag 0x10 [0x100 u32:1]",
                                               "ScriptEnd true"};
    EXPECT_EQ(harness.Log(), expected);
}

} // namespace
