#pragma once

// Drives a built program as a user would: started as a child process in a temporary run home made like
// scripts/run's (its own HOME, XDG folders and documents folder, the sample game with the game's content
// registries in "Game/" with the program and its "Resources/" beside it), on the test's X display; every
// input a real X event from xdotool into the program's window, every look a capture of that window with
// ImageMagick's import.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/VXPictureCheck.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace vx::testing {

// Two pictures agree when at most 0.5 % of their pixels differ by more than 12 in a channel and none by
// more than 96 (llvmpipe's rounding differs between runs and machines).
struct tPictureTolerance {
    double shareOff = 0.005;
    int off = 12;
    int never = 96;
};

inline bool PicturesAgree(const BackBufferPicture& a, const BackBufferPicture& b,
                          const tPictureTolerance& tolerance = {}) {
    if (a.pixels.empty() || a.width != b.width || a.height != b.height) {
        return false;
    }
    size_t off = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int largest = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int difference =
                std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
            largest = difference > largest ? difference : largest;
        }
        if (largest > tolerance.never) {
            return false;
        }
        off += largest > tolerance.off ? 1 : 0;
    }
    return double(off) <= tolerance.shareOff * double(a.pixels.size());
}

// The part of `picture` in [left, right) x [top, bottom); empty when it leaves the picture.
inline BackBufferPicture CropPicture(const BackBufferPicture& picture, int32_t left, int32_t top,
                                     int32_t right, int32_t bottom) {
    BackBufferPicture crop;
    if (left < 0 || top < 0 || right <= left || bottom <= top || right > int32_t(picture.width) ||
        bottom > int32_t(picture.height)) {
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

// Per pixel the largest channel difference, as grey (black where equal); the sizes must agree.
inline BackBufferPicture DifferencePicture(const BackBufferPicture& a, const BackBufferPicture& b) {
    BackBufferPicture difference;
    if (a.width != b.width || a.height != b.height) {
        return difference;
    }
    difference.width = a.width;
    difference.height = a.height;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        uint32_t largest = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t one = (a.pixels[i] >> shift) & 0xFF;
            const uint32_t two = (b.pixels[i] >> shift) & 0xFF;
            const uint32_t d = one > two ? one - two : two - one;
            largest = d > largest ? d : largest;
        }
        difference.pixels.push_back(0xFF000000u | largest << 16 | largest << 8 | largest);
    }
    return difference;
}

// Compares `capture` with the reviewed reference `referencePath`. With VX_WRITE_REFERENCE set the capture
// is written as the new reference (for review) and the check passes. On a mismatch the capture and the
// difference image are written as `outputStem` + ".capture.png" and ".difference.png"; the returned text
// says so (empty on a match).
inline std::string CheckAgainstReference(const BackBufferPicture& capture, const std::string& referencePath,
                                         const std::string& outputStem,
                                         const tPictureTolerance& tolerance = {}) {
    if (std::getenv("VX_WRITE_REFERENCE") != nullptr) {
        return WritePicturePNG(referencePath, capture) ? std::string() : "could not write " + referencePath;
    }
    const BackBufferPicture reference = ReadPicturePNG(referencePath);
    if (PicturesAgree(capture, reference, tolerance)) {
        return {};
    }
    WritePicturePNG(outputStem + ".capture.png", capture);
    if (reference.width == capture.width && reference.height == capture.height) {
        WritePicturePNG(outputStem + ".difference.png", DifferencePicture(capture, reference));
    }
    return "differs from " + referencePath + " (" + std::to_string(reference.width) + " x " +
           std::to_string(reference.height) + " against " + std::to_string(capture.width) + " x " +
           std::to_string(capture.height) + "); see " + outputStem + ".capture.png";
}

// How a capture settles (ProgramDriver::Settle): unchanged within `tolerance` for `quiet`, at most `limit`.
struct tSettling {
    std::chrono::milliseconds quiet = std::chrono::milliseconds(250);
    std::chrono::milliseconds limit = std::chrono::seconds(15);
    tPictureTolerance tolerance = {};
};

class ProgramDriver {
public:
    using Clock = std::chrono::steady_clock;

