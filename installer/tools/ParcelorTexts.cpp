#include "installer/tools/ParcelorData.h"

#include <cstdio>

#include "resdb/VXDBSegmentPackedFile.h"

namespace nParcelorData {
namespace {

// Our own wording. The two labels are followed by two spaces and the file's name or description.
constexpr tText kTextTable[] = {
    {kWindowCaption, "The Kivos 2 Content Installer", "Installateur de contenu de The Kivos 2",
     "Inhalte-Installation f\xC3\xBCr The Kivos 2"},
    {kFileNameLabel, "File:", "Fichier :", "Datei:"},
    {kDescriptionLabel, "Description:", "Description :", "Beschreibung:"},
    {kProgramsRunningRefusal,
     "Please quit Morphery and The Kivos 2 before installing new content, then open the archive again.",
     "Veuillez quitter Morphery et The Kivos 2 avant d'installer du nouveau contenu, puis rouvrez "
     "l'archive.",
     "Bitte beenden Sie Morphery und The Kivos 2, bevor Sie neue Inhalte installieren, und \xC3\xB6"
     "ffnen Sie das Archiv dann erneut."},
};

// Style ids are the installer's own; the scripts name the styles by these names.
constexpr tFontStyle kFontStyleTable[] = {
    {"ParcelorCaption", "DejaVu Sans,16,bold,0x7F5A1001"},
    {"ParcelorText", "DejaVu Sans,12,aa=color,0x7F5A1002"},
    {"ParcelorButton", "DejaVu Sans,12,bold,0x7F5A1003"},
    {"ParcelorSmall", "DejaVu Sans,10,aa=color,0x7F5A1004"},
};

} // namespace

std::span<const tText> Texts() {
    return kTextTable;
}

const char* Wording(const tText& text, uint32_t language) {
    switch (language) {
    case kLanguageEnglish:
        return text.english;
    case kLanguageFrench:
        return text.french;
    case kLanguageGerman:
        return text.german;
    default:
        return nullptr;
    }
}

std::span<const tFontStyle> FontStyles() {
    return kFontStyleTable;
}

std::string RegistrationFileText() {
    char text[512];
    std::snprintf(text, sizeof text,
                  "; Parcelor's resources, written by vx_parcelor_data.\r\n"
                  "[ResourceFactories]\r\n"
                  "0x%08X=0x%08X\r\n"
                  "[DBSegments]\r\n"
                  "BEGIN_GROUP=Parcelor\r\n"
                  "0x%08X=%08X;%%DataDirectory%%%s\r\n"
                  "END_GROUP=Parcelor\r\n",
                  kImageBufferType, kImageFactoryClass, kTextSegmentID, cVXDBSegmentPackedFile::kCLSID,
                  kTextPackage);
    return text;
}

std::string FontStyleFileText() {
    std::string text = std::string("[") + kFontStyleSection + "]\r\n";
    for (const tFontStyle& style : FontStyles()) {
        text += std::string(style.name) + "=" + style.specification + "\r\n";
    }
    return text;
}

} // namespace nParcelorData
