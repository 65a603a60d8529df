#include <algorithm>
#include <ctime>
#include <string>

#include "files/KJAtomicFile.h"
#include "files/KJFile.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/internal/VXDBLooseFolder.h"

namespace {

// A name from the cache record becomes a path inside the folder: it must be one plain component.
bool IsPlainFileName(const char* name, uint32_t length) {
    if (length == 0 || length > cVXDBSegmentDirectoryFiles::kMaxCachedNameLength) {
        return false;
    }
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) {
        return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') {
            return false;
        }
    }
    return true;
}

bool ReadWord(cIVXPersistDBRecord* record, uint32_t& word) {
    // The cache never leaves this machine: words are stored in its own byte order.
    return record->GetFieldVoid(&word, sizeof(word));
}

bool WriteWord(cIVXPersistDBRecord* record, uint32_t word) {
    return record->SetFieldVoid(&word, sizeof(word));
}

// A listed name into its base name and its extension without the dot (from the last dot on).
void SplitFileName(const std::string& fileName, cKJString& name, cKJString& extension) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) {
        name.assign(fileName);
        extension.clear();
    } else {
        name.assign(fileName, 0, dot);
        extension.assign(fileName, dot + 1, std::string::npos);
    }
}

} // namespace

bool cVXDBSegmentDirectoryFiles::ListFolder(const cKJString& folder, std::vector<std::string>& names) {
    if (!nVXLooseFolder::ListFiles(folder, names)) {
        return false;
    }
    // The temporary file of a rewrite in progress is never a record of its own.
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [](const std::string& name) { return cKJAtomicFile::IsTemporaryName(name.c_str()); }),
        names.end());
    return true;
}

bool cVXDBSegmentDirectoryFiles::ReadKeyListCache(cIVXPersistDBSegment* cache,
                                                  const cVXPersistResourceKey& cacheKey, uint32_t stamp) {
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!cache->OpenRecord(cacheKey, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessRead) || !record) {
        return false;
    }
    uint32_t storedStamp = 0;
    uint32_t count = 0;
    bool complete = ReadWord(record, storedStamp) && storedStamp == stamp && ReadWord(record, count);
    std::string name;
    for (uint32_t entry = 0; complete && entry < count; ++entry) {
        cVXPersistResourceKey key;
        uint32_t length = 0;
        complete = ReadWord(record, key.type) && ReadWord(record, key.group) &&
                   ReadWord(record, key.instance) && ReadWord(record, length) &&
                   length <= kMaxCachedNameLength;
        if (!complete) {
            break;
        }
        name.resize(length);
        complete = (length == 0 || record->GetFieldVoid(name.data(), length)) &&
                   IsPlainFileName(name.data(), length);
        if (complete) {
            RecordData& data = mKeyTable[key];
            if (data.fileName.empty()) {
                data.fileName = cKJString(name.data(), length);
            }
        }
    }
    record->Close();
    return complete;
}

void cVXDBSegmentDirectoryFiles::WriteKeyListCache(cIVXPersistDBSegment* cache,
                                                   const cVXPersistResourceKey& cacheKey, uint32_t stamp) {
    // A folder changed in this very second may change again within it without a new stamp: such a list
    // is not kept, and the folder is listed again next time.
    if (static_cast<int64_t>(std::time(nullptr)) <= static_cast<int64_t>(stamp)) {
        return;
    }
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!cache->OpenRecord(cacheKey, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessWrite) || !record) {
        return;
    }
    bool written = record->SetSize(0) && WriteWord(record, stamp) &&
                   WriteWord(record, static_cast<uint32_t>(mKeyTable.size()));
    for (auto entry = mKeyTable.begin(); written && entry != mKeyTable.end(); ++entry) {
        const cKJString& name = entry->second.fileName;
        written = WriteWord(record, entry->first.type) && WriteWord(record, entry->first.group) &&
                  WriteWord(record, entry->first.instance) && WriteWord(record, name.Strlen()) &&
                  record->SetFieldVoid(name.ToChar(), name.Strlen());
    }
    if (written) {
        record->Close();
    } else {
        record->Abort();
    }
}

bool cVXDBSegmentDirectoryFiles::BuildKeyList() {
    cKJLock lock(GetSegmentLock());
    if (!nVXLooseFolder::Exists(mPath)) {
        cKJString text;
        text.Sprintf("cVXDBSegmentDirectoryFiles::BuildKeyList: Directory doesn't exist: \"%s\"\n",
                     mPath.ToChar());
        OutputError(text.ToChar());
        return false;
    }
    const auto stamp =
        static_cast<uint32_t>(cKJFile::GetTime(FolderPathWithoutSeparator(), cKJFile::kTimeModification));
    cIVXPersistDBSegment* cache = GetSegmentCache();
    const cVXPersistResourceKey cacheKey = KeyListCacheKey();
    if (cache != nullptr && stamp != 0 && ReadKeyListCache(cache, cacheKey, stamp)) {
        return true;
    }

    std::vector<std::string> names;
    ListFolder(mPath, names);
    mKeyTable.reserve(mKeyTable.size() + names.size());
    cKJString name;
    cKJString extension;
    for (std::string& fileName : names) {
        SplitFileName(fileName, name, extension);
        cVXPersistResourceKey key;
        if (!GetKeyFromFileName(name, extension, key)) {
            continue;
        }
        auto [entry, inserted] = mKeyTable.try_emplace(key);
        if (inserted) {
            entry->second.fileName = std::move(fileName);
            continue;
        }
        // Of two files with one key, the one the folder lists first keeps it; the listing is in the
        // folder's own order, so the order of the program's listings decides here.
        cKJString& stored = entry->second.fileName;
        const bool listedFirst = nVXLooseFolder::ListsBefore(fileName, stored);
        cKJString text;
        text.Sprintf("cVXDBSegmentDirectoryFiles::BuildKeyList: Duplicate resource key encountered: "
                     "\"%s%s\" conflicts with existing \"%s\"\n",
                     mPath.ToChar(), listedFirst ? stored.ToChar() : fileName.c_str(),
                     listedFirst ? fileName.c_str() : stored.ToChar());
        OutputError(text.ToChar());
        if (listedFirst) {
            stored = std::move(fileName);
        }
    }
    if (cache != nullptr && stamp != 0) {
        WriteKeyListCache(cache, cacheKey, stamp);
    }
    return true;
}
