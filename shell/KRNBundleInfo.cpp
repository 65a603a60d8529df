/*
 * Keeps one process-wide table of texts by key, where each access holds the mutex stored beside
 * the map.
 */
#include "shell/KRNBundleInfo.h"

#include <map>
#include <mutex>

namespace KRN {

namespace {

struct BundleInfo {
    std::mutex lock;
    std::map<std::string, std::string> values;
};

BundleInfo& Info() {
    // Allocated on first use and never deleted, so calls made from static destructors at exit
    // still find a live table.
    static BundleInfo* info = new BundleInfo;
    return *info;
}

} // namespace

void SetBundleInfoValue(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(Info().lock);
    Info().values[key] = value;
}

bool GetBundleInfoValue(const std::string& key, std::string* value) {
    std::lock_guard<std::mutex> guard(Info().lock);
    auto found = Info().values.find(key);
    if (found == Info().values.end())
        return false;
    *value = found->second;
    return true;
}

void ClearBundleInfo() {
    std::lock_guard<std::mutex> guard(Info().lock);
    Info().values.clear();
}

} // namespace KRN
