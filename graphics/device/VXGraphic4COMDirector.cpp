/*
 * Wires the graphics module into the framework. The constructor lists the creatable classes, one
 * class id with one creation function apiece. Starting the module then asks the factory for the
 * canvas and the graphic system by their ids and hands each to the framework as a system service.
 * The ids must be listed before the start, which building the director in the accessor ensures.
 */
#include "graphics/device/VXGraphic4COMDirector.h"

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DisplayMonitorW32.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "system/KJStd.h"

namespace nVXGraphic4 {
namespace {

// The canvas, then the graphic system: the canvas must be running when the graphic system starts.
constexpr uint32_t kServiceClasses[] = {cCanvasW32::kCLSID, cGraphicSystemDX::kCLSID};

} // namespace

// Passes on pairs and makes no objects. The id and the creation function on a line must belong to
// the same class, since a client that asks for the id gets whatever that function makes.
cDllCOMDirector::cDllCOMDirector() {
    AddCls(VXCOM_nVXGraphic4_cCanvasW32CLSID(), VXCOM_nVXGraphic4_CreatecCanvasW32);
    AddCls(VXCOM_nVXGraphic4_cGraphicSystemDXCLSID(), VXCOM_nVXGraphic4_CreatecGraphicSystemDX);
    AddCls(VXCOM_nVXGraphic4_cDisplayMonitorW32CLSID(), VXCOM_nVXGraphic4_CreatecDisplayMonitorW32);
    AddCls(VXCOM_nVXGraphic4_cPixelFormatIteratorCLSID(), VXCOM_nVXGraphic4_CreatecPixelFormatIterator);
    AddCls(VXCOM_nVXGraphic4_cImageSurfaceDXCLSID(), VXCOM_nVXGraphic4_CreatecImageSurfaceDX);
    AddCls(VXCOM_nVXGraphic4_cDepthStencilSurfaceDXCLSID(), VXCOM_nVXGraphic4_CreatecDepthStencilSurfaceDX);
    AddCls(VXCOM_nVXGraphic4_cRenderTargetDXCLSID(), VXCOM_nVXGraphic4_CreatecRenderTargetDX);
    AddCls(VXCOM_nVXGraphic4_cLockableRenderTargetDXCLSID(), VXCOM_nVXGraphic4_CreatecLockableRenderTargetDX);
    AddCls(VXCOM_nVXGraphic4_cTextureDXCLSID(), VXCOM_nVXGraphic4_CreatecTextureDX);
    AddCls(VXCOM_nVXGraphic4_cCubeTextureDXCLSID(), VXCOM_nVXGraphic4_CreatecCubeTextureDX);
    AddCls(VXCOM_nVXGraphic4_cStaticVertexComponentArrayDXCLSID(),
           VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX);
    AddCls(VXCOM_nVXGraphic4_cDynamicVertexComponentArrayDXCLSID(),
           VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX);
    AddCls(VXCOM_nVXGraphic4_cStaticVertexIndexArrayDXCLSID(), VXCOM_nVXGraphic4_CreatecStaticVertexIndexArrayDX);
    AddCls(VXCOM_nVXGraphic4_cDynamicVertexIndexArrayDXCLSID(), VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX);
}

uint32_t cDllCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cDllCOMDirector::OnStart(cIVXCOM* com) {
    cKJCOMDllDirector::OnStart(com);
    // The global factory is preferred; the argument serves when VXCOM() gives null.
    cIVXCOM* factory = VXCOM() != nullptr ? VXCOM() : com;
    cIVXFrameWork* framework = KJGetFramework();
    for (uint32_t clsid : kServiceClasses) {
        cKJAutoRefCount<cIVXSystemService> service;
        // The null tests come first, so neither pointer is used when missing, and a call that
        // succeeds but leaves the service empty counts as a failure too.
        if (factory == nullptr || framework == nullptr ||
            !factory->GetClassObject(clsid, cIVXSystemService::kIID, service.AsPPVoidParam()) || !service) {
            cKJStd(cKJStd::kLogMessageType, "VXGraphic4COMDirector", __LINE__)
                .LogSprintf("Graphics", 1, "The service of class 0x%08X could not be made.", clsid);
            // A canvas that fails does not keep the graphic system from being tried.
            continue;
        }
        framework->AddSystemService(service);
    }
    return true;
}

} // namespace nVXGraphic4

// Callers borrow a pointer to a static object and must not delete it.
cKJCOMDllDirector* GetVXGraphic4COMDllDirector() {
    static nVXGraphic4::cDllCOMDirector sDirector;
    return &sDirector;
}
