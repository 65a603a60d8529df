/*
 * Checks a Win32-style registry that keeps its keys and values in a preferences store. The fixture
 * loads a store, lends it to the registry by plain pointer and can swap it for a freshly loaded
 * one to imitate a new run of the program. Small helpers wrap the Reg calls and turn their outputs
 * into values that are easy to compare. The tests then look at the result from several sides:
 * through open handles, after a restart, from a child process, and in the stored dictionary
 * itself. The store must outlive its use by the registry, so it is detached before it is replaced
 * or destroyed.
 */
#include "shell/Win32Registry.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/VXPreferences.h"
#include "shell/internal/Win32RegistryTree.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

using vx::host::Preferences;
using vx::host::PreferenceValue;

namespace {

constexpr const char* kDomain = "org.example.registry-test";
// Mac Roman: "Caf" E-acute, and the same in lower case; A-diaeresis and a-diaeresis.
constexpr const char* kUpperCafe = "CAF\x83";
constexpr const char* kLowerCafe = "caf\x8E";

constexpr LONG kOk = ERROR_SUCCESS;
constexpr LONG kCantOpen = ERROR_CANTOPEN;
constexpr LONG kMoreData = ERROR_MORE_DATA;
constexpr LONG kInvalidParameter = ERROR_INVALID_PARAMETER;
constexpr LONG kInvalidAddress = ERROR_INVALID_ADDRESS;

// The bytes of a literal, with and without its terminator.
template <size_t N> std::string Terminated(const char (&text)[N]) {
    // N counts the terminator of the literal, so "top" gives 4 bytes. The explicit length also
    // keeps zero bytes in the middle.
    return std::string(text, N);
}
template <size_t N> std::string Raw(const char (&text)[N]) {
    // Drops just the literal's own terminator: "\x00\x01\xFF" has N = 4 and gives 3 bytes, the
    // leading zero included.
    return std::string(text, N - 1);
}

const BYTE* Bytes(const char* text) {
    return reinterpret_cast<const BYTE*>(text);
}

// The size passed on includes the terminator, so "old" is set as 4 bytes and reads back as 4.
LONG SetString(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, Bytes(text.c_str()), static_cast<DWORD>(text.size() + 1));
}

// Hands over the number's 4 bytes as they lie in memory. The tests expect little-endian order,
// where 5 reads back as 05 00 00 00.
LONG SetNumber(HKEY key, const char* name, int32_t number) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// The defaults are marks and not plausible results: a field that still holds 0xBAD after a call
// was not written by it. Query overwrites the mark in size with the capacity.
struct Queried {
    LONG result = -1;
    DWORD type = 0xBAD;
    DWORD size = 0xBAD;
    std::vector<uint8_t> data;
};

// Queries with a buffer of `capacity` bytes, filled with 0xEE beforehand; one more byte after it
// shows a write past the stated size.
Queried Query(HKEY key, const char* name, DWORD capacity = 256) {
    Queried queried;
    queried.data.assign(capacity + 1, 0xEE);
    // Goes in as the room in the buffer and comes back as the size of the value, which may be
    // larger than that room.
    queried.size = capacity;
    queried.result = RegQueryValueExA(key, name, nullptr, &queried.type, queried.data.data(), &queried.size);
    return queried;
}

// Takes as many bytes as the reported size, so use it after a successful query. After kMoreData
// the size exceeds what was copied, and the text would hold 0xEE filler or run past the buffer.
std::string Text(const Queried& queried) {
    return std::string(queried.data.begin(), queried.data.begin() + queried.size);
}

// Folds every failure into null. Tests that care about the error code or the output handle call
// RegOpenKeyExA directly.
HKEY Open(HKEY root, const char* path) {
    HKEY key = reinterpret_cast<HKEY>(0x1);
    return RegOpenKeyExA(root, path, 0, KEY_READ, &key) == kOk ? key : nullptr;
}

// Returns the handle of a new or an existing key, null on failure. Pass a disposition to tell the
// two successes apart.
HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                           disposition) == kOk
               ? key
               : nullptr;
}

