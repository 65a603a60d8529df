#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "family/common/QVCrc128.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

class cIVXPersistDBSegment;
class cIVXPersistDBSerialRecord;
class cIVXPersistResourceManager;

// Which installed product of the game family each resource package belongs to, by the package's 128-bit
// checksum. Product 0 is the user's own content (the "ContentRegistry" file in the user-data folder),
// product 1 the installed game (the file in the game's "Res/" folder). Main thread only.
class cIQVContentRegistry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCDB467AE;
    static constexpr uint32_t kServiceID = 0x0DC7057A;

    struct tStringKey {
        uint32_t major = 0;
        int16_t minor = 0;
        int16_t build = 0;
    };
    using tProductInfo = tStringKey;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Product 0's file when it changed; true without products.
    virtual bool Save() = 0;
    // Writes the product's file when the product changed since it was read; false for an unknown product
    // and when the file could not be written.
    virtual bool SaveRegistryForProduct(uint16_t product) = 0;
    virtual bool ComputeCRCForSegment(cIVXPersistDBSegment* segment, cQVCrc128& checksum) = 0;
    // `continuing` false presets the register to all ones first. Always true.
    virtual bool ComputeCRCForData(cQVCrc128& crc, const void* data, uint32_t length, bool continuing) = 0;
    virtual uint32_t NumberOfProducts() = 0;
    // False for an unknown product, and for a game product (1 onward) whose registry file was missing, did
    // not open or held no version: its record stays, but it has no version, and nothing may require it.
    // Product 0, the user's own content, always gives its version.
    virtual bool GetProductInfo(uint16_t product, tProductInfo& info) = 0;
    virtual bool IsRegisteredSegment(const cQVCrc128& checksum) = 0;
    virtual bool GetProductToWhichResourceKeyBelongs(const cVXPersistResourceKey& key, uint16_t& product) = 0;
    virtual bool GetProductToWhichSegmentBelongs(const cQVCrc128& checksum, uint16_t& product) = 0;
    virtual bool IsSegmentPartOfCustomContent(const cIVXString& path) = 0;
    virtual bool GetProductToWhichSegmentBelongs(const char* segmentName, uint16_t& product) = 0;
    virtual bool BuildRegistry(const tStringKey& version) = 0;
    virtual bool UpdateRegistryUponAddingNewProduct(const tStringKey& version, const cIVXString& path) = 0;
    virtual bool UpdateOnSegmentAddition(cIVXPersistDBSegment* segment) = 0;
    virtual bool UpdateOnSegmentAddition(const cIVXString& segmentName, const cQVCrc128& checksum) = 0;
    virtual bool UpdateOnSegmentRemoval(cIVXPersistDBSegment* segment) = 0;
    // Only for user content (product 0, or a package no product lists that lies in the user-data folder).
    virtual bool DeleteContentSegment(cIVXPersistDBSegment* segment) = 0;
    virtual bool DeleteUserDataEntry(const cQVCrc128& checksum) = 0;
    virtual bool GetSegmentNameGivenCRC(const cQVCrc128& checksum, cIVXString& name) = 0;

protected:
    ~cIQVContentRegistry() = default;
};

struct hash_cQVCrc128 {
    size_t operator()(const cQVCrc128& crc) const {
        size_t value = 0;
        for (uint32_t word = 0; word < 4; ++word) {
            value = value * 1000003u ^ crc.Word(word);
        }
        return value;
    }
};

// The registry service (class id 0xCDB467B8), created and added as a system service by the common
// director.
class cQVContentRegistry : public cKJSystemService, public cIQVContentRegistry {
public:
    static constexpr uint32_t kCLSID = 0xCDB467B8;
    static constexpr int32_t kServicePriority = -1000000;
    // Keys of the two records of a "ContentRegistry" file.
    static constexpr uint32_t kRecordType = 0xCDB467B8;
    static constexpr uint32_t kProductInfoGroup = 1;
    static constexpr uint32_t kSegmentMapGroup = 2;
    // Registered directories of the two files and of the user-data root.
    static constexpr uint32_t kUserRegistryFile = 0xEDB70568;
    static constexpr uint32_t kGameRegistryFile = 0xEDB70C55;
    static constexpr uint32_t kUserDataRoot = 0x2BCFCE83;

