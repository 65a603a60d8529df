/*
 * Maps two class ids to their factories on construction and shares one director, built on first
 * use; the factories return objects with no reference yet, so whoever asks must take the first
 * one.
 */
#include "ui/core/library/VXWin32COMDirector.h"

#include <new>

#include "ui/core/VXWinMgrW32.h"
#include "ui/core/library/VXWinIMEServerW32.h"

cVXWin32COMDirector::cVXWin32COMDirector() {
    AddCls(cVXWinMgrW32::kCLSID, CreateVXWinMgr);
    AddCls(cVXWinIMEServerW32::kCLSID, CreateVXWinIMEServer);
}

uint32_t cVXWin32COMDirector::GetDirectorID() {
    return kDirectorID;
}

cIVXUnknown* cVXWin32COMDirector::CreateVXWinMgr() {
    return static_cast<cIVXWinMgr*>(new (std::nothrow) cVXWinMgrW32());
}

cIVXUnknown* cVXWin32COMDirector::CreateVXWinIMEServer() {
    return cVXWinIMEServerW32::CreateNewObject();
}

cKJCOMDllDirector* GetVXWin32COMDllDirector() {
    static cVXWin32COMDirector sDirector;
    return &sDirector;
}
