#pragma once

#include <vector>

#include "cmdparser/VXCommandParserCommand.h"

namespace nVXCommandParser {

// New objects (count 0) of the built-in block, conditional and macro commands.
cICommand* CreateEndCommand();
cICommand* CreateNamespaceCommand();
cIExpressionFunction* CreateDefinitionExistsFunction();
// "if", "elseif", "else", "endif", "define", "enddef", "undefine", "create", "arrayCreate", in that order.
std::vector<cICommand*> CreateConditionalAndMacroCommands();

} // namespace nVXCommandParser
