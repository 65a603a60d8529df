#pragma once

#include <string>

// The fixture folder of the test program being built: <folder>/tests/data.
#ifndef VX_TEST_DATA_DIR
#define VX_TEST_DATA_DIR "."
#endif

namespace vx::testing {

inline std::string DataPath(const std::string& relative = {}) {
    std::string path = VX_TEST_DATA_DIR;
    if (!relative.empty())
        path += "/" + relative;
    return path;
}

} // namespace vx::testing
