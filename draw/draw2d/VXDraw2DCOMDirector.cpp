/*
 * Registers the library's classes in the constructor and, at start-up, makes three of them as
 * system services for the framework. AddService does the making and balances the references
 * whichever interface was asked for. The font and draw directors are chained twice: AddDirector in
 * the constructor and an explicit OnStart after this library's own services. Nothing is started
 * when the COM object or the framework is missing.
 */
#include "draw/draw2d/VXDraw2DCOMDirector.h"

#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXCanvas.h"
#include "draw/draw2d/VXGraphic4Brushes.h"
#include "draw/draw2d/VXGraphic4Draw2DSystemService.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "draw/fonts/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "system/KJMemoryReport.h"

namespace nVXGraphic4 {

namespace {

// Makes the class through the COM object and hands it to the framework, which refuses a null service and
// keeps its own reference to an accepted one.
void AddService(cIVXCOM* com, cIVXFrameWork* framework, uint32_t clsid, uint32_t iid) {
    void* out = nullptr;
    // A failed creation is not reported: it ends as a null service, which still goes to
    // AddSystemService.
    if (!com->GetClassObject(clsid, iid, &out)) {
        out = nullptr;
    }
    cIVXSystemService* service = nullptr;
    // A void pointer may only be cast back to the interface it was handed out as, so the requested
    // iid picks the cast.
    if (out != nullptr && iid == cIVXSystemService::kIID) {
        service = static_cast<cIVXSystemService*>(out);
    } else if (out != nullptr) {
        // The Draw2D service is asked for by its own interface; the framework takes its service side.
        auto* draw2d = static_cast<cIDraw2DSystemService*>(out);
        void* side = nullptr;
        if (draw2d->QueryInterface(cIVXSystemService::kIID, &side) && side != nullptr) {
            service = static_cast<cIVXSystemService*>(side);
        }
        // QueryInterface gave the service side a reference of its own, so the object outlives this
        // release.
        draw2d->Release();
    }
    framework->AddSystemService(service);
    // Drops the reference from creation or from the query; an accepted service lives on through
    // the framework's.
    if (service != nullptr) {
        service->Release();
    }
}

} // namespace

cDraw2DDLLCOMDirector::cDraw2DDLLCOMDirector() {
    KJSetAutoCheckHeapFrequency(-1);
    AddCls(VXCOM_nVXGraphic4_cVXGraphicSystemCLSID(), VXCOM_nVXGraphic4_CreatecVXGraphicSystem);
    AddCls(VXCOM_nVXGraphic4_cVXCanvasCLSID(), VXCOM_nVXGraphic4_CreatecVXCanvas);
    AddCls(VXCOM_nVXGraphic4_cDraw2DSystemServiceCLSID(), VXCOM_nVXGraphic4_CreatecDraw2DSystemService);
    AddCls(VXCOM_nVXGraphic4_cColorBrushCLSID(), VXCOM_nVXGraphic4_CreatecColorBrush);
    AddCls(VXCOM_nVXGraphic4_cOutlineColorBrushCLSID(), VXCOM_nVXGraphic4_CreatecOutlineColorBrush);
    AddCls(VXCOM_nVXGraphic4_cPatternBrushCLSID(), VXCOM_nVXGraphic4_CreatecPatternBrush);
    AddDirector(GetFontComDirector());
    AddDirector(GetVXDrawCOMDllDirector());
}

uint32_t cDraw2DDLLCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cDraw2DDLLCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFrameWork();
    // Still true, so a start without a framework does not count as a failure.
    if (com == nullptr || framework == nullptr) {
        return true;
    }
    AddService(com, framework, cVXGraphicSystem::kCLSID, cIVXSystemService::kIID);
    AddService(com, framework, cVXCanvas::kCLSID, cIVXSystemService::kIID);
    AddService(com, framework, cDraw2DSystemService::kCLSID, cIDraw2DSystemService::kIID);
    GetFontComDirector()->OnStart(com);
    GetVXDrawCOMDllDirector()->OnStart(com);
    return true;
}

} // namespace nVXGraphic4

cKJCOMDllDirector* GetVXGraphic4Draw2DCOMDllDirector() {
    // The caller gets a pointer to a static object and must not delete it.
    static nVXGraphic4::cDraw2DDLLCOMDirector sDirector;
    return &sDirector;
}
