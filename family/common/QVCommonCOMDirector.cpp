/*
 * Registers the library's classes by id and creator function when the director is constructed,
 * then creates the services and hands them to the framework in OnStart. Creation goes through the
 * COM object instead of calling the creators directly, so a service class registered by another
 * director is found as well. Directors that supply such classes must therefore be registered
 * before this one starts.
 */
#include "family/common/QVCommonCOMDirector.h"

#include "family/common/QVArchiveReader.h"
#include "family/common/QVArchiveWriter.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVDataImporterExporter.h"
#include "family/common/QVPatternCatalog.h"
#include "family/common/QVSaveGameInfo.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinProcMgr.h"

namespace {

// The common system, the cheat system, the pattern catalog and the content registry, in start order.
constexpr uint32_t kServiceClasses[] = {0x4AF76D96, 0x2A490DDA, 0x4C8CC5B8, 0xCDB467B8};

} // namespace

cQVCommonCOMDirector::cQVCommonCOMDirector() {
    AddCls(VXCOM_cVXWinProcMgrCLSID(), VXCOM_CreatecVXWinProcMgr);
    AddCls(VXCOM_cQVArchiveWriterCLSID(), VXCOM_CreatecQVArchiveWriter);
    AddCls(VXCOM_cQVArchiveReaderCLSID(), VXCOM_CreatecQVArchiveReader);
    AddCls(VXCOM_cQVContentRegistryCLSID(), VXCOM_CreatecQVContentRegistry);
    AddCls(VXCOM_cQVSaveGameInfoCLSID(), VXCOM_CreatecQVSaveGameInfo);
    AddCls(VXCOM_cQVDataImporterExporterCLSID(), VXCOM_CreatecQVDataImporterExporter);
    AddCls(VXCOM_cQVPatternCatalogCLSID(), VXCOM_CreatecQVPatternCatalog);
}

uint32_t cQVCommonCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cQVCommonCOMDirector::OnStart(cIVXCOM* com) {
    cKJCOMDllDirector::OnStart(com);
    // The global object stands in when the caller passes null. If that or the framework is null
    // too, the loop adds nothing.
    cIVXCOM* factory = com != nullptr ? com : VXCOM();
    cIVXFrameWork* framework = KJGetFramework();
    for (uint32_t clsid : kServiceClasses) {
        // The reference is local to one pass and released at its end, so a service lives on only
        // through the references others hold.
        cKJAutoRefCount<cIVXSystemService> service;
        if (factory != nullptr && framework != nullptr &&
            factory->GetClassObject(clsid, cIVXSystemService::kIID, service.AsPPVoidParam())) {
            framework->AddSystemService(service);
        }
    }
    return true;
}

cKJCOMDllDirector* GetQVCommonCOMDirector() {
    // Construction on first use means the class table is filled before any caller sees the
    // director, whatever the order of static initialization.
    static cQVCommonCOMDirector sDirector;
    return &sDirector;
}
