// The real program on the sample game, started as scripts/run starts it, in a temporary run home on the
// test's display: the main menu, the process signature, the quit question and the end of the process, and
// the end that a session's signals ask for.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQImageGenCache.h"
#include "framework/KJAutoRefCount.h"
#include "host/VXPreferences.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "shell/KRNProcessSignature.h"
#include "shell/MorpheryStartup.h"
#include "system/KJMutex.h"
#include "testing/VXChildProcess.h"
#include "testing/VXEndSignals.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXProgramDriver.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"
#include "testing/VXTestFiles.h"
#include "text/KJString.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vx::testing::BackBufferPicture;

constexpr int32_t kClientWidth = 800;
constexpr int32_t kClientHeight = 600;
// The frame's build and parts buttons (0x502, 0x503) in the 800 x 600 client area.
constexpr int32_t kButtonsLeft = kClientWidth - 216;
constexpr int32_t kButtonsTop = 8;
constexpr int32_t kButtonsRight = kClientWidth - 8;
constexpr int32_t kButtonsBottom = 32;
// Where the preview stage's floor shows in the main menu's 800 x 600 client area (the body camera of the
// adult, the projection's centre moved left).
constexpr int32_t kFloorLeft = 0;
constexpr int32_t kFloorTop = 520;
constexpr int32_t kFloorRight = 500;
constexpr int32_t kFloorBottom = 595;
// The question dialog (script 0xEECA0021): 320 x 140, centred over the main window; its Yes button.
constexpr int32_t kDialogWidth = 320;
constexpr int32_t kDialogHeight = 140;
constexpr int32_t kYesCentreX = (168 + 248) / 2;
constexpr int32_t kYesCentreY = (104 + 128) / 2;

// The run home as scripts/run makes it: its own HOME, XDG folders and documents folder, the sample game in
// "Game/" with the program and its data folder linked beside "QVData/".
class RunHome {
public:
    RunHome() {
        for (const char* folder : {".config", ".local/share", ".cache", "Documents"}) {
            fs::create_directories(mHome / folder);
        }
        fs::create_directories(mHome / ".run");
        fs::permissions(mHome / ".run", fs::perms::owner_all);
        const std::string command = std::string(VX_SAMPLE_GAME_PROGRAM) + " '" + Game() + "' --documents '" +
                                    (mHome / "Documents") + "' > '" + (mHome / "sample.log") + "' 2>&1";
        mEnvironment = Environment(true);
        mMade = RunWithEnvironment(command) == 0 && vx::testing::PlaceProgram(VX_MORPHERY_PROGRAM, Game());
    }

    bool Made() const { return mMade; }
    std::string Game() const { return mHome / "Game"; }
    std::string Documents() const { return mHome / "Documents"; }
    std::string Preferences() const { return mHome / ".config/Morphery.xml"; }

    // The environment of the program; without `display` DISPLAY is left out.
    std::vector<std::string> Environment(bool display) const {
        std::vector<std::string> environment = {
            "HOME=" + mHome.Path(),
            "XDG_CONFIG_HOME=" + (mHome / ".config"),
            "XDG_DATA_HOME=" + (mHome / ".local/share"),
            "XDG_CACHE_HOME=" + (mHome / ".cache"),
            "XDG_RUNTIME_DIR=" + (mHome / ".run"),
            "VX_DOCUMENTS_DIR=" + (mHome / "Documents"),
            "PATH=/usr/bin:/bin",
            // The sanitizers' leak report at the end would change the exit status.
            "ASAN_OPTIONS=detect_leaks=0",
        };
        for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
            if (const char* value = std::getenv(name); display && value != nullptr) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
        return environment;
    }

