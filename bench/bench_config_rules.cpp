// The graphics rules of the sample game for one scripted device (a Radeon 9600) through ParseConfigFile
// against Tcl 8.6 (tclsh) running the same rules as a Tcl script over procs that do what the commands do
// (option blocks with numbered settings and typed property lists, vendor and card tests, the driver-build
// comparison, setOption, the top-level property commands), in one run. Each round, on both sides, sets the
// 41 variables, reads and runs the script file anew and leaves the same options and properties. Tcl times
// itself with its "time" command, so process start-up is not counted.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "cmdparser/VXCommandParserError.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/config/QVConfigParserState.h"
#include "family/config/QVConfigurationManager.h"
#include "framework/KJCOMDllDirector.h"
#include "shell/KRNStringFile.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXScriptedDevice.h"
#include "text/KJNumberText.h"
#include "text/VXAny.h"

namespace {

// Times one pass over the graphics rules by ParseConfigFile and by a tclsh process running a Tcl
// copy of them. A static Setup owns the scripted device and the folder with the rules file, and
// Prepare loads a parser state from that device. BM_ParseConfigFile clears and parses into that
// state each round, while BM_Tcl turns its flags, numbers and texts into Tcl set commands, writes
// them with the procs to a temporary driver script and reads the time back through a pipe. Both
// insist on setting 2 for both options. kTclRounds is how many timed rounds one tclsh process
// averages.
constexpr int kTclRounds = 2000;

// The sample rules in Tcl: the same lines, with braces for blocks and Tcl's conditions.
const char* const kTclRules = R"tcl(logSystemInfo "Graphics rules for device ${deviceNumber}: ${cardNameText}"

vendor ATI 0x1002 {
    card 0x4E44 "Radeon 9700"
    card 0x5960 "Radeon 9200"
}

vendor NVIDIA 0x10DE 0x12D2 {
    card 0x0322 "GeForce FX 5200"
    card 0x0330 "GeForce FX 5900 Ultra"
}

vendor Intel 0x8086 {
    card 0x2572 "Intel 865G"
    card 0x2582 "Intel 915G"
}

option Shadows {
    setting 0
        boolProp shadowsEnabled false
        uintProp shadowMapSize 0
    setting 1
        boolProp shadowsEnabled true
        uintProp shadowMapSize 512
    setting 2
        boolProp shadowsEnabled true
        uintProp shadowMapSize 1024
        floatProp shadowFade 0.75
}

option TextureQuality {
    setting 0
        uintProp maxTextureSize 256
        sintProp textureLodBias 2
    setting 1
        uintProp maxTextureSize 512
        sintProp textureLodBias 1
    setting 2
        uintProp maxTextureSize 1024
        sintProp textureLodBias 0
}

if {$textureMemory >= 128} {
    setOption TextureQuality 2
} elseif {$textureMemory >= 64} {
    setOption TextureQuality 1
} else {
    setOption TextureQuality 0
}

if {$maxPixelProgramVersionMajor >= 2 && $maxVertexProgramVersionHWMajor >= 2} {
    setOption Shadows 2
} elseif {$maxPixelProgramVersionMajor >= 1 && $fixedFunctionHWTnL} {
    setOption Shadows 1
} else {
    setOption Shadows 0
}

if {$isCardFound == 0} {
    setOption Shadows 0
    setOption TextureQuality 0
    boolProp unknownCard true
}

if {[compareDriverBuild 6.14.10.5000] > 0} {
    boolProp oldDriver true
    setOption Shadows 0
}

uintProp configParserErrorCode 0
)tcl";

