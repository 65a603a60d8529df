/*
 * Checks the set-up helpers against a fake framework and, for the registry readers, a sample game
 * installation. The fixture serves the tests that need registry entries; the others build just the
 * services they use. Helpers that reach a service through the KJ getters see cached pointers, so
 * these tests reset the caches after adding or removing services. Many checks start from a known
 * value, to show that a refusal leaves the output alone.
 */
#include "app/core/setup/JQAppSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXRegistry.h"
#include "resdb/VXPersistBinaryResourceFactory.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "shell/Win32Registry.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJLanguageManagerService.h"

namespace {

using nPendra::ReadKivos2RegValue;

// Writes a value under the game's key (with `subKey` appended).
bool WriteValue(const std::string& subKey, const char* name, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    const std::string path = std::string(nQVSampleGame::kGameRegistryKey) + subKey;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != 0) {
        return false;
    }
    // A string is written with its terminator counted, as the reader's size limit counts it too;
    // other types are written as the bare bytes.
    const bool written = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                                        DWORD(type == REG_SZ ? data.size() + 1 : data.size())) == 0;
    // The key is closed even when the write failed.
    return RegCloseKey(key) == 0 && written;
}

// The sample installation's registry entries; its archive is written through the component registry.
class JQAppSetupRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // The directors have to be known before RealInit, and the sample home needs the component
        // registry that RealInit brings up.
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
    }
    void TearDown() override {
        // The home goes first, while the component registry it was made with is still running.
        mHome.reset();
        mFramework.COM().RealShutdown();
    }
    // Declared before the home, so it is destroyed after it even if SetUp stops halfway.
    vx::testing::FakeFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
};

TEST_F(JQAppSetupRegistry, StringValuesOfTheGamesKey) {
    cKJString value("untouched");
    ASSERT_TRUE(ReadKivos2RegValue("DisplayName", value));
    EXPECT_EQ(std::string(value.ToChar()), "The Kivos 2");

    // With the terminator these values take 259 and 260 bytes; the reader accepts at most 259, so
    // the two sit on either side of the limit.
    ASSERT_TRUE(WriteValue("", "Longest", REG_SZ, std::string(258, 'x')));
    ASSERT_TRUE(WriteValue("", "TooLong", REG_SZ, std::string(259, 'x')));
    ASSERT_TRUE(ReadKivos2RegValue("Longest", value));
    EXPECT_EQ(value.Strlen(), 258u) << "259 bytes with the terminator fit the buffer";

    // Refusals leave the text as it was.
    value = cKJString("kept");
    for (const char* name : {"TooLong", "Missing", "Region2", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name != nullptr ? name : "no name");
        EXPECT_FALSE(ReadKivos2RegValue(name, value));
        EXPECT_EQ(std::string(value.ToChar()), "kept");
    }
    // The number under "\1.0" is no string.
    EXPECT_FALSE(ReadKivos2RegValue("Language", value, "\\1.0"));
    EXPECT_EQ(std::string(value.ToChar()), "kept");
}

TEST_F(JQAppSetupRegistry, ASubKeyMayBringTheKeyPathTo258Bytes) {
    const size_t keyLength = std::string(nQVSampleGame::kGameRegistryKey).size();
    // The backslash takes one byte of the room left, so key path and sub-key together come to
    // exactly 258 bytes; `over` makes it 259.
    const std::string fits = "\\" + std::string(258 - keyLength - 1, 'k');
    const std::string over = fits + "k";
    ASSERT_TRUE(WriteValue(fits, "Name", REG_SZ, "fits"));
    ASSERT_TRUE(WriteValue(over, "Name", REG_SZ, "over"));
    cKJString value;
    ASSERT_TRUE(ReadKivos2RegValue("Name", value, fits.c_str()));
    EXPECT_EQ(std::string(value.ToChar()), "fits");
    // The key exists, so only the length check can refuse it.
    EXPECT_FALSE(ReadKivos2RegValue("Name", value, over.c_str()));
}

TEST(JQAppSetup, GameLanguageValues) {
    // The table is written out again here, so that a slip in the function's own table shows up.
    // The value 5 reads index 4 and gives 6; the values 12, 13 and 16 select no language.
    const int32_t kExpected[] = {1,  3,  4,  5,  6,  9,  11, 7,  8,  35, 26, -1,
                                 -1, 15, 20, -1, 17, 18, 2,  16, 19, 10, 14};
    for (uint32_t value = 1; value <= 23; ++value) {
        SCOPED_TRACE(value);
        EXPECT_EQ(nPendra::LanguageFromGameValue(value), kExpected[value - 1]);
    }
    // Zero and 24 lie just outside the range. Zero less 1 would wrap around as an index, so it has
    // to be refused before the table is read.
    for (uint32_t value : {0u, 24u, 0xFFFFFFFFu}) {
        EXPECT_EQ(nPendra::LanguageFromGameValue(value), -1);
    }
}

