/*
 * Checks that a path asked for in any letter case is turned into the spelling found on disk, first
 * by calling ResolvePathCase directly and then through DOS2POSIXPath and CreateFileA. Components
 * are matched from left to right against the folders on disk, and one without a match keeps the
 * spelling asked for. Two tests change a folder between lookups to show that an earlier look at it
 * does not give a stale answer. The expectations need a file system that tells letter cases apart.
 */
#include "shell/KRNPathCase.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/KRNPath.h"
#include "shell/Win32File.h"
#include "shell/Win32Process.h"
#include "shell/tests/Win32FileTestSupport.h"

namespace {

using KRN::CaseMatch;
using KRN::ResolvePathCase;

class KRNPathCase : public vx::shelltest::InTempFolder {
protected:
    void SetUp() override {
        InTempFolder::SetUp();
        std::filesystem::create_directories(Posix("Data/Res/Text"));
        Write(Posix("Data/Res/Text/Strings.TXT"), "strings");
        Write(Posix("Data/readme"), "readme");
    }
};

TEST_F(KRNPathCase, ComponentsResolveWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* asked;
        CaseMatch match;
        const char* resolved;
    };
    // In data/NEW/Sub/x, data becomes Data, NEW matches nothing, and so NEW/Sub/x stays as asked.
    // With kParentOnly the leaf README is left alone although readme exists. The letters a and d
    // after \xA9 are written as escapes because they are hex digits and would otherwise be read as
    // part of that escape.
    const Case kCases[] = {
        {"exact spelling", "Data/Res/Text/Strings.TXT", CaseMatch::kWholePath, "Data/Res/Text/Strings.TXT"},
        {"every component differs", "DATA/res/TEXT/strings.txt", CaseMatch::kWholePath,
         "Data/Res/Text/Strings.TXT"},
        {"only the leaf differs", "Data/Res/Text/STRINGS.txt", CaseMatch::kWholePath,
         "Data/Res/Text/Strings.TXT"},
        {"new file keeps its spelling", "data/res/NewFile.Txt", CaseMatch::kWholePath,
         "Data/Res/NewFile.Txt"},
        {"missing folder and what follows", "data/NEW/Sub/x", CaseMatch::kWholePath, "Data/NEW/Sub/x"},
        {"parent only", "data/README", CaseMatch::kParentOnly, "Data/README"},
        {"no resolution", "data/README", CaseMatch::kNone, "data/README"},
        {"dot components", "./data/../DATA/Readme", CaseMatch::kWholePath, "./Data/../Data/readme"},
        {"trailing slash", "data/res/", CaseMatch::kWholePath, "Data/Res/"},
        {"double slash", "data//readme", CaseMatch::kWholePath, "Data//readme"},
        {"other bytes must be equal", "Data/r\xC3\xA9\x61\x64me", CaseMatch::kWholePath,
         "Data/r\xC3\xA9\x61\x64me"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolvePathCase(c.asked, c.match), c.resolved);
    }
    // Absolute paths resolve the same way.
    EXPECT_EQ(ResolvePathCase(Posix("data/RES/text")), Posix("Data/Res/Text"));
}

TEST_F(KRNPathCase, SeveralCandidatesGiveTheFirstInByteOrder) {
    Write(Posix("Data/Twin"), "upper");
    Write(Posix("Data/twin"), "lower");
    // TWIN equals neither name exactly, so the first in byte order wins: 'T' is 0x54 and 't' is
    // 0x74. The next lookup shows that an exact spelling goes before that order.
    EXPECT_EQ(ResolvePathCase("data/TWIN"), "Data/Twin");
    EXPECT_EQ(ResolvePathCase("data/twin"), "Data/twin");
}

TEST_F(KRNPathCase, ListingsFollowChangesToTheFolder) {
    EXPECT_EQ(ResolvePathCase("data/Later"), "Data/Later");
    Write(Posix("Data/LATER"), "new");
    // The folder was already looked at before LATER existed, so an answer kept from then would
    // still say Later.
    EXPECT_EQ(ResolvePathCase("data/Later"), "Data/LATER");
    std::filesystem::remove(Posix("Data/LATER"));
    EXPECT_EQ(ResolvePathCase("data/Later"), "Data/Later");
}

TEST_F(KRNPathCase, CachedListingSeesAnEntryAddedAfterIt) {
    KRN::ForgetFolderListings();
    // A listing is kept only once the folder has been still for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // This lookup finds nothing and comes after the wait, so its listing can be kept; the next one
    // must still notice ADDED.
    EXPECT_EQ(ResolvePathCase("data/Added"), "Data/Added");
    Write(Posix("Data/ADDED"), "new");
    EXPECT_EQ(ResolvePathCase("data/Added"), "Data/ADDED");
}

TEST_F(KRNPathCase, DataPathsThroughTheFileCallsFindTheFileOnDisk) {
    char posix[kPathBufferSize];
    DOS2POSIXPath("DATA\\RES\\TEXT\\strings.txt", posix, kTextEncodingUTF8);
    EXPECT_STREQ(posix, "Data/Res/Text/Strings.TXT");

    HANDLE file =
        CreateFileA("data\\res\\text\\STRINGS.TXT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char bytes[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
    EXPECT_EQ(std::string(bytes, read), "strings");
    CloseHandle(file);

    // A new file is made with the spelling asked for, in the folder as it is on disk.
    file = CreateFileA("DATA\\Res\\Made.Here", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(std::filesystem::exists(Posix("Data/Res/Made.Here")));
    // A folder called DATA would mean that the parent was made anew instead of matched to Data.
    EXPECT_FALSE(std::filesystem::exists(Posix("DATA")));
    // And is found again whatever the case.
    EXPECT_EQ(CreateFileA("data\\res\\made.here", GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // CREATE_NEW fails here only if made.here is matched to Made.Here.
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

} // namespace