// The procs: the parser state in the array "st", options in "opt", settings' lists in "sets" and the
// device properties in "dev", with the commands' conversions and errors.
const char* const kTclProcs = R"tcl(proc reset {} {
    global st opt sets dev
    array unset opt
    array unset sets
    array unset dev
    array set st {cur {} set -1 found 0 matched {} vendorName {} name {} log {}}
}
proc option {name body} {
    global st opt
    if {![info exists opt($name)]} { set opt($name) 0 }
    set st(cur) $name
    set st(set) -1
    uplevel #0 $body
    set st(cur) {}
}
proc setting {index} {
    global st
    set st(set) [expr {int($index)}]
}
proc toUint {v} {
    if {$v <= 0} { return 0 } elseif {$v >= 4294967296} { return 4294967295 }
    return [expr {int($v)}]
}
proc toSint {v} {
    if {$v <= -2147483648} { return -2147483648 } elseif {$v >= 2147483648} { return 2147483647 }
    return [expr {int($v)}]
}
proc property {kind name value} {
    global st sets dev
    if {$st(cur) ne {}} {
        if {$st(set) < 0} { error "no setting command specified" }
        lappend sets($st(cur),$st(set),$kind) $name $value
    } else {
        set dev($name) $value
    }
}
proc boolProp {name value} { property b $name [expr {$value ? 1 : 0}] }
proc uintProp {name value} { property u $name [toUint [expr {$value}]] }
proc intProp {name value} { property u $name [toUint [expr {$value}]] }
proc sintProp {name value} { property s $name [toSint [expr {$value}]] }
proc floatProp {name value} { property f $name [expr {double($value)}] }
proc vendor {name args} {
    global st
    set body [lindex $args end]
    set st(matched) {}
    if {!$st(found)} {
        foreach id [lrange $args 0 end-1] {
            if {[expr {$id}] == $st(vendorId)} {
                set st(matched) $name
                set st(vendorName) $name
                set ::cardVendor $name
                if {$name eq "ATI"} {
                    set st(found) 1
                    set st(name) "Radeon 9600 (RV350)"
                } elseif {$name eq "NVIDIA"} {
                    set st(found) 1
                    set st(name) "GeForceFX 5200 Ultra"
                }
                if {$st(found)} {
                    set ::isCardFound 1
                    set ::cardName $st(name)
                }
            }
        }
    }
    uplevel #0 $body
}
proc card {id name} {
    global st
    if {$st(matched) ne {} && [expr {$id}] == $st(deviceId)} {
        set st(found) 1
        set st(name) $name
        set ::isCardFound 1
        set ::cardName $name
    }
}
proc compareDriverBuild {text} {
    global st
    if {[scan $text %d.%d.%d.%d a b c d] != 4 || [scan $st(driver) %d.%d.%d.%d e f g h] != 4} {
        error "invalid driver format - must be of form 6.1.2.4520"
    }
    foreach x [list $a $b $c $d] y [list $e $f $g $h] {
        if {$x != $y} { return [expr {$x < $y ? -1 : 1}] }
    }
    return 0
}
proc setOption {name setting} {
    global opt
    if {![info exists opt($name)]} { error "Unknown option: '$name'" }
    set opt($name) [expr {int($setting)}]
}
proc logSystemInfo {text} {
    global st
    lappend st(log) $text
}
)tcl";

// Puts the text in double quotes and a backslash before each character Tcl would act on, so a$b
// becomes "a\$b". Braces are escaped as well because the result is placed inside the braced body
// of proc run, where Tcl counts braces even within quotes and skips only those after a backslash.
std::string TclQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '$' || c == '[' || c == ']' || c == '"' || c == '{' || c == '}') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out + "\"";
}

// Returns the path of a new file holding the text, or an empty string when none could be created;
// the caller removes the file. The descriptor from mkstemp is closed because the stream opens the
// file again by name. That stream is a temporary, so the text is flushed before the path is
// returned.
std::string WriteTemporary(const std::string& text) {
    char name[] = "/tmp/bench_config_rulesXXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
        return "";
    }
    close(descriptor);
    std::ofstream(name) << text;
    return name;
}

