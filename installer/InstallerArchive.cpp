/*
 * Opens the chosen archive, decides which window it leads to and installs its files. InitArchive
 * turns mArchivePath into an opened reader in mArchiveReader, or leaves that null when the archive
 * is missing, unreadable or holds a file name that is not bare. ProcessArchiveWithPath adds the
 * check of required products, and InstallArchive later works on the reader that passed. A null
 * mArchiveReader is therefore the shared sign that there is nothing to install.
 */
#include "installer/InstallerApp.h"

#include <string>
#include <unordered_set>

#include "family/common/QVAppCommon.h"
#include "family/common/QVArchiveReader.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXWinMgr.h"
#include "installer/internal/InstallerArchiveFiles.h"
#include "restypes/KJCursorManager.h"
#include "text/KJLanguageManager.h"

// The archive's check and installation.

namespace {

constexpr uint32_t kDownloadsFolder = 0x2C900C4C;
constexpr uint32_t kTeleportFolder = 0xECE41771;
constexpr uint32_t kBusyCursor = 15;
constexpr uint32_t kArrowCursor = 1;

using tLanguageManager =
    cKJSysServPtr<cIVXLanguageManager, cIVXLanguageManager::kIID, cIVXLanguageManager::kServiceID>;

void SetCursor(uint32_t id) {
    // Without a window manager or cursor manager the call does nothing, so an installation also
    // runs where no window exists.
    cIVXWinMgr* windows = KJ::WM();
    if (cIVXCursorManager* cursors = windows != nullptr ? windows->GetCursorManager() : nullptr) {
        cursors->SetCursor(id);
    }
}

// Whether every packaged file's name is one bare file name, so that a hostile archive is refused before
// anything of it is shown as installable.
bool NamesAreBare(cIQVArchiveReader* reader, uint32_t count) {
    for (uint32_t index = 0; index < count; ++index) {
        cKJString name;
        cKJString type;
        cKJString description;
        uint32_t length = 0;
        bool hasChecksum = false;
        cQVCrc128 checksum;
        // A file whose details cannot be read counts like one with a bad name, and the whole
        // archive is refused.
        if (!reader->GetPackageFileInfo(index, name, length, type, description, hasChecksum, checksum) ||
            !nInstallerArchive::IsBareFileName(name)) {
            return false;
        }
    }
    return true;
}

// The installation takes a plain function and a context pointer, so this forwards to the virtual
// method. The context must be the cInstallerApp pointer itself: a pointer to one of its several
// base classes would be cast back to a wrong address.
bool FindSuffix(void* context, const std::list<cInstallerApp::tPackageInfo>& packages,
                const cKJString& teleport, cKJString& suffix) {
    return static_cast<cInstallerApp*>(context)->DetermineFileNameSuffixForFilesToBeCopied(packages, teleport,
                                                                                           suffix);
}

} // namespace

void cInstallerApp::InitArchive() {
    // The old reader goes first, so a failure further down cannot leave the previous archive
    // installable under the new path.
    if (mArchiveReader != nullptr) {
        mArchiveReader->Release();
        mArchiveReader = nullptr;
    }
    if (mArchivePath.Strlen() == 0) {
        mBusy = false;
        return;
    }
    std::string host;
    if (!nInstallerArchive::HostPath(mArchivePath, host) || !nInstallerArchive::HostEntryExists(host)) {
        return;
    }
    auto* reader = new cQVArchiveReader();
    // This reference is given back on refusal below or passes to mArchiveReader, which then owns
    // it.
    reader->AddRef();
    tLanguageManager languages;
    cKJString language;
    if (languages != nullptr &&
        languages->GetLanguageEnglishName(language, languages->GetCurrentLanguage())) {
        reader->SetLanguage(language);
    }
    uint32_t count = 0;
    // The downloads and teleport folders are made when an installation starts, so that an archive that is
    // refused leaves the user-data folder as it was.
    if (!reader->SetArchivePath(mArchivePath) || !reader->GetPackageFileCount(count) ||
        !NamesAreBare(reader, count)) {
        reader->Release();
        return;
    }
    mArchiveReader = reader;
}

void cInstallerApp::ProcessArchiveWithPath(const char* path) {
    mArchivePath.FromChar(path != nullptr ? path : "");
    InitArchive();
    uint32_t window = kMissingArchiveText;
    if (mArchiveReader != nullptr) {
        uint32_t required = 0;
        // An archive that requires nothing passes without a look at the installed products. If the
        // count cannot be read, the second check asks again and returns false on failure, so the
        // archive is treated as incompatible.
        if ((mArchiveReader->GetRequiredProductCount(required) && required == 0) ||
            ArchiveIsCompatibleWithGameVersion(mArchiveReader)) {
            window = kConfirmArchiveWindow;
            mBusy = true;
        } else {
            // Dropping the reader makes a later InstallArchive stop at its null check instead of
            // installing the refused archive.
            mArchiveReader->Release();
            mArchiveReader = nullptr;
            window = kIncompatibleArchiveText;
        }
    }
    ShowArchiveWindow(window);
}

bool cInstallerApp::InstallArchive() {
    mInstallationWroteFiles = false;
    if (mArchiveReader == nullptr) {
        mBusy = false;
        return false;
    }
    // Such a pack counts as a success although nothing is copied; InstallationWroteFiles then
    // stays false.
    if (ArchiveIsIncompatibleE3Content(mArchiveReader)) {
        return true;
    }
    mBusy = true;
    SetCursor(kBusyCursor);
    nInstallerArchive::tInstallation installation;
    installation.reader = mArchiveReader;
    installation.packageTypes = &mPackageTypes;
    installation.findSuffix = &FindSuffix;
    installation.context = this;
    // Both folders must be available before the first packaged file is handled, as a failure ends
    // the chain. The result is stored rather than returned at once, so the cursor and mBusy are
    // reset on failure too.
    const bool installed = QV::Dir(kDownloadsFolder, &installation.downloads, true, false) &&
                           QV::Dir(kTeleportFolder, &installation.teleport, true, false) &&
                           nInstallerArchive::InstallPackagedFiles(installation, mInstallationWroteFiles);
    SetCursor(kArrowCursor);
    mBusy = false;
    return installed;
}

bool cInstallerApp::DetermineFileNameSuffixForFilesToBeCopied(const std::list<tPackageInfo>& packages,
                                                              const cKJString& teleportFolder,
                                                              cKJString& suffix) {
    suffix.FromChar("");
    // One pass over the folder instead of an existence check per candidate and file.
    std::string host;
    std::unordered_set<std::string> names;
    // If the folder's path cannot be converted, `names` stays empty and no name counts as taken.
    if (nInstallerArchive::HostPath(teleportFolder, host)) {
        nInstallerArchive::ReadFolderNames(host, names);
    }
    return nInstallerArchive::FindFreeSuffix(packages, names, suffix);
}
