// The write record's spill file and its copies to and from the package.

#include "resdb/VXDBWriteRecordPackedFile.h"

#include <algorithm>
#include <new>

#include "text/KJString.h"

bool cVXDBWriteRecordPackedFile::LoadFromParent(uint32_t packageOffset, uint32_t size) {
    // Checking the whole range once means that no piece offset computed later can wrap.
    if (IsEnded() || static_cast<uint64_t>(packageOffset) + size > UINT32_MAX)
        return false;
    DiscardSpillFile();
    mLength = 0;
    mPosition = 0;
    // A record of exactly kSpillSize bytes is loaded into memory, though a write ending there
    // spills.
    if (size > kSpillSize) {
        // Set before the attempt, so that after a failure later writes do not try again. The load
        // then falls through to memory and reads everything from the start.
        mSpilled = true;
        if (LoadIntoSpillFile(packageOffset, size))
            return true;
    }
    if (!Resize(size))
        return false;
    // A record that could not be read whole must not be handed out: stored again at close, its zero
    // bytes would replace the real ones.
    if (size > 0 && !ReadFromParent(mBuffer, packageOffset, size)) {
        mLength = 0;
        return false;
    }
    return true;
}

bool cVXDBWriteRecordPackedFile::WriteRecordToParent(uint32_t packageOffset, uint32_t length) {
    if (IsEnded() || static_cast<uint64_t>(packageOffset) + length > UINT32_MAX)
        return false;
    // In memory, a `length` beyond the contents is cut to what there is.
    if (mSpillFile == nullptr)
        return WriteToParent(mBuffer, packageOffset, std::min(mLength, length));

    // Storing moves the file's position, which is also the record's position, so it is saved here
    // and put back after the copy, even a failed one.
    const int32_t position = mSpillFile->Position();
    bool ok = mSpillFile->SeekToPosition(0) == 0;
    uint8_t piece[kCopyPieceSize];
    for (uint32_t done = 0; ok && done < length;) {
        // A length of 40000 is copied as 16384, 16384 and 7232 bytes.
        const uint32_t count = std::min(length - done, kCopyPieceSize);
        ok = mSpillFile->Read(piece, count) && WriteToParent(piece, packageOffset + done, count);
        done += count;
    }
    if (mSpillFile->SeekToPosition(position) != position)
        ok = false;
    return ok;
}

const cIVXString& cVXDBWriteRecordPackedFile::GetSpillPath() const {
    static const cKJString sNoPath;
    // The path belongs to the spill file, so the reference should not be kept beyond it.
    return mSpillFile != nullptr ? mSpillFile->GetPath() : sNoPath;
}

bool cVXDBWriteRecordPackedFile::CreateSpillFile() {
    cKJString name;
    name.Sprintf("Record_%08x_", GetKey().type);
    if (!cKJFile::MakeTempPathName(name))
        return false;
    // Running out of memory gives null instead of an exception, so the caller can carry on in
    // memory.
    std::unique_ptr<cKJFile> file(new (std::nothrow) cKJFile(name));
    if (file == nullptr) {
        cKJFile::Remove(name);
        return false;
    }
    if (!file->Open(cIVXFile::kAccessReadWrite, cIVXFile::kOpenAlways, cIVXFile::kShareRead)) {
        file->Remove();
        return false;
    }
    // Handed over only once it is open, so a non-null mSpillFile means a file ready for use; the
    // failure paths above remove the temporary file.
    mSpillFile = std::move(file);
    return true;
}

void cVXDBWriteRecordPackedFile::DiscardSpillFile() {
    if (mSpillFile == nullptr)
        return;
    // Closed before it is removed, because some platforms refuse to delete an open file.
    mSpillFile->Close();
    mSpillFile->Remove();
    mSpillFile.reset();
}

bool cVXDBWriteRecordPackedFile::SpillAndWrite(const void* data, uint32_t size) {
    mSpilled = true;
    const uint64_t end = static_cast<uint64_t>(mPosition) + size;
    // File positions are signed 32-bit values, so a write ending beyond that range stays in
    // memory.
    if (end > INT32_MAX || !CreateSpillFile())
        return false;
    const int32_t position = static_cast<int32_t>(mPosition);
    bool ok = mSpillFile->SeekToPosition(0) == 0 && mSpillFile->SetLength(0);
    ok = ok && (mLength == 0 || mSpillFile->Write(mBuffer, mLength));
    // The new bytes go where the record's position is, which need not be the end of the contents.
    ok = ok && mSpillFile->SeekToPosition(position) == position && mSpillFile->Write(data, size);
    if (!ok) {
        // The buffer, length and position have not been touched yet, so SetFieldVoid can repeat
        // the write in memory.
        DiscardSpillFile();
        return false;
    }
    // Freed only after the old contents and the new bytes are both in the file, which keeps the
    // position from now on.
    FreeBuffer();
    mPosition = 0;
    return true;
}

bool cVXDBWriteRecordPackedFile::LoadIntoSpillFile(uint32_t packageOffset, uint32_t size) {
    if (size > INT32_MAX || !CreateSpillFile())
        return false;
    uint8_t piece[kCopyPieceSize];
    bool ok = true;
    for (uint32_t done = 0; ok && done < size;) {
        const uint32_t count = std::min(size - done, kCopyPieceSize);
        ok = ReadFromParent(piece, packageOffset + done, count) && mSpillFile->Write(piece, count);
        done += count;
    }
    // The copy leaves the file at its end; rewinding makes a loaded record start at position 0, as
    // one loaded into memory does.
    if (!ok || mSpillFile->SeekToPosition(0) != 0) {
        DiscardSpillFile();
        return false;
    }
    return true;
}
