#pragma once

#include "cmdparser/VXCommandParserIBaseParser.h"
#include "family/config/QVCheatSystem.h"

namespace nVXGraphic4 {
class cIDevice;
}

// The command sets the cheat system starts with. Commands report errors by throwing the parser's error.

// "run" (a script file through the registering parser), "help" (visible commands with their help texts,
// logged), "gameVersion", then the placeholders "assertResponse", "argSpecTest" and "PLTextCvt".
void RegisterCommonCommands(nVXCommandParser::cIBaseParser* parser);
// The fifteen performance and metrics placeholders, from "metricsReset" to "perfScopeVTuneEnable".
void RegisterPerfCommands(nVXCommandParser::cIBaseParser* parser);
// The scene-graph command set, which has no commands.
void RegisterCommonSceneGraphCommands(nVXCommandParser::cIBaseParser* parser);
// "vsync" (configuration flag 1 of the current device) and the capability functions over the current
// device.
void RegisterCommonGraphic4Commands(nVXCommandParser::cIBaseParser* parser);
// "queryIntegerGraphicsDeviceCap" and "queryBooleanGraphicsDeviceCap" over `device`, or over the current
// device when it is null. With no device to ask they raise "no graphics device".
void RegisterCommonGraphic4CapCommands(nVXCommandParser::cIBaseParser* parser, nVXGraphic4::cIDevice* device);
// The eleven log commands of the global log configuration, writing log files into the log folder.
void RegisterLogCommands(nVXCommandParser::cIBaseParser* parser);
// A new "autoPatch" command (count 0) that sets the global property "checkForPatch" from -on or -off.
cIQVCheatSystem::cCheatCommand* QVCreateCheckForPatchCheat();
