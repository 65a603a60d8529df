/*
 * Reads a character archive: checks the signature, parses the XML manifest and copies packaged
 * files out under temporary names, which give way to the real names once the data is written.
 * ParseHeader is the gate that queries and extractions pass first; after a success it keeps the
 * entry lists until the archive path changes. PrepareExtraction writes one file and can check it,
 * and the caller then commits it; ExtractPackage, ExtractPackages and ExpandArchive differ in how
 * they group these two steps. They share one archive descriptor and one copy buffer, so calls on
 * the same reader must not overlap.
 */
#include "family/common/QVArchiveReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "family/common/QVArchiveFormat.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/internal/QVArchiveXMLHandler.h"
#include "family/common/internal/QVHostFiles.h"
#include "files/KJAtomicFile.h"
#include "files/KJByteOrder.h"
#include "files/KJFile.h"
#include "files/KJPath.h"
#include "files/KJPathFunctions.h"
#include "files/VXExpatXmlParser.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"

using namespace nQVArchive;

namespace {

// Read size, 1 MiB, for files whose checksum is taken over their plain bytes.
constexpr size_t kChecksumChunk = 1u << 20;
// Files that ExpandArchive writes before it commits them together. It does not park them as
// ExtractPackages does, so this number also bounds how many are pending at once. 150 files go in
// batches of 64, 64 and 22.
constexpr uint32_t kExtractionBatch = 64;
// The most threads that check files at once.
constexpr size_t kCheckThreads = 8;

// Fills the whole buffer or fails. pread may return fewer bytes than asked, so the loop goes on
// from where it stopped: if 10 of 22 bytes arrive, the next call asks for 12 at an offset 10
// higher. End of file before the buffer is full counts as failure, as does any read error.
bool ReadAt(int descriptor, void* buffer, size_t size, uint64_t offset) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t read = ::pread(descriptor, bytes, size, off_t(offset));
        if (read <= 0) {
            return false;
        }
        bytes += read;
        size -= size_t(read);
        offset += uint64_t(read);
    }
    return true;
}

bool EndsWithSeparator(const cKJString& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// The folders' entries on disk, unless the caller defers that (cDeferredSyncs), as a commit would do.
void SyncFolders(const std::set<std::string>& folders) {
    if (nQVHostFiles::cDeferredSyncs::Active()) {
        return;
    }
    for (const std::string& folder : folders) {
        nQVHostFiles::SyncFolder(folder);
    }
}

} // namespace

cQVArchiveReader::cQVArchiveReader() = default;

cQVArchiveReader::~cQVArchiveReader() {
    CloseArchive();
}

cIVXUnknown* cQVArchiveReader::Create() {
    return static_cast<cIQVArchiveReader*>(new cQVArchiveReader());
}

// On success the caller owns one more reference and must release it; on failure *out is left
// untouched.
bool cQVArchiveReader::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
        return false;
    }
    *out = static_cast<cIQVArchiveReader*>(this);
    AddRef();
    return true;
}

uint32_t cQVArchiveReader::AddRef() {
    return ++mRefCount;
}

uint32_t cQVArchiveReader::Release() {
    // A count of 1 or 0 deletes the object, so a single Release also ends an object that was never
    // given a reference.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQVArchiveReader::SetArchivePath(const cIVXString& path) {
    // The comparison has to come before the assignment below. A new path drops the parsed state
    // and the open descriptor, while setting the same path again keeps both.
    if (!mArchivePath.IsEqual(path, cIVXString::kCaseSensitive)) {
        mParsed = false;
        CloseArchive();
    }
    mArchivePath = cKJString(path);
    return !mArchivePath.empty();
}

const cIVXString& cQVArchiveReader::GetArchivePath() {
    return mArchivePath;
}

// The language is handed to the XML handler during ParseHeader, so set it before the first call
// that parses; a manifest already parsed is not read again for a new language.
bool cQVArchiveReader::SetLanguage(const cIVXString& language) {
    mLanguage = cKJString(language);
    return !mLanguage.empty();
}

// Does not parse by itself, unlike the counts and infos below, so call one of those first.
const cIVXString& cQVArchiveReader::GetArchiveType() {
    return mArchiveType;
}

