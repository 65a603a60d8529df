#pragma once

#include <cstdint>
#include <string>

#include "text/KJString.h"

// The text rules of ini files, shared by the reading and the writing side of cKJIniFile.
namespace nKJIniFileText {

// Removes the spaces and tabs at the start of the line.
void StripLeadingBlanks(cKJString& line);
// An empty line, or one whose first character is ';' (after StripLeadingBlanks).
bool IsComment(const cKJString& line);
// The name of a section header: the text between the leading '[' and the first ']', which must stand at
// index 2 or later. False for every other line.
bool SectionName(const cKJString& line, cKJString& name);
// The key (text before the first '=', trailing blanks removed; empty without '=') and the value (text
// after it, blanks removed at both ends) of an entry line.
void SplitEntry(const cKJString& line, cKJString& key, cKJString& value);
// The ASCII letters of the text folded to lower case, as the section index and key comparisons use.
std::string Lowered(const cKJString& text);
// The written forms, each ending with "\r\n".
std::string HeaderLine(const cKJString& section);
std::string EntryLine(const cKJString& key, const cKJString& value);
bool IsLineEnd(char byte);

// The value of one hexadecimal digit; false for any other character.
bool HexDigitValue(char digit, uint8_t& value);
// Pairs of upper-case digits.
std::string HexText(const void* bytes, uint32_t count);

} // namespace nKJIniFileText
