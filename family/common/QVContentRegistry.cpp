/*
 * Maps package checksums to product records and package file names to checksums, so that a
 * package's product can be found by either. Load fills both tables from registry files, which are
 * themselves packages holding a version record and a segment list; WriteProduct writes them back.
 * A lookup by name goes from mSegmentNames to a checksum and then through FindProduct, where the
 * lowest product index wins, so index 0 must stay the user's own content. Changes are made in
 * memory and mark a record dirty; SaveRegistryForProduct writes only dirty records. Init must run
 * before the lookups, and Shutdown saves product 0.
 */
#include "family/common/QVContentRegistry.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "family/common/QVAppCommon.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/internal/QVHostFiles.h"
#include "files/KJFile.h"
#include "files/KJPathFunctions.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"

namespace {

// First field of both records. ReadRecords reads past it without comparing it, so a changed layout
// would need a check there.
constexpr uint32_t kRecordVersion = 1;
constexpr uint32_t kResourceManagerServiceID = 0x056B906E;

// Loading and saving use this key and the next one, so changing either makes the records in
// existing registry files unfindable.
const cVXPersistResourceKey kProductInfoKey(cQVContentRegistry::kRecordType,
                                            cQVContentRegistry::kProductInfoGroup, 1, 0);
const cVXPersistResourceKey kSegmentMapKey(cQVContentRegistry::kRecordType,
                                           cQVContentRegistry::kSegmentMapGroup, 1, 0);

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Gives the index just past the last separator, or 0 without one, so the same number is the start
// of the file name and the length of the directory. For "Res/a.package" it is 4: the name starts
// at index 4 and the directory is the 4 characters "Res/".
uint32_t LastSeparator(const cIVXString& path) {
    const char* data = path.Data();
    for (uint32_t i = path.Strlen(); i > 0; --i) {
        if (IsSeparator(data[i - 1])) {
            return i;
        }
    }
    return 0;
}

// A package segment on `path`, made by class id (or directly when no director registers the class).
cKJAutoRefCount<cIVXPersistDBSegment> NewPackageSegment(const cIVXString& path) {
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(cVXDBSegmentPackedFile::kCLSID, cIVXPersistDBSegment::kIID,
                             segment.AsPPVoidParam())) {
        auto* package = new cVXDBSegmentPackedFile();
        segment = package->AsIVXPersistDBSegment();
    }
    // The path is set before Init. Opening, closing and shutting down the segment are left to the
    // caller.
    segment->SetPath(path);
    segment->Init();
    return segment;
}

// Opens a record and asks it for its serial interface. On success the caller holds two references,
// the returned one and `*record`, and must end with CloseSerial; on failure both are null and
// nothing is left to close.
cKJAutoRefCount<cIVXPersistDBSerialRecord> OpenSerial(cIVXPersistDBSegment* segment,
                                                       const cVXPersistResourceKey& key, int32_t access,
                                                       cIVXPersistDBRecord** record) {
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    *record = nullptr;
    if (!segment->OpenRecord(key, record, access)) {
        // A missing record is created only when the access includes writing; a reader gets null,
        // which ReadRecords accepts.
        if ((access & cIVXPersistDBSegment::kAccessWrite) == 0 || !segment->CreateNewRecord(key, record)) {
            *record = nullptr;
            return serial;
        }
    }
    if (!(*record)->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam())) {
        // The record is open but has no serial interface, so it is aborted rather than closed, and
        // its reference is given back.
        segment->AbortRecord(*record);
        (*record)->Release();
        *record = nullptr;
    }
    return serial;
}

// Accepts a null record, so callers need not check whether OpenSerial succeeded. A failed close
// turns `ok` false; a good one never turns a false `ok` true again.
void CloseSerial(cIVXPersistDBSegment* segment, cIVXPersistDBRecord*& record, bool& ok) {
    if (record != nullptr) {
        // CloseRecord stands before `ok` in the condition so that it runs even after an earlier
        // failure.
        ok = segment->CloseRecord(record) && ok;
        record->Release();
        // Nulling the caller's pointer lets WriteProduct use one variable for both of its records
        // in turn.
        record = nullptr;
    }
}

// Puts a host file's bytes on disk.
bool SyncFile(const std::string& hostPath) {
    // A read-only descriptor is enough here: fsync flushes the file's data whichever descriptor
    // wrote it.
    const int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool ok = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return ok;
}

} // namespace

