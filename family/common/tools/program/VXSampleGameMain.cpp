// vx_sample_game DIR [--documents FOLDER] [--registry-domain NAME]... [--signed] [--content-registries]
//                [--no-character-data] [--no-project-content] [--no-editor-content] [--no-preview-edition]
//                [--no-picker-content] [--no-application-data] [--no-ui-package]
//
// Builds the sample game installation in DIR: the game data there, the user data in the documents folder
// (the programs' documents folder unless --documents names another), and the game's registry entries in
// the preferences of each named program domain (by default "Morphery" and "Parcelor"). The character data,
// the project content beside it, the preview edition's user data (for the preview utility to merge) and
// the editor's application data (its user-data templates and resource registrations) and the UI package
// of its screens and dialogs are written unless left out. With --content-registries the game's and the
// user's "ContentRegistry" files are written last, after every other area, so that the installer finds
// product 1 at version 1.0.0 installed.

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "family/common/tools/QVSampleGame.h"
#include "framework/VXCOM.h"
#include "host/VXPreferences.h"
#include "shell/KRNFolders.h"
#include "shell/Win32Registry.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: vx_sample_game DIR [--documents FOLDER] [--registry-domain NAME]... [--signed] "
                 "[--content-registries] [--no-character-data] [--no-project-content] [--no-editor-content] "
                 "[--no-preview-edition] [--no-picker-content] [--no-application-data] [--no-ui-package]\n");
    return 2;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char current[4096];
    return std::string(::getcwd(current, sizeof current) != nullptr ? current : ".") + "/" + path;
}

} // namespace

int main(int argc, char** argv) {
    std::string installDir;
    std::string documentsDir;
    std::vector<std::string> domains;
    nQVSampleGame::tOptions options;
    bool characterData = true;
    bool projectContent = true;
    bool editorContent = true;
    bool previewEdition = true;
    bool applicationData = true;
    bool uiPackage = true;
    bool pickerContent = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--documents" && i + 1 < argc) {
            documentsDir = argv[++i];
        } else if (argument == "--registry-domain" && i + 1 < argc) {
            domains.emplace_back(argv[++i]);
        } else if (argument == "--signed") {
            options.signedData = true;
        } else if (argument == "--content-registries") {
            options.contentRegistries = true;
        } else if (argument == "--no-character-data") {
            characterData = false;
        } else if (argument == "--no-project-content") {
            projectContent = false;
        } else if (argument == "--no-editor-content") {
            editorContent = false;
        } else if (argument == "--no-preview-edition") {
            previewEdition = false;
        } else if (argument == "--no-application-data") {
            applicationData = false;
        } else if (argument == "--no-picker-content") {
            pickerContent = false;
        } else if (argument == "--no-ui-package") {
            uiPackage = false;
        } else if (!argument.empty() && argument[0] != '-' && installDir.empty()) {
            installDir = argument;
        } else {
            return Usage();
        }
    }
    if (installDir.empty()) {
        return Usage();
    }
    if (documentsDir.empty() &&
        !KRN::FindFolder(KRN::FolderDomain::kUser, KRN::FolderKind::kDocuments, true, &documentsDir)) {
        std::fprintf(stderr, "vx_sample_game: no documents folder\n");
        return 1;
    }
    if (domains.empty()) {
        domains = {"Morphery", "Parcelor"};
    }
    const nQVSampleGame::tLayout layout =
        nQVSampleGame::MakeLayout(Absolute(installDir), Absolute(documentsDir));

    // The directors exist before the COM object, so that they outlive it at exit.
    nQVSampleGame::AddComponentDirectors();
    if (uiPackage) {
        nQVSampleGame::AddUIPackageDirectors();
    }
    static cVXCOM sCOM;
    if (!sCOM.RealInit()) {
        std::fprintf(stderr, "vx_sample_game: the components did not start\n");
        return 1;
    }
    bool written =
        nQVSampleGame::WriteSystemFolder(layout, options) && nQVSampleGame::WriteResourceFolders(layout) &&
        nQVSampleGame::WriteLocaleFolders(layout) && nQVSampleGame::WriteBesideDownloads(layout) &&
        nQVSampleGame::WriteUserData(layout) && nQVSampleGame::WriteWebTexts(layout) &&
        (!characterData || nQVSampleGame::WriteCharacterData(layout)) &&
        (!characterData || !projectContent || nQVSampleGame::WriteProjectContent(layout)) &&
        (!characterData || !projectContent || !editorContent || nQVSampleGame::WriteEditorContent(layout)) &&
        (!characterData || !projectContent || !pickerContent || nQVSampleGame::WritePickerContent(layout)) &&
        (!previewEdition || nQVSampleGame::WritePreviewEdition(layout)) &&
        (!applicationData || nQVSampleGame::WriteApplicationData(layout)) &&
        (!uiPackage || nQVSampleGame::WriteUIPackage(layout)) &&
        (!options.contentRegistries || nQVSampleGame::WriteContentRegistries(layout));
    for (const std::string& domain : domains) {
        vx::host::Preferences preferences(domain);
        preferences.Load();
        SetMacRegistryPreferences(&preferences);
        if (!nQVSampleGame::WriteRegistry(layout)) {
            std::fprintf(stderr, "vx_sample_game: the registry of %s was not written: %s\n", domain.c_str(),
                         preferences.FailureText().c_str());
            written = false;
        }
        SetMacRegistryPreferences(nullptr);
    }
    if (!written) {
        std::fprintf(stderr, "vx_sample_game: the installation in %s is incomplete\n",
                     layout.installDir.c_str());
        return 1;
    }
    std::printf("%s\n", layout.installDir.c_str());
    return 0;
}
