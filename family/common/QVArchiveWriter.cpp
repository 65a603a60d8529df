/*
 * Builds a character archive in two phases. The setters and Add calls only collect state in
 * memory; SaveArchive then measures the files, renders the manifest into an XML buffer, and writes
 * the fixed header, the manifest and the file bodies in that order. The lengths measured at the
 * start of the save feed both the manifest and the copy, and they are matched to mEntries by
 * index. Saving leaves the collected entries in place, so the same writer can save again.
 */
#include "family/common/QVArchiveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "family/common/QVArchiveFormat.h"
#include "family/common/internal/QVHostFiles.h"
#include "files/KJAtomicFile.h"
#include "files/KJByteOrder.h"
#include "files/KJFile.h"
#include "files/KJPathFunctions.h"
#include "files/VXXmlBufferWriter.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "system/KJStd.h"

namespace nQVArchive {

// The signature is built with an explicit length, so its size does not depend on a terminator in
// the text. It is made on the first call and shared from then on.
const cKJString& ArchiveSignature() {
    static const cKJString sSignature(kSignatureText, kSignatureLength);
    return sSignature;
}

} // namespace nQVArchive

using namespace nQVArchive;

namespace {

// The length of a file as it is now; false when it is no regular file or cannot be read.
bool CurrentLength(const cIVXString& path, uint64_t& length) {
    std::string hostPath;
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file counts with its target's length.
    if (!nQVHostFiles::HostPath(path, hostPath) || ::stat(hostPath.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return false;
    }
    length = uint64_t(status.st_size);
    return true;
}

// Appends exactly `length` bytes of the file at `path`; false when the file has another length now.
bool CopyWhole(const cIVXString& path, uint64_t length, int target, std::vector<uint8_t>& buffer) {
    std::string hostPath;
    if (!nQVHostFiles::HostPath(path, hostPath)) {
        return false;
    }
    const int source = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return false;
    }
    struct stat status {};
    // The length is checked on the open descriptor rather than by path, so it belongs to the very
    // file the bytes come from, even if another file takes the path meanwhile.
    bool copied = ::fstat(source, &status) == 0 && uint64_t(status.st_size) == length &&
                  nQVHostFiles::CopyRange(source, 0, target, length, buffer);
    if (copied) {
        // The file must not have grown after its length went into the manifest.
        uint8_t extra = 0;
        // Reading one byte just past the expected end gives 0 only at the end of the file; 1 means
        // that it grew and -1 that the read failed, and both refuse the copy.
        copied = ::pread(source, &extra, 1, off_t(length)) == 0;
    }
    ::close(source);
    return copied;
}

// The name an entry is stored under: its path's file name and extension, without folders.
cKJString EntryName(const cIVXString& path) {
    cKJString name;
    cKJString extension;
    Splitpath(path, nullptr, nullptr, &name, &extension);
    name.append(extension);
    return name;
}

// Bytes outside printable ASCII as \xNN, so that a refused name can be shown in a message as it is.
std::string Printable(const cKJString& text) {
    std::string shown;
    for (const char c : std::string(text.ToChar())) {
        // Without the unsigned type, a byte such as 0xC3 would be negative where char is signed
        // and would print as \xFFFFFFC3.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5C, so a literal "\x41" in a name cannot be mistaken
        // for an escaped byte.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

} // namespace

cQVArchiveWriter::cQVArchiveWriter() : mArchiveType(kDefaultArchiveType) {}

cQVArchiveWriter::~cQVArchiveWriter() = default;

cIVXUnknown* cQVArchiveWriter::Create() {
    // The new object holds no reference yet; its caller takes the first one through QueryInterface
    // or AddRef.
    return static_cast<cIQVArchiveWriter*>(new cQVArchiveWriter());
}

bool cQVArchiveWriter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
        return false;
    }
    *out = static_cast<cIQVArchiveWriter*>(this);
    AddRef();
    return true;
}

uint32_t cQVArchiveWriter::AddRef() {
    return ++mRefCount;
}

uint32_t cQVArchiveWriter::Release() {
    // Counts 0 and 1 both end here, so a writer that nobody has referenced yet can also be
    // destroyed through Release.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQVArchiveWriter::SetArchivePath(const cIVXString& path) {
    mArchivePath = cKJString(path);
    cKJString extension;
    Splitpath(mArchivePath, nullptr, nullptr, nullptr, &extension);
    // "Hats" becomes "Hats.Kivos2Pack", while "Hats.bin" stays as it is. An empty path gets no
    // extension, because otherwise it would pass the check below as a file named by its extension
    // alone.
    if (extension.empty() && !mArchivePath.empty()) {
        mArchivePath.append(kArchiveExtension);
    }
    return !mArchivePath.empty();
}

const cIVXString& cQVArchiveWriter::GetArchivePath() {
    return mArchivePath;
}

