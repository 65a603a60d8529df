#include "installer/InstallerApp.h"

#include "app/core/setup/JQWindowControlSetup.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXFileSystem.h"
#include "text/KJLanguageManager.h"

// The fonts and font styles of the installer's controls.

namespace {

constexpr int32_t kFontAntialiasing = 3;
constexpr const char* kFontsFolder = "Res/UI/Fonts/";
constexpr const char* kLocaleFolder = "Res/Locale/";
constexpr const char* kLocaleFontsFolder = "/UI/Fonts/";
// The controls' system font: the installer's own face, which our data does not ship, so that the font
// system's substitution picks the face it has.
constexpr const char* kSystemFontName = "ITC_Ormond_Gothic";
constexpr uint32_t kSystemFontSize = 16;
constexpr uint32_t kSystemFontID = 0x68963C4C;

cKJString DataDirectory() {
    cIVXFileSystem* files = KJ::FS();
    cKJString folder(files != nullptr && files->DataDirectory() != nullptr ? files->DataDirectory() : "");
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder.push_back('/');
    }
    return folder;
}

} // namespace

void cInstallerApp::SetupWinCtrlMgr() {
    cIVXFontSys* fonts = KJ::FO();
    cIVXLanguageManager* languages = KJ::LM();
    if (fonts == nullptr || languages == nullptr) {
        return;
    }
    fonts->SetDefaultFontAntialiasing(kFontAntialiasing);
    const cKJString data = DataDirectory();
    const cKJString folder = data + kFontsFolder;
    fonts->AddAllFontsFromDirectory(folder);
    cKJString styleFile = folder + nPendra::kFontStyleFileName;

    cKJString language;
    if (languages->GetLanguageEnglishName(language, languages->GetCurrentLanguage()) && !language.empty()) {
        const cKJString localeFolder = data + kLocaleFolder + language + kLocaleFontsFolder;
        if (cKJDirectory::DoesDirectoryExist(localeFolder)) {
            fonts->AddAllFontsFromDirectory(localeFolder);
            const cKJString localeStyleFile = localeFolder + nPendra::kFontStyleFileName;
            if (cKJFile::FileExists(localeStyleFile)) {
                styleFile = localeStyleFile;
            }
        }
    }
    // Pushes the vocabulary the style names become words of onto the UI-script interpreter first.
    nPendra::LoadFontStyles(styleFile, static_cast<nPendra::cIJQFontStyleSink*>(this));

    cKJAutoRefCount<cIVXFont> systemFont;
    *systemFont.AsPPTypeParam() = fonts->FontAcquire(cKJString(kSystemFontName), 0, kSystemFontSize, 0, true);
    if (cIVXWinCtrlMgr* controls = KJ::WCM(); controls != nullptr && systemFont != nullptr) {
        controls->SetSystemFont(kSystemFontID, systemFont);
    }
}
