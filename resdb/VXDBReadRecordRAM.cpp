#include "resdb/VXDBReadRecordRAM.h"

#include <cstring>

#include "resdb/VXDBPFSharedMemoryBlock.h"

cVXDBReadRecordRAM::cVXDBReadRecordRAM(cVXDBPFSharedMemoryBlock* block, uint32_t size,
                                       const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                                       bool littleEndian)
    : cVXDBRecordPackedFile(kKindRAM, key, segment, littleEndian), mBlock(block), mSize(size) {
    SetAccessFlags(cIVXPersistDBSegment::kAccessRead);
    if (mBlock != nullptr)
        mBlock->AddRef();
}

cVXDBReadRecordRAM::~cVXDBReadRecordRAM() {
    ReleaseBlock();
}

bool cVXDBReadRecordRAM::GetFieldVoid(void* buffer, uint32_t size) {
    if (IsEnded())
        return false;
    // A short record is an error, as it is for a file-backed one: readers that check the stream's error
    // flag stop here instead of taking zeros for the rest of what they expected.
    if (mBlock == nullptr || static_cast<uint64_t>(mPosition) + size > mSize) {
        SetError();
        return false;
    }
    if (size > 0)
        std::memcpy(buffer, mBlock->GetData() + mPosition, size);
    mPosition += size;
    return true;
}

bool cVXDBReadRecordRAM::SetFieldVoid(const void* buffer, uint32_t size) {
    // The write has to end before the last byte: the record keeps the size it was read with.
    if (IsEnded() || mBlock == nullptr || static_cast<uint64_t>(mPosition) + size >= mSize)
        return false;
    if (size > 0)
        std::memcpy(mBlock->GetData() + mPosition, buffer, size);
    mPosition += size;
    return true;
}

uint32_t cVXDBReadRecordRAM::GetSize() {
    return mSize;
}

bool cVXDBReadRecordRAM::SetSize(uint32_t) {
    return false;
}

uint32_t cVXDBReadRecordRAM::GetPosition() {
    return mPosition;
}

bool cVXDBReadRecordRAM::SeekAbsolute(uint32_t position) {
    if (IsEnded() || position >= mSize)
        return false;
    mPosition = position;
    return true;
}

bool cVXDBReadRecordRAM::SeekRelative(int32_t distance) {
    const int64_t target = static_cast<int64_t>(mPosition) + distance;
    if (IsEnded() || target < 0 || target >= mSize)
        return false;
    mPosition = static_cast<uint32_t>(target);
    return true;
}

void cVXDBReadRecordRAM::DoPostClose() {
    cVXDBRecordPackedFile::DoPostClose();
    ReleaseBlock();
    mPosition = 0;
}

void cVXDBReadRecordRAM::ReleaseBlock() {
    if (mBlock != nullptr) {
        cVXDBPFSharedMemoryBlock* block = mBlock;
        mBlock = nullptr;
        block->Release();
    }
}