// Each test starts with a store that is loaded and attached. Handles taken before a Restart belong
// to the closed registry, so a test has to open its keys again afterwards.
class Win32RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }
    // Runs before the members are destroyed, so the registry lets go of the store while it still
    // exists.
    void TearDown() override { SetMacRegistryPreferences(nullptr); }

    // What a new run of the program sees: the registry closed, a new store read from the file.
    void Restart() {
        // The old store is detached first, because the assignment below destroys it. The new one
        // is attached after Load, so the registry does not start from an unread store.
        SetMacRegistryPreferences(nullptr);
        mPreferences = std::make_unique<Preferences>(kDomain);
        // The result is ignored on purpose: a first run has no file yet, and one test restarts on
        // a damaged one.
        mPreferences->Load();
        SetMacRegistryPreferences(mPreferences.get());
    }

    std::string FilePath() const {
        std::string path;
        Preferences::FilePath(kDomain, path);
        return path;
    }

    // Declared before the store, so it is destroyed after it and is in place for the store's whole
    // life.
    vx::testing::TempHome mHome;
    std::unique_ptr<Preferences> mPreferences;
};

// One value written in the first run and read back, spelled differently, in the second.
struct Stored {
    const char* name;
    HKEY root;
    const char* writePath;
    // Null stands for the default value of the key, and so does a null readName.
    const char* writeName;
    DWORD type;
    std::string bytes;
    const char* readPath;
    const char* readName;
};

// The order matters, since VerifyStored reports a row by its position. The read columns differ
// from the write columns in letter case alone, also for the Mac Roman letters, where 0x80 pairs
// with 0x8A. The bytes of the "number" row are -5 as a little-endian 32-bit integer.
const Stored kStored[] = {
    {"string", HKEY_LOCAL_MACHINE, "SOFTWARE\\VE Rovev\\The Kivos 2", "Install Dir", REG_SZ,
     Terminated("C:\\Games\\K\x80se"), "software\\ve rovev\\THE KIVOS 2", "install dir"},
    {"empty string", HKEY_LOCAL_MACHINE, "SOFTWARE\\VE Rovev\\The Kivos 2", "Empty", REG_SZ, Terminated(""),
     "Software\\VE ROVEV\\the kivos 2", "EMPTY"},
    {"default value", HKEY_LOCAL_MACHINE, "SOFTWARE\\VE Rovev", nullptr, REG_SZ, Terminated("top"),
     "software\\ve rovev", nullptr},
    {"number", HKEY_CURRENT_USER, "Software\\Morphery", "Build", REG_DWORD, Raw("\xFB\xFF\xFF\xFF"),
     "SOFTWARE\\MORPHERY", "bUILD"},
    {"binary", HKEY_CURRENT_USER, "Software\\Morphery", "Blob", REG_BINARY, Raw("\x00\x01\xFF"),
     "software\\morphery", "BLOB"},
    {"empty binary", HKEY_CURRENT_USER, "Software\\Morphery", "Nothing", REG_BINARY, "", "software\\morphery",
     "nothing"},
    {"Mac Roman letters", HKEY_CURRENT_USER, kUpperCafe, "\x80nderung", REG_SZ, Terminated("\xA5"),
     kLowerCafe, "\x8Anderung"},
};

// Returns 0 if every row reads back, else the one-based position of the first that fails, as the
// child process can pass just a number to its parent. A failure in "number", the fourth row, gives
// 4.
int VerifyStored() {
    for (size_t index = 0; index < std::size(kStored); ++index) {
        const Stored& c = kStored[index];
        const int failed = static_cast<int>(index) + 1;
        HKEY key = Open(c.root, c.readPath);
        if (!key)
            return failed;
        const Queried queried = Query(key, c.readName);
        if (queried.result != kOk || queried.type != c.type || Text(queried) != c.bytes)
            return failed;
    }
    return 0;
}

