#pragma once

#include <cstdint>
#include <span>
#include <string>

// The installer's data folder ("PLData"), written by our own code: the resource registration file, the
// UI-text package and the fonts folder. `vx_parcelor_data OUT` writes it at build time beside the program;
// the tests read what these names give.
namespace nParcelorData {

// Paths below the data folder, with '/' separators.
inline constexpr const char* kRegistrationFile = "Sys/Resources.ini";
inline constexpr const char* kTextPackage = "Res/Text/ParcelorText.package";
// The window scripts' package, written by installer/tools/ui (nParcelorUI::WriteUIPackage).
inline constexpr const char* kUIPackage = "Res/UI/ParcelorUI.package";
inline constexpr const char* kFontsFolder = "Res/UI/Fonts/";
inline constexpr const char* kFontStyleFile = "FontStyle.ini";
inline constexpr const char* kFontStyleSection = "Font Styles";

// Where Debian's fonts-dejavu-core puts DejaVu Sans, and the files copied from there.
inline constexpr const char* kDebianFontFolder = "/usr/share/fonts/truetype/dejavu/";
inline constexpr const char* kFontFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
inline constexpr const char* kFontFamily = "DejaVu Sans";

// The UI-text package: one record per text and language, type kTextType, group the language id, instance
// the text's id; the record holds the text's UTF-8 bytes without a terminator.
inline constexpr uint32_t kTextType = 0x2026960B;
inline constexpr uint32_t kTextSegmentID = 0x7F5A0001;
inline constexpr uint32_t kUISegmentID = 0x7F5A0002;
inline constexpr uint32_t kLanguageEnglish = 1;
inline constexpr uint32_t kLanguageFrench = 3;
inline constexpr uint32_t kLanguageGerman = 4;
inline constexpr uint32_t kLanguages[] = {kLanguageEnglish, kLanguageFrench, kLanguageGerman};

// Texts the installer's code and windows name.
inline constexpr uint32_t kWindowCaption = 0x00090001;
inline constexpr uint32_t kFileNameLabel = 0x00090007;
inline constexpr uint32_t kDescriptionLabel = 0x00090008;
// The success window's second line when the installation wrote nothing new.
inline constexpr uint32_t kNothingNewText = 0x00090009;
// The windows' captions (installer/tools/ui/ParcelorUIPackage.h names them in its scripts).
inline constexpr uint32_t kConfirmTitleText = 0x00090020;
inline constexpr uint32_t kInstallText = 0x00090021;
inline constexpr uint32_t kCancelText = 0x00090022;
inline constexpr uint32_t kSuccessTitleText = 0x00090023;
inline constexpr uint32_t kCloseText = 0x00090024;
inline constexpr uint32_t kMissingArchiveText = 0x00090025;
inline constexpr uint32_t kIncompatibleArchiveText = 0x00090026;
inline constexpr uint32_t kFailedInstallationText = 0x00090027;
inline constexpr uint32_t kProblemTitleText = 0x00090028;
inline constexpr uint32_t kProgramsRunningRefusal = 0x00990010;

// The image factory the registration file names for image-buffer resources, which the windows' scripts
// draw with.
inline constexpr uint32_t kImageBufferType = 0x856DDBAC;
inline constexpr uint32_t kImageFactoryClass = 0xA2FFB5D3;

struct tText {
    uint32_t id;
    const char* english;
    const char* french;
    const char* german;
};

struct tFontStyle {
    const char* name;
    // A font-style line: face, size, attributes, id.
    const char* specification;
};

// The texts in package order, and the wording of one of them in one of kLanguages (null otherwise).
std::span<const tText> Texts();
const char* Wording(const tText& text, uint32_t language);
// The styles of "FontStyle.ini", in file order.
std::span<const tFontStyle> FontStyles();

// The registration file's and the style file's text.
std::string RegistrationFileText();
std::string FontStyleFileText();

// Writes the data folder into `folder` (made when missing; a path ending in '/' or not), copying the fonts
// from `fontSource`. Every file is written beside its place and renamed over it, so a file already there
// is replaced whole and a failed run leaves no partial file. False, with a line on `error` when given,
// when something could not be read or written.
bool WriteDataFolder(const std::string& folder, const std::string& fontSource = kDebianFontFolder,
                     std::string* error = nullptr);

} // namespace nParcelorData
