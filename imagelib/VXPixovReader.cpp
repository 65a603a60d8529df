/*
 * Decodes images through the codec library from a file, or from a serial record dressed up as one.
 * A read runs SetInput, BeginRead, GetFrameInfo and GetFramePixels, then FreeGInfo and EndRead.
 * The library works on whichever codec was selected last, so the methods that use an open instance
 * take PixovLibraryLock and select mCodec again before their call. The path lookup and the lock
 * also serve the factory when it saves to a path.
 */
#include "imagelib/VXPixov.h"
#include "imagelib/internal/PixovInternal.h"

#include "framework/VXCOM.h"
#include "text/KJString.h"

namespace nPixov {

// Returns 0 for a path without a known extension. It takes no lock itself, so callers must hold
// PixovLibraryLock.
int32_t FindCodecForPath(const char* path) {
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    cKJString extension;
    if (!cKJFile::GetPathExtension(cKJString(path), extension)) {
        PIXOV_set(0);
        return 0;
    }
    return PIXOV_find(extension.ToChar());
}

bool IsOpenFor(cIVXFile* file, int32_t access) {
    int32_t mode = 0;
    int32_t creation = 0;
    int32_t share = 0;
    return file != nullptr && file->IsOpen() && file->GetOpenModes(mode, creation, share) &&
           (mode & access) == access;
}

cIVXDBSerialRecordAsIVXFile* MakeRecordAdapter(cIVXPersistDBSerialRecord* record) {
    cIVXDBSerialRecordAsIVXFile* adapter = nullptr;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(cVXDBSerialRecordAsIVXFile::kCLSID, cIVXDBSerialRecordAsIVXFile::kIID,
                             reinterpret_cast<void**>(&adapter))) {
        // Without a registry entry the adapter of the resource library is made directly.
        adapter = new cVXDBSerialRecordAsIVXFile();
        adapter->AddRef();
    }
    adapter->SetDBSerialRecord(record);
    return adapter;
}

} // namespace nPixov

cKJCriticalSection& PixovLibraryLock() {
    // Made on first use and never destroyed, so codec calls during exit still find it.
    static cKJCriticalSection* const lock = new cKJCriticalSection();
    return *lock;
}

cVXPixovReader::~cVXPixovReader() {
    // Reading ends first because the codec may still use the input; the file is closed after that,
    // even though it came from outside.
    EndRead();
    if (mFileInput != nullptr && mFileInput->IsOpen()) {
        mFileInput->Close();
    }
}

bool cVXPixovReader::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPixovReader::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPixovReader*>(this);
    AddRef();
    return true;
}

uint32_t cVXPixovReader::AddRef() {
    return ++mRefCount;
}

uint32_t cVXPixovReader::Release() {
    if (mRefCount < 2) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXPixovReader::SetInput(cIVXFile* file) {
    EndRead();
    if (file != nullptr && !nPixov::IsOpenFor(file, cIVXFile::kAccessRead)) {
        file = nullptr;
    }
    // A refused file also clears the previous one, so Input then falls back to a record if one was
    // set.
    mFileInput = file;
    return file != nullptr;
}

bool cVXPixovReader::SetInput(cIVXPersistDBSerialRecord* record) {
    mRecordInput = nullptr;
    cIVXDBSerialRecordAsIVXFile* adapter = nPixov::MakeRecordAdapter(record);
    if (adapter == nullptr) {
        return false;
    }
    mRecordInput = adapter;
    // mRecordInput keeps its own reference, so the one that came with the adapter is given back.
    adapter->Release();
    return true;
}

cIVXFile* cVXPixovReader::Input() {
    if (mFileInput != nullptr) {
        return mFileInput;
    }
    return mRecordInput != nullptr ? mRecordInput->AsIVXFile() : nullptr;
}

bool cVXPixovReader::DoBeginRead(int32_t& frames) {
    cKJLock lock(PixovLibraryLock());
    PIXOV_set(mCodec);
    // A failed open isn't reported through the return value: the caller must look at frames, and
    // the reader counts as reading until EndRead.
    frames = PIXOV_open(&mInstance, Input(), nullptr, 1);
    mReading = true;
    return true;
}

bool cVXPixovReader::BeginRead(int32_t codec, int32_t& frames) {
    cIVXFile* input = Input();
    if (mReading || input == nullptr) {
        return false;
    }
    int32_t chosen = 0;
    if (codec != kCodecByContent && codec != kCodecByExtension && codec != kCodecByExtensionThenContent) {
        chosen = codec;
    }
    if (codec == kCodecByExtension || codec == kCodecByExtensionThenContent) {
        cKJLock lock(PixovLibraryLock());
        chosen = nPixov::FindCodecForPath(input->GetPathCStr());
    }
    if (codec == kCodecByContent || (codec == kCodecByExtensionThenContent && chosen == 0)) {
        int32_t bestScore = 0;
        // Each codec scores the content and the highest score wins; on a tie the lower number
        // stays, so top scores of 40 for codecs 2 and 3 choose 2. The lock covers each select and
        // test as a pair but is let go between codecs.
        for (int32_t i = 1; i <= 49; ++i) {
            cKJLock lock(PixovLibraryLock());
            PIXOV_set(i);
            const int32_t score = PIXOV_is(input);
            if (score > bestScore) {
                bestScore = score;
                chosen = i;
            }
        }
    }
    if (chosen == 0 && codec >= kCodecByContent && codec <= kCodecByExtensionThenContent) {
        return false;
    }
    mCodec = chosen;
    return DoBeginRead(frames);
}

bool cVXPixovReader::BeginRead(const char* extension, int32_t& frames) {
    if (mReading || Input() == nullptr) {
        return false;
    }
    // DoBeginRead takes this lock again while it is held here, so it must stay re-entrant for one
    // thread.
    cKJLock lock(PixovLibraryLock());
    const int32_t found = PIXOV_find(extension);
    if (found == 0) {
        return false;
    }
    mCodec = found;
    return DoBeginRead(frames);
}

GINFO* cVXPixovReader::GetFrameInfo(int32_t frame) {
    cKJLock lock(PixovLibraryLock());
    PIXOV_set(mCodec);
    return PIXOV_info(mInstance, frame);
}

bool cVXPixovReader::GetFramePixels(GINFO* info, uint8_t* pixels, int32_t pitch) {
    if (!mReading) {
        return false;
    }
    cKJLock lock(PixovLibraryLock());
    PIXOV_set(mCodec);
    return PIXOV_read(mInstance, info, pixels, pitch) != 0;
}

void cVXPixovReader::FreeGInfo(GINFO* info) {
    gfree(info);
}

// A call with no read open returns false and changes nothing, so SetInput and the destructor need
// not check first. If the open gave no instance, the state is still reset, which lets a new
// BeginRead start.
bool cVXPixovReader::EndRead() {
    if (!mReading) {
        return false;
    }
    bool result = false;
    if (mInstance != nullptr) {
        cKJLock lock(PixovLibraryLock());
        PIXOV_set(mCodec);
        result = PIXOV_close(mInstance) != 0;
    }
    mInstance = nullptr;
    mReading = false;
    mCodec = 0;
    return result;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXPixovReader, cIVXPixovReader, cVXPixovReader::kCLSID)
