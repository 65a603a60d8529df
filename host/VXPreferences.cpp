/*
 * Keeps a domain's preferences in memory and moves them to and from one XML file in the user's
 * configuration folder. Load replaces the values with what the file holds; Find, Set and Remove
 * touch memory only, until Save or SaveChanges writes everything back through Write. A file that
 * is too large or does not parse is remembered as refused, and the next write moves it aside
 * before a new one takes its name. Writing goes through a temporary file and a rename, so a reader
 * finds either the old file or the new one.
 */
#include "host/VXPreferences.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/VXFileAside.h"
#include "host/internal/VXPreferencesFormat.h"

namespace vx::host {

PreferenceValue::PreferenceValue() = default;

PreferenceValue PreferenceValue::MakeBoolean(bool value) {
    PreferenceValue result;
    result.mValue = value;
    return result;
}

PreferenceValue PreferenceValue::MakeInteger(int32_t value) {
    PreferenceValue result;
    result.mValue = value;
    return result;
}

// The string, data, array and dictionary makers take their argument by value and move it in, so a
// caller that passes a temporary or a moved value avoids a deep copy.
PreferenceValue PreferenceValue::MakeString(std::string value) {
    PreferenceValue result;
    result.mValue = std::move(value);
    return result;
}

PreferenceValue PreferenceValue::MakeData(Data value) {
    PreferenceValue result;
    result.mValue = std::move(value);
    return result;
}

PreferenceValue PreferenceValue::MakeArray(Array value) {
    PreferenceValue result;
    result.mValue = std::move(value);
    return result;
}

PreferenceValue PreferenceValue::MakeDictionary(Dictionary value) {
    PreferenceValue result;
    result.mValue = std::move(value);
    return result;
}

bool PreferenceValue::operator==(const PreferenceValue& other) const {
    return mValue == other.mValue;
}

namespace {

constexpr const char* kFileSuffix = ".xml";
constexpr const char* kRefusedSuffix = ".corrupt";

std::string ErrnoText(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Tries XDG_CONFIG_HOME, then HOME, then the account's entry in the password database. A relative
// path is passed over at each stage, because it would make the location depend on the current
// directory. `folder` is untouched when all three fail.
bool ConfigFolder(std::string& folder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = config;
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        folder = std::string(home) + "/.config";
        return true;
    }
    const struct passwd* account = getpwuid(getuid());
    if (account && account->pw_dir && account->pw_dir[0] == '/') {
        folder = std::string(account->pw_dir) + "/.config";
        return true;
    }
    return false;
}

// Makes the folder and its missing parents, private to the user as the XDG folders are meant to be.
bool MakeFolders(const std::string& folder) {
    // The search starts at 1 to skip the root slash. "/home/u/.config" is made as "/home",
    // "/home/u" and then the whole path, where `slash` is npos and substr takes everything.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the result must be
    // checked to be a folder.
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One write call may take only part of the text, so the loop goes on from what was accepted. An
// interrupted call is repeated.
bool WriteAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = write(descriptor, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += static_cast<size_t>(result);
    }
    return true;
}

} // namespace

Preferences::Preferences(std::string domain) : mDomain(std::move(domain)) {}

// The domain becomes a file name, so separators and the two dot names are refused to keep the file
// directly inside the configuration folder. Bytes from 0x80 up pass, which lets UTF-8 names
// through.
bool Preferences::IsValidDomain(std::string_view domain) {
    if (domain.empty() || domain.size() > kMaxDomainLength || domain == "." || domain == "..")
        return false;
    for (char c : domain) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

bool Preferences::FilePath(const std::string& domain, std::string& path) {
    std::string folder;
    if (!IsValidDomain(domain) || !ConfigFolder(folder))
        return false;
    path = folder + "/" + domain + kFileSuffix;
    return true;
}

// Returns false so that a caller can record the reason and fail in one statement.
bool Preferences::Fail(std::string text) {
    mFailure = std::move(text);
    return false;
}

// A missing file is a success with no values, as on a first run. Only an oversized or unparsable
// file sets mRefusedFile; errors from open, fstat or read leave it false.
bool Preferences::Load() {
    mValues.clear();
    mFailure.clear();
    mRefusedFile = false;
    mRefusal.clear();
    std::string path;
    if (!FilePath(mDomain, path))
        return Fail("preferences \"" + mDomain + "\": not a valid domain, or no home folder");
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the regular-file test
    // below then turns it down.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return errno == ENOENT ? true : Fail(ErrnoText(path, errno));
    std::string text;
    struct stat info;
    bool ok = fstat(descriptor, &info) == 0;
    if (!ok) {
        Fail(ErrnoText(path, errno));
    } else if (!S_ISREG(info.st_mode)) {
        ok = Fail(path + ": not a regular file");
    } else if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
        mRefusedFile = true;
        ok = Fail(path + ": larger than " + std::to_string(kMaxFileSize) + " bytes");
    }
    char buffer[16384];
    while (ok) {
        const ssize_t result = read(descriptor, buffer, sizeof buffer);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0) {
            ok = Fail(ErrnoText(path, errno));
        } else if (result == 0) {
            break;
        } else if (text.size() + static_cast<size_t>(result) > kMaxFileSize) {
            // The file grew after fstat.
            mRefusedFile = true;
            ok = Fail(path + ": larger than " + std::to_string(kMaxFileSize) + " bytes");
        } else {
            text.append(buffer, static_cast<size_t>(result));
        }
    }
    close(descriptor);
    std::string failure;
    if (ok && !internal::ParsePreferences(text, mValues, failure)) {
        mRefusedFile = true;
        ok = Fail(path + ": " + failure);
    }
    // Write clears mFailure at its start, so the reason is copied for the message
    // MoveRefusedFileAside prints later.
    if (mRefusedFile)
        mRefusal = mFailure;
    return ok;
}