    // Starts the program with `extra` settings ("NAME=value") besides the run home's; its standard error
    // goes to `errors`.
    pid_t Start(bool display, const std::string& errors, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> environment = Environment(display);
        environment.insert(environment.end(), extra.begin(), extra.end());
        const std::string program = Game() + "/Morphery";
        const pid_t child = fork();
        if (child == 0) {
            const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file >= 0) {
                dup2(file, 2);
            }
            std::vector<char*> pointers;
            for (const std::string& entry : environment) {
                pointers.push_back(const_cast<char*>(entry.c_str()));
            }
            pointers.push_back(nullptr);
            char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
            chdir(Game().c_str());
            execve(program.c_str(), arguments, pointers.data());
            _exit(127);
        }
        return child;
    }

    // 1 when a child process with the run home's runtime folder can take the instance lock.
    int InstanceLockFree() const {
        const std::string runtime = mHome / ".run";
        return vx::testing::RunInChild([&] {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            cKJMutex instance(cKJString(nPendra::cJQAppFW::kInstanceMutexName));
            return instance.TryLock() ? 1 : 0;
        });
    }

    // In a child process with the run home's runtime folder (where the locks live): 2 when another process
    // holds the signature and it cannot be taken, 1 when it could be taken, 0 otherwise.
    int SignatureCheck() const {
        const std::string runtime = mHome / ".run";
        return vx::testing::RunInChild([&] {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const bool running = KRN::ProcessSignatureIsRunning(Morphery::kProcessSignature);
            const bool taken = KRN::HoldProcessSignature(Morphery::kProcessSignature);
            return running && !taken ? 2 : (!running && taken ? 1 : 0);
        });
    }

private:
    int RunWithEnvironment(const std::string& command) const {
        std::string prefixed = "env -i";
        for (const std::string& entry : mEnvironment) {
            prefixed += " '" + entry + "'";
        }
        return std::system((prefixed + " sh -c \"" + command + "\"").c_str());
    }

    vx::testing::TempDir mHome;
    std::vector<std::string> mEnvironment;
    bool mMade = false;
};

// The program's preferences in the run home, loaded in this process (with the home's configuration folder
// for as long as the store is open).
class HomePreferences {
public:
    explicit HomePreferences(const RunHome& home) {
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
            mPrevious = previous;
        }
        setenv("XDG_CONFIG_HOME", fs::path(home.Preferences()).parent_path().c_str(), 1);
        mLoaded = mStore.Load();
    }
    ~HomePreferences() {
        if (mPrevious) {
            setenv("XDG_CONFIG_HOME", mPrevious->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }

    bool Loaded() const { return mLoaded; }
    vx::host::Preferences& Store() { return mStore; }
    // The stored integer of `key`; nullopt when it is missing or not an integer.
    std::optional<int32_t> Integer(const char* key) const {
        const vx::host::PreferenceValue* value = mStore.Find(key);
        return value != nullptr && value->AsInteger() != nullptr ? std::optional(*value->AsInteger())
                                                                 : std::nullopt;
    }

private:
    std::optional<std::string> mPrevious;
    vx::host::Preferences mStore{Morphery::kApplicationDomain};
    bool mLoaded = false;
};

// The exit status of the child once it ended within `limit`; -2 when it still runs (then killed
// when `killLate`).
int WaitForExit(pid_t child, std::chrono::milliseconds limit, bool killLate = true) {
    const auto end = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < end) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (killLate) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return -2;
}

// The windows of the display whose names match the extended regular expression `title`, as xdotool lists them
// (one id a line); empty when there is none.
std::string WindowsNamed(const std::string& title) {
    return vx::testing::ProgramDriver::Output("xdotool search --name '" + title + "' 2>/dev/null");
}

