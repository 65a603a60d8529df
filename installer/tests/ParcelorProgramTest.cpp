// The real program under the test's X server, in a temporary home with the sample game.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "installer/tools/ParcelorData.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "shell/KRNProcessSignature.h"
#include "testing/VXChildProcess.h"
#include "testing/VXEndSignals.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string BinaryFolder() {
    return fs::path(VX_TEST_BINARY).parent_path().string();
}

std::string ProgramBuildFolder() {
    return BinaryFolder() + "/program";
}

// The output of a shell command.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
            text.append(buffer, read);
        }
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A home for the program: HOME, the XDG folders and the documents folder inside a temporary folder, the
// sample game installed there by vx_sample_game (its registry in the domain "Parcelor"), and the program
// in "<home>/App/" with its data folder "Resources/" beside it.
class ProgramHome {
public:
    ProgramHome() {
        for (const char* folder : {".config", ".local/share", ".cache", "Documents", "App"}) {
            fs::create_directories(mDir / folder);
        }
        fs::create_directories(mDir / ".run");
        fs::permissions(mDir / ".run", fs::perms::owner_all);
        mEnvironment = {"HOME=" + mDir.Path(), "XDG_CONFIG_HOME=" + mDir / ".config",
                        "XDG_DATA_HOME=" + mDir / ".local/share", "XDG_CACHE_HOME=" + mDir / ".cache",
                        "XDG_RUNTIME_DIR=" + mDir / ".run", "VX_DOCUMENTS_DIR=" + mDir / "Documents",
                        // The shell's cursors and the canvas window stay to the end of the process.
                        "ASAN_OPTIONS=detect_leaks=0",
                        // A message box shown before any window opens goes to SDL's X11 box directly
                        // (else SDL asks zenity first, which this test host does not have).
                        "SDL_VIDEODRIVER=x11"};
        std::string command = "env";
        for (const std::string& setting : mEnvironment) {
            command += " '" + setting + "'";
        }
        command += " '" + BinaryFolder() + "/../family/common/tools/vx_sample_game' '" + mDir / "Game" +
                   "' --documents '" + mDir / "Documents" + "' >/dev/null 2>&1; echo $?";
        mSampleGame = Output(command) == "0";
        fs::copy(ProgramBuildFolder() + "/Resources", mDir / "App/Resources", fs::copy_options::recursive);
        std::error_code error;
        fs::create_hard_link(ProgramBuildFolder() + "/Parcelor", Program(), error);
        if (error) {
            fs::copy_file(ProgramBuildFolder() + "/Parcelor", Program());
        }
    }

    bool Ok() const { return mSampleGame && fs::exists(Program()); }
    std::string Path() const { return mDir.Path(); }
    std::string Program() const { return mDir / "App/Parcelor"; }
    std::string Resources() const { return mDir / "App/Resources"; }
    const std::vector<std::string>& Environment() const { return mEnvironment; }
    void SetShellLanguage(const char* language) {
        std::ifstream in(Resources() + "/Parcelor.strings");
        std::stringstream text;
        text << in.rdbuf();
        std::string strings = std::regex_replace(text.str(), std::regex("\"LANGUAGE\" = \"[A-Za-z]+\""),
                                                 std::string("\"LANGUAGE\" = \"") + language + "\"");
        std::ofstream(Resources() + "/Parcelor.strings") << strings;
    }

private:
    vx::testing::TempDir mDir;
    std::vector<std::string> mEnvironment;
    bool mSampleGame = false;
};

