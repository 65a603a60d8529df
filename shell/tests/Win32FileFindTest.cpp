/*
 * Tests searching folders with wildcards, from the bare name matcher up to whole listings in the
 * _findfirst and FindFirstFile families, narrow and wide. A search that succeeds returns a handle
 * and already holds the first entry; the next calls deliver the rest until they fail with
 * ERROR_NO_MORE_FILES, and the handle must then be closed. ListNames runs that cycle for the tests
 * that compare whole listings. Expected lists are in order, so the tests fix the sorting as well
 * as the selection.
 */
#include "shell/Win32FileFind.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/internal/CodePages.h"
#include "shell/tests/Win32FileTestSupport.h"

namespace {

using Win32FileFind = vx::shelltest::InTempFolder;

// Collects the names of a whole listing in the order they are delivered, and checks that it ends
// with ERROR_NO_MORE_FILES and closes properly. A search that fails to open gives an empty vector,
// the same as one that matches nothing.
std::vector<std::string> ListNames(const std::string& search) {
    std::vector<std::string> names;
    _finddata_t data;
    const intptr_t handle = _findfirst(search.c_str(), &data);
    if (handle == -1)
        return names;
    // The body runs before the first _findnext because _findfirst has already filled in an entry.
    do
        names.push_back(data.name);
    while (_findnext(handle, &data) == 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(_findclose(handle), 0);
    return names;
}

TEST(Win32FileMatch, NamesMatchPatterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case kCases[] = {
        {"readme.txt", "*.txt", true},
        {"a.b.txt", "*.txt", true},
        {"a.txt.bak", "*.txt", false},
        {"README.TXT", "*.txt", true},
        {"noextension", "*.*", true},
        {"ab", "abc*", false},
        {"abc", "abc*", true},
        {"abcdef", "abc*", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"caf\xC3\xA9", "caf?", true},
        {"caf\xC3\xA9", "caf??", false},
        {"x", "*", true},
        {"mississippi", "*ss*pi", true},
        {"mississippi", "*ss*px", false},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"", "*", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(MatchName(c.name, c.pattern), c.matches);
    }
}

TEST_F(Win32FileFind, StarListsDotEntriesAndTheFiles) {
    Write(Posix("x"), "12345");
    Write(Posix(".hidden"), "");
    std::filesystem::create_directories(Posix("Sub"));
    // The dot entries come first, and .hidden is left out although "*" would match its name.
    EXPECT_EQ(ListNames(Dos("*")), (std::vector<std::string>{".", "..", "Sub", "x"}));

    _finddata_t data;
    const intptr_t handle = _findfirst("*", &data);
    ASSERT_NE(handle, -1);
    EXPECT_STREQ(data.name, ".");
    EXPECT_EQ(data.attrib, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.time_write, 0);
    // This step lands on "..", the next one on "Sub".
    ASSERT_EQ(_findnext(handle, &data), 0);
    ASSERT_EQ(_findnext(handle, &data), 0);
    EXPECT_STREQ(data.name, "Sub");
    EXPECT_EQ(data.attrib, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.size, 0u);
    ASSERT_EQ(_findnext(handle, &data), 0);
    EXPECT_STREQ(data.name, "x");
    EXPECT_EQ(data.attrib, 0u);
    EXPECT_EQ(data.size, 5u);
    struct stat info;
    ASSERT_EQ(stat(Posix("x").c_str(), &info), 0);
    EXPECT_EQ(data.time_write, static_cast<int32_t>(info.st_mtime));
    EXPECT_EQ(data.time_access, data.time_write);
    EXPECT_NE(data.time_create, 0);
    EXPECT_EQ(_findnext(handle, &data), -1);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(_findclose(handle), 0);
}

TEST_F(Win32FileFind, PatternsSelectEntries) {
    std::filesystem::create_directories(Posix("Data"));
    for (const char* name : {"a.b.txt", "B.TXT", "readme.txt", "c.txt.bak", "notes", "d.png"})
        Write(Posix(std::string("Data/") + name), "");
    struct Case {
        const char* name;
        const char* search;
        std::vector<std::string> names;
    };
    // Names sort without regard to case: "a.b.txt" comes before "B.TXT", although a byte
    // comparison would put the capital first. "c.txt.bak" is not in the first list, as the pattern
    // must match up to the end of the name.
    const Case kCases[] = {
        {"extension, any dots before it", "data\\*.TXT", {"a.b.txt", "B.TXT", "readme.txt"}},
        {"star dot star", "Data\\*.*", {"a.b.txt", "B.TXT", "c.txt.bak", "d.png", "notes", "readme.txt"}},
        {"question marks", "Data\\?.png", {"d.png"}},
        {"single file", "DATA\\Notes", {"notes"}},
        {"nothing matches", "Data\\*.jpg", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListNames(c.search), c.names);
    }
}

TEST_F(Win32FileFind, AnyEntryIsFoundAsTheListingFindsIt) {
    std::filesystem::create_directories(Posix("Data"));
    std::filesystem::create_directories(Posix("Empty"));
    std::filesystem::create_directories(Posix("Hidden"));
    for (const char* name : {"B.TXT", "notes", "d.png"})
        Write(Posix(std::string("Data/") + name), "");
    Write(Posix("Hidden/.only"), "");
    Write(Posix("file"), "");
    // A link to nothing, where a check that follows links and one that does not would disagree.
    std::filesystem::create_symlink(Posix("nowhere"), Posix("Data/dangling"));
    const char* kSearches[] = {
        "*",           "?",           "Data\\*.txt",   "data\\*.TXT", "Data\\*.jpg",
        "Data\\?.png", "DATA\\Notes", "Data\\dang*",   "Empty\\*",    "Empty\\?",
        "Empty\\*.*",  "Hidden\\*.*", "Hidden\\.only", "None\\*",     "file\\*",
        "missing.txt", "file",        "Data",          "Data\\",      ".hidden",
    };
    for (const char* search : kSearches) {
        SCOPED_TRACE(search);
        WIN32_FIND_DATAA data;
        HANDLE handle = FindFirstFileA(search, &data);
        // The listing itself supplies the expected answer, so the two functions must change
        // together if the rules of matching change.
        const bool listed = handle != INVALID_HANDLE_VALUE;
        if (listed)
            FindClose(handle);
        // Set after the listing, which can change the last error itself; FindsAnyEntry has to
        // leave this value alone whether or not it finds anything.
        SetLastError(12345);
        EXPECT_EQ(FindsAnyEntry(search), listed);
        EXPECT_EQ(GetLastError(), 12345u);
    }
    EXPECT_FALSE(FindsAnyEntry(nullptr));
}

TEST_F(Win32FileFind, FailuresSetTheLastError) {
    Write(Posix("file"), "");
    Write(Posix(".hidden"), "");
    struct Case {
        const char* name;
        std::string search;
        DWORD error;
    };
    // A missing folder gives ERROR_PATH_NOT_FOUND with or without a wildcard, and a missing plain
    // name gives ERROR_FILE_NOT_FOUND. When the folder exists but a pattern selects nothing, the
    // error is ERROR_NO_MORE_FILES, and a hidden file asked for by its exact name counts as that
    // case too.
    const Case kCases[] = {
        {"missing folder of a pattern", "None\\*", ERROR_PATH_NOT_FOUND},
        {"pattern under a file", "file\\*", ERROR_PATH_NOT_FOUND},
        {"missing file", "missing.txt", ERROR_FILE_NOT_FOUND},
        {"missing folder of a file", "None\\x", ERROR_PATH_NOT_FOUND},
        {"nothing matches", "*.none", ERROR_NO_MORE_FILES},
        {"a hidden file by name", ".hidden", ERROR_NO_MORE_FILES},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        _finddata_t data;
        EXPECT_EQ(_findfirst(c.search.c_str(), &data), -1);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(_findfirst("*", nullptr), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    _finddata_t data;
    EXPECT_EQ(_findnext(-1, &data), -1);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(_findnext(0, &data), -1);
    EXPECT_EQ(_findclose(-1), -1);
    EXPECT_EQ(_findclose(0), -1);
}

TEST_F(Win32FileFind, Win32ListingsCaptureTheFolderWhenOpened) {
    Write(Posix("first"), "");
    // The count of live listings is compared with its earlier value instead of zero; it must rise
    // by one while this listing is open and fall back after FindClose.
    const int32_t liveBefore = FileEntryListHeader::refCon.load();
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA((mFolder.Path() + "\\*").c_str(), &data);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileEntryListHeader::refCon.load(), liveBefore + 1);
    EXPECT_STREQ(data.cFileName, ".");
    // Created while the listing is open, so it must not show up among the names that follow.
    Write(Posix("second"), "");
    std::vector<std::string> names;
    while (FindNextFileA(handle, &data))
        names.push_back(data.cFileName);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(names, (std::vector<std::string>{"..", "first"}));
    EXPECT_TRUE(FindClose(handle));
    EXPECT_EQ(FileEntryListHeader::refCon.load(), liveBefore);

    // A valid handle of another kind, which the find calls must refuse just like a null one.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    for (HANDLE bad : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), event}) {
        EXPECT_FALSE(FindNextFileA(bad, &data));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(FindClose(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    CloseHandle(event);
    EXPECT_EQ(FindFirstFileA("none\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Win32FileFind, WideFormsCarryUtf16Names) {
    Write(Posix("caf\xC3\xA9.txt"), "12");
    const std::u16string search = KRN::internal::Utf8ToUtf16(mFolder.Path() + "\\*.TXT");
    WIN32_FIND_DATAW data;
    HANDLE handle = FindFirstFileW(reinterpret_cast<LPCWSTR>(search.c_str()), &data);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The UTF-8 bytes C3 A9 on disk come back as the single UTF-16 unit U+00E9.
    EXPECT_EQ(std::u16string(data.cFileName), u"caf\u00e9.txt");
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.cAlternateFileName[0], u'\0');
    // The file was the first and last match, so "*.TXT" does not deliver the dot entries as "*"
    // does.
    EXPECT_FALSE(FindNextFileW(handle, &data));
    EXPECT_TRUE(FindClose(handle));

    // An empty folder still lists "." and "..", which is how a folder is known to exist.
    std::filesystem::create_directories(Posix("Empty"));
    const std::u16string empty = KRN::internal::Utf8ToUtf16(mFolder.Path() + "\\EMPTY\\*");
    handle = FindFirstFileW(empty.c_str(), &data);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u".");
    FindClose(handle);

    _wfinddata_t wide;
    const intptr_t listing = _wfindfirst(search.c_str(), &wide);
    ASSERT_NE(listing, -1);
    EXPECT_EQ(std::u16string(wide.name), u"caf\u00e9.txt");
    EXPECT_EQ(_wfindnext(listing, &wide), -1);
    EXPECT_EQ(_findclose(listing), 0);
}

} // namespace
