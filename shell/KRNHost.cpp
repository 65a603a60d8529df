/*
 * Holds the replaceable display, window and keyboard services of the shell. Each getter returns
 * the installed object, or a built-in one created on first need. Setters store the bare pointer
 * without taking ownership, so the object must outlive its use; null brings the built-in back.
 */
#include "shell/KRNHost.h"

namespace KRN {

namespace {

vx::host::DisplayServices* sDisplay = nullptr;
vx::host::WindowFactory* sWindows = nullptr;
vx::host::KeyboardLayout* sLayout = nullptr;

// Never destroyed: windows and displays may still be used while the process exits.
vx::host::NullDisplayServices& BuiltInDisplay() {
    static auto* display = new vx::host::NullDisplayServices();
    return *display;
}

vx::host::NullWindowFactory& BuiltInWindows() {
    static auto* windows = new vx::host::NullWindowFactory();
    return *windows;
}

vx::host::KeyboardLayout& BuiltInLayout() {
    static auto* layout = vx::host::CreateUSKeyboardLayout().release();
    return *layout;
}

} // namespace

void SetDisplayServices(vx::host::DisplayServices* services) {
    sDisplay = services;
}

vx::host::DisplayServices& GetDisplayServices() {
    // Chosen anew at each call, so a reference kept by a caller does not follow a later
    // SetDisplayServices.
    return sDisplay ? *sDisplay : BuiltInDisplay();
}

void SetWindowFactory(vx::host::WindowFactory* factory) {
    sWindows = factory;
}

vx::host::WindowFactory& GetWindowFactory() {
    return sWindows ? *sWindows : BuiltInWindows();
}

void SetKeyboardLayout(vx::host::KeyboardLayout* layout) {
    sLayout = layout;
}

vx::host::KeyboardLayout& GetKeyboardLayout() {
    return sLayout ? *sLayout : BuiltInLayout();
}

} // namespace KRN
