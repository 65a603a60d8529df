#include "family/cameras/QVCameraCOMDirector.h"

#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraParserState.h"
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"
#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/cameras/QVTextureRecipeImageData.h"
#include "resdb/VXPersistBinaryReader.h"

cQVCameraCOMDirector::cQVCameraCOMDirector() {
    AddCls(VXCOM_cQVCameraControllerManagerCLSID(), VXCOM_CreatecQVCameraControllerManager);
    AddCls(VXCOM_cQVCameraParserStateCLSID(), VXCOM_CreatecQVCameraParserState);
    AddCls(VXCOM_cQVCameraSmoothKivos1ControllerCLSID(), VXCOM_CreatecQVCameraSmoothKivos1Controller);
    AddCls(VXCOM_cQVRenderTargetTextureManagerCLSID(), VXCOM_CreatecQVRenderTargetTextureManager);
    AddCls(VXCOM_cQVTextureRecipeImageDataCLSID(), VXCOM_CreatecQVTextureRecipeImageData);
    // The recipe is a persisted scene-graph resource: records may name its class.
    cVXPersistBinaryReader::RegisterPersistableClass(VXCOM_cQVTextureRecipeImageDataCLSID());
}

uint32_t cQVCameraCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJCOMDllDirector* GetQVCameraCOMDirector() {
    static cQVCameraCOMDirector sDirector;
    return &sDirector;
}
