/*
 * Routes an XML writer's output into the temporary file of mSave, then commits or abandons that
 * save. Begin connects the writer, Commit or Abandon disconnects it, and a non-null mFile marks
 * the time between.
 */
#include "files/VXXmlFileSave.h"

#include "files/KJFile.h"
#include "files/VXXmlFileWriter.h"

// The writer's file, which remembers whether any write failed: the file is unbuffered, so a failed write
// leaves nothing behind for the final flush to fail on.
class cVXXmlFileSave::cRecordingFile : public cKJFile {
public:
    explicit cRecordingFile(const cIVXString& path) : cKJFile(path) {}

    bool Write(const void* buffer, uint32_t size) override {
        const bool written = cKJFile::Write(buffer, size);
        mFailed = mFailed || !written;
        return written;
    }

    bool WriteWithCount(const void* buffer, uint32_t& count) override {
        const uint32_t asked = count;
        const bool written = cKJFile::WriteWithCount(buffer, count);
        // A short write counts as failed even when the call returns true: 100 bytes asked and 60
        // reported sets mFailed.
        mFailed = mFailed || !written || count != asked;
        return written;
    }

    bool HasFailed() const { return mFailed; }

private:
    bool mFailed = false;
};

cVXXmlFileSave::cVXXmlFileSave(const cIVXString& targetPath) : mSave(targetPath) {}

cVXXmlFileSave::~cVXXmlFileSave() {
    // Drops a save that was never committed; after Commit, mFile is null and this does nothing.
    Abandon();
}

bool cVXXmlFileSave::Begin(cIVXXmlFileWriter* writer, bool indent) {
    if (writer == nullptr || mFile != nullptr || !mSave.Begin()) {
        return false;
    }
    cKJAutoRefCount<cRecordingFile> file(new cRecordingFile(mSave.TemporaryPath()));
    if (!file->Open(cIVXFile::kAccessWrite, cIVXFile::kOpenExisting, cIVXFile::kShareNone)) {
        mSave.Abandon();
        return false;
    }
    // Set only once the file is open, so a failed Begin leaves the object ready for another try.
    mFile = file;
    mWriter = writer;
    mWriter->SetOutputFile(mFile, indent);
    return true;
}

bool cVXXmlFileSave::Commit() {
    if (mFile == nullptr) {
        return false;
    }
    mWriter->SetOutputFile(nullptr, true);
    const bool written = mFile->Flush() && !mFile->HasFailed();
    // Closed even when the flush or an earlier write failed, and before mSave.Commit runs.
    const bool closed = mFile->Close();
    if (!written || !closed) {
        mSave.NoteFailedWrite();
    }
    mFile = nullptr;
    mWriter = nullptr;
    return mSave.Commit();
}

void cVXXmlFileSave::Abandon() {
    if (mFile == nullptr) {
        return;
    }
    if (mWriter != nullptr) {
        mWriter->SetOutputFile(nullptr, true);
    }
    mFile->Close();
    mFile = nullptr;
    mWriter = nullptr;
    mSave.Abandon();
}
