/*
 * Holds the installer's wording and font styles as constant tables and turns them into what the
 * data folder's writer needs. Texts and Wording feed the UI-text package record by record, while
 * RegistrationFileText and FontStyleFileText give whole files with CRLF line ends. Nothing here
 * depends on time or place, so each call gives the same bytes. Accented letters are spelled as
 * UTF-8 hex escapes; where the next letter is one of a to f the literal is split, since the escape
 * would otherwise swallow it.
 */
#include "installer/tools/ParcelorData.h"

#include <cstdio>

#include "resdb/VXDBSegmentPackedFile.h"

namespace nParcelorData {
namespace {

// Our own wording. The two labels are followed by two spaces and the file's name or description.
constexpr tText kTextTable[] = {
    {kWindowCaption, "The Kivos 2 Content Installer", "Installateur de contenu de The Kivos 2",
     "Inhalte-Installation f\xC3\xBCr The Kivos 2"},
    {kFileNameLabel, "Name:", "Nom :", "Name:"},
    {kDescriptionLabel, "Description:", "Description :", "Beschreibung:"},
    {kNothingNewText, "Everything in this archive was installed already: nothing new was added.",
     "Tout le contenu de cette archive \xC3\xA9tait d\xC3\xA9j\xC3\xA0 install\xC3\xA9 : rien de nouveau n'a "
     "\xC3\xA9t\xC3\xA9 ajout\xC3\xA9.",
     "Alles aus diesem Archiv war bereits installiert: Es wurde nichts Neues hinzugef\xC3\xBCgt."},
    {kConfirmTitleText, "Install this content?", "Installer ce contenu ?", "Diesen Inhalt installieren?"},
    {kInstallText, "Install", "Installer", "Installieren"},
    {kCancelText, "Cancel", "Annuler", "Abbrechen"},
    {kSuccessTitleText, "Installed", "Install\xC3\xA9", "Installiert"},
    {kCloseText, "Close", "Fermer",
     "Schlie\xC3\x9F"
     "en"},
    {kMissingArchiveText, "No content archive was given, or it cannot be read.",
     "Aucune archive de contenu n'a \xC3\xA9t\xC3\xA9 donn\xC3\xA9"
     "e, ou elle est illisible.",
     "Es wurde kein Inhaltsarchiv angegeben, oder es kann nicht gelesen werden."},
    {kIncompatibleArchiveText, "This content needs a product of The Kivos 2 that is not installed.",
     "Ce contenu n\xC3\xA9"
     "cessite un produit de The Kivos 2 qui n'est pas install\xC3\xA9.",
     "Dieser Inhalt braucht ein Produkt von The Kivos 2, das nicht installiert ist."},
    {kFailedInstallationText, "The content could not be installed. Nothing was changed.",
     "Le contenu n'a pas pu \xC3\xAAtre install\xC3\xA9. Rien n'a \xC3\xA9t\xC3\xA9 modifi\xC3\xA9.",
     "Der Inhalt konnte nicht installiert werden. Es wurde nichts ge\xC3\xA4ndert."},
    {kProblemTitleText, "Content Installer", "Installateur de contenu", "Inhalte-Installation"},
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

// The table has static storage, so the span stays valid for the whole run. Its order is the order
// in which records are written, and the tests take entry 0 as the caption.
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
    // Callers must check for null or pass only languages of kLanguages.
    default:
        return nullptr;
    }
}

std::span<const tFontStyle> FontStyles() {
    return kFontStyleTable;
}

// The path follows the placeholder without a separator, as in "0x7F5A0001=", the class id, then
// ";%DataDirectory%Res/Text/ParcelorText.package"; the directory put in must therefore end with
// one. The UI package is listed too, although WriteDataFolder does not write it.
std::string RegistrationFileText() {
    char text[512];
    // snprintf cuts silently at 511 characters, so the buffer must grow with longer paths or more
    // segments. "%%" prints a single percent sign.
    std::snprintf(text, sizeof text,
                  "; Parcelor's resources, written by vx_parcelor_data.\r\n"
                  "[ResourceFactories]\r\n"
                  "0x%08X=0x%08X\r\n"
                  "[DBSegments]\r\n"
                  "BEGIN_GROUP=Parcelor\r\n"
                  "0x%08X=%08X;%%DataDirectory%%%s\r\n"
                  "0x%08X=%08X;%%DataDirectory%%%s\r\n"
                  "END_GROUP=Parcelor\r\n",
                  kImageBufferType, kImageFactoryClass, kTextSegmentID, cVXDBSegmentPackedFile::kCLSID,
                  kTextPackage, kUISegmentID, cVXDBSegmentPackedFile::kCLSID, kUIPackage);
    return text;
}

std::string FontStyleFileText() {
    std::string text = std::string("[") + kFontStyleSection + "]\r\n";
    for (const tFontStyle& style : FontStyles()) {
        // The first style gives "ParcelorCaption=DejaVu Sans,16,bold,0x7F5A1001" and a CRLF.
        text += std::string(style.name) + "=" + style.specification + "\r\n";
    }
    return text;
}

} // namespace nParcelorData
