#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDBSegment.h"
#include "text/KJString.h"

// The merge's own operations, beside those of cIVXPersistDBSegment.
class cIVXDBSegmentMultiPackedFiles : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE90F85F3;

    // The file-name pattern of the packages ("*.dat" by default), used by the next Open. True.
    virtual bool SetPathFilter(const cIVXString& pattern) = 0;
    // Copies the records of every package, in order, into the destination, keeping them in the packages;
    // a key held by several packages ends with the record of the last one. Returns the number copied.
    virtual uint32_t ConsolidateDatabaseRecords(cIVXPersistDBSegment* destination,
                                                cIVXPersistResourceKeyFilter* filter) = 0;
    // The same into a new package file at `path`; 0xFFFFFFFF when that package cannot be set up.
    virtual uint32_t ConsolidateDatabaseRecords(const cIVXString& path,
                                                cIVXPersistResourceKeyFilter* filter) = 0;
    // The package that answers for the key, with a new reference; false when the key is unknown or the
    // segment is closed.
    virtual bool FindDBSegment(const cVXPersistResourceKey& key, cIVXPersistDBSegment** segment) = 0;
    virtual uint32_t GetSegmentCount() = 0;
    // Borrowed; `index` must be below GetSegmentCount.
    virtual cIVXPersistDBSegment* GetSegmentByIndex(uint32_t index) = 0;
    // The key now belongs to the segment (ignored when null); RemovedResource forgets the key whatever
    // segment is named.
    virtual void AddedResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment) = 0;
    virtual void RemovedResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment) = 0;

protected:
    ~cIVXDBSegmentMultiPackedFiles() = default;
};

// A read-only segment that merges every package file below a folder. Open lists the files matching the
// path filter in the folder and, depth first, in its subfolders (a folder's own files first), opens each
// as a package for reading and maps every key to the package opened last that holds it. Reads are
// forwarded to that package; nothing can be written. Files that do not open as packages are skipped.
//
// Threads: Open fills the tables without the lock, so open the segment before sharing it; reads are then
// forwarded under this segment's lock and the package's own.
class cVXPersistDBSegmentMultiPackedFiles : public cVXPersistDBSegment, public cIVXDBSegmentMultiPackedFiles {
public:
    static constexpr uint32_t kCLSID = 0x090F8619;

    cVXPersistDBSegmentMultiPackedFiles();

    // Also answers cIVXDBSegmentMultiPackedFiles::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    // Reading only; false when no package opened.
    bool Open(bool forReading, bool forWriting) override;
    // Not supported: false.
    bool AutoOpen(bool forReading, bool forWriting) override;
    bool IsOpen() override;
    bool IsWritable() override;
    bool Close() override;
    bool Flush() override;
    bool GetPath(cIVXString& path) override;
    // False while open.
    bool SetPath(const cIVXString& path) override;
    uint32_t GetSegmentID() override;
    void SetSegmentID(uint32_t id) override;

    bool SetPathFilter(const cIVXString& pattern) override;
    uint32_t ConsolidateDatabaseRecords(cIVXPersistDBSegment* destination,
                                        cIVXPersistResourceKeyFilter* filter) override;
    uint32_t ConsolidateDatabaseRecords(const cIVXString& path,
                                        cIVXPersistResourceKeyFilter* filter) override;
    bool FindDBSegment(const cVXPersistResourceKey& key, cIVXPersistDBSegment** segment) override;
    uint32_t GetSegmentCount() override;
    cIVXPersistDBSegment* GetSegmentByIndex(uint32_t index) override;
    void AddedResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment) override;
    void RemovedResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment) override;

protected:
    ~cVXPersistDBSegmentMultiPackedFiles() override;

    bool DoTestForRecord(const cVXPersistResourceKey& key) override;
    uint32_t DoGetRecordSize(const cVXPersistResourceKey& key) override;
    bool DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                      int32_t accessFlags) override;
    bool DoCreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) override;
    bool DoCloseRecord(cIVXPersistDBRecord* record) override;
    bool DoAbortRecord(cIVXPersistDBRecord* record) override;
    bool DoDeleteRecord(const cVXPersistResourceKey& key) override;
    uint32_t DoReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) override;
    bool DoWriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) override;
    // The number of distinct keys; the filter is not applied.
    uint32_t DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) override;
    // Every package's list in order: a key held by several packages is listed once per package.
    uint32_t DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                  cIVXPersistResourceKeyFilter* filter) override;

private:
    // The package that answers for the key, or null (also while closed). Borrowed.
    cIVXPersistDBSegment* PackageFor(const cVXPersistResourceKey& key) const;
    // A new package segment with one reference, or null when the component registry refuses.
    static cIVXPersistDBSegment* CreatePackage();

    bool mInitialised = false;
    uint32_t mSegmentID = 0;
    cKJString mPath;
    cKJString mPathFilter;
    bool mOpen = false;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> mPackages;
    // The packages are held by mPackages.
    std::unordered_map<cVXPersistResourceKey, cIVXPersistDBSegment*, cVXPersistResourceKeyHash> mKeyTable;
};
