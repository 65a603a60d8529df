#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "family/common/QVPatternEntry.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "framework/KJSystemService.h"
#include "framework/KJUnknown.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistDBSegment;
class cIVXPersistDBRecord;
class cIVXPersistResourceManager;

// Resource type of the entries of a pattern type: product patterns for 0, 1 and 2, then one type per
// kind; 0 for any other pattern type.
uint32_t QVPatternResourceType(uint32_t patternType);
// Whether `type` is one of the five pattern-entry resource types.
bool QVIsPatternResourceType(uint32_t type);

// The catalog of pattern entries the resource manager can reach, one map per kind keyed by resource
// instance. Entries are read on the first query after start or after the catalog was emptied.
class cIQVPatternCatalog : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C8CC5AB;

    // Completes the entry's key (new instance, group 0x4C8CC5C0, the kind's type), registers it with the
    // resource manager and saves it into `segment`, or the segment that holds the key. False when the key
    // has no type, no segment is found or the save fails. The maps are left alone.
    virtual bool AddEntry(cIQVPatternEntryBase* entry, cIVXPersistDBSegment* segment) = 0;
    // Deletes the entry's record from its segment; a package in the user-data folder that is left with no
    // record is removed. False when the key lacks an instance or a group, no segment holds it, or the file
    // is read-only or the persistence system does not let the segment change (the segment then stays as
    // it was).
    virtual bool DeleteEntry(cIQVPatternEntryBase* entry) = 0;
    virtual uint32_t ParseCatalog() = 0;
    virtual void RemoveAllEntries() = 0;
    // which 0: floor patterns, 1: wall patterns, other values nothing. Queries empty `out` and fill it in
    // ascending instance order with pointers that carry no reference.
    virtual void QueryProductPatternsByType(ivector<const cIQVProductPatternEntry*>* out, uint32_t which) = 0;
    virtual void QueryRoofPatterns(ivector<const cIQVRoofPatternEntry*>* out) = 0;
    virtual void QueryFences(ivector<const cIQVFenceEntry*>* out) = 0;
    virtual void QueryCANHProducts(ivector<const cIQVCANHEntry*>* out) = 0;
    virtual void QueryTerrainPaints(ivector<const cIQVTerrainPaintEntry*>* out) = 0;

protected:
    ~cIQVPatternCatalog() = default;
};

// Lets through the keys of the five pattern-entry types.
class cPatternFilter : public cIVXPersistResourceKeyFilter, public cKJUnknown {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override { return QVIsPatternResourceType(key.type); }
};

namespace nQVCatalog {
struct tRecordSet;
}

// Makes the entries of all five types and reads and writes their records as text-keyed property sets:
// written in XML, read in XML or the binary form.
class cQVProductPatternFactory : public cIVXPersistResourceFactory, public cKJUnknown {
public:
    // Installs the property-set serializers' record access, so records are read in either form.
    cQVProductPatternFactory();
    ~cQVProductPatternFactory() override;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber, cIVXUnknown* outer) override;
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

private:
    // The property set and serializer Read fills, kept from one record to the next (emptied after each)
    // so that the serializer's parser is reused; a Read that finds them in use makes its own.
    std::mutex mReadPartsLock;
    std::unique_ptr<nQVCatalog::tRecordSet> mReadParts;
};

// Class id 0x4C8CC5B8, service id 0x8C8CC5ED. Main thread only.
class cQVPatternCatalog : public cKJSystemService, public cIQVPatternCatalog {
public:
    static constexpr uint32_t kCLSID = 0x4C8CC5B8;
    static constexpr uint32_t kServiceID = 0x8C8CC5ED;
    static constexpr int32_t kPriority = -3000000;
    static constexpr uint32_t kDefaultGroup = 0x4C8CC5C0;
    static constexpr uint32_t kFactoryID = 0xACA74F79;
    static constexpr uint32_t kUserDataDir = 0x2BCFCE83;

    cQVPatternCatalog();
    ~cQVPatternCatalog() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool Init() override;
    bool Shutdown() override;

    bool AddEntry(cIQVPatternEntryBase* entry, cIVXPersistDBSegment* segment) override;
    bool DeleteEntry(cIQVPatternEntryBase* entry) override;
    uint32_t ParseCatalog() override;
    void RemoveAllEntries() override;
    void QueryProductPatternsByType(ivector<const cIQVProductPatternEntry*>* out, uint32_t which) override;
    void QueryRoofPatterns(ivector<const cIQVRoofPatternEntry*>* out) override;
    void QueryFences(ivector<const cIQVFenceEntry*>* out) override;
    void QueryCANHProducts(ivector<const cIQVCANHEntry*>* out) override;
    void QueryTerrainPaints(ivector<const cIQVTerrainPaintEntry*>* out) override;

    void CheckInit();
    void AddProductPattern(cIQVProductPatternEntry* entry);
    void AddRoofPattern(cIQVRoofPatternEntry* entry);
    void AddFence(cIQVFenceEntry* entry);
    void AddCANHProduct(cIQVCANHEntry* entry);
    void AddTerrainPaint(cIQVTerrainPaintEntry* entry);

    uint32_t EntryCount() const { return mEntryCount; }
    bool IsParsed() const { return mParsed; }

private:
    template <typename Kind> using tMap = std::map<uint32_t, cKJAutoRefCount<Kind>>;
    template <typename Kind> void AddTo(tMap<Kind>& map, Kind* entry);
    template <typename Kind> void Fill(const tMap<Kind>& map, ivector<const Kind*>* out);

    uint32_t mEntryCount = 0;
    bool mParsed = false;
    cKJAutoRefCount<cIVXPersistDBSegment> mDefaultSegment;
    tMap<cIQVProductPatternEntry> mFloors;
    tMap<cIQVProductPatternEntry> mWalls;
    tMap<cIQVRoofPatternEntry> mRoofs;
    tMap<cIQVFenceEntry> mFences;
    tMap<cIQVCANHEntry> mCanhs;
    tMap<cIQVTerrainPaintEntry> mTerrainPaints;
};

cIVXUnknown* VXCOM_CreatecQVPatternCatalog();
uint32_t VXCOM_cQVPatternCatalogCLSID();
