/*
 * Builds the table through which the camera library's classes are created by id. The constructor
 * pairs each class id with its creating function, and GetQVCameraCOMDirector hands out the one
 * shared instance. Because registration happens in the constructor, the classes become known with
 * the first call of that function.
 */
#include "family/cameras/QVCameraCOMDirector.h"

#include "family/cameras/QVCameraAnimatedController.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraMayaController.h"
#include "family/cameras/QVCameraMouseController.h"
#include "family/cameras/QVCameraParserState.h"
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"
#include "family/cameras/QVCommonPoolWater.h"
#include "family/cameras/QVCustomStatisticsTraversal.h"
#include "family/cameras/QVEffectsExtension.h"
#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/cameras/QVTextureRecipeImageData.h"
#include "resdb/VXPersistBinaryReader.h"

cQVCameraCOMDirector::cQVCameraCOMDirector() {
    // Both arguments must belong to the same class; a mismatched pair would answer one id with an
    // object of another class. Nothing is created here, only the function is recorded.
    AddCls(VXCOM_cQVCameraControllerManagerCLSID(), VXCOM_CreatecQVCameraControllerManager);
    AddCls(VXCOM_cQVCameraParserStateCLSID(), VXCOM_CreatecQVCameraParserState);
    AddCls(VXCOM_cQVCameraSmoothKivos1ControllerCLSID(), VXCOM_CreatecQVCameraSmoothKivos1Controller);
    AddCls(VXCOM_cQVCameraMouseControllerCLSID(), VXCOM_CreatecQVCameraMouseController);
    AddCls(VXCOM_cQVCameraMayaControllerCLSID(), VXCOM_CreatecQVCameraMayaController);
    AddCls(VXCOM_cQVCameraAnimatedControllerCLSID(), VXCOM_CreatecQVCameraAnimatedController);
    AddCls(VXCOM_cQVCommonPoolWaterCLSID(), VXCOM_CreatecQVCommonPoolWater);
    AddCls(VXCOM_nQVCommon_cCustomStatisticsTraversalCLSID(),
           VXCOM_nQVCommon_CreatecCustomStatisticsTraversal);
    AddCls(VXCOM_cQVEffectsExtensionCLSID(), VXCOM_CreatecQVEffectsExtension);
    AddCls(VXCOM_cQVRenderTargetTextureManagerCLSID(), VXCOM_CreatecQVRenderTargetTextureManager);
    AddCls(VXCOM_cQVTextureRecipeImageDataCLSID(), VXCOM_CreatecQVTextureRecipeImageData);
    // The recipe is a persisted scene-graph resource: records may name its class.
    cVXPersistBinaryReader::RegisterPersistableClass(VXCOM_cQVTextureRecipeImageDataCLSID());
}

uint32_t cQVCameraCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJCOMDllDirector* GetQVCameraCOMDirector() {
    // The language makes this initialisation happen once even when several threads call first. The
    // pointer is borrowed and must not be deleted.
    static cQVCameraCOMDirector sDirector;
    return &sDirector;
}