TEST(JQAppSetup, ResourceFactoriesByTypeAndClassInEitherForm) {
    vx::testing::FakeFrameWork framework;
    KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
    ASSERT_TRUE(framework.COM().RealInit());
    cKJAutoRefCount<cVXPersistResourceManager> resources(new cVXPersistResourceManager());
    ASSERT_TRUE(framework.AddSystemService(resources));
    // The callback finds the manager through KJ::RM(), so a pointer cached earlier must be
    // forgotten first.
    KJ::ResetServiceCaches();

    const std::string binaryFactory = std::to_string(cVXPersistBinaryResourceFactory::kCLSID);
    struct Case {
        const char* key;
        std::string value;
        uint32_t type;
    };
    // One entry is hexadecimal and one decimal. Read as hexadecimal, "162" would register type 354
    // and the lookup of type 162 would fail.
    const Case kCases[] = {
        {"0x00A1", "0x0A63DF8C", 0xA1},
        {"162", binaryFactory, 162},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        nPendra::CreateResourceFactoryCallback(cKJString(c.key), cKJString(c.value.c_str()), nullptr);
        cKJAutoRefCount<cIVXPersistResourceFactory> factory;
        EXPECT_TRUE(resources->FindObjectFactory(c.type, factory.AsPPTypeParam()));
    }
    // A class that cannot be made registers nothing.
    const uint32_t before = resources->GetFactoryCount();
    nPendra::CreateResourceFactoryCallback(cKJString("0xA3"), cKJString("0xBADC1A55"), nullptr);
    EXPECT_EQ(resources->GetFactoryCount(), before);
    // The manager is shut down and removed, and the caches are cleared, before the component
    // registry goes; a later test then cannot get this manager from a cache.
    resources->Shutdown();
    framework.RemoveSystemService(resources);
    KJ::ResetServiceCaches();
    framework.COM().RealShutdown();
}

TEST(JQAppSetup, SegmentIdsOfAtMostEightHexadecimalDigits) {
    struct Case {
        const char* key;
        bool read;
        uint32_t id;
    };
    // The cases cover a leading blank, either case of the prefix and of the digits, and no prefix.
    // The last one has the small value 0xA but nine digits, which is what refuses it.
    const Case kCases[] = {
        {"0x7F5A3101", true, 0x7F5A3101}, {"7F5A3101", true, 0x7F5A3101},
        {" 0XA01", true, 0xA01},          {"c04", true, 0xC04},
        {"0x123456789", false, 0},        {"123456789", false, 0},
        {"00000000A", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        // A marker that no case gives as its id, so an `id` written on refusal is noticed.
        uint32_t id = 0xDEADBEEF;
        EXPECT_EQ(nPendra::SegmentIDFromKey(c.key, id), c.read);
        EXPECT_EQ(id, c.read ? c.id : 0xDEADBEEF);
    }
}

TEST(JQAppSetup, OnlyTheFirstWordIsReplaced) {
    cKJString path("%Language%/%Language%.package");
    nPendra::ReplaceFirst(path, nPendra::kLanguageWord, cKJString("German"));
    EXPECT_EQ(std::string(path.ToChar()), "German/%Language%.package");
    // The path holds no data-directory word, so this call must change nothing.
    nPendra::ReplaceFirst(path, nPendra::kDataDirectoryWord, cKJString("/data/"));
    EXPECT_EQ(std::string(path.ToChar()), "German/%Language%.package");
}

TEST(JQAppSetup, RegistrationsKeepTheirWholePathAndTheLanguageFolderFallsBackToEnglish) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXRegistry> registry(new cVXRegistry());
    cKJAutoRefCount<cKJLanguageManager> languages(new cKJLanguageManager());
    // No registry service has been added yet, so the entry has to be refused.
    EXPECT_FALSE(nPendra::AddRegistration("CN_PDBS", cKJString("1"), cKJString("2")));
    KJ::ResetServiceCaches();
    EXPECT_EQ(std::string(nPendra::CurrentLanguageFolderName().ToChar()), "English");

    ASSERT_TRUE(framework.AddSystemService(registry));
    ASSERT_TRUE(languages->Init());
    ASSERT_TRUE(framework.AddSystemService(languages));
    KJ::ResetServiceCaches();
    // The text after the first slash would be lost if the slashes were stored as they are; the
    // lookup below shows the whole path coming back.
    ASSERT_TRUE(nPendra::AddRegistration("CN_PDBS", cKJString("0x01"), cKJString("086D4A89;a/b/c.package")));
    cKJString value;
    ASSERT_TRUE(registry->Lookup("CN_PDBS", cKJString("0x01"), value));
    EXPECT_EQ(std::string(value.ToChar()), "086D4A89;a\\b\\c.package");
    ASSERT_TRUE(languages->SetCurrentLanguage(4));
    EXPECT_EQ(std::string(nPendra::CurrentLanguageFolderName().ToChar()), "German");

    // Both services leave the framework before the local references to them end, and the cache
    // reset keeps later tests from reaching them.
    framework.RemoveSystemService(languages);
    framework.RemoveSystemService(registry);
    KJ::ResetServiceCaches();
}

} // namespace
