// The real Parcelor program under the test's display, in a run home prepared as `scripts/run parcelor`
// prepares it (vx_sample_game --content-registries, a home, XDG folders and documents folder of its own),
// clicked from outside with xdotool as a person would. Every window's screenshot is kept in the build
// folder ("parcelor-screens/"); each of the five windows, read back from the program's 480 x 360 window
// (the device's presented frame), must equal its reviewed picture in tests/data/refs/.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/VXProcessLock.h"
#include "installer/InstallerWindows.h"
#include "installer/tests/InstallerArchiveTestSupport.h"
#include "installer/tools/ui/ParcelorUIPackage.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTempHome.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vx::installertest::ReadBytes;
using vx::installertest::Snapshot;
using vx::installertest::Tree;

std::string BinaryFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// A tool's output; false when it could not run or failed.
bool RunTool(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    std::string printed;
    char buffer[512];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
        printed.append(buffer, read);
    }
    const int status = ::pclose(pipe);
    if (output != nullptr) {
        *output = printed;
    }
    return status == 0;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The bytes of every record of a package, one after the other (records read as stored, decompressed).
std::string PackageRecords(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    std::string all;
    if (package->Init() && package->SetPath(cKJString(path.c_str())) && package->Open(true, false)) {
        cVXPersistResourceKeyList keys;
        package->GetResourceKeyList(&keys, nullptr);
        for (const cVXPersistResourceKey& key : keys) {
            std::string bytes(1 << 16, '\0');
            uint32_t size = uint32_t(bytes.size());
            package->ReadRecord(key, bytes.data(), size);
            all += bytes.substr(0, size);
        }
    }
    package->Shutdown();
    return all;
}

std::string LogLine(uint32_t instance) {
    char line[64];
    std::snprintf(line, sizeof line, "window 0x%08X shown", unsigned(instance));
    return line;
}

class ParcelorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "run the tests under xvfb-run -a";
        mLock = std::make_unique<vx::host::ProcessLock>(std::string("XInputTest") + display);
        ASSERT_TRUE(mLock->Acquire());
        ASSERT_TRUE(RunTool("xdotool version")) << "xdotool is needed";
        mHome = mDir.Path();
        for (const char* folder : {"/.config", "/.local/share", "/.cache", "/Documents", "/.run"}) {
            fs::create_directories(mHome + folder);
        }
        fs::permissions(mHome + "/.run", fs::perms::owner_all);
        ASSERT_TRUE(RunTool(Environment() +
                            Quoted(BinaryFolder() + "/../family/common/tools/vx_sample_game") + " " +
                            Quoted(mHome + "/Game") + " --documents " + Quoted(mHome + "/Documents") +
                            " --content-registries"))
            << "the sample game was not made";
        ASSERT_TRUE(fs::exists(SampleArchive()));
        mScreens = BinaryFolder() + "/parcelor-screens/" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(mScreens);
        fs::create_directories(mScreens);
        // The archives a test makes need the writer and the XML classes.
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
    }
    void TearDown() override {
        Stop();
        mFramework.COM().RealShutdown();
    }

    // The environment of scripts/run parcelor, as an "env" prefix of a command.
    std::string Environment() const {
        return "env HOME=" + Quoted(mHome) + " XDG_CONFIG_HOME=" + Quoted(mHome + "/.config") +
               " XDG_DATA_HOME=" + Quoted(mHome + "/.local/share") +
               " XDG_CACHE_HOME=" + Quoted(mHome + "/.cache") +
               " XDG_RUNTIME_DIR=" + Quoted(mHome + "/.run") +
               " VX_DOCUMENTS_DIR=" + Quoted(mHome + "/Documents") + " ";
    }
    // The program's framework, application object and the windows and cursors of its services are never
    // destroyed (the end of the process takes them), which the leak check would report at every exit.
    static std::string LeakCheckOff() {
        const char* options = std::getenv("ASAN_OPTIONS");
        return "ASAN_OPTIONS=" +
               Quoted(std::string(options != nullptr && *options != '\0' ? options : "") +
                      (options != nullptr && *options != '\0' ? ":" : "") + "detect_leaks=0") +
               " ";
    }
    std::string UserData() const { return mHome + "/Documents/VE Rovev/The Kivos 2/"; }
    std::string SampleArchive() const { return UserData() + "Downloads/Custom.Kivos2Pack"; }
    std::string Scratch(const std::string& name) const {
        fs::create_directories(mHome + "/scratch");
        return mHome + "/scratch/" + name;
    }

    // Starts the program on the archive (none when empty), its output into the log; `prefix` runs before
    // it (prlimit).
    void Start(const std::string& archive, const std::string& prefix = "") {
        mLog = mScreens + "/program" + std::to_string(mRuns++) + ".log";
        // A limit's signal is ignored, so that the program sees the refused write as an error; an ignored
        // signal stays ignored across exec.
        std::string command = std::string(prefix.empty() ? "" : "trap '' XFSZ; ") + "exec " + Environment() +
                              LeakCheckOff() + prefix + Quoted(BinaryFolder() + "/program/Parcelor");
        if (!archive.empty()) {
            command += " " + Quoted(archive);
        }
        command += " >" + Quoted(mLog) + " 2>&1";
        // The pointer off the place where the window opens, so that no button of it starts out hovered.
        RunTool("xdotool mousemove 0 0");
        mPid = ::fork();
        ASSERT_GE(mPid, 0);
        if (mPid == 0) {
            ::setpgid(0, 0);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Waits for the program's line naming the window's script; false after 60 seconds.
    bool WaitForWindow(uint32_t instance) {
        const std::string line = LogLine(instance);
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
            if (ReadBytes(mLog).find(line) != std::string::npos) {
                // A moment for the window to be painted.
                std::this_thread::sleep_for(700ms);
                return true;
            }
            if (Exited()) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "no " << line << "; the program printed:\n" << ReadBytes(mLog);
        return false;
    }
    // The program's window, 480 x 360.
    std::string Window() {
        std::string found;
        for (int attempt = 0; attempt < 50 && found.empty(); ++attempt) {
            if (RunTool("xdotool search --onlyvisible --pid " + std::to_string(mPid) + " 2>/dev/null",
                        &found) ||
                RunTool("xdotool search --onlyvisible --name 'The Kivos 2 Content Installer'", &found)) {
                found = found.substr(0, found.find('\n'));
            }
            if (found.empty()) {
                std::this_thread::sleep_for(100ms);
            }
        }
        return found;
    }
    void ExpectCanvasSize(const std::string& window) {
        std::string geometry;
        ASSERT_TRUE(RunTool("xdotool getwindowgeometry --shell " + window, &geometry));
        EXPECT_NE(geometry.find("WIDTH=480\n"), std::string::npos) << geometry;
        EXPECT_NE(geometry.find("HEIGHT=360\n"), std::string::npos) << geometry;
    }
    void Click(const cKJRect& area) {
        const std::string window = Window();
        ASSERT_FALSE(window.empty()) << "the program's window was not found";
        // Other programs' windows of the display open at the same place: this one goes on top first.
        RunTool("xdotool windowraise " + window);
        ASSERT_TRUE(RunTool("xdotool mousemove --window " + window + " " +
                            std::to_string((area.left + area.right) / 2) + " " +
                            std::to_string((area.top + area.bottom) / 2) + " click 1"));
    }
    void Screenshot(const std::string& name) {
        RunTool("import -window root " + Quoted(mScreens + "/" + name + ".png"));
    }
    // The program's window as it shows now, with the pointer off it, against the reviewed picture.
    // The program's window as it shows now, with the pointer off it, against the reviewed picture. The
    // display is shared with other tests' programs, whose windows open at the same place: a picture that
    // differs is taken again (the window raised first) for a few seconds before the difference counts.
    void ExpectWindowPicture(const std::string& name) {
        const std::string window = Window();
        ASSERT_FALSE(window.empty()) << "the program's window was not found";
        ASSERT_TRUE(RunTool("xdotool mousemove 0 0"));
        const vx::testing::BackBufferPicture reference =
            vx::testing::ReadPicturePNG(vx::testing::DataPath("refs/parcelor-" + name + ".png"));
        const std::string path = mScreens + "/" + name + ".window.png";
        vx::testing::BackBufferPicture picture;
        for (int attempt = 0; attempt < 10; ++attempt) {
            RunTool("xdotool windowraise " + window);
            std::this_thread::sleep_for(500ms);
            ASSERT_TRUE(RunTool("import -window " + window + " " + Quoted("png24:" + path)))
                << "ImageMagick's import";
            picture = vx::testing::ReadPicturePNG(path);
            if (picture.pixels == reference.pixels) {
                break;
            }
        }
        ASSERT_EQ(picture.width, uint32_t(nParcelorUI::kWidth));
        ASSERT_EQ(picture.height, uint32_t(nParcelorUI::kHeight));
        vx::testing::ExpectPicture(picture, "parcelor-" + name);
    }
    bool Exited() {
        if (mPid <= 0) {
            return true;
        }
        int status = 0;
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            mPid = 0;
            return true;
        }
        return false;
    }
    // The exit status; -1 when the program did not end within 30 seconds (it is killed then).
    int WaitForExit() {
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (Exited()) {
                return mStatus;
            }
            std::this_thread::sleep_for(50ms);
        }
        Stop();
        return -1;
    }
    void Stop() {
        if (mPid > 0) {
            ::kill(-mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
            mPid = 0;
        }
    }

    // Runs the program on the archive, expects the window of `instance`, keeps its screenshot and closes it
    // with its close or cancel button; the user-data tree must be as it was.
    void ExpectRefused(const std::string& archive, uint32_t instance, const std::string& picture = "") {
        SCOPED_TRACE(archive);
        const Tree before = Snapshot(UserData());
        Start(archive);
        ASSERT_TRUE(WaitForWindow(instance));
        Screenshot(fs::path(archive).stem().string());
        if (!picture.empty()) {
            ExpectWindowPicture(picture);
        }
        Click(nParcelorUI::kCloseButtonArea);
        EXPECT_EQ(WaitForExit(), 0);
        EXPECT_EQ(vx::installertest::Changes(before, Snapshot(UserData())), std::vector<std::string>{});
    }

    vx::testing::TempDir mDir;
    std::string mHome;
    std::string mScreens;
    std::string mLog;
    int mRuns = 0;
    pid_t mPid = 0;
    int mStatus = -1;
    std::unique_ptr<vx::host::ProcessLock> mLock;
    vx::testing::FakeFrameWork mFramework;
};

