/*
 * Publishes the character-creation module's classes and brings up its long-lived services. One
 * table pairs class id functions with factories; the constructor walks it to register them, and
 * Classes() exposes the same rows. OnStart relies on that registration, since it asks the object
 * system for instances by class id, queries them for the service interface and hands them to the
 * framework.
 */
#include "family/charcore/QVMKRCOMDirector.h"

#include "family/charcore/face/QVFaceGeometryBuilder.h"
#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVMaterialCatalog.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"

namespace {

using namespace nQVMKRCore;

constexpr cQVMKRCOMDirector::tClassRow kClasses[] = {
    {VXCOM_nQVMKRCore_cQVMKRFaceSystemCLSID, VXCOM_nQVMKRCore_CreatecQVMKRFaceSystem},
    {VXCOM_nQVMKRCore_cQVFaceGeometryBuilderCLSID, VXCOM_nQVMKRCore_CreatecQVFaceGeometryBuilder},
    {VXCOM_nQVMKRCore_cQVSkinCatalogCLSID, VXCOM_nQVMKRCore_CreatecQVSkinCatalog},
    {VXCOM_nQVMKRCore_cQVBinCatalogCLSID, VXCOM_nQVMKRCore_CreatecQVBinCatalog},
    {VXCOM_nQVMKRCore_cQVBinInfoCLSID, VXCOM_nQVMKRCore_CreatecQVBinInfo},
    {VXCOM_nQVMKRCore_cQVKivoFragmentCLSID, VXCOM_nQVMKRCore_CreatecQVKivoFragment},
    {VXCOM_nQVMKRCore_cQVKivoOutfitDataCLSID, VXCOM_nQVMKRCore_CreatecQVKivoOutfitData},
    {VXCOM_nQVMKRCore_cQVFacialDataCLSID, VXCOM_nQVMKRCore_CreatecQVFacialData},
    {VXCOM_cQVMaterialCatalogCLSID, VXCOM_CreatecQVMaterialCatalog},
};

// The iid is the interface requested at creation; the service interface is queried separately
// afterwards.
struct tService {
    uint32_t clsid;
    uint32_t iid;
};
// The face system, the bin catalog and the skin catalog, in the order they are added.
constexpr tService kServices[] = {
    {0xEB7D6500, 0xCB7D64F8},
    {0x2C4F295B, 0x2C4F2954},
    {0x0BCF1B60, 0x0BCF1B58},
};

} // namespace

cQVMKRCOMDirector::cQVMKRCOMDirector() {
    for (const tClassRow& row : kClasses) {
        // The table stores a function for the class id, so the id is obtained here, while
        // registering, and not when the table is built.
        AddCls(row.clsid(), row.create);
    }
}

uint32_t cQVMKRCOMDirector::GetDirectorID() {
    return kDirectorID;
}

std::span<const cQVMKRCOMDirector::tClassRow> cQVMKRCOMDirector::Classes() {
    return kClasses;
}

bool cQVMKRCOMDirector::OnStart(cIVXCOM* com) {
    // The global object system takes precedence; the argument serves only when the global one is
    // null.
    cIVXCOM* objects = VXCOM() != nullptr ? VXCOM() : com;
    cIVXFrameWork* framework = KJGetFramework();
    if (objects == nullptr || framework == nullptr) {
        return true;
    }
    for (const tService& service : kServices) {
        cKJAutoRefCount<cIVXUnknown> object;
        // A successful call and a non-null object are both required before the object is used. A
        // failure moves on to the next service, so one missing class does not hold back the
        // others.
        if (!objects->GetClassObject(service.clsid, service.iid, object.AsPPVoidParam()) ||
            object == nullptr) {
            continue;
        }
        cKJAutoRefCount<cIVXSystemService> systemService;
        if (object->QueryInterface(cIVXSystemService::kIID, systemService.AsPPVoidParam()) &&
            systemService != nullptr) {
            framework->AddSystemService(systemService);
        }
    }
    return true;
}

cKJCOMDllDirector* GetQVMKRCOMDirector() {
    static cQVMKRCOMDirector sDirector;
    // The static keeps ownership, so callers must not delete the pointer.
    return &sDirector;
}