// Can be called again at any time: an open descriptor is kept, and one closed by CloseArchive is
// opened anew from the path.
bool cQVArchiveReader::OpenArchive() {
    if (mArchive >= 0) {
        return true;
    }
    std::string hostPath;
    if (!nQVHostFiles::HostPath(mArchivePath, hostPath)) {
        return false;
    }
    // Opened without waiting: a FIFO's open would wait for a writer, a device's for the device. What is
    // not a regular file is refused before it is read; on a regular file the flag changes nothing.
    mArchive = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    // The type and length are taken from the open descriptor, not the path, so they belong to the
    // very file that is read later.
    if (mArchive < 0 || ::fstat(mArchive, &status) != 0 || !S_ISREG(status.st_mode)) {
        CloseArchive();
        return false;
    }
    mArchiveLength = uint64_t(status.st_size);
    return true;
}

// Leaves mParsed and the entry lists alone, so the infos still answer after a close and the next
// extraction just reopens the archive.
void cQVArchiveReader::CloseArchive() {
    if (mArchive >= 0) {
        ::close(mArchive);
        mArchive = -1;
    }
}

// Parses on first use and remembers only success. A failure leaves the three lists empty and the
// archive closed, so the next call starts over from the file.
bool cQVArchiveReader::ParseHeader() {
    if (mParsed) {
        return true;
    }
    // The handler fills these lists, so entries left from an earlier path have to go before it
    // runs.
    mPackageFiles.clear();
    mRequiredPackages.clear();
    mRequiredProducts.clear();
    if (!OpenArchive()) {
        return false;
    }
    uint8_t header[kFixedHeaderLength];
    if (!ReadAt(mArchive, header, sizeof header, 0) ||
        std::memcmp(header, kSignatureText, kSignatureLength) != 0) {
        CloseArchive();
        return false;
    }
    mHeaderLength = nKJByteOrder::LoadLittleEndian<uint32_t>(header + kSignatureLength);
    // With a header length below 22 this subtraction wraps to a huge 64-bit value, which does no
    // harm because the next test refuses such a length first.
    const uint64_t manifestLength = uint64_t(mHeaderLength) - kFixedHeaderLength;
    // A header length of 1022 means 1000 bytes of manifest from offset 22 and packaged data from
    // offset 1022. A length of exactly 22 leaves no manifest and is refused. The upper limit is
    // tested before the buffer is allocated, and it also keeps the size within the int32_t passed
    // to Parse.
    if (mHeaderLength < kFixedHeaderLength || mHeaderLength > mArchiveLength ||
        manifestLength > kMaxManifestLength || manifestLength == 0) {
        CloseArchive();
        return false;
    }
    std::vector<char> manifest(manifestLength);
    if (!ReadAt(mArchive, manifest.data(), manifest.size(), kFixedHeaderLength)) {
        CloseArchive();
        return false;
    }
    cKJAutoRefCount<cQVArchiveXMLHandler> handler(new cQVArchiveXMLHandler(
        mPackageFiles, mRequiredPackages, mRequiredProducts, mArchiveType, mLanguage));
    cKJAutoRefCount<cIVXExpatXmlParser> parser;
    // The chain stops at the first step that fails, so parsing starts only with every handler in
    // place.
    bool parsed = VXCOM() != nullptr &&
                  VXCOM()->GetClassObject(cVXExpatXmlParser::kCLSID, cIVXExpatXmlParser::kIID,
                                          parser.AsPPVoidParam()) &&
                  parser->SetContentHandler(handler) && parser->SetExternalEntityReferenceHandler(handler) &&
                  parser->SetDtdHandler(handler) && parser->SetCommentHandler(handler) &&
                  parser->SetDefaultHandler(handler) && parser->SetProcessingInstructionHandler(handler) &&
                  parser->Parse(manifest.data(), int32_t(manifest.size()), true);
    if (parser != nullptr) {
        // The parser holds the handler; break the link before both go.
        parser->SetContentHandler(nullptr);
        parser->SetExternalEntityReferenceHandler(nullptr);
        parser->SetDtdHandler(nullptr);
        parser->SetCommentHandler(nullptr);
        parser->SetDefaultHandler(nullptr);
        parser->SetProcessingInstructionHandler(nullptr);
    }
    // A manifest that lists no packaged file is refused even if its XML is well formed.
    parsed = parsed && !handler->HasBadNumber() && !mPackageFiles.empty();
    // Every file's bytes must lie inside the archive; the sum is taken in 64 bits so nothing wraps.
    for (const cQVArchiveReaderPackageEntry& entry : mPackageFiles) {
        // With a header length of 1000, an entry at offset 500 with length 200 needs an archive of
        // at least 1700 bytes. One entry that does not fit rejects the whole archive.
        parsed = parsed && uint64_t(mHeaderLength) + entry.offset + entry.length <= mArchiveLength;
    }
    mParsed = parsed;
    if (!parsed) {
        mPackageFiles.clear();
        mRequiredPackages.clear();
        mRequiredProducts.clear();
        CloseArchive();
    }
    return parsed;
}

