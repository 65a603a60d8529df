/*
 * Works out the shell's language number from the string files, with the locale variables as a
 * fallback. GetCurrentLanguage returns the number in sLanguage when one is fixed; otherwise it
 * reads the string files' own name for the language, and only a non-empty name fixes the number.
 */
#include "shell/KRNLanguage.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "shell/KRNStringFile.h"

namespace KRN {

namespace {

int32_t sLanguage = 0; // 0: not fixed yet

const char* MessageLocale() {
    // The order in which the C library picks the message language.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty text counts as unset, so an empty LC_ALL lets LC_MESSAGES
        // decide.
        if (value && value[0] != 0)
            return value;
    }
    return nullptr;
}

int32_t LanguageOfEnvironment() {
    const std::string code = UserLanguageCode();
    if (code == "de")
        return kLanguageGerman;
    if (code == "fr")
        return kLanguageFrench;
    if (code == "ja")
        return kLanguageJapanese;
    return kLanguageEnglish;
}

} // namespace

std::string UserLanguageCode() {
    const char* name = MessageLocale();
    if (!name)
        return "en";
    // A locale name begins with the ISO 639 language code: "de_DE.UTF-8", "fr", "ja_JP".
    size_t length = 0;
    while (name[length] >= 'a' && name[length] <= 'z')
        ++length;
    // "de_DE.UTF-8" stops at the underscore with length 2 and gives "de"; "C" stops at once with
    // length 0 and gives "en".
    if ((length != 2 && length != 3) ||
        !(name[length] == 0 || name[length] == '_' || name[length] == '.' || name[length] == '@'))
        return "en";
    return std::string(name, length);
}

void GetCurrentLanguageID(size_t size, char* buffer) {
    GetResStringAsCString("LANGUAGE", buffer, size);
}

int32_t GetCurrentLanguage() {
    if (sLanguage != 0)
        return sLanguage;
    char name[64];
    GetCurrentLanguageID(sizeof name, name);
    // Returned without being stored, so a string file that names a language later can still fix
    // it.
    if (name[0] == 0)
        return LanguageOfEnvironment();
    static constexpr struct {
        const char* name;
        int32_t language;
    } kNames[] = {{"English", kLanguageEnglish},
                  {"German", kLanguageGerman},
                  {"French", kLanguageFrench},
                  {"Japanese", kLanguageJapanese}};
    // Set before the search, so a name outside the table is fixed as English.
    sLanguage = kLanguageEnglish;
    for (const auto& entry : kNames) {
        if (strcasecmp(name, entry.name) == 0)
            sLanguage = entry.language;
    }
    return sLanguage;
}

void ForgetCurrentLanguage() {
    sLanguage = 0;
}

} // namespace KRN
