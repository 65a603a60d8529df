/*
 * Settings travel in one direction here: command line switches and registered folders choose the
 * files, each XML file is read whole and parsed into a private property set, and the surviving
 * values are copied key by key into the global set. The user's file passes two gates on the way, a
 * revision comparison and a list of permitted keys that is parsed from text files when first
 * needed. The paths are members filled by EstablishFilenames, so a load that runs before it finds
 * empty paths and reads nothing. Failures stay local to one file: the steps after it still run
 * with what was collected so far.
 */
#include "family/config/QVConfigPropertyHelper.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "family/common/QVAppCommon.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJStream.h"
#include "files/KJPathFunctions.h"
#include "files/KJTextFile.h"
#include "framework/VXFrameWork.h"
#include "system/KJCmdLine.h"
#include "system/KJStd.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"
#include "text/VXPropertySetSerializerXml.h"

namespace {

constexpr int32_t kWarningLevel = 3;

using tKey = cIVXPropertySetString::tKey;

// Works on plain byte values, independent of the C locale: 'Q' (81) becomes 81 - 65 + 97 = 113,
// 'q', while digits, punctuation and bytes above 127 come back unchanged.
unsigned char FoldCase(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Null when there is no framework yet; both switch helpers below then report the switch as absent
// instead of failing.
cKJCmdLine* CommandLine() {
    cIVXFrameWork* framework = KJGetFramework();
    return framework != nullptr ? framework->CommandLine() : nullptr;
}

bool SwitchPresent(const char* name) {
    cKJCmdLine* commandLine = CommandLine();
    return commandLine != nullptr && commandLine->IsSwitchPresent(name);
}

// `value` means something only when the result is true; without a command line it is not touched.
bool SwitchValue(const char* name, cKJString& value) {
    cKJCmdLine* commandLine = CommandLine();
    return commandLine != nullptr && commandLine->IsSwitchPresent(name, value, cIVXCmdLine::kKeepQuotes);
}

// The first registered path of the id that names an existing folder, or empty.
cKJString FirstExistingFolder(uint32_t id) {
    std::vector<cKJString> folders;
    if (QV::DirList(id, &folders, true, false)) {
        for (const cKJString& folder : folders) {
            if (cKJDirectory::DoesDirectoryExist(folder)) {
                return folder;
            }
        }
    }
    return cKJString();
}

// A broken settings file would otherwise go unnoticed: its values silently fall back to the defaults.
void WarnUnreadable(const cIVXString& path, const char* reason) {
    cKJStd(cKJStd::kLogMessageType, "QVConfigPropertyHelper", __LINE__)
        .LogSprintf(cQVConfigPropertyHelper::kLogGroup, kWarningLevel, "Settings file %s ignored: %s",
                    path.ToChar(), reason);
}

// The bytes of a whole file, handed to the serializer as a stream. The serializer takes its input one
// byte at a time, which over a file stream costs a library call per byte; the file is read in one piece
// instead.
class cBufferIStream : public cKJIStream {
public:
    explicit cBufferIStream(std::string bytes) : mBytes(std::move(bytes)) {}

    bool Skip(uint32_t count) override {
        // The request is compared with what is left rather than added to the position, so a huge
        // count cannot overflow. With 10 bytes and position 8, Skip(3) sees 3 > 2, moves to 10 and
        // fails. The subtraction cannot wrap because mPosition never passes the size.
        if (count > mBytes.size() - mPosition) {
            mPosition = mBytes.size();
            mError = true;
            return false;
        }
        mPosition += count;
        return true;
    }
    bool GetSint8(int8_t& value) override {
        if (mPosition == mBytes.size()) {
            mError = true;
            return false;
        }
        value = static_cast<int8_t>(mBytes[mPosition++]);
        return true;
    }
    // All or nothing: a request for more than remains copies no byte and uses up the stream, so a
    // parser that goes on after the failure cannot pick up stray data from the middle of the file.
    bool GetVoid(void* bytes, uint32_t count) override {
        if (count > mBytes.size() - mPosition) {
            mPosition = mBytes.size();
            mError = true;
            return false;
        }
        std::memcpy(bytes, mBytes.data() + mPosition, count);
        mPosition += count;
        return true;
    }
    // Once set, the error stays set for the life of the stream.
    bool GetError() override { return mError; }

private:
    std::string mBytes;
    size_t mPosition = 0;
    bool mError = false;
};

// The whole file in `bytes`; else false with the reason in `fault`.
bool ReadWholeFile(const cIVXString& path, std::string& bytes, const char*& fault) {
    // Tested before opening, so that the warning names a folder as such and not as a general
    // failure to open or read.
    if (cKJDirectory::DoesDirectoryExist(path)) {
        fault = "it is a folder";
        return false;
    }
    cKJFile file(path);
    if (!file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        fault = "it cannot be opened";
        return false;
    }
    const int32_t length = file.Length();
    // Has to come before the cast to size_t, where -1 would turn into an enormous size for resize.
    if (length < 0) {
        fault = "its length cannot be read";
        return false;
    }
    bytes.resize(static_cast<size_t>(length));
    if (length > 0 && !file.Read(bytes.data(), static_cast<uint32_t>(length))) {
        fault = "it cannot be read";
        return false;
    }
    // A file of zero bytes skips the read above and ends here as a fault, so it earns a warning
    // instead of passing for a file without entries.
    if (bytes.empty()) {
        fault = "it is empty";
        return false;
    }
    return true;
}

// `revision` is written only on success; the caller's initial value survives a missing key.
bool Revision(const cIVXPropertySetString& set, uint32_t& revision) {
    AnyUint32 value;
    if (!set.Value(tKey(cQVConfigPropertyHelper::kRevisionKey), &value)) {
        return false;
    }
    revision = value.Get();
    return true;
}

} // namespace

// "ab" sorts before "ABC" because the shared two letters fold to the same bytes and 2 < 3; "Abc"
// sorts before "abD" at the third byte. For "Key" and "KEY" both directions give false, which is
// how the set recognizes a duplicate.
bool cQVConfigPropertyHelper::cLessKeys::operator()(const std::string& left, const std::string& right) const {
    const size_t common = left.size() < right.size() ? left.size() : right.size();
    for (size_t index = 0; index < common; ++index) {
        const unsigned char a = FoldCase(static_cast<unsigned char>(left[index]));
        const unsigned char b = FoldCase(static_cast<unsigned char>(right[index]));
        if (a != b) {
            return a < b;
        }
    }
    return left.size() < right.size();
}

cQVConfigPropertyHelper::cQVConfigPropertyHelper(bool loadUserProperties)
    : mSave(loadUserProperties), mLoad(loadUserProperties) {
    // The only lookup of the global set: a property manager that appears after construction is not
    // picked up by this object.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cVXPropertyManager::kServiceID, cIVXPropertySetString::kIID,
                                    mGlobal.AsPPVoidParam());
    }
}

