/*
 * Creates buffer resources and moves pixel buffers to and from files, program bitmaps and open
 * records. The loaders wrap their source in a record, let a temporary cVXBufferResource decode it
 * and hand out that resource's buffer with a reference, so the pixels outlive the resource. The
 * savers lend the caller's buffer to a temporary resource, which writes in the version on top of
 * the stack. The factory itself keeps just a colour type and that stack between calls.
 * cVXDBRecordBitmapRes presents a program bitmap as a bitmap file in memory, so it can take the
 * same decoding path as a loose file.
 */
#include <cstring>
#include <new>

#include "files/KJByteOrder.h"
#include "resdb/VXDBSDFRecord.h"
#include "restypes/VXBufferResource.h"
#include "restypes/internal/VXImageDecode.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Process.h"
#include "text/KJString.h"

namespace {

// Has to be a version that cVXBufferResource::SaveToSerialRecord accepts, or a factory with
// nothing pushed could not save.
constexpr uint32_t kDefaultWriteVersion = 2;
// The Win32 resource type of bitmaps.
constexpr uintptr_t kResourceTypeBitmap = 2;

} // namespace

cVXBufferResourceFactory::cVXBufferResourceFactory() : mWriteVersions{kDefaultWriteVersion} {}

bool cVXBufferResourceFactory::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXBufferResourceFactory::kIID) {
        *out = static_cast<cIVXBufferResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cVXPersistResourceFactory::QueryInterface(iid, out);
}

uint32_t cVXBufferResourceFactory::AddRef() {
    return cVXPersistResourceFactory::AddRef();
}

uint32_t cVXBufferResourceFactory::Release() {
    return cVXPersistResourceFactory::Release();
}

// The new object lives on only through the reference QueryInterface hands out; an unknown iid lets
// it go on return. As the resource asks its buffer first, an id the buffer answers gives the
// buffer alone, without the resource around it.
bool cVXBufferResourceFactory::CreateInstance(uint32_t type, uint32_t iid, void** out) {
    if (type != cVXBufferResource::kResourceType || out == nullptr) {
        return false;
    }
    cKJAutoRefCount<cVXBufferResource> resource(new (std::nothrow) cVXBufferResource());
    return resource && resource->QueryInterface(iid, out);
}

bool cVXBufferResourceFactory::SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    cKJAutoRefCount<cIVXBufferResource> target;
    if (resource == nullptr || resource->GetType() != cVXBufferResource::kResourceType ||
        !resource->QueryInterface(cIVXBufferResource::kIID, target.AsPPVoidParam())) {
        return false;
    }
    // A null record is not tested above; LoadFromSerialRecord refuses it.
    return target->LoadFromSerialRecord(record, mColorType);
}

bool cVXBufferResourceFactory::SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    cKJAutoRefCount<cIVXBufferResource> target;
    if (resource == nullptr || resource->GetType() != cVXBufferResource::kResourceType ||
        !resource->QueryInterface(cIVXBufferResource::kIID, target.AsPPVoidParam())) {
        return false;
    }
    // The version is looked up at the moment of writing, so a push or pop between two writes
    // changes the format of the second.
    return target->SaveToSerialRecord(record, GetWriteVersion());
}

// Uses the caller's colour type, not mColorType; the two flags have no effect.
bool cVXBufferResourceFactory::LoadFromFile(const char* path, cIVXBuffer** buffer, bool, cVXBufferColorType colorType,
                                            bool) {
    if (path == nullptr || buffer == nullptr) {
        return false;
    }
    cKJAutoRefCount<cVXDBSDFRecord> record(new (std::nothrow) cVXDBSDFRecord(nullptr));
    if (!record || !record->Init(cVXPersistResourceKey(), cKJString(path), cIVXPersistDBSDFRecord::kModeRead)) {
        return false;
    }
    cKJAutoRefCount<cVXBufferResource> resource(new (std::nothrow) cVXBufferResource());
    // The chain stops at the first failure, so the caller's pointer is not written unless decoding
    // succeeded. The result is kept in a variable so that the record is closed either way.
    const bool loaded = resource && resource->LoadFromSerialRecord(record, colorType) && resource->GetBuffer(buffer);
    record->CloseInternal();
    return loaded;
}

