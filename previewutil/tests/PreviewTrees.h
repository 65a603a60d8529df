#pragma once

// Small helpers of the preview utility's tests: folder trees written from and read into a map of entries.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace vx::preview::testing {

// A tree as a map from relative paths to entries: "d" a folder, "f:<bytes>" a file, "l:<text>" a link,
// "p" a named pipe.
using Tree = std::map<std::string, std::string>;

inline void WriteTree(const std::string& root, const Tree& tree) {
    std::filesystem::create_directories(root);
    for (const auto& [relative, entry] : tree) {
        std::string path = root + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (entry == "d") {
            std::filesystem::create_directories(path);
        } else if (entry == "p") {
            mkfifo(path.c_str(), 0644);
        } else if (entry.rfind("l:", 0) == 0) {
            std::filesystem::create_symlink(entry.substr(2), path);
        } else {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << entry.substr(2);
        }
    }
}

// One entry as the map holds it.
inline std::string ReadEntry(const std::filesystem::path& path) {
    auto status = std::filesystem::symlink_status(path);
    if (std::filesystem::is_symlink(status))
        return "l:" + std::filesystem::read_symlink(path).string();
    if (std::filesystem::is_directory(status))
        return "d";
    if (std::filesystem::is_fifo(status))
        return "p";
    std::ifstream in(path, std::ios::binary);
    return "f:" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the tree without following links; a root that is not a folder is the one entry "".
inline Tree ReadTree(const std::string& root) {
    Tree tree;
    auto status = std::filesystem::symlink_status(root);
    if (!std::filesystem::exists(status))
        return tree;
    if (!std::filesystem::is_directory(status))
        return {{"", ReadEntry(root)}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        tree[entry.path().lexically_relative(root).string()] = ReadEntry(entry.path());
    return tree;
}

} // namespace vx::preview::testing
