/*
 * Converts between backslash paths and POSIX paths. ConvertDOSPath does the main work: it turns a
 * leading token into a folder prefix, drops a drive letter, swaps the separators, then re-encodes
 * and resolves letter case. The functions outside the namespace wrap it, or the simpler reverse
 * conversion, and write through WriteResult into the caller's fixed-size buffer.
 */
#include "shell/KRNPath.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "shell/KRNFolders.h"
#include "shell/KRNShellState.h"

namespace KRN {

namespace {

constexpr std::string_view kVolumeToken = "{kMacVolumeName}";

enum class TokenFolder { kDocuments, kApplicationSupport, kPreferences, kTemporary, kSharedUserData };

struct FolderToken {
    std::string_view token;
    TokenFolder folder;
};

// Compared in this order; the first token the path starts with is the one that counts.
constexpr FolderToken kFolderTokens[] = {
    {"{kDocumentsFolderType}", TokenFolder::kDocuments},
    {"{kApplicationSupportFolderType}", TokenFolder::kApplicationSupport},
    {"{kPreferencesFolderType}", TokenFolder::kPreferences},
    {"{kTemporaryFolderType}", TokenFolder::kTemporary},
    {"{kSharedUserDataFolderType}", TokenFolder::kSharedUserData},
};

// Looks up the folder behind a token and asks for it to be made when missing, so even a conversion
// for a mere existence test can create that folder.
bool FindTokenFolder(TokenFolder folder, std::string* path) {
    constexpr bool kCreate = true;
    switch (folder) {
    case TokenFolder::kDocuments:
        return FindFolder(FolderDomain::kUser, FolderKind::kDocuments, kCreate, path);
    case TokenFolder::kApplicationSupport:
        return FindFolder(FolderDomain::kUser, FolderKind::kApplicationSupport, kCreate, path);
    case TokenFolder::kPreferences:
        return FindPreferencesFolder(kCreate, path);
    case TokenFolder::kTemporary:
        return FindTemporaryFolder(kCreate, path);
    case TokenFolder::kSharedUserData:
        return FindFolder(FolderDomain::kUser, FolderKind::kSharedUserData, kCreate, path);
    }
    return false;
}

// A text the encodings refuse stays as it was.
std::string Reencode(const std::string& text, uint32_t from, uint32_t to) {
    if (from == to || text.empty())
        return text;
    // Room for four bytes per source byte plus the terminator: a 3-byte text gets 16 bytes.
    std::vector<char> buffer(text.size() * 4 + 4);
    if (!ConvertEncodedCString(text.c_str(), buffer.data(), buffer.size(), from, to))
        return text;
    return buffer.data();
}

bool WriteResult(const std::string& text, char* destination) {
    // The terminator needs a byte too: 1023 bytes still fit, 1024 give an empty text.
    if (text.size() >= kPathBufferSize) {
        destination[0] = '\0';
        return false;
    }
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// Keeps the path in two pieces until the end, because they can differ in encoding: the prefix
// found for a token is UTF-8, while the rest is still in the source encoding.
bool ConvertDOSPath(const char* dosPath, uint32_t sourceEncoding, uint32_t destinationEncoding,
                    CaseMatch match, std::string* posixPath) {
    if (!dosPath)
        return false;
    std::string_view rest(dosPath);
    // The folder a token stands for, in UTF-8 as the system gives it.
    std::string prefix;
    if (rest.starts_with(kVolumeToken)) {
        // The volume name runs to the next separator or the end of the path. With
        // "{kMacVolumeName}Data\a.txt" the token takes 16 bytes, so nameEnd is 20 and the name is
        // "Data"; mounted at "/mnt/Data", it gives the prefix "/mnt/Data/" and leaves "a.txt".
        const size_t nameEnd = std::min(rest.find_first_of("\\/", kVolumeToken.size()), rest.size());
        const std::string volume(rest.substr(kVolumeToken.size(), nameEnd - kVolumeToken.size()));
        char mountPoint[kPathBufferSize];
        ConvertPathStyle(volume.c_str(), kHFSPathStyle, mountPoint, kPOSIXPathStyle);
        // An empty mount point means the volume was not found; the rest is left alone, token
        // included.
        if (mountPoint[0] != '\0') {
            prefix = std::string(mountPoint) + "/";
            rest.remove_prefix(nameEnd);
            // The prefix already ends with a slash, so the separator after the name goes.
            if (!rest.empty())
                rest.remove_prefix(1);
        }
    } else if (rest.starts_with('{')) {
        for (const FolderToken& token : kFolderTokens) {
            if (!rest.starts_with(token.token))
                continue;
            std::string folder;
            if (FindTokenFolder(token.folder, &folder)) {
                // No slash follows the game name, because the rest brings its own separator:
                // "{kTemporaryFolderType}\a.txt" with the folder "/tmp" becomes "/tmp", the game
                // name and "/a.txt".
                prefix = folder + "/" + mGameName;
                rest.remove_prefix(token.token.size());
            }
            break;
        }
    }
    // Only a leading drive letter is dropped: a colon further on is part of a name.
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':')
        rest.remove_prefix(2);
    std::string tail(rest);
    std::replace(tail.begin(), tail.end(), '\\', '/');

    // Letter case is resolved on the UTF-8 form, which is how the names are stored on disk; each
    // part is re-encoded once, from its own encoding.
    std::string text;
    if (sourceEncoding == destinationEncoding) {
        text = ResolvePathCase(prefix + tail, match);
    } else if (destinationEncoding == kTextEncodingUTF8) {
        text = ResolvePathCase(prefix + Reencode(tail, sourceEncoding, kTextEncodingUTF8), match);
    } else if (sourceEncoding == kTextEncodingUTF8) {
        // Case is resolved while the whole path is still UTF-8; only the finished path is
        // re-encoded.
        text = Reencode(ResolvePathCase(prefix + tail, match), kTextEncodingUTF8, destinationEncoding);
    } else {
        // Prefix and tail start in different encodings here, so each is converted on its own
        // before they are joined.
        text = ResolvePathCase(Reencode(prefix, kTextEncodingUTF8, destinationEncoding) +
                                   Reencode(tail, sourceEncoding, destinationEncoding),
                               match);
    }
    // Checked before the assignment, so a failure leaves the caller's string untouched.
    if (text.size() >= kPathBufferSize)
        return false;
    *posixPath = std::move(text);
    return true;
}

// Tokens are compared exactly, letter case included, and count only at the very start.
bool StartsWithPathToken(const char* path) {
    if (!path)
        return false;
    const std::string_view text(path);
    if (text.starts_with(kVolumeToken))
        return true;
    return std::any_of(std::begin(kFolderTokens), std::end(kFolderTokens),
                       [&](const FolderToken& token) { return text.starts_with(token.token); });
}

} // namespace KRN

void DOS2MacPath(const char* source, char* destination, uint32_t sourceEncoding,
                 uint32_t destinationEncoding) {
    if (!source || !destination || source == destination)
        return;
    std::string path;
    if (!KRN::ConvertDOSPath(source, sourceEncoding, destinationEncoding, KRN::CaseMatch::kWholePath,
                             &path)) {
        // Null sources were turned away above, so this is the result that is too long. The buffer
        // is emptied so that no earlier path stays in it.
        destination[0] = '\0';
        return;
    }
    KRN::WriteResult(path, destination);
}

void DOS2POSIXPath(const char* source, char* destination, uint32_t sourceEncoding) {
    DOS2MacPath(source, destination, sourceEncoding, kTextEncodingUTF8);
}

void Mac2DOSPath(const char* source, char* destination, uint32_t sourceEncoding,
                 uint32_t destinationEncoding) {
    if (!source || !destination)
        return;
    // Working on a copy is what lets source and destination be the same buffer, as Mac2DOSPathi
    // needs.
    std::string path(source);
    std::replace(path.begin(), path.end(), '/', '\\');
    // If the encodings refuse the text, it is written in the source encoding with its separators
    // already swapped.
    KRN::WriteResult(KRN::Reencode(path, sourceEncoding, destinationEncoding), destination);
}

void POSIX2DOSPath(const char* source, char* destination, uint32_t destinationEncoding) {
    Mac2DOSPath(source, destination, kTextEncodingUTF8, destinationEncoding);
}

void Mac2DOSPathi(char* buffer, uint32_t sourceEncoding, uint32_t destinationEncoding) {
    Mac2DOSPath(buffer, buffer, sourceEncoding, destinationEncoding);
}
