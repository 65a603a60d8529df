// The Morphery Preview Utility: one window that merges the preview edition's projects and characters into
// the game's user-data folder, or moves the preview edition to the trash, or both.
#include <cstdio>

#include <gtk/gtk.h>

#include "previewutil/InstallerController.h"
#include "previewutil/InstallerPlatform.h"
#include "previewutil/InstallerWindow.h"

// fontconfig keeps what it allocated while parsing its configuration for the life of the process; the leak
// checker of the sanitized builds is told about that library alone.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    g_set_prgname("morphery-preview-utility");
    g_set_application_name("Morphery Preview Utility");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "morphery-preview-utility: cannot open the display (is DISPLAY set?)\n");
        return 1;
    }
    vx::preview::InstallerWindow window([] { gtk_main_quit(); });
    vx::preview::InstallerController controller(window, vx::preview::ProgramPath());
    window.Connect(controller);
    // A session that ends, or a terminal, ends the utility as its quit does rather than at once.
    controller.WatchEndSignals();
    controller.AwakeFromNib();
    controller.ShowInstallerWindow();
    controller.ApplicationDidFinishLaunching();
    gtk_main();
    return 0;
}
