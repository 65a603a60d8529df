#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KRN {

// The shell's language numbers, a numbering of their own.
constexpr int32_t kLanguageEnglish = 1;
constexpr int32_t kLanguageGerman = 2;
constexpr int32_t kLanguageFrench = 3;
constexpr int32_t kLanguageJapanese = 4;

// The language the shell's texts are shown in. The string files name it under the key "LANGUAGE"
// ("English", "German", "French", "Japanese", compared without regard to case; any other name is
// English): the first answer found there is kept for the rest of the run. While no string file
// names one, the user's message language decides (LC_ALL, LC_MESSAGES or LANG, the first one set:
// German, French or Japanese, else English), read on every call.
int32_t GetCurrentLanguage();
// Forgets the language kept from the string files. Tests.
void ForgetCurrentLanguage();

// The ISO 639 code of the user's message language ("de" for "de_DE.UTF-8"), "en" when none is set
// or it is the C locale.
std::string UserLanguageCode();

// The text of "LANGUAGE" in the string files, cut to fit `size` bytes and terminated.
void GetCurrentLanguageID(size_t size, char* buffer);

} // namespace KRN
