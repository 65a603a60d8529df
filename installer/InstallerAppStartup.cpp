#include "installer/InstallerApp.h"

bool cInstallerApp::PreFrameWorkInit() {
    return true;
}

void cInstallerApp::directory_accessor_set_base_dirs() {}

void cInstallerApp::AddCOMDirectors() {}

void cInstallerApp::AddSystemServices() {}

void cInstallerApp::ReadCommandLine() {}

bool cInstallerApp::Init() {
    return true;
}

void cInstallerApp::SetCurrentLanguage() {}

bool ProcessSignatureIsRunning(uint32_t /*signature*/) {
    return false;
}

bool ReadKivos2RegValue(const char* /*name*/, uint32_t& /*value*/, const char* /*subKey*/) {
    return false;
}
