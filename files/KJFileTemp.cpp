#include <ctime>

#include "files/KJFile.h"
#include "files/internal/KJFileHost.h"

namespace {

constexpr uint32_t kMaxPrefixLength = 244;
constexpr int32_t kTempNameAttempts = 10000;
constexpr char kDefaultPrefix[] = "KJ_";
constexpr char kDefaultExtension[] = ".tmp";

// The first `limit` bytes of a UTF-8 text, shortened further so that no character is cut in two.
cKJString CutAtCharacter(const cIVXString& text, uint32_t limit) {
    const char* bytes = text.Data();
    uint32_t length = text.Strlen();
    if (length > limit) {
        length = limit;
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    return cKJString(bytes, length);
}

} // namespace

bool cKJFile::GetTempDirectory(cIVXString& path) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof(folder), folder);
    if (length == 0 || length > MAX_PATH)
        return false;
    char longFolder[MAX_PATH + 1];
    const DWORD longLength = GetLongPathNameA(folder, longFolder, sizeof(longFolder));
    path.FromChar(longLength > 0 && longLength <= MAX_PATH ? longFolder : folder);
    return true;
}

bool cKJFile::MakeTempPathName(cIVXString& name, const char* extension) {
    cKJString folder;
    if (!GetTempDirectory(folder))
        return false;
    return MakeTempFileName(folder, name, extension);
}

bool cKJFile::MakeTempFileName(const cIVXString& folder, cIVXString& name, const char* extension) {
    cKJString prefix = CutAtCharacter(name, kMaxPrefixLength);
    if (prefix.empty())
        prefix = kDefaultPrefix;
    if (!extension)
        extension = kDefaultExtension;
    // Counting down from now keeps names unique across calls in the same second.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    cKJString candidate;
    for (int32_t attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        candidate.Sprintf("%s%s%lld%s", folder.ToChar(), prefix.ToChar(),
                          static_cast<long long>(now - attempt), extension);
        cKJFile file(candidate);
        if (file.Open(kAccessReadWrite, kCreateNew, kShareNone)) {
            // The empty file stays as the reservation of the name.
            file.Close();
            name.Copy(candidate);
            return true;
        }
        // Only a name that is taken is worth another try; a missing or closed folder fails for all.
        const uint32_t error = file.GetLastFileError();
        if (error != ERROR_FILE_EXISTS && error != kErrorAlreadyExists && error != kErrorAccessDenied)
            return false;
    }
    return false;
}
