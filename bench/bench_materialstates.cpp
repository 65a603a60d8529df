// The material parser's state commands against Tcl 8.6 (tclsh8.6, Debian tcl8.6) on the same lines, in one
// run: 10,000 state-command lines (eight commands in turn: enumerations, switches, booleans, numbers and a
// vector) inside one default-state block. The parser runs the block from its text, each line filling a
// render-state object added to the default state; Tcl runs the lines as the body of one proc whose lines
// call procs that parse the same words (enumeration lookups, switch loops, expressions) into a record.
// Lines per second of both; Tcl times itself with its "time" command, so process start-up is not counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/KJNullStream.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGShaderInit.h"

namespace {

using namespace nVXSceneGraph;

// Ten thousand is a multiple of eight, so each command appears exactly 1,250 times. The number is
// also the count of state objects that both benchmarks require before they report a rate, so a
// line that adds no state, or more than one, makes the run fail.
constexpr int kLines = 10000;

// One line of the eight in turn; `tcl` writes a vector as one braced word instead of a parenthesised one.
const char* Line(int n, bool tcl) {
    // Entry n of this table and of the Tcl table must stay the same command with the same values,
    // or the two sides would time different work. Only the fog line differs, in how its vector is
    // written: the braces make it one Tcl word, which the fog proc walks with lmap.
    static const char* const kParser[] = {
        "cullmode cullCounterClockwise",
        "alphaBlend srcFactor srcAlpha add dstFactor invSrcAlpha",
        "stencilFunction acceptIfEqual -refValue 3 -mask 255",
        "depthTest true -enableDepthWrite false",
        "fog true false true linear (0.5, 0.25, 1) 0.125 10 100",
        "colorWriteEnable -red false true -alpha true",
        "texCoordInterpolation 1 wrapCoord0 wrapCoord2",
        "stencilOperation -onFail invert -onPass writeRef",
    };
    static const char* const kTcl[] = {
        "cullmode cullCounterClockwise",
        "alphaBlend srcFactor srcAlpha add dstFactor invSrcAlpha",
        "stencilFunction acceptIfEqual -refValue 3 -mask 255",
        "depthTest true -enableDepthWrite false",
        "fog true false true linear {0.5 0.25 1} 0.125 10 100",
        "colorWriteEnable -red false true -alpha true",
        "texCoordInterpolation 1 wrapCoord0 wrapCoord2",
        "stencilOperation -onFail invert -onPass writeRef",
    };
    // The modulus matches the eight entries of each table: n = 12 gives entry 4, the fog line, in
    // both forms. A ninth entry would never be used unless the 8 changed as well.
    return (tcl ? kTcl : kParser)[n % 8];
}

// The block is opened with index 0 because the benchmark looks for its result in
// mDefaultStates[0]; the lines between it and "end" each add one state object.
std::string ParserScript() {
    std::ostringstream out;
    out << "defaultState 0\n";
    for (int n = 0; n < kLines; ++n) {
        out << "  " << Line(n, false) << "\n";
    }
    out << "end\n";
    return out.str();
}

// The procs parse every word as the commands do and store a list record of the state.
const char* const kTclProcs = R"TCL(
array set cull {none 0 cullClockwise 1 cullCounterClockwise 2}
array set side {srcFactor 0 dstFactor 1}
array set factor {zero 0 one 1 srcColor 2 invSrcColor 3 srcAlpha 4 invSrcAlpha 5 destAlpha 6 invDestAlpha 7
                  destColor 8 invDestColor 9 srcAlphaSaturate 10}
array set blendop {add 0 sub 1 min 3 max 4}
array set compare {reject 0 acceptIfLess 1 acceptIfEqual 2 acceptIfLessOrEqual 3 acceptIfGreater 4
                   acceptIfNotEqual 5 acceptIfGreaterOrEqual 6 accept 7}
array set stencilop {noWrite 0 writeZero 1 writeRef 2 incrementSaturate 3 decrementSaturate 4 invert 5
                     incrementWrap 6 decrementWrap 7}
array set fogmode {none 0 exponential 1 exponential2 2 linear 3}
array set wrap {wrapCoord0 1 wrapCoord1 2 wrapCoord2 4 wrapCoord3 8}
set states {}
proc addState {record} { lappend ::states $record }
proc cullmode {mode} { addState [list 4 $::cull($mode)] }
proc alphaBlend {sa fa op sb fb} {
  set a $::side($sa); set b $::side($sb)
  if {$a == $b} { error "Syntax error" }
  set fa $::factor($fa); set fb $::factor($fb); set o $::blendop($op)
  set src [expr {$a == 1 ? $fb : $fa}]
  set dst [expr {$b == 1 ? $fb : $fa}]
  if {$o == 1 && $a == 1} { set o 2 }
  addState [list 17 1 $src $dst $o]
}
proc stencilFunction {cmp args} {
  set ref 0; set mask 0xFFFFFFFF
  foreach {name value} $args {
    switch -- $name {
      -refValue { set ref [expr {$value}] }
      -mask { set mask [expr {$value}] }
      default { error "Unhandled switches: $name" }
    }
  }
  addState [list 23 $::compare($cmp) $ref $mask]
}
proc depthTest {enable args} {
  set write 1
  foreach {name value} $args {
    switch -- $name {
      -enableDepthWrite { set write [expr {bool($value)}] }
      default { error "Unhandled switches: $name" }
    }
  }
  addState [list 20 [expr {bool($enable)}] $write]
}
proc fog {enable range pixel mode color density start end} {
  set c [lmap v $color { expr {$v} }]
  addState [list 8 [expr {bool($enable)}] [expr {bool($range)}] [expr {bool($pixel)}] $::fogmode($mode) \
            {*}$c [expr {$density}] [expr {$start}] [expr {$end}]]
}
proc colorWriteEnable {args} {
  set masks {15 15 15 15}
  set bit 0
  foreach word $args {
    switch -- $word {
      -red { set bit 1; set i 0 }
      -green { set bit 2; set i 0 }
      -blue { set bit 4; set i 0 }
      -alpha { set bit 8; set i 0 }
      default {
        if {$i > 3} { error "Expecting at most 4 arguments" }
        if {![expr {bool($word)}]} { lset masks $i [expr {[lindex $masks $i] & ~$bit}] }
        incr i
      }
    }
  }
  addState [list 7 {*}$masks]
}
proc texCoordInterpolation {index args} {
  set flags 0
  foreach word $args { set flags [expr {$flags | $::wrap($word)}] }
  addState [list 29 [expr {$index}] $flags]
}
proc stencilOperation {args} {
  set fail 0; set depthFail 0; set pass 0
  foreach {name value} $args {
    switch -- $name {
      -onFail { set fail $::stencilop($value) }
      -onDepthTestFail { set depthFail $::stencilop($value) }
      -onPass { set pass $::stencilop($value) }
      default { error "Unhandled switches: $name" }
    }
  }
  addState [list 24 $fail $depthFail $pass]
}
)TCL";