// An adapter picked to reach the top branches of the rules. In the Tcl copy its vendor id matches
// ATI while its device id is on no card line, so the vendor proc itself marks the card as found
// and names it.
vx::testing::ScriptedAdapter Radeon9600() {
    vx::testing::ScriptedAdapter adapter;
    adapter.vendorId = 0x1002;
    adapter.deviceId = 0x4150;
    adapter.description = "RADEON 9600";
    adapter.driverVersion[0] = 6;
    adapter.driverVersion[1] = 14;
    adapter.driverVersion[2] = 10;
    // Build 6458 is newer than the 5000 in the rules: the Tcl compareDriverBuild finds the first
    // three numbers equal, then 5000 < 6458 and returns -1, so the old-driver branch that would
    // set Shadows to 0 is passed over.
    adapter.driverVersion[3] = 6458;
    adapter.videoMemoryMiB = 128;
    adapter.caps = vx::testing::ShaderCaps(2, 0, 2, 0);
    adapter.monitorAspect = 1.3333334f;
    return adapter;
}

// The framework with the command parser's class, the scripted device and the rules in a data folder of
// their own, for the whole run.
struct Setup {
    vx::testing::FakeFrameWork framework;
    std::unique_ptr<vx::testing::ScriptedDevice> device;
    std::string folder;
    bool ok = false;

    Setup() {
        KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
        if (!framework.COM().RealInit()) {
            return;
        }
        device = std::make_unique<vx::testing::ScriptedDevice>(Radeon9600(), framework);
        char name[] = "/tmp/bench_config_rules_dataXXXXXX";
        if (!device->Ok() || mkdtemp(name) == nullptr) {
            return;
        }
        folder = name;
        std::filesystem::create_directories(folder + "/Config");
        std::ofstream(folder + "/Config/Graphics Rules.sgr") << nQVSampleGame::GraphicsRulesScript();
        KRN::SetResourcesFolder(folder);
        ok = true;
    }
    ~Setup() {
        // The device was built on the framework, and members are destroyed only after this body,
        // so it has to be released by hand before the COM shuts down.
        device.reset();
        if (!folder.empty()) {
            std::filesystem::remove_all(folder);
        }
        framework.COM().RealShutdown();
    }
    static Setup& Get() {
        static Setup setup;
        return setup;
    }
};

// Does the work that need not be repeated: the device is questioned once, before any timing. The
// state keeps a bare pointer to the device, so the device must outlive it. BM_Tcl reads the
// gathered values after this returns.
void Prepare(cQVConfigParserState& state, nVXGraphic4::cIDevice& device) {
    state.mDevice = &device;
    state.mDeviceNumber = 0;
    state.GatherInformation(0, device);
    state.ClearState();
    state.SetKey();
}

bool ChoseTheRadeonSettings(const cQVConfigParserState& state) {
    // Starts at 1 so that a 0 can only come from the property. The last rule writes that 0, so the
    // test also shows that the script ran to its end.
    AnyUint32 code(1);
    return state.mCardFound && state.GetOptionSetting("Shadows") == 2 &&
           state.GetOptionSetting("TextureQuality") == 2 &&
           state.mDeviceProperties.Value(ibasic_string<char>("configParserErrorCode"), &code) && code.Get() == 0;
}

void BM_ParseConfigFile(benchmark::State& run) {
    Setup& setup = Setup::Get();
    if (!setup.ok) {
        run.SkipWithError("the scripted device or the parser could not be set up");
        return;
    }
    cQVConfigurationManager manager;
    cQVConfigParserState state;
    Prepare(state, *setup.device);
    for (auto _ : run) {
        // Clears what the Tcl reset proc clears, so that each round starts from the same point and
        // checking the last round after the loop is enough.
        state.ClearState();
        state.mLogLines.clear();
        state.mDeviceProperties.ClearAll();
        try {
            manager.ParseConfigFile(state);
        } catch (const nVXCommandParser::cError& error) {
            run.SkipWithError(error.What());
            return;
        }
    }
    if (!ChoseTheRadeonSettings(state)) {
        run.SkipWithError("the rules chose other settings");
    }
}