void cQVConfigPropertyHelper::EstablishFilenames() {
    // Folder and file name are joined below without adding a separator, so a registered folder has
    // to end in one.
    mConfigFolder = FirstExistingFolder(kConfigFolderID);
    mSavedKeysPath = mConfigFolder + "savedProps.txt";
    mUserSavedKeysPath = mConfigFolder + "userSavedProps.txt";
    mGeneralPropertiesPath = mConfigFolder + "globalProps.xml";

    cKJString userFolder;
    QV::Dir(kUserConfigFolderID, &userFolder, true, false);
    mUserPropertiesPath = userFolder + "userProps.xml";

    const cKJString localeFolder = FirstExistingFolder(kLocaleFolderID);
    // With no locale folder the path stays empty, which ReadPropertiesFile turns down. Joining
    // anyway would give a relative path that might hit an unrelated file.
    mLocalePropertiesPath = localeFolder.empty() ? cKJString() : localeFolder + "Config/globalProps.xml";
}

void cQVConfigPropertyHelper::LoadProperties() {
    const bool cardConfig = SwitchPresent("cardConfig");
    if (SwitchPresent("propsNoSave") || cardConfig) {
        mSave = false;
    }
    if (SwitchPresent("propsNoLoad") || cardConfig) {
        mLoad = false;
    }

    // The files are merged here first, so that a watcher of the global set hears one final value
    // per key from this call. If the general file says 1 and the user file 3, only 3 is announced.
    cVXPropertySetString loaded;
    cKJString list;
    if (SwitchValue("propertyList", list)) {
        LoadPropertiesList(loaded, list);
    } else {
        // The result is not needed: if the general file is missing, `loaded` holds no revision,
        // and the user file is then accepted whatever its own revision is.
        ReadPropertiesFile(loaded, mGeneralPropertiesPath);
        if (mLoad) {
            LoadPropertiesFileFiltered(loaded, mUserPropertiesPath);
        }
    }
    if (mGlobal != nullptr) {
        CopyPropertySet(loaded, *mGlobal);
    }
}