bool cVXBufferResourceFactory::SaveToFile(const char* path, cIVXBuffer* buffer) {
    if (path == nullptr || buffer == nullptr) {
        return false;
    }
    cKJAutoRefCount<cVXDBSDFRecord> record(new (std::nothrow) cVXDBSDFRecord(nullptr));
    // A new file is created; an existing one is rewritten through a temporary file and replaced only
    // when the whole image was written.
    if (!record || (!record->Init(cVXPersistResourceKey(), cKJString(path), cIVXPersistDBSDFRecord::kModeCreate) &&
                    !record->Init(cVXPersistResourceKey(), cKJString(path), cIVXPersistDBSDFRecord::kModeWrite))) {
        return false;
    }
    cKJAutoRefCount<cVXBufferResource> resource(new (std::nothrow) cVXBufferResource());
    if (!resource) {
        record->AbortInternal();
        return false;
    }
    resource->SetBuffer(buffer);
    // Failures between opening and closing go through AbortInternal, since CloseInternal is what
    // makes the new file count.
    if (!resource->SaveToSerialRecord(record, GetWriteVersion())) {
        record->AbortInternal();
        return false;
    }
    // The close can still fail, so its result is the result of the save.
    return record->CloseInternal();
}

// Shared end of both LoadFromResourceId forms, which differ in the module and in whose colour type
// applies. The record works on its own copy in memory, so there is nothing to close.
bool cVXBufferResourceFactory::LoadFromBitmapResource(void* module, uint32_t id, cIVXBuffer** buffer,
                                                      cVXBufferColorType colorType) {
    if (buffer == nullptr) {
        return false;
    }
    cKJAutoRefCount<cVXDBRecordBitmapRes> record(new (std::nothrow) cVXDBRecordBitmapRes());
    if (!record || !record->Init(module, id)) {
        return false;
    }
    cKJAutoRefCount<cVXBufferResource> resource(new (std::nothrow) cVXBufferResource());
    return resource && resource->LoadFromSerialRecord(record, colorType) && resource->GetBuffer(buffer);
}

bool cVXBufferResourceFactory::LoadFromResourceId(uint32_t id, cIVXBuffer** buffer, bool, cVXBufferColorType colorType,
                                                  bool) {
    // A null name gives the module of the program's executable.
    return LoadFromBitmapResource(GetModuleHandleA(nullptr), id, buffer, colorType);
}

bool cVXBufferResourceFactory::LoadFromResourceId(void* module, uint32_t id, cIVXBuffer** buffer) {
    return LoadFromBitmapResource(module, id, buffer, mColorType);
}

