/*
 * Makes a throwaway folder and points the process's environment into it; the old values are kept
 * so that the destructor can put them back.
 */
#include "testing/VXTempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vx::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the pattern holds the real path only after this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

namespace {
// Paired by index with kSubfolder; mSaved in the header needs a slot for each entry.
const char* const kRedirected[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                   "XDG_RUNTIME_DIR", "VX_DOCUMENTS_DIR", "VX_DESKTOP_DIR"};
const char* const kSubfolder[] = {"", "/.config", "/.local/share", "/.cache", "/run", "/Documents", "/Desktop"};
} // namespace

TempHome::TempHome() {
    for (size_t i = 0; i < std::size(kRedirected); ++i) {
        const char* old = std::getenv(kRedirected[i]);
        mSaved[i] = {kRedirected[i], old != nullptr, old ? old : ""};
        std::string path = mDir.Path() + kSubfolder[i];
        std::filesystem::create_directories(path);
        setenv(kRedirected[i], path.c_str(), 1);
    }
}

// Runs before mDir is destroyed, so the variables stop pointing into the folder before it is
// deleted.
TempHome::~TempHome() {
    for (const Saved& saved : mSaved) {
        if (saved.present)
            setenv(saved.name.c_str(), saved.value.c_str(), 1);
        else
            unsetenv(saved.name.c_str());
    }
}

} // namespace vx::testing
