// The command parser against Tcl 8.6 (tclsh) on equivalent work, in one run:
// - lines per second on a generated 10,000-line script of assignments, arithmetic and conditionals, with Tcl
//   running the same script once with unbraced and once with braced expressions;
// - 1,000 expressions evaluated per second, the evaluator against Tcl's expr on the same texts (once with
//   the same Tcl objects, whose compiled form Tcl keeps, and once with fresh texts that it must compile).
// Tcl times itself with its "time" command, so process start-up is not counted.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "files/KJNullStream.h"
#include "framework/KJAutoRefCount.h"

namespace {

using namespace nVXCommandParser;

constexpr int kLines = 10000;
constexpr int kExpressions = 1000;

// "calc name expression": the variable becomes the integer value of the expression.
class cCalcCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        char text[16];
        std::snprintf(text, sizeof text, "%d", mState->ParseIntExpression(values[1]));
        mState->SetVariableNoSubst(values[0], text);
    }
    const char* Name() const override { return "calc"; }
};

// "when condition name value": sets the variable when the condition holds.
class cWhenCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(3);
        if (mState->ParseBoolExpression(values[0])) {
            mState->SetVariableNoSubst(values[1], values[2]);
        }
    }
    const char* Name() const override { return "when"; }
};

enum class tDialect { kParser, kTclUnbraced, kTclBraced };

std::string Script(tDialect dialect) {
    std::ostringstream out;
    for (int line = 0; line < kLines; ++line) {
        int n = line % 97;
        switch (line % 4) {
        case 0:
            out << "set a" << " " << n << "\n";
            break;
        case 1:
            out << (dialect == tDialect::kParser       ? "calc b ($a*3+1)"
                    : dialect == tDialect::kTclUnbraced ? "set b [expr $a*3+1]"
                                                        : "set b [expr {$a*3+1}]")
                << "\n";
            break;
        case 2:
            out << (dialect == tDialect::kParser       ? "calc c (($b-$a)/2)"
                    : dialect == tDialect::kTclUnbraced ? "set c [expr ($b-$a)/2]"
                                                        : "set c [expr {($b-$a)/2}]")
                << "\n";
            break;
        default:
            out << (dialect == tDialect::kParser       ? "when ($c>" : dialect == tDialect::kTclUnbraced ? "if [expr $c>"
                                                                                                       : "if {$c>")
                << (n % 50) << (dialect == tDialect::kParser ? ") d 1" : dialect == tDialect::kTclUnbraced ? "] {set d 1}" : "} {set d 1}")
                << "\n";
            break;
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
    parser->RegisterCommand(new cCalcCommand());
    parser->RegisterCommand(new cWhenCommand());
    const std::string script = Script(tDialect::kParser);
    std::string copy = script;
    for (auto _ : state) {
        parser->ParseFileRaw(copy.data(), static_cast<uint32_t>(copy.size()), "bench");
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

BENCHMARK(BM_ParserScript)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TclScript, unbraced, tDialect::kTclUnbraced)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TclScript, braced, tDialect::kTclBraced)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParserExpressions)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TclExpressions, cached, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TclExpressions, fresh, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
