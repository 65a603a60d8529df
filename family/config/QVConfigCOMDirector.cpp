/*
 * Pairs the class id of each configuration class with the function that creates it. The pairs are
 * added in the constructor, which runs when GetQVConfigCOMDirector is first called; callers share
 * that one static object and must not delete it.
 */
#include "family/config/QVConfigCOMDirector.h"

#include "family/config/QVCheatSystem.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "family/config/QVConfigurationManager.h"
#include "family/config/QVWinCheatConsole.h"

cQVConfigCOMDirector::cQVConfigCOMDirector() {
    AddCls(VXCOM_cQVWinCheatConsoleCLSID(), VXCOM_CreatecQVWinCheatConsole);
    AddCls(VXCOM_cQVCheatSystemCLSID(), VXCOM_CreatecQVCheatSystem);
    AddCls(VXCOM_cQVConfigurationManagerCLSID(), VXCOM_CreatecQVConfigurationManager);
    AddCls(VXCOM_cQVConfigurationChangeManagerCLSID(), VXCOM_CreatecQVConfigurationChangeManager);
}

uint32_t cQVConfigCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJCOMDllDirector* GetQVConfigCOMDirector() {
    static cQVConfigCOMDirector sDirector;
    return &sDirector;
}
