#pragma once

#include <vector>

#include "cmdparser/VXCommandParserCommand.h"

namespace nVXCommandParser {

// New objects (count 0) of the built-in commands outside blocks and macros, each group in registration order.
// "sinclude", "wildInclude".
std::vector<cICommand*> CreateIncludeCommands();
// "ignoreErrors", "list", "eval", "assert".
std::vector<cICommand*> CreateControlCommands();
// "sete", "setb", "seti", "setf", "setc", "setv2", "setv3", "setv4".
std::vector<cICommand*> CreateTypedSetCommands();
cICommand* CreatePurgeCommand();
// "dump", "debug", "showArguments", "debuggerBreak", "version".
std::vector<cICommand*> CreateDiagnosticCommands();
// "log", "alias".
std::vector<cICommand*> CreateLogAndAliasCommands();
// "varExists", "definitionExists", "commandExists", "minVersion", "maxVersion", "match".
std::vector<cIExpressionFunction*> CreateBuiltInFunctions();

} // namespace nVXCommandParser
