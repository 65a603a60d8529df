// The character road in the real program on the sample game: the sample character dressed in the editor
// with the content creator's blush (packaged on the run home by direct calls before the program starts)
// and saved, then packed from the package-character screen into an archive on the desktop, which the
// archive reader and an independent reader find holding the character's package and the blush's, and
// uploaded to the web exchange, whose log holds the description and the thumbnails, and to the iDisk,
// which receives the desktop's archive byte for byte.
// Every input a real X event into Morphery's window, every step a settled capture.
// Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "app/screens/tests/road/JQProgramRoad.h"
#include "family/common/QVArchiveReader.h"
#include "framework/KJAutoRefCount.h"
#include "host/VXPreferences.h"
#include "net/web/tests/QVWebTestExchange.h"
#include "shell/Win32Registry.h"
#include "testing/VXTestNginx.h"
#include "text/KJString.h"

namespace nPendra::roadtest {
namespace {

using nQVSampleGame::kCharacterBinScript;
using nQVSampleGame::kEditorScreenScript;
using nQVSampleGame::kFilteredNameDialogScript;
using nQVSampleGame::kLoginDialogScript;
using nQVSampleGame::kNameDialogScript;
using nQVSampleGame::kPackagedMessageScript;
using nQVSampleGame::kPackageScreenScript;

using namespace nPackageRoad;

constexpr uint32_t kBinButton = 0xD003;
constexpr uint32_t kEditButton = 0xA400;
constexpr uint32_t kMakeupStep = 0x4104;
constexpr uint32_t kMakeupTab = 0x4231;
constexpr uint32_t kBlush = 0x4A07;
constexpr uint32_t kMakeupGrid = 0x4A03;
constexpr uint32_t kSaveButton = 0x4C00;
constexpr uint32_t kBuildButton = 0xA900;
constexpr uint32_t kUploadButton = 0xB600;
constexpr uint32_t kScreenNameField = 0x20001;
constexpr uint32_t kPasswordField = 0x20002;
// The blush packaged on the run home before the program starts: the cell after the none cell.
constexpr uint32_t kUserBlushCell = 1;
// The upload's reader opens the thumbnails with Debian's Pillow (python3-pil).
constexpr const char* kPillowPython = "/usr/bin/python3";
// The blush's package in "SavedKivos/", named after the project.
constexpr const char* kUserBlushPackage = "_RoadBlush.package";

std::string Output(const std::string& command) {
    return vx::testing::ProgramDriver::Output(command);
}

class CharacterRoad : public ProgramRoad {
protected:
    // The exchange server with a member "anna", and the program's settings pointing at it: the web
    // service's settings file and connection check on the server, the test CA as the root certificates.
    void StartExchange() {
        ASSERT_TRUE(exchange.Start(R"({"users": {"anna": "secret"}, "exists": "0,0"})"));
        std::ofstream(driver->Game() + "/vantu.ini", std::ios::app)
            << "\n[WebService]\nIniFileURL=https://" << exchange.Host()
            << "/QVWebService.ini\nPingAddress=127.0.0.1:" << exchange.Port() << "\n";
        const std::string data = std::filesystem::is_directory(driver->Game() + "/QVData")
                                     ? driver->Game() + "/QVData"
                                     : driver->Game();
        std::filesystem::create_directories(data + "/Res/VNConfig");
        std::filesystem::copy_file(
            vx::testing::WebCertificates().Certificate(vx::testing::TestCertificates::kAuthority),
            data + "/Res/VNConfig/RootCerts.pem", std::filesystem::copy_options::overwrite_existing);
    }
    // nginx as the member's iDisk (WebDAV over TLS with the test CA, Basic authorization), and the
    // member's account in the program's registry of the run home.
    void StartDisk() {
        const std::string root = driver->Home() + "/disk";
        std::filesystem::create_directories(root + "/www/Public");
        std::ofstream(root + "/users") << "anna:{PLAIN}kivo-secret 7\n";
        vx::testing::TestNginx::Config config;
        config.root = root + "/www";
        config.certificate =
            vx::testing::WebCertificates().Certificate(vx::testing::TestCertificates::kServer);
        config.key = vx::testing::WebCertificates().Key(vx::testing::TestCertificates::kServer);
        config.serverDirectives =
            "    location / { dav_methods PUT DELETE MKCOL; dav_ext_methods PROPFIND OPTIONS;\n"
            "      client_max_body_size 64m; auth_basic \"iDisk\"; auth_basic_user_file " +
            root + "/users; }\n";
        ASSERT_TRUE(disk.Start(config));
        const std::string server = "https://localhost:" + std::to_string(disk.TlsPort());
        // The program's store lies below the run home's configuration folder.
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        const std::string kept = previous != nullptr ? previous : "";
        setenv("XDG_CONFIG_HOME", (driver->Home() + "/.config").c_str(), 1);
        {
            vx::host::Preferences preferences("Morphery");
            preferences.Load();
            SetMacRegistryPreferences(&preferences);
            HKEY key = nullptr;
            DWORD disposition = 0;
            const bool created =
                RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\DotMac\\Kiv2", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, &disposition) == ERROR_SUCCESS;
            EXPECT_TRUE(created);
            for (const auto& [name, text] : {std::pair<const char*, std::string>{"Server", server},
                                             {"MemberName", "anna"},
                                             {"Password", "kivo-secret 7"}}) {
                EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                         DWORD(text.size() + 1)),
                          ERROR_SUCCESS);
            }
            if (created) {
                RegCloseKey(key);
            }
            SetMacRegistryPreferences(nullptr);
            EXPECT_TRUE(preferences.Save()) << preferences.FailureText();
        }
        if (previous != nullptr) {
            setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    // Until the server has logged a request to `script`, at most 30 s.
    bool Requested(const std::string& script) {
        for (const auto end = ProgramDriver::Clock::now() + std::chrono::seconds(30);
             ProgramDriver::Clock::now() < end;) {
            for (const std::string& line : exchange.Requests()) {
                if (line.find("/" + script) != std::string::npos) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The parts of the last upload as the server received them, (name, file, Pillow's size) a line each;
    // every part written below the run home's "parts/".
    std::vector<std::string> UploadedParts() {
        const std::string requests = driver->Home() + "/requests.jsonl";
        {
            std::ofstream out(requests);
            for (const std::string& line : exchange.Requests()) {
                out << line << "\n";
            }
        }
        std::filesystem::create_directories(driver->Home() + "/parts");
        std::istringstream output(Output(std::string(kPillowPython) + " '" + VX_UPLOAD_CHECK + "' parts '" +
                                         requests + "' '" + driver->Home() + "/parts' 2>&1"));
        std::vector<std::string> parts;
        for (std::string line; std::getline(output, line);) {
            parts.push_back(line);
        }
        return parts;
    }

    // The character bin's sample character in the editor, wearing the user-made blush, saved: the new
    // package in "SavedKivos/".
    std::string DressAndSave() {
        Click(0, nQVSampleGame::kFrameBuildButtonID);
        Step("build");
        Click(nQVSampleGame::kBuildScreenScript, kBinButton);
        ExpectHalvedStep("character-bin", "character_bin", kRendered);
        Click(kCharacterBinScript, kEditButton);
        Step("editor");
        Click(kEditorScreenScript, kMakeupStep);
        Step("makeup-step");
        Click(kEditorScreenScript, kMakeupTab);
        Step("makeup-panel");
        // The panel opens on the blushes.
        Click(kEditorScreenScript, kBlush);
        Step("blushes", false);
        Click(layout->CellCentre(kEditorScreenScript, kMakeupGrid, nQVSampleGame::kPickerCellScript,
                                 kCellButton, kUserBlushCell));
        ExpectHalvedStep("user-blush", "user_blush", kRendered);
        const std::vector<std::string> before = SavedPackages();
        Click(kEditorScreenScript, kSaveButton);
        ExpectHalvedStep("saved", "saved", kRendered);
        const std::vector<std::string> added = Added(before, SavedPackages());
        EXPECT_EQ(added.size(), 1u) << driver->ErrorText();
        return added.size() == 1 ? added.front() : std::string();
    }

    vx::testing::ExchangeServer exchange;
    vx::testing::TestNginx disk;
};

TEST_F(CharacterRoad, TheSavedCharacterIsPackedOnTheDesktopWithItsUserMadeMakeupAndUploaded) {
    // The content creator's blush, exported, edited, imported and packaged by direct calls.
    ASSERT_NO_FATAL_FAILURE(RunHomeStep("HoldsThePackagedBlush"));
    ASSERT_NO_FATAL_FAILURE(StartExchange());
    ASSERT_NO_FATAL_FAILURE(StartDisk());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::string saved = DressAndSave();
    ASSERT_FALSE(saved.empty());

    // The package-character screen, the character, the name dialog: the colon is refused as typed.
    Click(kCharacterBinScript, kBuildButton);
    Step("build-again");
    Click(nQVSampleGame::kBuildScreenScript, kPackageButton);
    Step("package-screen");
    // The saved character is the first of the user's own, and chosen at the start.
    Click(layout->CellCentre(kPackageScreenScript, kCharacterGrid, nQVSampleGame::kCharacterCellScript,
                             kCellButton));
    ExpectHalvedStep("package-chosen", "package_chosen", kRendered, false);
    Click(kPackageScreenScript, kPackCharacter);
    Step("name-dialog");
    Click(layout->DialogCentre(kFilteredNameDialogScript, kNameField, kOverScreen));
    ASSERT_TRUE(driver->Type("An:na"));
    Step("name-typed");
    Click(layout->DialogCentre(kFilteredNameDialogScript, kDescriptionField, kOverScreen));
    ASSERT_TRUE(driver->Type("Anna from the road"));
    const BackBufferPicture named = Step("named");
    // The name and description fields: the colon was refused as it was typed.
    const tRect dialog = layout->DialogArea(kFilteredNameDialogScript, kOverScreen);
    Expect(Crop(named, tRect{dialog.left + 150, dialog.top + 48, dialog.left + 410, dialog.top + 130}),
           "name_fields", kWithCaret);
    ClickInDialog(kFilteredNameDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    const BackBufferPicture done = StepShowing(
        "packaged", layout->DialogArea(kPackagedMessageScript, kOverScreen), "packaged_message", kExact);
    Expect(Crop(done, layout->DialogArea(kPackagedMessageScript, kOverScreen)), "packaged_message", kExact);
    ClickInDialog(kPackagedMessageScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    Step("package-screen-again");

    // The archive, read back by the archive reader and by the independent reader.
    const std::string archive = Desktop() + "Anna.Kivos2Pack";
    ASSERT_TRUE(std::filesystem::is_regular_file(archive)) << driver->ErrorText();
    const std::vector<std::string> blushes = FilesBelow(driver->Documents(), kUserBlushPackage);
    ASSERT_EQ(blushes.size(), 1u);
    const std::string makeup = blushes.front();
    const std::string makeupName = std::filesystem::path(makeup).filename().string();
    cKJAutoRefCount<cQVArchiveReader> reader(new cQVArchiveReader());
    ASSERT_TRUE(reader->SetArchivePath(cKJString(archive.c_str())));
    uint32_t count = 0;
    ASSERT_TRUE(reader->GetPackageFileCount(count));
    struct tExpected {
        std::string type;
        std::string path;
    };
    const std::vector<tExpected> expected = {{"kivo", saved}, {"part", makeup}};
    ASSERT_GE(count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        cKJString name("");
        cKJString type("");
        cKJString description("");
        uint32_t length = 0;
        bool hasChecksum = false;
        cQVCrc128 checksum;
        ASSERT_TRUE(
            reader->GetPackageFileInfo(uint32_t(i), name, length, type, description, hasChecksum, checksum));
        EXPECT_EQ(std::string(type.ToChar()), expected[i].type);
        EXPECT_EQ(std::string(name.ToChar()), std::filesystem::path(expected[i].path).filename().string());
        std::error_code error;
        EXPECT_EQ(length, std::filesystem::file_size(expected[i].path, error));
        const std::string extracted = driver->Home() + "/extracted-" + std::to_string(i);
        ASSERT_TRUE(reader->ExtractPackage(uint32_t(i), cKJString(extracted.c_str())));
        EXPECT_TRUE(SameBytes(extracted, expected[i].path)) << expected[i].path;
    }
    const std::string check =
        Output(std::string(VX_PYTHON3) + " '" + VX_ARCHIVE_CHECK + "' '" + archive + "' 2>&1");
    EXPECT_NE(check.find("file " + std::filesystem::path(saved).filename().string() + " kivo "),
              std::string::npos)
        << check;
    EXPECT_NE(check.find("file " + makeupName + " part "), std::string::npos) << check;
    EXPECT_EQ(FilesBelow(Temporary(), ".Kivos2Pack"), std::vector<std::string>{});

    // Upload to the web site: the question where to, the login information typed, the waiting dialog
    // until the session is made, the name dialog, the upload's progress and its done message.
    // The character chosen again: the screen is drawn anew after the packaging's dialogs.
    Click(layout->CellCentre(kPackageScreenScript, kCharacterGrid, nQVSampleGame::kCharacterCellScript,
                             kCellButton));
    Step("package-chosen-again", false);
    Click(kPackageScreenScript, kUploadButton);
    const BackBufferPicture where = Step("where-to");
    Expect(Crop(where, layout->DialogArea(nQVSampleGame::kQuestionDialogScript, kOverScreen)), "where_to",
           kExact);
    ClickInDialog(nQVSampleGame::kQuestionDialogScript, nQVSampleGame::kDialogNoID, kOverScreen);
    Step("login-information");
    Click(layout->DialogCentre(kLoginDialogScript, kScreenNameField, kOverScreen));
    ASSERT_TRUE(driver->Type("anna"));
    Click(layout->DialogCentre(kLoginDialogScript, kPasswordField, kOverScreen));
    ASSERT_TRUE(driver->Type("secret"));
    const BackBufferPicture login = Step("login-typed");
    Expect(Crop(login, layout->DialogArea(kLoginDialogScript, kOverScreen)), "login_typed", kWithCaret);
    ClickInDialog(kLoginDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    ASSERT_TRUE(Requested("ObtainLkey")) << driver->ErrorText();
    const BackBufferPicture naming = Step("upload-name");
    const tRect names = layout->DialogArea(kNameDialogScript, kOverScreen);
    Expect(Crop(naming, tRect{names.left + 150, names.top + 20, names.left + 410, names.top + 130}),
           "upload_name", kWithCaret);
    Click(layout->DialogCentre(kNameDialogScript, kNameField, kOverScreen));
    ASSERT_TRUE(driver->Type("Anna"));
    Click(layout->DialogCentre(kNameDialogScript, kDescriptionField, kOverScreen));
    ASSERT_TRUE(driver->Type("Anna from the road"));
    Step("upload-named");
    ClickInDialog(kNameDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    ASSERT_TRUE(Requested("UploadKivo")) << driver->ErrorText();
    const BackBufferPicture uploaded =
        StepShowing("uploaded", layout->DialogArea(nQVSampleGame::kMessageDialogScript, kOverScreen),
                    "upload_done", kExact);
    Expect(Crop(uploaded, layout->DialogArea(nQVSampleGame::kMessageDialogScript, kOverScreen)),
           "upload_done", kExact);
    ClickInDialog(nQVSampleGame::kMessageDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    Step("upload-closed");

    // What the server received: the description first, the make-up's package, the character's own, then
    // the two thumbnails, which Pillow opens at their sizes.
    const std::vector<std::string> parts = UploadedParts();
    const std::string read = Output(std::string(kPillowPython) + " '" + VX_UPLOAD_CHECK + "' xml '" +
                                    driver->Home() + "/parts/metaFile.xml' 2>&1");
    const std::string meta = "samkr/exchangemetadata";
    EXPECT_NE(read.find("TEXT " + meta + "/name \"Anna\"\n"), std::string::npos) << read;
    EXPECT_NE(read.find("CHILDREN " + meta + "/custom part\n"), std::string::npos) << read;
    EXPECT_NE(read.find("ATTR " + meta + "/custom/part type blush\n"), std::string::npos) << read;
    EXPECT_NE(read.find("TEXT " + meta + "/custom/part/packagefile \"" + makeupName + "\"\n"),
              std::string::npos)
        << read;
    const auto thumbnailName = [&read, &meta](const std::string& thumbnail) {
        const std::string key = "TEXT " + meta + "/thumbnails/" + thumbnail + " \"";
        const size_t at = read.find(key);
        return at == std::string::npos
                   ? std::string()
                   : read.substr(at + key.size(), read.find('"', at + key.size()) - at - key.size());
    };
    const std::vector<std::string> received = {
        "PART metaFile metaFile.xml -", "PART uploadFile[0] " + makeupName + " -",
        "PART uploadFile[1] " + std::filesystem::path(saved).filename().string() + " -",
        "PART uploadFile[2] " + thumbnailName("fullkivo") + " 168x294",
        "PART uploadFile[3] " + thumbnailName("face") + " 210x210"};
    EXPECT_EQ(parts, received) << read;
    if (parts != received) {
        std::filesystem::copy_file(driver->Home() + "/requests.jsonl",
                                   std::string(VX_TEST_BINARY) + ".ProgramRoad.requests.jsonl",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Again, to the iDisk: the account validates, the name dialog, the progress and the done message; the
    // disk holds the archive as the desktop's packaging made it, and the temporary folder none.
    Click(kPackageScreenScript, kUploadButton);
    Step("where-to-again");
    ClickInDialog(nQVSampleGame::kQuestionDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    Step("disk-name-dialog");
    Click(layout->DialogCentre(kFilteredNameDialogScript, kNameField, kOverScreen));
    ASSERT_TRUE(driver->Type("Anna"));
    Click(layout->DialogCentre(kFilteredNameDialogScript, kDescriptionField, kOverScreen));
    ASSERT_TRUE(driver->Type("Anna from the road"));
    Step("disk-named");
    ClickInDialog(kFilteredNameDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    const std::string remote = driver->Home() + "/disk/www/Public/My Kivos/Anna.Kivos2Pack";
    for (const auto end = ProgramDriver::Clock::now() + std::chrono::seconds(30);
         !std::filesystem::exists(remote) && ProgramDriver::Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const BackBufferPicture stored =
        StepShowing("disk-uploaded", layout->DialogArea(nQVSampleGame::kMessageDialogScript, kOverScreen),
                    "disk_done", kExact);
    Expect(Crop(stored, layout->DialogArea(nQVSampleGame::kMessageDialogScript, kOverScreen)), "disk_done",
           kExact);
    ClickInDialog(nQVSampleGame::kMessageDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    Step("disk-closed");
    // The same character, name and description packaged again: the disk's archive is the desktop's.
    EXPECT_TRUE(SameBytes(remote, archive)) << "see " << VX_TEST_BINARY << ".ProgramRoad.*.Kivos2Pack";
    if (!SameBytes(remote, archive)) {
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{archive, "desktop"}, {remote, "disk"}}) {
            std::filesystem::copy_file(from,
                                       std::string(VX_TEST_BINARY) + ".ProgramRoad." + to + ".Kivos2Pack",
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    EXPECT_EQ(FilesBelow(Temporary(), ".Kivos2Pack"), std::vector<std::string>{});
    ASSERT_NO_FATAL_FAILURE(QuitThroughTheQuestion());
}

} // namespace
} // namespace nPendra::roadtest
