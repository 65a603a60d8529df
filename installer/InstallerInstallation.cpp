#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVCrc128.h"
#include "family/common/QVTemporaryFiles.h"
#include "framework/KJSysServPtr.h"
#include "installer/internal/InstallerArchiveFiles.h"

// The walk over the packaged files. Unlike a walk that keeps what it wrote before a failure, an
// installation here is all or nothing, also when its process is killed: every file is staged first and
// placed by the journal at the end, the journal takes back what a failed one made, the teleport step is
// skipped after a failed walk, and the registry is told of the downloads packages only once every file
// is in place. The staged files' flushes are left to the journal's commit, so that they wait together.

namespace nInstallerArchive {

namespace {

using tContentRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;

// The type lower-cased byte by byte (ASCII letters only), as the package types are stored.
cKJString LowerCase(const cIVXString& type) {
    std::string text(type.Data(), type.Strlen());
    for (char& character : text) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return cKJString(text.c_str());
}

cKJString Joined(const cKJString& folder, const cKJString& name, const char* extension) {
    std::string path(folder.ToChar());
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    path.append(name.ToChar()).append(extension);
    return cKJString(path.c_str());
}

// The file at the program path: its checksum copy moved there when it has one, else extracted.
bool Place(cInstallationJournal& journal, std::map<uint32_t, std::unique_ptr<cChecksumCopy>>& copies,
           cIQVArchiveReader* reader, uint32_t index, const cKJString& programPath) {
    auto copy = copies.find(index);
    return copy != copies.end() ? journal.Place(*copy->second, reader, index, programPath)
                                : journal.Extract(reader, index, programPath);
}

} // namespace

bool InstallPackagedFiles(const tInstallation& installation, bool& wroteFiles) {
    wroteFiles = false;
    cIQVArchiveReader* reader = installation.reader;
    uint32_t count = 0;
    std::string hostTeleport;
    std::string hostDownloads;
    if (reader == nullptr || installation.packageTypes == nullptr || !reader->GetPackageFileCount(count) ||
        !HostPath(installation.teleport, hostTeleport) || !HostPath(installation.downloads, hostDownloads)) {
        return false;
    }
    tContentRegistry registry;
    // Beside another installation under way nothing is installed: the two would take the same names.
    if (!RecoverInterruptedInstallations(hostDownloads, hostTeleport)) {
        return false;
    }
    cInstallationJournal journal(hostTeleport);
    if (!journal.EnsureFolder(installation.downloads) || !journal.EnsureFolder(installation.teleport)) {
        return false;
    }
    nQVHostFiles::cDeferredSyncs deferredSyncs;
    // The checksum copies of files without a manifest checksum, which become the installed files; each goes
    // once its file is placed, and any left go before the journal, so that it finds the teleport folder
    // empty when it takes it back.
    std::map<uint32_t, std::unique_ptr<cChecksumCopy>> copies;
    std::list<cInstallerApp::tPackageInfo> teleportFiles;
    std::vector<std::pair<cKJString, cQVCrc128>> announcements;
    // The paths given a file so far: a file that the archive holds more than once (the same checksum) is
    // placed and announced once.
    std::set<cKJString> placed;
    cKJString firstChecksumText;
    for (uint32_t index = 0; index < count; ++index) {
        cKJString name;
        cKJString type;
        cKJString description;
        uint32_t length = 0;
        bool hasChecksum = false;
        cQVCrc128 checksum;
        if (!reader->GetPackageFileInfo(index, name, length, type, description, hasChecksum, checksum)) {
            return false;
        }
        if (!hasChecksum) {
            auto& copy = copies[index] = std::make_unique<cChecksumCopy>();
            if (!copy->Make(reader, index, hostTeleport, registry, checksum)) {
                return false;
            }
        }
        cKJString checksumText;
        FormatCrc128(checksum, checksumText);
        if (installation.packageTypes->count(LowerCase(type)) != 0) {
            const cKJString path = Joined(installation.downloads, checksumText, kPackageExtention);
            if (placed.insert(path).second) {
                if (!Place(journal, copies, reader, index, path)) {
                    return false;
                }
                announcements.emplace_back(checksumText, checksum);
            }
            // Its copy, moved or not, has served.
            copies.erase(index);
        } else {
            teleportFiles.push_back({index, checksum, checksumText});
        }
        if (index == 0) {
            firstChecksumText = checksumText;
        }
    }
    if (!teleportFiles.empty()) {
        cKJString suffix;
        installation.findSuffix(installation.context, teleportFiles, installation.teleport, suffix);
        bool extracted = true;
        for (const cInstallerApp::tPackageInfo& file : teleportFiles) {
            const cKJString stem(std::string(file.mChecksumText.ToChar()).append(suffix.ToChar()).c_str());
            const cKJString path = Joined(installation.teleport, stem, kPackageTempExtention);
            if (placed.insert(path).second) {
                extracted = Place(journal, copies, reader, file.mIndex, path) && extracted;
            }
            copies.erase(file.mIndex);
        }
        const cKJString stem(std::string(firstChecksumText.ToChar()).append(suffix.ToChar()).c_str());
        extracted = journal.SaveDescription(reader, Joined(installation.teleport, stem, kImportExtension)) &&
                    extracted;
        if (!extracted) {
            return false;
        }
    }
    if (!journal.Commit()) {
        return false;
    }
    wroteFiles = journal.WroteFiles();
    if (registry != nullptr) {
        for (const auto& [checksumText, checksum] : announcements) {
            registry->UpdateOnSegmentAddition(checksumText, checksum);
        }
    }
    return true;
}

} // namespace nInstallerArchive
