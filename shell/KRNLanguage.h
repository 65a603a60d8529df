#pragma once

#include <cstdint>

namespace KRN {

// The shell's language numbers, a numbering of their own.
constexpr int32_t kLanguageEnglish = 1;
constexpr int32_t kLanguageGerman = 2;
constexpr int32_t kLanguageFrench = 3;
constexpr int32_t kLanguageJapanese = 4;

// The language the shell's texts are shown in: the user's message language (LC_ALL, LC_MESSAGES or
// LANG, the first one set) when it is German, French or Japanese, else English. Read on every call.
int32_t GetCurrentLanguage();

} // namespace KRN
