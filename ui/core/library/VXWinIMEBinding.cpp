/*
 * Reads the IME switch first and, unless it turns the services off, makes each one through the
 * class registry and adds it to the framework, counting only those that were both made and
 * accepted.
 */
#include "ui/core/library/VXWinIMEBinding.h"

#include <cctype>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "system/KJCmdLine.h"
#include "text/KJString.h"
#include "ui/core/library/VXWinIMEProxy.h"
#include "ui/core/library/VXWinIMEServerW32.h"

bool VXWinIMEServicesWanted(const cKJCmdLine* commandLine) {
    cKJString value;
    if (commandLine == nullptr || !commandLine->IsSwitchPresent("IME", value, cIVXCmdLine::kStripQuotes)) {
        return true;
    }
    // A std::string must not be built from a null pointer, so a switch without data becomes an
    // empty value, which leaves the services on.
    std::string lowered(value.Data() != nullptr ? value.Data() : "");
    for (char& c : lowered) {
        // The cast to unsigned char matters: std::tolower is undefined for negative values other
        // than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered != "off" && lowered != "disabled";
}

uint32_t VXWinAddIMEServices(cIVXCOM* com, cIVXFrameWork* framework, const cKJCmdLine* commandLine) {
    if (com == nullptr || framework == nullptr || !VXWinIMEServicesWanted(commandLine)) {
        return 0;
    }
    uint32_t added = 0;
    for (const uint32_t clsid : {cVXWinIMEServerW32::kCLSID, cVXWinIMEProxy::kCLSID}) {
        cKJAutoRefCount<cIVXSystemService> service;
        if (com->GetClassObject(clsid, cIVXSystemService::kIID, service.AsPPVoidParam()) &&
            service != nullptr && framework->AddSystemService(service)) {
            ++added;
        }
    }
    return added;
}
