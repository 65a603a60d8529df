#pragma once

#include <cstdint>

#include "framework/KJSystemService.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOMFactory.h"

// Makes a window control together with its window procedure in one call, by class ids. The control
// holds the procedure (through the generic window's SetWinProc), the caller holds the control through
// the interface it asked for, and the manager keeps nothing.
class cIVXWinProcMgr : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x47AA34DA;

    // Accept any id, change nothing and return true.
    virtual bool RegisterWinProc(uint32_t procedureId) = 0;
    virtual bool UnregisterWinProc(uint32_t procedureId) = 0;
    // A new procedure object of the class through VXCOM(), interface `iid` with one reference.
    virtual bool GetWinProc(uint32_t procedureClsid, uint32_t iid, void** out) = 0;
    // A control of the window class (the generic window when not given) with `procedure` attached, as
    // interface `iid` with one reference in `*out`. False, with nothing lasting made, without the control
    // factory, for an unknown class, a control that is no generic window, a procedure that is none, or
    // when the window refuses the procedure.
    virtual bool CreateVXWin(cIVXUnknown* procedure, uint32_t windowClsid, uint32_t iid, void** out) = 0;
    virtual bool CreateVXWin(cIVXUnknown* procedure, uint32_t iid, void** out) = 0;
    // The same with a procedure made from its class id.
    virtual bool CreateVXWin(uint32_t procedureClsid, uint32_t windowClsid, uint32_t iid, void** out) = 0;
    virtual bool CreateVXWin(uint32_t procedureClsid, uint32_t iid, void** out) = 0;

protected:
    ~cIVXWinProcMgr() = default;
};

class cVXWinProcMgr : public cKJSystemService, public cIVXWinProcMgr {
public:
    static constexpr uint32_t kCLSID = 0x77AA34E6;
    static constexpr uint32_t kServiceID = 0x17AA3541;
    static constexpr int32_t kServicePriority = 999999;

    cVXWinProcMgr();

    // A null out pointer gives false; cIVXWinProcMgr::kIID the manager; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool Init() override;
    bool Shutdown() override;

    bool RegisterWinProc(uint32_t procedureId) override;
    bool UnregisterWinProc(uint32_t procedureId) override;
    bool GetWinProc(uint32_t procedureClsid, uint32_t iid, void** out) override;
    bool CreateVXWin(cIVXUnknown* procedure, uint32_t windowClsid, uint32_t iid, void** out) override;
    bool CreateVXWin(cIVXUnknown* procedure, uint32_t iid, void** out) override;
    bool CreateVXWin(uint32_t procedureClsid, uint32_t windowClsid, uint32_t iid, void** out) override;
    bool CreateVXWin(uint32_t procedureClsid, uint32_t iid, void** out) override;

private:
    bool CreateControl(uint32_t windowClsid, cKJAutoRefCount<cIVXUnknown>& control);
    bool SetWinProc(cIVXUnknown* window, cIVXUnknown* procedure);
    bool Finish(cIVXUnknown* procedure, cKJAutoRefCount<cIVXUnknown>& control, uint32_t iid, void** out);

    uint32_t mDefaultWindowClsid = cIVXWinCtrlMgr::kGenericWindowCLSID;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXWinProcMgr);
