/*
 * Fills the shared game-name buffer from the bundle's information values and puts that name into
 * texts in place of the placeholder. The C and Pascal string versions copy the caller's buffer
 * into a std::string, run the same replacement there and copy back what fits. The name is read at
 * each call, so localize it before formatting.
 */
#include "shell/KRNGameName.h"

#include <algorithm>
#include <cstring>

#include "shell/KRNBundleInfo.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStringFile.h"

namespace Morphery {

void LocalizeGameNameVariable() {
    // The string table "InfoPlist" holds the localized information values.
    std::string name = KRN::GetResStringFromTable("InfoPlist", "CFBundleDisplayName");
    // Once a lookup returns true the next key is not tried, even if the value found is empty.
    if (name.empty() && !KRN::GetBundleInfoValue("CFBundleDisplayName", &name) &&
        !KRN::GetBundleInfoValue("CFBundleName", &name))
        return;
    if (name.empty())
        return;
    const size_t count = std::min(name.size(), static_cast<size_t>(KRN::kGameNameSize - 1));
    std::memcpy(KRN::mGameName, name.data(), count);
    KRN::mGameName[count] = '\0';
}

} // namespace Morphery

void FormatCFStringWithGameName(std::string& text) {
    const std::string name = KRN::mGameName;
    const size_t placeholderLength = std::strlen(kGameNamePlaceholder);
    size_t position = text.find(kGameNamePlaceholder);
    while (position != std::string::npos) {
        text.replace(position, placeholderLength, name);
        position = text.find(kGameNamePlaceholder, position + name.size());
    }
}

bool FormatCStringWithGameName(char* buffer, size_t size) {
    if (!buffer || size == 0)
        return false;
    // strnlen keeps the read inside the buffer when no terminator lies within size bytes.
    std::string text(buffer, strnlen(buffer, size));
    FormatCFStringWithGameName(text);
    const size_t count = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count == text.size();
}

bool FormatPStringWithGameName(unsigned char* buffer, size_t size) {
    if (!buffer || size == 0)
        return false;
    // The length byte may claim more than the buffer holds: with size 10 and a prefix of 200, 9
    // characters are read.
    const size_t length = std::min<size_t>(buffer[0], size - 1);
    std::string text(reinterpret_cast<const char*>(buffer + 1), length);
    FormatCFStringWithGameName(text);
    const size_t count = std::min({text.size(), size - 1, static_cast<size_t>(255)});
    std::memcpy(buffer + 1, text.data(), count);
    buffer[0] = static_cast<unsigned char>(count);
    return count == text.size();
}
