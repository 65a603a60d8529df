#include "shell/KRNLanguage.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace KRN {

int32_t GetCurrentLanguage() {
    // The order in which the C library picks the message language.
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && value[0] != 0) {
            name = value;
            break;
        }
    }
    if (!name)
        return kLanguageEnglish;
    // A locale name begins with the ISO 639 language code: "de_DE.UTF-8", "fr", "ja_JP".
    struct Code {
        const char* code;
        int32_t language;
    };
    static const Code kCodes[] = {
        {"de", kLanguageGerman}, {"fr", kLanguageFrench}, {"ja", kLanguageJapanese}};
    for (const Code& entry : kCodes) {
        if (std::strncmp(name, entry.code, 2) == 0 &&
            (name[2] == 0 || name[2] == '_' || name[2] == '.' || name[2] == '@'))
            return entry.language;
    }
    return kLanguageEnglish;
}

} // namespace KRN
