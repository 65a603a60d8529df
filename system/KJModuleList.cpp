/*
 * Finds the files a process has mapped as code, the loaded module and segment an address lies in,
 * and the text of one line of a source file. The module list is read from the maps text under
 * /proc and so can describe another process, while the address search asks the dynamic loader and
 * covers the calling process only. The functions share no state, and each leaves its outputs empty
 * or zero when it returns false.
 */
#include "system/KJModuleList.h"

#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "files/KJTextFile.h"

namespace {

struct MappedFile {
    // Starts at the opposite extremes so that the first mapping sets both ends.
    uintptr_t mLow = UINTPTR_MAX;
    uintptr_t mHigh = 0;
    bool mExecutable = false;
};

cKJString FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return cKJString(slash == std::string::npos ? path : path.substr(slash + 1));
}

struct LogicalSearch {
    uintptr_t mAddress = 0;
    bool mFound = false;
    std::string mName;
    uint32_t mSection = 0;
    uint32_t mOffset = 0;
};

// Called by dl_iterate_phdr once per loaded object; returning 1 ends the walk. Only PT_LOAD
// segments are counted, from 1, so section 0 is left to mean "not found".
int FindSegment(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<LogicalSearch*>(data);
    uint32_t loadIndex = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) {
            continue;
        }
        ++loadIndex;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        // Comparing the distance avoids computing the segment's end, which could overflow. With a
        // start of 0x1000 and a size of 0x500, address 0x1200 matches at offset 0x200.
        if (search->mAddress >= start && search->mAddress - start < header.p_memsz) {
            search->mFound = true;
            search->mName = info->dlpi_name != nullptr ? info->dlpi_name : "";
            search->mSection = loadIndex;
            search->mOffset = static_cast<uint32_t>(search->mAddress - start);
            return 1;
        }
    }
    return 0;
}

} // namespace

bool KJGetModuleList(std::vector<cKJModuleEntry>& modules, int32_t processId) {
    modules.clear();
    const std::string mapsPath =
        processId == 0 ? std::string("/proc/self/maps") : "/proc/" + std::to_string(processId) + "/maps";
    FILE* maps = std::fopen(mapsPath.c_str(), "r");
    if (maps == nullptr) {
        return false;
    }
    std::map<std::string, MappedFile> files;
    // The map sorts by path, so this keeps the order in which the files first appear.
    std::vector<std::string> order;
    char line[4096 + 256];
    while (std::fgets(line, sizeof(line), maps) != nullptr) {
        unsigned long low = 0;
        unsigned long high = 0;
        char permissions[8] = {};
        int pathStart = 0;
        // %n isn't counted in the result, and pathStart stays 0 if scanning stops before it. The
        // test for "/" drops anonymous mappings and names such as "[heap]".
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &low, &high, permissions, &pathStart) < 3 ||
            pathStart == 0 || line[pathStart] != '/') {
            continue;
        }
        std::string path(line + pathStart);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) {
            path.pop_back();
        }
        auto [entry, added] = files.try_emplace(path);
        if (added) {
            order.push_back(path);
        }
        entry->second.mLow = std::min<uintptr_t>(entry->second.mLow, low);
        entry->second.mHigh = std::max<uintptr_t>(entry->second.mHigh, high);
        // One executable mapping is enough, whichever of the file's mappings it is; files mapped
        // only as data are left out below.
        entry->second.mExecutable |= permissions[2] == 'x';
    }
    std::fclose(maps);
    for (const std::string& path : order) {
        const MappedFile& file = files[path];
        if (!file.mExecutable) {
            continue;
        }
        cKJModuleEntry module;
        module.mName = FileNameOf(path);
        module.mPath = path;
        module.mBase = file.mLow;
        // Spans from the lowest to the highest mapping, gaps included: 0x1000-0x2000 and
        // 0x3000-0x5000 give 0x4000. Larger spans than 32 bits hold are capped.
        const uintptr_t span = file.mHigh - file.mLow;
        module.mSize = span > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(span);
        modules.push_back(std::move(module));
    }
    return !modules.empty();
}

bool KJGetLogicalAddress(const void* address, cKJString& moduleName, uint32_t& section, uint32_t& offset) {
    LogicalSearch search;
    search.mAddress = reinterpret_cast<uintptr_t>(address);
    dl_iterate_phdr(FindSegment, &search);
    if (!search.mFound) {
        moduleName.clear();
        section = 0;
        offset = 0;
        return false;
    }
    if (search.mName.empty()) {
        // The main program is listed without a name.
        char exe[4096];
        // readlink adds no terminating zero, so the string is built from the returned length. If
        // it fails, the name stays empty but the address still counts as found.
        const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        search.mName = length > 0 ? std::string(exe, static_cast<size_t>(length)) : std::string();
    }
    moduleName = search.mName;
    section = search.mSection;
    offset = search.mOffset;
    return true;
}

bool KJReadSourceLine(const cIVXString& path, int32_t index, cKJString& line) {
    line.clear();
    cKJTextFile file(path);
    if (!file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        return false;
    }
    // Lines count from 0, so 2 gives the third line, and a negative index gives the first. An
    // index past the end returns false with the line empty.
    const int32_t target = index < 0 ? 0 : index;
    cKJString text;
    for (int32_t i = 0; file.ReadLine(text); ++i) {
        if (i == target) {
            line = text;
            return true;
        }
    }
    return false;
}
