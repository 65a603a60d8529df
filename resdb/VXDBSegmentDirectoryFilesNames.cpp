#include <cstdio>

#include "files/KJHash.h"
#include "files/KJPathFunctions.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"

namespace {

constexpr uint32_t kIdDigits = 8;
constexpr uint32_t kIdAndGroupDigits = 16;
constexpr uint32_t kTextKeyMark = 0xFF000000;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint32_t HexValue(const char* digits) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < kIdDigits; ++i) {
        const char c = digits[i];
        const uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = (value << 4) | digit;
    }
    return value;
}

// Splits a file name into its base name and its extension without the dot.
void SplitFileName(const cIVXString& fileName, cKJString& name, cKJString& extension) {
    Splitpath(fileName, nullptr, nullptr, &name, &extension);
    if (!extension.empty() && extension[0] == '.') {
        extension.erase(0, 1);
    }
}

} // namespace

bool cVXDBSegmentDirectoryFiles::GetKeyFromFileName(const cIVXString& name, const cIVXString& extension,
                                                    cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    if (mConverter) {
        cKJString fileName;
        Makepath(fileName, nullptr, nullptr, &name, extension.Strlen() > 0 ? &extension : nullptr);
        if (!mConverter->FileNameToKey(fileName, key, this)) {
            return false;
        }
        if (cIVXPersistDBSegmentNamespace* keyNamespace = GetKeyNamespace()) {
            const cVXPersistResourceKey local = key;
            keyNamespace->TranslateToGlobalKey(local, key);
        }
        return true;
    }

    uint32_t group = mDefaultGroup;
    uint32_t instance = 0;
    bool found = false;
    const char* text = name.ToChar();
    const uint32_t length = name.Strlen();
    if (length >= kIdDigits) {
        if (mAllowIdAtStart) {
            const uint32_t limit = length < kIdAndGroupDigits ? length : kIdAndGroupDigits;
            uint32_t digits = 0;
            while (digits < limit && IsHexDigit(text[digits])) {
                ++digits;
            }
            if (digits >= kIdDigits) {
                instance = HexValue(text);
                found = true;
                if (digits == kIdAndGroupDigits) {
                    group = HexValue(text + kIdDigits);
                }
            }
        }
        if (!found && mAllowIdAtEnd) {
            const uint32_t limit = length < kIdAndGroupDigits ? length : kIdAndGroupDigits;
            uint32_t digits = 0;
            while (digits < limit && IsHexDigit(text[length - 1 - digits])) {
                ++digits;
            }
            if (digits == kIdAndGroupDigits) {
                group = HexValue(text + length - kIdDigits);
                instance = HexValue(text + length - kIdAndGroupDigits);
                found = true;
            } else if (digits >= kIdDigits) {
                instance = HexValue(text + length - kIdDigits);
                found = true;
            }
        }
    }
    if (!found && mAllowTextAsKey) {
        instance = nKJHash::CRC24(text, nKJHash::kKeepCase) | kTextKeyMark;
        found = true;
    }
    uint32_t type = 0;
    if (!found || !mExtensionMap.ExtensionToRESID(extension, type)) {
        return false;
    }
    key.type = type;
    key.group = group;
    key.instance = instance;
    if (cIVXPersistDBSegmentNamespace* keyNamespace = GetKeyNamespace()) {
        const cVXPersistResourceKey local = key;
        keyNamespace->TranslateToGlobalKey(local, key);
    }
    return true;
}

bool cVXDBSegmentDirectoryFiles::IsFileNameValid(const cIVXString& fileName) {
    cKJLock lock(GetSegmentLock());
    if (mConverter) {
        return mConverter->IsFileNameValid(fileName, this);
    }
    cKJString name;
    cKJString extension;
    SplitFileName(fileName, name, extension);
    cVXPersistResourceKey key;
    return GetKeyFromFileName(name, extension, key);
}

