// Cheat lines through the cheat system against Tcl 8.6 (tclsh) running the same commands as procs, in one
// run: 10,000 lines, a third "uintProp key N", a third "uintProp key (boolProp(flag)+N)" (a property read in
// an expression) and a third a placeholder command. The cheat system runs each line on its own through
// ParseCheat; Tcl runs the lines once as one script (compiled once and kept) and once line by line from
// fresh texts, as a console would hand them over. Tcl times itself with its "time" command, so process
// start-up is not counted.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "family/config/QVCheatCommands.h"
#include "family/config/QVCheatSystem.h"
#include "family/config/QVPropertyCommands.h"
#include "framework/KJAutoRefCount.h"
#include "text/VXAny.h"
#include "text/VXPropertySet.h"

namespace {

constexpr int kLines = 10000;

// The lines, for the cheat system or for Tcl.
std::vector<std::string> Lines(bool tcl) {
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        const std::string key = std::to_string(i % 97);
        const std::string n = std::to_string(i);
        switch (i % 3) {
        case 0:
            lines.push_back("uintProp key" + key + " " + n);
            break;
        case 1:
            lines.push_back(tcl ? "uintProp sum" + key + " [expr {boolProp(\"flag\")+" + n + "}]"
                                : "uintProp sum" + key + " (boolProp(flag)+" + n + ")");
            break;
        default:
            lines.push_back("perfLog " + n);
        }
    }
    return lines;
}

std::string WriteTemporary(const std::string& text) {
    char name[] = "/tmp/bench_cheatsXXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
        return "";
    }
    close(descriptor);
    std::ofstream(name) << text;
    return name;
}

// Runs a Tcl driver and returns what it prints: microseconds per round.
double RunTcl(const std::string& driver) {
    const std::string path = WriteTemporary(driver);
    const std::string command = "tclsh8.6 " + path;
    FILE* pipe = popen(command.c_str(), "r");
    double microseconds = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%lf", &microseconds) != 1) {
            microseconds = -1;
        }
        pclose(pipe);
    }
    std::remove(path.c_str());
    return microseconds;
}

// The procs: the same conversions as the commands (truncation, clamped to the unsigned range), a property
// read as an expression function, and a placeholder that does nothing.
const char* const kTclProcs = R"(array set props {}
set props(flag) 1
proc uintProp {key value} {
    global props
    set v [expr {$value}]
    if {$v <= 0} {set v 0} elseif {$v >= 4294967296} {set v 4294967295} else {set v [expr {int($v)}]}
    set props($key) $v
}
proc tcl::mathfunc::boolProp {key} {
    global props
    return $props($key)
}
proc perfLog {args} {}
)";

void BM_CheatSystem(benchmark::State& state) {
    cKJAutoRefCount<cQVCheatSystem> cheats(new cQVCheatSystem());
    cheats->Init();
    cKJAutoRefCount<cVXPropertySetString> properties(new cVXPropertySetString());
    properties->SetValue(ibasic_string<char>("flag"), AnyBoolean(true));
    QVRegisterPropertyCommands(cheats, properties);
    RegisterPerfCommands(cheats);
    const std::vector<std::string> lines = Lines(false);
    bool ran = true;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            ran &= cheats->ParseCheat(line.c_str());
        }
    }
    AnyUint32 sum;
    if (!ran || !properties->Value(ibasic_string<char>("sum1"), &sum) || sum.Get() == 0) {
        state.SkipWithError("the cheat lines did not run");
    }
    cheats->Shutdown();
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Tcl(benchmark::State& state, bool lineByLine) {
    std::string driver = kTclProcs;
    driver += "set lines {\n";
    for (const std::string& line : Lines(true)) {
        driver += "    {" + line + "}\n";
    }
    driver += "}\n";
    if (lineByLine) {
        // A fresh copy of each text, so nothing compiled in an earlier round is reused.
        driver += "proc run {} { foreach line $::lines { uplevel #0 [string range \" $line\" 1 end] } }\n";
    } else {
        driver += "set script [join $lines \\n]\nproc run {} { uplevel #0 $::script }\n";
    }
    driver += "run\nif {$props(sum1) == 0} { exit 1 }\nputs [lindex [time run 10] 0]\n";
    for (auto _ : state) {
        const double microseconds = RunTcl(driver);
        if (microseconds <= 0) {
            state.SkipWithError("tclsh8.6 did not run (Debian package tcl8.6)");
            return;
        }
        state.SetIterationTime(microseconds / 1e6);
    }
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_CheatSystem)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tcl, script, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tcl, lineByLine, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