// Waits, at most `limit`, until a window named after `title` shows (`shown`) or until none is left.
bool AwaitWindows(const std::string& title, bool shown, std::chrono::seconds limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end;) {
        if (WindowsNamed(title).empty() != shown) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Ends the X clients of the windows named after `title`: a box that a failed run left behind.
void CloseWindowsNamed(const std::string& title) {
    std::system(("xdotool search --name '" + title + "' windowkill %@ 2>/dev/null").c_str());
}

BackBufferPicture Screenshot(const std::string& path) {
    if (std::system(("import-im6.q16 -window root '" + path + "' 2>/dev/null").c_str()) != 0) {
        return {};
    }
    return vx::testing::ReadPicturePNG(path);
}

BackBufferPicture Crop(const BackBufferPicture& picture, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
    BackBufferPicture crop;
    if (left < 0 || top < 0 || right > int32_t(picture.width) || bottom > int32_t(picture.height)) {
        return crop;
    }
    crop.width = uint32_t(right - left);
    crop.height = uint32_t(bottom - top);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            crop.pixels.push_back(picture.At(uint32_t(x), uint32_t(y)));
        }
    }
    return crop;
}

bool Matches(const BackBufferPicture& a, const BackBufferPicture& b, int tolerance) {
    if (a.pixels.empty() || a.width != b.width || a.height != b.height) {
        return false;
    }
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)) >
                tolerance) {
                return false;
            }
        }
    }
    return true;
}

bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " 2>/dev/null").c_str()) == 0;
}

