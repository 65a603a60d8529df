// The installer's library set is checked by scripts/lint: here on small trees of its own, with one
// library outside the set that the installer's program, a library of the set or an include reaches.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"

namespace {

struct LintResult {
    int status = -1;
    std::string output;
};

LintResult RunLint(const std::string& root) {
    // TestDataDir is <source root>/installer/tests/data.
    const std::filesystem::path source =
        std::filesystem::path(vx::testing::TestDataDir()).parent_path().parent_path().parent_path();
    const std::string command =
        "python3 '" + (source / "scripts" / "lint").string() + "' --root '" + root + "' 2>&1";
    LintResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        result.output += buffer;
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void Write(const std::string& root, const std::string& relative, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(InstallerFormLibrarySet, LintRefusesLinksAndIncludesOutsideTheSet) {
    struct Case {
        const char* name;
        const char* programLinks;   // the Parcelor program's libraries besides vx_installer
        const char* setupLinks;     // the set-up library's dependencies
        const char* programInclude; // a header the program includes
        const char* refusal;        // a line lint prints, or null when the tree passes
    };
    const Case cases[] = {
        {"only the set", "vx_setup", "vx_text", "setup/Setup.h", nullptr},
        {"the program links the web service", "vx_setup vx_web", "vx_text", "setup/Setup.h",
         "Parcelor links vx_web, which is outside the installer's library set"},
        {"a library of the set pulls in the application object", "vx_setup", "vx_text PRIVATE vx_app",
         "setup/Setup.h", "vx_setup links vx_app, which is outside the installer's library set"},
        {"the program includes the web service", "vx_setup", "vx_text", "web/Web.h",
         "installer/program/Main.cpp: includes web/Web.h of vx_web, which is outside the installer's library "
         "set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vx::testing::TempDir tree;
        const std::string root = tree.Path();
        Write(root, "text/CMakeLists.txt", "vx_library(vx_text)\n");
        Write(root, "text/Text.h", "#pragma once\n");
        Write(root, "web/CMakeLists.txt", "vx_library(vx_web PUBLIC vx_text)\n");
        Write(root, "web/Web.h", "#pragma once\n");
        Write(root, "app/CMakeLists.txt", "vx_library(vx_app PUBLIC vx_web)\n");
        Write(root, "setup/CMakeLists.txt",
              std::string("vx_library(vx_setup PUBLIC ") + c.setupLinks + ")\n");
        Write(root, "setup/Setup.h", "#pragma once\n#include \"text/Text.h\"\n");
        Write(root, "installer/CMakeLists.txt", "vx_library(vx_installer PUBLIC vx_text PRIVATE vx_setup)\n");
        Write(root, "installer/ParcelorLibraries.cmake",
              "# The set.\nset(VX_PARCELOR_LIBRARIES vx_text vx_setup vx_installer)\n");
        Write(root, "installer/program/CMakeLists.txt",
              std::string(
                  "add_executable(Parcelor Main.cpp)\ntarget_link_libraries(Parcelor PRIVATE vx_installer ") +
                  c.programLinks + ")\n");
        Write(root, "installer/program/Main.cpp", std::string("#include \"") + c.programInclude + "\"\n");
        // A library outside the set that nothing of the installer reaches is no concern of the check.
        Write(root, "editor/CMakeLists.txt", "vx_library(vx_editor PUBLIC vx_app vx_setup)\n");

        const LintResult result = RunLint(root);
        if (c.refusal == nullptr) {
            EXPECT_EQ(result.status, 0) << result.output;
        } else {
            EXPECT_EQ(result.status, 1) << result.output;
            EXPECT_NE(result.output.find(c.refusal), std::string::npos) << result.output;
        }
    }
}

TEST(InstallerFormLibrarySet, TheProjectsSetNamesLibrariesOfTheTreeAndPasses) {
    const std::filesystem::path source =
        std::filesystem::path(vx::testing::TestDataDir()).parent_path().parent_path().parent_path();
    // Other rules of the lint are not this test's concern; no line of the set check may appear.
    const LintResult result = RunLint(source.string());
    EXPECT_NE(result.status, -1);
    EXPECT_EQ(result.output.find("installer's library set"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("ParcelorLibraries.cmake"), std::string::npos) << result.output;
}
