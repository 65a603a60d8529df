#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// scripts/test starts one virtual display for each parallel test and ctest hands each test one of them
// ("id:<display number>,slots:1"): the test's windows and the tools it runs (xdotool) use that display
// alone, so window tests of different test processes never share a pointer or a focus.
void UseAllocatedDisplay() {
    const char* allocation = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (allocation == nullptr) {
        return;
    }
    const char* id = std::strstr(allocation, "id:");
    if (id == nullptr) {
        return;
    }
    id += 3;
    const size_t length = std::strcspn(id, ",;");
    const std::string display = ":" + std::string(id, length);
    setenv("DISPLAY", display.c_str(), 1);
}

} // namespace

int main(int argc, char** argv) {
    UseAllocatedDisplay();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
