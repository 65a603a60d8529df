#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The persistence library's director: it chains the directors of the resource manager, the resource
// types and the image library, makes the library's classes creatable by class id (the in-memory record,
// the serialisable-object factory and the two segment kinds with rollback), and when the framework starts
// it, creates the persistence system and hands it to the framework. The application's director adopts
// it as a child and calls its OnStart.
class cQVPersistCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xA4FBE888;

    cQVPersistCOMDirector();

    uint32_t GetDirectorID() override;
    // Adds a new persistence system to the framework's services and idle list and calls its PreInit;
    // the framework keeps it from then on. True.
    bool OnStart(cIVXCOM* com) override;

    // Interface creators of the two segment kinds: false, with no object left, when the kind does not
    // answer `iid`.
    static bool CreateFolderSegment(uint32_t iid, void** out);
    static bool CreatePackageSegment(uint32_t iid, void** out);
};

// The one director, made on the first call and destroyed at process exit.
cKJCOMDllDirector* GetQVPersistCOMDirector();
