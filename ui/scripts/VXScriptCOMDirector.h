#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The script library's director: it registers the interpreter (cVXScriptTerp::kCLSID) and the
// vocabulary (cVXScriptVocab::kCLSID). Its OnStart does nothing. A parent director adopts it as a child.
class cVXScriptCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xFA2E78C2;

    cVXScriptCOMDirector();

    uint32_t GetDirectorID() override;
};

// The library's director: one instance, made on the first call and destroyed at program exit.
cVXScriptCOMDirector* GetVXScriptCOMDirector();
