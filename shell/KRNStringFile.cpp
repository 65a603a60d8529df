/*
 * Finds texts by key in ".strings" files. Registered table names form a chain that GetResString
 * walks; each table is loaded from the best localization folder on first use and then cached in
 * one process-wide state. The C and Pascal string getters run the same lookup and convert the
 * UTF-8 result to Mac Roman. A name must be in the chain before GetResString can see its table,
 * while GetResStringFromTable needs no registration.
 */
#include "shell/KRNStringFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "shell/KRNConvertEncoding.h"
#include "shell/KRNLanguage.h"
#include "shell/internal/KRNStringsFormat.h"

namespace KRN {

namespace {

// The value a table lookup gives for a missing key; a stored text equal to it counts as missing.
constexpr const char* kMissing = "@@%%**%%@@";
// Tables are small; a larger file is refused rather than read into memory.
constexpr uintmax_t kMaxTableSize = 16u << 20;

using Table = std::map<std::string, std::string>;

// `tables` and `found` are filled together and must be cleared together. Failed loads are cached
// too, as empty tables, so a file added later is noticed only after ForgetStringTables or
// SetResourcesFolder.
struct State {
    std::string resources;
    bool resourcesSet = false;
    std::vector<std::string> chain; // newest first
    std::map<std::string, std::shared_ptr<const Table>> tables;
    // The names of the tables read from a file.
    std::map<std::string, bool> found;
};

// The state is never deleted, so lookups made while static objects are being destroyed at exit
// still work.
State& Strings() {
    static auto* state = new State();
    return *state;
}

// For a program at /opt/game/app this gives /opt/game/Resources; if the link cannot be read, the
// relative path depends on the current directory.
std::string DefaultResourcesFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "Resources";
    return (program.parent_path() / "Resources").string();
}

// Folders in order of preference: "de" gives de.lproj, German.lproj, en.lproj, English.lproj,
// Base.lproj and last the resources folder itself. English skips the first block because its
// folders are added for everyone.
std::vector<std::string> LocalizationFolders() {
    static constexpr struct {
        const char* code;
        const char* name;
    } kNames[] = {{"en", "English"}, {"de", "German"}, {"fr", "French"}, {"ja", "Japanese"}};
    std::vector<std::string> folders;
    const std::string code = UserLanguageCode();
    if (!code.empty() && code != "en") {
        folders.push_back(code + ".lproj");
        for (const auto& entry : kNames) {
            if (code == entry.code)
                folders.push_back(std::string(entry.name) + ".lproj");
        }
    }
    folders.push_back("en.lproj");
    folders.push_back("English.lproj");
    folders.push_back("Base.lproj");
    folders.push_back("");
    return folders;
}

// The first folder that holds the file decides; tables of several languages are not merged. A file
// that is too large or unreadable ends the search with an empty table instead of falling back to
// the next folder.
std::shared_ptr<const Table> LoadTable(const std::string& name, bool& found) {
    found = false;
    auto table = std::make_shared<Table>();
    // A table's name is one component of a file name.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return table;
    const std::filesystem::path root = ResourcesFolder();
    for (const std::string& folder : LocalizationFolders()) {
        const std::filesystem::path path = (folder.empty() ? root : root / folder) / (name + ".strings");
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        const uintmax_t size = std::filesystem::file_size(path, error);
        if (error || size > kMaxTableSize)
            return table;
        std::ifstream in(path, std::ios::binary);
        std::string data(static_cast<size_t>(size), '\0');
        if (!in.read(data.data(), static_cast<std::streamsize>(data.size())))
            return table;
        std::string failure;
        internal::ParseStringsTable(data.data(), data.size(), *table, failure);
        found = true;
        return table;
    }
    return table;
}

// Returns shared ownership, so a table in use outlives a clearing of the cache. The language is
// consulted only at loading, so a change of language shows after ForgetStringTables.
std::shared_ptr<const Table> TableNamed(const std::string& name) {
    State& state = Strings();
    auto found = state.tables.find(name);
    if (found == state.tables.end()) {
        bool read = false;
        found = state.tables.emplace(name, LoadTable(name, read)).first;
        state.found[name] = read;
    }
    return found->second;
}

bool ToMacRoman(const std::string& text, std::string& out) {
    // The text's UTF-8 length is enough room, since Mac Roman takes one byte per character and
    // UTF-8 at least one.
    std::string buffer(text.size() + 1, '\0');
    if (!ConvertEncodedCString(text.c_str(), buffer.data(), buffer.size(), kTextEncodingUTF8, kTextEncodingMacRoman))
        return false;
    out.assign(buffer.c_str());
    return true;
}

} // namespace

