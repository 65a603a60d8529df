/*
 * Checks the installer's app object piece by piece: its interfaces, its answers to messages, the
 * archive path and language it takes from the command line, and the numbers it reads from the
 * game's registry key. A recording app notes the calls made on it and a fake framework supplies
 * the command line and notes quit requests, so the tests compare lists and install nothing. Tests
 * that use shared services add them to the framework first and then reset the cached getters, and
 * undo both in reverse at the end.
 */
#include "installer/InstallerApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "installer/ParcelorStartup.h"
#include "installer/tests/InstallerAppTestSupport.h"
#include "shell/KRNBundleInfo.h"
#include "shell/Win32Registry.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJLanguageManagerService.h"

namespace {

using vx::installertest::CommandLineFrameWork;
using vx::installertest::RecordingInstallerApp;

TEST(cInstallerApp, AnswersItsInterfacesAndNoOther) {
    CommandLineFrameWork framework;
    RecordingInstallerApp app;
    const struct {
        uint32_t iid;
        // The casts are needed because each base class of the app can lie at its own address, and
        // the query must give the pointer of the very interface asked for. Null, as for id 1, asks
        // only that some pointer comes back.
        void* expected;
    } cases[] = {
        {cIVXMessageTarget::kIID, static_cast<cIVXMessageTarget*>(&app)},
        {cIVXMessageTarget2::kIID, static_cast<cIVXMessageTarget2*>(&app)},
        {cIQVAppCommon::kIID, static_cast<cIQVAppCommon*>(&app)},
        {cIVXApp::kIID, static_cast<cIVXApp*>(&app)},
        {cIVXSystemService::kIID, static_cast<cIVXSystemService*>(&app)},
        {1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iid);
        void* out = nullptr;
        ASSERT_TRUE(app.QueryInterface(c.iid, &out));
        ASSERT_NE(out, nullptr);
        if (c.expected != nullptr) {
            EXPECT_EQ(out, c.expected);
        }
        // Gives back the reference that the successful query took.
        app.Release();
    }
    // Set to a known value beforehand, so that a refusal that wrote null would be noticed.
    void* out = &app;
    EXPECT_FALSE(app.QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, &app) << "a refusal leaves the out pointer";
    EXPECT_FALSE(app.QueryInterface(cIVXApp::kIID, nullptr));
    EXPECT_EQ(app.GetServiceID(), 102u);
    EXPECT_EQ(app.GetServicePriority(), -2000000);
    EXPECT_STREQ(app.ModuleName(), "Parcelor.exe");
}

TEST(cInstallerApp, InstallAndQuitMessagesAndNoOthers) {
    const struct {
        const char* name;
        uint32_t type;
        // What the recording app's InstallArchive is to report. It decides between SuccessMessage
        // and ErrorMessage, and also the answer of DoMessage: a failed installation gives false,
        // just as an unknown type does.
        bool installResult;
        bool handled;
        std::vector<std::string> calls;
        // The exit codes handed to the framework: one 0 for the quit message, none for the others.
        std::vector<int32_t> quits;
    } cases[] = {
        {"install that succeeds",
         cInstallerApp::kInstallMessage,
         true,
         true,
         {"InstallArchive", "SuccessMessage"},
         {}},
        {"install that fails",
         cInstallerApp::kInstallMessage,
         false,
         false,
         {"InstallArchive", "ErrorMessage"},
         {}},
        {"quit", cInstallerApp::kQuitMessage, true, true, {}, {0}},
        {"another type", 0x8D534E20, true, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLineFrameWork framework;
        RecordingInstallerApp app;
        app.installResult = c.installResult;
        cVXMessage message{c.type, 0, 0, 0};
        EXPECT_EQ(app.DoMessage(message), c.handled);
        EXPECT_EQ(app.calls, c.calls);
        EXPECT_EQ(framework.quits, c.quits);
    }
    // Made after the loop's frameworks are gone, so a null message has to be refused without the
    // help of one.
    RecordingInstallerApp app;
    EXPECT_FALSE(app.DoMessage(static_cast<cIVXMessage2*>(nullptr)));
}

TEST(cInstallerApp, DeletesEveryZeroWidthSpace) {
    // U+200B is the three bytes E2 80 8B. Two in a row show that the search does not skip the one
    // that moves up after a deletion. The literals are split before "b" because b is a hexadecimal
    // digit and would otherwise be read as part of the escape.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"", ""},
                 {"\xE2\x80\x8B", ""},
                 {"a\xE2\x80\x8B\xE2\x80\x8B"
                  "b\xE2\x80\x8B",
                  "ab"},
                 // U+200C (zero-width non-joiner) stays.
                 {"a\xE2\x80\x8C"
                  "b",
                  "a\xE2\x80\x8C"
                  "b"}};
    for (const auto& c : cases) {
        cKJString text(c.text);
        DeleteZeroLengthSpaces(text);
        EXPECT_EQ(std::string(text), c.expected);
    }
}

// A framework with the first-generation message server, for the registrations of Init and Shutdown.
TEST(cInstallerApp, InitRegistersBothMessagesAndShutdownRemovesThem) {
    CommandLineFrameWork framework;
    ASSERT_TRUE(framework.COM().RealInit());
    cKJAutoRefCount<cVXMessageServer> server(new cVXMessageServer());
    // Not started: MessageSend needs no tick.
    ASSERT_TRUE(framework.AddSystemService(server));
    // The getters may have looked before the server was added; after the reset they find it, and
    // Init can register with it.
    KJ::ResetServiceCaches();
    {
        RecordingInstallerApp app;
        // Init refuses to start while the editor or the game runs, so these two checks show that a
        // failure below has another cause.
        ASSERT_FALSE(app.IsMorpheryRunning());
        ASSERT_FALSE(app.IsGameRunning());
        ASSERT_TRUE(app.Init());
        const std::set<cKJString> types = {"kivoskin", "kivo", "part"};
        EXPECT_EQ(app.PackageTypes(), types);
        cVXMessage install{cInstallerApp::kInstallMessage, 0, 0, 0};
        cVXMessage quit{cInstallerApp::kQuitMessage, 0, 0, 0};
        server->MessageSend(install);
        server->MessageSend(quit);
        EXPECT_EQ(app.calls, (std::vector<std::string>{"InstallArchive", "SuccessMessage"}));
        EXPECT_EQ(framework.quits, std::vector<int32_t>{0});
        // The same two messages are sent once more afterwards. The counts must stay at 2 calls and
        // 1 quit, which shows that both registrations are gone while the server still works.
        ASSERT_TRUE(app.Shutdown());
        server->MessageSend(install);
        server->MessageSend(quit);
        EXPECT_EQ(app.calls.size(), 2u);
        EXPECT_EQ(framework.quits.size(), 1u);
    }
    // Comes after the inner block, so the app is destroyed before the server it was registered
    // with is taken away.
    framework.RemoveSystemService(server);
    KJ::ResetServiceCaches();
    framework.COM().RealShutdown();
}

// The command line as the program composes it from its arguments, then splits it again.
TEST(cInstallerApp, TheArchivePathIsTheLastPlainArgument) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* path;
    } cases[] = {
        {"several plain arguments, a switch and an empty one",
         {"a.Kivos2Pack", "-y", "b.Kivos2Pack", ""},
         "b.Kivos2Pack"},
        {"an absolute path is a path, not a switch", {"/srv/a.Kivos2Pack"}, "/srv/a.Kivos2Pack"},
        {"a path with blanks arrives whole",
         {"/home/ana/Documents/VE Rovev/The Kivos 2/My Kivo.Kivos2Pack"},
         "/home/ana/Documents/VE Rovev/The Kivos 2/My Kivo.Kivos2Pack"},
        {"a path with a double quote arrives whole",
         {"/srv/say \"hi\".Kivos2Pack"},
         "/srv/say \"hi\".Kivos2Pack"},
        {"no archive", {"-psn_0_42"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The program's name comes first, as in a real argument list. It must not pass for an
        // archive: with "-psn_0_42" alone the path stays empty.
        std::vector<std::string> storage = {"Parcelor"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        // These pointers lead into the strings of storage, which is therefore complete before the
        // first is taken and is not changed in size afterwards.
        std::vector<char*> argv;
        for (std::string& argument : storage) {
            argv.push_back(argument.data());
        }
        // A writable array passed with its full size, and the text begins with a blank to keep its
        // first switch apart from what stands before it. None of these switches may be taken for
        // the path.
        char extra[1024] = " -w -noExceptionUpload -noShaders";
        Parcelor::BuildCommandLine(static_cast<int>(argv.size()), argv.data(), extra, sizeof extra);
        CommandLineFrameWork framework;
        framework.SetCommandLine(Parcelor::GetCommandLineString());
        RecordingInstallerApp app;
        app.ReadCommandLine();
        EXPECT_EQ(std::string(app.ArchivePath()), c.path);
    }
}

// The sample installation's registry, a language manager and a command line.
class InstallerAppRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        ASSERT_TRUE(mLanguages->Init());
        ASSERT_TRUE(mFramework.AddSystemService(static_cast<cIVXSystemService*>(mLanguages.operator->())));
        KJ::ResetServiceCaches();
    }
    void TearDown() override {
        // Taken out of the framework before the COM object shuts down. The fixture's own reference
        // keeps the manager alive until the fixture itself goes.
        mFramework.RemoveSystemService(static_cast<cIVXSystemService*>(mLanguages.operator->()));
        KJ::ResetServiceCaches();
        mHome.reset();
        mFramework.COM().RealShutdown();
    }
    // Writes the bytes as they are under any type, so it serves for strings as well. An empty
    // subKey means the game's key itself; any other must begin with a backslash, as it is simply
    // appended.
    static bool WriteNumber(const std::string& subKey, const char* name, DWORD type,
                            const std::string& bytes) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        const std::string path = std::string(nQVSampleGame::kGameRegistryKey) + subKey;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition) != 0) {
            return false;
        }
        const bool written = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                            DWORD(bytes.size())) == 0;
        return RegCloseKey(key) == 0 && written;
    }
    // The four bytes in the machine's own order, as a REG_DWORD is stored.
    static std::string Dword(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

    CommandLineFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    cKJAutoRefCount<cKJLanguageManager> mLanguages{new cKJLanguageManager()};
};

