// The command parser against Tcl 8.6 (tclsh) on equivalent work, in one run:
// - lines per second on a generated 10,000-line script of assignments, arithmetic and conditionals, with Tcl
//   running the same script once with unbraced and once with braced expressions;
// - 1,000 expressions evaluated per second, the evaluator against Tcl's expr on the same texts (once with
//   the same Tcl objects, whose compiled form Tcl keeps, and once with fresh texts that it must compile);
// - a macro with two parameters expanded 10,000 times by "arrayCreate", against a Tcl proc with the same body
//   called 10,000 times from a compiled loop (once with braced, once with unbraced expressions);
// - a 10,000-line chain of if/elseif/else blocks, against the same chain in Tcl with unbraced conditions.
// Tcl times itself with its "time" command, so process start-up is not counted.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "files/KJNullStream.h"
#include "framework/KJAutoRefCount.h"

namespace {

using namespace nVXCommandParser;

constexpr int kLines = 10000;
constexpr int kExpressions = 1000;

enum class tDialect { kParser, kTclUnbraced, kTclBraced };

// Groups of six lines: an assignment, two integer computations and a one-line conditional block.
std::string Script(tDialect dialect) {
    const bool parser = dialect == tDialect::kParser;
    const bool braced = dialect == tDialect::kTclBraced;
    std::ostringstream out;
    for (int line = 0; line < kLines; line += 6) {
        const int n = (line / 6) % 97;
        out << "set a " << n << "\n";
        out << (parser ? "seti b ($a*3+1)" : braced ? "set b [expr {$a*3+1}]" : "set b [expr $a*3+1]") << "\n";
        out << (parser ? "seti c (($b-$a)/2)" : braced ? "set c [expr {($b-$a)/2}]" : "set c [expr ($b-$a)/2]")
            << "\n";
        out << (parser ? "if ($c>" : braced ? "if {$c>" : "if $c>") << (n % 50)
            << (parser ? ")" : braced ? "} {" : " {") << "\n";
        out << "set d 1\n";
        out << (parser ? "endif" : "}") << "\n";
    }
    return out.str();
}

// Groups of eight lines, one if/elseif/else block each; "a" is set before the chain. The parser's equality is
// a single "=".
std::string ConditionalChain(bool parser) {
    std::ostringstream out;
    out << "set a 48\n";
    for (int line = 1; line + 8 <= kLines; line += 8) {
        const int n = (line / 8) % 97;
        if (parser) {
            out << "if ($a>" << n << ")\nseti b ($a-1)\nelseif ($a=" << n << ")\nset b 0\nelse\nseti b ($a+1)\n"
                << "endif\n\n";
        } else {
            out << "if $a>" << n << " {\nset b [expr $a-1]\n} elseif $a==" << n << " {\nset b 0\n} else {\n"
                << "set b [expr $a+1]\n}\n\n";
        }
    }
    return out.str();
}

std::vector<std::string> Expressions() {
    static const char* const kForms[] = {
        "1.5 + 2.25 * %d.0",
        "(%d.0 - 3.5) / 2.0 + 1.0",
        "sqrt(%d.0 + 1.0) * 2.0",
        "sin(0.%d) + cos(0.5) * 3.0",
        "pow(1.5, 2.0) + %d.0 > 10.0",
        "(%d.0 < 50.0) ? 1.5 : 2.5",
        "((1.0 + 2.0) * (3.0 + %d.0)) / 7.0",
        "abs(%d.0 - 100.0) + floor(2.7)",
    };
    std::vector<std::string> made;
    for (int i = 0; i < kExpressions; ++i) {
        char text[128];
        std::snprintf(text, sizeof text, kForms[i % 8], i % 91 + 1);
        made.push_back(text);
    }
    return made;
}

std::string WriteTemporary(const std::string& text, const char* suffix) {
    char name[] = "/tmp/bench_cmdparserXXXXXX";
    int descriptor = mkstemp(name);
    if (descriptor < 0) {
        return "";
    }
    close(descriptor);
    std::string path = std::string(name) + suffix;
    std::rename(name, path.c_str());
    std::ofstream(path) << text;
    return path;
}

// Runs a Tcl driver and returns what it prints: microseconds per round.
double RunTcl(const std::string& driver) {
    std::string path = WriteTemporary(driver, ".tcl");
    std::string command = "tclsh8.6 " + path;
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

void ReportTcl(benchmark::State& state, const std::string& driver, double items) {
    for (auto _ : state) {
        double microseconds = RunTcl(driver);
        if (microseconds <= 0) {
            state.SkipWithError("tclsh8.6 did not run (Debian package tcl8.6)");
            return;
        }
        state.SetIterationTime(microseconds / 1e6);
    }
    state.counters["items/s"] = benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ParserScript(benchmark::State& state) {
    cKJAutoRefCount<cBaseParser> parser(new cBaseParser());
    parser->SetStream(new cKJNullOStream());
    parser->Init(false);
    const std::string script = Script(tDialect::kParser);
    std::string copy = script;
    for (auto _ : state) {
        parser->SetVariableNoSubst("d", "0");
        parser->ParseFileRaw(copy.data(), static_cast<uint32_t>(copy.size()), "bench");
    }
    const char* taken = parser->Variable("d");
    if (taken == nullptr || std::string(taken) != "1") {
        state.SkipWithError("the script's conditionals did not run");
    }
    state.counters["items/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TclScript(benchmark::State& state, tDialect dialect) {
    std::string path = WriteTemporary(Script(dialect), ".tcl");
    std::string driver = "puts [lindex [time {source " + path + "} 10] 0]\n";
    ReportTcl(state, driver, kLines);
    std::remove(path.c_str());
}

void BM_ParserExpressions(benchmark::State& state) {
    cExpression expression;
    const std::vector<std::string> texts = Expressions();
    float sum = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            sum += expression.Parse(text.c_str()).mElements[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["items/s"] = benchmark::Counter(kExpressions, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TclExpressions(benchmark::State& state, bool fresh) {
    std::string list = "set expressions {\n";
    for (const std::string& text : Expressions()) {
        list += "    {" + text + "}\n";
    }
    list += "}\n";
    // A fresh text ("$e ") must be compiled again; the same object keeps its compiled form.
    std::string body = fresh ? "foreach e $expressions { expr \"$e \" }" : "foreach e $expressions { expr $e }";
    std::string driver = list + "proc run {expressions} { " + body + " }\nrun $expressions\n" +
                         "puts [lindex [time {run $expressions} 20] 0]\n";
    ReportTcl(state, driver, kExpressions);
}

// The macro: two parameters, the index and the count that "arrayCreate" passes.
constexpr int kExpansions = 10000;
constexpr const char* kMacro = "define m (i n)\nseti v (&i*2+&{n})\nset last &i\nenddef\n";

void BM_ParserMacro(benchmark::State& state) {
    cKJAutoRefCount<cBaseParser> parser(new cBaseParser());
    parser->SetStream(new cKJNullOStream());
    parser->Init(false);
    std::string definition = kMacro;
    parser->ParseFileRaw(definition.data(), static_cast<uint32_t>(definition.size()), "bench");
    const std::string script = "arrayCreate m " + std::to_string(kExpansions) + "\n";
    for (auto _ : state) {
        std::string copy = script;
        parser->ParseFileRaw(copy.data(), static_cast<uint32_t>(copy.size()), "bench");
    }
    // The last expansion must have run its body: v = 9999*2 + 10000.
    const char* last = parser->Variable("last");
    const char* value = parser->Variable("v");
    if (last == nullptr || value == nullptr || std::string(last) != std::to_string(kExpansions - 1) ||
        std::string(value) != std::to_string((kExpansions - 1) * 2 + kExpansions)) {
        state.SkipWithError("the macro did not expand as expected");
    }
    state.counters["items/s"] = benchmark::Counter(kExpansions, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TclProc(benchmark::State& state, bool braced) {
    const std::string body = braced ? "set ::v [expr {$i*2+$n}]; set ::last $i"
                                    : "set ::v [expr $i*2+$n]; set ::last $i";
    const std::string count = std::to_string(kExpansions);
    std::string driver = "proc m {i n} { " + body + " }\n" +
                         "proc run {} { for {set i 0} {$i < " + count + "} {incr i} { m $i " + count + " } }\n" +
                         "run\nputs [lindex [time {run} 10] 0]\n";
    ReportTcl(state, driver, kExpansions);
}

void BM_ParserConditionals(benchmark::State& state) {
    cKJAutoRefCount<cBaseParser> parser(new cBaseParser());
    parser->SetStream(new cKJNullOStream());
    parser->Init(false);
    const std::string script = ConditionalChain(true);
    for (auto _ : state) {
        parser->SetVariableNoSubst("b", "none");
        std::string copy = script;
        parser->ParseFileRaw(copy.data(), static_cast<uint32_t>(copy.size()), "bench");
    }
    // The last block compares a = 48 with 1249 % 97 = 85, so its else branch runs.
    const char* last = parser->Variable("b");
    if (last == nullptr || std::string(last) != "49") {
        state.SkipWithError("the conditional chain did not run as expected");
    }
    state.counters["items/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TclConditionals(benchmark::State& state) {
    std::string path = WriteTemporary(ConditionalChain(false), ".tcl");
    std::string driver = "puts [lindex [time {source " + path + "} 10] 0]\n";
    ReportTcl(state, driver, kLines);
    std::remove(path.c_str());
}

BENCHMARK(BM_ParserScript)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TclScript, unbraced, tDialect::kTclUnbraced)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TclScript, braced, tDialect::kTclBraced)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserExpressions)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TclExpressions, cached, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TclExpressions, fresh, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParserMacro)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TclProc, braced, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TclProc, unbraced, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserConditionals)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TclConditionals)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
