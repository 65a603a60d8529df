/*
 * Checks the conversions between DOS, POSIX and HFS path styles, including drive letters, folder
 * and volume tokens, and text encodings. Most cases run one conversion into a caller's buffer of
 * kPathBufferSize bytes and compare the whole result. The token tests depend on process-wide
 * state, namely environment variables and KRN::mGameName, which they put back or unset at the end.
 * Failures are seen in the buffer, which is left alone, emptied, or keeps the token as text,
 * depending on the case.
 */
#include "shell/KRNPath.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "shell/KRNShellState.h"
#include "shell/tests/Win32FileTestSupport.h"
#include "testing/VXTempHome.h"

namespace {

constexpr const char* kGame = "The Kivos 2 Morphery";

// Fills the buffer with a marker first, so a conversion that writes nothing can be told from one
// that writes an empty string.
std::string ToPosix(const char* dos) {
    char out[kPathBufferSize] = "untouched";
    DOS2POSIXPath(dos, out, kTextEncodingUTF8);
    return out;
}

using KRNPath = vx::shelltest::InTempFolder;

TEST_F(KRNPath, DosPathsBecomePosixPaths) {
    struct Case {
        const char* name;
        const char* dos;
        const char* posix;
    };
    // A single letter and colon at the very start is dropped even without a separator, so a:b\c
    // gives b/c. In Stream:name a whole word stands before the colon, and in x\c:d the letter is
    // not at the start, so both keep their colon.
    const Case kCases[] = {
        {"drive letter dropped", "C:\\VxData\\File.txt", "/VxData/File.txt"},
        {"relative stays relative", "Res\\Text", "Res/Text"},
        {"root of a drive", "D:\\", "/"},
        {"drive letter without separator", "a:b\\c", "b/c"},
        {"lower-case drive", "c:\\VxData", "/VxData"},
        {"colon inside a name", "Saves\\Game:1.sav", "Saves/Game:1.sav"},
        {"colon after a folder", "x\\c:d", "x/c:d"},
        {"word before a colon", "Stream:name", "Stream:name"},
        {"forward slashes pass", "a/b\\c", "a/b/c"},
        {"unknown token stays text", "{kDesktop}\\x", "{kDesktop}/x"},
        {"token not at the start", "x\\{kDocumentsFolderType}", "x/{kDocumentsFolderType}"},
        {"empty", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToPosix(c.dos), c.posix);
    }
}

TEST_F(KRNPath, FolderTokensNameTheProgramsFolderInside) {
    vx::testing::TempHome home;
    // These two folders are pointed into the temporary home so that the test does not touch the
    // real ones.
    setenv("VX_TEMP_DIR", (home.Path() + "/tmp").c_str(), 1);
    setenv("VX_PUBLICSHARE_DIR", (home.Path() + "/Public").c_str(), 1);
    struct Case {
        const char* name;
        const char* dos;
        const char* folder;
        const char* rest;
    };
    const Case kCases[] = {
        {"documents", "{kDocumentsFolderType}\\Saves", "/Documents", "/Saves"},
        {"application data", "{kApplicationSupportFolderType}\\a\\b", "/.local/share", "/a/b"},
        {"preferences", "{kPreferencesFolderType}\\p.plist", "/.config", "/p.plist"},
        {"temporary, alone", "{kTemporaryFolderType}", "/tmp", ""},
        {"shared user data", "{kSharedUserDataFolderType}\\x", "/Public", "/x"},
        {"drive letter after a token", "{kDocumentsFolderType}C:\\x", "/Documents", "/x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string folder = home.Path() + c.folder;
        // Removing the folder first makes the is_directory check prove that the conversion created
        // it.
        std::filesystem::remove_all(folder);
        // For {kDocumentsFolderType}\Saves this is the home path followed by /Documents/The Kivos
        // 2 Morphery/Saves.
        EXPECT_EQ(ToPosix(c.dos), folder + "/" + kGame + c.rest);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the token's folder is made when missing";
    }

    // The display name is read at each conversion.
    std::strcpy(KRN::mGameName, "Other Name");
    EXPECT_EQ(ToPosix("{kDocumentsFolderType}"), home.Path() + "/Documents/Other Name");
    // The name is shared by the whole process, so it is put back for whatever converts a token
    // next.
    std::strcpy(KRN::mGameName, kGame);

    // A folder that cannot be made leaves the token as text, so the file call fails later.
    setenv("VX_TEMP_DIR", "/proc/version/tmp", 1);
    // /proc/version is a file, so no folder can be made beneath it.
    EXPECT_EQ(ToPosix("{kTemporaryFolderType}\\a"), "{kTemporaryFolderType}/a");
    unsetenv("VX_TEMP_DIR");
    unsetenv("VX_PUBLICSHARE_DIR");
}

TEST_F(KRNPath, VolumeTokenNamesTheMountPoint) {
    // The volume name runs from the token to the next separator, is matched without regard to
    // case, and is replaced by its mount point. A volume named alone gets a trailing slash, and an
    // unknown one leaves the token in place.
    EXPECT_EQ(ToPosix("{kMacVolumeName}proc\\self"), "/proc/self");
    EXPECT_EQ(ToPosix("{kMacVolumeName}PROC"), "/proc/");
    EXPECT_EQ(ToPosix("{kMacVolumeName}VxNoVolume\\a"), "{kMacVolumeName}VxNoVolume/a");

    struct Case {
        const char* name;
        const char* source;
        int from;
        int to;
        const char* result;
    };
    // In HFS style the colon separates, so a slash inside a name becomes a colon in POSIX style:
    // proc:a/b gives /proc/a:b. /dev/shm/x lies under both /dev and /dev/shm, and the longer mount
    // point gives shm:x. Where no volume fits, the result is empty rather than untouched.
    const Case kCases[] = {
        {"volume and folders", "proc:self:status", kHFSPathStyle, kPOSIXPathStyle, "/proc/self/status"},
        {"volume alone", "proc", kHFSPathStyle, kPOSIXPathStyle, "/proc"},
        {"slash inside an HFS name", "proc:a/b", kHFSPathStyle, kPOSIXPathStyle, "/proc/a:b"},
        {"unknown volume", "VxNoVolume:a", kHFSPathStyle, kPOSIXPathStyle, ""},
        {"POSIX under a mount", "/proc/self/status", kPOSIXPathStyle, kHFSPathStyle, "proc:self:status"},
        {"deepest mount wins", "/dev/shm/x", kPOSIXPathStyle, kHFSPathStyle, "shm:x"},
        {"relative POSIX path", "a/b", kPOSIXPathStyle, kHFSPathStyle, ""},
        {"same style is copied", "a:b", kHFSPathStyle, kHFSPathStyle, "a:b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char out[kPathBufferSize] = "untouched";
        ConvertPathStyle(c.source, c.from, out, c.to);
        EXPECT_STREQ(out, c.result);
    }
}

TEST_F(KRNPath, PosixPathsBecomeDosPaths) {
    char out[kPathBufferSize];
    POSIX2DOSPath("/home/me/Documents", out, kTextEncodingUTF8);
    EXPECT_STREQ(out, "\\home\\me\\Documents");
    char buffer[kPathBufferSize] = "a/b/c";
    // This form converts in place, with one buffer as both source and result.
    Mac2DOSPathi(buffer, kTextEncodingUTF8, kTextEncodingUTF8);
    EXPECT_STREQ(buffer, "a\\b\\c");
}

TEST_F(KRNPath, EncodingsAreConvertedWhenTheyDiffer) {
    char out[kPathBufferSize];
    // Mac Roman 0x8E is e-acute, two bytes in UTF-8.
    DOS2MacPath("Caf\x8E\\x", out, kTextEncodingMacRoman, kTextEncodingUTF8);
    EXPECT_STREQ(out, "Caf\xC3\xA9/x");
    Mac2DOSPath("Caf\xC3\xA9/x", out, kTextEncodingUTF8, kTextEncodingMacRoman);
    EXPECT_STREQ(out, "Caf\x8E\\x");
    // A text the target cannot hold stays in the source encoding.
    Mac2DOSPath("\xE6\x97\xA5/x", out, kTextEncodingUTF8, kTextEncodingMacRoman);
    // The separator is still converted even though the text is not.
    EXPECT_STREQ(out, "\xE6\x97\xA5\\x");
}

TEST_F(KRNPath, UnusableArgumentsWriteNothingOrNothingCut) {
    char out[kPathBufferSize] = "untouched";
    DOS2MacPath(nullptr, out, kTextEncodingUTF8, kTextEncodingUTF8);
    EXPECT_STREQ(out, "untouched");
    DOS2MacPath(out, out, kTextEncodingUTF8, kTextEncodingUTF8);
    EXPECT_STREQ(out, "untouched");
    // With no buffer to inspect, the check is that the call returns.
    DOS2MacPath("a", nullptr, kTextEncodingUTF8, kTextEncodingUTF8);

    // A path that does not fit is not cut into the name of another file.
    const std::string longPath(kPathBufferSize, 'a');
    DOS2MacPath(longPath.c_str(), out, kTextEncodingUTF8, kTextEncodingUTF8);
    EXPECT_STREQ(out, "");
    // This is the longest path that fits, as its terminator takes the last byte; one character
    // more gave the empty result above.
    const std::string fits(kPathBufferSize - 1, 'a');
    DOS2MacPath(fits.c_str(), out, kTextEncodingUTF8, kTextEncodingUTF8);
    EXPECT_EQ(std::string(out), fits);
}

TEST_F(KRNPath, TokensAreRecognisedAsAbsolute) {
    EXPECT_TRUE(KRN::StartsWithPathToken("{kDocumentsFolderType}\\x"));
    EXPECT_TRUE(KRN::StartsWithPathToken("{kMacVolumeName}Disk"));
    // Braces alone are not enough: the token must be a known one and stand at the very start.
    EXPECT_FALSE(KRN::StartsWithPathToken("{kDesktop}\\x"));
    EXPECT_FALSE(KRN::StartsWithPathToken("x{kDocumentsFolderType}"));
    EXPECT_FALSE(KRN::StartsWithPathToken(nullptr));
}

} // namespace