TEST_F(InstallerAppRegistry, NumbersOfTheGamesKeyUpTo258Characters) {
    uint32_t value = 77;
    ASSERT_TRUE(ReadKivos2RegValue("Language", value, "\\1.0"));
    EXPECT_EQ(value, 1u);
    const size_t keyLength = std::string(nQVSampleGame::kGameRegistryKey).size();
    ASSERT_EQ(keyLength, 29u);
    // The key's 29 characters, the backslash and 228 letters make 258, the longest path accepted.
    // One letter more makes 259, which must be refused.
    const std::string fits = "\\" + std::string(228, 'k');
    const std::string over = fits + "k";
    ASSERT_TRUE(WriteNumber(fits, "Number", REG_DWORD, Dword(0x12345678)));
    ASSERT_TRUE(WriteNumber(over, "Number", REG_DWORD, Dword(9)));
    // The length 3 keeps the closing zero in the string. The value looks like a number but has the
    // string type, so reading it as a number must fail.
    ASSERT_TRUE(WriteNumber("", "Text", REG_SZ, std::string("12\0", 3)));
    ASSERT_TRUE(ReadKivos2RegValue("Number", value, fits.c_str()));
    EXPECT_EQ(value, 0x12345678u);
    // Refusals leave the number as it was; the over-long key exists, so only the length refuses it.
    value = 5;
    // Four refusals: a path that is too long, two strings and a value that does not exist. A null
    // subKey reads from the game's key itself.
    for (const auto& [name, subKey] : std::vector<std::pair<const char*, const char*>>{
             {"Number", over.c_str()}, {"Text", nullptr}, {"DisplayName", nullptr}, {"Missing", nullptr}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadKivos2RegValue(name, value, subKey));
        EXPECT_EQ(value, 5u);
    }
}