bool cQVArchiveWriter::SetArchiveType(const cIVXString& type) {
    mArchiveType = cKJString(type);
    return true;
}

const cIVXString& cQVArchiveWriter::GetArchiveType() {
    return mArchiveType;
}

bool cQVArchiveWriter::AddPackageFile(const cIVXString& type, const cIVXString& path,
                                      const cQVCrc128& checksum, const cIVXString& description) {
    if (type.Strlen() == 0 || !cKJFile::FileExists(path)) {
        return false;
    }
    // Every name the archive holds must extract under that same name, so the reader's refusals are
    // made here, before anything is written.
    const cKJString name = EntryName(path);
    // The check gives null for an acceptable name and otherwise the text that completes the logged
    // sentence.
    if (const char* problem = nQVHostFiles::ArchiveNameProblem(name)) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf("Archive", 2, "Cannot package \"%s\": the name %s", Printable(name).c_str(), problem);
        return false;
    }
    // The values follow the declaration order of PackageEntry. The locale texts start empty and
    // are filled by AddPackageLocaleDesc, which finds the entry by its checksum and so must be
    // called after this.
    mEntries.push_back({cKJString(type), cKJString(path), checksum, cKJString(description), {}});
    return true;
}

bool cQVArchiveWriter::AddPackageLocaleDesc(const cQVCrc128& checksum, const cIVXString& language,
                                            const cIVXString& text) {
    for (PackageEntry& entry : mEntries) {
        if (entry.checksum == checksum) {
            // A second text for the same language replaces the first.
            entry.localeTexts[cKJString(language)] = cKJString(text);
            return true;
        }
    }
    return false;
}

bool cQVArchiveWriter::AddRequiredPackage(const cIVXString& name) {
    if (name.Strlen() == 0) {
        return false;
    }
    // Required packages accumulate in call order, unlike the product list, which each call
    // replaces.
    mRequiredPackages.emplace_back(name);
    return true;
}

bool cQVArchiveWriter::AddRequiredProducts(const cIVXString& products) {
    if (products.Strlen() == 0) {
        return false;
    }
    mProducts = cKJString(products);
    return true;
}

// Renders the manifest from the collected state. `lengths` must hold one element for each entry of
// mEntries, in the same order.
bool cQVArchiveWriter::WriteXML(cIVXXmlWriter& writer, const std::vector<uint64_t>& lengths) {
    if (!writer.WriteXmlHeader() || !writer.BeginElement(kKivos2PackageElement) ||
        !writer.AppendAttribute(kTypeAttribute, mArchiveType.ToChar())) {
        return false;
    }
    if (!mRequiredPackages.empty()) {
        writer.BeginElement(kRequiredPacksElement);
        for (const cKJString& name : mRequiredPackages) {
            writer.BeginElement(kContentPackElement);
            writer.WriteCharData(name.ToChar());
            writer.EndElement(kContentPackElement);
        }
        if (!writer.EndElement(kRequiredPacksElement)) {
            return false;
        }
    }
    if (!mProducts.empty()) {
        writer.BeginElement(kGameVersionElement);
        writer.WriteCharData(mProducts.ToChar());
        writer.EndElement(kGameVersionElement);
    }
    // Offsets count from the end of the manifest, so they do not depend on the manifest's own
    // size, which is unknown until it is written. Files of 100, 50 and 30 bytes get the offsets 0,
    // 100 and 150.
    uint64_t offset = 0;
    cKJString text;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        const PackageEntry& entry = mEntries[i];
        const cKJString name = EntryName(entry.path);
        auto element = [&writer](const char* elementName, const char* value) {
            return writer.BeginElement(elementName) && writer.WriteCharData(value) &&
                   writer.EndElement(elementName);
        };
        // `text` is scratch space for three values in turn. This works because && runs left to
        // right and each value is written out before the next one overwrites it. An offset too
        // large for int32_t does no harm: SaveArchive checks the total afterwards and drops the
        // manifest before anything reaches the disk.
        bool written = writer.BeginElement(kPackagedFileElement) && element(kNameElement, name.ToChar()) &&
                       element(kLengthElement, text.Sprintf("%d", int32_t(lengths[i])).ToChar()) &&
                       element(kTypeElement, entry.type.ToChar()) &&
                       element(kCrcElement, FormatCrc128(entry.checksum, text).ToChar()) &&
                       element(kOffsetElement, text.Sprintf("%d", int32_t(offset)).ToChar()) &&
                       writer.BeginElement(kDescriptionElement) &&
                       writer.WriteCDATA(entry.description.ToChar()) &&
                       writer.EndElement(kDescriptionElement);
        // The map yields the languages in sorted order, so the manifest does not depend on the
        // order in which the texts were added. The first failed write ends the loop.
        for (auto locale = entry.localeTexts.begin(); written && locale != entry.localeTexts.end();
             ++locale) {
            written = writer.BeginElement(kLocaleTextElement) &&
                      writer.AppendAttribute(kLanguageAttribute, locale->first.ToChar()) &&
                      writer.WriteCDATA(locale->second.ToChar()) && writer.EndElement(kLocaleTextElement);
        }
        offset += lengths[i];
        if (!written || !writer.EndElement(kPackagedFileElement)) {
            return false;
        }
    }
    return writer.EndElement(kKivos2PackageElement);
}