    // Makes the run home: `sampleGame` (vx_sample_game --content-registries) writes the installation into
    // "Game/" and the user data into "Documents/"; `program` is linked (or copied) into "Game/" with its
    // "Resources/".
    ProgramDriver(const std::string& program, const std::string& sampleGame) {
        for (const char* folder : {".config", ".local/share", ".cache", "Documents", ".run"}) {
            std::filesystem::create_directories(mHome / folder);
        }
        std::filesystem::permissions(mHome / ".run", std::filesystem::perms::owner_all);
        const std::string command = sampleGame + " '" + Game() + "' --documents '" + Documents() +
                                    "' --content-registries > '" + (mHome / "sample.log") + "' 2>&1";
        mMade = RunInHome(command) == 0;
        mProgram = Game() + "/" + std::filesystem::path(program).filename().string();
        mMade = PlaceProgram(program, Game()) && mMade;
    }
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;
    ~ProgramDriver() { Kill(); }

    bool Made() const { return mMade; }
    std::string Home() const { return mHome.Path(); }
    std::string Game() const { return mHome / "Game"; }
    std::string Documents() const { return mHome / "Documents"; }
    std::string Errors() const { return mHome / "errors.txt"; }
    pid_t Process() const { return mChild; }

    // Starts the program in "Game/" with the run home's environment and `extra` ("NAME=value" each); its
    // standard error goes to Errors(). Then waits up to 60 s for its window to be mapped.
    bool Start(const std::vector<std::string>& extra = {}) { return StartProgram(mProgram, {}, extra); }