TEST_F(InstallerAppRegistry, TheLanguageOfTheSwitchElseOfTheGamesCode) {
    // In the first two rows switch and code disagree, so the result shows which one wins:
    // "-l:German" gives 4 although code 1 would give 1, and "-l:French" gives 3 although code 3
    // would give 4.
    const struct {
        const char* commandLine;
        uint32_t gameCode;
        uint32_t language;
    } cases[] = {
        {"Parcelor -w -l:German", 1, 4},
        {"Parcelor -l:French", 3, 3},
        // A name the manager does not know falls to the game's code.
        {"Parcelor -l:Klingon", 2, 3},
        {"Parcelor", 21, 19},
        {"Parcelor", 19, 2},
        {"Parcelor", 3, 4},
        // Codes without a language give -1, which the manager refuses.
        {"Parcelor", 0, 1},
        {"Parcelor", 12, 1},
        {"Parcelor", 24, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + " / " + std::to_string(c.gameCode));
        ASSERT_TRUE(WriteNumber("\\1.0", "Language", REG_DWORD, Dword(c.gameCode)));
        // Every row starts from language 1, so the choice of the row before cannot carry over, and
        // a code without a language must leave this 1 in place.
        ASSERT_TRUE(mLanguages->SetCurrentLanguage(1));
        mFramework.SetCommandLine(c.commandLine);
        RecordingInstallerApp app;
        app.SetCurrentLanguage();
        EXPECT_EQ(mLanguages->GetCurrentLanguage(), c.language);
    }
}

} // namespace
