#pragma once

#include <cstddef>
#include <string>

// The program's display name (KRN::mGameName) and its placeholder "<<<kGameName>>>" in the shell's
// texts. Replacement goes on after each inserted name, so a name that itself holds the placeholder
// is inserted once, and never writes past the caller's buffer. Main thread.

namespace Morphery {
// Sets KRN::mGameName from the information value "CFBundleDisplayName" (its localized text in the
// string table "InfoPlist" first), else "CFBundleName"; keeps the built-in name when neither is set.
void LocalizeGameNameVariable();
} // namespace Morphery

constexpr const char* kGameNamePlaceholder = "<<<kGameName>>>";

// Replaces every placeholder in a text.
void FormatCFStringWithGameName(std::string& text);
// The same in a terminated text of `size` bytes; a result that does not fit is cut (terminated) and
// the result is false.
bool FormatCStringWithGameName(char* buffer, size_t size);
// The same in a length-prefixed text in `size` bytes (at most 255 characters); false when cut.
bool FormatPStringWithGameName(unsigned char* buffer, size_t size);
