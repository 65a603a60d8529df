/*
 * Writes picture frames through the PIXOV library to a file or a database record. An output is set
 * first, BeginWrite opens the codec instance, PutFramePixels adds frames and EndWrite closes it;
 * mWriting guards that order. PIXOV_set takes no instance, so the codec is selected again under
 * the library lock before each open, write and close.
 */
#include "imagelib/VXPixov.h"
#include "imagelib/internal/PixovInternal.h"

cVXPixovWriter::~cVXPixovWriter() {
    EndWrite();
    if (mFileOutput != nullptr && mFileOutput->IsOpen()) {
        mFileOutput->Close();
    }
}

bool cVXPixovWriter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPixovWriter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPixovWriter*>(this);
    AddRef();
    return true;
}

uint32_t cVXPixovWriter::AddRef() {
    return ++mRefCount;
}

uint32_t cVXPixovWriter::Release() {
    // Counts of 0 and 1 both delete, so an object that was never given a reference can be released
    // too.
    if (mRefCount < 2) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// An open write is ended before the output changes. A file that is not open for writing is treated
// like null: it clears the file output and gives false.
bool cVXPixovWriter::SetOutput(cIVXFile* file) {
    EndWrite();
    if (file != nullptr && !nPixov::IsOpenFor(file, cIVXFile::kAccessWrite)) {
        file = nullptr;
    }
    mFileOutput = file;
    return file != nullptr;
}

bool cVXPixovWriter::SetOutput(cIVXPersistDBSerialRecord* record) {
    mRecordOutput = nullptr;
    cIVXDBSerialRecordAsIVXFile* adapter = nPixov::MakeRecordAdapter(record);
    if (adapter == nullptr) {
        return false;
    }
    mRecordOutput = adapter;
    adapter->Release();
    return true;
}

// A file output takes precedence over a record output.
cIVXFile* cVXPixovWriter::Output() {
    if (mFileOutput != nullptr) {
        return mFileOutput;
    }
    return mRecordOutput != nullptr ? mRecordOutput->AsIVXFile() : nullptr;
}

bool cVXPixovWriter::DoBeginWrite(int32_t frames) {
    cKJLock lock(PixovLibraryLock());
    PIXOV_set(mCodec);
    mWriting = PIXOV_wopen(&mInstance, Output(), nullptr, frames) != 0;
    return mWriting;
}

bool cVXPixovWriter::BeginWrite(int32_t codec, int32_t frames) {
    cIVXFile* output = Output();
    if (mWriting || output == nullptr) {
        return false;
    }
    if (codec == kCodecByContent) {
        return false;
    }
    int32_t chosen = codec;
    if (codec == kCodecByExtension || codec == kCodecByExtensionThenContent) {
        cKJLock lock(PixovLibraryLock());
        chosen = nPixov::FindCodecForPath(output->GetPathCStr());
        if (chosen == 0) {
            return false;
        }
    }
    mCodec = chosen;
    return DoBeginWrite(frames);
}

bool cVXPixovWriter::BeginWrite(const char* extension, int32_t frames) {
    if (mWriting || Output() == nullptr) {
        return false;
    }
    // DoBeginWrite takes the same lock again while it is held here, so the lock must allow nesting
    // within one thread.
    cKJLock lock(PixovLibraryLock());
    mCodec = PIXOV_find(extension);
    if (mCodec == 0) {
        return false;
    }
    return DoBeginWrite(frames);
}

bool cVXPixovWriter::PutFramePixels(GINFO* info, const uint8_t* pixels, int32_t pitch) {
    if (!mWriting) {
        return false;
    }
    cKJLock lock(PixovLibraryLock());
    if (mCodec == 2 && info != nullptr) {
        // The JPEG codec takes the record's quality only when asked to.
        info->compression = 1;
    }
    PIXOV_set(mCodec);
    return PIXOV_write(mInstance, info, pixels, pitch) != 0;
}

bool cVXPixovWriter::EndWrite() {
    if (!mWriting) {
        return false;
    }
    bool result = false;
    if (mInstance != nullptr) {
        cKJLock lock(PixovLibraryLock());
        PIXOV_set(mCodec);
        result = PIXOV_wclose(mInstance) != 0;
    }
    // The state is reset even when closing fails, so a second call finds nothing open and returns
    // false.
    mInstance = nullptr;
    mWriting = false;
    mCodec = 0;
    return result;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXPixovWriter, cIVXPixovWriter, cVXPixovWriter::kCLSID)
