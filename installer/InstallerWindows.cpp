#include "installer/InstallerApp.h"

// The installer's windows and the control factory's fonts.

void cInstallerApp::SetupWinCtrlMgr() {}

bool cInstallerApp::WindowSetup() {
    return true;
}

bool cInstallerApp::WindowShutdown() {
    return true;
}

bool cInstallerApp::SuccessMessage() {
    return true;
}

bool cInstallerApp::ErrorMessage() {
    return true;
}