TEST_F(Win32RegistryTest, EveryTypeSurvivesARestartInAnyLetterCase) {
    for (const Stored& c : kStored) {
        SCOPED_TRACE(c.name);
        HKEY key = Create(c.root, c.writePath);
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(RegSetValueExA(key, c.writeName, 0, c.type, Bytes(c.bytes.data()),
                                 static_cast<DWORD>(c.bytes.size())),
                  kOk);
        EXPECT_EQ(RegCloseKey(key), kOk);
    }
    EXPECT_EQ(VerifyStored(), 0);
    // The registry is still open here: a second process sees only what was written back at once.
    const int failed = vx::testing::RunInChild([] {
        // Read the file before the registry inherited from the parent is closed (closing saves it).
        Preferences preferences(kDomain);
        // 100 lies outside the row positions 1 to 7, so a file that does not load is not mistaken
        // for a failed row.
        if (!preferences.Load())
            return 100;
        SetMacRegistryPreferences(&preferences);
        const int result = VerifyStored();
        // Detached here because the store is a local of this lambda and ends with it.
        SetMacRegistryPreferences(nullptr);
        return result;
    });
    ASSERT_GE(failed, 0);
    EXPECT_EQ(failed, 0) << "first case that failed in the second process: "
                         << (failed > 0 && failed <= int(std::size(kStored)) ? kStored[failed - 1].name
                                                                             : "?");
}

TEST_F(Win32RegistryTest, StoredFormIsOneDictionaryOfHives) {
    // The path is given in Mac Roman, where e-acute is 0x8E. The stored dictionary is searched
    // below with C3 A9, the UTF-8 form of the same letter.
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Caf\x8E");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetString(key, "Name", "K\x80se"), kOk);
    // Names match without regard to case, so this overwrites the value of "Name" and adds no
    // second entry.
    ASSERT_EQ(SetString(key, "NAME", "second"), kOk);
    ASSERT_EQ(SetNumber(key, nullptr, 7), kOk);
    // A second store reads the file while the registry is still open, which shows that the values
    // were written without waiting for a close.
    Preferences file(kDomain);
    ASSERT_TRUE(file.Load());
    const PreferenceValue* registry = file.Find("_Registry");
    ASSERT_NE(registry, nullptr);
    const PreferenceValue::Dictionary& hives = *registry->AsDictionary();
    // Both hives are present although just one was used; the other must be an empty dictionary.
    ASSERT_EQ(hives.size(), 2u);
    ASSERT_TRUE(hives.count("HKEY_CURRENT_USER"));
    EXPECT_TRUE(hives.at("HKEY_CURRENT_USER").AsDictionary()->empty());
    const PreferenceValue::Dictionary& values = *hives.at("HKEY_LOCAL_MACHINE")
                                                     .AsDictionary()
                                                     ->at("Software")
                                                     .AsDictionary()
                                                     ->at("Caf\xC3\xA9")
                                                     .AsDictionary();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.at("Name"), PreferenceValue::MakeString("second")) << "the first spelling stays";
    // The value set with a null name is stored under "(default)".
    EXPECT_EQ(values.at("(default)"), PreferenceValue::MakeInteger(7));
}

TEST_F(Win32RegistryTest, CreateTellsWhetherTheKeyIsNew) {
    DWORD disposition = 0;
    HKEY made = Create(HKEY_CURRENT_USER, "Software\\Morphery\\Window", &disposition);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // An existing key gives back the very same handle while the registry stays open, even when it
    // is spelled differently.
    EXPECT_EQ(Create(HKEY_CURRENT_USER, "software\\MORPHERY\\window", &disposition), made);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    Restart();
    disposition = 0;
    EXPECT_NE(Create(HKEY_CURRENT_USER, "Software\\Morphery\\Window", &disposition), nullptr);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // The disposition is optional, so null must not make the call fail.
    EXPECT_NE(Create(HKEY_CURRENT_USER, "Software\\Morphery\\Window", nullptr), nullptr);
}

TEST_F(Win32RegistryTest, PathsOpenTheSameKeyHoweverSeparated) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "A\\B\\C");
    ASSERT_NE(key, nullptr);
    // Empty path parts are skipped: leading, trailing and repeated backslashes all lead to A, B,
    // C.
    for (const char* path : {"A\\B\\C", "a\\\\b\\c", "\\A\\B\\C\\", "A\\\\\\B\\C\\\\"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, path), key);
    }
    HKEY middle = Open(HKEY_LOCAL_MACHINE, "a\\b");
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(Open(middle, "c"), key) << "a key opened as a root";
    // A null or empty path means the key itself, not an error. For a hive, a lone backslash does
    // the same.
    EXPECT_EQ(Open(key, nullptr), key);
    EXPECT_EQ(Open(key, ""), key);
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, nullptr), Open(HKEY_LOCAL_MACHINE, "\\"));
    EXPECT_NE(Open(HKEY_LOCAL_MACHINE, nullptr), Open(HKEY_CURRENT_USER, nullptr));
}

