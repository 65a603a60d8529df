#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOMFactory.h"
#include "resdb/VXDBSDFRecord.h"
#include "resdb/VXPersistDBSegment.h"
#include "resdb/VXRESIDtoExtensionMap.h"
#include "system/KJCallbackTimer.h"
#include "system/KJRandom.h"
#include "text/KJString.h"

class cKJDirectory;

// Replaces the built-in file-name grammar of a directory-backed segment.
class cIVXFileNameToResKeyConverter : public cIVXUnknown {
public:
    virtual bool IsFileNameValid(const cIVXString& fileName, cIVXPersistDBSegment* segment) = 0;
    virtual bool FileNameToKey(const cIVXString& fileName, cVXPersistResourceKey& key,
                               cIVXPersistDBSegment* segment) = 0;
    // `extension` without its dot.
    virtual bool CreateFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name,
                                       cIVXString& extension, cIVXPersistDBSegment* segment) = 0;

protected:
    ~cIVXFileNameToResKeyConverter() = default;
};

// The directory-backed segment's own operations, beside those of cIVXPersistDBSegment.
class cIVXPersistDBSegmentDirectoryFiles : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x856C8CF7;

    // Borrowed (no reference added).
    virtual cIVXPersistDBSegment* AsIDBSegment() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool Open(bool forReading, bool forWriting) = 0;
    // The folder, ending with a separator once set.
    virtual const cIVXString& Path() = 0;
    virtual bool GetPath(cIVXString& path) = 0;
    // False while open; a backslash is added unless the text ends with a separator.
    virtual bool SetPath(const cIVXString& path) = 0;
    virtual void SetDefaultGroupId(uint32_t group) = 0;
    virtual uint32_t GroupId() = 0;
    // Borrowed.
    virtual cIVXPersistRESIDtoExtensionMap* ExtensionMap() = 0;
    // A copy of the map holding one reference for the caller; true.
    virtual bool GetRESIDtoExtensionMap(cIVXPersistRESIDtoExtensionMap** map) = 0;
    virtual bool AddExtensionAssociation(uint32_t type, const cIVXString& extension) = 0;
    virtual void SetAllowedIDPositions(bool atStart, bool atEnd) = 0;
    virtual void SetAllowTextAsKey(bool allow) = 0;
    // The stored file name of a known key (name and extension, as found on disk).
    virtual bool GetFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name) = 0;
    virtual bool GetFilePathFromKey(const cVXPersistResourceKey& key, cIVXString& path) = 0;
    // `name` without its extension, `extension` without its dot. The key's resource number is kept.
    virtual bool GetKeyFromFileName(const cIVXString& name, const cIVXString& extension,
                                    cVXPersistResourceKey& key) = 0;
    virtual bool IsFileNameValid(const cIVXString& fileName) = 0;
    // A key of the type and the default group whose instance no file uses yet.
    virtual bool GenerateNewKey(uint32_t type, cVXPersistResourceKey& key) = 0;
    // With no array, the number of known files; else fills `names` (each slot a string of the caller's)
    // until `count` are filled, the table ends or a null slot is met, and returns the number filled.
    virtual uint32_t EnumerateRecordFiles(cIVXString** names, uint32_t count) = 0;
    // Holds a reference to the converter (or none with null); true.
    virtual bool SetFileNameConverter(cIVXFileNameToResKeyConverter* converter) = 0;
    // Borrowed.
    virtual cIVXFileNameToResKeyConverter* GetFileNameConverter() = 0;
    virtual bool GetFileChangeDetection() = 0;
    // The interval is raised to kMinimumRefreshInterval seconds. True.
    virtual bool SetFileChangeDetection(bool on, uint32_t seconds) = 0;
    // One refresh pass; true when the key table changed.
    virtual bool DoFileChangeCheck() = 0;
    virtual void EnableLegacyPromotions(bool enable) = 0;
    virtual void EnableLegacyDemotions(bool enable) = 0;

protected:
    ~cIVXPersistDBSegmentDirectoryFiles() = default;
};

