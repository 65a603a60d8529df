/*
 * Holds the registry as a tree of keys in memory and converts it to and from nested preference
 * dictionaries. Entries are filed under a case-folded name but remember the spelling they were
 * made with, so lookups ignore case while the stored form keeps it. An entry holds either a
 * subkey, owned by its parent, or a value. Every node also registers itself under a number in a
 * process-wide table, which is how an HKEY leads back to its node.
 */
#include "shell/internal/Win32RegistryTree.h"

#include <cstdint>
#include <unordered_map>

#include "host/VXUtf8.h"
#include "shell/internal/KRNConvertIconv.h"

using vx::host::PreferenceValue;

namespace {

// Live keys by handle. Never destroyed: keys held by static objects may go away after every static of
// this file.
std::unordered_map<uintptr_t, HKEY_Mac*>& LiveKeys() {
    static auto* sLiveKeys = new std::unordered_map<uintptr_t, HKEY_Mac*>;
    return *sLiveKeys;
}

// Handles count up from here in steps that keep them aligned like pointers; they stay far below the
// predefined roots, and no number is given out twice in a process.
constexpr uintptr_t kFirstHandle = 0x10000;
constexpr uintptr_t kHandleStep = 16;
uintptr_t sNextHandle = kFirstHandle;

void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Lowers A to Z, the capitals of Latin-1 and two letters beyond it; other characters stay as they
// are, so they still compare by case. 0xD7 is left out because it is the multiplication sign, not
// a letter. For example 0xC9 becomes 0xE9.
uint32_t FoldLetter(uint32_t codePoint) {
    if (codePoint >= 'A' && codePoint <= 'Z')
        return codePoint + 0x20;
    if (codePoint >= 0xC0 && codePoint <= 0xDE && codePoint != 0xD7)
        return codePoint + 0x20;
    if (codePoint == 0x152)
        return 0x153;
    if (codePoint == 0x178)
        return 0xFF;
    return codePoint;
}

} // namespace

HKEY_Mac::HKEY_Mac(size_t depth) : mDepth(depth), mHandle(sNextHandle) {
    sNextHandle += kHandleStep;
    LiveKeys().emplace(mHandle, this);
}

HKEY_Mac::~HKEY_Mac() {
    LiveKeys().erase(mHandle);
}

// The handle is a number dressed as a pointer and must not be dereferenced; FromHandle is the way
// back.
HKEY HKEY_Mac::Handle() const {
    return reinterpret_cast<HKEY>(mHandle);
}

// Looks the number up instead of casting it, so the handle of a destroyed key gives null. As
// numbers are not reused, it cannot reach a newer key either.
HKEY_Mac* HKEY_Mac::FromHandle(HKEY key) {
    const auto found = LiveKeys().find(reinterpret_cast<uintptr_t>(key));
    return found == LiveKeys().end() ? nullptr : found->second;
}

namespace KRN::internal {

std::string FoldRegistryName(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    for (size_t index = 0; index < utf8.size();) {
        uint32_t codePoint = 0;
        const size_t length = vx::host::DecodeUtf8(utf8.data() + index, utf8.size() - index, codePoint);
        // A byte that does not decode is copied unchanged and skipped singly, so the loop always
        // advances and such names can still be looked up.
        if (length == 0) {
            folded += utf8[index++];
            continue;
        }
        AppendUtf8(folded, FoldLetter(codePoint));
        index += length;
    }
    return folded;
}

bool MacRomanToUtf8(std::string_view macRoman, std::string& out) {
    return ConvertWithIconv("UTF-8", "MACINTOSH", macRoman.data(), macRoman.size(), out);
}

bool Utf8ToMacRoman(std::string_view utf8, std::string& out) {
    return ConvertWithIconv("MACINTOSH", "UTF-8", utf8.data(), utf8.size(), out);
}

// Null both when the name is absent and when it belongs to a value, since a value's entry has no
// key.
HKEY_Mac* GetRegNode(HKEY_Mac* node, const std::string& name) {
    const auto found = node->GetEntries().find(FoldRegistryName(name));
    if (found == node->GetEntries().end())
        return nullptr;
    return found->second.key.get();
}

HKEY_Mac* AddRegNode(HKEY_Mac* node, const std::string& name) {
    const std::string folded = FoldRegistryName(name);
    HKEY_Mac::Entries& entries = node->GetEntries();
    auto found = entries.find(folded);
    if (found != entries.end() && found->second.key)
        return found->second.key.get();
    // Checked before anything is inserted, so a refusal leaves the parent untouched. A node at
    // kMaxDepth can have no new subkeys.
    if (node->Depth() + 1 > HKEY_Mac::kMaxDepth)
        return nullptr;
    // Only a new entry takes the caller's spelling; an existing one keeps its own.
    if (found == entries.end()) {
        found = entries.try_emplace(folded).first;
        found->second.name = name;
    }
    // A value of the same name is dropped here, because the entry now becomes a key.
    found->second.value = PreferenceValue();
    found->second.key = std::make_unique<HKEY_Mac>(node->Depth() + 1);
    return found->second.key.get();
}

std::unique_ptr<HKEY_Mac> RebuildCaseInsensitiveNode(const PreferenceValue::Dictionary& stored,
                                                     size_t depth) {
    auto node = std::make_unique<HKEY_Mac>(depth);
    for (const auto& [name, value] : stored) {
        // Stored names that differ only by case fold to one entry; the first one met wins and
        // later ones are left out.
        const auto [position, added] = node->GetEntries().try_emplace(FoldRegistryName(name));
        if (!added)
            continue;
        HKEY_Mac::Entry& entry = position->second;
        entry.name = name;
        if (const PreferenceValue::Dictionary* subkeys = value.AsDictionary())
            entry.key = RebuildCaseInsensitiveNode(*subkeys, depth + 1);
        else
            entry.value = value;
    }
    return node;
}

PreferenceValue::Dictionary StoredFormOfNode(const HKEY_Mac& node) {
    PreferenceValue::Dictionary stored;
    for (const auto& [folded, entry] : node.GetEntries()) {
        // Writes the remembered spelling, not the folded one, so that RebuildCaseInsensitiveNode
        // can restore both.
        stored.insert_or_assign(entry.name,
                                entry.key ? PreferenceValue::MakeDictionary(StoredFormOfNode(*entry.key))
                                          : entry.value);
    }
    return stored;
}

// The subkey test comes first, since a key's entry carries only an empty value. Value types
// without a case of their own report REG_NONE.
DWORD MapCFTypeToRegistryType(const HKEY_Mac::Entry& entry) {
    if (entry.key)
        return REG_TYPE_SUBKEY;
    switch (entry.value.GetType()) {
    case PreferenceValue::Type::kString:
        return REG_SZ;
    case PreferenceValue::Type::kInteger:
        return REG_DWORD;
    case PreferenceValue::Type::kData:
        return REG_BINARY;
    case PreferenceValue::Type::kArray:
        return REG_MULTI_SZ;
    default:
        return REG_NONE;
    }
}

} // namespace KRN::internal
