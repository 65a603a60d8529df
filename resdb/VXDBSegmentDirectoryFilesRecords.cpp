#include <algorithm>

#include "files/KJFile.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"

uint32_t cVXDBSegmentDirectoryFiles::DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                                          cIVXPersistResourceKeyFilter* filter) {
    LazyOpen();
    uint32_t count = 0;
    for (const auto& [key, data] : mKeyTable) {
        if (filter == nullptr || filter->IsKeyIncluded(key)) {
            ++count;
            if (keys != nullptr) {
                keys->push_back(key);
            }
        }
    }
    return count;
}

uint32_t cVXDBSegmentDirectoryFiles::DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) {
    return DoGetResourceKeyList(nullptr, filter);
}

bool cVXDBSegmentDirectoryFiles::DoTestForRecord(const cVXPersistResourceKey& key) {
    LazyOpen();
    return FindWithLegacy(key) != mKeyTable.end();
}

bool cVXDBSegmentDirectoryFiles::DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                                              int32_t accessFlags) {
    LazyOpen();
    if ((accessFlags & cIVXPersistDBSegment::kAccessWrite) != 0) {
        return DoOpenRecordForWrite(key, record);
    }
    if ((accessFlags & cIVXPersistDBSegment::kAccessRead) != 0) {
        return OpenRecordInternal(key, record, cVXDBSDFRecord::kModeRead);
    }
    return false;
}

bool cVXDBSegmentDirectoryFiles::DoOpenRecordForWrite(const cVXPersistResourceKey& key,
                                                      cIVXPersistDBRecord** record) {
    LazyOpen();
    if (IsReadOnly()) {
        return false;
    }
    return OpenRecordInternal(key, record, cVXDBSDFRecord::kModeWrite);
}

bool cVXDBSegmentDirectoryFiles::DoCreateNewRecord(const cVXPersistResourceKey& key,
                                                   cIVXPersistDBRecord** record) {
    LazyOpen();
    if (IsReadOnly() || !OpenRecordInternal(key, record, cVXDBSDFRecord::kModeCreate)) {
        return false;
    }
    mPromotionCache.erase(key.instance);
    return true;
}

bool cVXDBSegmentDirectoryFiles::OpenRecordInternal(const cVXPersistResourceKey& key,
                                                    cIVXPersistDBRecord** record, int32_t mode) {
    LazyOpen();
    if (!mInitialised || mode == cVXDBSDFRecord::kModeNone || record == nullptr) {
        OutputError(
            "cVXDBSegmentDirectoryFiles::OpenRecordInternal: Segment not intialized or the record access "
            "type is 0.\n");
        return false;
    }
    auto found = FindWithLegacy(key);
    if (found != mKeyTable.end() && !found->second.openRecords.empty()) {
        if (mode != cVXDBSDFRecord::kModeRead) {
            OutputError(
                "cVXDBSegmentDirectoryFiles::OpenRecordInternal: Trying to open a record for write access "
                "when it is already open.\n");
            return false;
        }
        if (found->second.openRecords.front()->IsWriter()) {
            OutputError(
                "cVXDBSegmentDirectoryFiles::OpenRecordInternal: Trying to open a record for read access "
                "when it is already open for write access.\n");
            return false;
        }
    }
    if (found != mKeyTable.end() && mode == cVXDBSDFRecord::kModeCreate) {
        // The key has a file already (perhaps under a legacy key): a new one would stand beside it.
        return false;
    }
    if (found == mKeyTable.end() && mode == cVXDBSDFRecord::kModeRead) {
        OutputError(
            "cVXDBSegmentDirectoryFiles::OpenRecordInternal: Trying to open a record for read access when "
            "it doesn't exist.\n");
        return false;
    }

    cKJString fileName;
    if (mode == cVXDBSDFRecord::kModeCreate) {
        cKJString name;
        cKJString extension;
        if (!createFileNameFromKey(key, name, extension)) {
            return false;
        }
        fileName = name;
        fileName.push_back('.');
        fileName.Append(extension);
    } else if (found != mKeyTable.end()) {
        fileName = found->second.fileName;
    } else {
        return false;
    }
    cKJString path(mPath);
    path.Append(fileName);

    cKJAutoRefCount<cVXDBSDFRecord> created(new cVXDBSDFRecord(this));
    if (!created->Init(key, path, mode)) {
        return false;
    }
    if (found == mKeyTable.end()) {
        found = mKeyTable.try_emplace(key).first;
        found->second.fileName = fileName;
    }
    found->second.openRecords.push_back(created);
    if (!created->QueryInterface(cIVXPersistDBRecord::kIID, reinterpret_cast<void**>(record))) {
        found->second.openRecords.pop_back();
        created->AbortInternal();
        return false;
    }
    return true;
}

bool cVXDBSegmentDirectoryFiles::FindHeldRecord(cIVXPersistDBRecord* record, HeldRecord& out) {
    out.record = dynamic_cast<cVXDBSDFRecord*>(record);
    if (out.record == nullptr) {
        return false;
    }
    out.entry = FindWithLegacy(out.record->GetKey());
    if (out.entry == mKeyTable.end()) {
        return false;
    }
    auto& open = out.entry->second.openRecords;
    cVXDBSDFRecord* loose = out.record;
    out.position = std::find_if(open.begin(), open.end(), [loose](const auto& held) { return held == loose; });
    return out.position != open.end();
}