// A segment whose records are the loose files of one folder: every file whose name maps to a key is a
// record, its whole content the record's data. Names are "%8.8x" of the instance (plus "%8.8x" of the
// group when it is not the default group) and an extension from the type-to-extension map; other
// grammars come from a converter. File names are matched without regard to letter case and kept as
// found on disk.
//
// A key has one writer or any number of readers at a time. A segment opened for reading only refuses to
// create, write or delete files. Deleting a closed record removes its file and its key; a file that is
// gone already counts as removed, while one that cannot be removed keeps both (the delete answers false).
// With change detection on, a refresh pass on the callback-timer thread brings the key table up to date
// with the folder every one to two intervals; the running timer holds a reference to the segment, so
// call Shutdown before the last Release.
//
// Threads: every operation that reads or changes the key table holds the segment lock; the refresh pass
// lists the folder outside it and applies the changes under it.
class cVXDBSegmentDirectoryFiles : public cVXPersistDBSegment, public cIVXPersistDBSegmentDirectoryFiles {
public:
    static constexpr uint32_t kCLSID = 0xA079CE1B;
    // Key type of the key-list cache record in the segment cache.
    static constexpr uint32_t kKeyListCacheType = 0xA079CE1B;
    static constexpr uint32_t kDefaultRefreshInterval = 120;
    static constexpr uint32_t kMinimumRefreshInterval = 15;
    // Longest file name taken from a key-list cache record.
    static constexpr uint32_t kMaxCachedNameLength = 255;

    cVXDBSegmentDirectoryFiles();

    // Also answers cIVXPersistDBSegmentDirectoryFiles::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIVXPersistDBSegment* AsIDBSegment() override;
    bool Init() override;
    bool Shutdown() override;
    bool Open(bool forReading, bool forWriting) override;
    const cIVXString& Path() override;
    bool GetPath(cIVXString& path) override;
    bool SetPath(const cIVXString& path) override;
    void SetDefaultGroupId(uint32_t group) override;
    uint32_t GroupId() override;
    cIVXPersistRESIDtoExtensionMap* ExtensionMap() override;
    bool GetRESIDtoExtensionMap(cIVXPersistRESIDtoExtensionMap** map) override;
    bool AddExtensionAssociation(uint32_t type, const cIVXString& extension) override;
    void SetAllowedIDPositions(bool atStart, bool atEnd) override;
    void SetAllowTextAsKey(bool allow) override;
    bool GetFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name) override;
    bool GetFilePathFromKey(const cVXPersistResourceKey& key, cIVXString& path) override;
    bool GetKeyFromFileName(const cIVXString& name, const cIVXString& extension,
                            cVXPersistResourceKey& key) override;
    bool IsFileNameValid(const cIVXString& fileName) override;
    bool GenerateNewKey(uint32_t type, cVXPersistResourceKey& key) override;
    uint32_t EnumerateRecordFiles(cIVXString** names, uint32_t count) override;
    bool SetFileNameConverter(cIVXFileNameToResKeyConverter* converter) override;
    cIVXFileNameToResKeyConverter* GetFileNameConverter() override;
    bool GetFileChangeDetection() override;
    bool SetFileChangeDetection(bool on, uint32_t seconds) override;
    bool DoFileChangeCheck() override;
    void EnableLegacyPromotions(bool enable) override;
    void EnableLegacyDemotions(bool enable) override;

    // Stores the auto-open flags; true.
    bool AutoOpen(bool forReading, bool forWriting) override;
    bool IsOpen() override;
    bool IsWritable() override;
    bool Close() override;
    // Nothing to do; true.
    bool Flush() override;
    uint32_t GetSegmentID() override;
    // The default group becomes the id too while it is 0.
    void SetSegmentID(uint32_t id) override;

    // The refresh interval in seconds.
    uint32_t GetRefreshInterval();
    bool GetAllowTextAsKey();

