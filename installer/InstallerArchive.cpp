#include "installer/InstallerApp.h"

// The archive's check and installation.

void cInstallerApp::InitArchive() {}

bool cInstallerApp::InstallArchive() {
    return true;
}

void cInstallerApp::ProcessArchiveWithPath(const char* /*path*/) {}

bool cInstallerApp::DetermineFileNameSuffixForFilesToBeCopied(const std::list<tPackageInfo>& /*packages*/,
                                                              const cKJString& /*teleportFolder*/,
                                                              cKJString& /*suffix*/) {
    return true;
}

void FormatCrc128(const cQVCrc128& /*checksum*/, cKJString& /*text*/) {}

bool ArchiveIsCompatibleWithGameVersion(cIQVArchiveReader* /*reader*/) {
    return true;
}

bool ArchiveIsIncompatibleE3Content(cIQVArchiveReader* /*reader*/) {
    return true;
}
