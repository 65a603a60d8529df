/*
 * Tells whether a file is a package or contains one further in, and answers with the offset: 0
 * when the file begins with the DBPF signature, a later position when the search finds one, and -1
 * otherwise. A quick look through a plain Win32 handle settles the first case. Only when that
 * fails and the caller asked for a search is a temporary segment set up to scan the file, and its
 * find is checked against the signature again.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <cstring>

#include "framework/KJAutoRefCount.h"
#include "shell/Win32File.h"
#include "shell/Win32Kernel.h"
#include "shell/Win32Process.h"

namespace {

constexpr int32_t kNoPackage = -1;
constexpr uint32_t kSearchBufferSize = 4096;
// Offsets are signed 32-bit values: a longer file could hold a package no offset can name.
constexpr uint64_t kLongestSearchableFile = 0x7FFFFFFF;

// The file handle of the first look, closed on every way out.
class cOpenedFile {
public:
    explicit cOpenedFile(const char* path)
        : mHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~cOpenedFile() {
        if (IsOpen())
            CloseHandle(mHandle);
    }
    // A copy would close the same handle a second time.
    cOpenedFile(const cOpenedFile&) = delete;
    cOpenedFile& operator=(const cOpenedFile&) = delete;

    bool IsOpen() const { return mHandle != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return mHandle; }

private:
    HANDLE mHandle;
};

} // namespace

int32_t cVXDBSegmentPackedFile::IsDatabaseFile(const cIVXString& path, bool search) {
    const cOpenedFile file(path.ToChar());
    if (!file.IsOpen()) {
        return kNoPackage;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file.Handle(), &high);
    // 0xFFFFFFFF can also be the true low half of a large size, so the last error decides whether
    // the call failed.
    if (low == INVALID_FILE_SIZE && ::GetLastError() != ERROR_SUCCESS) {
        return kNoPackage;
    }
    const uint64_t length = (uint64_t{high} << 32) | low;
    uint8_t signature[4] = {};
    DWORD read = 0;
    if (ReadFile(file.Handle(), signature, sizeof(signature), &read, nullptr) && read == sizeof(signature) &&
        std::memcmp(signature, "DBPF", sizeof(signature)) == 0) {
        return 0;
    }
    // The length limit comes after the signature test, so an oversized file that starts with a
    // package still gives 0.
    if (!search || length > kLongestSearchableFile) {
        return kNoPackage;
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile);
    segment->Init();
    segment->SetPath(path);
    segment->SetFileBuffering(kSearchBufferSize, kSearchBufferSize);
    int32_t offset = kNoPackage;
    if (segment->mFile.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        // The search reports the last marker even when no package follows it; only a package counts here.
        uint32_t position = 0;
        uint8_t magic[4] = {};
        if (segment->FindHeaderRecord(position) &&
            segment->mFile.SeekToPosition(static_cast<int32_t>(position)) == static_cast<int32_t>(position) &&
            segment->mFile.Read(magic, sizeof(magic)) && std::memcmp(magic, "DBPF", sizeof(magic)) == 0) {
            offset = static_cast<int32_t>(position);
        }
        segment->mFile.Close();
    }
    segment->Shutdown();
    return offset;
}
