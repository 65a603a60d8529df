/*
 * Checks how FixCommandLine puts the application's path at the front of a command line, either in
 * place of the program's own name or ahead of the other arguments. Each test builds a line, lets
 * the call change it in place and then looks at the resulting arguments. The path is given
 * explicitly, overlong, empty or left to the default.
 */
#include "system/KJAppCmdLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr const char kAppPath[] = "/Applications/Morphery.app/Contents/MacOS/Morphery";

// Copies the arguments into strings so that a comparison checks their contents and number, not the
// pointers.
std::vector<std::string> Arguments(const cKJCmdLine& line) {
    std::vector<std::string> arguments;
    for (int32_t i = 0; i < line.argc(); ++i) {
        arguments.emplace_back(line.argv(i));
    }
    return arguments;
}

} // namespace

TEST(cKJAppCmdLine, FixCommandLineMakesTheFirstArgumentTheAppPath) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> arguments;
    };
    const Case kCases[] = {
        {"own name with extension is replaced", "Morphery.exe -w", {kAppPath, "-w"}},
        {"own name ignoring case and folders", "C:\\Games\\MORPHERY -w", {kAppPath, "-w"}},
        {"old Mac folder separator", "Disk:Apps:morphery.app", {kAppPath}},
        {"switch only gets the path before it", "-w", {kAppPath, "-w"}},
        {"other program gets the path before it", "Parcelor.exe -w", {kAppPath, "Parcelor.exe", "-w"}},
        {"empty line gets the path", "", {kAppPath}},
    };
    const cKJString path(kAppPath);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJCmdLine line(c.text);
        cKJAppCmdLine::FixCommandLine(line, &path);
        EXPECT_EQ(Arguments(line), c.arguments);
    }
}

TEST(cKJAppCmdLine, FixCommandLineCutsLongPathsAndSkipsAnEmptyOne) {
    // The path is 601 characters long with its slash, and the check below expects the first 511 of
    // them.
    const cKJString longPath("/" + std::string(600, 'a'));
    cKJCmdLine line("-w");
    cKJAppCmdLine::FixCommandLine(line, &longPath);
    ASSERT_EQ(line.argc(), 2);
    EXPECT_EQ(line[0].Strlen(), 511u);

    // With an empty path nothing is put in front, so "-w" stays the first argument.
    const cKJString empty;
    cKJCmdLine other("-w");
    cKJAppCmdLine::FixCommandLine(other, &empty);
    EXPECT_EQ(Arguments(other), std::vector<std::string>{"-w"});
}

TEST(cKJAppCmdLine, FixCommandLineDefaultsToTheRunningProgram) {
    cKJCmdLine line("-w");
    cKJAppCmdLine::FixCommandLine(line);
    ASSERT_EQ(line.argc(), 2);
    const std::string first = line.argv(0);
    EXPECT_EQ(first.front(), '/');
    EXPECT_NE(first.find("vx_system_tests"), std::string::npos) << first;

    // This name matches the test program's own, so it is replaced and the line keeps two
    // arguments. The test relies on the binary being called vx_system_tests.
    cKJCmdLine named("vx_system_tests.exe -w");
    cKJAppCmdLine::FixCommandLine(named);
    EXPECT_EQ(Arguments(named), (std::vector<std::string>{first, "-w"}));
}