// Reads from the record's current position; opening, placing and closing the record stay with the
// caller.
bool cVXBufferResourceFactory::LoadFromSerialRecord(cIVXBuffer** buffer, cIVXPersistDBSerialRecord* record, bool) {
    if (buffer == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cVXBufferResource> resource(new (std::nothrow) cVXBufferResource());
    return resource && resource->LoadFromSerialRecord(record, mColorType) && resource->GetBuffer(buffer);
}

bool cVXBufferResourceFactory::SaveToSerialRecord(cIVXBuffer* buffer, cIVXPersistDBSerialRecord* record) {
    if (buffer == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cVXBufferResource> resource(new (std::nothrow) cVXBufferResource());
    if (!resource) {
        return false;
    }
    // The resource holds the buffer only until this call returns; the caller keeps its own
    // reference.
    resource->SetBuffer(buffer);
    return resource->SaveToSerialRecord(record, GetWriteVersion());
}

// Affects later loads through SerialRead, LoadFromSerialRecord and the module form of
// LoadFromResourceId. The two loads that take a colour type argument do not look at it.
bool cVXBufferResourceFactory::SetColorType(cVXBufferColorType colorType) {
    mColorType = colorType;
    return true;
}

// The version is not checked here; an unknown one shows up when a save fails. Pushing 0x55D4FB53
// on a new factory makes saves write 24-bit bitmaps, and one pop brings back version 2.
bool cVXBufferResourceFactory::PushWriteVersion(uint32_t version) {
    mWriteVersions.push_back(version);
    return true;
}

bool cVXBufferResourceFactory::PopWriteVersion() {
    // The bottom entry stays, so an unmatched pop cannot remove the default version.
    if (mWriteVersions.size() <= 1) {
        return false;
    }
    mWriteVersions.pop_back();
    return true;
}

uint32_t cVXBufferResourceFactory::GetWriteVersion() {
    return mWriteVersions.empty() ? kDefaultWriteVersion : mWriteVersions.back();
}

// Bitmap headers are little-endian, so the record is declared in that order.
cVXDBRecordBitmapRes::cVXDBRecordBitmapRes() : cVXPersistDBSerialRecord(nullptr, kLittleEndian) {}

cVXDBRecordBitmapRes::~cVXDBRecordBitmapRes() = default;

bool cVXDBRecordBitmapRes::Init(void* module, uint32_t id) {
    if (mImage) {
        return false;
    }
    HRSRC found = FindResourceA(static_cast<HMODULE>(module), MAKEINTRESOURCEA(id),
                                reinterpret_cast<LPCSTR>(kResourceTypeBitmap));
    if (found == nullptr) {
        return false;
    }
    // SizeofResource gives zero on failure, which the size test below catches. The locked bytes
    // belong to the module and need no release; InitFromResourceBytes copies them.
    const DWORD size = SizeofResource(static_cast<HMODULE>(module), found);
    HGLOBAL loaded = LoadResource_Win32(static_cast<HMODULE>(module), found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (size == 0 || bytes == nullptr) {
        return false;
    }
    return InitFromResourceBytes(static_cast<const uint8_t*>(bytes), size);
}

// Bitmap resources are stored without the file header that a bitmap on disk begins with, and
// LoadFromSerialRecord knows a bitmap by that header's first two bytes.
bool cVXDBRecordBitmapRes::InitFromResourceBytes(const uint8_t* bytes, uint32_t size) {
    constexpr uint32_t kHeader = nVXImageDecode::kBitmapFileHeaderSize;
    // The last test keeps size + kHeader within 32 bits, as that sum becomes both the stored file
    // size and mSize.
    if (mImage || bytes == nullptr || size == 0 || size > 0xFFFFFFFFu - kHeader) {
        return false;
    }
    mImage.reset(new (std::nothrow) uint8_t[size_t{size} + kHeader]);
    if (!mImage) {
        return false;
    }
    std::memset(mImage.get(), 0, kHeader);
    mImage[0] = 0x42;
    mImage[1] = 0x4D;
    nKJByteOrder::StoreLittleEndian<uint32_t>(size + kHeader, &mImage[2]);
    // The rows follow the palette, so the pixel-data offset counts the palette the header names.
    uint32_t paletteBytes = 0;
    // Offsets 14 and 32 count from the information header, which comes first in the resource.
    // Shorter input skips them and is left to the bitmap parser to judge.
    if (size >= nVXImageDecode::kBitmapInfoHeaderSize) {
        const uint16_t bitCount = nKJByteOrder::LoadLittleEndian<uint16_t>(bytes + 14);
        const uint32_t colorsUsed = nKJByteOrder::LoadLittleEndian<uint32_t>(bytes + 32);
        if (bitCount == 4 || bitCount == 8) {
            // Palette entries take four bytes. An 8-bit image naming 10 colours gives 40; one
            // naming 0, or more than 256, counts as a full palette of 1024 bytes.
            paletteBytes = 4 * (colorsUsed != 0 && colorsUsed <= 256 ? colorsUsed : (bitCount == 4 ? 16u : 256u));
        }
    }
    nKJByteOrder::StoreLittleEndian<uint32_t>(kHeader + nVXImageDecode::kBitmapInfoHeaderSize + paletteBytes,
                                              &mImage[10]);
    std::memcpy(mImage.get() + kHeader, bytes, size);
    mSize = size + kHeader;
    mPosition = 0;
    return true;
}

uint32_t cVXDBRecordBitmapRes::GetSize() {
    return mImage ? mSize : 0;
}

bool cVXDBRecordBitmapRes::GetSize(uint32_t& size) {
    size = GetSize();
    return true;
}

bool cVXDBRecordBitmapRes::SetSize(uint32_t) {
    return false;
}

uint32_t cVXDBRecordBitmapRes::GetPosition() {
    return mPosition;
}

bool cVXDBRecordBitmapRes::GetFieldVoid(void* buffer, uint32_t length) {
    // The sum is taken in 64 bits because a 32-bit one could wrap: position 16 with length
    // 0xFFFFFFF8 would come out as 8 and pass. A refused read leaves the position where it was.
    if (!mImage || uint64_t{mPosition} + length > mSize) {
        return false;
    }
    // A zero length succeeds without touching the pointer, so it may be null then.
    if (length != 0) {
        std::memcpy(buffer, mImage.get() + mPosition, length);
    }
    mPosition += length;
    return true;
}

bool cVXDBRecordBitmapRes::SetFieldVoid(const void*, uint32_t) {
    return false;
}

bool cVXDBRecordBitmapRes::SkipBytes(uint32_t count) {
    if (!mImage) {
        return false;
    }
    mPosition += count;
    return true;
}
