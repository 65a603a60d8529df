#include "framework/VXFrameworkObject.h"

#include "system/KJAppCmdLine.h"

namespace {

// The lowest priority of the first band and the highest of the third.
constexpr int32_t kFirstBandLowest = -1999999;
constexpr int32_t kThirdBandHighest = -3000000;

bool InFirstBand(int32_t priority) {
    return priority >= kFirstBandLowest;
}

bool InThirdBand(int32_t priority) {
    return priority <= kThirdBandHighest;
}

bool IsApplicationObject(cIVXSystemService* service) {
    cKJAutoRefCount<cIVXApp> application;
    return service->QueryInterface(cIVXApp::kIID, application.AsPPVoidParam());
}

// A band's Init: only the framework marks a service as running, and only after its Init succeeded.
bool InitService(cIVXSystemService* service) {
    if (!service->Init()) {
        return false;
    }
    service->SetServiceRunning(true);
    return true;
}

bool ShutdownService(cIVXSystemService* service) {
    if (!service->Shutdown()) {
        return false;
    }
    service->SetServiceRunning(false);
    return true;
}

} // namespace

cVXFramework* cVXFramework::mpFrameWork = nullptr;
cVXFramework* cVXFramework::mpSavedFrameWork = nullptr;
cIVXApp* cVXFramework::mpApp = nullptr;
int32_t cVXFramework::mnReturnCode = 0;

void cVXFramework::sSetFrameWork(cVXFramework* framework) {
    mpSavedFrameWork = framework;
    mpFrameWork = framework;
    KJSetFramework(framework);
    if (framework != nullptr) {
        framework->AddRef();
        framework->AddRef();
    }
}

void cVXFramework::sSetApplication(cIVXApp* application) {
    mpApp = application;
    if (application != nullptr) {
        application->AddRef();
    }
}

cIVXFrameWork* cVXFramework::FrameWork() {
    return mpFrameWork;
}

bool cVXFramework::sInit(const cKJCmdLine& commandLine, bool consoleMode) {
    cVXFramework* framework = mpFrameWork;
    cIVXApp* application = mpApp;
    if (framework == nullptr || application == nullptr) {
        mnReturnCode = -1;
        return false;
    }
    framework->mState = kStateInitStarted;
    framework->SetCommandLine(commandLine);
    {
        cKJLock lock(framework->mLock);
        cKJAppCmdLine::FixCommandLine(framework->mCommandLine);
    }
    framework->SetConsoleMode(consoleMode);

    cIVXCOM* com = framework->GetCOMObject();
    if (com->RealInit()) {
        com->SetServiceRunning(true);
    }
    cKJAutoRefCount<cIVXSystemService> comService;
    if (com->QueryInterface(cIVXSystemService::kIID, comService.AsPPVoidParam())) {
        framework->AddSystemService(comService);
    }
    comService = nullptr;

    application->AddApplicationServicesHere();
    application->AddCOMDirectorsHere();
    application->AddDynamicLibrariesHere();
    framework->mState = kStateAppServicesAdded;

    if (!application->PreFrameWorkInit()) {
        com->RealShutdown();
        mnReturnCode = -1;
        return false;
    }
    framework->HookPreFrameWorkInit();
    framework->mState = kStatePreFrameWorkInitDone;
    framework->mState = kStateFirstBandNext;

    framework->PreAppInit();
    framework->HookPreAppInit();
    framework->mState = kStateSecondBandNext;

    if (!framework->AppInit()) {
        mnReturnCode = -1;
        return false;
    }
    framework->ToggleTick(true);
    framework->mState = kStateThirdBandNext;

    framework->PostAppInit();
    framework->mState = kStateBandsDone;

    application->PostFrameWorkInit();
    framework->HookPostAppInit();
    return mnReturnCode == 0;
}

int32_t cVXFramework::Main(const cKJCmdLine& commandLine, bool consoleMode) {
    if (sInit(commandLine, consoleMode)) {
        sRun();
    }
    sShutdown();
    return mnReturnCode;
}

bool cVXFramework::PreAppInit() {
    if (cIVXApp* application = Application()) {
        cKJAutoRefCount<cIVXSystemService> service;
        if (application->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam())) {
            AddSystemService(service);
        }
    }
    cServiceList services;
    MakeSystemServiceListCopy(services, false);
    for (cIVXSystemService* service : services) {
        if (!InFirstBand(service->GetServicePriority())) {
            break;
        }
        InitService(service);
    }
    return true;
}

bool cVXFramework::AppInit() {
    cServiceList services;
    MakeSystemServiceListCopy(services, false);
    for (cIVXSystemService* service : services) {
        const int32_t priority = service->GetServicePriority();
        if (InFirstBand(priority)) {
            continue;
        }
        if (InThirdBand(priority)) {
            break;
        }
        // Only the application object's failure stops start-up; any other service stays not running.
        if (!InitService(service) && IsApplicationObject(service)) {
            return false;
        }
    }
    return true;
}

bool cVXFramework::PostAppInit() {
    cServiceList services;
    MakeSystemServiceListCopy(services, false);
    for (cIVXSystemService* service : services) {
        if (InThirdBand(service->GetServicePriority())) {
            InitService(service);
        }
    }
    return true;
}

bool cVXFramework::sShutdown() {
    cVXFramework* framework = mpFrameWork;
    if (framework == nullptr) {
        return mnReturnCode == 0;
    }
    cIVXApp* application = framework->Application();
    for (uint32_t state = kStateShutdownFirst; state <= kStateShutdownStarted; ++state) {
        framework->mState = state;
    }
    framework->HookPreAppShutdown();
    if (application != nullptr) {
        application->PreFrameWorkShutdown();
    }
    framework->PreAppShutdown();
    framework->mState = kStateSecondShutdownBandNext;
    framework->AppShutdown();
    framework->HookPostAppShutdown();
    framework->mState = kStateLastShutdownBandNext;
    framework->PostAppShutdown();
    framework->ToggleTick(false);
    framework->HookPostSystemServiceShutdown();

    const int32_t returnCode = mnReturnCode;
    // The two references taken by sSetFrameWork stay: the framework's owner ends it, not its count.
    mpFrameWork = nullptr;
    mpSavedFrameWork = nullptr;
    KJSetFramework(nullptr);
    return returnCode == 0;
}

bool cVXFramework::PreAppShutdown() {
    cServiceList services;
    MakeSystemServiceListCopy(services, true);
    bool result = true;
    for (cIVXSystemService* service : services) {
        if (!InThirdBand(service->GetServicePriority())) {
            break;
        }
        result = ShutdownService(service) && result;
    }
    return result;
}

bool cVXFramework::AppShutdown() {
    cServiceList services;
    MakeSystemServiceListCopy(services, true);
    bool result = true;
    for (cIVXSystemService* service : services) {
        const int32_t priority = service->GetServicePriority();
        if (InThirdBand(priority)) {
            continue;
        }
        if (InFirstBand(priority)) {
            break;
        }
        result = ShutdownService(service) && result;
    }
    return result;
}

bool cVXFramework::PostAppShutdown() {
    cServiceList services;
    MakeSystemServiceListCopy(services, true);
    bool result = true;
    for (cIVXSystemService* service : services) {
        if (InFirstBand(service->GetServicePriority())) {
            result = ShutdownService(service) && result;
        }
    }
    return result;
}