bool cVXDBSegmentDirectoryFiles::getFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name,
                                                    cIVXString& extension) {
    cVXPersistResourceKey local = key;
    if (cIVXPersistDBSegmentNamespace* keyNamespace = GetKeyNamespace()) {
        keyNamespace->TranslateToLocalKey(key, local);
    }
    if (mConverter) {
        return mConverter->CreateFileNameFromKey(local, name, extension, this);
    }
    cKJString typeExtension;
    if (!mExtensionMap.RESIDToExtension(local.type, typeExtension)) {
        OutputError("cVXDBSegmentDirectoryFiles::GetFileNameFromKey: Unrecognized resource type.\n");
        return false;
    }
    char text[2 * kIdDigits + 1];
    if (local.group == mDefaultGroup) {
        std::snprintf(text, sizeof(text), "%8.8x", local.instance);
    } else {
        std::snprintf(text, sizeof(text), "%8.8x%8.8x", local.instance, local.group);
    }
    name.FromChar(text);
    extension.Copy(typeExtension);
    return true;
}

bool cVXDBSegmentDirectoryFiles::createFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name,
                                                       cIVXString& extension) {
    return getFileNameFromKey(key, name, extension);
}

cVXDBSegmentDirectoryFiles::tKeyTable::iterator
cVXDBSegmentDirectoryFiles::FindWithLegacy(const cVXPersistResourceKey& key) {
    auto exact = mKeyTable.find(key);
    if (exact != mKeyTable.end()) {
        return exact;
    }
    if (mLegacyDemotions && key.resource != 0) {
        return mKeyTable.find(cVXPersistResourceKey(key.type, key.group, key.instance, 0));
    }
    if (mLegacyPromotions && key.resource == 0) {
        auto cached = mPromotionCache.find(key.instance);
        if (cached == mPromotionCache.end()) {
            for (auto entry = mKeyTable.begin(); entry != mKeyTable.end(); ++entry) {
                const cVXPersistResourceKey& stored = entry->first;
                if (stored.type == key.type && stored.group == key.group && stored.instance == key.instance) {
                    mPromotionCache[key.instance] = PromotionEntry{true, stored.resource};
                    return entry;
                }
            }
            mPromotionCache[key.instance] = PromotionEntry{false, 0};
            return mKeyTable.end();
        }
        if (cached->second.exists) {
            return mKeyTable.find(
                cVXPersistResourceKey(key.type, key.group, key.instance, cached->second.resource));
        }
    }
    return mKeyTable.end();
}

bool cVXDBSegmentDirectoryFiles::GetFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name) {
    cKJLock lock(GetSegmentLock());
    LazyOpen();
    auto found = FindWithLegacy(key);
    if (found == mKeyTable.end()) {
        return false;
    }
    name.Copy(found->second.fileName);
    return true;
}

bool cVXDBSegmentDirectoryFiles::GetFilePathFromKey(const cVXPersistResourceKey& key, cIVXString& path) {
    cKJLock lock(GetSegmentLock());
    cKJString name;
    if (!GetFileNameFromKey(key, name)) {
        return false;
    }
    cKJString full(mPath);
    full.Append(name);
    path.Copy(full);
    return true;
}

bool cVXDBSegmentDirectoryFiles::GenerateNewKey(uint32_t type, cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    LazyOpen();
    if (!mInitialised) {
        return false;
    }
    key.type = type;
    key.group = mDefaultGroup;
    while (mNextInstance != 0xFFFFFFFF) {
        key.instance = mNextInstance++;
        if (mKeyTable.count(key) == 0) {
            return true;
        }
    }
    return false;
}

bool cVXDBSegmentDirectoryFiles::AddFile(const cIVXString& fileName, bool add) {
    cKJLock lock(GetSegmentLock());
    LazyOpen();
    if (add) {
        cKJString name;
        cKJString extension;
        SplitFileName(fileName, name, extension);
        cVXPersistResourceKey key;
        if (!GetKeyFromFileName(name, extension, key) || mKeyTable.count(key) != 0) {
            return false;
        }
        mKeyTable[key].fileName = cKJString(fileName);
        mPromotionCache.erase(key.instance);
        return true;
    }
    for (auto entry = mKeyTable.begin(); entry != mKeyTable.end(); ++entry) {
        if (entry->second.openRecords.empty() &&
            entry->second.fileName.IsEqual(fileName, cKJString::kIgnoreCase)) {
            mPromotionCache.erase(entry->first.instance);
            mKeyTable.erase(entry);
            return true;
        }
    }
    return false;
}