    struct tSegmentRecord {
        cKJString name;
    };
    struct tProductRecord {
        bool dirty = false;
        // The version (at least its major number) came from the product's registry file, or from the call
        // that added the product.
        bool versionRead = false;
        uint32_t major = 0;
        int16_t minor = 0;
        int16_t build = 0;
        cKJString path;
        std::unordered_map<cQVCrc128, tSegmentRecord, hash_cQVCrc128> segments;
    };
    struct tLessNoCase {
        bool operator()(const cKJString& a, const cKJString& b) const;
    };

    cQVContentRegistry();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool Save() override;
    bool SaveRegistryForProduct(uint16_t product) override;
    bool ComputeCRCForSegment(cIVXPersistDBSegment* segment, cQVCrc128& checksum) override;
    bool ComputeCRCForData(cQVCrc128& crc, const void* data, uint32_t length, bool continuing) override;
    uint32_t NumberOfProducts() override;
    bool GetProductInfo(uint16_t product, tProductInfo& info) override;
    bool IsRegisteredSegment(const cQVCrc128& checksum) override;
    bool GetProductToWhichResourceKeyBelongs(const cVXPersistResourceKey& key, uint16_t& product) override;
    bool GetProductToWhichSegmentBelongs(const cQVCrc128& checksum, uint16_t& product) override;
    bool IsSegmentPartOfCustomContent(const cIVXString& path) override;
    bool GetProductToWhichSegmentBelongs(const char* segmentName, uint16_t& product) override;
    bool BuildRegistry(const tStringKey& version) override;
    bool UpdateRegistryUponAddingNewProduct(const tStringKey& version, const cIVXString& path) override;
    bool UpdateOnSegmentAddition(cIVXPersistDBSegment* segment) override;
    bool UpdateOnSegmentAddition(const cIVXString& segmentName, const cQVCrc128& checksum) override;
    bool UpdateOnSegmentRemoval(cIVXPersistDBSegment* segment) override;
    bool DeleteContentSegment(cIVXPersistDBSegment* segment) override;
    bool DeleteUserDataEntry(const cQVCrc128& checksum) override;
    bool GetSegmentNameGivenCRC(const cQVCrc128& checksum, cIVXString& name) override;

    // Reads the two records of a registry file into a product record and the name map; reading stops at
    // the first field that cannot be read (what was read stays). Names that are not one bare file-name
    // component are skipped. Either record may be null.
    static void ReadRecords(cIVXPersistDBSerialRecord* productInfo, cIVXPersistDBSerialRecord* segmentMap,
                            tProductRecord& product, std::map<cKJString, cQVCrc128, tLessNoCase>& names);

    // For tests.
    const std::vector<tProductRecord>& Products() const { return mProducts; }
    bool IsInitialised() const { return mInitialised; }

protected:
    ~cQVContentRegistry() override;

private:
    void Load();
    void LoadProduct(tProductRecord& product);
    bool WriteProduct(const tProductRecord& product);
    uint16_t AddProductRecord(const tStringKey& version, const cIVXString& path);
    void Reset();
    void MarkSegment(cIVXPersistDBSegment* segment, uint16_t product);
    void EnterName(const cKJString& name, const cQVCrc128& checksum);
    void ForgetName(const cKJString& name, const cQVCrc128& checksum);
    bool FindProduct(const cQVCrc128& checksum, uint16_t& product) const;
    bool IsInUserData(const cKJString& directory) const;
    static cKJString NameOfSegment(cIVXPersistDBSegment* segment);
    static cKJString DirectoryOfSegment(cIVXPersistDBSegment* segment);
    static cKJString DirectoryOf(const cIVXString& path);

    bool mInitialised = false;
    std::vector<tProductRecord> mProducts;
    std::map<cKJString, cQVCrc128, tLessNoCase> mSegmentNames;
    cKJString mUserDataRoot;
    uint32_t mUserDataRootLength = 0;
    cKJAutoRefCount<cIVXPersistResourceManager> mResourceManager;
};

cIVXUnknown* VXCOM_CreatecQVContentRegistry();
uint32_t VXCOM_cQVContentRegistryCLSID();

namespace QV {

// The content registry (service 0x0DC7057A as cIQVContentRegistry), or null while there is none;
// borrowed, under the rules of the other accessors.
cIQVContentRegistry* ContentRegistry();

} // namespace QV
