/*
 * Gives package records their storage on the fast heap, their error flag and a way to the package
 * bytes. Derived records reach the package through ReadFromParent and WriteToParent, which ask the
 * parent segment for its file access on each call. DoPostClose drops that segment, so both answer
 * false from then on.
 */
#include "resdb/VXDBRecordPackedFile.h"

#include "framework/KJAutoRefCount.h"
#include "resdb/internal/VXDBPackedFileAccess.h"
#include "system/KJFastAlloc.h"

void* cVXDBRecordPackedFile::operator new(std::size_t size) noexcept {
    // KJFastMalloc takes 32 bits: without this test a size of 0x100000010 would be cut to 0x10 and
    // the block would be too small.
    if (size > UINT32_MAX)
        return nullptr;
    return KJFastMalloc(static_cast<uint32_t>(size));
}

void cVXDBRecordPackedFile::operator delete(void* block) noexcept {
    KJFastFree(block);
}

cVXDBRecordPackedFile::cVXDBRecordPackedFile(uint32_t kind, const cVXPersistResourceKey& key,
                                             cIVXPersistDBSegment* segment, bool littleEndian)
    : cVXPersistDBSerialRecord(key, segment, littleEndian), mKind(kind) {}

cVXDBRecordPackedFile::~cVXDBRecordPackedFile() = default;

bool cVXDBRecordPackedFile::GetError() {
    return mError;
}

void cVXDBRecordPackedFile::DoPostClose() {
    SetAccessFlags(0);
    SetParentSegment(nullptr);
}

void cVXDBRecordPackedFile::SetError() {
    mError = true;
}

bool cVXDBRecordPackedFile::ReadFromParent(void* buffer, uint32_t packageOffset, uint32_t length) {
    cKJAutoRefCount<cIVXDBPackedFileAccess> access;
    if (!GetParentSegment(cIVXDBPackedFileAccess::kIID, access.AsPPVoidParam()))
        return false;
    return access->ReadFileSpan(buffer, packageOffset, length);
}

bool cVXDBRecordPackedFile::WriteToParent(const void* buffer, uint32_t packageOffset, uint32_t length) {
    cKJAutoRefCount<cIVXDBPackedFileAccess> access;
    if (!GetParentSegment(cIVXDBPackedFileAccess::kIID, access.AsPPVoidParam()))
        return false;
    return access->WriteFileSpan(buffer, packageOffset, length);
}