TEST_F(Win32RegistryTest, MissingKeysAndUnsupportedRootsFail) {
    ASSERT_NE(Create(HKEY_LOCAL_MACHINE, "Present"), nullptr);
    // Starts as a non-null junk value, so the check below proves that a failed open clears the
    // handle.
    HKEY key = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Present\\Missing", 0, KEY_READ, &key), kCantOpen);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, "Present"), nullptr) << "hives are apart";
    // Without a place for the handle the error is a different one, even though the key exists.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Present", 0, KEY_READ, nullptr), kInvalidAddress);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Present", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr,
                              nullptr),
              kInvalidAddress);

    // Its address serves as a handle that the registry never gave out. It must be turned down like
    // the unsupported roots.
    int stackKey = 0;
    const struct Case {
        const char* name;
        HKEY root;
    } kCases[] = {
        {"classes root", HKEY_CLASSES_ROOT},
        {"users", HKEY_USERS},
        {"performance data", HKEY_PERFORMANCE_DATA},
        {"current config", HKEY_CURRENT_CONFIG},
        {"dynamic data", HKEY_DYN_DATA},
        {"performance text", HKEY_PERFORMANCE_TEXT},
        {"performance national text", HKEY_PERFORMANCE_NLSTEXT},
        {"null", nullptr},
        {"not a key", reinterpret_cast<HKEY>(&stackKey)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Open(c.root, "Present"), nullptr);
        HKEY made = reinterpret_cast<HKEY>(0x1);
        DWORD disposition = 0;
        EXPECT_EQ(
            RegCreateKeyExA(c.root, "Present", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, &disposition),
            kCantOpen);
        EXPECT_EQ(made, nullptr);
        // A failed creation clears the handle but leaves the disposition at the value it had
        // before.
        EXPECT_EQ(disposition, 0u);
        EXPECT_EQ(SetNumber(c.root, "Value", 1), kCantOpen);
        EXPECT_EQ(Query(c.root, "Value").result, kCantOpen);
    }
}

TEST_F(Win32RegistryTest, QueryReportsSizesAndRefusesSmallBuffers) {
    HKEY key = Create(HKEY_CURRENT_USER, "Sizes");
    ASSERT_EQ(SetString(key, "Text", "hello"), kOk);
    ASSERT_EQ(SetString(key, "Empty", ""), kOk);
    ASSERT_EQ(SetNumber(key, "Number", 5), kOk);
    ASSERT_EQ(RegSetValueExA(key, "Bytes", 0, REG_BINARY, Bytes("\x01\x02\x03"), 3), kOk);
    // The size reported is that of the whole value, whether it fits or not. "hello" needs 6 bytes
    // with its terminator: room for 6 succeeds, while room for 5 gives kMoreData, still reports 6
    // and copies nothing.
    const struct Case {
        const char* name;
        DWORD capacity;
        LONG result;
        DWORD type;
        DWORD size;
        std::string data;
    } kCases[] = {
        {"Text", 6, kOk, REG_SZ, 6, std::string("hello\0", 6)},
        {"Text", 100, kOk, REG_SZ, 6, std::string("hello\0", 6)},
        {"Text", 5, kMoreData, REG_SZ, 6, ""},
        {"Empty", 1, kOk, REG_SZ, 1, std::string(1, '\0')},
        {"Empty", 0, kMoreData, REG_SZ, 1, ""},
        {"Number", 4, kOk, REG_DWORD, 4, std::string("\x05\0\0\0", 4)},
        {"Number", 3, kMoreData, REG_DWORD, 4, ""},
        {"Bytes", 3, kOk, REG_BINARY, 3, "\x01\x02\x03"},
        {"Bytes", 2, kMoreData, REG_BINARY, 3, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.capacity) + " bytes");
        const Queried queried = Query(key, c.name, c.capacity);
        EXPECT_EQ(queried.result, c.result);
        EXPECT_EQ(queried.type, c.type);
        EXPECT_EQ(queried.size, c.size);
        const size_t copied = c.result == kOk ? c.size : 0;
        EXPECT_EQ(std::string(queried.data.begin(), queried.data.begin() + copied), c.data);
        // Everything after the copied bytes must still be filler. For a refused value that is the
        // entire buffer, so a partial copy is caught too.
        for (size_t index = copied; index < queried.data.size(); ++index)
            ASSERT_EQ(queried.data[index], 0xEE) << "written past the value at " << index;

        DWORD type = 0;
        DWORD size = 0;
        // Without a buffer the call succeeds and reports the size, so a caller can ask first and
        // allocate afterwards.
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), kOk);
        EXPECT_EQ(size, c.size) << "the size alone";
        // With no outputs at all the call just tells whether the value exists.
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, nullptr, nullptr), kOk);
    }
    BYTE buffer[8];
    // A buffer without a size gives the call no limit to write within, so it is refused.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, buffer, nullptr), kInvalidParameter);
}

