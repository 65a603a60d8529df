#pragma once

class cIVXString;

// Named fields in texts: lines of the form name=value, separated by one separator character. Names are
// compared without regard to the case of ASCII letters.
namespace nKJSceneGraph {

// Writes into `value` the value of the first line of `text` that begins with `name` followed by "=": the
// bytes up to the next separator or the end of the text. The empty text when no line matches or `text`
// is null. A name longer than what is left of the text never matches.
void GetField(const char* text, const char* name, cIVXString& value, char separator);

// Rebuilds `text` line by line: every line that begins with `name` followed by "=" becomes name=value and
// a separator, or is dropped when `value` is null; other lines are kept as they are. When no line matched
// and `value` is not null, a separator is added unless the text already ends with one (an empty text
// receives one), then name=value and a separator.
void SetField(cIVXString& text, const char* name, const char* value, char separator);

} // namespace nKJSceneGraph
