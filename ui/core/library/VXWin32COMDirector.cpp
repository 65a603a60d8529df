#include "ui/core/library/VXWin32COMDirector.h"

#include <new>

#include "ui/core/VXWinMgrW32.h"

cVXWin32COMDirector::cVXWin32COMDirector() {
    AddCls(cVXWinMgrW32::kCLSID, CreateVXWinMgr);
}

uint32_t cVXWin32COMDirector::GetDirectorID() {
    return kDirectorID;
}

cIVXUnknown* cVXWin32COMDirector::CreateVXWinMgr() {
    return static_cast<cIVXWinMgr*>(new (std::nothrow) cVXWinMgrW32());
}

cKJCOMDllDirector* GetVXWin32COMDllDirector() {
    static cVXWin32COMDirector sDirector;
    return &sDirector;
}
