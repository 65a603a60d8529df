/*
 * Gathers the class rows of the scene-graph libraries into one table and registers them with the
 * COM director. The constructor does all the registering, so it has finished before OnStart asks
 * COM for the system service by its class id. The director is a function-local static, which makes
 * the first call of the getter the moment of registration.
 */
#include "scenegraph/module/VXSGModuleDirector.h"

#include <algorithm>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/module/VXSGSystemService.h"

namespace nVXSceneGraph {

namespace {

// OnStart makes the service through COM, so the constructor's loop must not offer its class to the
// persist reader.
constexpr bool kNotPersisted = false;

// The rows of this library.
const tClassEntry kModuleClasses[] = {
    {1, cSceneGraphSystem::kCLSID, VXCOM_nVXSceneGraph_CreatecSceneGraphSystem, kNotPersisted},
};

} // namespace

std::vector<tClassEntry> SceneGraphClassTable() {
    std::vector<tClassEntry> table(std::begin(kModuleClasses), std::end(kModuleClasses));
    for (std::span<const tClassEntry> library : {CoreClasses(), GeometryClasses(), MaterialsClasses()}) {
        table.insert(table.end(), library.begin(), library.end());
    }
    // Appending leaves the rows grouped by library, and only this sort interleaves them by number.
    // It is stable, so entries with equal rows keep their appended order: this module's, then
    // core, geometry and materials.
    std::stable_sort(table.begin(), table.end(),
                     [](const tClassEntry& left, const tClassEntry& right) { return left.row < right.row; });
    return table;
}

cDllCOMDirector::cDllCOMDirector() {
    // The composition tree's edits reach the partitioning through the core's spatial-update hook.
    InstallPartitioningSupport();
    AddDirector(GetVXCommandParserCOMDllDirector());
    for (const tClassEntry& entry : SceneGraphClassTable()) {
        AddCls(entry.clsid, entry.create);
        if (entry.persisted) {
            // The persist reader creates only the classes it was told may come from records.
            cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
        }
    }
}

uint32_t cDllCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cDllCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFramework();
    // Without COM the service cannot be made, and without a framework nothing could take it; the
    // start still counts as successful.
    if (com == nullptr || framework == nullptr) {
        return true;
    }
    cKJAutoRefCount<cIVXSystemService> service;
    com->GetClassObject(cSceneGraphSystem::kCLSID, cIVXSystemService::kIID, service.AsPPVoidParam());
    framework->AddSystemService(service);
    return true;
}

} // namespace nVXSceneGraph

nVXSceneGraph::cDllCOMDirector* GetVXSceneGraphCOMDllDirector() {
    static nVXSceneGraph::cDllCOMDirector sDirector;
    return &sDirector;
}