void BM_Tcl(benchmark::State& run) {
    Setup& setup = Setup::Get();
    if (!setup.ok) {
        run.SkipWithError("the scripted device could not be set up");
        return;
    }
    cQVConfigParserState state;
    Prepare(state, *setup.device);
    // The variables with the values ParseConfigFile gives them.
    std::string variables = "set cardConfig 0\nset isNewDevice 1\nset isCardFound 0\nset cardName {}\n"
                            "set cardVendor {}\nset configParserErrorCode 1\n";
    for (uint32_t i = 0; i < cQVConfigParserState::kNumFlags; ++i) {
        variables += std::string("set ") + cQVConfigParserState::kFlagNames[i] +
                     ((state.mFlags & (1u << i)) != 0 ? " 1\n" : " 0\n");
    }
    for (uint32_t i = 0; i < cQVConfigParserState::kNumNumbers; ++i) {
        char text[32];
        KJFtoaGeneralEnglishA(state.mNumbers[i], text, sizeof text, 6);
        variables += std::string("set ") + cQVConfigParserState::kNumberNames[i] + " " + text + "\n";
    }
    for (uint32_t i = 0; i < cQVConfigParserState::kNumTexts; ++i) {
        variables += std::string("set ") + cQVConfigParserState::kTextNames[i] + " " + TclQuoted(state.mTexts[i]) + "\n";
    }
    // A file of its own, because proc run sources it again in each round and so pays for reading
    // it, as the other side does.
    const std::string rules = WriteTemporary(kTclRules);
    std::string driver = kTclProcs;
    // Proc run resets the state, stores the ids and the driver version, sets the variables at
    // global level and sources the rules there. The ids are written in decimal: 0x1002 arrives as
    // 4098, and the expr in the vendor proc turns the rule's 0x1002 into the same number.
    driver += "proc run {} {\n    reset\n    global st\n    set st(vendorId) " + std::to_string(state.mVendorID) +
              "\n    set st(deviceId) " + std::to_string(state.mDeviceID) + "\n    set st(driver) " +
              TclQuoted(state.mDriverVersion) + "\n    uplevel #0 {\n" + variables + "    }\n    uplevel #0 [list source " +
              TclQuoted(rules) + "]\n}\n";
    // The first run is not timed: it checks the outcome, and a wrong one exits with nothing
    // printed. The time command then gives a text such as "850 microseconds per iteration", of
    // which lindex 0 keeps the number.
    driver += "run\nif {$opt(Shadows) != 2 || $opt(TextureQuality) != 2 || $dev(configParserErrorCode) != 0 || "
              "!$st(found)} { exit 1 }\nputs [lindex [time run " +
              std::to_string(kTclRounds) + "] 0]\n";
    const std::string path = WriteTemporary(driver);
    for (auto _ : run) {
        double microseconds = -1;
        // popen starts a shell, so it can succeed even without tclsh8.6; a missing program shows
        // up as empty output, fscanf does not return 1 and the time is left at -1.
        if (FILE* pipe = popen(("tclsh8.6 " + path).c_str(), "r")) {
            if (std::fscanf(pipe, "%lf", &microseconds) != 1) {
                microseconds = -1;
            }
            pclose(pipe);
        }
        if (microseconds <= 0) {
            run.SkipWithError("tclsh8.6 did not run the rules (Debian package tcl8.6)");
            // Leaves by break, not return, so that the two temporary files are still removed
            // below.
            break;
        }
        run.SetIterationTime(microseconds / 1e6);
    }
    std::remove(path.c_str());
    std::remove(rules.c_str());
}

} // namespace

// Wall time, as Tcl's time command measures elapsed time too.
BENCHMARK(BM_ParseConfigFile)->UseRealTime()->Unit(benchmark::kMicrosecond);
// The count is fixed because the library sees only the time of one round per iteration and would
// otherwise start tclsh a great many times to fill its minimum time.
BENCHMARK(BM_Tcl)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