// Orders names without regard to ASCII case, so "A.package" and "a.package" are one key in
// mSegmentNames.
bool cQVContentRegistry::tLessNoCase::operator()(const cKJString& a, const cKJString& b) const {
    return ::strcasecmp(a.Data(), b.Data()) < 0;
}

cQVContentRegistry::cQVContentRegistry() : cKJSystemService(kServiceID, kServicePriority) {}

cQVContentRegistry::~cQVContentRegistry() = default;

bool cQVContentRegistry::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cast matters: this interface is the second base, so its address differs from that of the
    // system service part. The reference added here belongs to the caller.
    if (iid == cIQVContentRegistry::kIID) {
        *out = static_cast<cIQVContentRegistry*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// Calls through either base reach this override, so both interfaces share the system service's one
// count.
uint32_t cQVContentRegistry::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVContentRegistry::Release() {
    return cKJSystemService::Release();
}

// A second call returns at once, so unsaved changes are not replaced by a fresh load. A missing
// resource manager or user-data root does not fail it; the lookups that need them then answer
// false.
bool cQVContentRegistry::Init() {
    if (mInitialised) {
        return true;
    }
    mResourceManager = nullptr;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(kResourceManagerServiceID, cIVXPersistResourceManager::kIID,
                                    mResourceManager.AsPPVoidParam());
    }
    cKJString root;
    if (QV::Dir(kUserDataRoot, &root, true, false)) {
        // Brings the root into the form DirectoryOf gives package directories, with forward
        // slashes, because IsInUserData compares the two as text.
        root = DirectoryOf(root);
        CanonicalizeDirectory(root, '/');
    } else {
        // An empty root gives length 0, which IsInUserData takes as "no directory matches".
        root = cKJString();
    }
    mUserDataRoot = root;
    mUserDataRootLength = mUserDataRoot.Strlen();
    Load();
    mInitialised = true;
    return true;
}

bool cQVContentRegistry::Shutdown() {
    if (mInitialised) {
        // Saving comes first, and its result does not stop the shutdown. Only product 0 is written
        // here; other products need their own SaveRegistryForProduct call.
        Save();
        mResourceManager = nullptr;
        mInitialised = false;
    }
    return true;
}

bool cQVContentRegistry::Save() {
    return mProducts.empty() || SaveRegistryForProduct(0);
}

bool cQVContentRegistry::SaveRegistryForProduct(uint16_t product) {
    if (product >= mProducts.size()) {
        return false;
    }
    // An unchanged record counts as success without touching the disk.
    return !mProducts[product].dirty || WriteProduct(mProducts[product]);
}

bool cQVContentRegistry::ComputeCRCForSegment(cIVXPersistDBSegment* segment, cQVCrc128& checksum) {
    return segment != nullptr && nQVContentChecksum::ComputeForSegment(segment, checksum);
}

bool cQVContentRegistry::ComputeCRCForData(cQVCrc128& crc, const void* data, uint32_t length,
                                           bool continuing) {
    nQVContentChecksum::AddData(crc, data, length, continuing);
    return true;
}

uint32_t cQVContentRegistry::NumberOfProducts() {
    return uint32_t(mProducts.size());
}

bool cQVContentRegistry::GetProductInfo(uint16_t product, tProductInfo& info) {
    // Product 0 skips the version test, so it answers 0.0.0 when its file gave no version.
    if (product >= mProducts.size() || (product != 0 && !mProducts[product].versionRead)) {
        return false;
    }
    info.major = mProducts[product].major;
    info.minor = mProducts[product].minor;
    info.build = mProducts[product].build;
    return true;
}

bool cQVContentRegistry::IsRegisteredSegment(const cQVCrc128& checksum) {
    uint16_t product = 0;
    return FindProduct(checksum, product);
}

// Goes from the key to the segment that holds it and then by that segment's file name, which
// avoids reading the whole package for a checksum. A package whose name is not in mSegmentNames is
// therefore not found.
bool cQVContentRegistry::GetProductToWhichResourceKeyBelongs(const cVXPersistResourceKey& key,
                                                             uint16_t& product) {
    if (mResourceManager == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!mResourceManager->FindDBSegment(key, segment.AsPPTypeParam()) || segment == nullptr) {
        return false;
    }
    return GetProductToWhichSegmentBelongs(NameOfSegment(segment).Data(), product);
}

bool cQVContentRegistry::GetProductToWhichSegmentBelongs(const cQVCrc128& checksum, uint16_t& product) {
    return FindProduct(checksum, product);
}

