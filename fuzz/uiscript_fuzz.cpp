// Runs the fuzz input as a UI script, as the UI-script service would: known tags push a vocabulary of
// window words for their properties. Any text may fail the run, never crash; every run must have the
// shape a target relies on (one begin and end, tags in pairs, each tag's properties applied in order and
// listed again at its end) and give back every reference. Each tag's properties also go through every
// property reader, the grid-cell parser and the "wparam" split (no windows are made).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/tests/VXScriptRecorder.h"

namespace {

void ReadEveryProperty(const cVXScriptPropertyArray& properties) {
    for (const auto& [id, value] : properties) {
        uint32_t number = 0;
        int32_t signedNumber = 0;
        cKJString text;
        uint8_t red = 0, green = 0, blue = 0;
        int32_t first = 0, second = 0;
        cKJRect rect;
        HasScriptProperty(properties, id);
        GetScriptPropertyUint32(properties, id, number);
        GetScriptPropertySint32(properties, id, signedNumber);
        GetScriptPropertyRGB(properties, id, red, green, blue);
        GetScriptPropertyPair(properties, id, first, second);
        GetScriptPropertyRect(properties, id, rect);
        const tScriptFlagEntry table[] = {{id, 0x10}, {0, 0}};
        GetScriptPropertyFlags(table, properties, number);
        if (GetScriptPropertyString(properties, id, text)) {
            tGridCellFormat format;
            ParseGridCellFormat(text, format);
            uint32_t paramId = 0;
            cKJAutoRefCount<cIVXVariant> typed;
            MakeScriptTypedParam(std::string(text.ToChar(), text.Strlen()), paramId, typed);
            int32_t values[4];
            ScanScriptText(text.ToChar(), "( %d, %d, %d, %d)", values, 4);
            ScanScriptText(text.ToChar(), "{%x,%x}", values, 4);
        }
        (void)value;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vx::testing::ScriptHarness* sHarness = [] {
        auto* harness = new vx::testing::ScriptHarness();
        harness->Recorder().onScriptTag = [](cIVXScriptTerp*, uint32_t,
                                             const cVXScriptPropertyArray& properties) {
            ReadEveryProperty(properties);
        };
        return harness;
    }();
    const std::string problem = sHarness->Run(std::string(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "uiscript_fuzz: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
