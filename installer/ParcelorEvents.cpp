/*
 * Joins the shell's events and the framework's start to the installer application. A drop reaches
 * OpenDocumentsEventHandler between its installation and removal and goes path by path to
 * ProcessArchiveWithPath; RunFramework sets the framework's globals first and then runs Main.
 */
#include "installer/ParcelorStartup.h"

#include "framework/VXFrameworkObject.h"
#include "installer/InstallerApp.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageBox.h"
#include "shell/Win32MessageEvents.h"
#include "system/KJCmdLine.h"

namespace Parcelor {

bool OpenDocumentsEventHandler(const vx::host::Event& event, void*) {
    if (event.kind != vx::host::EventKind::kFilesDropped) {
        return false;
    }
    cInstallerApp* application = cInstallerApp::InstallerApp();
    // A drop while no application exists is answered like one during a busy installer: a beep, and
    // the event counts as taken.
    if (application == nullptr || !application->CanProcessArchive()) {
        KRN::GetDisplayServices().Beep();
        return true;
    }
    bool failed = event.paths == nullptr;
    if (!failed) {
        // Every path is handed over, even after one made the installer busy: each replaces the window of the
        // one before.
        for (const std::string& path : *event.paths) {
            // A path of 1023 bytes passes, one of 1024 ends the walk; the paths before it have
            // already been handed over.
            if (path.size() > kLongestDroppedPath) {
                failed = true;
                break;
            }
            application->ProcessArchiveWithPath(path.c_str());
        }
    }
    if (failed) {
        MessageBoxA(nullptr, kUnexpectedErrorText, "", MB_OK);
    }
    return true;
}

void InstallOpenDocumentsEventHandler() {
    KRN::InstallEventHandler(&OpenDocumentsEventHandler, nullptr);
}

void RemoveOpenDocumentsEventHandler() {
    KRN::RemoveEventHandler(&OpenDocumentsEventHandler, nullptr);
}

int32_t RunFramework(cVXFramework& framework, cInstallerApp& application, const cKJCmdLine& commandLine,
                     bool consoleMode) {
    cVXFramework::sSetFrameWork(&framework);
    cVXFramework::sSetApplication(static_cast<cIVXApp*>(&application));
    return cVXFramework::Main(commandLine, consoleMode);
}

} // namespace Parcelor
