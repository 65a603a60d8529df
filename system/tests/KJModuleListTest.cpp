/*
 * Checks the module list, the mapping from an address to its module and section, and the reading
 * of one source line, using the running test program as the known case. ProgramPath and
 * LocalFunction supply the expected path and an address inside that program's code. The failure
 * cases start from stale outputs, so they also prove that a refused call clears what it was given.
 */
#include "system/KJModuleList.h"

#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/VXTempHome.h"

namespace {

std::string ProgramPath() {
    char path[4096];
    // readlink writes no terminating null, so the string is built from the returned length; a
    // failure gives an empty path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

void LocalFunction() {}

} // namespace

TEST(KJModuleList, ListsTheTestProgramAroundItsCode) {
    std::vector<cKJModuleEntry> modules;
    ASSERT_TRUE(KJGetModuleList(modules, 0));
    const std::string program = ProgramPath();
    const auto code = reinterpret_cast<uintptr_t>(&LocalFunction);
    bool found = false;
    for (const cKJModuleEntry& module : modules) {
        EXPECT_EQ(module.mName.find('/'), std::string::npos) << module.mPath;
        if (module.mPath == program) {
            found = true;
            EXPECT_EQ(module.mName, program.substr(program.rfind('/') + 1));
            EXPECT_LE(module.mBase, code);
            EXPECT_LT(code, module.mBase + module.mSize);
        }
    }
    EXPECT_TRUE(found) << program;

    std::vector<cKJModuleEntry> byId;
    // Id 0 above stood for the calling process, so its real id must give as many modules.
    ASSERT_TRUE(KJGetModuleList(byId, static_cast<int32_t>(getpid())));
    EXPECT_EQ(byId.size(), modules.size());
}

TEST(KJModuleList, UnknownProcessGivesAnEmptyList) {
    std::vector<cKJModuleEntry> modules(1);
    EXPECT_FALSE(KJGetModuleList(modules, -7));
    EXPECT_TRUE(modules.empty());
}

TEST(KJModuleList, LogicalAddressNamesTheModuleAndSegment) {
    cKJString module;
    uint32_t section = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(KJGetLogicalAddress(reinterpret_cast<const void*>(&LocalFunction), module, section, offset));
    EXPECT_EQ(module, ProgramPath());
    EXPECT_GE(section, 1u);

    module = "stale";
    section = 5;
    offset = 5;
    EXPECT_FALSE(KJGetLogicalAddress(reinterpret_cast<const void*>(uintptr_t{16}), module, section, offset));
    EXPECT_TRUE(module.empty());
    EXPECT_EQ(section, 0u);
    EXPECT_EQ(offset, 0u);
}

TEST(KJModuleList, ReadsASourceLineByIndex) {
    vx::testing::TempDir dir;
    const std::string path = dir / "source.cpp";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the reads below.
    std::ofstream(path) << "first\nsecond\r\nthird\n";
    struct Case {
        const char* name;
        int32_t index;
        bool ok;
        const char* line;
    };
    // Indexes count from 0 and a negative one reads the first line. Index 3 is refused because the
    // final newline starts no fourth line.
    const Case kCases[] = {
        {"first", 0, true, "first"},     {"CR LF line", 1, true, "second"}, {"last", 2, true, "third"},
        {"negative", -3, true, "first"}, {"beyond", 3, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJString line("stale");
        EXPECT_EQ(KJReadSourceLine(cKJString(path), c.index, line), c.ok);
        EXPECT_EQ(line, c.line);
    }
    cKJString line("stale");
    EXPECT_FALSE(KJReadSourceLine(cKJString(dir / "missing.cpp"), 0, line));
    EXPECT_TRUE(line.empty());
}
