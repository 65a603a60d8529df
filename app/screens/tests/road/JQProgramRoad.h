#pragma once

// What the roads through the real program share: the run home with a desktop and a temporary folder of its
// own, the program started on it with the test seed, clicks found in the sample UI package, steps that
// settle on a changed picture, and crops compared with the reviewed references in data/refs/road/.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/tests/road/JQSampleLayout.h"
#include "testing/VXProgramDriver.h"
#include "testing/VXTestData.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

namespace nPendra::roadtest {

using nPendra::road::kClientHeight;
using nPendra::road::kClientWidth;
using nPendra::road::SampleLayout;
using nPendra::road::tPoint;
using nPendra::road::tRect;
using vx::testing::BackBufferPicture;
using vx::testing::Halved;
using vx::testing::ProgramDriver;
using vx::testing::tPictureTolerance;

// Windows drawn by the 2D controls alone agree exactly; an area with a rendered character may differ in
// at most 1 % of its pixels.
inline constexpr tPictureTolerance kExact{0.0, 0, 0};
inline constexpr tPictureTolerance kRendered{0.01, 0, 255};
// Settled: a blinking caret (a few dozen pixels; a pressed toggle changes some hundreds) is no change.
inline constexpr tPictureTolerance kSettled{0.0002, 0, 255};
// A crop with a focused text field: its caret may be on or off.
inline constexpr tPictureTolerance kWithCaret{0.01, 0, 255};
// The button that fills a thumbnail cell of the sample's cell scripts.
inline constexpr uint32_t kCellButton = 2;

inline BackBufferPicture Crop(const BackBufferPicture& picture, const tRect& area) {
    return vx::testing::CropPicture(picture, area.left, area.top, area.right, area.bottom);
}

// The files below `folder` (recursively) whose name ends in `suffix`, as paths, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file() && path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            paths.push_back(path);
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The make-up road's controls: the picker's tab, kind and grid, its start, the export screen's name, the
// preview's import, thumbnail, description and Continue, the age-and-gender panel and the button the road
// presses there.
namespace nMakeupRoad {
constexpr uint32_t kMakeupTab = 0x4231;
constexpr uint32_t kBlush = 0x4A07;
constexpr uint32_t kMakeupGrid = 0x4A03;
constexpr uint32_t kStartProject = 0x4E00;
constexpr uint32_t kNameField = 0x1401;
constexpr uint32_t kNamePanel = 0x1400;
constexpr uint32_t kImportButton = 0x1506;
constexpr uint32_t kMakeupThumbnail = 0x1A11;
constexpr uint32_t kDescription = 0x1504;
constexpr uint32_t kContinueButton = 0x1508;
constexpr uint32_t kAgeGenderPanel = 0x1D00;
constexpr uint32_t kElderMale = 0x1D25;
} // namespace nMakeupRoad

// The package-character road's controls: the build screen's package button, the character grid, the pack
// button, the name dialog's fields; the package screen shows its dialogs over itself.
namespace nPackageRoad {
constexpr uint32_t kPackageButton = 0xD002;
constexpr uint32_t kCharacterGrid = 0xB100;
constexpr uint32_t kPackCharacter = 0xB500;
constexpr uint32_t kNameField = 0x10100;
constexpr uint32_t kDescriptionField = 0x10200;
constexpr bool kOverScreen = true;
} // namespace nPackageRoad

// Whether the two files hold the same bytes.
inline bool SameBytes(const std::string& one, const std::string& two) {
    return std::system(("cmp -s '" + one + "' '" + two + "'").c_str()) == 0;
}

// The command that makes the content creator's edit of one exported file outside the program: ImageMagick
// strengthens a colour file, Pillow halves an alpha file.
inline std::string ProjectFileEdit(const std::string& path) {
    return path.find("_alpha") == std::string::npos
               ? "convert-im6.q16 '" + path + "' -modulate 100,150,120 -type truecolor BMP3:'" + path + "'"
               : "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                 "image = Image.open(sys.argv[1]).convert('L').point(lambda v: v // 2); "
                 "image.save(sys.argv[1])\" '" +
                     path + "'";
}

// The content creator's edits of a project folder outside the program, every colour and alpha file.
inline void EditProjectFolder(const std::string& folder) {
    const std::vector<std::string> files = FilesBelow(folder, ".bmp");
    ASSERT_FALSE(files.empty()) << "nothing exported into " << folder;
    for (const std::string& path : files) {
        const std::string command = ProjectFileEdit(path);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
}

class ProgramRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run the tests under xvfb-run -a";
        layout = nPendra::road::StartedLayout();
        ASSERT_NE(layout, nullptr) << "the sample UI package could not be built in this process";
        driver = std::make_unique<ProgramDriver>(VX_MORPHERY_PROGRAM, VX_SAMPLE_GAME_PROGRAM);
        ASSERT_TRUE(driver->Made()) << "the run home could not be made";
        for (const std::string& folder : {Desktop(), Temporary()}) {
            std::filesystem::create_directories(folder);
        }
    }

    std::string Desktop() const { return driver->Home() + "/Desktop/"; }
    std::string Temporary() const { return driver->Home() + "/Temporary/"; }

    // The program on the run home with its desktop, temporary folder, seed and threads; then its main menu.
    void StartProgram() {
        ASSERT_TRUE(driver->Start({"VX_DESKTOP_DIR=" + Desktop(), "VX_TEMP_DIR=" + Temporary(),
                                   "VX_TEST_OUTFIT_SEED=7", "LP_NUM_THREADS=4"}))
            << "no window: " << driver->ErrorText();
        mLast = {};
        MainMenu();
    }

    // Step `name` of suite RoadHome of this program (RoadHomeSteps.cpp) on the run home, in a process of
    // its own (the graphics stack starts once per process); `extra` adds "NAME=value" words.
    void RunHomeStep(const std::string& name, const std::string& extra = "") {
        const std::string log = driver->Home() + "/" + name + ".log";
        const int status = driver->RunInHome(
            "LP_NUM_THREADS=4 VX_ROAD_HOME='" + driver->Home() + "' " + extra + " '" + VX_TEST_BINARY +
            "' --gtest_also_run_disabled_tests --gtest_filter=RoadHome.DISABLED_" + name + " > '" + log +
            "' 2>&1");
        std::ifstream file(log);
        const std::string output{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_EQ(status, 0) << name << " on the run home: " << output;
        ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }

    // The centre of `id` of `script` (0: the frame), found in the sample package.
    tPoint At(uint32_t script, uint32_t id) {
        const tPoint centre = layout->Centre(script, id);
        EXPECT_TRUE(centre.Found()) << std::hex << "no control 0x" << id << " in script 0x" << script;
        return centre;
    }
    tRect AreaOf(uint32_t script, uint32_t id) {
        const tRect area = layout->Area(script, id);
        EXPECT_TRUE(area.Found()) << std::hex << "no control 0x" << id << " in script 0x" << script;
        return area;
    }

    void Click(const tPoint& point) {
        ASSERT_TRUE(point.Found());
        ASSERT_TRUE(driver->Click(point.x, point.y));
    }
    void Click(uint32_t script, uint32_t id) { Click(At(script, id)); }
    // A button of dialog `script`, centred over the client area as the program shows it.
    // With `overScreen`, the dialog is centred over the frame's window 0x100, as the screens centre theirs.
    void ClickInDialog(uint32_t script, uint32_t id, bool overScreen = false) {
        Click(layout->DialogCentre(script, id, overScreen));
    }

    // The settled capture of step `name` (unchanged for 500 ms), once it differs from the last step's: the
    // input has been taken. A step that does not settle so within 60 s fails. `change` false: a step whose
    // input leaves the window as it was.
    // `shown`, when given, must also hold for the settled capture.
    BackBufferPicture Step(const std::string& name, bool change = true,
                           const std::function<bool(const BackBufferPicture&)>& shown = {}) {
        BackBufferPicture settled;
        const std::string path = std::string(VX_TEST_BINARY) + ".ProgramRoad." + name + ".png";
        const bool changed = driver->SettleUntil(
            settled, path,
            [&](const BackBufferPicture& now) {
                return (!change || !vx::testing::PicturesAgree(now, mLast, kSettled)) &&
                       (!shown || shown(now));
            },
            std::chrono::seconds(60), {std::chrono::milliseconds(500), std::chrono::seconds(20), kSettled});
        EXPECT_TRUE(changed) << "step " << name
                             << " did not settle on a change within 60 s; the last capture is " << path
                             << "; standard error: " << driver->ErrorText();
        EXPECT_EQ(settled.width, uint32_t(kClientWidth));
        EXPECT_EQ(settled.height, uint32_t(kClientHeight));
        mLast = settled;
        return settled;
    }

    // Step `name` of work behind a progress dialog, which can hold still for longer than a step's quiet time
    // on a loaded machine: settled once `area` shows the reference refs/road/<reference>.png within
    // `tolerance` (any settled change while references are being written).
    BackBufferPicture StepShowing(const std::string& name, const tRect& area, const std::string& reference,
                                  const tPictureTolerance& tolerance) {
        if (std::getenv("VX_WRITE_REFERENCE") != nullptr) {
            return Step(name);
        }
        const BackBufferPicture expected =
            vx::testing::ReadPicturePNG(vx::testing::DataPath("refs/road/" + reference + ".png"));
        return Step(name, true, [&](const BackBufferPicture& now) {
            return vx::testing::PicturesAgree(Crop(now, area), expected, tolerance);
        });
    }

    // Step `name` whose halved capture is checked against refs/road/<reference>.png: settled once it shows
    // the reference within `tolerance`. A click can be taken (its button drawn pressed) while the next
    // screen is still being made, and on a loaded machine that can hold still for longer than a step's
    // quiet time; what the step must show is what ends it (any settled change while references are being
    // written).
    BackBufferPicture ExpectHalvedStep(const std::string& name, const std::string& reference,
                                       const tPictureTolerance& tolerance, bool change = true) {
        BackBufferPicture settled;
        if (std::getenv("VX_WRITE_REFERENCE") != nullptr) {
            settled = Step(name, change);
        } else {
            const BackBufferPicture expected =
                vx::testing::ReadPicturePNG(vx::testing::DataPath("refs/road/" + reference + ".png"));
            settled = Step(name, change, [&](const BackBufferPicture& now) {
                return vx::testing::PicturesAgree(Halved(now), expected, tolerance);
            });
        }
        Expect(Halved(settled), reference, tolerance);
        return settled;
    }

    // The main menu once the loading screen has gone: the frame's bar across the top (its colour in the
    // sample frame script), at most 60 s after the start. The loading screen hides the bar.
    void MainMenu() {
        const std::string path = std::string(VX_TEST_BINARY) + ".ProgramRoad.main-menu.png";
        ASSERT_TRUE(driver->AwaitSteadyScreen(mLast, path, nPendra::road::FrameBarShown))
            << "no main menu within 60 s; the last capture is " << path
            << "; standard error: " << driver->ErrorText();
    }

    // `picture` against the reference refs/road/<name>.png.
    void Expect(const BackBufferPicture& picture, const std::string& name,
                const tPictureTolerance& tolerance) {
        EXPECT_LE(picture.width, 400u) << name;
        EXPECT_LE(picture.height, 300u) << name;
        const std::string message = vx::testing::CheckAgainstReference(
            picture, vx::testing::DataPath("refs/road/" + name + ".png"),
            std::string(VX_TEST_BINARY) + ".ProgramRoad." + name, tolerance);
        EXPECT_TRUE(message.empty()) << name << ": " << message;
    }

    // Alt+F4, then Yes in the question: the program ends with 0 within 10 s, and the sanitizers reported
    // nothing. A loaded machine may take the click before the dialog listens, so it is given again each
    // second until the program has ended.
    void QuitThroughTheQuestion() {
        const tPoint yes =
            layout->DialogCentre(nQVSampleGame::kQuestionDialogScript, nQVSampleGame::kDialogYesOKID);
        ASSERT_TRUE(yes.Found());
        ASSERT_TRUE(driver->Key("alt+F4"));
        Step("question");
        int status = -2;
        for (int attempt = 0; attempt < 10 && status == -2; ++attempt) {
            ASSERT_TRUE(driver->Click(yes.x, yes.y));
            status = driver->WaitForExit(std::chrono::seconds(1));
        }
        EXPECT_EQ(status, 0) << driver->ErrorText();
        const std::string errors = driver->ErrorText();
        for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"}) {
            EXPECT_EQ(errors.find(report), std::string::npos) << errors;
        }
    }

    // The folder of project `name` in the user data's "Projects/", with a separator at its end; empty when
    // there is none.
    std::string ProjectFolder(const std::string& name) const {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(driver->Documents(), error)) {
            if (entry.is_directory() && entry.path().filename() == name &&
                entry.path().parent_path().filename() == "Projects") {
                return entry.path().string() + "/";
            }
        }
        return {};
    }

    // The packages in the user data's "SavedKivos/" folders.
    std::vector<std::string> SavedPackages() const {
        std::vector<std::string> packages;
        for (const std::string& path : FilesBelow(driver->Documents(), ".package")) {
            if (std::filesystem::path(path).parent_path().filename() == "SavedKivos") {
                packages.push_back(path);
            }
        }
        return packages;
    }
    static std::vector<std::string> Added(const std::vector<std::string>& before,
                                          const std::vector<std::string>& after) {
        std::vector<std::string> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        return added;
    }

    SampleLayout* layout = nullptr;
    std::unique_ptr<ProgramDriver> driver;
    BackBufferPicture mLast;
};

} // namespace nPendra::roadtest
