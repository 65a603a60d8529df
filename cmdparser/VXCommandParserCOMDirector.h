#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXCommandParser {

// The command parser's director: it registers the parser (0xEAAAD987) and the file parser (0x5CF9459A).
class cDllCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x69CFC8F9;

    cDllCOMDirector();
    uint32_t GetDirectorID() override;
};

} // namespace nVXCommandParser

// One instance, made on the first call and destroyed at program exit.
nVXCommandParser::cDllCOMDirector* GetVXCommandParserCOMDllDirector();
