#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nPendra {

// Morphery's COM director: it chains the directors of every library the program uses, registers the
// application's own classes, and on OnStart creates the application-level services. There is one per
// process (Get).
class cJQAppFWCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x4C3F67B3;

    // The classes the director itself creates and adds as services when it starts.
    static constexpr uint32_t kLanguageManagerCLSID = 0xA3024279;
    static constexpr uint32_t kMessageServerCLSID = 0x04063236;
    static constexpr uint32_t kDragAndDropManagerCLSID = 0xAC0874D8;
    static constexpr uint32_t kProjectSystemCLSID = 0xECA398A7;
    static constexpr uint32_t kSceneFactoryServiceCLSID = 0xCCBF23AD;

    ~cJQAppFWCOMDirector() override = default;

    // The process-wide director, made on the first call and destroyed at process exit.
    static cJQAppFWCOMDirector* Get();

    uint32_t GetDirectorID() override;
    // Starts the message director, adds the language manager and the first-generation message server,
    // starts the library directors that make services, then adds the drag-and-drop manager, the project
    // system and the scene factory. A class that cannot be made is skipped (the framework refuses the empty
    // service). True.
    bool OnStart(cIVXCOM* com) override;

private:
    cJQAppFWCOMDirector();
};

} // namespace nPendra