// One run of a program of the home; SIGTERM (the quit request) when still running at the end.
class ProgramRun {
public:
    ProgramRun(const ProgramHome& home, const std::string& program,
               const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> environment;
        // The settings given replace inherited ones of the same name (the first of a name would win).
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string inherited = *entry;
            const std::string name = inherited.substr(0, inherited.find('=') + 1);
            bool replaced = false;
            for (const std::string& setting : home.Environment()) {
                replaced = replaced || setting.compare(0, name.size(), name) == 0;
            }
            if (!replaced) {
                environment.push_back(inherited);
            }
        }
        environment.insert(environment.end(), home.Environment().begin(), home.Environment().end());
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::vector<std::string> storage = {program};
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        mLog = home.Path() + "/program-" + std::to_string(++sRuns) + ".log";
        posix_spawn_file_actions_addopen(&actions, 1, mLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun() {
        if (mPid > 0 && !mEnded) {
            kill(mPid, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    bool Started() const { return mPid > 0; }
    // The program's visible top-level windows ("name | WxH").
    std::vector<std::string> Windows() const {
        std::vector<std::string> windows;
        std::istringstream ids(
            Output("xdotool search --onlyvisible --pid " + std::to_string(mPid) + " 2>/dev/null"));
        for (std::string id; std::getline(ids, id);) {
            const std::string geometry =
                Output("xdotool getwindowgeometry " + id + " 2>/dev/null | sed -n 3p");
            const size_t colon = geometry.find(": ");
            windows.push_back(Output("xdotool getwindowname " + id + " 2>/dev/null") + " | " +
                              (colon == std::string::npos ? std::string() : geometry.substr(colon + 2)));
        }
        return windows;
    }
    bool WaitForWindow(std::chrono::milliseconds limit) {
        return WaitFor([this] { return !Windows().empty() || HasEnded(); }, limit) && !Windows().empty();
    }
    bool HasEnded() {
        if (!mEnded) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mEnded = true;
                mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return mEnded;
    }
    // The exit status, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds limit) {
        return WaitFor([this] { return HasEnded(); }, limit) ? mStatus : -1;
    }
    int Quit() {
        kill(mPid, SIGTERM);
        return Wait(std::chrono::seconds(20));
    }
    pid_t Pid() const { return mPid; }
    // What the program wrote to its standard output and error.
    std::string Log() const {
        std::ifstream in(mLog);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string mLog;
    static inline int sRuns = 0;
    pid_t mPid = -1;
    bool mEnded = false;
    int mStatus = -1;
};

// Answers the message box the program shows ("Parcelor", the program's name, as its title) with Return.
bool AnswerMessageBox(std::chrono::milliseconds limit) {
    std::string window;
    const bool found = WaitFor(
        [&] {
            window = Output(
                "xwininfo -root -tree 2>/dev/null | grep '\"Parcelor\":' | awk '{print $1}' | head -1");
            return !window.empty();
        },
        limit);
    if (!found) {
        return false;
    }
    // The box draws its buttons once it is mapped.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Output("xdotool windowfocus " + window + " 2>/dev/null; xdotool key Return");
    return true;
}

constexpr auto kStartLimit = std::chrono::seconds(60);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
const char* const kFrenchCaption = "Installateur de contenu de The Kivos 2";

TEST(ParcelorProgram, WithoutAnArchiveTheWindowOpensWithTheCaptionOfItsLanguage) {
    ProgramHome home;
    ASSERT_TRUE(home.Ok());
    for (const auto& [language, caption] :
         {std::pair<const char*, const char*>{"English", "The Kivos 2 Content Installer"},
          {"French", kFrenchCaption}}) {
        SCOPED_TRACE(language);
        home.SetShellLanguage(language);
        ProgramRun run(home, home.Program());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForWindow(kStartLimit));
        EXPECT_EQ(run.Windows(), std::vector<std::string>{std::string(caption) + " | 480x360"});
        EXPECT_EQ(run.Quit(), 0) << run.Log();
    }
}

// A data folder like the installer's whose UI-text package lacks the caption: the built-in caption.
TEST(ParcelorProgram, WithoutTheCaptionTextTheBuiltInCaption) {
    ProgramHome home;
    ASSERT_TRUE(home.Ok());
    home.SetShellLanguage("French");
    const std::string data = home.Path() + "/data";
    fs::copy(home.Resources() + "/PLData", data, fs::copy_options::recursive);
    const std::string package = data + "/" + nParcelorData::kTextPackage;
    fs::remove(package);
    {
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        ASSERT_TRUE(writer->Init() && writer->SetPath(cKJString(package.c_str())) &&
                    writer->Open(true, true));
        for (const nParcelorData::tText& text : nParcelorData::Texts()) {
            if (text.id == nParcelorData::kWindowCaption) {
                continue;
            }
            const std::string wording = nParcelorData::Wording(text, nParcelorData::kLanguageFrench);
            ASSERT_TRUE(writer->WriteRecord(
                cVXPersistResourceKey(nParcelorData::kTextType, nParcelorData::kLanguageFrench, text.id),
                wording.data(), uint32_t(wording.size())));
        }
        writer->Close();
        writer->Shutdown();
    }
    std::ofstream(home.Path() + "/App/installer.ini") << "[Directories]\nGameDataDir=../data\n";
    ProgramRun run(home, home.Program());
    ASSERT_TRUE(run.WaitForWindow(kStartLimit));
    EXPECT_EQ(run.Windows(), std::vector<std::string>{"The Kivos 2 Content Installer | 480x360"});
    EXPECT_EQ(run.Quit(), 0) << run.Log();
}

// The installer's packages appended to a copy of the program behind the marker, and a data folder without
// "Sys/Resources.ini": the texts come from the program file.
TEST(ParcelorProgram, APackageInsideTheProgramFileServesWithoutARegistrationFile) {
    ProgramHome home;
    ASSERT_TRUE(home.Ok());
    home.SetShellLanguage("French");
    const std::string program = home.Path() + "/App/ParcelorPacked";
    fs::copy_file(ProgramBuildFolder() + "/Parcelor", program);
    {
        std::ofstream out(program, std::ios::binary | std::ios::app);
        out << "VXDBPF-EMBEDDED>";
        std::ifstream package(home.Resources() + "/PLData/" + nParcelorData::kTextPackage, std::ios::binary);
        out << package.rdbuf();
    }
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directories(home.Path() + "/empty");
    std::ofstream(home.Path() + "/App/installer.ini") << "[Directories]\nGameDataDir=../empty\n";
    ProgramRun run(home, program);
    ASSERT_TRUE(run.WaitForWindow(kStartLimit));
    EXPECT_EQ(run.Windows(), std::vector<std::string>{std::string(kFrenchCaption) + " | 480x360"});
    EXPECT_EQ(run.Quit(), 0) << run.Log();
}

TEST(ParcelorProgram, ASecondInstallerWaitsForTheFirstAndOpensSoonAfterItsEnd) {
    ProgramHome home;
    ASSERT_TRUE(home.Ok());
    auto first = std::make_unique<ProgramRun>(home, home.Program());
    ASSERT_TRUE(first->WaitForWindow(kStartLimit));
    auto second = std::make_unique<ProgramRun>(home, home.Program());
    // Long enough for a start without the wait to open its window.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_TRUE(second->Windows().empty());
    EXPECT_FALSE(second->HasEnded());
    // The time from one's end to the next one's window is mostly the rest of the next one's start, which a
    // loaded machine stretches: of up to three hand-overs, one must take less than 0.5 s. The sanitizers'
    // build runs that start (a window and a GL context on Mesa) about two and a half times slower; there the
    // hand-over may take the poll and that slower start.
    const long long limit = kSanitized ? 1200 : 500;
    std::vector<long long> waits;
    for (int round = 0; round < 3; ++round) {
        if (round > 0) {
            second = std::make_unique<ProgramRun>(home, home.Program());
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ASSERT_TRUE(second->Windows().empty());
        }
        ASSERT_EQ(first->Quit(), 0) << first->Log();
        const auto ended = Clock::now();
        ASSERT_TRUE(second->WaitForWindow(std::chrono::seconds(5)));
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ended).count());
        first = std::move(second);
        if (waits.back() < limit) {
            break;
        }
    }
    EXPECT_LT(*std::min_element(waits.begin(), waits.end()), limit)
        << "the next one polls every 0.2 s; waits " << ::testing::PrintToString(waits);
    EXPECT_EQ(first->Quit(), 0) << first->Log();
}

// A session that ends sends SIGTERM, a terminal SIGINT (Ctrl+C) or SIGHUP (it went away): each ends the
// installer at its window as its quit does, status 0 and its preferences written, soon.
TEST(ParcelorProgram, EndsAsItsQuitDoesOnTheSignalsOfAnEndingSession) {
    for (const vx::testing::tEndSignal& each : vx::testing::kEndSignals) {
        SCOPED_TRACE(each.name);
        ProgramHome home;
        ASSERT_TRUE(home.Ok());
        const std::string preferences = home.Path() + "/.config/Parcelor.xml";
        ProgramRun run(home, home.Program());
        ASSERT_TRUE(run.WaitForWindow(kStartLimit)) << run.Log();
        struct stat before {};
        ASSERT_EQ(stat(preferences.c_str(), &before), 0) << "no preferences once the window is open";
        ASSERT_EQ(kill(run.Pid(), each.signal), 0);
        const auto sent = Clock::now();
        // A loaded machine with the sanitizers is given more than the 2 s the program takes.
        EXPECT_EQ(run.Wait(std::chrono::seconds(20)), 0)
            << "-1: still running, 128 + n: ended by signal n; " << run.Log();
        EXPECT_LT(Clock::now() - sent, std::chrono::seconds(10));
        // A save writes a new file and renames it over the old one.
        struct stat after {};
        ASSERT_EQ(stat(preferences.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "the preferences were not written at the end";
    }
}

// A preferences file damaged again after an earlier damaged copy was set aside: the earlier copy (which may
// hold the user's settings and the game's registry entries) stays as it was, the new one is kept beside
// it under a name of its own, and the program's standard error says where it went.
TEST(ParcelorProgram, ASecondDamagedPreferencesFileIsKeptBesideTheFirstCopy) {
    ProgramHome home;
    ASSERT_TRUE(home.Ok());
    const std::string preferences = home.Path() + "/.config/Parcelor.xml";
    std::string earlier;
    {
        std::ifstream in(preferences);
        earlier.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_NE(earlier.find("HKEY_LOCAL_MACHINE"), std::string::npos);
    fs::rename(preferences, preferences + ".corrupt");
    const std::string damaged = earlier.substr(0, earlier.size() / 2);
    std::ofstream(preferences) << damaged;
    ProgramRun run(home, home.Program());
    ASSERT_TRUE(run.Started());
    const std::string second = preferences + ".corrupt-2";
    EXPECT_TRUE(WaitFor([&] { return fs::exists(second) || run.HasEnded(); }, kStartLimit)) << run.Log();
    run.Quit();
    std::ifstream first(preferences + ".corrupt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>()), earlier);
    std::ifstream kept(second);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), damaged);
    EXPECT_NE(run.Log().find("\"" + second + "\""), std::string::npos) << run.Log();
}

TEST(ParcelorProgram, TheGameOrTheEditorRunningRefusesTheStart) {
    ProgramHome home;
    ASSERT_TRUE(home.Ok());
    for (uint32_t signature : {0x4B697632u /* Kiv2 */, 0x4B324D52u /* K2MR */}) {
        SCOPED_TRACE(KRN::ProcessSignatureLockName(signature));
        // The child takes the lock in the home's runtime folder, as the program finds it.
        vx::testing::ChildProcess running([&](const std::function<void()>& readyAndWait) {
            setenv("XDG_RUNTIME_DIR", (home.Path() + "/.run").c_str(), 1);
            if (!KRN::HoldProcessSignature(signature)) {
                return 1;
            }
            readyAndWait();
            return 0;
        });
        ASSERT_TRUE(running.WaitReady());
        ProgramRun run(home, home.Program());
        ASSERT_TRUE(AnswerMessageBox(kStartLimit));
        const int status = run.Wait(std::chrono::seconds(20));
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1);
        running.Release();
        EXPECT_EQ(running.Join(), 0);
    }
}

TEST(ParcelorProgram, WithoutPLDataAMessageAndStatus1) {
    ProgramHome home;
    ASSERT_TRUE(home.Ok());
    fs::remove_all(home.Resources() + "/PLData");
    ProgramRun run(home, home.Program());
    ASSERT_TRUE(AnswerMessageBox(kStartLimit));
    EXPECT_EQ(run.Wait(std::chrono::seconds(20)), 1);
}

// Without a readable "Resources/" beside it no text can be read: the stop alert, under the program's name,
// and the standard error name the folder looked for in English, and the start fails.
TEST(ParcelorProgram, WithoutItsResourcesItNamesTheFolderItLookedForAndFails) {
    struct Case {
        const char* name;
        bool plainFile;
    };
    for (const Case& c : {Case{"no folder", false}, Case{"a plain file in its place", true}}) {
        SCOPED_TRACE(c.name);
        ProgramHome home;
        ASSERT_TRUE(home.Ok());
        fs::remove_all(home.Resources());
        if (c.plainFile) {
            std::ofstream(home.Resources()) << "not a folder";
        }
        ProgramRun run(home, home.Program());
        EXPECT_TRUE(AnswerMessageBox(kStartLimit)) << run.Log();
        const int status = run.Wait(std::chrono::seconds(20));
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1) << "the program did not end";
        EXPECT_NE(run.Log().find("\"" + home.Resources() + "\""), std::string::npos) << run.Log();
    }
}

// The link map names the archives of every object that went in: all of the installer's library set.
TEST(ParcelorProgram, TheProgramHoldsObjectsOfItsLibrarySetOnly) {
    const fs::path source = fs::path(vx::testing::TestDataDir()).parent_path().parent_path();
    std::ifstream libraries(source / "ParcelorLibraries.cmake");
    std::stringstream listed;
    listed << libraries.rdbuf();
    std::set<std::string> allowed;
    const std::regex name("\\bvx_[a-z0-9_]+");
    const std::string list = listed.str();
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it) {
        allowed.insert(it->str());
    }
    ASSERT_GT(allowed.size(), 20u);
    std::ifstream map(ProgramBuildFolder() + "/Parcelor.map");
    ASSERT_TRUE(map.good());
    // Archive members appear as ".../libNAME.a(member.o)".
    std::set<std::string> used;
    for (std::string line; std::getline(map, line);) {
        for (size_t end = line.find(".a("); end != std::string::npos; end = line.find(".a(", end + 3)) {
            const size_t start = line.rfind("/lib", end);
            if (start != std::string::npos && line.compare(start + 4, 3, "vx_") == 0) {
                used.insert(line.substr(start + 4, end - start - 4));
            }
        }
    }
    EXPECT_EQ(used.count("vx_installer"), 1u);
    EXPECT_EQ(used.count("vx_shell"), 1u);
    for (const std::string& library : used) {
        EXPECT_EQ(allowed.count(library), 1u) << library << " is outside the installer's library set";
    }
}

} // namespace
