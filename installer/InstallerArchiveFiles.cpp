/*
 * Puts an installation's files in place in two phases, so that a failed one can be taken back.
 * Extract, SaveDescription and Place each pick a temporary name beside the final path and add an
 * entry to mStaged. Commit later renames those entries, and until it succeeds the journal's
 * destructor removes what was staged or placed and the folders listed in mFolders. A checksum copy
 * comes before that: Make extracts one file into a private folder and computes its checksum, and
 * Place can then move that copy instead of extracting the file again.
 */
#include "installer/internal/InstallerArchiveFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVTemporaryFiles.h"
#include "files/KJDirectory.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "shell/KRNPath.h"

namespace nInstallerArchive {

namespace {

constexpr uint32_t kMostNameBytes = 255;

} // namespace

// An entry directly under the root gives an empty string, as does a path without a slash: in "/a"
// the slash is at 0, so nothing lies before it. EnsureFolder ends its climb on the empty string,
// and Commit reads it as "/" when it syncs the parents of new folders.
std::string FolderOf(const std::string& hostPath) {
    const size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? std::string() : hostPath.substr(0, slash);
}

std::string WithoutTrailingSlash(std::string path) {
    // The size test keeps the root: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The limit counts bytes, not characters. Bytes from 0x80 up pass, so UTF-8 names are accepted;
// separators of both path styles and the drive colon are refused, so that a name cannot lead into
// another folder.
bool IsBareFileName(const cIVXString& name) {
    const uint32_t length = name.Strlen();
    if (length == 0 || length > kMostNameBytes) {
        return false;
    }
    const std::string text(name.Data(), length);
    if (text == "." || text == "..") {
        return false;
    }
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\' || byte == ':') {
            return false;
        }
    }
    return true;
}

bool HostPath(const cIVXString& programPath, std::string& hostPath) {
    return programPath.Strlen() != 0 &&
           KRN::ConvertDOSPath(programPath.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                               KRN::CaseMatch::kWholePath, &hostPath);
}

bool HostEntryExists(const std::string& hostPath) {
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
    // taking the name.
    return ::lstat(hostPath.c_str(), &status) == 0;
}

// Adds to what the set already holds, "." and ".." included. When the folder cannot be opened, the
// set stays as it was.
bool ReadFolderNames(const std::string& hostFolder, std::unordered_set<std::string>& names) {
    DIR* folder = ::opendir(hostFolder.c_str());
    if (folder == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(folder)) {
        names.emplace(entry->d_name);
    }
    ::closedir(folder);
    return true;
}

// Finds one suffix that is free for all packages at once. If only the second package's name with
// "_0001" is taken, "_0001" is dropped for the first one too and "_0002" is tried. An empty list
// gets "_0001". The test is against the given names, not the disk.
bool FindFreeSuffix(const std::list<cInstallerApp::tPackageInfo>& packages,
                    const std::unordered_set<std::string>& names, cKJString& suffix) {
    std::string candidate;
    for (uint32_t number = 1; number <= kLastSuffix; ++number) {
        char text[8];
        std::snprintf(text, sizeof text, "_%04u", number);
        bool free = true;
        for (const cInstallerApp::tPackageInfo& package : packages) {
            candidate.assign(package.mChecksumText.ToChar());
            candidate.append(text).append(kPackageTempExtention);
            if (names.count(candidate) != 0) {
                free = false;
                break;
            }
        }
        if (free) {
            suffix.FromChar(text);
            return true;
        }
    }
    suffix.FromChar("");
    return false;
}

cInstallationJournal::cInstallationJournal(std::string hostTeleport)
    : mTeleport(WithoutTrailingSlash(std::move(hostTeleport))) {}

bool cInstallationJournal::EnsureFolder(const cIVXString& programFolder) {
    std::string host;
    if (!HostPath(programFolder, host)) {
        return false;
    }
    host = WithoutTrailingSlash(host);
    // The folders that are missing, outermost last, so that the journal can remove them in reverse.
    std::vector<std::string> missing;
    // This must run before the folders are created, since afterwards nothing tells new ones from
    // old. For "/a/b/c" with only "/a" present it collects "/a/b/c", then "/a/b".
    for (std::string folder = host; !folder.empty() && !HostEntryExists(folder); folder = FolderOf(folder)) {
        missing.push_back(folder);
    }
    if (!cKJDirectory::EnsureDirectoryExists(programFolder)) {
        return false;
    }
    // Outermost first, so that the destructor, walking mFolders backwards, removes "/a/b/c" before
    // "/a/b"; rmdir would refuse the other order.
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        mFolders.push_back(*folder);
    }
    return true;
}

cInstallationJournal::eStaging cInstallationJournal::StagingPath(const cKJString& programPath,
                                                                 std::string& final, std::string& staged) {
    if (!HostPath(programPath, final)) {
        return eStaging::kFailed;
    }
    // An entry of that name (a folder too) is left as it is, and counts as placed.
    if (HostEntryExists(final)) {
        return eStaging::kExists;
    }
    // The staged file shares the final one's folder, so the later rename stays within one file
    // system. Without a slash, npos + 1 wraps to 0: the folder part is empty and the whole path is
    // the name.
    const size_t slash = final.find_last_of('/');
    staged = final.substr(0, slash + 1) + nQVHostFiles::NewTemporaryName(final.substr(slash + 1));
    return eStaging::kStage;
}