// Registration outranks location: a package listed under product 1 is not custom content even if
// it lies in the user-data folder. The directory decides only for names that lead to no product.
bool cQVContentRegistry::IsSegmentPartOfCustomContent(const cIVXString& path) {
    const cKJString name(path.Data() + LastSeparator(path));
    uint16_t product = 0;
    if (GetProductToWhichSegmentBelongs(name.Data(), product)) {
        return product == 0;
    }
    return IsInUserData(DirectoryOf(path));
}

bool cQVContentRegistry::GetProductToWhichSegmentBelongs(const char* segmentName, uint16_t& product) {
    if (segmentName == nullptr || segmentName[0] == '\0') {
        return false;
    }
    // Both steps must succeed: the name gives a checksum, and some product must still list that
    // checksum.
    auto found = mSegmentNames.find(cKJString(segmentName));
    return found != mSegmentNames.end() && FindProduct(found->second, product);
}

// Starts over from the packages now registered with the resource manager. Those outside the
// user-data folder go to the new game product; those inside it are left out. The result is true
// even if the file could not be written.
bool cQVContentRegistry::BuildRegistry(const tStringKey& version) {
    Reset();
    cKJString path;
    QV::Dir(kGameRegistryFile, &path, true, false);
    // Reset has just made product 0, so this record gets index 1.
    const uint16_t product = AddProductRecord(version, path);
    if (mResourceManager != nullptr) {
        uint32_t count = mResourceManager->GetSegmentCount();
        // Slots start as null, so any that the enumeration leaves unfilled are skipped below.
        std::vector<cIVXPersistDBSegment*> segments(count, nullptr);
        mResourceManager->EnumerateDBSegments(segments.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            cIVXPersistDBSegment* segment = segments[i];
            if (segment != nullptr && !IsInUserData(DirectoryOfSegment(segment))) {
                MarkSegment(segment, product);
            }
        }
        // Releases each listed segment once, including those the loop above passed over.
        for (uint32_t i = 0; i < count; ++i) {
            if (segments[i] != nullptr) {
                segments[i]->Release();
            }
        }
    }
    SaveRegistryForProduct(product);
    return true;
}

// Appends a product and lists every registered package under it, including packages that earlier
// products hold. Those still resolve to the earlier product, since FindProduct returns the first
// match. Nothing is written until SaveRegistryForProduct is called for the new index.
bool cQVContentRegistry::UpdateRegistryUponAddingNewProduct(const tStringKey& version,
                                                            const cIVXString& path) {
    const uint16_t product = AddProductRecord(version, path);
    if (mResourceManager != nullptr) {
        uint32_t count = mResourceManager->GetSegmentCount();
        std::vector<cIVXPersistDBSegment*> segments(count, nullptr);
        mResourceManager->EnumerateDBSegments(segments.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            if (segments[i] != nullptr) {
                MarkSegment(segments[i], product);
                segments[i]->Release();
            }
        }
    }
    return true;
}

bool cQVContentRegistry::UpdateOnSegmentAddition(cIVXPersistDBSegment* segment) {
    cQVCrc128 checksum;
    // MarkSegment reports nothing, so this call is what tells the caller of a null segment or one
    // whose records cannot be read whole.
    if (!ComputeCRCForSegment(segment, checksum)) {
        return false;
    }
    MarkSegment(segment, 0);
    return true;
}

// Takes the caller's name and checksum as given and reads no package. Without products there is
// nowhere to enter them, and the call still succeeds.
bool cQVContentRegistry::UpdateOnSegmentAddition(const cIVXString& segmentName, const cQVCrc128& checksum) {
    if (mProducts.empty()) {
        return true;
    }
    const cKJString name(segmentName);
    mProducts[0].segments[checksum].name = name;
    mProducts[0].dirty = true;
    EnterName(name, checksum);
    return true;
}

// Finds the entry by content, so the segment must still be readable when this is called. A package
// that cannot be read or is not registered counts as already removed and gives true.
bool cQVContentRegistry::UpdateOnSegmentRemoval(cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    cQVCrc128 checksum;
    uint16_t product = 0;
    if (!ComputeCRCForSegment(segment, checksum) || !FindProduct(checksum, product)) {
        return true;
    }
    tProductRecord& record = mProducts[product];
    // FindProduct has just found the checksum in this product, so the entry exists.
    auto entry = record.segments.find(checksum);
    // The name lives inside the entry, so it must be used before the erase.
    ForgetName(entry->second.name, checksum);
    record.segments.erase(entry);
    record.dirty = true;
    return true;
}

