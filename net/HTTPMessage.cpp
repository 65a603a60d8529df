#include "net/HTTPMessage.h"

#include <climits>
#include <ctime>

#include "files/KJFile.h"
#include "net/KJURL.h"
#include "system/KJThreadSafeAdd.h"

namespace {

constexpr int32_t kUniqueNameAttempts = 8192;
constexpr char kDefaultBodyExtension[] = ".tmp";
constexpr size_t kMaxBodyExtensionLetters = 16;

// A URL's path is outside data: only a dot and a few letters or digits may go into a file name.
bool IsSafeBodyExtension(const cKJString& extension) {
    if (extension.size() < 2 || extension.size() > kMaxBodyExtensionLetters + 1 || extension[0] != '.')
        return false;
    for (size_t i = 1; i < extension.size(); ++i) {
        const char c = extension[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

HTTPMessage::HTTPMessage() = default;

HTTPMessage::~HTTPMessage() {
    DeleteMessageFile();
}

uint32_t HTTPMessage::AddRef() {
    return KJThreadSafeAdd(mRefCount, 1);
}

uint32_t HTTPMessage::Release() {
    // The last reference may be dropped on another thread; decide on the atomic result.
    const uint32_t count = KJThreadSafeAdd(mRefCount, -1);
    if (count == 0)
        delete this;
    return count;
}

bool HTTPMessage::ConvertMessageToFile() {
    if (mBodyInFile)
        return true;
    if (mBody.empty() || mBody.size() > static_cast<size_t>(INT32_MAX))
        return false;
    cKJString extension = BodyFileExtension(mURL);
    if (extension.empty())
        extension = kDefaultBodyExtension;
    cKJString folder;
    cKJString path;
    if (!cKJFile::GetTempDirectory(folder) || !MakeUniqueFilePath(folder, extension, path))
        return false;
    cKJFile file(path);
    if (!file.Open(cKJFile::kAccessWrite, cKJFile::kOpenAlways, cKJFile::kShareRead)) {
        cKJFile::Remove(path);
        return false;
    }
    file.SetLength(0);
    bool written = file.Write(mBody.data(), static_cast<uint32_t>(mBody.size()));
    if (!file.Close())
        written = false;
    if (!written) {
        cKJFile::Remove(path);
        return false;
    }
    mBody = path;
    mBodyInFile = true;
    return true;
}

cKJString HTTPMessage::BodyFileExtension(const cKJString& url) {
    cKJString extension;
    if (!cKJFile::GetPathExtension(cKJURL(url).GetAbsolutePath(), extension) ||
        !IsSafeBodyExtension(extension))
        return cKJString();
    return extension;
}

bool HTTPMessage::DeleteMessageFile() {
    if (!mBodyInFile || mBody.empty())
        return false;
    return cKJFile::Remove(mBody);
}

bool MakeUniqueFilePath(const cIVXString& folder, const cIVXString& extension, cIVXString& path) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    cKJString candidate;
    for (int32_t attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        candidate.Sprintf("%s%lld%s", folder.ToChar(), static_cast<long long>(now - attempt),
                          extension.ToChar());
        cKJFile file(candidate);
        if (file.Open(cKJFile::kAccessWrite, cKJFile::kCreateNew, cKJFile::kShareRead)) {
            // The empty file stays, reserving the name.
            file.Close();
            path.Copy(candidate);
            return true;
        }
    }
    path.FromChar(nullptr);
    return false;
}
