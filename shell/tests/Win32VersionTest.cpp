/*
 * Checks the version block that is filled from the bundle information values and then queried by
 * path. The fixture sets three values and supplies a zeroed block; a test first calls
 * GetFileVersionInfoA to fill it and then reads it with VerQueryValueA, directly or through Query.
 * The bundle values are shared by the process, so they are cleared before and after each test.
 */
#include "shell/Win32Version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/KRNBundleInfo.h"
#include "shell/Win32CodePage.h"
#include "shell/Win32Process.h"

namespace {

class Win32Version : public ::testing::Test {
protected:
    void SetUp() override {
        KRN::ClearBundleInfo();
        KRN::SetBundleInfoValue("CFBundleVersion", "1.0.2");
        KRN::SetBundleInfoValue("CFBundleName", "Morphery");
        KRN::SetBundleInfoValue("CFBundleExecutable", "morphery");
    }
    void TearDown() override { KRN::ClearBundleInfo(); }

    std::string Query(const char* query, UINT expectedLength) {
        LPVOID value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(mBlock.data(), query, &value, &length))
            return "<none>";
        EXPECT_EQ(length, expectedLength);
        return static_cast<const char*>(value);
    }

    std::vector<char> mBlock = std::vector<char>(kVersionInfoSize);
};

TEST_F(Win32Version, BlockAnswersFromTheInformationValues) {
    // The 7 shows that the call sets the handle to 0.
    DWORD handle = 7;
    ASSERT_EQ(GetFileVersionInfoSizeA("Kernel32.dll", &handle), kVersionInfoSize);
    EXPECT_EQ(handle, 0u);
    ASSERT_TRUE(GetFileVersionInfoA("Kernel32.dll", 0, kVersionInfoSize, mBlock.data()));

    // Both version queries answer CFBundleVersion, and both the product name and the description
    // answer CFBundleName. A key without a value behind it, or one outside the expected path, is
    // not found.
    EXPECT_EQ(Query("\\StringFileInfo\\040904E4\\FileVersion", 32), "1.0.2");
    EXPECT_EQ(Query("\\StringFileInfo\\040904E4\\ProductVersion", 32), "1.0.2");
    EXPECT_EQ(Query("\\StringFileInfo\\040904E4\\ProductName", 256), "Morphery");
    EXPECT_EQ(Query("\\StringFileInfo\\040904E4\\FileDescription", 256), "Morphery");
    EXPECT_EQ(Query("\\StringFileInfo\\040904E4\\OriginalFilename", 256), "morphery");
    EXPECT_EQ(Query("\\StringFileInfo\\040904E4\\LegalCopyright", 256), "<none>");
    EXPECT_EQ(Query("\\StringFileInfo\\040904E4\\Comments", 0), "<none>");
    EXPECT_EQ(Query("\\FileVersion", 0), "<none>");

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(mBlock.data(), "\\VarFileInfo\\Translation", &value, &length));
    EXPECT_EQ(length, 4u);
    uint32_t translation;
    // Copied out because the block is plain bytes and the value may not be aligned for a 32-bit
    // read. The low half is the language and the high half the code page.
    std::memcpy(&translation, value, sizeof translation);
    EXPECT_EQ(translation & 0xFFFF, GetUserDefaultLangID());
    EXPECT_EQ(translation >> 16, GetACP());
    EXPECT_FALSE(VerQueryValueA(mBlock.data(), "\\VarFileInfo\\Translation", nullptr, &length));
}

TEST_F(Win32Version, LongValuesAreCutToTheirSlot) {
    // Of the 40 digits 31 are kept, as the slot of 32 needs its last byte for the terminator.
    KRN::SetBundleInfoValue("CFBundleVersion", std::string(40, '9'));
    ASSERT_TRUE(GetFileVersionInfoA("kernel32", 0, kVersionInfoSize, mBlock.data()));
    // The "x" in place of the language part shows that this part of the path is not compared.
    EXPECT_EQ(Query("\\StringFileInfo\\x\\FileVersion", 32), std::string(31, '9'));
}

TEST_F(Win32Version, WithoutAVersionOrAModuleThereIsNoBlock) {
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA("ijl15.dll", &handle), 0u);
    EXPECT_FALSE(GetFileVersionInfoA("ijl15.dll", 0, kVersionInfoSize, mBlock.data()));
    // The module is known here, so only the size, one byte too small, causes the refusal.
    EXPECT_FALSE(GetFileVersionInfoA("kernel32", 0, kVersionInfoSize - 1, mBlock.data()));
    KRN::ClearBundleInfo();
    EXPECT_EQ(GetFileVersionInfoSizeA("kernel32", &handle), 0u);
    // Clears the last error so that the code read below must come from the call with the null
    // name.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A block that was never prepared answers nothing.
    std::vector<char> blank(kVersionInfoSize);
    LPVOID value;
    UINT length;
    EXPECT_FALSE(VerQueryValueA(blank.data(), "\\VarFileInfo\\Translation", &value, &length));
}

} // namespace
