#pragma once

#include <cstdint>
#include <span>

#include "framework/KJCOMDllDirector.h"

// The character-creation module's director: registers the classes of the face, skin, outfit and bin
// folders (and the game family's material catalog) in the order of its class table, and at start adds the
// face system, the bin catalog and the skin catalog as system services. The application's director adopts
// it and calls OnStart after the persistence and scene-graph directors.
class cQVMKRCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xABE2FC1D;

    struct tClassRow {
        uint32_t (*clsid)();
        CreateObjectFunction create;
    };

    cQVMKRCOMDirector();
    ~cQVMKRCOMDirector() override = default;

    uint32_t GetDirectorID() override;
    // Creates each of the three services by class id and adds it to the framework; a class that cannot be
    // created, or a service the framework refuses, is skipped. Always true.
    bool OnStart(cIVXCOM* com) override;

    // The class table, in registration order.
    static std::span<const tClassRow> Classes();
};

// The process-wide director, made on the first call and destroyed at process exit.
cKJCOMDllDirector* GetQVMKRCOMDirector();
