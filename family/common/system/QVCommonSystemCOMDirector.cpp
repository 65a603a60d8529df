/*
 * Registers the common system's class with its own COM director and hangs that director, with the
 * camera, configuration and common ones, under a root the caller supplies.
 */
#include "family/common/system/QVCommonSystemCOMDirector.h"

#include "family/cameras/QVCameraCOMDirector.h"
#include "family/common/QVCommonCOMDirector.h"
#include "family/common/system/QVCommonSystem.h"
#include "family/config/QVConfigCOMDirector.h"

cQVCommonSystemCOMDirector::cQVCommonSystemCOMDirector() {
    AddCls(VXCOM_cQVCommonSystemCLSID(), VXCOM_CreatecQVCommonSystem);
}

uint32_t cQVCommonSystemCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJCOMDllDirector* GetQVCommonSystemCOMDirector() {
    static cQVCommonSystemCOMDirector sDirector;
    return &sDirector;
}

namespace nQVCommonSystem {

void AddCommonDirectors(cKJCOMDllDirector* root) {
    // With a null root none of the getters below runs, so this call creates no director.
    if (root == nullptr) {
        return;
    }
    root->AddDirector(GetQVCommonSystemCOMDirector());
    root->AddDirector(GetQVCameraCOMDirector());
    root->AddDirector(GetQVConfigCOMDirector());
    root->AddDirector(GetQVCommonCOMDirector());
}

} // namespace nQVCommonSystem
