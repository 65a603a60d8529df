#include "family/config/QVConfigCOMDirector.h"

#include "family/config/QVCheatSystem.h"

cQVConfigCOMDirector::cQVConfigCOMDirector() {
    AddCls(VXCOM_cQVCheatSystemCLSID(), VXCOM_CreatecQVCheatSystem);
}

uint32_t cQVConfigCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJCOMDllDirector* GetQVConfigCOMDirector() {
    static cQVConfigCOMDirector sDirector;
    return &sDirector;
}
