// Creating an object by class id through VXCOM() (COM lock, class registry, director search, factory)
// against `new` of the same class followed by the QueryInterface a factory's caller gets.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "framework/KJCOMDllDirector.h"
#include "framework/KJUnknown.h"
#include "framework/VXCOM.h"
#include "framework/VXCOMFactory.h"

namespace {

class cBenchObject : public cKJUnknownMT {};

} // namespace

VXCOM_DECLARE_FACTORY_PAIR(cBenchObject);
VXCOM_DEFINE_FACTORY_PAIR(cBenchObject, cKJUnknownMT, 0x7E57B001)

namespace {

class cBenchDirector : public cKJCOMDllDirector {
public:
    cBenchDirector() { AddCls(VXCOM_cBenchObjectCLSID(), VXCOM_CreatecBenchObject); }
    uint32_t GetDirectorID() override { return 0x7E57B0D1; }
};

void BM_CreateThroughVXCOM(benchmark::State& state) {
    const uint32_t clsid = VXCOM_cBenchObjectCLSID();
    for (auto _ : state) {
        void* object = nullptr;
        if (!VXCOM()->GetClassObject(clsid, cIVXUnknown::kIID, &object)) {
            state.SkipWithError("class not found");
            break;
        }
        benchmark::DoNotOptimize(object);
        static_cast<cIVXUnknown*>(object)->Release();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CreateWithNew(benchmark::State& state) {
    for (auto _ : state) {
        cIVXUnknown* created = new cBenchObject();
        benchmark::DoNotOptimize(created);
        void* object = nullptr;
        created->QueryInterface(cIVXUnknown::kIID, &object);
        benchmark::DoNotOptimize(object);
        static_cast<cIVXUnknown*>(object)->Release();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_CreateThroughVXCOM);
BENCHMARK(BM_CreateWithNew);

int main(int argc, char** argv) {
    // The program's own classes sit in a director below the module director, as in the real program.
    static cBenchDirector sDirector;
    cVXCOM com;
    KJGetCOMDllDirector()->AddDirector(&sDirector);
    if (!com.RealInit()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