// The procs come first, then all lines become the body of DefaultState. That body starts by
// emptying ::states, so every call ends with kLines records. Without the reset, the list would
// grow over the repeated calls and the later ones would append to an ever longer list.
std::string TclScript() {
    std::ostringstream out;
    out << kTclProcs << "proc DefaultState {} {\n  set ::states {}\n";
    for (int n = 0; n < kLines; ++n) {
        out << "  " << Line(n, true) << "\n";
    }
    out << "}\n";
    return out.str();
}

// Returns the path of a new file holding the text, or an empty string when no temporary file could
// be made. The caller has to remove the file.
std::string WriteTemporary(const std::string& text) {
    char name[] = "/tmp/bench_materialstatesXXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
        return "";
    }
    // mkstemp is used for its unique name, so the descriptor is closed at once and the text goes
    // through a stream under the renamed path.
    close(descriptor);
    std::string path = std::string(name) + ".tcl";
    std::rename(name, path.c_str());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before another process is told to read it.
    std::ofstream(path) << text;
    return path;
}

void BM_ParserDefaultStateLines(benchmark::State& state) {
    cKJAutoRefCount<cMaterialParser> parser(new cMaterialParser());
    parser->SetStream(new cKJNullOStream());
    parser->Init(true);
    const std::string script = ParserScript();
    // One byte more than the script, for the terminating null. The buffer is allocated once
    // outside the loop, so a pass pays for the copy into it but not for an allocation.
    std::vector<char> text(script.size() + 1);
    uint32_t states = 0;
    for (auto _ : state) {
        // The parser may change the text it runs.
        std::memcpy(text.data(), script.c_str(), script.size() + 1);
        // The length passed leaves out the terminating null, which is nevertheless in the buffer
        // after the copied text.
        parser->ParseFileRaw(text.data(), static_cast<uint32_t>(script.size()), "bench");
        // An absent or null default state counts as 0 states, so a failed parse ends in the error
        // below and not in a null access. The value is overwritten by each pass, so the check sees
        // the last one; after several passes it can only equal kLines if states do not pile up
        // from pass to pass.
        states = parser->mDefaultStates.empty() || parser->mDefaultStates[0] == nullptr
                     ? 0
                     : parser->mDefaultStates[0]->ShaderInitData().states.NumStateObjects();
    }
    if (states != kLines) {
        state.SkipWithError("the default state did not get one state per line");
    }
    // This kind of counter is multiplied by the number of iterations and divided by the measured
    // time. With 10,000 lines and 5 ms a pass it shows 2,000,000 lines per second.
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParserDefaultStateLines)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Each iteration starts a new interpreter, but the time reported for it is the one Tcl prints,
// handed over with SetIterationTime.
void BM_TclProcs(benchmark::State& state) {
    std::ostringstream driver;
    // The first DefaultState call lets the script check the record count and has Tcl compile the
    // proc body before the clock starts. On a wrong count the script prints -1. Otherwise "time"
    // runs the proc 20 times and returns text such as "20000 microseconds per iteration", of which
    // lindex keeps the number.
    driver << TclScript() << "DefaultState\n"
           << "if {[llength $::states] != " << kLines << "} { puts -1; exit }\n"
           << "puts [lindex [time { DefaultState } 20] 0]\n";
    const std::string path = WriteTemporary(driver.str());
    for (auto _ : state) {
        FILE* pipe = popen(("tclsh8.6 " + path).c_str(), "r");
        // Starting at -1 gives every failure one form: no pipe, no number in the output, or the
        // script's own -1 all end up at the test for a value of 0 or less.
        double microseconds = -1;
        if (pipe != nullptr) {
            if (std::fscanf(pipe, "%lf", &microseconds) != 1) {
                microseconds = -1;
            }
            pclose(pipe);
        }
        if (microseconds <= 0) {
            state.SkipWithError("tclsh8.6 did not run the lines (Debian package tcl8.6)");
            // Leaving the loop with break and not return lets the removal of the temporary file
            // below still run.
            break;
        }
        // The figure is the mean of one call, in microseconds, so 20,000 becomes 0.02 s for kLines
        // lines. That is why the counter below uses kLines and not 20 times as many.
        state.SetIterationTime(microseconds / 1e6);
    }
    std::remove(path.c_str());
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}
// UseManualTime makes the library use the times set in the loop. The fixed count of three
// iterations bounds the process starts: with five repetitions there are 15.
BENCHMARK(BM_TclProcs)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