// Other tests share the display: the program's windows are raised (and the first focused) before each look
// and each key or click, so that they are the ones seen and reached.
void RaiseProgram(pid_t program, bool focus = false) {
    const std::string search = "search --pid " + std::to_string(program) + " ";
    Xdotool(search + "windowraise %@");
    if (focus) {
        Xdotool(search + "windowfocus %1");
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether the child has ended; it is left to be waited for.
bool HasEnded(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// Waits, at most `limit`, until the frame's two buttons show as reviewed in the window centred on the
// display: the main menu is up. False at once when the program has ended.
bool AwaitMainMenu(pid_t program, const std::string& shot, std::chrono::seconds limit) {
    const BackBufferPicture reference =
        vx::testing::ReadPicturePNG(vx::testing::DataPath("refs/morphery_main_menu_buttons.png"));
    for (const auto end = Clock::now() + limit; Clock::now() < end && !HasEnded(program);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        RaiseProgram(program);
        const BackBufferPicture screen = Screenshot(shot);
        const int32_t left = (int32_t(screen.width) - kClientWidth) / 2;
        const int32_t top = (int32_t(screen.height) - kClientHeight) / 2;
        if (Matches(Crop(screen, left + kButtonsLeft, top + kButtonsTop, left + kButtonsRight,
                         top + kButtonsBottom),
                    reference, 2)) {
            return true;
        }
    }
    return false;
}

// The image-generation cache package in the user data ("cigen.package"); empty when there is none.
std::string CachePackage(const std::string& documents) {
    for (const auto& entry : fs::recursive_directory_iterator(documents)) {
        if (entry.path().filename() == "cigen.package") {
            return entry.path().string();
        }
    }
    return {};
}

// The number of index records of the image-generation cache in `package`: the cache's save writes them.
size_t CacheIndexRecords(const std::string& package) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> reader(new cVXDBSegmentPackedFile());
    constexpr bool kForReading = true;
    constexpr bool kForWriting = false;
    if (package.empty() || !reader->Init() || !reader->SetPath(cKJString(package.c_str())) ||
        !reader->Open(kForReading, kForWriting)) {
        return 0;
    }
    cVXPersistResourceKeyList keys;
    reader->GetResourceKeyList(&keys, nullptr);
    size_t count = 0;
    for (const cVXPersistResourceKey& key : keys) {
        count += key.type == nPendra::kImageGenIndexType ? 1 : 0;
    }
    reader->Close();
    reader->Shutdown();
    return count;
}

// The identity of a file as a save leaves it: a save writes a new file and renames it over the old one.
struct tFileIdentity {
    ino_t inode = 0;
    int64_t modified = 0;
    bool operator==(const tFileIdentity&) const = default;
};

tFileIdentity IdentityOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {status.st_ino, int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// Starts the program on `home` (standard error to `errors`) and waits, at most 60 s, for its main menu; 0,
// with a failure and the program killed, when it did not come. The screenshots go to the test program's
// path with ".MorpheryProgram" + `shotName` + ".png".
pid_t StartAtMainMenu(const RunHome& home, const std::string& errors, const std::string& shotName) {
    const pid_t program = home.Start(true, errors);
    if (program <= 0) {
        ADD_FAILURE() << "the program could not be started";
        return 0;
    }
    const std::string shot = std::string(VX_TEST_BINARY) + ".MorpheryProgram" + shotName + ".png";
    if (!AwaitMainMenu(program, shot, std::chrono::seconds(60))) {
        ADD_FAILURE() << "no main menu within 60 s; the last screenshot is " << shot
                      << "; standard error: " << ReadAll(errors);
        WaitForExit(program, std::chrono::seconds(0));
        return 0;
    }
    return program;
}

TEST(MorpheryProgram, OpensTheMainMenuHoldsItsSignatureAndQuitsThroughTheQuestion) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
    RunHome home;
    ASSERT_TRUE(home.Made()) << "the run home could not be made";
    const std::string errors = home.Game() + "/errors.txt";
    const pid_t program = home.Start(true, errors);
    ASSERT_GT(program, 0);

    // The main menu: the frame's two buttons as reviewed, in the window centred on the display.
    const BackBufferPicture reference =
        vx::testing::ReadPicturePNG(vx::testing::DataPath("refs/morphery_main_menu_buttons.png"));
    const std::string shot = std::string(VX_TEST_BINARY) + ".MorpheryProgram.main-menu.png";
    BackBufferPicture screen;
    int32_t left = 0;
    int32_t top = 0;
    bool shown = false;
    for (const auto end = Clock::now() + std::chrono::seconds(30); !shown && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        RaiseProgram(program);
        screen = Screenshot(shot);
        left = (int32_t(screen.width) - kClientWidth) / 2;
        top = (int32_t(screen.height) - kClientHeight) / 2;
        const BackBufferPicture buttons =
            Crop(screen, left + kButtonsLeft, top + kButtonsTop, left + kButtonsRight, top + kButtonsBottom);
        if (std::getenv("VX_WRITE_REFERENCE_PICTURES") != nullptr && !buttons.pixels.empty() &&
            Clock::now() > end - std::chrono::seconds(20)) {
            vx::testing::WritePicturePNG(vx::testing::DataPath("refs/morphery_main_menu_buttons.png"),
                                         buttons);
        }
        shown = Matches(buttons, reference, 2);
    }
    EXPECT_TRUE(shown) << "no main menu within 30 s; the last screenshot is " << shot
                       << "; standard error: " << ReadAll(errors);

    // Behind the main menu stands the preview stage: below the frame's bar, where the frame draws nothing,
    // the stage's floor fills the lower left of the client area (neither the black of the cleared frame nor
    // a panel's fill).
    {
        const BackBufferPicture floor =
            Crop(screen, left + kFloorLeft, top + kFloorTop, left + kFloorRight, top + kFloorBottom);
        ASSERT_FALSE(floor.pixels.empty());
        size_t stage = 0;
        for (uint32_t pixel : floor.pixels) {
            const int red = int((pixel >> 16) & 0xFF);
            const int green = int((pixel >> 8) & 0xFF);
            const int blue = int(pixel & 0xFF);
            const bool black = red + green + blue < 24;
            const bool panel = std::abs(red - 40) < 8 && std::abs(green - 48) < 8 && std::abs(blue - 72) < 8;
            stage += !black && !panel ? 1 : 0;
        }
        EXPECT_GT(stage, floor.pixels.size() * 9 / 10)
            << "the stage is not seen behind the main menu; the last screenshot is " << shot;
    }

    // The whole main menu over the stage, as reviewed.
    const BackBufferPicture stageReference =
        vx::testing::ReadPicturePNG(vx::testing::DataPath("refs/morphery_main_menu_stage.png"));
    bool stageAsReviewed = false;
    for (const auto end = Clock::now() + std::chrono::seconds(5); !stageAsReviewed && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        RaiseProgram(program);
        const BackBufferPicture client =
            Crop(Screenshot(shot + ".stage.png"), left, top, left + kClientWidth, top + kClientHeight);
        if (std::getenv("VX_WRITE_REFERENCE_PICTURES") != nullptr && !client.pixels.empty()) {
            vx::testing::WritePicturePNG(vx::testing::DataPath("refs/morphery_main_menu_stage.png"), client);
        }
        stageAsReviewed = Matches(client, stageReference, 2);
    }
    EXPECT_TRUE(stageAsReviewed) << "the main menu over the stage differs from its reviewed picture; see "
                                 << shot << ".stage.png";

    // While it runs, no other process of the run home's user takes the editor's signature.
    EXPECT_EQ(home.SignatureCheck(), 2);

    // Alt+F4 brings the quit question over the main window; its Yes confirms it.
    const int32_t dialogLeft = left + (kClientWidth - kDialogWidth) / 2;
    const int32_t dialogTop = top + (kClientHeight - kDialogHeight) / 2;
    const BackBufferPicture before =
        Crop(screen, dialogLeft, dialogTop, dialogLeft + kDialogWidth, dialogTop + kDialogHeight);
    RaiseProgram(program, true);
    ASSERT_TRUE(
        Xdotool("mousemove " + std::to_string(left + 100) + " " + std::to_string(top + 300) + " key alt+F4"));
    bool asked = false;
    for (const auto end = Clock::now() + std::chrono::seconds(5); !asked && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        RaiseProgram(program);
        const BackBufferPicture now = Screenshot(shot + ".question.png");
        asked =
            !Matches(Crop(now, dialogLeft, dialogTop, dialogLeft + kDialogWidth, dialogTop + kDialogHeight),
                     before, 2);
    }
    EXPECT_TRUE(asked) << "Alt+F4 brought no quit question";
    // A loaded machine may take the click before the dialog listens: it is given again each second until the
    // program has ended, within the 10 s it has to end in.
    const std::string click = "mousemove " + std::to_string(dialogLeft + kYesCentreX) + " " +
                              std::to_string(dialogTop + kYesCentreY) + " click 1";
    int status = -2;
    for (int attempt = 0; attempt < 10 && status == -2; ++attempt) {
        RaiseProgram(program, true);
        ASSERT_TRUE(Xdotool(click));
        status = WaitForExit(program, std::chrono::seconds(1), attempt == 9);
    }
    EXPECT_EQ(status, 0) << ReadAll(errors);
    bool cache = false;
    for (const auto& entry : fs::recursive_directory_iterator(home.Documents())) {
        cache = cache || entry.path().stem() == "cigen";
    }
    EXPECT_TRUE(cache) << "no image-generation cache in the user data";
    EXPECT_EQ(home.InstanceLockFree(), 1);
    EXPECT_EQ(home.SignatureCheck(), 1);
}

// Without a readable "Resources/" beside it the program cannot read its texts: its stop alert and its
// standard error name the folder it looked for in English, and it ends with a failure once the alert is
// answered.
TEST(MorpheryProgram, WithoutItsResourcesItNamesTheFolderItLookedForAndFails) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
    struct Case {
        const char* name;
        bool plainFile;
    };
    for (const Case& c : {Case{"no folder", false}, Case{"a plain file in its place", true}}) {
        SCOPED_TRACE(c.name);
        RunHome home;
        ASSERT_TRUE(home.Made());
        const std::string resources = home.Game() + "/Resources";
        fs::remove_all(resources);
        if (c.plainFile) {
            std::ofstream(resources) << "not a folder";
        }
        const std::string errors = home.Game() + "/errors.txt";
        // An alert shown before any window opens goes to SDL's own X11 box (SDL would ask zenity first).
        const pid_t program = home.Start(true, errors, {"SDL_VIDEODRIVER=x11"});
        ASSERT_GT(program, 0);
        const std::string title = "^(The Kivos 2 )?Morphery$";
        ASSERT_TRUE(AwaitWindows(title, true, std::chrono::seconds(60))) << "no alert: " << ReadAll(errors);
        const std::string alert = WindowsNamed(title);
        // The box draws its button once it is mapped.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Xdotool("windowfocus " + alert.substr(0, alert.find('\n')));
        Xdotool("key Return");
        const int status = WaitForExit(program, std::chrono::seconds(20));
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -2) << "the program did not end";
        EXPECT_NE(ReadAll(errors).find("\"" + resources + "\""), std::string::npos) << ReadAll(errors);
    }
}

