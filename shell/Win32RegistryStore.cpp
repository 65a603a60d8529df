#include "shell/Win32Registry.h"

#include <memory>
#include <string>
#include <vector>

#include "host/VXPreferences.h"
#include "shell/internal/Win32RegistryTree.h"

using vx::host::PreferenceValue;

namespace {

constexpr const char* gRegistryKey = "_Registry";
constexpr const char* gMachineRegistryKey = "HKEY_LOCAL_MACHINE";
constexpr const char* gUserRegistryKey = "HKEY_CURRENT_USER";
constexpr int32_t kFileNotFoundError = -43;

vx::host::Preferences* sPreferences = nullptr;
std::unique_ptr<HKEY_Mac> gRegistry;
HKEY_Mac* gMachineRegistry = nullptr;
HKEY_Mac* gUserRegistry = nullptr;
bool gMacRegistryInited = false;

// Puts the registry into the store and saves the store: always, or only when the file would change.
bool StoreMacRegistry(bool always) {
    if (!gMacRegistryInited || !sPreferences)
        return false;
    sPreferences->Set(gRegistryKey,
                      PreferenceValue::MakeDictionary(KRN::internal::StoredFormOfNode(*gRegistry)));
    return always ? sPreferences->Save() : sPreferences->SaveChanges();
}

} // namespace

void SetMacRegistryPreferences(vx::host::Preferences* preferences) {
    CloseMacRegistry();
    sPreferences = preferences;
}

int32_t InitMacRegistry() {
    if (gMacRegistryInited)
        return 0;
    if (!sPreferences)
        return kFileNotFoundError;
    const PreferenceValue* stored = sPreferences->Find(gRegistryKey);
    // Anything but a dictionary under the name (first run, or a value of another type) starts an
    // empty registry.
    if (stored && stored->AsDictionary())
        gRegistry = KRN::internal::RebuildCaseInsensitiveNode(*stored->AsDictionary(), 0);
    else
        gRegistry = std::make_unique<HKEY_Mac>(0);
    gMachineRegistry = KRN::internal::AddRegNode(gRegistry.get(), gMachineRegistryKey);
    gUserRegistry = KRN::internal::AddRegNode(gRegistry.get(), gUserRegistryKey);
    gMacRegistryInited = true;
    SaveMacRegistry();
    return 0;
}

bool SaveMacRegistry() {
    return StoreMacRegistry(false);
}

void CloseMacRegistry() {
    if (!gMacRegistryInited)
        return;
    // The program's end writes its preferences whether or not they changed.
    StoreMacRegistry(true);
    gMachineRegistry = nullptr;
    gUserRegistry = nullptr;
    gRegistry.reset();
    gMacRegistryInited = false;
}

namespace KRN::internal {

HKEY_Mac* ResolveTopLevelKey(HKEY key) {
    if (!gMacRegistryInited)
        return nullptr;
    if (key == HKEY_CURRENT_USER)
        return gUserRegistry;
    if (key == HKEY_LOCAL_MACHINE)
        return gMachineRegistry;
    // The other predefined roots are never live keys, and the root of the tree is no handle.
    HKEY_Mac* node = HKEY_Mac::FromHandle(key);
    return node != gRegistry.get() ? node : nullptr;
}

HKEY_Mac* ResolveRegistryKey(HKEY key, LPCSTR subKey, bool create) {
    HKEY_Mac* node = ResolveTopLevelKey(key);
    if (!node || !subKey)
        return node;
    std::vector<std::string> parts;
    const std::string_view path = subKey;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            std::string part;
            if (!MacRomanToUtf8(path.substr(start, end - start), part))
                return nullptr;
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    size_t index = 0;
    for (; index < parts.size(); ++index) {
        HKEY_Mac* next = GetRegNode(node, parts[index]);
        if (!next)
            break;
        node = next;
    }
    if (index == parts.size())
        return node;
    // Refuse a path that would end too deep before making any of it.
    if (!create || node->Depth() + (parts.size() - index) > HKEY_Mac::kMaxDepth)
        return nullptr;
    for (; index < parts.size(); ++index)
        node = AddRegNode(node, parts[index]);
    return node;
}

} // namespace KRN::internal
