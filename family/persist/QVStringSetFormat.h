#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The record forms of string sets (the bytes after the 64-byte name header), read and written without
// any resource machinery so that every form can be checked on plain bytes.
//
// The first two bytes, little-endian signed 16-bit, choose the form:
//   -3  multilingual: count, then entries of (framework language byte, string, 0, description, 0)
//   -2  strings with descriptions (language 0): count, then (string, 0, description, 0)
//   -1  strings only (language 0): count, then (string, 0)
//   -10 stream form: code, block count, blocks of (set language, count, entries of two ignored bytes,
//       stream string, stream string); stream strings are a base-128 length and the bytes
//   any other: oldest form (language 0): the two bytes are a big-endian count, entries of a length byte
//       and the bytes
// Counts of the counted forms are read as unsigned 16-bit numbers. Every read stays inside the record;
// a record whose data end before its count says is malformed and yields nothing.
namespace nQVStringSetFormat {

constexpr int16_t kFormMultilingual = -3;
constexpr int16_t kFormWithDescriptions = -2;
constexpr int16_t kFormStringsOnly = -1;
constexpr int16_t kFormStream = -10;
constexpr int16_t kFormOldest = 1; // Any code that names no other form.
// The -3 count is a signed 16-bit number.
constexpr uint32_t kMaxWrittenStrings = 32767;
constexpr int8_t kThaiLanguage = 18;

using tLanguageMap = std::map<int8_t, std::vector<std::string>>;

// The form a record's first bytes choose (kFormOldest for any code of no other form); false when the
// record holds fewer than two bytes.
bool GetForm(const uint8_t* data, uint32_t size, int16_t& form);

// Decodes the entries of set language `language` into `strings` and, when given, `descriptions` (the
// forms that carry none leave it empty). Strings come out normalised (Normalise), descriptions as
// stored. The -2, -1 and oldest forms hold language 0 only and yield nothing for another language.
// False, with both outputs emptied, for a malformed record.
bool Decode(const uint8_t* data, uint32_t size, int8_t language, std::vector<std::string>* strings,
            std::vector<std::string>* descriptions);

// The reading steps of one string of `form` in `language`:
//   counted and stream forms: text that is not valid UTF-8 is taken as Mac Roman (code page 10000) and
//   converted; every CR LF becomes CR; in the -3 and -10 forms Thai bullets (U+2022) become zero-width
//   spaces (U+200B).
//   oldest form: 0xD5 becomes an apostrophe and 0xA1 the letter o, then the line-end step.
// Stored text is otherwise left as it is.
void Normalise(int16_t form, int8_t language, std::string& text);

// The -3 form of the strings of every language in ascending order, each with the description of the
// same number in its own language or, when that language has none, in language 0. False (nothing
// written) when the total exceeds kMaxWrittenStrings.
bool EncodeMultilingual(const tLanguageMap& strings, const tLanguageMap& descriptions, std::vector<uint8_t>& out);

} // namespace nQVStringSetFormat
