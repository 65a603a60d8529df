#include "family/cameras/QVCameraCOMDirector.h"

#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraParserState.h"

cQVCameraCOMDirector::cQVCameraCOMDirector() {
    AddCls(VXCOM_cQVCameraControllerManagerCLSID(), VXCOM_CreatecQVCameraControllerManager);
    AddCls(VXCOM_cQVCameraParserStateCLSID(), VXCOM_CreatecQVCameraParserState);
}

uint32_t cQVCameraCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJCOMDllDirector* GetQVCameraCOMDirector() {
    static cQVCameraCOMDirector sDirector;
    return &sDirector;
}
