#include "framework/VXRegistry.h"

#include <string>
#include <vector>

namespace {

constexpr char kCategorySeparator[] = "://";
constexpr size_t kCategorySeparatorLength = sizeof(kCategorySeparator) - 1;
constexpr char kKeySeparator = '/';

struct RegistryEntry {
    cKJString category;
    cKJString key;
    cKJString value;
};

// The value keeps every "/" after the key's: values such as segment paths may be written with forward
// slashes, and cutting them there would lose the rest of the path.
bool ParseRegistryString(const cIVXString& registryString, RegistryEntry& entry) {
    const std::string text(registryString.Data(), registryString.Strlen());
    const size_t categoryEnd = text.find(kCategorySeparator);
    if (categoryEnd == std::string::npos) {
        return false;
    }
    const size_t keyStart = categoryEnd + kCategorySeparatorLength;
    const size_t keyEnd = text.find(kKeySeparator, keyStart);
    if (keyEnd == std::string::npos) {
        return false;
    }
    entry.category = text.substr(0, categoryEnd);
    entry.key = text.substr(keyStart, keyEnd - keyStart);
    // The value ends at a further "/"; what follows it is not part of the entry.
    const size_t valueStart = keyEnd + 1;
    const size_t valueEnd = text.find(kKeySeparator, valueStart);
    entry.value = text.substr(valueStart, valueEnd == std::string::npos ? std::string::npos : valueEnd - valueStart);
    return true;
}

} // namespace

cVXRegistry::cVXRegistry() : cKJSystemService(kServiceID, kServicePriority) {}

cVXRegistry::~cVXRegistry() = default;

bool cVXRegistry::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXRegistry::kIID) {
        *out = static_cast<cIVXRegistry*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXRegistry::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXRegistry::Release() {
    return cKJSystemService::Release();
}

bool cVXRegistry::Register(const cIVXString& registryString) {
    RegistryEntry entry;
    if (!ParseRegistryString(registryString, entry)) {
        return false;
    }
    mEntries.emplace(std::move(entry.category), std::make_pair(std::move(entry.key), std::move(entry.value)));
    return true;
}

bool cVXRegistry::Unregister(const cIVXString& registryString) {
    RegistryEntry entry;
    if (!ParseRegistryString(registryString, entry)) {
        return true;
    }
    auto [first, last] = mEntries.equal_range(entry.category);
    for (auto found = first; found != last; ++found) {
        if (found->second.first.IsEqual(entry.key, cIVXString::kCaseSensitive) &&
            found->second.second.IsEqual(entry.value, cIVXString::kCaseSensitive)) {
            mEntries.erase(found);
            break;
        }
    }
    return true;
}

bool cVXRegistry::Lookup(const char* category, const cIVXString& key, cIVXString& value) {
    if (category == nullptr) {
        return false;
    }
    auto [first, last] = mEntries.equal_range(cKJString(category));
    for (auto found = first; found != last; ++found) {
        if (found->second.first.IsEqual(key, cIVXString::kCaseSensitive)) {
            value.Copy(found->second.second);
            return true;
        }
    }
    return false;
}

bool cVXRegistry::MakeRegistryName(const char* category, const cIVXString& key, const cIVXString& value,
                                   cIVXString& result) {
    if (category == nullptr) {
        return false;
    }
    // Built apart from `result`, which may be one of the inputs.
    cKJString name(category);
    name.Strcat(kCategorySeparator);
    name.Append(key);
    name.Append(&kKeySeparator, 1);
    name.Append(value);
    result.Copy(name);
    return true;
}

bool cVXRegistry::EnumCategory(const char* category, EnumCallback callback, void* context) {
    if (category == nullptr || callback == nullptr || context == nullptr) {
        return false;
    }
    // A callback that registers or unregisters would otherwise change the table under the walk.
    std::vector<std::pair<cKJString, cKJString>> matches;
    auto [first, last] = mEntries.equal_range(cKJString(category));
    for (auto found = first; found != last; ++found) {
        matches.push_back(found->second);
    }
    for (const auto& [key, value] : matches) {
        callback(key, value, context);
    }
    return true;
}
