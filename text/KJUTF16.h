#pragma once

#include <cstdint>

#include "text/KJChar.h"

// Classes of UTF-16 code units for text layout: East Asian and Korean characters, Thai character types,
// drawing levels and clusters, the characters that may not begin or end a line, and the first word of a
// text, where a line may break. Characters are single code units; surrogates are not combined.
//
// The functions keep no state beyond constant tables and may be called from any thread. Functions that
// take a text read at most `length` units of it.

bool UTF16IsAsianCJKVChar(uint32_t character);
bool UTF16IsKoreanChar(uint32_t character);
bool UTF16IsThaiChar(uint32_t character);

// The Thai character type, 0 for characters that have none (everything outside U+0E00-U+0E7F too):
constexpr int32_t kThaiTypeNone = 0;
constexpr int32_t kThaiTypeConsonant = 1;
constexpr int32_t kThaiTypeLeadingVowel = 2;
constexpr int32_t kThaiTypeFollowingVowel = 3;
// 4 lakkhangyao, 5 ru and lu, 6 sara u, 7 sara uu, 8 phinthu (below marks 6-8);
constexpr int32_t kThaiTypeToneMark = 9;
// 10 thanthakhat and nikhahit, 11 maitaikhu, 12 yamakkan, 13 sara i, 14 mai han-akat and sara ue,
// 15 sara ii and sara uee (upper vowels 13-15);
constexpr int32_t kThaiTypeDigit = 16;
constexpr int32_t kThaiTypeSign = 17;
int32_t UTF16GetThaiCharType(uint32_t character);

// Drawing levels of a Thai character, given the characters before and after it.
constexpr int32_t kThaiLevelNoBase = 0;     // a mark without a base it can sit on
constexpr int32_t kThaiLevelAboveVowel = 2; // above an upper vowel
constexpr int32_t kThaiLevelAboveBase = 3;  // above the consonant
constexpr int32_t kThaiLevelBaseLine = 4;   // on the base line
constexpr int32_t kThaiLevelBelowBase = 5;  // below the consonant
int32_t UTF16GetThaiCharLevel(uint32_t character, uint32_t previous, uint32_t next);

// The marks drawn above or below a Thai consonant. Sara am (U+0E33) is not one of them.
bool UTF16IsThaiDecorationChar(uint32_t character);
// Units of the Thai cluster at the start of `text`: a character with at most two decoration characters
// after it, extended by a following sara am. 0 for an empty text, else 1 to 4.
uint32_t UTF16ThaiCharGroupLength(const KJUnicodeChar* text, uint32_t length);

// Line rules of Japanese, Chinese, Korean and Latin punctuation: closing marks may not begin a line,
// opening marks may not end one.
bool UTF16IsAllowedToBeginLine(uint32_t character);
bool UTF16IsAllowedToEndLine(uint32_t character);

// Units of the first word of `text`, which a line may end after: a run of letters with the white space
// or dash after it, a line break alone, or one East Asian character with the closing marks after it and
// the opening marks before the next. Korean breaks like Latin text; Thai mai yamok (U+0E46) ends a word.
// 0 for an empty text, else at least 1.
uint32_t UTF16GetWord(const KJUnicodeChar* text, uint32_t length);
