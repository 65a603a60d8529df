#pragma once

#include "files/VXExpatXmlParser.h"

struct XML_ParserStruct;

// The expat callbacks of cVXExpatXmlParser: each finds the wrapper through expat's user data and passes
// the event to the wrapper's handler of that kind, when one is set.
struct cVXExpatEvents {
    // Makes the wrapper the parser's user data and installs every callback. With `parameterEntities`
    // expat also parses parameter entities (without reading external ones). False when expat refuses.
    static bool Install(cVXExpatXmlParser* wrapper, XML_ParserStruct* parser, bool parameterEntities);

    // The handlers and the parser of the wrapper that is expat's user data.
    static const auto& Handlers(void* userData) {
        return static_cast<cVXExpatXmlParser*>(userData)->mHandlers;
    }
    static XML_ParserStruct* Parser(void* userData) {
        return static_cast<cVXExpatXmlParser*>(userData)->mParser;
    }
};
