#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx::host {

// One value of a preference store: a boolean, a signed 32-bit integer, a UTF-8 string, a block of
// bytes, an array of values or a dictionary from UTF-8 names to values. Dictionary names are compared
// exactly (byte for byte); callers that want another comparison build it above. A value owns
// everything inside it; copies are deep.
class PreferenceValue {
public:
    enum class Type { kDictionary, kBoolean, kInteger, kString, kData, kArray };
    using Data = std::vector<uint8_t>;
    using Array = std::vector<PreferenceValue>;
    using Dictionary = std::map<std::string, PreferenceValue, std::less<>>;

    // An empty dictionary.
    PreferenceValue();

    static PreferenceValue MakeBoolean(bool value);
    static PreferenceValue MakeInteger(int32_t value);
    static PreferenceValue MakeString(std::string value);
    static PreferenceValue MakeData(Data value);
    static PreferenceValue MakeArray(Array value);
    static PreferenceValue MakeDictionary(Dictionary value);

    Type GetType() const { return static_cast<Type>(mValue.index()); }

    // Each typed view is null when the value holds another type; it stays valid until the value
    // changes or goes away.
    const bool* AsBoolean() const { return std::get_if<bool>(&mValue); }
    const int32_t* AsInteger() const { return std::get_if<int32_t>(&mValue); }
    const std::string* AsString() const { return std::get_if<std::string>(&mValue); }
    const Data* AsData() const { return std::get_if<Data>(&mValue); }
    const Array* AsArray() const { return std::get_if<Array>(&mValue); }
    Array* AsArray() { return std::get_if<Array>(&mValue); }
    const Dictionary* AsDictionary() const { return std::get_if<Dictionary>(&mValue); }
    Dictionary* AsDictionary() { return std::get_if<Dictionary>(&mValue); }

    bool operator==(const PreferenceValue& other) const;

private:
    // The order of the alternatives is the order of Type.
    std::variant<Dictionary, bool, int32_t, std::string, Data, Array> mValue;
};

// The preferences of one program: a dictionary of named values kept in one XML file,
// "$XDG_CONFIG_HOME/<domain>.xml" ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config).
//
// Contract:
// - The domain names the program ("com.example.tool"). It must be one path component: not empty,
//   at most kMaxDomainLength bytes, no '/' or '\', not "." or "..", no NUL or other control
//   characters. With any other domain, Load and Save fail and touch no file.
// - Load replaces the contents by the file's. A missing file is an empty store and succeeds. An
//   unreadable, oversized or malformed file leaves the store empty and fails; FailureText says what
//   went wrong and where. Bad files never crash and never throw.
// - Save writes a temporary file in the same folder, flushes it to the disk and renames it over the
//   old file, so that a crash at any moment leaves either the old file or the new one, whole. When a
//   file was refused by Load, the first Save first moves it aside to "<domain>.xml.corrupt" (or, when
//   that name is taken by an earlier copy, "<domain>.xml.corrupt-2" and so on; no copy is ever
//   replaced) rather than overwrite what may still be recovered by hand, and says on standard error
//   why the file was refused and where it went. False on any failure; the old file is then
//   untouched. SaveChanges does the same, except that when the file already holds exactly the text
//   it would write it succeeds without writing: a save with nothing changed costs no write and no
//   flush to the disk.
// - Values nested deeper than kMaxDepth are refused by Load and by Save, so a saved file always
//   loads again.
// - Changes stay in memory until Save. One store is used by one thread at a time. Two stores of the
//   same domain do not see each other's changes, and the last to save wins: a program keeps one.
class Preferences {
public:
    static constexpr size_t kMaxDomainLength = 200;
    static constexpr size_t kMaxDepth = 512;
    static constexpr size_t kMaxFileSize = 64u << 20;

    explicit Preferences(std::string domain);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    const std::string& Domain() const { return mDomain; }

    static bool IsValidDomain(std::string_view domain);
    // The file of a domain, as described above. False for an invalid domain or when no home folder is
    // known; `path` is written only on success.
    static bool FilePath(const std::string& domain, std::string& path);

    bool Load();
    bool Save();
    bool SaveChanges();
    // Why the last failed Load or Save failed; empty after a success.
    const std::string& FailureText() const { return mFailure; }

    // Null when the key is missing; valid until the store changes.
    const PreferenceValue* Find(std::string_view key) const;
    void Set(const std::string& key, PreferenceValue value);
    // False when the key was missing.
    bool Remove(std::string_view key);
    const PreferenceValue::Dictionary& Values() const { return mValues; }

private:
    bool Fail(std::string text);
    bool MoveRefusedFileAside(const std::string& path);
    bool Write(bool onlyChanges);
    // The regular file at `path` holds exactly `text`.
    static bool FileHolds(const std::string& path, const std::string& text);

    std::string mDomain;
    PreferenceValue::Dictionary mValues;
    std::string mFailure;
    bool mRefusedFile = false;
    std::string mRefusal; // why Load refused the file, for the note when it is moved aside
};

} // namespace vx::host
