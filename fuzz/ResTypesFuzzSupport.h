#pragma once

// Shared set-up of the resource-types fuzz targets: a framework with a graphic system whose cursor
// support can be switched, and the resource-types classes in the registry.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "restypes/VXResourceCOMDirectorW32.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXFakeGraphicSystem.h"

namespace restypesfuzz {

struct Environment {
    vx::testing::FakeFrameWork framework;
    vx::testing::FakeGraphicSystem::Install graphics{framework};

    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXResourceCOMDirectorW32());
        framework.COM().RealInit();
    }
};

// Made once and kept for the whole run.
inline Environment& Shared() {
    static Environment* const sEnvironment = new Environment();
    return *sEnvironment;
}

inline cKJAutoRefCount<cVXMemoryRecord> Record(const uint8_t* data, size_t size) {
    return cKJAutoRefCount<cVXMemoryRecord>(new cVXMemoryRecord(std::vector<uint8_t>(data, data + size)));
}

// The colour types a loader is asked for, picked by one input byte.
inline cVXBufferColorType ColorTypeOf(uint8_t selector) {
    static const cVXBufferColorType kTypes[] = {
        {cVXBufferColorType::kColorTypeARGB8888, 32}, {cVXBufferColorType::kColorTypeRGB565, 16},
        {cVXBufferColorType::kColorTypeARGB4444, 16}, {cVXBufferColorType::kColorTypeAny, 0},
        {cVXBufferColorType::kColorTypeA8, 8},        {cVXBufferColorType::kColorTypeARGB1555, 16},
    };
    return kTypes[selector % (sizeof(kTypes) / sizeof(kTypes[0]))];
}

} // namespace restypesfuzz