TEST_F(ParcelorEndToEnd, InstallsTheSampleArchiveAndSaysSoTheSecondTime) {
    const std::string package = ReadBytes(UserData() + "Downloads/Custom.package");
    const std::string text = vx::installertest::ChecksumText(
        vx::installertest::ChecksumOfFile(UserData() + "Downloads/Custom.package"));
    const std::string name = text + ".package";
    Start(SampleArchive());
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kConfirmScript));
    ExpectCanvasSize(Window());
    Screenshot("confirmation");
    ExpectWindowPicture("confirmation");
    Click(nParcelorUI::kInstallButtonArea);
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kSuccessScript));
    Screenshot("success");
    ExpectWindowPicture("success");
    Click(nParcelorUI::kCloseButtonArea);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(ReadBytes(UserData() + "Downloads/" + name), package);
    EXPECT_NE(PackageRecords(UserData() + "ContentRegistry").find(text), std::string::npos)
        << "the user's content registry names the package";

    // Again: the success window, saying that nothing new was installed; the downloads stay as they were
    // and the registry says the same.
    const Tree before = Snapshot(UserData() + "Downloads");
    const std::string registry = PackageRecords(UserData() + "ContentRegistry");
    Start(SampleArchive());
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kConfirmScript));
    Click(nParcelorUI::kInstallButtonArea);
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kSuccessScript));
    Screenshot("success-nothing-new");
    Click(nParcelorUI::kCloseButtonArea);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(vx::installertest::Changes(before, Snapshot(UserData() + "Downloads")),
              std::vector<std::string>{});
    EXPECT_EQ(PackageRecords(UserData() + "ContentRegistry"), registry);
}

TEST_F(ParcelorEndToEnd, CancelEndsWithoutWritingAnything) {
    const Tree before = Snapshot(UserData());
    Start(SampleArchive());
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kConfirmScript));
    Click(nParcelorUI::kCancelButtonArea);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(vx::installertest::Changes(before, Snapshot(UserData())), std::vector<std::string>{});
}

