#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "family/common/QVCrc128.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

namespace nQVHostFiles {
class cNewFile;
}

// One packaged file as the manifest lists it. The offset counts from the header length H.
struct cQVArchiveReaderPackageEntry {
    cKJString type;
    cKJString name;
    cKJString description;
    uint32_t length = 0;
    bool hasChecksum = false;
    cQVCrc128 checksum;
    uint32_t offset = 0;
};

// Reads a character archive: its manifest, and the packaged files out of it. Created through VXCOM by
// kCLSID; the interface id is the same number.
//
// The manifest is read by the first query or extraction after SetArchivePath and kept. A damaged archive
// (wrong signature, a header length outside 22 to the file's length or a manifest above 16 MiB, a
// truncated file, malformed XML, a "Length" or "Offset" that is not plain digits or passes 2^31 - 1, a
// file whose bytes would lie past the end of the archive, no "PackagedFile") makes every query and
// extraction give false.
//
// Extraction writes nothing but whole, checked files: a packaged file goes into a temporary file of its
// own (O_CREAT | O_EXCL | O_NOFOLLOW) in the destination folder, its checksum (when the manifest gives
// one) is checked (the package checksum of its records; for a file that is no package, the same CRC over
// its bytes), and it takes its name with RENAME_NOREPLACE; any failure
// leaves nothing behind. A name from the manifest is used only when it is one bare component (no
// separator, no "." or "..", no drive, no NUL or control character).
class cIQVArchiveReader : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2D524D58;

    // A different path forgets the parsed manifest and closes the archive. True when not empty.
    virtual bool SetArchivePath(const cIVXString& path) = 0;
    virtual const cIVXString& GetArchivePath() = 0;
    // The language whose "LocaleText" becomes a file's description, from the next parse on.
    virtual bool SetLanguage(const cIVXString& language) = 0;
    virtual const cIVXString& GetArchiveType() = 0;
    virtual bool GetPackageFileCount(uint32_t& count) = 0;
    virtual bool GetPackageFileInfo(uint32_t index, cIVXString& name, uint32_t& length, cIVXString& type,
                                    cIVXString& description, bool& hasChecksum, cQVCrc128& checksum) = 0;
    virtual bool GetRequiredPackageCount(uint32_t& count) = 0;
    virtual bool GetRequiredPackageInfo(uint32_t index, cIVXString& name) = 0;
    virtual bool GetRequiredProductCount(uint32_t& count) = 0;
    virtual bool GetRequiredProductInfo(uint32_t index, cIVXString& product) = 0;
    // Records the folder (its drive and directory part) for a type; the first registration of a type stays.
    // False when the folder does not exist or the type is empty.
    virtual bool RegisterDirectoryForType(const cIVXString& type, const cIVXString& folder) = 0;
    // Extracts every file into its type's folder under its manifest name. Before anything is written every
    // type must have a folder and every name must be bare; then the files go in manifest order while each
    // succeeds. A file of that name already in the folder, or one that an earlier file of the manifest
    // takes, counts as extracted and is left as it is. The archive is closed afterwards.
    virtual bool ExpandArchive() = 0;
    // Extracts one file to a file path, or into a folder (a path ending in a separator or naming an existing
    // folder) under its manifest name. An existing destination gives true and stays unchanged.
    virtual bool ExtractPackage(uint32_t index, const cIVXString& destination) = 0;
    // Writes the archive's first H bytes (signature, header length, manifest) as the file at the path.
    virtual bool SaveArchiveDescription(const cIVXString& path) = 0;

protected:
    ~cIQVArchiveReader() = default;
};

class cQVArchiveReader : public cIQVArchiveReader {
public:
    static constexpr uint32_t kCLSID = 0x2D524D58;

    cQVArchiveReader();
    // Closes the archive when open.
    virtual ~cQVArchiveReader();

    static cIVXUnknown* Create();