bool cQVArchiveReader::GetPackageFileCount(uint32_t& count) {
    if (!ParseHeader()) {
        return false;
    }
    count = uint32_t(mPackageFiles.size());
    return true;
}

// The checksum means something only when hasChecksum comes back true. On failure none of the
// outputs is touched.
bool cQVArchiveReader::GetPackageFileInfo(uint32_t index, cIVXString& name, uint32_t& length,
                                          cIVXString& type, cIVXString& description, bool& hasChecksum,
                                          cQVCrc128& checksum) {
    // ParseHeader has to stand first, since the list has its final size only after it. The same
    // order holds in the other two info methods.
    if (!ParseHeader() || index >= mPackageFiles.size()) {
        return false;
    }
    const cQVArchiveReaderPackageEntry& entry = mPackageFiles[index];
    name = entry.name;
    length = entry.length;
    type = entry.type;
    description = entry.description;
    hasChecksum = entry.hasChecksum;
    checksum = entry.checksum;
    return true;
}

bool cQVArchiveReader::GetRequiredPackageCount(uint32_t& count) {
    if (!ParseHeader()) {
        return false;
    }
    count = uint32_t(mRequiredPackages.size());
    return true;
}

bool cQVArchiveReader::GetRequiredPackageInfo(uint32_t index, cIVXString& name) {
    if (!ParseHeader() || index >= mRequiredPackages.size()) {
        return false;
    }
    name = mRequiredPackages[index];
    return true;
}

bool cQVArchiveReader::GetRequiredProductCount(uint32_t& count) {
    if (!ParseHeader()) {
        return false;
    }
    count = uint32_t(mRequiredProducts.size());
    return true;
}

bool cQVArchiveReader::GetRequiredProductInfo(uint32_t index, cIVXString& product) {
    if (!ParseHeader() || index >= mRequiredProducts.size()) {
        return false;
    }
    product = mRequiredProducts[index];
    return true;
}

bool cQVArchiveReader::RegisterDirectoryForType(const cIVXString& type, const cIVXString& folder) {
    // A folder whose path the host cannot take is refused here, with its error, before any extraction.
    std::string hostFolder;
    // The type must not be empty and the folder must already exist; nothing is created here.
    if (type.Strlen() == 0 || !nQVHostFiles::HostPath(folder, hostFolder) ||
        !cKJPath::DirectoryExists(folder)) {
        return false;
    }
    cKJString drive;
    cKJString directory;
    // Only the drive and directory parts are kept, so what is stored ends in a separator, as
    // PrepareExtraction needs when it appends the file name directly. "/a/b/" is kept whole.
    Splitpath(folder, &drive, &directory, nullptr, nullptr);
    drive.Append(directory);
    // emplace leaves an existing entry alone: the first folder registered for a type stays in
    // force, and a later call for that type still returns true.
    mFoldersByType.emplace(cKJString(type), drive);
    return true;
}

