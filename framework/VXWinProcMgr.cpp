#include "framework/VXWinProcMgr.h"

#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"

VXCOM_DEFINE_FACTORY_PAIR(cVXWinProcMgr, cIVXWinProcMgr, cVXWinProcMgr::kCLSID)

cVXWinProcMgr::cVXWinProcMgr() : cKJSystemService(kServiceID, kServicePriority) {}

bool cVXWinProcMgr::QueryInterface(uint32_t iid, void** out) {
    if (!out)
        return false;
    if (iid == cIVXWinProcMgr::kIID) {
        *out = static_cast<cIVXWinProcMgr*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXWinProcMgr::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXWinProcMgr::Release() {
    return cKJSystemService::Release();
}

bool cVXWinProcMgr::Init() {
    return true;
}

bool cVXWinProcMgr::Shutdown() {
    return true;
}

bool cVXWinProcMgr::RegisterWinProc(uint32_t) {
    return true;
}

bool cVXWinProcMgr::UnregisterWinProc(uint32_t) {
    return true;
}

bool cVXWinProcMgr::GetWinProc(uint32_t procedureClsid, uint32_t iid, void** out) {
    cIVXCOM* com = VXCOM();
    return com && com->GetClassObject(procedureClsid, iid, out);
}

bool cVXWinProcMgr::CreateControl(uint32_t windowClsid, cKJAutoRefCount<cIVXUnknown>& control) {
    cIVXFrameWork* framework = KJGetFramework();
    cIVXWinCtrlMgr* controls = nullptr;
    if (!framework || !framework->GetSystemService(cIVXWinCtrlMgr::kServiceID, cIVXWinCtrlMgr::kIID,
                                                   reinterpret_cast<void**>(&controls)))
        return false;
    control = nullptr;
    const bool created = controls->CreateCtrl(windowClsid, cIVXUnknown::kIID, control);
    controls->Release();
    return created && control;
}

bool cVXWinProcMgr::SetWinProc(cIVXUnknown* window, cIVXUnknown* procedure) {
    if (!window || !procedure)
        return false;
    cIVXWinGen* generic = nullptr;
    cIVXWinProc* windowProcedure = nullptr;
    window->QueryInterface(cIVXWinGen::kIID, reinterpret_cast<void**>(&generic));
    procedure->QueryInterface(cIVXWinProc::kIID, reinterpret_cast<void**>(&windowProcedure));
    bool attached = false;
    if (generic && windowProcedure) {
        attached = generic->SetWinProc(windowProcedure);
        if (!attached)
            generic->SetWinProc(nullptr);
    }
    if (generic)
        generic->Release();
    if (windowProcedure)
        windowProcedure->Release();
    return attached;
}

// Attaches the procedure and hands out the asked interface; the control's creation reference goes
// with the holder either way.
bool cVXWinProcMgr::Finish(cIVXUnknown* procedure, cKJAutoRefCount<cIVXUnknown>& control, uint32_t iid,
                           void** out) {
    if (!SetWinProc(control, procedure))
        return false;
    return control->QueryInterface(iid, out);
}

bool cVXWinProcMgr::CreateVXWin(cIVXUnknown* procedure, uint32_t windowClsid, uint32_t iid, void** out) {
    cKJAutoRefCount<cIVXUnknown> control;
    if (!CreateControl(windowClsid, control))
        return false;
    return Finish(procedure, control, iid, out);
}

bool cVXWinProcMgr::CreateVXWin(cIVXUnknown* procedure, uint32_t iid, void** out) {
    return CreateVXWin(procedure, mDefaultWindowClsid, iid, out);
}

bool cVXWinProcMgr::CreateVXWin(uint32_t procedureClsid, uint32_t windowClsid, uint32_t iid, void** out) {
    cKJAutoRefCount<cIVXUnknown> control;
    if (!CreateControl(windowClsid, control))
        return false;
    cIVXUnknown* procedure = nullptr;
    if (!GetWinProc(procedureClsid, cIVXUnknown::kIID, reinterpret_cast<void**>(&procedure)))
        return false;
    const bool result = Finish(procedure, control, iid, out);
    procedure->Release();
    return result;
}

bool cVXWinProcMgr::CreateVXWin(uint32_t procedureClsid, uint32_t iid, void** out) {
    return CreateVXWin(procedureClsid, mDefaultWindowClsid, iid, out);
}