bool cVXDBSegmentDirectoryFiles::DoCloseRecord(cIVXPersistDBRecord* record) {
    HeldRecord held;
    if (!FindHeldRecord(record, held)) {
        return false;
    }
    // A failed commit is reported: the old file is still there, whole.
    const bool committed = held.record->CloseInternal();
    held.entry->second.openRecords.erase(held.position);
    return committed;
}

bool cVXDBSegmentDirectoryFiles::DoAbortRecord(cIVXPersistDBRecord* record) {
    HeldRecord held;
    if (!FindHeldRecord(record, held)) {
        return false;
    }
    const bool wasNewFile = held.record->GetMode() == cVXDBSDFRecord::kModeCreate;
    const bool removed = held.record->AbortInternal() && wasNewFile;
    auto& open = held.entry->second.openRecords;
    open.erase(held.position);
    // An aborted new file is gone from the folder, so it is gone from the table too.
    if (removed && open.empty()) {
        mKeyTable.erase(held.entry);
    }
    return true;
}

bool cVXDBSegmentDirectoryFiles::DoDeleteRecord(const cVXPersistResourceKey& key) {
    LazyOpen();
    if (!mInitialised || IsReadOnly()) {
        return false;
    }
    auto found = FindWithLegacy(key);
    if (found == mKeyTable.end()) {
        OutputError("cVXDBSegmentDirectoryFiles::DoDeleteRecord: Attempting to delete an unknown record.\n");
        return false;
    }
    if (!found->second.openRecords.empty()) {
        OutputError("cVXDBSegmentDirectoryFiles::DoDeleteRecord: Attempting to delete a record that is "
                    "already open.\n");
        return false;
    }
    cKJString path(mPath);
    path.Append(found->second.fileName);
    // A file that someone else removed already is deleted all the same. Anything still at the path keeps
    // its key, so that the record stays known for as long as its file can be found.
    if (!cKJFile::Remove(path) && cKJFile::FileExists(path)) {
        return false;
    }
    mKeyTable.erase(found);
    mPromotionCache.erase(key.instance);
    return true;
}

uint32_t cVXDBSegmentDirectoryFiles::DoGetRecordSize(const cVXPersistResourceKey& key) {
    LazyOpen();
    if (!mInitialised) {
        return 0xFFFFFFFF;
    }
    auto found = FindWithLegacy(key);
    if (found == mKeyTable.end()) {
        OutputError("cVXDBSegmentDirectoryFiles::DoGetRecordSize: Record is unknown.\n");
        return 0xFFFFFFFF;
    }
    for (const cKJAutoRefCount<cVXDBSDFRecord>& open : found->second.openRecords) {
        if (open->IsWriter()) {
            return open->GetSize();
        }
    }
    cKJString path(mPath);
    path.Append(found->second.fileName);
    const int32_t length = cKJFile::GetLength(path);
    return length < 0 ? 0xFFFFFFFF : static_cast<uint32_t>(length);
}

uint32_t cVXDBSegmentDirectoryFiles::DoReadRecord(const cVXPersistResourceKey& key, void* buffer,
                                                  uint32_t& size) {
    LazyOpen();
    auto found = mInitialised ? FindWithLegacy(key) : mKeyTable.end();
    if (found == mKeyTable.end()) {
        if (mInitialised) {
            OutputError("cVXDBSegmentDirectoryFiles::DoReadRecord: Record is unknown.\n");
        }
        size = 0;
        return 0xFFFFFFFF;
    }
    const auto& open = found->second.openRecords;
    if (!open.empty() && open.front()->IsWriter()) {
        OutputError(
            "cVXDBSegmentDirectoryFiles::DoReadRecord: Trying to read a record that is already open for "
            "writing.\n");
        size = 0;
        return 0xFFFFFFFF;
    }
    cKJString path(mPath);
    path.Append(found->second.fileName);
    cKJFile file(path);
    if (!file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        size = 0;
        return 0xFFFFFFFF;
    }
    const int32_t length = file.Length();
    if (length < 0) {
        size = 0;
        return 0xFFFFFFFF;
    }
    if (buffer == nullptr) {
        size = 0;
        return static_cast<uint32_t>(length);
    }
    uint32_t count = std::min(size, static_cast<uint32_t>(length));
    if (count != 0 && !file.ReadWithCount(buffer, count)) {
        size = 0;
        return 0xFFFFFFFF;
    }
    size = count;
    return count;
}

bool cVXDBSegmentDirectoryFiles::DoWriteRecord(const cVXPersistResourceKey&, const void*, uint32_t) {
    return false;
}

bool cVXDBSegmentDirectoryFiles::DoGetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) {
    LazyOpen();
    if (!mInitialised) {
        return false;
    }
    auto found = FindWithLegacy(key);
    if (found == mKeyTable.end()) {
        return false;
    }
    const auto& open = found->second.openRecords;
    if (!open.empty() && open.front()->IsWriter()) {
        changeId = 0;
        return true;
    }
    cKJString path(mPath);
    path.Append(found->second.fileName);
    const int32_t length = cKJFile::GetLength(path);
    const int64_t time = cKJFile::GetTime(path, cKJFile::kTimeModification);
    changeId = (length < 0 || time == 0) ? 0 : static_cast<uint32_t>(length) ^ static_cast<uint32_t>(time);
    return true;
}
