#pragma once

#include <string>

// The program's information values (the keys of the original's bundle: "CFBundleVersion",
// "CFBundleName", "CFBundleExecutable", "LegalCopyright", ...), which the version-information
// functions report. The program entry sets them at start-up from what it ships with; a key that
// was never set is missing. Any thread may use them.

namespace KRN {

void SetBundleInfoValue(const std::string& key, const std::string& value);
// False when the key was never set; `value` is written only on success.
bool GetBundleInfoValue(const std::string& key, std::string* value);
// Forgets every value.
void ClearBundleInfo();

} // namespace KRN