void cQVConfigPropertyHelper::LoadLocaleSpecificProperties() {
    cVXPropertySetString loaded;
    ReadPropertiesFile(loaded, mLocalePropertiesPath);
    // The revision pairs the general file with the user file. Left in, the locale file's number
    // would replace the general file's in the global set.
    loaded.ClearValue(tKey(kRevisionKey));
    if (mGlobal != nullptr) {
        CopyPropertySet(loaded, *mGlobal);
    }
}

bool cQVConfigPropertyHelper::LoadPropertiesFile(cIVXPropertySetString& destination, const cKJString& path) {
    cVXPropertySetString loaded;
    if (!ReadPropertiesFile(loaded, path)) {
        return false;
    }
    CopyPropertySet(loaded, destination);
    return true;
}

bool cQVConfigPropertyHelper::ReadPropertiesFile(cVXPropertySetString& fresh, const cKJString& path) {
    if (path.empty() || !cKJFile::FileExists(path)) {
        return false;
    }
    std::string bytes;
    const char* fault = nullptr;
    if (!ReadWholeFile(path, bytes, fault)) {
        WarnUnreadable(path, fault);
        return false;
    }
    // Both are counted objects that the parser and the record access may hold while reading.
    cKJAutoRefCount<cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>> serializer(
        new cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>());
    cKJAutoRefCount<cBufferIStream> stream(new cBufferIStream(std::move(bytes)));
    if (!serializer->Read(*stream, fresh)) {
        // The entries before the fault are dropped with the rest of the file.
        fresh.ClearAll();
        WarnUnreadable(path, "it is not a well-formed XML property set");
        return false;
    }
    return true;
}

bool cQVConfigPropertyHelper::LoadPropertiesFileFiltered(cIVXPropertySetString& destination,
                                                         const cKJString& path) {
    cVXPropertySetString loaded;
    if (!ReadPropertiesFile(loaded, path)) {
        return false;
    }
    uint32_t expected = 0;
    // With 7 in the destination, a file holding 7 passes, while one holding 6 or no revision at
    // all is refused without a warning. A destination without a revision accepts any file.
    if (Revision(destination, expected)) {
        uint32_t found = 0;
        if (!Revision(loaded, found) || found != expected) {
            return false;
        }
    }
    // Runs only for an accepted file, so a refused one costs no reading of the key lists. The keys
    // stay in the member and serve later calls.
    LoadSavedPropertyKeys(mSavedKeys);
    CopyPropertySetFiltered(loaded, destination, mSavedKeys);
    return true;
}

