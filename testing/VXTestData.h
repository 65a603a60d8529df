#pragma once

#include <string>

namespace vx::testing {

// The fixture folder of the running test program (<folder>/tests/data) and the program's own path. Each
// test program built by vx_test() defines them in a generated file, so the paths stay off the compile lines.
const char* TestDataDir();
const char* TestBinaryPath();

inline std::string DataPath(const std::string& relative = {}) {
    std::string path = TestDataDir();
    if (!relative.empty())
        path += "/" + relative;
    return path;
}

} // namespace vx::testing

// The names older tests use.
#define VX_TEST_DATA_DIR (::vx::testing::TestDataDir())
#define VX_TEST_BINARY (::vx::testing::TestBinaryPath())