TEST_F(Win32RegistryTest, StringIsReadWithinItsStatedSize) {
    HKEY key = Create(HKEY_CURRENT_USER, "Strings");
    // The text ends at the first zero byte or at the stated size, whichever comes first. "ab\0cd"
    // with size 5 is stored as "ab", and "abcdef" with size 3 as "abc".
    const struct Case {
        const char* name;
        std::string buffer;
        DWORD size;
        std::string stored;
    } kCases[] = {
        {"with terminator", std::string("abc\0", 4), 4, "abc"},
        {"length without terminator", "abcdef", 6, "abcdef"},
        {"cut by the size", "abcdef", 3, "abc"},
        {"terminator first", std::string("ab\0cd", 5), 5, "ab"},
        {"size zero", "abc", 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Exactly the stated bytes on the heap, so a read past them is caught.
        auto bytes = std::make_unique<BYTE[]>(c.buffer.size());
        std::memcpy(bytes.get(), c.buffer.data(), c.buffer.size());
        ASSERT_EQ(RegSetValueExA(key, "Value", 0, REG_SZ, bytes.get(), c.size), kOk);
        const Queried queried = Query(key, "Value");
        ASSERT_EQ(queried.result, kOk);
        // A terminator is added on reading even if none was passed in: "abcdef" set with 6 bytes
        // reads back as 7.
        EXPECT_EQ(queried.size, c.stored.size() + 1);
        EXPECT_EQ(Text(queried), c.stored + '\0');
    }
}

TEST_F(Win32RegistryTest, UnsupportedTypesAreRefusedAndStoreNothing) {
    HKEY key = Create(HKEY_CURRENT_USER, "Types");
    ASSERT_EQ(SetString(key, "Kept", "old"), kOk);
    // With the literal's own terminator this is 5 bytes ending in two zeros, a well-formed string
    // list. The multi-string row is therefore refused for its type, not for its contents.
    const char kText[] = "a\0b\0";
    const int16_t kShort = 5;
    const struct Case {
        const char* name;
        DWORD type;
        const BYTE* data;
        DWORD size;
        LONG result;
    } kCases[] = {
        {"multi string", REG_MULTI_SZ, Bytes(kText), sizeof kText, kInvalidParameter},
        {"expandable string", REG_EXPAND_SZ, Bytes(kText), sizeof kText, kInvalidParameter},
        {"none", REG_NONE, Bytes(kText), 1, kInvalidParameter},
        {"unknown", 99, Bytes(kText), 1, kInvalidParameter},
        {"short number", REG_DWORD, reinterpret_cast<const BYTE*>(&kShort), sizeof kShort, kInvalidParameter},
        {"no data", REG_SZ, nullptr, 4, kCantOpen},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row is tried on an existing and on a new name: the refusal must neither damage the
        // old value nor leave an empty one behind.
        EXPECT_EQ(RegSetValueExA(key, "Kept", 0, c.type, c.data, c.size), c.result);
        EXPECT_EQ(RegSetValueExA(key, "New", 0, c.type, c.data, c.size), c.result);
        EXPECT_EQ(Text(Query(key, "Kept")), std::string("old\0", 4));
        EXPECT_EQ(Query(key, "New").result, kCantOpen);
    }
    // Reads both names once more from the file, in case a refused value got into the store but not
    // into the open registry.
    Restart();
    HKEY reopened = Open(HKEY_CURRENT_USER, "Types");
    EXPECT_EQ(Text(Query(reopened, "Kept")), std::string("old\0", 4));
    EXPECT_EQ(Query(reopened, "New").result, kCantOpen);
}

TEST_F(Win32RegistryTest, NamesThatHoldNoReadableValue) {
    // A hand-edited file may hold types this registry never writes.
    PreferenceValue::Dictionary key;
    key.emplace("List", PreferenceValue::MakeArray({PreferenceValue::MakeString("a")}));
    key.emplace("Flag", PreferenceValue::MakeBoolean(true));
    key.emplace("Sub", PreferenceValue::MakeDictionary({}));
    PreferenceValue::Dictionary hive;
    hive.emplace("Odd", PreferenceValue::MakeDictionary(key));
    PreferenceValue::Dictionary registry;
    // The hive name is in lower case, unlike the one the registry writes itself, so finding it
    // relies on matching without regard to case.
    registry.emplace("hkey_local_machine", PreferenceValue::MakeDictionary(hive));
    // The registry is closed while the store is edited and attached again afterwards, so the next
    // call loads the edited tree.
    SetMacRegistryPreferences(nullptr);
    mPreferences->Set("_Registry", PreferenceValue::MakeDictionary(registry));
    SetMacRegistryPreferences(mPreferences.get());

    HKEY odd = Open(HKEY_LOCAL_MACHINE, "ODD");
    ASSERT_NE(odd, nullptr);
    // 0xBAD marks an output the call leaves alone. A list reports its type and a size of 0, a flag
    // and a subkey just a type, and a missing name nothing.
    const struct Case {
        const char* name;
        DWORD type;
        DWORD size;
    } kCases[] = {
        {"list", REG_MULTI_SZ, 0},
        {"flag", REG_NONE, 0xBAD},
        {"sub", REG_TYPE_SUBKEY, 0xBAD},
        {"missing", 0xBAD, 0xBAD},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Queried queried = Query(odd, c.name, 0xBAD);
        EXPECT_EQ(queried.result, kCantOpen);
        EXPECT_EQ(queried.type, c.type);
        EXPECT_EQ(queried.size, c.size);
    }
    // Unknown types are kept as they were when the registry is written back.
    ASSERT_EQ(SetNumber(odd, "Added", 1), kOk);
    Preferences file(kDomain);
    ASSERT_TRUE(file.Load());
    const PreferenceValue::Dictionary& hives = *file.Find("_Registry")->AsDictionary();
    EXPECT_EQ(hives.count("HKEY_LOCAL_MACHINE"), 0u) << "the stored spelling of the hive stays";
    EXPECT_EQ(hives.at("hkey_local_machine").AsDictionary()->at("Odd").AsDictionary()->at("List"),
              key.at("List"));
}

TEST_F(Win32RegistryTest, ValueReplacesASubkeyAndItsHandles) {
    HKEY parent = Create(HKEY_LOCAL_MACHINE, "Parent");
    HKEY child = Create(HKEY_LOCAL_MACHINE, "Parent\\Child\\Grandchild");
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(SetNumber(child, "Deep", 1), kOk);
    // The name matches the subkey "Child" without regard to case, so the value takes its place and
    // everything below it goes, Grandchild included.
    ASSERT_EQ(SetNumber(parent, "CHILD", 2), kOk);
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "Parent\\Child"), nullptr);
    EXPECT_EQ(Query(child, "Deep").result, kCantOpen) << "the old handle is refused";
    EXPECT_EQ(SetNumber(child, "Deep", 3), kCantOpen);
    const Queried queried = Query(parent, "child");
    EXPECT_EQ(queried.result, kOk);
    EXPECT_EQ(queried.type, REG_DWORD);

    // Creating the key again turns the value back into a key.
    DWORD disposition = 0;
    EXPECT_NE(Create(parent, "Child", &disposition), nullptr);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The name now stands for a key again, so a query by value name reports the subkey type and no
    // longer the number.
    EXPECT_EQ(Query(parent, "child").type, REG_TYPE_SUBKEY);
}

