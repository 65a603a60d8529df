/*
 * Runs camera scripts through a controller manager and checks what the script leaves behind. Each
 * test writes a script into a temporary folder, gives its path to the manager, and then looks at
 * the definitions in the parser state, the controllers made from them, the log or the event trace.
 * The command table looks at definitions and errors, while the later tests follow definitions into
 * controllers, path changes, reloads and shutdown. Anything that affects parsing, such as an extra
 * controller type, has to be set up before the path, because setting the path already reads the
 * script.
 */
#include "family/cameras/QVCameraParserState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <thread>

#include "cmdparser/VXCommandParserFileParser.h"
#include "family/cameras/tests/QVCameraTestSupport.h"
#include "files/KJHash.h"
#include "testing/VXTempHome.h"

using vx::testing::EventTrace;
using vx::testing::RecordingController;

namespace {

// Four of the built-in type names, Live among them, map to this one class id, so the cases that
// use Live compare against it.
constexpr uint32_t kSmooth = 0x0AF75334;

// Truncating makes a second call replace the script instead of extending it. The stream is a
// temporary, so the file is flushed and closed before the function returns and a parser can read
// the full text at once. The folder must already exist, since a stream does not create it.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

using tDefinitions = std::vector<cQVCameraSpec>;
using tFloats = std::vector<float>;

class QVCameraScript : public vx::testing::CameraFixture {
protected:
    // A manager that read `script` from a file of the temporary folder.
    cKJAutoRefCount<cQVCameraControllerManager> Read(const std::string& script,
                                                     const char* file = "cameras.txt") {
        // The file has to be complete before the path is set, because callers look at the
        // definitions as soon as this returns.
        WriteFile(mDir / file, script);
        cKJAutoRefCount<cQVCameraControllerManager> manager = MakeManager();
        // Cleared after the manager is made and before the path is set, so the log holds what
        // reading the script produced and nothing from the setup.
        mLogging.Clear();
        manager->SetConfigPath(cKJString((mDir / file).c_str()));
        return manager;
    }

    // Belongs to the fixture object, which gtest builds anew for each test, so scripts written by
    // one test are not found by another.
    vx::testing::TempDir mDir;
};

} // namespace