protected:
    ~cVXDBSegmentDirectoryFiles() override;

    // Reports a failure text; does nothing here. Wrappers override it to log.
    virtual void OutputError(const char* text);

    bool DoTestForRecord(const cVXPersistResourceKey& key) override;
    uint32_t DoGetRecordSize(const cVXPersistResourceKey& key) override;
    bool DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                      int32_t accessFlags) override;
    bool DoCloseRecord(cIVXPersistDBRecord* record) override;
    bool DoAbortRecord(cIVXPersistDBRecord* record) override;
    virtual bool DoOpenRecordForWrite(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record);
    bool DoCreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) override;
    bool DoDeleteRecord(const cVXPersistResourceKey& key) override;
    uint32_t DoReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) override;
    // Not supported: records are written through cVXDBSDFRecord. False.
    bool DoWriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) override;
    bool DoGetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) override;
    uint32_t DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) override;
    uint32_t DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                  cIVXPersistResourceKeyFilter* filter) override;

    virtual bool OpenRecordInternal(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                                    int32_t mode);
    virtual bool BuildKeyList();
    // Adds (`add`) a file by name, or removes the first closed entry whose name matches without regard
    // to case.
    virtual bool AddFile(const cIVXString& fileName, bool add);
    // The name a key gets by the grammar (or the converter): `extension` without its dot.
    virtual bool getFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name,
                                    cIVXString& extension);
    // The name of a new file; a separate step so that wrappers can change how new files are named.
    virtual bool createFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name,
                                       cIVXString& extension);

private:
    struct RecordData {
        cKJString fileName;
        // Open records in the order they were opened.
        std::vector<cKJAutoRefCount<cVXDBSDFRecord>> openRecords;
    };
    using tKeyTable = std::unordered_map<cVXPersistResourceKey, RecordData, cVXPersistResourceKeyHash>;
    struct PromotionEntry {
        bool exists = false;
        uint32_t resource = 0;
    };

    // Opens with the auto-open flags when closed.
    void LazyOpen();
    // Finds the key, its resource-number variants included when the legacy switches say so.
    tKeyTable::iterator FindWithLegacy(const cVXPersistResourceKey& key);
    // A record this segment handed out and still holds open: its table entry and place in the list.
    struct HeldRecord {
        cVXDBSDFRecord* record = nullptr;
        tKeyTable::iterator entry;
        std::vector<cKJAutoRefCount<cVXDBSDFRecord>>::iterator position;
    };
    bool FindHeldRecord(cIVXPersistDBRecord* record, HeldRecord& out);
    bool IsReadOnly() const;
    void ReadRegistryAssociations();
    bool ReadKeyListCache(cIVXPersistDBSegment* cache, const cVXPersistResourceKey& cacheKey, uint32_t stamp);
    void WriteKeyListCache(cIVXPersistDBSegment* cache, const cVXPersistResourceKey& cacheKey,
                           uint32_t stamp);
    cVXPersistResourceKey KeyListCacheKey() const;
    // The folder path without its final separator.
    cKJString FolderPathWithoutSeparator() const;
    void StartRefreshTimer();
    void StopRefreshTimer();
    static void RefreshTimerCallback(void* segment);
    // The files of the folder that may be records, in the folder's order; false when it cannot be read.
    static bool ListFolder(const cKJString& folder, std::vector<std::string>& names);

    std::unordered_map<uint32_t, PromotionEntry> mPromotionCache;
    bool mInitialised = false;
    bool mRequireFolderForWrite = false;
    uint32_t mNextInstance = 1;
    uint32_t mAccessFlags = 0;
    bool mAutoOpenRead = false;
    bool mAutoOpenWrite = false;
    cKJString mPath;
    std::unique_ptr<cKJDirectory> mFolder;
    uint32_t mDefaultGroup = 0;
    uint32_t mSegmentID = 0;
    bool mAllowIdAtStart = true;
    bool mAllowIdAtEnd = false;
    bool mAllowTextAsKey = false;
    cVXRESIDtoExtensionMap mExtensionMap;
    tKeyTable mKeyTable;
    cKJAutoRefCount<cIVXFileNameToResKeyConverter> mConverter;
    bool mLegacyPromotions = false;
    bool mLegacyDemotions = false;
    bool mChangeDetection = false;
    uint32_t mRefreshInterval = kDefaultRefreshInterval;
    cKJCallbackTimer mRefreshTimer;
    cKJRandom mRandom{cKJRandom::kSeedFromClock};
};

VXCOM_DECLARE_FACTORY_PAIR(cVXDBSegmentDirectoryFiles);
