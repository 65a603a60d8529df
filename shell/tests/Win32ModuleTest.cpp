/*
 * Checks module lookup, function lookup by name and module file names in the Win32 process layer.
 * There is one module, the running program, and the known system library names all give its
 * handle. Expected paths come from the program's own link under /proc, rewritten with backslashes,
 * so the tests need a Linux-style /proc.
 */
#include "shell/Win32Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string ProgramPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::string AsDosPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

TEST(Win32Module, SystemModuleNamesGiveTheProgramsModule) {
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    struct Case {
        const char* name;
        bool known;
    };
    // Matching ignores case and accepts a name with or without ".dll", but it is not a prefix
    // match, and a path in front of a system name is refused.
    const Case kCases[] = {
        {"KERNEL32.DLL", true}, {"kernel32", true},       {"Shell32.dll", true},   {"user32.DLL", true},
        {"tlhelp32.dll", true}, {"rasapi32.dll", true},   {"psapi.dll", true},     {"Ole32.dll", false},
        {"ijl15.dll", false},   {"kernel32x.dll", false}, {"C:\\kernel32", false}, {"", false},
        {"libc.so.6", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLibraryA(c.name), c.known ? program : nullptr);
        EXPECT_EQ(GetModuleHandleA(c.name), c.known ? program : nullptr);
        // Widening character by character is enough because the names are plain ASCII.
        const std::u16string wide(c.name, c.name + std::char_traits<char>::length(c.name));
        EXPECT_EQ(LoadLibraryW(reinterpret_cast<LPCWSTR>(wide.c_str())), c.known ? program : nullptr);
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), program);
}

TEST(Win32Module, TheProgramsOwnPathGivesItsModule) {
    const std::string path = ProgramPath();
    EXPECT_EQ(LoadLibraryA(AsDosPath(path).c_str()), GetModuleHandleA(nullptr));
    // The path is accepted with or without a drive prefix.
    EXPECT_EQ(LoadLibraryA(("C:" + AsDosPath(path)).c_str()), GetModuleHandleA(nullptr));
    EXPECT_EQ(LoadLibraryA(AsDosPath(path + ".missing").c_str()), nullptr);
}

TEST(Win32Module, ExportedFunctionsAreFoundByName) {
    HMODULE kernel = LoadLibraryA("KERNEL32.DLL");
    FARPROC found = GetProcAddress(kernel, "GetModuleFileNameW");
    ASSERT_NE(found, nullptr);
    auto function = reinterpret_cast<DWORD (*)(HMODULE, LPWSTR, DWORD)>(found);
    WCHAR path[4];
    // Four units hold three characters and the terminator, and the result counts only the
    // characters.
    EXPECT_EQ(function(kernel, path, 4), 3u);
    EXPECT_EQ(GetProcAddress(kernel, "GetProcessTimes"), reinterpret_cast<FARPROC>(&GetProcessTimes));

    // "rasapi32.dll" gives this same handle, so the lookup cannot tell the two libraries apart and
    // misses this name for both.
    EXPECT_EQ(GetProcAddress(kernel, "RasEnumConnectionsA"), nullptr);
    // Function names, unlike module names, are case-sensitive.
    EXPECT_EQ(GetProcAddress(kernel, "getprocesstimes"), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "GetProcessTimes"), nullptr);
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Win32Module, ModuleFileNameIsTheProgramAsDosPath) {
    const std::string expected = AsDosPath(ProgramPath());
    // Larger than MAX_PATH because the program may lie deep in a build tree.
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    EXPECT_EQ(std::string(path, length), expected);
    EXPECT_EQ(length, expected.size());

    char cut[6];
    EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof cut), 5u);
    // Building the string without a length relies on the cut path being terminated.
    EXPECT_EQ(std::string(cut), expected.substr(0, 5));
    EXPECT_EQ(GetModuleFileNameA(nullptr, cut, 0), 0u);

    WCHAR wide[MAX_PATH * 4];
    ASSERT_EQ(GetModuleFileNameW(nullptr, wide, MAX_PATH * 4), expected.size());
    EXPECT_EQ(std::u16string(wide), std::u16string(expected.begin(), expected.end()));
}

} // namespace