TEST_F(QVCameraScript, CommandsAndTheirErrors) {
    // One row per script. The error text is matched as a substring of the log, and the check sees
    // the definitions as they stand after the run, including what a failed command left in place.
    const struct Case {
        const char* name;
        const char* script;
        // The error the run logs, or null when it runs through.
        const char* error;
        // May be null: the row then checks just the log.
        std::function<void(const tDefinitions&)> check;
    } cases[] = {
        {"a camera of a built-in type with three distances", "camera Live Live\nzoom 1 (5 10 20)\n", nullptr,
         [](const tDefinitions& definitions) {
             // A failed ASSERT returns from this lambda alone, which is enough to keep the lines
             // below from indexing an empty list.
             ASSERT_EQ(definitions.size(), 1u);
             EXPECT_EQ(definitions[0].mName, "Live");
             // On the camera line the first word is the name and the second the type; here both
             // are Live, and the type picks the class id.
             EXPECT_EQ(definitions[0].mControllerClassID, kSmooth);
             EXPECT_EQ(definitions[0].mDefaultZoomIndex, 1u);
             EXPECT_EQ(definitions[0].mZoomDistances, (tFloats{5, 10, 20}));
         }},
        {"a zoom index past its distances", "camera C Live\nzoom 3 (5 10 20)\n",
         "Default zoom index is higher than the number of zoom indices",
         [](const tDefinitions& definitions) {
             ASSERT_EQ(definitions.size(), 1u);
             // Three distances allow the indices 0 to 2, so 3 is refused. The command then stores
             // neither the index nor the distances, but the camera defined before it stays.
             EXPECT_EQ(definitions[0].mDefaultZoomIndex, 0u);
             EXPECT_TRUE(definitions[0].mZoomDistances.empty());
         }},
        {"a second zoom appends", "camera C Live\nzoom 0 5\nzoom 1 \"6 7\" x y\n", nullptr,
         [](const tDefinitions& definitions) {
             // The first zoom gives 5, and the quoted "6 7" is split into two numbers and added
             // behind it, making 5, 6, 7. The extra words x and y raise no error and add no
             // distance.
             EXPECT_EQ(definitions[0].mZoomDistances, (tFloats{5, 6, 7}));
             // The distances add up, but the default index is replaced by that of the later
             // command.
             EXPECT_EQ(definitions[0].mDefaultZoomIndex, 1u);
         }},
        {"fov before any zoom, in radians", "camera C Live\nfov (30)\n", nullptr,
         [](const tDefinitions& definitions) { EXPECT_EQ(definitions[0].mFOVs, (tFloats{0.52359879f})); }},
        {"fovs not one per distance", "camera C Live\nzoom 0 (5 10 20)\nfov (30)\n",
         "Must have the same number of fovs as distances",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions[0].mFOVs.empty()); }},
        {"far clips not one per distance: the near list stays",
         "camera C Live\nzoom 0 (5 10)\nclip (1 2) (3)\n",
         "Must have the same number of far clips as distances",
         [](const tDefinitions& definitions) {
             // The two lists are handled one after the other: (1 2) matches the two distances and
             // is stored, then (3) fails. The command is not undone as a whole.
             EXPECT_EQ(definitions[0].mNearClips, (tFloats{1, 2}));
             EXPECT_TRUE(definitions[0].mFarClips.empty());
         }},
        {"min pitches not one per distance", "camera C Live\nzoom 0 (5 10)\npitch (1) (2 3)\n",
         "Must have the same number of min pitches as distances",
         [](const tDefinitions& definitions) {
             // Here the first list already fails, one value against two distances, so the second
             // is not stored either although its length fits.
             EXPECT_TRUE(definitions[0].mMinPitches.empty());
             EXPECT_TRUE(definitions[0].mMaxPitches.empty());
         }},
        {"the tuning commands",
         "camera C Live\nzoom 0 (5 10)\nclip (1 2) (30 40)\npitch (-10 -20) (80 85)\n"
         "orientation 1 (0 90)\nsmoothing 250 500\nslope 0.5\nwheel 2\nconstrain 1 2 3 4\n",
         nullptr,
         [](const tDefinitions& definitions) {
             const cQVCameraSpec& definition = definitions[0];
             EXPECT_EQ(definition.mFarClips, (tFloats{30, 40}));
             EXPECT_EQ(definition.mMinPitches, (tFloats{-10, -20})) << "pitches stay in the script's unit";
             EXPECT_EQ(definition.mMaxPitches, (tFloats{80, 85}));
             // Headings are converted from degrees to radians, so 90 becomes about 1.5708, unlike
             // the pitches above, which keep 80 as 80.
             EXPECT_EQ(definition.mOrientations, (tFloats{0, 90 * 0.017453292f}));
             EXPECT_EQ(definition.mDefaultOrientationIndex, 1u);
             // Smoothing takes the zoom duration first and the spin duration second; swapping them
             // would show here as 500 and 250.
             EXPECT_EQ(definition.mZoomDuration, 250u);
             EXPECT_EQ(definition.mSpinDuration, 500u);
             EXPECT_EQ(definition.mViewSlope, 0.5f);
             EXPECT_EQ(definition.mWheelScaling, 2.0f);
             EXPECT_EQ(definition.mEdgeConstraints, (tFloats{1, 2, 3, 4}));
         }},
        {"a default heading past its list", "camera C Live\norientation 2 (0 90)\n",
         "default orientation is not in the list of orientations",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions[0].mOrientations.empty()); }},
        {"orientation without its list", "camera C Live\norientation 1\n", "Wrong number of arguments",
         nullptr},
        {"smoothing with one value", "camera C Live\nsmoothing 1\n", "Wrong number of arguments", nullptr},
        {"a switch counts as an argument", "camera C Live\nslope 1 -fast\n", "Wrong number of arguments",
         nullptr},
        {"wheel with two values", "camera C Live\nwheel 1 2\n", "Wrong number of arguments", nullptr},
        {"constrain with three values", "camera C Live\nconstrain 1 2 3\n", "Wrong number of arguments",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions[0].mEdgeConstraints.empty()); }},
        {"a block without type", "camera C\nend\n", "Missing or invalid camera type specification",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions.empty()); }},
        {"a block with an unknown type", "camera C\ntype Nope\nend\n",
         "Missing or invalid camera type specification",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions.empty()); }},
        {"a block with a known type", "camera C\ntype Maya\nzoom 0 4\nend\n", nullptr,
         [](const tDefinitions& definitions) {
             // In the block form the type comes from its own line, and the zoom inside the block
             // applies to the same camera.
             ASSERT_EQ(definitions.size(), 1u);
             EXPECT_EQ(definitions[0].mControllerClassID, 0xAAFC73D2u);
             EXPECT_EQ(definitions[0].mZoomDistances, (tFloats{4}));
         }},
        {"an unknown type on the camera line", "camera C Live\ncamera D Nope\n", "Unknown camera type",
         [](const tDefinitions& definitions) { ASSERT_EQ(definitions.size(), 1u); }},
        {"a setting before any camera", "setparam DefaultMinChange 1\n", "No camera is defined",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions.empty()); }},
        {"a named parameter in two cases",
         "camera C Live\nsetparam DefaultMinChange 1\nsetparam defaultminchange 2\n", nullptr,
         [](const tDefinitions& definitions) {
             // The key is a hash of the name that does not depend on its case, so both spellings
             // reach one entry and the later value, 2, replaces 1.
             ASSERT_EQ(definitions[0].mNamedParams.size(), 1u);
             EXPECT_EQ(definitions[0].mNamedParams.at(nKJHash::CRC32("defaultminchange", false)), 2.0f);
         }},
        // A number too large for a float reads as infinity; a camera placed on it would save a state its
        // own loading refuses.
        {"a zoom distance that is not finite", "camera C Live\nzoom 0 (1e39 10)\n",
         "Camera numbers must be finite",
         [](const tDefinitions& definitions) {
             // One bad number refuses the whole list: the finite 10 beside 1e39 is not kept
             // either.
             EXPECT_TRUE(definitions[0].mZoomDistances.empty());
             EXPECT_EQ(definitions[0].mDefaultZoomIndex, 0u);
         }},
        {"a far clip that is not finite", "camera C Live\nzoom 0 (5 10)\nclip (1 2) (30 -1e39)\n",
         "Camera numbers must be finite",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions[0].mFarClips.empty()); }},
        {"a heading that is not finite", "camera C Live\norientation 0 (1e39)\n",
         "Camera numbers must be finite",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions[0].mOrientations.empty()); }},
        {"a slope that is not finite", "camera C Live\nslope 1e39\n", "Camera numbers must be finite",
         [](const tDefinitions& definitions) { EXPECT_EQ(definitions[0].mViewSlope, 0.0f); }},
        {"an edge constraint that is not finite", "camera C Live\nconstrain 1 2 3 1e39\n",
         "Camera numbers must be finite",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions[0].mEdgeConstraints.empty()); }},
        {"a version the cameras cannot read", "version 5\ncamera C Live\n",
         "Script version more recent than code",
         [](const tDefinitions& definitions) { EXPECT_TRUE(definitions.empty()); }},
    };
    // Every pass builds its own manager and overwrites the same cameras.txt, so no definition
    // carries over from one row to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cQVCameraControllerManager> manager = Read(c.script);
        ASSERT_NE(manager, nullptr);
        if (c.error == nullptr) {
            EXPECT_EQ(mLogging.Logged().find("Problem parsing file"), std::string::npos) << mLogging.Logged();
        } else {
            // The log entry must name the full path of the script as well as the reason, which is
            // looked for separately below.
            EXPECT_NE(mLogging.Logged().find("FileParser|Problem parsing file " + (mDir / "cameras.txt")),
                      std::string::npos);
            EXPECT_NE(mLogging.Logged().find(c.error), std::string::npos) << mLogging.Logged();
        }
        // Calling an empty std::function would throw, so rows without a check are skipped here.
        if (c.check) {
            c.check(StateOf(*manager).mDefinitions);
        }
        TearDownManager(*manager);
    }
}

