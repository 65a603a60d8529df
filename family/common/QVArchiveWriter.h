#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "family/common/QVCrc128.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

class cIVXXmlWriter;

// Writes a character archive from package files. Created through VXCOM by kCLSID; the interface id is
// the same number.
class cIQVArchiveWriter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xAD50AC22;

    // A path without an extension gets ".Kivos2Pack". True when the stored path is not empty.
    virtual bool SetArchivePath(const cIVXString& path) = 0;
    virtual const cIVXString& GetArchivePath() = 0;
    virtual bool SetArchiveType(const cIVXString& type) = 0;
    virtual const cIVXString& GetArchiveType() = 0;
    // False for an empty type or a file that does not exist, and, with an error logged, for a file whose
    // name (its path without folders) the reader would refuse or change: one with ':', a control
    // character or DEL, bytes that are not UTF-8, U+FFFE or U+FFFF, or more than 255 bytes.
    virtual bool AddPackageFile(const cIVXString& type, const cIVXString& path, const cQVCrc128& checksum,
                                const cIVXString& description) = 0;
    // Sets the localized description of the first file added with that checksum; false when none has it.
    virtual bool AddPackageLocaleDesc(const cQVCrc128& checksum, const cIVXString& language,
                                      const cIVXString& text) = 0;
    virtual bool AddRequiredPackage(const cIVXString& name) = 0;
    // Replaces the product list ("1.0.0,2.0.0"); false when empty.
    virtual bool AddRequiredProducts(const cIVXString& products) = 0;
    // Writes the archive through a temporary file in its folder, renamed into place only when whole: over
    // an existing archive with `overwrite`, else only when no file of that name exists. The files are
    // copied with exactly the lengths the manifest gives; a file that changes length meanwhile, a file or
    // archive above 2^31 - 1 bytes, or any failed read or write fails the save and leaves nothing behind.
    virtual bool SaveArchive(bool overwrite) = 0;

protected:
    ~cIQVArchiveWriter() = default;
};

class cQVArchiveWriter : public cIQVArchiveWriter {
public:
    static constexpr uint32_t kCLSID = 0xAD50AC22;

    struct PackageEntry {
        cKJString type;
        cKJString path;
        cQVCrc128 checksum;
        cKJString description;
        // Language text to localized description, in byte order of the language.
        std::map<cKJString, cKJString> localeTexts;
    };

    cQVArchiveWriter();
    virtual ~cQVArchiveWriter();

    // A new writer (count 0) as cIVXUnknown, for the director.
    static cIVXUnknown* Create();

    // Answers 1 and kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Destroys the writer when it finds a count below 2.
    uint32_t Release() override;

    bool SetArchivePath(const cIVXString& path) override;
    const cIVXString& GetArchivePath() override;
    bool SetArchiveType(const cIVXString& type) override;
    const cIVXString& GetArchiveType() override;
    bool AddPackageFile(const cIVXString& type, const cIVXString& path, const cQVCrc128& checksum,
                        const cIVXString& description) override;
    bool AddPackageLocaleDesc(const cQVCrc128& checksum, const cIVXString& language,
                              const cIVXString& text) override;
    bool AddRequiredPackage(const cIVXString& name) override;
    bool AddRequiredProducts(const cIVXString& products) override;
    bool SaveArchive(bool overwrite) override;

private:
    bool WriteXML(cIVXXmlWriter& writer, const std::vector<uint64_t>& lengths);

    uint32_t mRefCount = 0;
    cKJString mArchivePath;
    cKJString mArchiveType;
    std::vector<PackageEntry> mEntries;
    std::vector<cKJString> mRequiredPackages;
    cKJString mProducts;
};

cIVXUnknown* VXCOM_CreatecQVArchiveWriter();
uint32_t VXCOM_cQVArchiveWriterCLSID();
