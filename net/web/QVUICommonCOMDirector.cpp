/*
 * Pairs the dialog's class id with its factory function in the constructor, which runs when the
 * static director is first asked for.
 */
#include "net/web/QVUICommonCOMDirector.h"

#include "net/web/QVAssetTeleporterBox.h"

cQVUICommonCOMDirector::cQVUICommonCOMDirector() {
    AddCls(VXCOM_cQVAssetTeleporterBoxCLSID(), VXCOM_CreatecQVAssetTeleporterBox);
}

uint32_t cQVUICommonCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cQVUICommonCOMDirector::OnStart(cIVXCOM*) {
    return true;
}

cKJCOMDllDirector* GetQVUICommonCOMDirector() {
    static cQVUICommonCOMDirector sDirector;
    return &sDirector;
}