// Tries the file as a package first, with a checksum taken over its contents, and falls back to
// the plain bytes if it cannot be opened or summed that way. An entry without a checksum always
// matches. The caller supplies the buffer so that it can be reused from file to file and so that
// each thread can have its own.
bool cQVArchiveReader::ChecksumMatches(const cQVArchiveReaderPackageEntry& entry, const std::string& hostPath,
                                       std::vector<uint8_t>& buffer) {
    if (!entry.hasChecksum) {
        return true;
    }
    cQVCrc128 crc;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    bool computed = package->Init() && package->SetPath(cKJString(hostPath)) && package->Open(true, false) &&
                    nQVContentChecksum::ComputeForSegment(package->AsIVXPersistDBSegment(), crc);
    package->Shutdown();
    if (!computed) {
        // A file that is no package carries the checksum of its bytes.
        const int file = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0) {
            return false;
        }
        // This call passes no data and false, and the chunks below pass true to add to the same
        // crc. For an empty file the comparison rests on what this call alone leaves.
        nQVContentChecksum::AddData(crc, nullptr, 0, false);
        if (buffer.size() < kChecksumChunk) {
            buffer.resize(kChecksumChunk);
        }
        computed = true;
        // A read of 0 bytes is the end of the file and a normal finish; a negative result spoils
        // the checksum, so the file does not match.
        for (ssize_t read; (read = ::read(file, buffer.data(), kChecksumChunk)) != 0;) {
            if (read < 0) {
                computed = false;
                break;
            }
            nQVContentChecksum::AddData(crc, buffer.data(), uint32_t(read), true);
        }
        ::close(file);
    }
    return computed && crc == entry.checksum;
}

// Writes one entry to a temporary file and leaves the naming to the caller. The index must be
// valid, ParseHeader must have succeeded, and the folder must end in a separator. kExists means
// there is nothing to do, and callers treat it as success.
cQVArchiveReader::ePrepared cQVArchiveReader::PrepareExtraction(uint32_t index, const cKJString& folder,
                                                                const cKJString& name,
                                                                nQVHostFiles::cNewFile& file, bool check,
                                                                std::set<cKJString>* claimed) {
    const cQVArchiveReaderPackageEntry& entry = mPackageFiles[index];
    cKJString destination(folder);
    destination.Append(name);
    // A destination already claimed in this run is skipped like one already on disk. An existing
    // file is neither overwritten nor compared with the entry's checksum.
    if ((claimed != nullptr && !claimed->insert(destination).second) || cKJFile::FileExists(destination)) {
        return ePrepared::kExists;
    }
    std::string hostFolder;
    // The range is tested again because OpenArchive may just have reopened the file with a new
    // length, while the entries date from ParseHeader.
    if (!OpenArchive() || uint64_t(mHeaderLength) + entry.offset + entry.length > mArchiveLength ||
        !nQVHostFiles::HostPath(folder, hostFolder)) {
        return ePrepared::kFailed;
    }
    // The checksum is taken from the temporary file after the copy, so a mismatch is found before
    // the real name exists.
    if (!file.Begin(hostFolder, name) ||
        !nQVHostFiles::CopyRange(mArchive, uint64_t(mHeaderLength) + entry.offset, file.Descriptor(),
                                 entry.length, mCopyBuffer) ||
        (check && !ChecksumMatches(entry, file.TemporaryPath(), mCopyBuffer))) {
        file.Abandon();
        return ePrepared::kFailed;
    }
    file.StartWriteback();
    return ePrepared::kWritten;
}

bool cQVArchiveReader::DoExtractPackage(uint32_t index, const cKJString& folder, const cKJString& name) {
    nQVHostFiles::cNewFile file;
    switch (PrepareExtraction(index, folder, name, file)) {
    case ePrepared::kExists:
        return true;
    case ePrepared::kFailed:
        return false;
    case ePrepared::kWritten:
        break;
    }
    // A file that appeared under the name meanwhile stays as it is, as if it had been there before.
    return file.Commit(false) != nQVHostFiles::cNewFile::eCommit::kFailed;
}

// Splits a destination into a folder ending in a separator and a file name. "out/", or an existing
// folder "out", gives "out/" plus the manifest's name; "out/a.package" gives "out/" and
// "a.package"; a lone "a.package" gives "./" as the folder.
bool cQVArchiveReader::ResolveDestination(uint32_t index, const cKJString& destination, cKJString& folder,
                                          cKJString& name) {
    cKJString target(destination);
    if (EndsWithSeparator(target) || cKJPath::DirectoryExists(target)) {
        name = mPackageFiles[index].name;
        if (!EndsWithSeparator(target)) {
            target.Append("/", 1);
        }
        folder = target;
        // The manifest's name is appended straight to the folder, so it has to pass the same test
        // as a name given by the caller.
        return nQVHostFiles::IsBareComponent(name);
    }
    cKJString drive;
    cKJString directory;
    cKJString extension;
    Splitpath(target, &drive, &directory, &name, &extension);
    // Splitpath returns the extension apart from the name, so the two are joined again.
    name.Append(extension);
    drive.Append(directory);
    if (drive.empty()) {
        drive = "./";
    }
    folder = drive;
    return nQVHostFiles::IsBareComponent(name);
}