TEST_F(Win32RegistryTest, HandlesEndWithTheRegistry) {
    HKEY key = Create(HKEY_CURRENT_USER, "Session");
    ASSERT_EQ(SetNumber(key, "Count", 1), kOk);
    CloseMacRegistry();
    EXPECT_EQ(SetNumber(key, "Count", 2), kCantOpen);
    // The store is still attached, so this call opens the registry again by itself. The value set
    // before the close is there, but it needs a new handle.
    HKEY again = Open(HKEY_CURRENT_USER, "session");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Text(Query(again, "COUNT")), std::string("\x01\0\0\0", 4));
}

// Keys made after a key is gone often take its memory; its handle must still name nothing.
TEST_F(Win32RegistryTest, AStaleHandleNeverReachesALaterKey) {
    struct Case {
        const char* name;
        bool closeRegistry;
    };
    const Case kCases[] = {{"key replaced by a value", false}, {"registry closed", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // In the second round "Doomed" is the number left by the first, and creating the key
        // replaces it.
        HKEY stale = Create(HKEY_CURRENT_USER, "Doomed");
        ASSERT_NE(stale, nullptr);
        if (c.closeRegistry) {
            CloseMacRegistry();
        } else {
            ASSERT_EQ(SetNumber(HKEY_CURRENT_USER, "Doomed", 1), kOk);
        }
        std::vector<HKEY> later;
        // A run of 64 new keys gives the freed memory a good chance of being used again. Comparing
        // handles alone would not do, so the stale one is also used for writing, reading, opening
        // and creating.
        for (int index = 0; index < 64; ++index) {
            later.push_back(Create(HKEY_CURRENT_USER, ("Later\\" + std::to_string(index)).c_str()));
            ASSERT_NE(later.back(), nullptr);
            EXPECT_NE(later.back(), stale);
        }
        EXPECT_EQ(SetNumber(stale, "Leak", 5), kCantOpen);
        EXPECT_EQ(Query(stale, "Leak").result, kCantOpen);
        EXPECT_EQ(Open(stale, nullptr), nullptr);
        EXPECT_EQ(Create(stale, "Child"), nullptr);
        // Had one of the calls above reached a live key, its "Leak" value or "Child" key would
        // turn up here.
        for (HKEY key : later) {
            EXPECT_EQ(Query(key, "Leak").result, kCantOpen);
            EXPECT_EQ(Open(key, "Child"), nullptr);
        }
    }
}

TEST_F(Win32RegistryTest, NestingIsLimitedBeforeAnythingIsMade) {
    std::string deepest;
    // Starts at 2 because the hive itself takes the first level. If kMaxDepth were 4, the path
    // would be three parts long, k\k\k\.
    for (size_t level = 2; level <= HKEY_Mac::kMaxDepth; ++level)
        deepest += "k\\";
    HKEY key = Create(HKEY_CURRENT_USER, deepest.c_str());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Create(key, "one more"), nullptr);
    EXPECT_EQ(Create(HKEY_CURRENT_USER, ("other\\" + deepest).c_str()), nullptr);
    // The path above is one level too deep. Its first part would have fitted, but it must not be
    // left behind by the failed call.
    EXPECT_EQ(Open(HKEY_CURRENT_USER, "other"), nullptr);
    // Values do not count as a level, so the deepest key can still hold one and must load again
    // after the restart.
    ASSERT_EQ(SetNumber(key, "Bottom", 9), kOk);
    Restart();
    EXPECT_NE(Open(HKEY_CURRENT_USER, deepest.c_str()), nullptr) << mPreferences->FailureText();
}