bool cQVContentRegistry::DeleteContentSegment(cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    cKJString path;
    segment->GetPath(path);
    // Only the user's own packages may be deleted: never a package of an installed product.
    if (!IsSegmentPartOfCustomContent(path)) {
        return false;
    }
    // Must come before Close, because the checksum is computed from the segment's records. The
    // file goes last, after the segment is closed and unregistered.
    UpdateOnSegmentRemoval(segment);
    segment->Close();
    segment->Shutdown();
    if (mResourceManager != nullptr) {
        mResourceManager->UnregisterDBSegment(segment);
    }
    cKJFile::Remove(path);
    return true;
}

bool cQVContentRegistry::DeleteUserDataEntry(const cQVCrc128& checksum) {
    uint16_t product = 0;
    if (!FindProduct(checksum, product)) {
        return false;
    }
    // An entry of an installed product is left as it is, and the call still succeeds. As product 0
    // is searched first, a nonzero result means that product 0 does not hold the checksum.
    if (product != 0) {
        return true;
    }
    auto entry = mProducts[0].segments.find(checksum);
    ForgetName(entry->second.name, checksum);
    mProducts[0].segments.erase(entry);
    mProducts[0].dirty = true;
    return true;
}

// Gives the name from the first product that lists the checksum; `name` is untouched when none
// does.
bool cQVContentRegistry::GetSegmentNameGivenCRC(const cQVCrc128& checksum, cIVXString& name) {
    for (const tProductRecord& product : mProducts) {
        auto entry = product.segments.find(checksum);
        if (entry != product.segments.end()) {
            name = entry->second.name;
            return true;
        }
    }
    return false;
}

void cQVContentRegistry::ReadRecords(cIVXPersistDBSerialRecord* productInfo,
                                     cIVXPersistDBSerialRecord* segmentMap, tProductRecord& product,
                                     std::map<cKJString, cQVCrc128, tLessNoCase>& names) {
    if (productInfo != nullptr) {
        uint32_t version = 0;
        uint32_t major = 0;
        int16_t minor = 0;
        int16_t build = 0;
        // The fields must be read in the order WriteProduct writes them. The major number alone
        // makes the version count as read: a record ending after major 2 gives 2.0.0.
        if (productInfo->GetFieldUint32(version) && productInfo->GetFieldUint32(major)) {
            product.major = major;
            product.versionRead = true;
            if (productInfo->GetFieldSint16(minor)) {
                product.minor = minor;
                if (productInfo->GetFieldSint16(build)) {
                    product.build = build;
                }
            }
        }
    }
    if (segmentMap != nullptr) {
        uint32_t version = 0;
        uint32_t count = 0;
        if (!segmentMap->GetFieldUint32(version) || !segmentMap->GetFieldUint32(count)) {
            return;
        }
        // The count is not trusted: entries are read until it or the record runs out.
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t words[4] = {};
            cKJString name;
            if (!segmentMap->GetFieldUint32(words, 4) || !segmentMap->GetFieldString(name)) {
                return;
            }
            // Tested only after both fields are read, so that skipping an entry leaves the reader
            // at the start of the next one.
            if (!nQVHostFiles::IsBareComponent(name)) {
                continue;
            }
            const cQVCrc128 checksum(words[0], words[1], words[2], words[3]);
            product.segments[checksum].name = name;
            // emplace keeps an existing entry. As Load reads the user's file first, a name found
            // in both files leads to the user's package, while the game product still lists its
            // own checksum.
            names.emplace(name, checksum);
        }
    }
}

void cQVContentRegistry::Load() {
    mProducts.clear();
    std::vector<cKJString> paths;
    cKJString userFile;
    QV::Dir(kUserRegistryFile, &userFile, true, false);
    // Added even when the directory lookup fails, which keeps the user's content at index 0. An
    // empty path makes LoadProduct return without reading.
    paths.push_back(userFile);
    cKJString gameFile;
    if (QV::Dir(kGameRegistryFile, &gameFile, true, false)) {
        paths.push_back(gameFile);
    }
    for (const cKJString& path : paths) {
        tProductRecord record;
        record.path = path;
        // The record is added before its file is read, so a missing or unreadable file still
        // leaves a product, without segments or version.
        mProducts.push_back(record);
        LoadProduct(mProducts.back());
    }
}

