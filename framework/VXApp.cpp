#include "framework/VXApp.h"

#include "framework/VXFrameWork.h"

cVXApp::cVXApp(uint32_t serviceId, const char* moduleName)
    : cKJSystemService(serviceId, kServicePriority), mModuleName(moduleName) {}

cVXApp::cVXApp(const char* moduleName) : cVXApp(cIVXApp::kIID, moduleName) {}

bool cVXApp::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXApp::kIID) {
        *out = static_cast<cIVXApp*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXApp::AddRef() {
    return cKJSystemService::AddRef();
}

// The program owns its application object; the count never ends it.
uint32_t cVXApp::Release() {
    return cKJUnknownMT::RemoveRef();
}

cIVXSystemService* cVXApp::AsIVXSystemService() {
    return this;
}

const char* cVXApp::ModuleName() {
    return mModuleName.ToChar();
}

cIVXFrameWork* cVXApp::FrameWork() {
    return KJGetFrameWork();
}

bool cVXApp::AddApplicationService(cIVXSystemService* service) {
    cIVXFrameWork* framework = FrameWork();
    return framework != nullptr && framework->AddSystemService(service);
}

bool cVXApp::PreFrameWorkInit() {
    return true;
}

bool cVXApp::PostFrameWorkInit() {
    return true;
}

bool cVXApp::PreFrameWorkShutdown() {
    return true;
}

bool cVXApp::VXRun() {
    return false;
}

bool cVXApp::LoadRegistry() {
    return true;
}

void cVXApp::AddDynamicLibrariesHere() {}

void cVXApp::AddCOMDirectorsHere() {}

void cVXApp::AddApplicationServicesHere() {}
