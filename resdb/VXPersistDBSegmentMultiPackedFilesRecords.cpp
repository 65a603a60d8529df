#include "resdb/VXPersistDBSegmentMultiPackedFiles.h"

#include "resdb/VXDBSegmentPackedFile.h"

bool cVXPersistDBSegmentMultiPackedFiles::DoTestForRecord(const cVXPersistResourceKey& key) {
    cIVXPersistDBSegment* package = PackageFor(key);
    return package != nullptr && package->TestForRecord(key);
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::DoGetRecordSize(const cVXPersistResourceKey& key) {
    cIVXPersistDBSegment* package = PackageFor(key);
    return package == nullptr ? 0 : package->GetRecordSize(key);
}

bool cVXPersistDBSegmentMultiPackedFiles::DoOpenRecord(const cVXPersistResourceKey& key,
                                                       cIVXPersistDBRecord** record, int32_t accessFlags) {
    cIVXPersistDBSegment* package = PackageFor(key);
    return package != nullptr && package->OpenRecord(key, record, accessFlags);
}

bool cVXPersistDBSegmentMultiPackedFiles::DoCreateNewRecord(const cVXPersistResourceKey&,
                                                            cIVXPersistDBRecord**) {
    return false;
}

bool cVXPersistDBSegmentMultiPackedFiles::DoCloseRecord(cIVXPersistDBRecord* record) {
    cIVXPersistDBSegment* package = record == nullptr ? nullptr : PackageFor(record->GetKey());
    return package != nullptr && package->CloseRecord(record);
}

bool cVXPersistDBSegmentMultiPackedFiles::DoAbortRecord(cIVXPersistDBRecord* record) {
    cIVXPersistDBSegment* package = record == nullptr ? nullptr : PackageFor(record->GetKey());
    return package != nullptr && package->AbortRecord(record);
}

bool cVXPersistDBSegmentMultiPackedFiles::DoDeleteRecord(const cVXPersistResourceKey&) {
    return false;
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::DoReadRecord(const cVXPersistResourceKey& key, void* buffer,
                                                           uint32_t& size) {
    cIVXPersistDBSegment* package = PackageFor(key);
    return package == nullptr ? 0 : package->ReadRecord(key, buffer, size);
}

bool cVXPersistDBSegmentMultiPackedFiles::DoWriteRecord(const cVXPersistResourceKey&, const void*, uint32_t) {
    return false;
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::DoGetRecordCount(cIVXPersistResourceKeyFilter*) {
    return static_cast<uint32_t>(mKeyTable.size());
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                                                   cIVXPersistResourceKeyFilter* filter) {
    uint32_t count = 0;
    for (cKJAutoRefCount<cIVXPersistDBSegment>& package : mPackages) {
        count += package->GetResourceKeyList(keys, filter);
    }
    return count;
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::ConsolidateDatabaseRecords(cIVXPersistDBSegment* destination,
                                                                         cIVXPersistResourceKeyFilter* filter) {
    constexpr bool kIntoOther = false;
    constexpr bool kKeepSource = true;
    uint32_t copied = 0;
    for (cKJAutoRefCount<cIVXPersistDBSegment>& package : mPackages) {
        cKJAutoRefCount<cIVXDBSegmentPackedFile> packed;
        if (!package->QueryInterface(cIVXDBSegmentPackedFile::kIID, packed.AsPPVoidParam())) {
            continue;
        }
        const int32_t count = packed->CopyDatabaseRecords(destination, filter, kIntoOther, kKeepSource);
        if (count > 0) {
            copied += static_cast<uint32_t>(count);
        }
    }
    return copied;
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::ConsolidateDatabaseRecords(const cIVXString& path,
                                                                         cIVXPersistResourceKeyFilter* filter) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> target(new cVXDBSegmentPackedFile);
    if (!target->Init() || !target->SetPath(path) || !target->Open(true, true)) {
        target->Shutdown();
        return 0xFFFFFFFF;
    }
    const uint32_t copied = ConsolidateDatabaseRecords(target->AsIVXPersistDBSegment(), filter);
    target->Close();
    target->Shutdown();
    return copied;
}
