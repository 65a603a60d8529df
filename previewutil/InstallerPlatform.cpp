/*
 * Answers the preview utility's questions about the user's system through GLib, GIO and /proc:
 * where documents, settings and the program lie, and how to trash a path or delete the settings.
 * The functions share no state, and the two path helpers at the end work on the text alone without
 * looking at the disk.
 */
#include "previewutil/InstallerPlatform.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

namespace vx::preview {

bool FindDocumentsFolder(std::string* path) {
    // As xdg-user-dir DOCUMENTS reads the user-dirs file, except that a home without that entry has its
    // documents in "Documents", as the user-dirs defaults name it.
    const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    std::string documents;
    // A missing or relative setting falls back to the home folder.
    if (configured != nullptr && configured[0] == '/') {
        documents = configured;
    } else {
        const char* home = g_get_home_dir();
        if (home == nullptr || home[0] != '/')
            return false;
        documents = std::string(home) + "/Documents";
    }
    // Made when missing, as the platform's documents look-up does; a file in its place is no folder.
    if (g_mkdir_with_parents(documents.c_str(), 0755) != 0 ||
        !g_file_test(documents.c_str(), G_FILE_TEST_IS_DIR))
        return false;
    *path = documents;
    return true;
}

// Sets missing on every call, so a false result tells nothing to move from a failed move. The
// first test follows links; the second keeps a dangling link from counting as missing.
bool MoveToTrash(const std::string& path, bool* missing) {
    *missing =
        !g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK);
    if (*missing)
        return false;
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    bool moved = g_file_trash(file, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    g_object_unref(file);
    return moved;
}

std::string SettingsFilePath(const std::string& applicationID) {
    return std::string(g_get_user_config_dir()) + "/" + applicationID + ".xml";
}

bool RemoveSettings(const std::string& applicationID) {
    std::string path = SettingsFilePath(applicationID);
    // A file that was never there counts as removed.
    return g_unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string ProgramPath() {
    std::vector<char> target(PATH_MAX + 1);
    ssize_t length = readlink("/proc/self/exe", target.data(), target.size() - 1);
    if (length <= 0)
        return {};
    // readlink adds no terminating zero, so the length bounds the text.
    return std::string(target.data(), static_cast<size_t>(length));
}

namespace {
// Stops at one character, so "/" stays whole.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

// "/a/b/" gives "/a", "/a" gives "/", and "a" gives an empty string.
std::string ParentPath(const std::string& path) {
    std::string trimmed = WithoutTrailingSlash(path);
    size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

// "/a/b/" gives "b", and "/" gives an empty string.
std::string LastPathComponent(const std::string& path) {
    std::string trimmed = WithoutTrailingSlash(path);
    size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace vx::preview