// Four camera lines end as two controllers: Live and live share one because controller names
// ignore case, Gone has a type without a class, and Other stands alone.
TEST_F(QVCameraScript, DefinitionsBecomeControllersOnePerName) {
    const std::string script =
        "camera Live Live\nzoom 0 (5 10)\nsetparam Speed 2.5\n"
        "camera Gone Missing\ncamera Other SmoothKivos1\ncamera live Build\nzoom 0 (7)\n";
    // Read is not used here because the extra type must be added between making the manager and
    // setting the path.
    WriteFile(mDir / "cameras.txt", script);
    cKJAutoRefCount<cQVCameraControllerManager> manager = MakeManager();
    // A type whose class is not in this program: its definition makes no controller and no error.
    manager->AddControllerType("Missing", 0x7E57DEAD);
    manager->SetConfigPath(cKJString((mDir / "cameras.txt").c_str()));
    ASSERT_EQ(manager->NumControllers(), 2u);
    // The first definition gives the controller its name; the later spelling "live" does not
    // rename it.
    EXPECT_STREQ(manager->Controller(0)->Name(), "Live");
    EXPECT_STREQ(manager->Controller(1)->Name(), "Other");
    // Nothing selected a controller, so the first one is current after loading.
    EXPECT_EQ(manager->CurrentControllerIndex(), 0);
    auto* live = dynamic_cast<RecordingController*>(manager->Controller(0));
    // Two definitions of one name configure one controller, in order, each followed by one update of 0.
    ASSERT_EQ(live->definitions.size(), 2u);
    EXPECT_EQ(live->definitions[0].mZoomDistances, (tFloats{5, 10}));
    EXPECT_EQ(live->definitions[1].mZoomDistances, (tFloats{7}));
    EXPECT_EQ(live->definitions[1].mName, "live");
    const EventTrace trace = TakeTrace();
    // Live was configured twice and Other once, so the zero updates come out as 2 and 1.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Live Update 0"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Other Update 0"), 1);
    float value = 0.0f;
    // Speed 2.5 was set in the first definition only. The second carries no parameters, so a
    // definition replaces the parameter set and does not merge into it.
    EXPECT_FALSE(live->GetNamedParam("speed", &value))
        << "the last definition of the name replaced the parameters";
    TearDownManager(*manager);
}

