#pragma once

// The desktop of the preview utility's window tests: one temporary home for the whole test program (GLib
// reads HOME and the XDG variables once per process, so every test uses the same folders and empties them
// first), GTK started on the test's display, and helpers that drive the window through its widgets.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "previewutil/InstallerPlatform.h"
#include "testing/VXTempHome.h"

namespace vx::preview::testing {

// The folders of a home as the utility sees them.
struct HomeLayout {
    std::string home;
    std::string Documents() const { return home + "/Documents"; }
    std::string PreviewFolder() const { return Documents() + "/VE Rovev/The Kivos 2 Morphery Preview"; }
    std::string GameFolder() const { return Documents() + "/VE Rovev/The Kivos 2"; }
    std::string Config() const { return home + "/.config"; }
    std::string Trash() const { return home + "/.local/share/Trash"; }
    std::string Settings() const { return Config() + "/" + kApplicationID + ".xml"; }
    // The folder that holds the program, as installed, and the program itself (the "bundle" of the utility on
    // this platform).
    std::string ProgramFolder() const { return home + "/Applications/Morphery Preview 1.0"; }
    std::string Program() const { return ProgramFolder() + "/morphery-preview-utility"; }

    // Documents configured as the XDG documents folder and made, and the other folders empty; or, for a
    // fresh home, no user-dirs file and no documents folder at all.
    enum class Kind { kDocumentsConfigured, kFresh };
    void Reset(Kind kind = Kind::kDocumentsConfigured) const {
        for (const std::string& folder : {Documents(), Trash(), home + "/Applications"})
            std::filesystem::remove_all(folder);
        std::filesystem::create_directories(Config());
        std::filesystem::remove(Settings());
        if (kind == Kind::kDocumentsConfigured) {
            std::ofstream(Config() + "/user-dirs.dirs", std::ios::trunc)
                << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
            std::filesystem::create_directories(Documents());
        } else {
            std::filesystem::remove(Config() + "/user-dirs.dirs");
        }
        std::filesystem::create_directories(ProgramFolder());
        std::ofstream(Program()) << "the program";
        std::ofstream(Settings()) << "<settings/>\n";
    }
};

// The home of the whole test program, made before the first GLib call and removed at exit.
inline const HomeLayout& Desktop() {
    struct Home {
        Home() {
            // No accessibility bus under the virtual display.
            setenv("NO_AT_BRIDGE", "1", 1);
            layout.home = home.Path();
        }
        vx::testing::TempHome home;
        HomeLayout layout;
    };
    static Home home;
    return home.layout;
}

// GTK on the test's display; false (with a test failure) when there is none.
inline bool StartGtk() {
    Desktop();
    static bool started = gtk_init_check(nullptr, nullptr);
    EXPECT_TRUE(started) << "no display: the window tests run under xvfb-run";
    return started;
}

// Runs the default main context until `done` holds or the time is up; true when it holds.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(120)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Runs everything the main context has ready now.
inline void Pump() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace vx::preview::testing