    // The same for another program on the same installation (the content installer), given `arguments`;
    // it becomes the program the other calls drive.
    bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& extra = {}) {
        std::vector<std::string> environment = Environment();
        environment.insert(environment.end(), extra.begin(), extra.end());
        const std::string errors = Errors();
        const std::string game = Game();
        mChild = fork();
        if (mChild == 0) {
            const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file >= 0) {
                dup2(file, 2);
            }
            std::vector<char*> pointers;
            for (const std::string& entry : environment) {
                pointers.push_back(const_cast<char*>(entry.c_str()));
            }
            pointers.push_back(nullptr);
            std::vector<char*> words = {const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments) {
                words.push_back(const_cast<char*>(argument.c_str()));
            }
            words.push_back(nullptr);
            if (chdir(game.c_str()) == 0) {
                execve(program.c_str(), words.data(), pointers.data());
            }
            _exit(127);
        }
        if (mChild <= 0) {
            return false;
        }
        for (const auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
            mWindow = Output("xdotool search --onlyvisible --pid " + std::to_string(mChild) + " 2>/dev/null");
            if (const size_t line = mWindow.find('\n'); line != std::string::npos) {
                mWindow.resize(line);
            }
            if (!mWindow.empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }

    // A capture of the program's window (raised first: other tests share the display); empty on failure.
    BackBufferPicture Capture(const std::string& path) {
        if (mWindow.empty()) {
            return {};
        }
        Xdotool("windowraise " + mWindow);
        if (std::system(("import-im6.q16 -window " + mWindow + " '" + path + "' 2>/dev/null").c_str()) != 0) {
            return {};
        }
        return ReadPicturePNG(path);
    }

    // Waits until the captures stay unchanged (within `tolerance`) for `quiet` (taken every 250 ms or so), at
    // most `limit`; the settled picture goes to `settled`.
    bool Settle(BackBufferPicture& settled, const std::string& path,
                std::chrono::milliseconds quiet = std::chrono::milliseconds(250),
                std::chrono::milliseconds limit = std::chrono::seconds(15),
                const tPictureTolerance& tolerance = {}) {
        BackBufferPicture last = Capture(path);
        auto since = Clock::now();
        for (const auto end = since + limit; Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            BackBufferPicture now = Capture(path);
            if (!PicturesAgree(now, last, tolerance)) {
                since = Clock::now();
            } else if (Clock::now() - since >= quiet) {
                settled = std::move(now);
                return true;
            }
            last = std::move(now);
        }
        return false;
    }

    // The settled capture of a step once `taken` holds for it: the step's input has been taken. Settles again
    // and again for at most `stepLimit`; false when no settled capture passed by then, with the last one in
    // `settled`.
    bool SettleUntil(BackBufferPicture& settled, const std::string& path,
                     const std::function<bool(const BackBufferPicture&)>& taken,
                     std::chrono::milliseconds stepLimit, const tSettling& settling = {}) {
        for (const auto end = Clock::now() + stepLimit; Clock::now() < end;) {
            if (Settle(settled, path, settling.quiet, settling.limit, settling.tolerance) && taken(settled)) {
                return true;
            }
        }
        return false;
    }

    // Waits, at most `limit`, until `shown` holds for every settled capture of a while: a second after a
    // capture for which it did not hold (the loading screen), or 8 s when every capture so far passed (a
    // program may show its first screen for a moment before the loading screen, longer on a loaded
    // machine). The last settled capture goes to `last`.
    bool AwaitSteadyScreen(BackBufferPicture& last, const std::string& path,
                           const std::function<bool(const BackBufferPicture&)>& shown,
                           std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        bool loading = false;
        auto since = Clock::now();
        for (const auto end = since + limit; Clock::now() < end;) {
            BackBufferPicture settled;
            const bool captured = Settle(settled, path);
            const bool passed = captured && shown(settled);
            loading = loading || (captured && !passed);
            if (!passed) {
                since = Clock::now();
            }
            last = std::move(settled);
            if (passed && Clock::now() - since >= std::chrono::seconds(loading ? 1 : 8)) {
                return true;
            }
        }
        return false;
    }

    // A left click at (x, y) of the window's client area.
    bool Click(int32_t x, int32_t y) {
        Focus();
        return Xdotool("mousemove --window " + mWindow + " " + std::to_string(x) + " " + std::to_string(y) +
                       " click 1");
    }

    // Keys typed into the window, in xdotool's names ("ctrl+z", "alt+F4").
    bool Key(const std::string& keys) {
        Focus();
        return Xdotool("key --clearmodifiers " + keys);
    }

    // Text typed into the window as key presses (letters, digits and punctuation without quotes).
    bool Type(const std::string& text) {
        Focus();
        return Xdotool("type --clearmodifiers --delay 30 '" + text + "'");
    }

    // The exit status once the program ended within `limit`; -2 while it still runs, -1 for a signal.
    int WaitForExit(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (mChild > 0 && Clock::now() < end) {
            int status = 0;
            if (waitpid(mChild, &status, WNOHANG) == mChild) {
                mChild = 0;
                mWindow.clear();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return mChild > 0 ? -2 : -1;
    }

    void Kill() {
        if (mChild > 0) {
            kill(mChild, SIGKILL);
            int status = 0;
            waitpid(mChild, &status, 0);
            mChild = 0;
            mWindow.clear();
        }
    }

    // The exit status of `command`, run by sh in the run home's environment alone (no double quotes in it).
    int RunInHome(const std::string& command) const {
        std::string prefixed = "env -i";
        for (const std::string& entry : Environment()) {
            prefixed += " '" + entry + "'";
        }
        return std::system((prefixed + " sh -c \"" + command + "\"").c_str());
    }

    std::string ErrorText() const {
        std::ifstream file(Errors());
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // What `command` (run by sh) writes to its standard output.
    static std::string Output(const std::string& command) {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            for (size_t read = 0; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
                text.append(buffer, read);
            }
            pclose(pipe);
        }
        return text;
    }

private:
    std::vector<std::string> Environment() const {
        std::vector<std::string> environment = {
            "HOME=" + mHome.Path(),
            "XDG_CONFIG_HOME=" + (mHome / ".config"),
            "XDG_DATA_HOME=" + (mHome / ".local/share"),
            "XDG_CACHE_HOME=" + (mHome / ".cache"),
            "XDG_RUNTIME_DIR=" + (mHome / ".run"),
            "VX_DOCUMENTS_DIR=" + Documents(),
            "PATH=/usr/bin:/bin",
            // The sanitizers' leak report at the end would change the exit status.
            "ASAN_OPTIONS=detect_leaks=0",
        };
        for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
            if (const char* value = std::getenv(name)) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
        return environment;
    }

    static bool Xdotool(const std::string& arguments) {
        return std::system(("xdotool " + arguments + " 2>/dev/null").c_str()) == 0;
    }

    void Focus() {
        Xdotool("windowraise " + mWindow);
        Xdotool("windowfocus --sync " + mWindow);
    }

    TempDir mHome;
    std::string mProgram;
    std::string mWindow;
    pid_t mChild = 0;
    bool mMade = false;
};

} // namespace vx::testing