// Starts the program on a fresh run home, made ready by `prepare`, with the `extra` settings, and sends each
// end signal in turn to one such start once a window named after `title` shows: the program ends with
// `status`, soon, and the window goes with it.
void ExpectEachEndSignalToEndItWhileAWindowIsOpen(const std::string& title,
                                                  const std::function<bool(const RunHome&)>& prepare,
                                                  const std::vector<std::string>& extra, int expected) {
    for (const vx::testing::tEndSignal& each : vx::testing::kEndSignals) {
        SCOPED_TRACE(each.name);
        RunHome home;
        ASSERT_TRUE(home.Made());
        ASSERT_TRUE(prepare(home));
        const std::string errors = home.Game() + "/errors.txt";
        const pid_t program = home.Start(true, errors, extra);
        ASSERT_GT(program, 0);
        ASSERT_TRUE(AwaitWindows(title, true, std::chrono::seconds(60))) << "no window: " << ReadAll(errors);

        ASSERT_EQ(kill(program, each.signal), 0);
        const auto sent = Clock::now();
        const int status = WaitForExit(program, std::chrono::seconds(20));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        EXPECT_EQ(status, expected)
            << "-2: still running after 20 s, -1: ended by the signal; standard error: " << ReadAll(errors);
        // A loaded machine with the sanitizers is given more than the 2 s the program takes.
        EXPECT_LT(took, std::chrono::seconds(10)) << "the end took " << took.count() << " ms";
        EXPECT_TRUE(AwaitWindows(title, false, std::chrono::seconds(10)))
            << "the window stayed on the display";
        CloseWindowsNamed(title);
    }
}

