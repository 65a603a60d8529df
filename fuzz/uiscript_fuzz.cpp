// Runs the fuzz input as a UI script, as the UI-script service would: known tags push a vocabulary of
// window words for their properties. Any text may fail the run, never crash; every run must have the
// shape a target relies on (one begin and end, tags in pairs, each tag's properties applied in order and
// listed again at its end) and give back every reference.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/scripts/tests/VXScriptRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vx::testing::ScriptHarness* sHarness = new vx::testing::ScriptHarness();
    const std::string problem = sHarness->Run(std::string(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "uiscript_fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