namespace {

// The inotify instances the process holds: each folder watcher keeps one beside its thread.
int InotifyCount() {
    int count = 0;
    // On Linux this folder holds one symbolic link per open descriptor, and the link target of an
    // inotify descriptor contains that word. The count covers the whole process, so callers
    // compare it with an earlier count rather than with a fixed number.
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code a link that cannot be read, for instance because its descriptor was
        // closed meanwhile, is skipped instead of throwing.
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().find("inotify") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

} // namespace

// A second path replaces the first: the first script is not read again nor its folder watched. Shutdown
// stops the watcher (its thread and inotify instance) while the manager lives on.
TEST_F(QVCameraScript, ASecondPathReplacesTheFirstAndShutdownStopsTheWatcher) {
    // The second script gets a folder of its own, so that a watcher left on the first folder can
    // be told from the new one.
    std::filesystem::create_directories(mDir / "other");
    WriteFile(mDir / "first.txt", "camera First Live\nzoom 0 (5)\n");
    WriteFile(mDir / "other/second.txt", "camera Second Live\nzoom 0 (7)\n");
    // Taken before the manager exists, so instances held by other code in the process cancel out
    // in the comparisons below.
    const int before = InotifyCount();
    cKJAutoRefCount<cQVCameraControllerManager> manager = MakeManager();
    manager->SetConfigPath(cKJString((mDir / "first.txt").c_str()));
    ASSERT_EQ(manager->NumControllers(), 1u);
    EXPECT_EQ(InotifyCount(), before + 1);

    manager->SetConfigPath(cKJString((mDir / "other/second.txt").c_str()));
    // Replacing the path does not remove the controllers of the first script; the new one is added
    // behind them.
    ASSERT_EQ(manager->NumControllers(), 2u);
    auto* first = dynamic_cast<RecordingController*>(manager->Controller(0));
    auto* second = dynamic_cast<RecordingController*>(manager->Controller(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each reading of a script adds one recorded definition, so a second reading of first.txt
    // would make this 2.
    EXPECT_EQ(first->definitions.size(), 1u) << "the first script was read again";
    EXPECT_EQ(second->definitions.size(), 1u);
    auto* files = dynamic_cast<nVXCommandParser::cFileParser*>(manager->FileParser());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->WatcherCount(), 1u) << "the first script's folder is still watched";
    // Still one more than at the start, not two: the instance for the first folder was released
    // when the path changed.
    EXPECT_EQ(InotifyCount(), before + 1);

    manager->Shutdown();
    EXPECT_EQ(manager->FileParser(), nullptr);
    EXPECT_EQ(InotifyCount(), before) << "the folder watcher outlived Shutdown";
    // The manager still accepts updates after Shutdown, and this one must not hand the controller
    // another definition.
    manager->Update(10);
    EXPECT_EQ(second->definitions.size(), 1u);
    TearDownManager(*manager);
}

TEST_F(QVCameraScript, TypeTable) {
    cKJAutoRefCount<cQVCameraControllerManager> manager = MakeManager();
    cQVCameraParserState& state = StateOf(*manager);
    const std::vector<std::pair<std::string, uint32_t>> builtIn = {
        {"SmoothKivos1", kSmooth}, {"Neighborhood", kSmooth}, {"Live", kSmooth},        {"Build", kSmooth},
        {"Mouse", 0x8AF06940},     {"Maya", 0xAAFC73D2},      {"Animated", 0xCD374E0F},
    };
    // Holds the state by reference, so every call lists the table as it is then. The rows keep
    // their order, which makes the comparisons below check positions too.
    auto rows = [&state] {
        std::vector<std::pair<std::string, uint32_t>> result;
        for (const auto& type : state.mTypes) {
            result.emplace_back(type.mName, type.mClassID);
        }
        return result;
    };
    EXPECT_EQ(rows(), builtIn);
    // Adding a name that is already there changes its class id in place, while a name that differs
    // in case becomes a new row at the end.
    manager->AddControllerType("Mouse", 0x12345678);
    manager->AddControllerType("mouse", 0x0BADCAFE);
    auto expected = builtIn;
    // Counting from 0, Mouse is row 4, after SmoothKivos1, Neighborhood, Live and Build.
    expected[4].second = 0x12345678;
    expected.emplace_back("mouse", 0x0BADCAFE);
    EXPECT_EQ(rows(), expected);
    // Neither Mouse nor mouse matches, and 0 is the answer for a name not in the table.
    EXPECT_EQ(state.ClassOfType("MOUSE"), 0u) << "type names count case";
}

TEST_F(QVCameraScript, AChangedScriptIsReadAgainAtTheNextUpdate) {
    cKJAutoRefCount<cQVCameraControllerManager> manager =
        Read("camera Live Live\nzoom 0 (5)\ncamera Other Live\nzoom 0 (1)\n");
    ASSERT_EQ(manager->NumControllers(), 2u);
    // Index 1 is chosen because 0 is what loading selects by itself; a reload that reset the
    // selection would go unnoticed with 0.
    manager->SetCurrentController(1);
    cIQVCameraGenericController* live = manager->Controller(0);
    cIQVCameraGenericController* other = manager->Controller(1);

    // Third stands before Other in the new text but must still land at index 2, since existing
    // controllers keep their places and new ones go to the end.
    WriteFile(mDir / "cameras.txt", "camera Live Live\nzoom 0 (8 9)\ncamera Third Live\ncamera Other Live\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The change is noticed at some later moment, so the test polls until the third controller
    // appears or five seconds pass. The steady clock keeps the limit right if the system time is
    // changed.
    while (manager->NumControllers() < 3 && std::chrono::steady_clock::now() < deadline) {
        mServer->OnTick(0);
        manager->Update(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(manager->NumControllers(), 3u) << "the change was not seen";
    // The same pointers as before show that the controllers were configured again, not rebuilt, so
    // references held elsewhere in the program stay good across a reload.
    EXPECT_EQ(manager->Controller(0), live);
    EXPECT_EQ(manager->Controller(1), other);
    EXPECT_STREQ(manager->Controller(2)->Name(), "Third");
    EXPECT_EQ(manager->CurrentControllerIndex(), 1) << "the selection stays";
    EXPECT_EQ(dynamic_cast<RecordingController*>(live)->definitions.back().mZoomDistances, (tFloats{8, 9}));
    // Other lost its zoom line in the new script, so its latest definition has no distances; the
    // old 1 is not carried over.
    EXPECT_TRUE(dynamic_cast<RecordingController*>(other)->definitions.back().mZoomDistances.empty());
    TearDownManager(*manager);
}

TEST_F(QVCameraScript, ShutdownOfTheStateShutsTheControllersDown) {
    cKJAutoRefCount<cQVCameraControllerManager> manager = Read("camera A Live\ncamera B Live\n");
    // Discards the events of loading, such as the updates of 0, so the exact comparison below sees
    // only the shutdown.
    TakeTrace();
    EXPECT_TRUE(manager->ParserState()->Shutdown());
    // Each controller is shut down once, in the order in which the script defined them.
    EXPECT_EQ(TakeTrace(), (EventTrace{"A Shutdown", "B Shutdown"}));
    TearDownManager(*manager);
}
