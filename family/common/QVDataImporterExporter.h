#pragma once

#include <cstdint>
#include <vector>

#include "framework/VXUnknown.h"

class cIVXPersistDBSegment;
class cIVXPersistResource;
class cIQVDataContainer;
class cIQVPersistDBSegment;

// What an import or export works on; callers outside the common library implement it.
class cIQVDataImportExportContext : public cIVXUnknown {
public:
    // Appends the context's containers (entries may be null; borrowed).
    virtual void GetDataContainers(std::vector<cIQVDataContainer*>& containers) = 0;
    // The type of the exported data's resource, and that resource (borrowed).
    virtual uint32_t GetTypeID() = 0;
    virtual cIVXPersistResource* GetResource() = 0;
    // The context's segment as cIQVPersistDBSegment (0x3B2271BB); a new reference on success.
    virtual bool GetSegment(uint32_t iid, void** out) = 0;

protected:
    ~cIQVDataImportExportContext() = default;
};

// One part of the data of an import or export.
class cIQVDataContainer : public cIVXUnknown {
public:
    // True while the container wants another preparation pass.
    virtual bool PrepareExport(cIQVDataImportExportContext* context) = 0;
    virtual bool Export(cIQVDataImportExportContext* context) = 0;
    virtual bool Import(cIQVDataImportExportContext* context) = 0;

protected:
    ~cIQVDataContainer() = default;
};

// A data object stored in a segment under its class id.
class cIQVDataObject : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6DB5BF2E;

    // Borrowed.
    virtual cIVXPersistResource* AsIVXPersistResource() = 0;
    virtual void SetDataSegment(cIQVPersistDBSegment* segment) = 0;
    virtual void SetDataGroup(uint32_t group) = 0;

protected:
    ~cIQVDataObject() = default;
};

class cIQVDataImporterExporter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6DB5BF23;

    virtual bool Load(cIVXUnknown* segment, uint32_t clsid, uint32_t iid, void** out) = 0;
    virtual bool Import(cIQVDataImportExportContext* context) = 0;
    virtual bool Export(cIQVDataImportExportContext* context) = 0;

protected:
    ~cIQVDataImporterExporter() = default;
};

// Class id 0x4DB5C310.
class cQVDataImporterExporter : public cIQVDataImporterExporter {
public:
    static constexpr uint32_t kCLSID = 0x4DB5C310;

    cQVDataImporterExporter() = default;
    virtual ~cQVDataImporterExporter() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // The object of key (class id, the segment's default group, 1, 0), from the persistence system or
    // made new, given its key, segment and group. False when the segment lacks the record.
    bool Load(cIVXUnknown* segment, uint32_t clsid, uint32_t iid, void** out) override;
    // Every container's import; true only when all succeed (each is called).
    bool Import(cIQVDataImportExportContext* context) override;
    // Preparation passes until no container asks for another, every container's export, then the
    // context's resource saved into the context's segment.
    bool Export(cIQVDataImportExportContext* context) override;

private:
    uint32_t mRefCount = 0;
};

cIVXUnknown* VXCOM_CreatecQVDataImporterExporter();
uint32_t VXCOM_cQVDataImporterExporterCLSID();

// Creates a package-file segment for an absolute path, opens it read-only (the file must exist), turns
// on legacy promotions and demotions and registers it with the persistence system when there is one.
// `*out` holds the segment (a reference for the caller) also when opening fails.
bool QVCreatePackedSegmentAbsolute(cIVXPersistDBSegment** out, const char* path);

namespace QVEPSupport {

// The game's entry under HKLM "Software\Microsoft\Windows\CurrentVersion\App Paths\<name>": the values
// "Game Registry", "Path", the default value and "Installed" (4 bytes), each read only when its out
// arguments are given (sizes in and out, as RegQueryValueExA takes them). True when every asked read
// succeeded; false without touching any output when the key is missing or the path too long.
bool GetAppInfo(const char* executableName, char* gameRegistry, uint32_t* gameRegistrySize, char* path,
                uint32_t* pathSize, char* defaultValue, uint32_t* defaultSize, uint32_t* installed);

} // namespace QVEPSupport