bool cQVArchiveReader::ExtractPackage(uint32_t index, const cIVXString& destination) {
    if (!ParseHeader() || index >= mPackageFiles.size()) {
        return false;
    }
    cKJString folder;
    cKJString name;
    return ResolveDestination(index, cKJString(destination), folder, name) &&
           DoExtractPackage(index, folder, name);
}

// Writes all files, then checks them in parallel, then names them. A failure in the first two
// phases returns before any file has its real name; a failed commit in the last one stops the
// rest, but files already named stay. An empty list succeeds.
bool cQVArchiveReader::ExtractPackages(const std::vector<tExtraction>& extractions) {
    if (!ParseHeader()) {
        return false;
    }
    for (const tExtraction& extraction : extractions) {
        // All indexes are tested before the first write, because the code below uses them
        // unchecked.
        if (extraction.index >= mPackageFiles.size()) {
            return false;
        }
    }
    // Written one after another from the one archive descriptor, each file's write-back started at once;
    // each file's descriptors are closed as soon as it is written, so that what waits for its name holds
    // none, however many files there are. A destination given twice is written once.
    std::vector<nQVHostFiles::cNewFile> files(extractions.size());
    std::set<cKJString> claimed;
    std::vector<ePrepared> prepared(extractions.size(), ePrepared::kFailed);
    std::vector<size_t> checked;
    std::vector<std::string> paths(extractions.size());
    for (size_t i = 0; i < extractions.size(); ++i) {
        cKJString folder;
        cKJString name;
        const uint32_t index = extractions[i].index;
        if (!ResolveDestination(index, extractions[i].destination, folder, name)) {
            return false;
        }
        // The check is switched off here because the threads below do it once everything is
        // written.
        prepared[i] = PrepareExtraction(index, folder, name, files[i], false, &claimed);
        if (prepared[i] == ePrepared::kFailed || (prepared[i] == ePrepared::kWritten && !files[i].Park())) {
            return false;
        }
        // Files that already existed are left out, since nothing was written for them.
        if (prepared[i] == ePrepared::kWritten && mPackageFiles[index].hasChecksum) {
            checked.push_back(i);
            paths[i] = files[i].TemporaryPath();
        }
    }
    // Each check opens its own package on its own file and touches nothing of the reader's but the
    // entries, which stay as they are meanwhile; the results are read once every thread is joined.
    std::vector<uint8_t> matches(extractions.size(), 1);
    std::atomic<size_t> next{0};
    const auto check = [&] {
        std::vector<uint8_t> buffer;
        // fetch_add hands each position to exactly one thread, and a thread stops once its number
        // runs past the list.
        for (size_t k; (k = next.fetch_add(1)) < checked.size();) {
            const size_t i = checked[k];
            // Each thread writes only its own byte. A vector<bool> would pack neighbouring results
            // into shared storage and make these writes race.
            matches[i] = ChecksumMatches(mPackageFiles[extractions[i].index], paths[i], buffer) ? 1 : 0;
        }
    };
    // hardware_concurrency may return 0, hence the max with 1. Twenty files on a four-core machine
    // give 4 threads: three workers and the caller. With nothing to check the result is 0 and no
    // worker starts.
    const size_t threads =
        std::min<size_t>({checked.size(), std::max(1u, std::thread::hardware_concurrency()), kCheckThreads});
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(check);
        } catch (const std::system_error&) {
            break; // Fewer threads; the calling thread checks what is left.
        }
    }
    check();
    // The workers use local variables by reference, so they must all be joined before any path out
    // of this method.
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (size_t i = 0; i < extractions.size(); ++i) {
        if (matches[i] == 0) {
            return false; // The files' destructors remove every temporary file.
        }
    }
    // Each folder is synced once, after its last name.
    std::set<std::string> folders;
    bool named = true;
    for (size_t i = 0; i < extractions.size() && named; ++i) {
        if (prepared[i] == ePrepared::kWritten) {
            // The folder is noted before the commit, so it is synced for the names already given
            // even when this commit fails.
            folders.insert(files[i].Folder());
            named = files[i].Commit(false, false) != nQVHostFiles::cNewFile::eCommit::kFailed;
        }
    }
    SyncFolders(folders);
    return named;
}