void cQVContentRegistry::LoadProduct(tProductRecord& product) {
    if (product.path.Strlen() == 0 || !cKJFile::FileExists(product.path)) {
        return;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> segment = NewPackageSegment(product.path);
    if (!segment->Open(true, false)) {
        segment->Shutdown();
        return;
    }
    cIVXPersistDBRecord* infoRecord = nullptr;
    cIVXPersistDBRecord* mapRecord = nullptr;
    cKJAutoRefCount<cIVXPersistDBSerialRecord> info =
        OpenSerial(segment, kProductInfoKey, cIVXPersistDBSegment::kAccessRead, &infoRecord);
    cKJAutoRefCount<cIVXPersistDBSerialRecord> map =
        OpenSerial(segment, kSegmentMapKey, cIVXPersistDBSegment::kAccessRead, &mapRecord);
    ReadRecords(info, map, product, mSegmentNames);
    // The serial references are dropped before their records are closed.
    info = nullptr;
    map = nullptr;
    bool ok = true;
    CloseSerial(segment, infoRecord, ok);
    CloseSerial(segment, mapRecord, ok);
    segment->Close();
    segment->Shutdown();
    // Memory now matches what was read, so nothing needs saving until a change.
    product.dirty = false;
}

bool cQVContentRegistry::WriteProduct(const tProductRecord& product) {
    // The file is written beside its final name and renamed over it once it is on disk, so that a crash
    // leaves the old registry or the new one.
    std::string finalHost;
    if (product.path.Strlen() == 0 || !nQVHostFiles::HostPath(product.path, finalHost)) {
        return false;
    }
    // Staying in the same folder keeps the rename within one file system, which rename requires.
    const std::string temporaryHost = finalHost + ".saving";
    ::unlink(temporaryHost.c_str());
    bool ok = true;
    {
        // The inner block ends the segment's reference before the file is synced and renamed.
        cKJAutoRefCount<cIVXPersistDBSegment> segment = NewPackageSegment(cKJString(temporaryHost));
        if (!segment->Open(true, true)) {
            segment->Shutdown();
            ::unlink(temporaryHost.c_str());
            return false;
        }
        cIVXPersistDBRecord* record = nullptr;
        cKJAutoRefCount<cIVXPersistDBSerialRecord> info =
            OpenSerial(segment, kProductInfoKey, cIVXPersistDBSegment::kAccessReadWrite, &record);
        // The chain stops at the first failure, a null `info` included. This field order is what
        // ReadRecords expects.
        ok = info != nullptr && info->SetFieldUint32(kRecordVersion) && info->SetFieldUint32(product.major) &&
             info->SetFieldSint16(product.minor) && info->SetFieldSint16(product.build);
        info = nullptr;
        CloseSerial(segment, record, ok);
        cKJAutoRefCount<cIVXPersistDBSerialRecord> map =
            OpenSerial(segment, kSegmentMapKey, cIVXPersistDBSegment::kAccessReadWrite, &record);
        // The count precedes the entries, so the map must not change before the loop ends.
        ok = ok && map != nullptr && map->SetFieldUint32(kRecordVersion) &&
             map->SetFieldUint32(uint32_t(product.segments.size()));
        for (const auto& [checksum, entry] : product.segments) {
            if (!ok) {
                break;
            }
            const uint32_t words[4] = {checksum.Word(0), checksum.Word(1), checksum.Word(2), checksum.Word(3)};
            ok = map->SetFieldUint32(words, 4) && map->SetFieldString(entry.name);
        }
        map = nullptr;
        CloseSerial(segment, record, ok);
        // Close is called first so that it runs even after a failed write, and its own failure
        // also rejects the file.
        ok = segment->Close() && ok;
        segment->Shutdown();
    }
    // The contents must reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file. Any earlier failure skips the rename and keeps the old registry.
    ok = ok && SyncFile(temporaryHost) && std::rename(temporaryHost.c_str(), finalHost.c_str()) == 0;
    if (!ok) {
        ::unlink(temporaryHost.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself last through a crash. The slash is kept:
    // "/a/b/Reg" gives "/a/b/".
    nQVHostFiles::SyncFolder(finalHost.substr(0, finalHost.rfind('/') + 1));
    return true;
}

uint16_t cQVContentRegistry::AddProductRecord(const tStringKey& version, const cIVXString& path) {
    // The file on disk stays until the product is saved, which replaces it in one step.
    tProductRecord record;
    // Dirty from the start, so the first save writes the file even if no package is ever listed.
    record.dirty = true;
    record.versionRead = true;
    record.major = version.major;
    record.minor = version.minor;
    record.build = version.build;
    record.path = cKJString(path);
    mProducts.push_back(record);
    return uint16_t(mProducts.size() - 1);
}

// Drops unsaved changes too. Names go together with products because a name is useful only while
// some product lists its checksum. Product 0 is made again at once, with version 0.0.0, so that
// later products start at index 1.
void cQVContentRegistry::Reset() {
    mProducts.clear();
    mSegmentNames.clear();
    cKJString userFile;
    QV::Dir(kUserRegistryFile, &userFile, true, false);
    AddProductRecord(tStringKey{}, userFile);
}

// Does nothing for an unknown product or an unreadable segment. Packages with equal contents share
// one checksum and so one entry per product, which keeps the name marked last.
void cQVContentRegistry::MarkSegment(cIVXPersistDBSegment* segment, uint16_t product) {
    cQVCrc128 checksum;
    if (product >= mProducts.size() || !ComputeCRCForSegment(segment, checksum)) {
        return;
    }
    const cKJString name = NameOfSegment(segment);
    mProducts[product].segments[checksum].name = name;
    mProducts[product].dirty = true;
    EnterName(name, checksum);
}

void cQVContentRegistry::EnterName(const cKJString& name, const cQVCrc128& checksum) {
    // The first package to claim a name keeps it; a later one of the same name is still listed in
    // its product and can be found by checksum.
    mSegmentNames.emplace(name, checksum);
}

void cQVContentRegistry::ForgetName(const cKJString& name, const cQVCrc128& checksum) {
    // A name that another package holds (names are compared without case) stays with that package.
    auto found = mSegmentNames.find(name);
    if (found != mSegmentNames.end() && found->second == checksum) {
        mSegmentNames.erase(found);
    }
}

// Searches from index 0, so a checksum listed in products 0 and 1 is reported as product 0.
// `product` is written only when found.
bool cQVContentRegistry::FindProduct(const cQVCrc128& checksum, uint16_t& product) const {
    for (size_t i = 0; i < mProducts.size(); ++i) {
        if (mProducts[i].segments.count(checksum) != 0) {
            product = uint16_t(i);
            return true;
        }
    }
    return false;
}

bool cQVContentRegistry::IsInUserData(const cKJString& directory) const {
    // The test for length 0 is needed because comparing zero characters succeeds and would put
    // every directory in the user-data folder. The rest is a prefix test without regard to case,
    // so subfolders count too.
    return mUserDataRootLength != 0 && directory.Strlen() >= mUserDataRootLength &&
           ::strncasecmp(directory.Data(), mUserDataRoot.Data(), mUserDataRootLength) == 0;
}

cKJString cQVContentRegistry::NameOfSegment(cIVXPersistDBSegment* segment) {
    cKJString path;
    segment->GetPath(path);
    return cKJString(path.Data() + LastSeparator(path));
}

cKJString cQVContentRegistry::DirectoryOfSegment(cIVXPersistDBSegment* segment) {
    cKJString path;
    segment->GetPath(path);
    return DirectoryOf(path);
}

// Keeps the last separator and turns backslashes into slashes: "C:\Res\a.package" gives "C:/Res/".
// A path without a separator gives an empty directory.
cKJString cQVContentRegistry::DirectoryOf(const cIVXString& path) {
    std::string directory(path.Data(), LastSeparator(path));
    for (char& c : directory) {
        if (c == '\\') {
            c = '/';
        }
    }
    return cKJString(directory);
}

cIVXUnknown* VXCOM_CreatecQVContentRegistry() {
    // The cast selects the cIVXUnknown that belongs to cIQVContentRegistry.
    return static_cast<cIQVContentRegistry*>(new cQVContentRegistry());
}

uint32_t VXCOM_cQVContentRegistryCLSID() {
    return cQVContentRegistry::kCLSID;
}

namespace QV {

cIQVContentRegistry* ContentRegistry() {
    // The slot is untyped. The cast back is right only because Find is asked for this same
    // interface id.
    static void* sContentRegistry = nullptr;
    return static_cast<cIQVContentRegistry*>(nQVServiceAccessors::Find(
        &sContentRegistry, cIQVContentRegistry::kServiceID, cIQVContentRegistry::kIID));
}

} // namespace QV
