#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "family/common/QVTemporaryFiles.h"
#include "text/KJString.h"

// The archive code's direct use of the host's files: whole-file creation in a folder through an
// exclusive temporary file, renamed into place in one step, and chunked copies between descriptors.
namespace nQVHostFiles {

// A program path as a host path (case resolved as the path layer does); false, with an error logged, when
// it cannot be converted (a path longer than the host layer takes).
bool HostPath(const cIVXString& programPath, std::string& hostPath);

// Whether a name from outside data can name one file in a folder: not empty, at most 255 bytes, not "."
// or "..", and free of '/', '\', ':' (a drive), NUL and the other control characters (DEL included).
bool IsBareComponent(const cIVXString& name);
// Why IsBareComponent refuses a name, as a phrase for a message ("holds a control character"); null when
// it accepts it.
const char* BareComponentProblem(const cIVXString& name);
// Why the archive writer cannot store a name so that the reader extracts it under the very same name;
// null when it can. Beyond BareComponentProblem, the name must be valid UTF-8 without U+FFFE and U+FFFF,
// which the manifest's XML writer would replace.
const char* ArchiveNameProblem(const cIVXString& name);

// A new file in a folder, written through a temporary file of its own (NewTemporaryName, locked while it is
// written): created with O_CREAT | O_EXCL | O_NOFOLLOW beside the final name, put on disk, then renamed to
// the final name. A file that is not committed leaves nothing behind; one that a killed process left is
// removed by RemoveStaleTemporaries. One thread per object.
class cNewFile {
public:
    enum class eCommit { kDone, kExists, kFailed };

    cNewFile() = default;
    cNewFile(const cNewFile&) = delete;
    cNewFile& operator=(const cNewFile&) = delete;
    ~cNewFile();

    // `folder` is a host folder, `name` a bare component. False when the folder cannot be opened or no
    // temporary file can be made.
    bool Begin(const std::string& folder, const std::string& name);
    int Descriptor() const { return mDescriptor; }
    const std::string& Folder() const { return mFolder; }
    // The temporary file's host path, while it exists.
    std::string TemporaryPath() const { return mFolder + "/" + mTemporaryName; }
    bool Write(const void* data, size_t size);
    // Asks the kernel to start writing what was written so far, so that the flush of Commit finds most of
    // it on disk already (and flushes of several files overlap).
    void StartWriteback();
    // Closes the file's descriptors once its data is written, so that any number of files can wait for
    // their names together: from then on the file is known by its path (no longer locked, and no longer
    // written to) and Commit opens it again. False, with the file abandoned, when the close fails.
    bool Park();
    // Puts the data on disk and gives the file its final name: with `replace` over an existing file, else
    // only when no entry of that name exists (kExists otherwise, the existing entry untouched). The folder
    // is synced too unless the caller does that once for several files (SyncFolder). Under cDeferredSyncs
    // neither the data nor the folder is synced here.
    eCommit Commit(bool replace, bool syncFolder = true);
    void Abandon();

private:
    std::string mFolder;
    std::string mName;
    std::string mTemporaryName;
    int mFolderDescriptor = -1;
    int mDescriptor = -1;
    bool mParked = false;
};

// Writes all bytes; false when a write fails.
bool WriteAll(int descriptor, const void* data, size_t size);
// Asks the kernel to start writing the file's data out (see cNewFile::StartWriteback).
void StartWriteback(int descriptor);

// Copies exactly `length` bytes from `source` at `offset` to the end of `target`, in chunks, reusing
// `buffer` when the kernel cannot copy between the two. False when the source ends early or a write fails.
bool CopyRange(int source, uint64_t offset, int target, uint64_t length, std::vector<uint8_t>& buffer);

} // namespace nQVHostFiles