// The session may end while that stop alert waits for its answer: the alert closes as if it were answered,
// the program ends with the failure its answer leads to, soon, and no box is left on the display.
TEST(MorpheryProgram, AnEndSignalClosesTheStopAlertOfItsStartAndItEndsWithTheAlertsFailure) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
    ExpectEachEndSignalToEndItWhileAWindowIsOpen(
        "^(The Kivos 2 )?Morphery$",
        [](const RunHome& home) {
            fs::remove_all(home.Game() + "/Resources");
            return true;
        },
        {"SDL_VIDEODRIVER=x11"}, 1);
}

// With "PrefsDialogAlways" the start shows the display dialog before the editor's window. An end signal then
// dismisses it as its Cancel does: the start ends there with status 0, soon, and the dialog is gone.
TEST(MorpheryProgram, AnEndSignalCancelsTheDisplayDialogOfItsStart) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
    ExpectEachEndSignalToEndItWhileAWindowIsOpen(
        "^(The Kivos 2 )?Morphery Display$",
        [](const RunHome& home) {
            HomePreferences preferences(home);
            preferences.Store().Set("PrefsDialogAlways", vx::host::PreferenceValue::MakeBoolean(true));
            return preferences.Loaded() && preferences.Store().Save();
        },
        {}, 0);
}

