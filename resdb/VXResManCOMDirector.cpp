/*
 * Fills a table of class ids and creation functions for the resource database, and brings up the
 * resource manager at framework start. The constructor does the first part through AddCls, using
 * the small functions below or ones declared with the classes themselves. OnStart does the second:
 * it asks the component registry for the manager by class id instead of constructing it, then
 * hands it to the framework. The registry must therefore be able to resolve that id by the time
 * OnStart runs, or no manager is started.
 */
#include "resdb/VXResManCOMDirector.h"

#include <new>

#include "files/KJFastCompression3.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/KJStringResourceFactory.h"
#include "resdb/KJWinKeyAcceleratorRes.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXDBSerialRecordAsIVXFile.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryResource.h"
#include "resdb/VXPersistBinaryResourceFactory.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/VXPersistDBSegmentMultiPackedFiles.h"
#include "resdb/VXPersistDirectoryWatcher.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXPersistSurveyorWriter.h"
#include "resdb/WBTokenResourceFactory.h"

namespace {

// Each makes one object without a reference, or none when memory runs out.
cIVXUnknown* CreateVXDBSegmentMultiPackedFiles() {
    // The cast settles through which interface base the cIVXUnknown pointer is reached; a null
    // from the nothrow new stays null through it.
    return static_cast<cIVXPersistDBSegment*>(new (std::nothrow) cVXPersistDBSegmentMultiPackedFiles());
}
cIVXUnknown* CreateVXDBSegmentPackedFile() {
    return static_cast<cIVXPersistDBSegment*>(new (std::nothrow) cVXDBSegmentPackedFile());
}
cIVXUnknown* CreateVXStringResourceFactory() {
    return static_cast<cIVXPersistResourceFactory*>(new (std::nothrow) cKJStringResourceFactory());
}
cIVXUnknown* CreatecWBTokenResourceFactory() {
    return static_cast<cIVXPersistResourceFactory*>(new (std::nothrow) cWBTokenResourceFactory());
}
cIVXUnknown* CreatecVXWinKeyAcceleratorResFactory() {
    return static_cast<cIVXPersistResourceFactory*>(new (std::nothrow) cVXWinKeyAcceleratorResFactory());
}
cIVXUnknown* CreatecKJFastCompression3() {
    return static_cast<cIVXCompressor*>(new (std::nothrow) cKJFastCompression3());
}
cIVXUnknown* CreateBinaryResourceFactory() {
    return static_cast<cIVXPersistResourceFactory*>(new (std::nothrow) cVXPersistBinaryResourceFactory());
}

} // namespace

cVXResManCOMDirector::cVXResManCOMDirector() {
    // Each class id is paired with the function that makes that class, so a new class needs its
    // own line here to be creatable by id through this director.
    AddCls(cVXDBSerialRecordAsIVXFile::kCLSID, VXCOM_CreatecVXDBSerialRecordAsIVXFile);
    AddCls(cVXPersistDBSegmentMultiPackedFiles::kCLSID, CreateVXDBSegmentMultiPackedFiles);
    AddCls(cVXDBSegmentPackedFile::kCLSID, CreateVXDBSegmentPackedFile);
    AddCls(cVXDBSegmentDirectoryFiles::kCLSID, VXCOM_CreatecVXDBSegmentDirectoryFiles);
    AddCls(cKJStringResourceFactory::kCLSID, CreateVXStringResourceFactory);
    AddCls(cVXPersistResourceManager::kCLSID, VXCOM_CreatecVXPersistResourceManager);
    AddCls(cWBTokenResourceFactory::kCLSID, CreatecWBTokenResourceFactory);
    AddCls(cVXWinKeyAcceleratorResFactory::kCLSID, CreatecVXWinKeyAcceleratorResFactory);
    AddCls(cVXPersistSurveyorWriter::kCLSID, CreateSurveyorWriter);
    AddCls(cVXPersistBinaryReader::kCLSID, CreateBinaryReader);
    AddCls(cVXPersistBinaryWriter::kCLSID, CreateBinaryWriter);
    AddCls(cKJFastCompression3::kCLSID, CreatecKJFastCompression3);
    AddCls(cVXPersistBinaryResourceFactory::kCLSID, CreateBinaryResourceFactory);
    // These two ids come from functions instead of a kCLSID constant, so the class definitions are
    // not needed here.
    AddCls(VXCOM_cVXPersistDirectoryWatcherCLSID(), VXCOM_CreatecVXPersistDirectoryWatcher);
    AddCls(VXCOM_cVXPersistBinaryResourceCLSID(), VXCOM_CreatecVXPersistBinaryResource);
}

uint32_t cVXResManCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cVXResManCOMDirector::OnStart(cIVXCOM* com) {
    // Without a registry from the caller the global one is used; that may be null too, hence the
    // check below.
    cIVXCOM* registry = com != nullptr ? com : VXCOM();
    cIVXSystemService* manager = nullptr;
    if (registry != nullptr &&
        registry->GetClassObject(cVXPersistResourceManager::kCLSID, cIVXSystemService::kIID,
                            reinterpret_cast<void**>(&manager))) {
        // With no framework the manager is not registered anywhere, and the Release below still
        // gives it up.
        if (cIVXFrameWork* framework = KJGetFramework()) {
            framework->AddSystemService(manager);
            framework->AddToOnIdle(manager);
        }
        // Gives back the reference obtained from GetClassObject; from here on the manager lives
        // only by references held elsewhere.
        manager->Release();
    }
    return true;
}

cVXResManCOMDirector* GetVXResManCOMDirector() {
    // Concurrent first calls wait here until one of them has finished the constructor.
    static cVXResManCOMDirector sDirector;
    return &sDirector;
}
