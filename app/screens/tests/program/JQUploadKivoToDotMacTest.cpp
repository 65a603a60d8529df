// The package screen's upload to the iDisk on the screen program: nginx's WebDAV over TLS with the test CA
// as the member's disk, the member account in the emulated registry, the where-to question answered on a
// real connection check against the exchange server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/screens/tests/program/JQApplicationStrings.h"
#include "app/screens/tests/program/JQKivoUploadHost.h"
#include "host/VXPreferences.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32Registry.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestNginx.h"
#include "ui/scripts/VXLegacyControl.h"

namespace nPendra::screenstest {
namespace {

// Runs the .Mac upload against servers on the local machine and judges it by the messages shown,
// the files left on disk and nginx's access log. The fixture redirects two process-wide settings,
// the registry and the temporary folder, before anything is uploaded and puts them back
// afterwards. Dialogs are answered from a prepared list, whose callbacks can also look at the
// program while an upload is under way. The single test takes its outcomes in a fixed order,
// because the stored account, the files on the disk and the recorded captions carry over from one
// case to the next.
constexpr const char* kMember = "anna";
constexpr const char* kPassword = "kivo-secret 7";
// Answers the transfer's own dialog without pressing anything, so the upload runs to its end; the
// cancelled case answers that dialog with kCancel instead.
constexpr uint32_t kNoButton = 0;
constexpr uint32_t kTextGroup = 0x7F8760BB;

// Loads the text anew on each call, so the same instance can be compared before, during and after
// an upload.
std::string ScriptString(uint32_t instance) {
    cKJString text("");
    LoadScriptString(kTextGroup, instance, text);
    return text.ToChar();
}

class UploadToDotMacTest : public KivoUploadTest {
protected:
    void SetUp() override {
        KivoUploadTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function only, so this one has to
        // stop by itself.
        if (HasFatalFailure()) {
            return;
        }
        // A registry of the test's own, with no account in it at first.
        SetMacRegistryPreferences(nullptr);
        preferences = std::make_unique<vx::host::Preferences>("MorpheryDotMacUploadTests");
        SetMacRegistryPreferences(preferences.get());
        // A temporary folder of the test's own, so that what is left in it is the upload's.
        const char* previous = std::getenv("VX_TEMP_DIR");
        // Copied into a string, because the setenv below may invalidate the pointer getenv
        // returned. An unset variable is kept as an empty text, which TearDown turns back into
        // unsetenv.
        previousTemp = previous != nullptr ? previous : "";
        setenv("VX_TEMP_DIR", tempDir.Path().c_str(), 1);
        ASSERT_TRUE(StartDisk());
        // The exchange server answers the connection check; its TLS set-up gives the program the test CA.
        ASSERT_TRUE(server.Start("{}"));
        UseExchange(server);
        // UseExchange hands back no result here, so a fatal failure inside it shows up only
        // through this check.
        ASSERT_FALSE(HasFatalFailure());
        nQVWeb::SetPingAddress(cKJString(("127.0.0.1:" + std::to_string(server.Port())).c_str()));
        temp = tempDir.Path();
    }
    void TearDown() override {
        // The program's registry back, as it stands on the disk.
        static vx::host::Preferences* sProgramRegistry =
            new vx::host::Preferences(vx::testing::SampleGameHome::kRegistryDomain);
        // The object is made once and never deleted, so the pointer handed over stays valid after
        // this test; loading again each time picks up what the disk holds now.
        sProgramRegistry->Load();
        SetMacRegistryPreferences(sProgramRegistry);
        // Must follow the switch to the other registry above, which until then was given a plain
        // pointer to this object.
        preferences.reset();
        if (previousTemp.empty()) {
            unsetenv("VX_TEMP_DIR");
        } else {
            setenv("VX_TEMP_DIR", previousTemp.c_str(), 1);
        }
        KivoUploadTest::TearDown();
    }
    // nginx as the member's disk: Basic authorization for the member over the whole root.
    bool StartDisk() {
        // Only Public is made here. "My Kivos" is left out on purpose, since the first case takes
        // its absence as proof that nothing was uploaded.
        std::filesystem::create_directories(diskRoot.Path() + "/www/Public");
        // The unnamed stream closes at the end of the statement, so the line is on disk before
        // nginx starts. The file lies beside www, not in it, and so is not served as part of the
        // member's disk.
        std::ofstream(diskRoot / "users") << kMember << ":{PLAIN}" << kPassword << "\n";
        vx::testing::TestNginx::Config config;
        config.root = diskRoot.Path() + "/www";
        config.certificate =
            vx::testing::WebCertificates().Certificate(vx::testing::TestCertificates::kServer);
        config.key = vx::testing::WebCertificates().Key(vx::testing::TestCertificates::kServer);
        // The body limit has to exceed the largest upload: the cancelled case adds 16 << 20 =
        // 16777216 bytes, which nginx's default limit of 1m would refuse before Cancel could
        // matter.
        config.serverDirectives =
            "    location / { dav_methods PUT DELETE MKCOL; dav_ext_methods PROPFIND OPTIONS;\n"
            "      client_max_body_size 64m; auth_basic \"iDisk\"; auth_basic_user_file " +
            (diskRoot / "users") + "; }\n";
        return nginx.Start(config);
    }
    // The account's values; an empty text leaves its value out.
    void StoreAccount(const std::string& member, const std::string& password) {
        // Needs nginx running, as the server value holds its TLS port. A second call overwrites
        // the values it is given, but nothing is ever deleted, so a case without an account must
        // come before the first call.
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\DotMac\\Kiv2", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        const std::string url = "https://localhost:" + std::to_string(nginx.TlsPort());
        const std::pair<const char*, const std::string*> values[] = {
            {"Server", &url}, {"MemberName", &member}, {"Password", &password}};
        for (const auto& [name, text] : values) {
            if (!text->empty()) {
                // The size counts the closing zero that belongs to a REG_SZ value: "anna" is
                // stored as 5 bytes.
                ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                         DWORD(text->size() + 1)),
                          ERROR_SUCCESS);
            }
        }
        RegCloseKey(key);
    }
    // Saves the character, pads its package if asked, and only then enters the screen. Every
    // failure is recorded and returns null, so callers must check the result before using the
    // screen.
    Package* EnterWith(const std::string& name, size_t padding = 0) {
        if (!saved->Save(name, {}, character)) {
            ADD_FAILURE() << "the character was not saved";
            return nullptr;
        }
        if (padding > 0) {
            // Bytes that do not compress, so that the transfer lasts.
            std::string bytes(padding, '\0');
            // The fixed seed gives the same bytes on every run.
            std::mt19937 random(7);
            for (char& byte : bytes) {
                byte = char(random());
            }
            character.package->WriteRecord(cVXPersistResourceKey(0x1234, 0x5678, 1, 0), bytes.data(),
                                           uint32_t(bytes.size()));
            character.package->Flush();
        }
        ForgetBinCache();
        Package* screen = EnterPackage();
        if (screen == nullptr || screen->SelectedKey() != character.outfitKey) {
            ADD_FAILURE() << "the character is not selected";
            return nullptr;
        }
        return screen;
    }
    // The file behind the request path "/Public/My%20Kivos/": Remote("Anna") ends in
    // "www/Public/My Kivos/Anna.Kivos2Pack".
    std::string Remote(const std::string& name) const {
        return diskRoot.Path() + "/www/Public/My Kivos/" + name + nPackage::kArchiveExtension;
    }
    // Looks at the top level of the folder only. A folder that cannot be opened gives an empty
    // list, not an exception.
    std::vector<std::string> TempArchives() const {
        std::vector<std::string> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(temp, ignored)) {
            if (entry.path().extension() == nPackage::kArchiveExtension) {
                found.push_back(entry.path().filename().string());
            }
        }
        return found;
    }
    // After every outcome: no archive in the temporary folder and the .Mac switch off.
    void ExpectCleanedUp() {
        EXPECT_TRUE(TempArchives().empty());
        EXPECT_FALSE(sDotMacUploadSwitch);
    }
    // The name dialog answered with the name, noting the two switched captions.
    tAnswer Named(const std::string& name) {
        // The captions are read inside the callback because they are switched only while the
        // upload runs. Each use appends two entries, 0x40001 first, so a later case has to clear
        // the list before it counts on it.
        return tAnswer{DialogAnswers::kYesOK, [this, name](cIVXWin* dialog) {
                           captions.push_back(ScriptString(0x40001));
                           captions.push_back(ScriptString(0x40009));
                           Type(name, "About " + name)(dialog);
                       }};
    }
    static std::string Key(const char* key) { return ApplicationStrings::Text(key); }

    ApplicationStrings strings;
    // Owned here, while the registry functions work through a plain pointer to it.
    std::unique_ptr<vx::host::Preferences> preferences;
    vx::testing::TempDir tempDir;
    std::string previousTemp;
    vx::testing::TempDir diskRoot;
    vx::testing::TestNginx nginx;
    std::string temp;
    std::vector<std::string> captions;
};

