#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The XML parser module's director: it registers the parser (cVXExpatXmlParser::kCLSID) and the do-nothing
// handler set (cVXExpatTester::kCLSID). A parent director adopts it as a child.
class cVXExpatCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xCB6B39F6;

    cVXExpatCOMDirector();

    uint32_t GetDirectorID() override;
};

// The module's director: one instance, made on the first call (any thread) and destroyed at program exit.
cVXExpatCOMDirector* GetVXExpatCOMDirector();

// Looks the test service up through the framework and releases it at once. Nothing in the programs registers
// that service, so the call has no effect beyond the look-up.
void RunVXMiscTests();