// Compares piece by piece without holding the whole file. Any failure to open or read counts as a
// difference, so SaveChanges then goes on to write.
bool Preferences::FileHolds(const std::string& path, const std::string& text) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat info;
    bool same = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<uint64_t>(info.st_size) == text.size();
    char buffer[16384];
    // With 20000 bytes and full reads, `offset` goes from 16384 to 20000, and the next read
    // returns 0 and confirms the end.
    for (size_t offset = 0; same;) {
        const ssize_t result = read(descriptor, buffer, sizeof buffer);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            // The whole text matched and the file ends there.
            same = result == 0 && offset == text.size();
            break;
        }
        const size_t count = static_cast<size_t>(result);
        // The length test must come first: it keeps `offset` within the text for compare when the
        // file has grown since fstat.
        same = offset + count <= text.size() && text.compare(offset, count, buffer, count) == 0;
        offset += count;
    }
    close(descriptor);
    return same;
}

// ENOENT means the refused file is already gone, which counts as success. Clearing the flag keeps
// the next save from moving the newly written file aside; after a failure it stays set, so a later
// save tries again.
bool Preferences::MoveRefusedFileAside(const std::string& path) {
    std::string aside;
    int error = 0;
    if (MoveAside(path, kRefusedSuffix, aside, error)) {
        // The program's standard error is the log this early in its start.
        std::fprintf(stderr, "%s; the file is kept as \"%s\" and new preferences are written in its place\n",
                     mRefusal.c_str(), aside.c_str());
    } else if (error != ENOENT) {
        return Fail(ErrnoText(path + kRefusedSuffix, error));
    }
    mRefusedFile = false;
    mRefusal.clear();
    return true;
}

bool Preferences::Save() {
    return Write(false);
}

bool Preferences::SaveChanges() {
    return Write(true);
}

bool Preferences::Write(bool onlyChanges) {
    mFailure.clear();
    std::string path;
    if (!FilePath(mDomain, path))
        return Fail("preferences \"" + mDomain + "\": not a valid domain, or no home folder");
    // Serialising comes before any change on the disk, so values that nest too deeply leave the
    // existing file as it was.
    std::string text;
    if (!internal::WritePreferences(mValues, text))
        return Fail(path + ": values nest deeper than " + std::to_string(kMaxDepth) + " levels");
    // Nothing to write when the file already says the same; a refused file is still moved aside.
    if (onlyChanges && !mRefusedFile && FileHolds(path, text))
        return true;
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!MakeFolders(folder))
        return Fail(ErrnoText(folder, errno));
    if (mRefusedFile && !MoveRefusedFileAside(path))
        return false;

    // The temporary file sits in the same folder because rename cannot cross file systems.
    // mkostemp replaces the X's in place, so the string then holds the real name that rename and
    // unlink need.
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return Fail(ErrnoText(temporary, errno));
    // The data must be on the disk before the rename makes it the file, or a crash could leave an
    // empty file in place of the old one.
    errno = 0;
    int error = 0;
    // A write that returns 0 sets no errno, so the cleared value stands and EIO is reported
    // instead.
    if (!WriteAll(descriptor, text) || fsync(descriptor) != 0)
        error = errno != 0 ? errno : EIO;
    // The descriptor is closed even after an error, but a failing close does not hide the earlier
    // cause.
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return Fail(ErrnoText(path, error));
    }
    // Make the rename itself durable; the new file is in place whatever happens here.
    const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        fsync(folderDescriptor);
        close(folderDescriptor);
    }
    return true;
}

// The pointer refers to the stored value itself, so it must not be used after Remove of that key
// or another Load.
const PreferenceValue* Preferences::Find(std::string_view key) const {
    const auto found = mValues.find(key);
    return found == mValues.end() ? nullptr : &found->second;
}

// An existing value under the key is replaced, whatever its kind was.
void Preferences::Set(const std::string& key, PreferenceValue value) {
    mValues.insert_or_assign(key, std::move(value));
}

bool Preferences::Remove(std::string_view key) {
    const auto found = mValues.find(key);
    if (found == mValues.end())
        return false;
    mValues.erase(found);
    return true;
}

} // namespace vx::host
