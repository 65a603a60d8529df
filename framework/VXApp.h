#pragma once

#include <cstdint>

#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

class cIVXFrameWork;

// A program's application object, as the framework sees it: the hooks through which the framework asks
// the application to add its services, COM directors and libraries and to take part in start-up,
// running and shutdown (in this order: AddApplicationServicesHere, AddCOMDirectorsHere,
// AddDynamicLibrariesHere, PreFrameWorkInit, the start-up bands, PostFrameWorkInit; VXRun; at shutdown
// PreFrameWorkShutdown). A false PreFrameWorkInit makes start-up fail; a true VXRun means the application
// ran its own loop and the framework's loop is skipped. The framework does not call LoadRegistry.
class cIVXApp : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 102;

    // The application as a system service, without a reference.
    virtual cIVXSystemService* AsIVXSystemService() = 0;
    // The framework's AddSystemService answer for the service.
    virtual bool AddApplicationService(cIVXSystemService* service) = 0;
    // The module name, zero-terminated; valid while the application lives.
    virtual const char* ModuleName() = 0;
    virtual bool PreFrameWorkInit() = 0;
    virtual bool PostFrameWorkInit() = 0;
    virtual bool VXRun() = 0;
    virtual bool PreFrameWorkShutdown() = 0;
    // KJGetFrameWork(), without a reference.
    virtual cIVXFrameWork* FrameWork() = 0;
    virtual void AddDynamicLibrariesHere() = 0;
    virtual void AddCOMDirectorsHere() = 0;
    virtual void AddApplicationServicesHere() = 0;
    virtual bool LoadRegistry() = 0;

protected:
    ~cIVXApp() = default;
};

// The base of a program's application object: a system service of priority -2000000 (tick priority the
// same), so it starts and stops in the second band. Its Release only lowers the count and never destroys
// it; its owner does. The hooks do nothing; the ones that return bool return true, except VXRun, which
// returns false so that the framework runs its own message loop.
class cVXApp : public cKJSystemService, public cIVXApp {
public:
    static constexpr int32_t kServicePriority = -2000000;

    // A null module name gives an empty one.
    cVXApp(uint32_t serviceId, const char* moduleName);
    // The installer's application object: its service id is the application interface id.
    explicit cVXApp(const char* moduleName);
    ~cVXApp() override = default;

    // cIVXApp::kIID gives the application interface; other ids as the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIVXSystemService* AsIVXSystemService() override;
    const char* ModuleName() override;
    cIVXFrameWork* FrameWork() override;
    // False when there is no framework.
    bool AddApplicationService(cIVXSystemService* service) override;
    bool PreFrameWorkInit() override;
    bool PostFrameWorkInit() override;
    bool PreFrameWorkShutdown() override;
    bool VXRun() override;
    bool LoadRegistry() override;
    void AddDynamicLibrariesHere() override;
    void AddCOMDirectorsHere() override;
    void AddApplicationServicesHere() override;

private:
    cKJString mModuleName;
};
