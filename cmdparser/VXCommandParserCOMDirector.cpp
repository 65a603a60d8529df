/*
 * Ties the class ids of the two parsers to the functions that create them, in the director's
 * constructor, so both are registered before a caller first receives the director.
 */
#include "cmdparser/VXCommandParserCOMDirector.h"

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserFileParser.h"

namespace nVXCommandParser {

cDllCOMDirector::cDllCOMDirector() {
    AddCls(VXCOM_nVXCommandParser_cBaseParserCLSID(), VXCOM_nVXCommandParser_CreatecBaseParser);
    AddCls(VXCOM_nVXCommandParser_cFileParserCLSID(), VXCOM_nVXCommandParser_CreatecFileParser);
}

uint32_t cDllCOMDirector::GetDirectorID() {
    return kDirectorID;
}

} // namespace nVXCommandParser

nVXCommandParser::cDllCOMDirector* GetVXCommandParserCOMDllDirector() {
    static nVXCommandParser::cDllCOMDirector sDirector;
    // The static keeps ownership, so callers must not delete it.
    return &sDirector;
}