bool cInstallationJournal::Extract(cIQVArchiveReader* reader, uint32_t index, const cKJString& programPath) {
    std::string final;
    std::string staged;
    if (reader == nullptr) {
        return false;
    }
    // A name already taken is a success with nothing staged, so taking the installation back
    // leaves that entry alone.
    if (const eStaging staging = StagingPath(programPath, final, staged); staging != eStaging::kStage) {
        return staging == eStaging::kExists;
    }
    // The host path serves as the program path: it holds forward slashes only, which pass as they are.
    // The archive's own reader writes and checks the files together when the journal commits; the staged
    // entry keeps its place in the order meanwhile.
    if (auto* archiveReader = dynamic_cast<cQVArchiveReader*>(reader); archiveReader != nullptr) {
        // Commit hands all pending extractions to a single reader, so a second archive reader in
        // the same journal is refused.
        if (mPendingReader != nullptr && mPendingReader != archiveReader) {
            return false;
        }
        mPendingReader = archiveReader;
        mPending.push_back({index, cKJString(staged.c_str())});
    } else if (!reader->ExtractPackage(index, cKJString(staged.c_str()))) {
        return false;
    }
    // The identity stays empty here because a pending file is not written yet; Commit reads it
    // from the staged file after the extraction.
    mStaged.push_back({staged, final, {}});
    return true;
}

bool cInstallationJournal::SaveDescription(cIQVArchiveReader* reader, const cKJString& programPath) {
    std::string final;
    std::string staged;
    if (reader == nullptr) {
        return false;
    }
    if (const eStaging staging = StagingPath(programPath, final, staged); staging != eStaging::kStage) {
        return staging == eStaging::kExists;
    }
    // Written at once, unlike the files of an archive reader, which wait for Commit.
    if (!reader->SaveArchiveDescription(cKJString(staged.c_str()))) {
        return false;
    }
    mStaged.push_back({staged, final, {}});
    return true;
}

cChecksumCopy::~cChecksumCopy() {
    // Once MoveTo has succeeded, mFile is empty and the moved file is spared. The copy goes before
    // the folder, as rmdir takes only an empty one.
    if (!mFile.empty()) {
        ::unlink(mFile.c_str());
    }
    if (!mFolder.empty()) {
        ::rmdir(mFolder.c_str());
    }
}

bool cChecksumCopy::Make(cIQVArchiveReader* reader, uint32_t index, const std::string& hostTeleport,
                         cIQVContentRegistry* registry, cQVCrc128& checksum) {
    cIVXCOM* com = VXCOM();
    // A set mFolder means Make already ran; a second run would lose track of the first folder.
    if (reader == nullptr || registry == nullptr || com == nullptr || !mFolder.empty()) {
        return false;
    }
    // The process ID in the name lets a later recovery tell whether the owner is gone. mkdtemp
    // replaces the six X in place, so afterwards the pattern is the real path.
    std::string pattern = WithoutTrailingSlash(hostTeleport) + "/" + kChecksumFolderPrefix +
                          std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    mFolder = pattern;
    const std::string copy = mFolder + "/" + kChecksumCopyName;
    if (!reader->ExtractPackage(index, cKJString(copy.c_str()))) {
        return false;
    }
    mFile = copy;
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!com->GetClassObject(cVXDBSegmentPackedFile::kCLSID, cIVXPersistDBSegment::kIID,
                             segment.AsPPVoidParam()) ||
        segment == nullptr) {
        return false;
    }
    cQVCrc128 found;
    const bool computed = segment->SetPath(cKJString(copy.c_str())) && segment->Init() &&
                          segment->Open(true, false) && registry->ComputeCRCForSegment(segment, found);
    // Reached also when a step above failed. The caller's checksum is written only on success.
    segment->Close();
    segment->Shutdown();
    if (computed) {
        checksum = found;
    }
    return computed;
}

cChecksumCopy::eMove cChecksumCopy::MoveTo(const std::string& hostDestination) {
    if (HostEntryExists(hostDestination)) {
        return eMove::kExists;
    }
    // Without a copy, errno is still the one from the failed lstat above, which is not EEXIST, so
    // the result is kFailed.
    if (mFile.empty() ||
        ::renameat2(AT_FDCWD, mFile.c_str(), AT_FDCWD, hostDestination.c_str(), RENAME_NOREPLACE) != 0) {
        return errno == EEXIST ? eMove::kExists : eMove::kFailed;
    }
    mFile.clear();
    return eMove::kMoved;
}

bool cInstallationJournal::Place(cChecksumCopy& copy, cIQVArchiveReader* reader, uint32_t index,
                                 const cKJString& programPath) {
    std::string final;
    std::string staged;
    if (const eStaging staging = StagingPath(programPath, final, staged); staging != eStaging::kStage) {
        return staging == eStaging::kExists;
    }
    // The copy must come from the same reader and index, since nothing here compares them. It can
    // be moved once; a second Place with it finds mFile empty and extracts instead.
    if (copy.MoveTo(staged) == cChecksumCopy::eMove::kMoved) {
        mStaged.push_back({staged, final, {}});
        return true;
    }
    // Extract picks a fresh temporary name, so a clash on the first one does not matter.
    return Extract(reader, index, programPath);
}

} // namespace nInstallerArchive