TEST(MorpheryProgram, WithoutADisplayItSaysSoInOneLineAndExitsWithOne) {
    RunHome home;
    ASSERT_TRUE(home.Made());
    const std::string errors = home.Game() + "/errors.txt";
    const pid_t program = home.Start(false, errors);
    ASSERT_GT(program, 0);
    EXPECT_EQ(WaitForExit(program, std::chrono::seconds(5)), 1);
    const std::string text = ReadAll(errors);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

// A session that ends sends SIGTERM (and kills a little later); a terminal sends SIGINT for Ctrl+C and SIGHUP
// when it goes away. Each ends the editor at its main menu as its quit does, without the question: the
// image-generation cache and the preferences written, status 0, the instance lock given up, soon.
TEST(MorpheryProgram, EndsAsItsQuitDoesOnTheSignalsOfAnEndingSession) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
    for (const vx::testing::tEndSignal& each : vx::testing::kEndSignals) {
        SCOPED_TRACE(each.name);
        RunHome home;
        ASSERT_TRUE(home.Made()) << "the run home could not be made";
        const std::string errors = home.Game() + "/errors.txt";
        const pid_t program = StartAtMainMenu(home, errors, std::string(".") + each.name);
        if (program <= 0) {
            continue;
        }
        EXPECT_EQ(CacheIndexRecords(CachePackage(home.Documents())), 0u)
            << "the cache was saved before the end";
        const tFileIdentity preferences = IdentityOf(home.Preferences());
        EXPECT_NE(preferences.inode, 0u) << "no preferences at the main menu";

        ASSERT_EQ(kill(program, each.signal), 0);
        const auto sent = Clock::now();
        // A loaded machine with the sanitizers is given more than the 2 s the program takes.
        const int status = WaitForExit(program, std::chrono::seconds(20));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        EXPECT_EQ(status, 0) << "-2: still running after 20 s, -1: ended by the signal; standard error: "
                             << ReadAll(errors);
        if (status == -2) {
            continue;
        }
        EXPECT_LT(took, std::chrono::seconds(10)) << "the end took " << took.count() << " ms";
        EXPECT_GT(CacheIndexRecords(CachePackage(home.Documents())), 0u)
            << "the image-generation cache was not saved";
        EXPECT_FALSE(IdentityOf(home.Preferences()) == preferences) << "the preferences were not written";
        EXPECT_EQ(home.InstanceLockFree(), 1);
    }
}

// One display preference in the preferences file that no display can take, or a full screen that the
// test's X server cannot give (it offers no 800 x 600 mode): the editor still opens its main menu in the
// 800 x 600 window, centred, and what it writes back is the value it used, never the wrong number nor one
// cut to 16 bits. A stored full screen (mode 1, and mode 0, which is set up as full screen too) stays
// stored for a display that can give it.
TEST(MorpheryProgram, ADisplayPreferenceTheDisplayCannotTakeStillOpensTheMainMenuWindow) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
    struct Case {
        const char* key;
        int32_t stored;
        int32_t written;
    };
    const Case cases[] = {
        {"GameDisplayWidth", 0, 800}, {"GameDisplayHeight", -5, 600}, {"GameDisplayWidth", 100000, 800},
        {"GameDisplayMode", 1, 1},    {"GameDisplayMode", 0, 0},      {"GameDisplayMode", 3, 2},
        {"GameDisplayMode", 99, 2},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.key) + " " + std::to_string(c.stored);
        SCOPED_TRACE(name);
        RunHome home;
        ASSERT_TRUE(home.Made()) << "the run home could not be made";
        {
            HomePreferences preferences(home);
            ASSERT_TRUE(preferences.Loaded());
            preferences.Store().Set(c.key, vx::host::PreferenceValue::MakeInteger(c.stored));
            ASSERT_TRUE(preferences.Store().Save());
        }
        const std::string errors = home.Game() + "/errors.txt";
        std::string shotName = "." + name;
        std::replace(shotName.begin(), shotName.end(), ' ', '-');
        const pid_t program = StartAtMainMenu(home, errors, shotName);
        if (program <= 0) {
            continue;
        }
        ASSERT_EQ(kill(program, SIGTERM), 0);
        EXPECT_EQ(WaitForExit(program, std::chrono::seconds(20)), 0) << ReadAll(errors);
        HomePreferences written(home);
        ASSERT_TRUE(written.Loaded());
        EXPECT_EQ(written.Integer(c.key), c.written);
    }
}