void cQVConfigPropertyHelper::LoadPropertiesList(cIVXPropertySetString& destination, const cKJString& list) {
    cKJString remaining = list;
    cKJString token;
    while (remaining.SplitTokenSeparated(';', token)) {
        const cKJString path = IsFullPath(token) ? token : mConfigFolder + token;
        // The result is ignored on purpose of the loop: one bad name in the list does not keep the
        // files after it from loading.
        LoadPropertiesFile(destination, path);
    }
}

void cQVConfigPropertyHelper::LoadSavedPropertyKeys(tKeySet& keys) {
    if (!keys.empty()) {
        return;
    }
    ParseSavedPropsFile(mSavedKeysPath.ToChar(), keys);
    // A second set is needed because ParseSavedPropsFile clears its target first; parsing the
    // user's list straight into `keys` would lose the general list. A key in both lists keeps the
    // spelling of the first.
    tKeySet userKeys;
    ParseSavedPropsFile(mUserSavedKeysPath.ToChar(), userKeys);
    keys.insert(userKeys.begin(), userKeys.end());
}

void cQVConfigPropertyHelper::ParseSavedPropsFile(const char* path, tKeySet& keys) {
    // Cleared before any check, so every early return leaves an empty set and not the keys of an
    // earlier file.
    keys.clear();
    const cKJString filePath(path);
    if (filePath.empty()) {
        return;
    }
    if (cKJDirectory::DoesDirectoryExist(filePath)) {
        WarnUnreadable(filePath, "it is a folder");
        return;
    }
    cKJTextFile file(filePath);
    if (!file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        // A missing list is normal and stays silent; only a file that exists but will not open is
        // worth a warning.
        if (cKJFile::FileExists(filePath)) {
            WarnUnreadable(filePath, "it cannot be opened");
        }
        return;
    }
    cKJString line;
    uint32_t lineNumber = 0;
    while (file.ReadLine(line)) {
        // Counts skipped, empty and comment lines too, so the number in the warning matches the
        // one a text editor shows.
        ++lineNumber;
        // Cutting an over-long line would turn its pieces into keys that nobody wrote.
        if (line.size() > kMaxSavedKeyLine) {
            cKJStd(cKJStd::kLogMessageType, "QVConfigPropertyHelper", __LINE__)
                .LogSprintf(kLogGroup, kWarningLevel, "Saved-key line %u of %s skipped: longer than %u bytes",
                            lineNumber, filePath.ToChar(), kMaxSavedKeyLine);
            continue;
        }
        // Trimming comes first, so an indented "  # note" also counts as a comment, and the empty
        // test guards line[0]. The length above is measured before trimming, so 2048 bytes of
        // mostly spaces are skipped as well.
        line.Trim();
        if (line.empty() || line[0] == '#') {
            continue;
        }
        keys.insert(line);
    }
}

void cQVConfigPropertyHelper::CopyPropertySet(cIVXPropertySetString& source,
                                              cIVXPropertySetString& destination) {
    tKey key;
    const cIVXAny* value = nullptr;
    for (bool more = source.FirstKeyAndValue(&key, &value); more;
         more = source.NextKeyAndValue(&key, &value)) {
        // Entries are set one at a time, so keys that the source lacks keep their value in the
        // destination.
        destination.SetValue(key, *value);
    }
}

void cQVConfigPropertyHelper::CopyPropertySetFiltered(cIVXPropertySetString& source,
                                                      cIVXPropertySetString& destination,
                                                      const tKeySet& keys) {
    tKey key;
    const cIVXAny* value = nullptr;
    for (bool more = source.FirstKeyAndValue(&key, &value); more;
         more = source.NextKeyAndValue(&key, &value)) {
        // The lookup uses the set's own ordering, so "EnableFoo" in the file matches "enablefoo"
        // in the list. The destination receives the key as the file spells it.
        if (keys.count(std::string(key.data(), key.size())) != 0) {
            destination.SetValue(key, *value);
        }
    }
}