bool cQVArchiveWriter::SaveArchive(bool overwrite) {
    // The lengths are taken once, for the manifest and the copy alike.
    std::vector<uint64_t> lengths;
    uint64_t total = 0;
    for (const PackageEntry& entry : mEntries) {
        uint64_t length = 0;
        if (!CurrentLength(entry.path, length) || length > kMaxArchiveLength) {
            return false;
        }
        lengths.push_back(length);
        total += length;
    }
    cKJAutoRefCount<cIVXXmlWriter> writer;
    cKJAutoRefCount<cIVXXmlBufferWriter> buffer;
    // The order matters: the manifest must be complete before the buffer interface of the same
    // object is asked for its length and bytes.
    if (VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(cVXXmlBufferWriter::kCLSID, cIVXXmlWriter::kIID, writer.AsPPVoidParam()) ||
        !WriteXML(*writer, lengths) ||
        !writer->QueryInterface(cIVXXmlBufferWriter::kIID, buffer.AsPPVoidParam())) {
        return false;
    }
    const uint32_t manifestLength = buffer->GetBufferLength();
    // The sum is made in 64 bits so that it cannot wrap before it is compared with the limit.
    const uint64_t headerLength = uint64_t(kFixedHeaderLength) + manifestLength;
    if (manifestLength > kMaxManifestLength || headerLength + total > kMaxArchiveLength) {
        return false;
    }
    uint8_t header[kFixedHeaderLength];
    std::copy(kSignatureText, kSignatureText + kSignatureLength, header);
    // The stored length covers the fixed part as well as the manifest, so it is also the position
    // of the first file's bytes: a 1000-byte manifest stores kFixedHeaderLength + 1000.
    nKJByteOrder::StoreLittleEndian(uint32_t(headerLength), header + kSignatureLength);
    // The whole archive through one descriptor of its temporary file.
    auto writeArchive = [&](int descriptor) {
        if (!nQVHostFiles::WriteAll(descriptor, header, sizeof header) ||
            !nQVHostFiles::WriteAll(descriptor, buffer->GetBuffer(), manifestLength)) {
            return false;
        }
        std::vector<uint8_t> copyBuffer;
        for (size_t i = 0; i < mEntries.size(); ++i) {
            if (!CopyWhole(mEntries[i].path, lengths[i], descriptor, copyBuffer)) {
                return false;
            }
            // The disk starts on what is written while the copy goes on; the final flush then waits less.
            nQVHostFiles::StartWriteback(descriptor);
        }
        return true;
    };
    if (overwrite) {
        cKJAtomicFile save(mArchivePath);
        std::string temporaryPath;
        if (!save.Begin() || !nQVHostFiles::HostPath(save.TemporaryPath(), temporaryPath)) {
            return false;
        }
        // There is no O_CREAT, so the temporary file must already exist after Begin, and
        // O_NOFOLLOW makes the open fail if a symbolic link stands in its place.
        const int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        bool written = descriptor >= 0 && writeArchive(descriptor);
        // close can report a write error that earlier calls did not, so its failure fails the
        // save. It also has to come before Commit.
        if (descriptor >= 0 && ::close(descriptor) != 0) {
            written = false;
        }
        if (!written) {
            save.NoteFailedWrite();
            save.Abandon();
            return false;
        }
        return save.Commit();
    }
    // Without overwriting, the archive takes its name only where no file has it (RENAME_NOREPLACE).
    std::string hostPath;
    if (!nQVHostFiles::HostPath(mArchivePath, hostPath)) {
        return false;
    }
    const size_t slash = hostPath.rfind('/');
    // "/packs/a.x" splits into "/packs" and "a.x", "/a.x" into "/" and "a.x", and a plain "a.x"
    // gets the folder ".".
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
    const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    struct stat status {};
    // This early test spares the whole copy when the name is taken. lstat also sees a dangling
    // link as taken. A file that appears later is still caught by Commit(false).
    if (name.empty() || ::lstat(hostPath.c_str(), &status) == 0) {
        return false;
    }
    nQVHostFiles::cNewFile file;
    return file.Begin(folder, name) && writeArchive(file.Descriptor()) &&
           file.Commit(false) == nQVHostFiles::cNewFile::eCommit::kDone;
}

cIVXUnknown* VXCOM_CreatecQVArchiveWriter() {
    return cQVArchiveWriter::Create();
}

uint32_t VXCOM_cQVArchiveWriterCLSID() {
    return cQVArchiveWriter::kCLSID;
}
