/*
 * Finds the running application and its UI controller by going from the framework to the
 * application to Morphery's interface. The other lookups build on MorpheryApplication and turn a
 * missing link into null or the empty id. Nothing is cached.
 */
#include "app/projects/support/JQApplication.h"

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"

namespace nPendra {

namespace nSupport {

cKJAutoRefCount<cIJQAppFW> MorpheryApplication() {
    cIVXFrameWork* framework = KJGetFramework();
    cIVXApp* application = framework != nullptr ? framework->Application() : nullptr;
    cKJAutoRefCount<cIJQAppFW> app;
    if (application == nullptr || !application->QueryInterface(cIJQAppFW::kIID, app.AsPPVoidParam())) {
        return cKJAutoRefCount<cIJQAppFW>();
    }
    return app;
}

cQVLID CreatorId() {
    if (cIJQUIController* controller = UIControllerOfApplication()) {
        return controller->GetCreatorId();
    }
    return cQVLID::EmptyId;
}

} // namespace nSupport

cIJQUIController* UIControllerOfApplication() {
    const cKJAutoRefCount<cIJQAppFW> app = nSupport::MorpheryApplication();
    // The reference to the application ends on return, so the caller's pointer does not keep the
    // controller alive.
    return app != nullptr ? app->GetUIController() : nullptr;
}

} // namespace nPendra