TEST_F(Win32RegistryTest, BadPreferencesStartAnEmptyRegistry) {
    const std::string garbage = "<preferences><dict><key>_Registry</key><dict><key>HKEY_CURRENT";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the restart reads it.
    std::ofstream(FilePath()) << garbage;
    Restart();
    EXPECT_FALSE(mPreferences->FailureText().empty());
    EXPECT_EQ(Open(HKEY_CURRENT_USER, "Anything"), nullptr);
    ASSERT_NE(Create(HKEY_CURRENT_USER, "Fresh"), nullptr);
    // The damaged text must be kept next to the original under ".corrupt", so starting empty does
    // not destroy it.
    std::ifstream aside(FilePath() + ".corrupt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), garbage);

    // A "_Registry" of another type is replaced as well.
    SetMacRegistryPreferences(nullptr);
    mPreferences->Set("_Registry", PreferenceValue::MakeInteger(3));
    SetMacRegistryPreferences(mPreferences.get());
    EXPECT_EQ(InitMacRegistry(), 0);
    EXPECT_EQ(mPreferences->Find("_Registry")->GetType(), PreferenceValue::Type::kDictionary);
    EXPECT_NE(Open(HKEY_LOCAL_MACHINE, nullptr), nullptr);
    Restart();
    // The integer took the place of the whole tree, so the key made earlier in this test is gone
    // after the restart.
    EXPECT_EQ(Open(HKEY_CURRENT_USER, "Fresh"), nullptr);
}

TEST_F(Win32RegistryTest, ARunWritesTheFileWhereTheRegistryChangesAndAlwaysAtItsClose) {
    // A write puts a new file in place by rename; the file held open keeps its inode from going to a new one.
    const auto inode = [this] {
        struct stat info {};
        // Returns 0 if there is no file. The loop rules that out before each step, so a change of
        // inode there means a replaced file and not a first one.
        return stat(FilePath().c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    // The first run makes the registry's roots and writes them.
    ASSERT_EQ(InitMacRegistry(), 0);
    ASSERT_EQ(SetNumber(Create(HKEY_CURRENT_USER, "Game"), "Count", 1), kOk);
    CloseMacRegistry();
    Restart();

    struct Case {
        const char* name;
        std::function<void()> step;
        bool written;
    };
    // The rows run in order and build on each other: Count is 1 until the fourth row sets it to 2.
    // Setting the same value again must not write, while the close writes although nothing has
    // changed since.
    const Case kCases[] = {
        {"the registry loaded at the start", [] { ASSERT_EQ(InitMacRegistry(), 0); }, false},
        {"a key opened", [] { ASSERT_NE(Open(HKEY_CURRENT_USER, "Game"), nullptr); }, false},
        {"the same value set again", [] { ASSERT_EQ(SetNumber(Open(HKEY_CURRENT_USER, "Game"), "Count", 1), kOk); },
         false},
        {"a value changed", [] { ASSERT_EQ(SetNumber(Open(HKEY_CURRENT_USER, "Game"), "Count", 2), kOk); }, true},
        {"a key made", [] { ASSERT_NE(Create(HKEY_CURRENT_USER, "Game\\Saves"), nullptr); }, true},
        {"the registry closed at the end, unchanged", [] { CloseMacRegistry(); }, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ino_t before = inode();
        ASSERT_NE(before, ino_t(0));
        std::ifstream holder(FilePath());
        c.step();
        EXPECT_EQ(inode() != before, c.written);
    }
    Restart();
    // Checks the lowest byte of the little-endian number, enough to tell 2 from the 1 of the first
    // run.
    EXPECT_EQ(Query(Open(HKEY_CURRENT_USER, "Game"), "Count").data[0], 2);
    EXPECT_NE(Open(HKEY_CURRENT_USER, "Game\\Saves"), nullptr);
}

TEST_F(Win32RegistryTest, NothingWorksWithoutAStore) {
    // With the store detached every call has to report failure by its own means: a code, a null
    // handle or false.
    SetMacRegistryPreferences(nullptr);
    EXPECT_EQ(InitMacRegistry(), -43);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, nullptr), nullptr);
    EXPECT_EQ(Create(HKEY_CURRENT_USER, "Key"), nullptr);
    EXPECT_EQ(SetNumber(HKEY_CURRENT_USER, "Value", 1), kCantOpen);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Value").result, kCantOpen);
    // Closing a key fails as well, even for a predefined root, and gives 1 where the other calls
    // give kCantOpen.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 1);
    EXPECT_FALSE(SaveMacRegistry());
}

} // namespace
