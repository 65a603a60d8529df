/*
 * Builds the script library's single director and enters the class ids and creation functions of
 * the interpreter and the vocabulary in its constructor.
 */
#include "ui/scripts/VXScriptCOMDirector.h"

#include "ui/scripts/VXScriptTerp.h"
#include "ui/scripts/VXScriptVocab.h"

cVXScriptCOMDirector::cVXScriptCOMDirector() {
    AddCls(cVXScriptTerp::kCLSID, cVXScriptTerp::Create);
    AddCls(cVXScriptVocab::kCLSID, cVXScriptVocab::Create);
}

uint32_t cVXScriptCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cVXScriptCOMDirector* GetVXScriptCOMDirector() {
    static cVXScriptCOMDirector sDirector;
    return &sDirector;
}
