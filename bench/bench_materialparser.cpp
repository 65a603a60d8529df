// The material parser's attribute pass against Tcl 8.6 (tclsh8.6, Debian tcl8.6) on the same lines, in one
// run: a generated script of 200 material definitions, each an attribute block of two attributes and two
// shader blocks of two passes (18 lines, and the line that runs it); the parser runs the attribute pass of
// every material, Tcl runs every definition as a proc whose lines call procs that store their arguments.
// Lines per second of both; Tcl times itself with its "time" command, so process start-up is not counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/KJNullStream.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nVXSceneGraph;

constexpr int kMaterials = 200;
// The lines of one definition, and the line that runs it.
constexpr int kLinesPerMaterial = 19;

// One definition's lines; `tcl` writes a vector as one braced word instead of a parenthesised one.
std::string Body(int n, bool tcl) {
    const char* open = tcl ? "{" : "(";
    const char* close = tcl ? "}" : ")";
    std::ostringstream out;
    out << "  material\n"
        << "    attributes\n"
        << "      attribute tint" << n << " float3 " << open << "1, 0.5, 0." << n % 10 << close << "\n"
        << "      attribute gloss float1 0.5\n"
        << "    end\n"
        << "    shader -layer 1\n"
        << "      pass -fixedFunction -renderAlways\n"
        << "      end\n"
        << "      pass -fixedFunction\n"
        << "      end\n"
        << "    end\n"
        << "    shader\n"
        << "      pass -fixedFunction\n"
        << "      end\n"
        << "      pass -fixedFunction -clipAlways\n"
        << "      end\n"
        << "    end\n"
        << "  end\n";
    return out.str();
}

std::string ParserScript() {
    std::ostringstream out;
    for (int n = 0; n < kMaterials; ++n) {
        out << "define Material" << n << " ()\n" << Body(n, false) << "enddef\n";
    }
    return out.str();
}

std::string TclScript() {
    std::ostringstream out;
    for (const char* name : {"material", "attributes", "attribute", "shader", "pass", "end"}) {
        out << "proc " << name << " args { set ::stored $args }\n";
    }
    for (int n = 0; n < kMaterials; ++n) {
        out << "proc Material" << n << " {} {\n" << Body(n, true) << "}\n";
    }
    return out.str();
}

std::string WriteTemporary(const std::string& text) {
    char name[] = "/tmp/bench_materialparserXXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
        return "";
    }
    close(descriptor);
    std::string path = std::string(name) + ".tcl";
    std::rename(name, path.c_str());
    std::ofstream(path) << text;
    return path;
}

void UseProcessPool() {
    static const bool sStarted = [] {
        cStringPool* pool = cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        return pool->Init();
    }();
    (void)sStarted;
}

void BM_ParserAttributePasses(benchmark::State& state) {
    UseProcessPool();
    cKJAutoRefCount<cMaterialParser> parser(new cMaterialParser());
    parser->SetStream(new cKJNullOStream());
    parser->Init(true);
    std::string script = ParserScript();
    parser->ParseFileRaw(script.data(), static_cast<uint32_t>(script.size()), "bench");
    std::vector<cKJAutoRefCount<cMaterialDefinition>> definitions;
    for (int n = 0; n < kMaterials; ++n) {
        const std::string name = "Material" + std::to_string(n);
        definitions.emplace_back(new cMaterialDefinition());
        definitions.back()->SetMaterialName(("material_" + std::to_string(n)).c_str());
        definitions.back()->SetDefinition(name.c_str());
    }
    uint32_t attributes = 0;
    for (auto _ : state) {
        attributes = 0;
        for (const auto& definition : definitions) {
            const tParseMaterialDefinitionResult result = parser->BeginParseMaterialDefinition(definition);
            if (result.materialAttributes != nullptr) {
                attributes += result.materialAttributes->NumMaterialAttributeDataTypes();
            }
            parser->EndParseMaterialDefinition();
        }
    }
    if (attributes != 2 * kMaterials) {
        state.SkipWithError("the attribute passes did not declare the attributes");
    }
    state.counters["lines/s"] =
        benchmark::Counter(kMaterials * kLinesPerMaterial, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParserAttributePasses)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TclProcs(benchmark::State& state) {
    std::ostringstream driver;
    driver << TclScript() << "set names {}\n"
           << "for {set n 0} {$n < " << kMaterials << "} {incr n} { lappend names Material$n }\n"
           << "foreach name $names { $name }\n"
           << "puts [lindex [time { foreach name $names { $name } } 20] 0]\n";
    const std::string path = WriteTemporary(driver.str());
    for (auto _ : state) {
        FILE* pipe = popen(("tclsh8.6 " + path).c_str(), "r");
        double microseconds = -1;
        if (pipe != nullptr) {
            if (std::fscanf(pipe, "%lf", &microseconds) != 1) {
                microseconds = -1;
            }
            pclose(pipe);
        }
        if (microseconds <= 0) {
            state.SkipWithError("tclsh8.6 did not run (Debian package tcl8.6)");
            break;
        }
        state.SetIterationTime(microseconds / 1e6);
    }
    std::remove(path.c_str());
    state.counters["lines/s"] =
        benchmark::Counter(kMaterials * kLinesPerMaterial, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TclProcs)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