// A preferences file damaged again after an earlier damaged copy was set aside: the earlier copy (the
// user's settings and the game's registry entries) stays as it was, the new one is kept beside it under a
// name of its own, and the program's standard error says where it went.
TEST(MorpheryProgram, ASecondDamagedPreferencesFileIsKeptBesideTheFirstCopy) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
    RunHome home;
    ASSERT_TRUE(home.Made()) << "the run home could not be made";
    const std::string earlier = ReadAll(home.Preferences());
    ASSERT_NE(earlier.find("HKEY_LOCAL_MACHINE"), std::string::npos);
    fs::rename(home.Preferences(), home.Preferences() + ".corrupt");
    const std::string damaged = earlier.substr(0, earlier.size() / 2);
    std::ofstream(home.Preferences()) << damaged;
    const std::string errors = home.Game() + "/errors.txt";
    const pid_t program = home.Start(true, errors);
    ASSERT_GT(program, 0);
    const std::string second = home.Preferences() + ".corrupt-2";
    for (const auto end = Clock::now() + std::chrono::seconds(60);
         !fs::exists(second) && !HasEnded(program) && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(program, SIGTERM);
    WaitForExit(program, std::chrono::seconds(20));
    EXPECT_EQ(ReadAll(home.Preferences() + ".corrupt"), earlier);
    EXPECT_EQ(ReadAll(second), damaged);
    EXPECT_NE(ReadAll(errors).find("\"" + second + "\""), std::string::npos) << ReadAll(errors);
}

// The session may end while the quit question is open (the user asked, then logged out): the question is
// left unanswered and the program ends as its quit does.
TEST(MorpheryProgram, TheSessionsEndAlsoEndsItWhileTheQuitQuestionIsOpen) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
    RunHome home;
    ASSERT_TRUE(home.Made()) << "the run home could not be made";
    const std::string errors = home.Game() + "/errors.txt";
    const pid_t program = StartAtMainMenu(home, errors, ".question-end");
    ASSERT_GT(program, 0);
    const std::string shot = std::string(VX_TEST_BINARY) + ".MorpheryProgram.question-end.png";
    const BackBufferPicture menu = Screenshot(shot);
    const int32_t left = (int32_t(menu.width) - kClientWidth) / 2 + (kClientWidth - kDialogWidth) / 2;
    const int32_t top = (int32_t(menu.height) - kClientHeight) / 2 + (kClientHeight - kDialogHeight) / 2;
    const BackBufferPicture before = Crop(menu, left, top, left + kDialogWidth, top + kDialogHeight);
    bool asked = false;
    for (const auto end = Clock::now() + std::chrono::seconds(10); !asked && Clock::now() < end;) {
        RaiseProgram(program, true);
        Xdotool("key alt+F4");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        RaiseProgram(program);
        asked =
            !Matches(Crop(Screenshot(shot), left, top, left + kDialogWidth, top + kDialogHeight), before, 2);
    }
    EXPECT_TRUE(asked) << "Alt+F4 brought no quit question; see " << shot;

    ASSERT_EQ(kill(program, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(program, std::chrono::seconds(20)), 0)
        << "-2: still running after 20 s, -1: ended by the signal; standard error: " << ReadAll(errors);
    EXPECT_GT(CacheIndexRecords(CachePackage(home.Documents())), 0u)
        << "the image-generation cache was not saved";
}

} // namespace
