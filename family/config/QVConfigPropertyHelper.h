#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "text/VXPropertySet.h"

// Fills the global property set at start-up from the property files: the general "globalProps.xml" of the
// game's configuration folder, the user's "userProps.xml" (only the keys that the saved-key lists name, and
// only when its "propertyRevision" agrees with the general file's), or the files of the "propertyList"
// switch instead of both, and then the language's own "Config/globalProps.xml" of the locale folder.
//
// The application makes one before the framework's services start, once the registered directories and
// the property manager service exist, calls EstablishFilenames, LoadProperties and
// LoadLocaleSpecificProperties in that order, and deletes it at its pre-framework shutdown. Every value
// reaches the global set through SetValue, so the watchers of a key hear it; a key keeps the type of its
// first value, so a later file's value of another type leaves the earlier one in place.
//
// A missing file contributes nothing, silently. A file that is there but cannot be read or parsed
// contributes nothing either and is named in one warning of the log group "ConfigurationManager". No file
// is ever written. Without the property manager service the loaded values go nowhere. Main thread only.
class cQVConfigPropertyHelper {
public:
    // Orders keys byte by byte with the ASCII letters folded to lower case, so keys that differ only in
    // letter case are one key.
    struct cLessKeys {
        bool operator()(const std::string& left, const std::string& right) const;
    };
    using tKeySet = std::set<std::string, cLessKeys>;

    // Registered directories the paths come from.
    static constexpr uint32_t kConfigFolderID = 0xCC9F7591;
    static constexpr uint32_t kUserConfigFolderID = 0xADE2E3BA;
    static constexpr uint32_t kLocaleFolderID = 0x6CD89F8D;
    // The longest saved-key line read as a key, in bytes; a longer line is skipped whole.
    static constexpr uint32_t kMaxSavedKeyLine = 2047;
    static constexpr const char* kRevisionKey = "propertyRevision";
    static constexpr const char* kLogGroup = "ConfigurationManager";

    // Both flags take `loadUserProperties`; the global property set is looked up and held. Nothing is
    // loaded and the paths are empty.
    explicit cQVConfigPropertyHelper(bool loadUserProperties);
    cQVConfigPropertyHelper(const cQVConfigPropertyHelper&) = delete;
    cQVConfigPropertyHelper& operator=(const cQVConfigPropertyHelper&) = delete;
    ~cQVConfigPropertyHelper() = default;

    // Computes the six paths. The config folder is the first existing folder registered for
    // kConfigFolderID (empty when none exists, which leaves bare file names); the locale file lies in the
    // first existing folder registered for kLocaleFolderID (an empty path when none exists).
    void EstablishFilenames();
    // Applies the switches ("propsNoSave" or "cardConfig" clear the save flag, "propsNoLoad" or
    // "cardConfig" the load flag; they never set one), then loads the "propertyList" files, or else the
    // general file and, with the load flag, the user file, and copies the result into the global set.
    void LoadProperties();
    // Copies the locale file's values, except its "propertyRevision", into the global set.
    void LoadLocaleSpecificProperties();

    // Adds the file's values to `destination`; true when the file was read and parsed. A failed read adds
    // nothing.
    bool LoadPropertiesFile(cIVXPropertySetString& destination, const cKJString& path);
    // Reads the file and copies only the saved keys into `destination`, when the revision rule accepts it:
    // a destination that holds "propertyRevision" as an unsigned number takes only a file holding the same
    // number. True when the file was read and accepted.
    bool LoadPropertiesFileFiltered(cIVXPropertySetString& destination, const cKJString& path);
    // Loads each file of the list, separated by runs of ";", in order; a name that is not a full path is
    // taken in the config folder. Later files replace keys of earlier ones.
    void LoadPropertiesList(cIVXPropertySetString& destination, const cKJString& list);
    // Fills an empty `keys` from both saved-key files; a set that holds keys already is left as it is.
    void LoadSavedPropertyKeys(tKeySet& keys);
    // Replaces the contents of `keys` with the keys of one saved-key file: one key per line, trimmed of
    // spaces and tabs, empty lines and lines beginning with "#" skipped.
    void ParseSavedPropsFile(const char* path, tKeySet& keys);
    // SetValue on `destination` for every entry of `source`, in key order.
    static void CopyPropertySet(cIVXPropertySetString& source, cIVXPropertySetString& destination);
    // The same for the entries whose key is in `keys`.
    static void CopyPropertySetFiltered(cIVXPropertySetString& source, cIVXPropertySetString& destination,
                                        const tKeySet& keys);

    bool SaveFlag() const { return mSave; }
    bool LoadFlag() const { return mLoad; }
    const tKeySet& SavedKeys() const { return mSavedKeys; }
    const cKJString& SavedKeysPath() const { return mSavedKeysPath; }
    const cKJString& UserSavedKeysPath() const { return mUserSavedKeysPath; }
    const cKJString& UserPropertiesPath() const { return mUserPropertiesPath; }
    const cKJString& GeneralPropertiesPath() const { return mGeneralPropertiesPath; }
    const cKJString& LocalePropertiesPath() const { return mLocalePropertiesPath; }
    const cKJString& ConfigFolder() const { return mConfigFolder; }

private:
    // LoadPropertiesFile into an empty set of the helper's own, which no one watches, so the serializer
    // can fill it directly; a failed read leaves it empty.
    bool ReadPropertiesFile(cVXPropertySetString& fresh, const cKJString& path);

    bool mSave;
    bool mLoad;
    tKeySet mSavedKeys;
    // Null when the property manager service is missing.
    cKJAutoRefCount<cIVXPropertySetString> mGlobal;
    cKJString mSavedKeysPath;
    cKJString mUserSavedKeysPath;
    cKJString mUserPropertiesPath;
    cKJString mGeneralPropertiesPath;
    cKJString mLocalePropertiesPath;
    cKJString mConfigFolder;
};
