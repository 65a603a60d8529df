/*
 * Provides the module director, the root of the director tree, and links it to the framework and
 * its COM object on demand.
 */
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/internal/VXModuleDirector.h"

uint32_t cVXCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cVXCOMDirector::InitializeFrameWork() {
    cIVXFrameWork* framework = KJGetFramework();
    // A null framework is stored too, before false is returned.
    StoreFrameWork(framework);
    return framework != nullptr;
}

cVXCOMDirector* KJGetCOMDllDirector() {
    cVXCOMDirector* director = vx::framework::ModuleDirector();
    // The COM object is adopted lazily, so each call retries until a framework exists to supply
    // one.
    if (director->VXCOM() == nullptr) {
        if (cIVXFrameWork* framework = KJGetFramework()) {
            director->AdoptCOMObject(framework->GetCOMObject());
        }
    }
    return director;
}

namespace vx::framework {

cVXCOMDirector* ModuleDirector() {
    // Never destroyed: COM objects and directors that end during process exit still reach it.
    static cVXCOMDirector* const sDirector = new cVXCOMDirector();
    return sDirector;
}

} // namespace vx::framework