void SetResourcesFolder(const std::string& folder) {
    State& state = Strings();
    state.resources = folder;
    state.resourcesSet = true;
    state.tables.clear();
    state.found.clear();
}

std::string ResourcesFolder() {
    State& state = Strings();
    if (!state.resourcesSet) {
        state.resources = DefaultResourcesFolder();
        state.resourcesSet = true;
    }
    return state.resources;
}

void RegisterStringFile(const char* name) {
    if (name)
        Strings().chain.insert(Strings().chain.begin(), name);
}

void UnregisterStringFile(const char* name) {
    if (!name)
        return;
    // Removes only the newest entry of that name; a name registered twice stays in the chain until
    // its second removal.
    auto& chain = Strings().chain;
    const auto found = std::find(chain.begin(), chain.end(), name);
    if (found != chain.end())
        chain.erase(found);
}

std::vector<std::string> StringFileChain() {
    return Strings().chain;
}

void ForgetStringTables() {
    Strings().tables.clear();
    Strings().found.clear();
}

bool AnyStringTableRead() {
    for (const std::string& name : StringFileChain()) {
        // The call is needed for its effect: it loads the table if necessary and so sets the flag
        // read next.
        TableNamed(name);
        if (Strings().found[name])
            return true;
    }
    return false;
}

std::string GetResString(const char* key) {
    if (!key)
        return std::string();
    const std::vector<std::string> chain = Strings().chain;
    for (const std::string& name : chain) {
        const std::shared_ptr<const Table> table = TableNamed(name);
        const auto found = table->find(key);
        // A missing key passes the search to the next older table, but a stored empty text ends it
        // and looks to the caller like a missing key.
        if (found != table->end() && found->second != kMissing)
            return found->second;
    }
    return std::string();
}

std::string GetResStringFromTable(const char* table, const char* key) {
    if (!table || !key)
        return std::string();
    const std::shared_ptr<const Table> found = TableNamed(table);
    const auto entry = found->find(key);
    return entry != found->end() && entry->second != kMissing ? entry->second : std::string();
}

std::string GetResStringAsMutable(const char* key) {
    return GetResString(key);
}

bool GetResStringAsCString(const char* key, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return false;
    std::string text;
    // A failed conversion gives an empty string and still returns true; false means only that
    // there was no buffer. Longer text is cut: "Hello" with size 4 becomes "Hel" and the
    // terminator.
    if (!ToMacRoman(GetResString(key), text))
        text.clear();
    const size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return true;
}

unsigned char* GetResStringAsPascalString(const char* key, unsigned char* buffer, size_t size) {
    if (!buffer || size == 0)
        return nullptr;
    std::string text;
    // A Pascal string holds its length in the first byte, hence the limit of 255. Text is never
    // cut here: "Quit" needs a size of 5, and with less the result is null and the buffer stays
    // untouched.
    if (!ToMacRoman(GetResString(key), text) || text.size() > 255 || text.size() + 1 > size)
        return nullptr;
    buffer[0] = static_cast<unsigned char>(text.size());
    std::memcpy(buffer + 1, text.data(), text.size());
    return buffer;
}

} // namespace KRN
