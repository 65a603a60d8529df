#pragma once

#include "cmdparser/VXCommandParserIBaseParser.h"
#include "text/VXPropertySet.h"

// Commands that store values in a property set from scripts ("boolProp", "intProp", "uintProp",
// "sintProp", "floatProp", "stringProp" with a key and a value; "listProps", "listPropNames") and the
// expression functions that read them back ("boolProp", "intProp", "uintProp", "sintProp", "floatProp",
// "propExists"). Values go through the set's SetValue, so the watchers of a key are told; a key that holds
// a value of another type keeps it, silently. The listing commands write "key = value" and "key" lines to
// the parser's output stream.

// Registers the family over the global property set (nothing when there is none).
void QVRegisterPropertyCommands(nVXCommandParser::cIBaseParser* parser);
// Registers the family over `properties`, which must outlive the parser's commands; nothing when either is
// null.
void QVRegisterPropertyCommands(nVXCommandParser::cIBaseParser* parser, cIVXPropertySetString* properties);
