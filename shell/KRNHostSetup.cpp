/*
 * Builds one set of SDL facilities on the first install and points the shell's six service slots
 * at it. Uninstalling only clears the slots, so a later install hands over the same objects again.
 */
#include "shell/KRNHostSetup.h"

#include "shell/KRNHost.h"
#include "shell/Win32Clipboard.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32MessageEvents.h"

namespace KRN {

namespace {

HostFacilities* MakeFacilities() {
    auto* host = new HostFacilities;
    // The window factory is made first because it decides the outcome: without it nothing else is
    // created and the install reports null.
    host->windows = vx::host::CreateSDLWindowFactory();
    if (!host->windows) {
        delete host;
        return nullptr;
    }
    host->events = vx::host::CreateSDLEventSource();
    host->displays = vx::host::CreateSDLDisplayServices();
    host->keyboard = vx::host::CreateSDLKeyboardLayout();
    host->cursors = vx::host::CreateSDLCursorServices();
    host->clipboard = vx::host::CreateSDLClipboardServices();
    return host;
}

} // namespace

const HostFacilities* InstallSDLHost() {
    // Made once: SDL keeps its video up for the process.
    static HostFacilities* host = MakeFacilities();
    // A failed first attempt is kept too: the static stays null, and later calls return null
    // without trying again.
    if (!host)
        return nullptr;
    SetWindowFactory(host->windows.get());
    SetEventSource(host->events.get());
    SetDisplayServices(host->displays.get());
    SetKeyboardLayout(host->keyboard.get());
    SetCursorServices(host->cursors.get());
    SetClipboardServices(host->clipboard.get());
    return host;
}

void UninstallSDLHost() {
    SetClipboardServices(nullptr);
    SetCursorServices(nullptr);
    SetKeyboardLayout(nullptr);
    SetDisplayServices(nullptr);
    SetEventSource(nullptr);
    SetWindowFactory(nullptr);
}

} // namespace KRN
