/*
 * Ties the persistence classes to their class ids and brings up the persistence system. The
 * constructor joins the other directors and hands over one creating function per class id.
 * Segments take a detour through a template here, because their interface is reached through a
 * base pointer. OnStart then builds the system, registers it with the framework and initialises
 * it.
 */
#include "family/persist/QVPersistCOMDirector.h"

#include <new>

#include "family/persist/QVCatalogResource.h"
#include "family/persist/QVObjectFileRef.h"
#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/QVPersistDBSegments.h"
#include "family/persist/QVPersistResKeyList.h"
#include "family/persist/QVPersistSpeculativeLoader.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/QVResourceFactoryForIVXSerializable.h"
#include "family/persist/QVStringSet.h"
#include "framework/VXFrameWork.h"
#include "imagelib/VXPixovCOMDirector.h"
#include "resdb/VXResManCOMDirector.h"
#include "restypes/VXResourceCOMDirectorW32.h"

namespace {

// Makes the segment, holds it while it is asked for the interface, and lets the answer keep it.
template <typename tSegment> bool CreateSegment(uint32_t iid, void** out) {
    tSegment* segment = new (std::nothrow) tSegment();
    if (segment == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* base = segment->AsIVXPersistDBSegment();
    // This reference spans the query, which may itself add and drop references. After the Release
    // below, a successful answer is held by the caller's reference alone, and a refused interface
    // leaves the segment with no holder from here.
    base->AddRef();
    const bool answered = base->QueryInterface(iid, out);
    base->Release();
    return answered;
}

} // namespace

cQVPersistCOMDirector::cQVPersistCOMDirector() {
    AddDirector(GetVXResManCOMDirector());
    AddDirector(GetVXResourceCOMDirectorW32());
    // The image library's director can be null, in which case its classes are not joined and the
    // rest still are.
    if (cKJCOMDllDirector* imageLibrary = GetPixovCOMDllDirector()) {
        AddDirector(imageLibrary);
    }
    // The classes of the library, in table order; the speculative loader joins as it is built.
    AddCls(cQVStringSet::kCLSID, cQVStringSet::Create);
    AddCls(cQVResourceFactoryStringSet::kCLSID, cQVResourceFactoryStringSet::Create);
    AddCls(cQVResourceFactoryString::kCLSID, cQVResourceFactoryString::Create);
    AddCls(cQVResourceFactoryStringDescription::kCLSID, cQVResourceFactoryStringDescription::Create);
    AddCls(cQVAnimTable::kCLSID, cQVAnimTable::Create);
    AddCls(cQVCatalogResource::kCLSID, cQVCatalogResource::Create);
    AddCls(VXCOM_cQVPersistDBRecordCLSID(), VXCOM_CreatecQVPersistDBRecord);
    AddCls(VXCOM_cQVObjectFileRefCLSID(), VXCOM_CreatecQVObjectFileRef);
    AddCls(cQVPersistResKeyList::kCLSID, cQVPersistResKeyList::Create);
    AddCls(VXCOM_cQVResourceFactoryForIVXSerializableCLSID(),
           VXCOM_CreatecQVResourceFactoryForIVXSerializable);
    AddCls(cQVPersistGroupIDTranslation::kCLSID, cQVPersistGroupIDTranslation::Create);
    // Both segment classes are registered with this director's own functions, which go through
    // CreateSegment.
    AddCls(cQVPersistFolderSegment::kCLSID, CreateFolderSegment);
    AddCls(cQVPersistPackageSegment::kCLSID, CreatePackageSegment);
    AddCls(VXCOM_cQVPersistSpeculativeLoaderCLSID(), VXCOM_CreatecQVPersistSpeculativeLoader);
}

uint32_t cQVPersistCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cQVPersistCOMDirector::CreateFolderSegment(uint32_t iid, void** out) {
    return CreateSegment<cQVPersistFolderSegment>(iid, out);
}

bool cQVPersistCOMDirector::CreatePackageSegment(uint32_t iid, void** out) {
    return CreateSegment<cQVPersistPackageSegment>(iid, out);
}

bool cQVPersistCOMDirector::OnStart(cIVXCOM* /*com*/) {
    cKJAutoRefCount<cQVPersistSystem> system(new (std::nothrow) cQVPersistSystem());
    // A failed allocation still returns true, so this method never reports a failed start.
    if (system == nullptr) {
        return true;
    }
    // Without a framework the system gets neither service registration nor idle calls, yet PreInit
    // still runs.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->AddSystemService(static_cast<cIVXSystemService*>(system.operator cQVPersistSystem*()));
        framework->AddToOnIdle(static_cast<cIVXSystemService*>(system.operator cQVPersistSystem*()));
    }
    // PreInit comes after the registration, so the framework already knows the system by then. The
    // local reference ends on return, and the system lives on only through references taken
    // elsewhere.
    system->PreInit();
    return true;
}

cKJCOMDllDirector* GetQVPersistCOMDirector() {
    // Built on the first call and once only, so the class registrations in the constructor happen
    // a single time and later calls return the same address.
    static cQVPersistCOMDirector sDirector;
    return &sDirector;
}