TEST_F(ParcelorEndToEnd, LotsAndASkinGoToTheTeleportFolder) {
    const std::string files[] = {Scratch("Skin.package"), Scratch("LotA.package"), Scratch("LotB.package")};
    for (uint32_t index = 0; index < 3; ++index) {
        ASSERT_TRUE(vx::installertest::WritePackage(files[index], 40 + index));
    }
    const std::string archive = Scratch("MyHouse.Kivos2Pack");
    ASSERT_TRUE(vx::installertest::WriteArchive(
        archive, {{"kivoskin", files[0], "skin"}, {"lot", files[1], ""}, {"lot", files[2], ""}}, "", "lot"));
    Start(archive);
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kConfirmScript));
    Screenshot("confirmation-lot");
    Click(nParcelorUI::kInstallButtonArea);
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kSuccessScript));
    Click(nParcelorUI::kCloseButtonArea);
    EXPECT_EQ(WaitForExit(), 0);
    std::vector<std::string> temporary;
    std::vector<std::string> imports;
    for (const auto& entry : fs::directory_iterator(UserData() + "Teleport")) {
        const std::string extension = entry.path().extension().string();
        (extension == ".Kivos2Tmp" ? temporary : imports).push_back(entry.path().filename().string());
    }
    EXPECT_EQ(temporary.size(), 2u);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(fs::path(imports[0]).extension(), ".Kivos2Import");
    const std::string skin =
        vx::installertest::ChecksumText(vx::installertest::ChecksumOfFile(files[0])) + ".package";
    EXPECT_EQ(ReadBytes(UserData() + "Downloads/" + skin), ReadBytes(files[0]));
}

TEST_F(ParcelorEndToEnd, BadArchivesShowTheirWindowAndChangeNothing) {
    const std::string bytes = ReadBytes(SampleArchive());
    const std::string cut = Scratch("Cut.Kivos2Pack");
    ASSERT_TRUE(vx::installertest::WriteBytes(cut, bytes.substr(0, bytes.size() / 2)));
    ExpectRefused(cut, nInstallerWindows::kMissingArchiveScript, "missing");

    const std::string climbing = Scratch("Climbing.Kivos2Pack");
    ASSERT_TRUE(vx::installertest::WriteBytes(climbing, bytes));
    ASSERT_TRUE(vx::installertest::EditManifest(climbing, [](std::string manifest) {
        const size_t at = manifest.find("Custom.package");
        return at == std::string::npos ? manifest : manifest.replace(at, 14, "../x.package");
    }));
    ExpectRefused(climbing, nInstallerWindows::kMissingArchiveScript);

    const std::string other = Scratch("Other.package");
    ASSERT_TRUE(vx::installertest::WritePackage(other, 77));
    const std::string product = Scratch("Product.Kivos2Pack");
    ASSERT_TRUE(vx::installertest::WriteArchive(product, {{"kivo", other, "a character"}}, "9.9.9"));
    ExpectRefused(product, nInstallerWindows::kIncompatibleArchiveScript, "incompatible");
}

// A FIFO given as the archive would hold the start in its open, waiting for a writer: it is refused with
// the window for a missing archive as soon as the program starts.
TEST_F(ParcelorEndToEnd, AFifoAsTheArchiveShowsTheMissingArchiveWindow) {
    const std::string fifo = Scratch("Fifo.Kivos2Pack");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectRefused(fifo, nInstallerWindows::kMissingArchiveScript);
}

TEST_F(ParcelorEndToEnd, AFullDiskShowsTheFailureAndChangesNothing) {
    ASSERT_TRUE(RunTool("prlimit --version")) << "prlimit (util-linux) is needed";
    // No file may grow past 200 bytes: the sample's package (276 bytes) cannot be written, the program's
    // few log lines can.
    ASSERT_GT(fs::file_size(UserData() + "Downloads/Custom.package"), 200u);
    const Tree before = Snapshot(UserData());
    Start(SampleArchive(), "prlimit --fsize=200 ");
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kConfirmScript));
    Click(nParcelorUI::kInstallButtonArea);
    ASSERT_TRUE(WaitForWindow(nInstallerWindows::kFailedInstallationScript));
    Screenshot("failed");
    ExpectWindowPicture("failed");
    Click(nParcelorUI::kCloseButtonArea);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(vx::installertest::Changes(before, Snapshot(UserData())), std::vector<std::string>{});
}

TEST(ParcelorRunScript, WithoutADisplayItSaysSoInOneLineAndExits1) {
    const std::string script = vx::testing::DataPath("../../../scripts/run");
    std::string printed;
    EXPECT_FALSE(RunTool("sh -c " + Quoted("env -u DISPLAY " + Quoted(script) + " parcelor 2>&1"), &printed));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << "[" << printed << "] " << script;
    EXPECT_NE(printed.find("DISPLAY"), std::string::npos) << printed;
    const int status =
        std::system(("env -u DISPLAY " + Quoted(script) + " parcelor >/dev/null 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

} // namespace
