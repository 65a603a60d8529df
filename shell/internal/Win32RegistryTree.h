#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/VXPreferences.h"
#include "shell/Win32Registry.h"

// One key of the emulated registry: its subkeys and values by name, compared without regard to
// case. The registry owns the keys. A key's handle is a number given out once per process, never its
// address: a handle of a key that is gone can never name a key made later at the same address. Every
// live key is known by its handle, so that a handle can be checked before it is used. Main thread only.
class HKEY_Mac {
public:
    struct Entry {
        // The name as first stored, UTF-8.
        std::string name;
        // Set for a subkey; `value` is then unused.
        std::unique_ptr<HKEY_Mac> key;
        vx::host::PreferenceValue value;
    };
    // Entries by folded name (see KRN::internal::FoldRegistryName).
    using Entries = std::map<std::string, Entry, std::less<>>;

    // Keys nest at most this deep below the registry's root (the hives are at depth 1), so that the
    // registry always fits the preference store's nesting limit.
    static constexpr size_t kMaxDepth = vx::host::Preferences::kMaxDepth - 8;

    explicit HKEY_Mac(size_t depth);
    ~HKEY_Mac();
    HKEY_Mac(const HKEY_Mac&) = delete;
    HKEY_Mac& operator=(const HKEY_Mac&) = delete;

    size_t Depth() const { return mDepth; }
    Entries& GetEntries() { return mEntries; }
    const Entries& GetEntries() const { return mEntries; }

    // The handle callers get for this key; it is never dereferenced.
    HKEY Handle() const;
    // The key that exists now under this handle; null for any other value.
    static HKEY_Mac* FromHandle(HKEY key);

private:
    size_t mDepth;
    uintptr_t mHandle;
    Entries mEntries;
};

namespace KRN::internal {

// A name's comparison form: the ASCII letters and the other letters Mac Roman holds (Latin-1
// letters, OE and Y with diaeresis) in lower case; all else unchanged.
std::string FoldRegistryName(std::string_view utf8);

// Mac Roman text to UTF-8 and back; false for a character the target cannot hold (every Mac Roman
// byte has a counterpart). `out` is written only on success.
bool MacRomanToUtf8(std::string_view macRoman, std::string& out);
bool Utf8ToMacRoman(std::string_view utf8, std::string& out);

// The subkey `name` (UTF-8) of `node`; null when missing or when the name holds a value.
HKEY_Mac* GetRegNode(HKEY_Mac* node, const std::string& name);
// The subkey `name` of `node`, made (empty) when missing; a value of that name is replaced. Null
// when the new key would nest deeper than HKEY_Mac::kMaxDepth.
HKEY_Mac* AddRegNode(HKEY_Mac* node, const std::string& name);
// A new tree from a stored dictionary: nested dictionaries become keys, all else values. Of names
// that differ only in case, the first in the stored order is kept.
std::unique_ptr<HKEY_Mac> RebuildCaseInsensitiveNode(const vx::host::PreferenceValue::Dictionary& stored,
                                                     size_t depth);
// The stored form of a tree, with the names as spelled.
vx::host::PreferenceValue::Dictionary StoredFormOfNode(const HKEY_Mac& node);
// The registry type of an entry: REG_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ for a stored array,
// REG_TYPE_SUBKEY for a key, REG_NONE for anything else.
DWORD MapCFTypeToRegistryType(const HKEY_Mac::Entry& entry);

// The registry's key for a handle: the hive of a predefined root, the key itself when it is live,
// else null. Defined with the registry's state.
HKEY_Mac* ResolveTopLevelKey(HKEY key);
// The key at subKey (Mac Roman, backslash-separated, empty parts skipped) below `key`; with
// `create`, missing keys are made. Null when the root cannot be resolved, a key is missing and
// `create` is false, or the path would nest too deep (then nothing is made).
HKEY_Mac* ResolveRegistryKey(HKEY key, LPCSTR subKey, bool create);

} // namespace KRN::internal