TEST_F(UploadToDotMacTest, EveryOutcomeCleansUpAndOnlyAGoodAccountUploads) {
    Package* screen = EnterWith("Anna");
    ASSERT_NE(screen, nullptr);
    // Read before any upload, as the reference for the check that the switch was undone.
    const std::string webCaption = ScriptString(0x40001);
    const std::string webCaption9 = ScriptString(0x40009);
    {
        SCOPED_TRACE("no account: the sign-up offer, through the where-to question answered .Mac");
        DialogAnswers dialogs(
            {tAnswer{DialogAnswers::kYesOK, nullptr}, tAnswer{DialogAnswers::kYesOK, nullptr}});
        ASSERT_TRUE(Press(Package::kUploadID));
        // The where-to question waits for the connection check, so this loop drives ticks and
        // deliveries itself, for at most 20 s. It ends at the first message; the size check after
        // it therefore expects the sign-up offer to follow within the same pass.
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             dialogs.messages.empty() && std::chrono::steady_clock::now() < end;) {
            KJ::MS2()->OnTick(0);
            Deliver();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(dialogs.unexpected, 0u);
        ASSERT_EQ(dialogs.messages.size(), 2u);
        EXPECT_EQ(dialogs.messages[0], Key(Package::kAskWhereToUploadKey));
        EXPECT_EQ(dialogs.messages[1], Key("DM_NoAccountKey"));
        EXPECT_FALSE(std::filesystem::exists(diskRoot.Path() + "/www/Public/My Kivos")) << "nothing uploaded";
        ExpectCleanedUp();
    }
    {
        SCOPED_TRACE("credentials that do not validate");
        StoreAccount(kMember, "wrong");
        DialogAnswers dialogs({tAnswer{DialogAnswers::kYesOK, nullptr}});
        // Called directly from here on, which skips the where-to question, so the first expected
        // message is already the upload's own.
        screen->UploadKivoToDotMac();
        EXPECT_EQ(dialogs.unexpected, 0u);
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{Key("DM_NotConfiguredKey")})
            << "and nothing else";
        ExpectCleanedUp();
    }
    // Replaces the wrong password; the server and member name are written again unchanged.
    StoreAccount(kMember, kPassword);
    {
        SCOPED_TRACE("a good account");
        {
            // The inner block ends these answers before the desktop packaging further down sets up
            // its own.
            DialogAnswers dialogs(
                {Named("Anna"), tAnswer{kNoButton, nullptr}, tAnswer{DialogAnswers::kYesOK, nullptr}});
            screen->UploadKivoToDotMac();
            EXPECT_EQ(dialogs.unexpected, 0u);
            ASSERT_EQ(dialogs.messages.size(), 3u);
            EXPECT_EQ(dialogs.messages[2], Key("DM_SuccessfulUploadKey"));
        }
        EXPECT_EQ(captions,
                  (std::vector<std::string>{Key("DM_PackageKivoToDoTMacKey"), Key("DM_PackageToDotMacKey")}))
            << "the .Mac texts during the upload";
        ExpectCleanedUp();
        EXPECT_EQ(ScriptString(0x40001), webCaption) << "and the web site's after it";
        EXPECT_EQ(ScriptString(0x40009), webCaption9);
        ASSERT_TRUE(std::filesystem::exists(Remote("Anna")));

        // The same character packaged on the desktop reads the same.
        DialogAnswers packaging({tAnswer{DialogAnswers::kYesOK, Type("Anna", "About Anna")},
                                 tAnswer{DialogAnswers::kYesOK, nullptr}});
        // The name and description equal those that Named("Anna") typed for the upload; with
        // others the byte comparison below could not hold.
        EXPECT_EQ(screen->PackageKivo(false), nullptr);
        const std::string desktopArchive = desktop + "Anna" + nPackage::kArchiveExtension;
        ASSERT_TRUE(std::filesystem::exists(desktopArchive));
        EXPECT_EQ(packaging.unexpected, 0u);
        std::string remoteRead;
        std::string desktopRead;
        // The path is quoted for the shell because "My Kivos" contains a space. This run is also
        // given the character's package, the desktop run is not, yet both must print the same
        // text.
        EXPECT_EQ(ScreenHost::Run(std::string(VX_PYTHON3) + " " + VX_ARCHIVE_CHECK + " '" + Remote("Anna") +
                                      "' '" + character.path + "'",
                                  remoteRead),
                  0)
            << remoteRead;
        EXPECT_EQ(
            ScreenHost::Run(std::string(VX_PYTHON3) + " " + VX_ARCHIVE_CHECK + " '" + desktopArchive + "'",
                            desktopRead),
            0);
        EXPECT_EQ(remoteRead, desktopRead);
        EXPECT_EQ(FileBytes(Remote("Anna")), FileBytes(desktopArchive));
    }
    {
        SCOPED_TRACE("a transfer the server refuses");
        // A folder of the archive's name takes no file.
        std::filesystem::create_directories(Remote("Refused") + "/inside");
        captions.clear();
        DialogAnswers dialogs(
            {Named("Refused"), tAnswer{kNoButton, nullptr}, tAnswer{DialogAnswers::kYesOK, nullptr}});
        screen->UploadKivoToDotMac();
        EXPECT_EQ(dialogs.unexpected, 0u);
        ASSERT_EQ(dialogs.messages.size(), 3u);
        EXPECT_EQ(dialogs.messages[2], Key("DM_FailedUploadKey")) << "not the success message";
        // Looked up in the log and not on the disk, where this name belongs to the folder made
        // above and not to an uploaded file.
        EXPECT_TRUE(nginx.AccessLogHolds("\"DELETE /Public/My%20Kivos/Refused.Kivos2Pack"))
            << "the remote file is removed";
        ExpectCleanedUp();
    }
    {
        SCOPED_TRACE("a cancelled transfer");
        // Large enough that the transfer is still running when Cancel is pressed.
        screen = EnterWith("Big", 16 << 20);
        ASSERT_NE(screen, nullptr);
        // Two answers only: a closing message after Cancel would find none prepared and break the
        // counts below.
        DialogAnswers dialogs({Named("Big"), tAnswer{DialogAnswers::kCancel, nullptr}});
        screen->UploadKivoToDotMac();
        EXPECT_EQ(dialogs.unexpected, 0u);
        EXPECT_EQ(dialogs.messages.size(), 2u) << "no closing message";
        EXPECT_FALSE(std::filesystem::exists(Remote("Big")));
        // A missing file alone could also mean that nothing was ever sent, so the removal request
        // itself is checked too.
        EXPECT_TRUE(nginx.AccessLogHolds("\"DELETE /Public/My%20Kivos/Big.Kivos2Pack"));
        ExpectCleanedUp();
    }
}

} // namespace
} // namespace nPendra::screenstest
