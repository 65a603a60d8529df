#pragma once

#include <vector>

#include "cmdparser/VXCommandParserCommand.h"

namespace nVXCommandParser {

// New objects (count 0) of the built-in commands, in the order the parser registers them.
std::vector<cICommand*> CreateBuiltInCommands();

} // namespace nVXCommandParser