    // Answers 1 and kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Destroys the reader when it finds a count below 2.
    uint32_t Release() override;

    bool SetArchivePath(const cIVXString& path) override;
    const cIVXString& GetArchivePath() override;
    bool SetLanguage(const cIVXString& language) override;
    const cIVXString& GetArchiveType() override;
    bool GetPackageFileCount(uint32_t& count) override;
    bool GetPackageFileInfo(uint32_t index, cIVXString& name, uint32_t& length, cIVXString& type,
                            cIVXString& description, bool& hasChecksum, cQVCrc128& checksum) override;
    bool GetRequiredPackageCount(uint32_t& count) override;
    bool GetRequiredPackageInfo(uint32_t index, cIVXString& name) override;
    bool GetRequiredProductCount(uint32_t& count) override;
    bool GetRequiredProductInfo(uint32_t index, cIVXString& product) override;
    bool RegisterDirectoryForType(const cIVXString& type, const cIVXString& folder) override;
    bool ExpandArchive() override;
    bool ExtractPackage(uint32_t index, const cIVXString& destination) override;
    bool SaveArchiveDescription(const cIVXString& path) override;

    // Reads the manifest once per path; false for a damaged archive.
    bool ParseHeader();

    // One file for ExtractPackages: the entry's index and its destination, as ExtractPackage takes them.
    struct tExtraction {
        uint32_t index = 0;
        cKJString destination;
    };
    // Extracts the files as ExtractPackage does each, but all or nothing: every file is written first, in
    // order; the checks of those that carry a checksum then run on a few threads at once (each on its own
    // file); only when every file is whole and checked do they take their names, in order. A file holds no
    // descriptor while it waits, so the count of files is not bound by the open-file limit. A destination
    // that exists already, or that an earlier extraction of the call names, counts as extracted and is
    // left as it is. False, with no file of this call left under a temporary name, when any file fails
    // before the names are taken.
    bool ExtractPackages(const std::vector<tExtraction>& extractions);

private:
    enum class ePrepared { kWritten, kExists, kFailed };

    // Writes entry `index` into a temporary file beside `name` in the program folder `folder` and, with
    // `check`, checks it; kExists when the destination is there already or is among `claimed` (the
    // destinations of the same call so far, which it joins).
    ePrepared PrepareExtraction(uint32_t index, const cKJString& folder, const cKJString& name,
                                nQVHostFiles::cNewFile& file, bool check = true,
                                std::set<cKJString>* claimed = nullptr);
    // The program folder (ending in a separator) and the bare name that ExtractPackage extracts entry
    // `index` to for `destination`; false when the name is not bare.
    bool ResolveDestination(uint32_t index, const cKJString& destination, cKJString& folder, cKJString& name);
    // Extracts entry `index` as `name` in the program folder `folder` (ending in a separator).
    bool DoExtractPackage(uint32_t index, const cKJString& folder, const cKJString& name);
    bool OpenArchive();
    void CloseArchive();
    // Touches no member, so that several checks can run at once; `buffer` serves a file that is no package.
    static bool ChecksumMatches(const cQVArchiveReaderPackageEntry& entry, const std::string& hostPath,
                                std::vector<uint8_t>& buffer);

    uint32_t mRefCount = 0;
    cKJString mArchivePath;
    cKJString mArchiveType;
    cKJString mLanguage;
    int mArchive = -1;
    uint64_t mArchiveLength = 0;
    bool mParsed = false;
    uint32_t mHeaderLength = 0;
    std::map<cKJString, cKJString> mFoldersByType;
    std::vector<uint8_t> mCopyBuffer;
    std::vector<cQVArchiveReaderPackageEntry> mPackageFiles;
    std::vector<cKJString> mRequiredPackages;
    std::vector<cKJString> mRequiredProducts;
};

cIVXUnknown* VXCOM_CreatecQVArchiveReader();
uint32_t VXCOM_cQVArchiveReaderCLSID();