// Extracts every entry into the folder registered for its type, so RegisterDirectoryForType must
// have been called for each type in the manifest.
bool cQVArchiveReader::ExpandArchive() {
    if (!ParseHeader()) {
        return false;
    }
    // Everything is checked before the first file is written.
    for (const cQVArchiveReaderPackageEntry& entry : mPackageFiles) {
        if (mFoldersByType.count(entry.type) == 0 || !nQVHostFiles::IsBareComponent(entry.name)) {
            return false;
        }
    }
    // The files are written a batch at a time and their flushes wait together, which costs one disk wait
    // per batch instead of one per file; they still take their names in manifest order, each only once
    // it is whole on disk, and the first failure ends the extraction.
    // A name that the manifest gives twice for one folder is written once.
    bool result = true;
    // Lives outside the batch loop so that a repeated name is caught even when its two entries
    // fall into different batches.
    std::set<cKJString> claimed;
    for (uint32_t first = 0; first < mPackageFiles.size() && result; first += kExtractionBatch) {
        const uint32_t end = std::min<uint32_t>(uint32_t(mPackageFiles.size()), first + kExtractionBatch);
        std::vector<nQVHostFiles::cNewFile> files(end - first);
        std::vector<ePrepared> prepared(end - first, ePrepared::kFailed);
        uint32_t ready = first;
        for (; ready < end && result; ++ready) {
            const cQVArchiveReaderPackageEntry& entry = mPackageFiles[ready];
            // The lookup with [] always finds an entry here, because the loop above refused
            // archives with an unregistered type.
            prepared[ready - first] = PrepareExtraction(ready, mFoldersByType[entry.type], entry.name,
                                                        files[ready - first], true, &claimed);
            result = prepared[ready - first] != ePrepared::kFailed;
        }
        std::set<std::string> folders;
        // After a failure, ready stands just past the failed entry, so the files of this batch
        // written before it still get their names. If the fifth file fails, the first four are
        // committed and the failed one is skipped by its state.
        for (uint32_t i = first; i < ready; ++i) {
            if (prepared[i - first] != ePrepared::kWritten) {
                continue;
            }
            folders.insert(files[i - first].Folder());
            if (files[i - first].Commit(false, false) == nQVHostFiles::cNewFile::eCommit::kFailed) {
                result = false;
                break;
            }
        }
        SyncFolders(folders);
    }
    CloseArchive();
    return result;
}

// Copies the first mHeaderLength bytes, that is the signature, the length field and the manifest,
// without any packaged data.
bool cQVArchiveReader::SaveArchiveDescription(const cIVXString& path) {
    // ParseHeader can succeed from its kept result while the archive is closed, for example after
    // ExpandArchive, so the archive is opened explicitly.
    if (!ParseHeader() || !OpenArchive()) {
        return false;
    }
    cKJAtomicFile save(path);
    std::string temporaryPath;
    if (!save.Begin() || !nQVHostFiles::HostPath(save.TemporaryPath(), temporaryPath)) {
        return false;
    }
    // Opened without O_CREAT, so the temporary file must already exist after Begin, and O_NOFOLLOW
    // refuses a symbolic link in its place.
    const int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    bool written =
        descriptor >= 0 && nQVHostFiles::CopyRange(mArchive, 0, descriptor, mHeaderLength, mCopyBuffer);
    // close can report a write error that came late, so its result counts before the file is
    // committed.
    if (descriptor >= 0 && ::close(descriptor) != 0) {
        written = false;
    }
    if (!written) {
        save.NoteFailedWrite();
        return false;
    }
    return save.Commit();
}

cIVXUnknown* VXCOM_CreatecQVArchiveReader() {
    return cQVArchiveReader::Create();
}

uint32_t VXCOM_cQVArchiveReaderCLSID() {
    return cQVArchiveReader::kCLSID;
}
