/*
 * Fills a pixel buffer from bitmap or Targa data in a record, or from a bitmap file. Each load
 * demands a buffer that is not ready yet, and reads and checks its source before it touches that
 * buffer. It then runs Init, Lock, translation and Unlock on mBuffer itself, with no second buffer
 * in between. If a step after Init fails, Shutdown takes the buffer down again, which is what lets
 * LoadFromRecord try Targa on the same buffer after a failed bitmap. mDitherScratch is handed to
 * each translation and kept between loads.
 */
#include "restypes/VXPersistBufferResource.h"

#include <cstdio>
#include <vector>

#include "resdb/VXPersistDB.h"
#include "restypes/internal/VXImageDecode.h"
#include "restypes/internal/VXRawBufferRecord.h"
#include "text/KJString.h"

namespace {

// The bytes from the record's position to its end.
bool ReadRest(cIVXPersistDBSerialRecord* record, nVXImageDecode::ByteBlock& bytes) {
    const uint32_t size = record->GetSize();
    const uint32_t position = record->GetPosition();
    // The order matters: the first test keeps the unsigned subtraction from wrapping into a huge
    // allocation.
    if (position > size || !bytes.Allocate(size - position)) {
        return false;
    }
    // A record already at its end counts as success with an empty block, which the decoders then
    // have to judge.
    return bytes.Size() == 0 || record->GetFieldVoid(bytes.Data(), static_cast<uint32_t>(bytes.Size()));
}

// The whole of a file, up to `limit` bytes; false when it cannot be read or is larger.
bool ReadFile(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    bool ok = true;
    while (true) {
        const size_t got = std::fread(chunk, 1, sizeof(chunk), file);
        // fread gives zero both at the end of the file and on an error; ferror tells them apart. A
        // short but nonzero read just goes round again.
        if (got == 0) {
            ok = std::ferror(file) == 0;
            break;
        }
        // Tested before the insert, so `bytes` does not grow past the limit; a file of exactly
        // `limit` bytes passes.
        if (bytes.size() + got > limit) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return ok;
}

} // namespace

cVXPersistBufferResource::cVXPersistBufferResource(cVXBufferColorType colorType) : mColorType(colorType) {
    *mBuffer.AsPPTypeParam() = nVXRawBufferRecord::CreatePlainBuffer();
}

cVXPersistBufferResource::~cVXPersistBufferResource() = default;

// Asks in the opposite order to cVXBufferResource: the resource's own ids win, and the buffer
// answers only what is left.
bool cVXPersistBufferResource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXPersistBufferResource::kIID) {
        *out = static_cast<cIVXPersistBufferResource*>(this);
        AddRef();
        return true;
    }
    if (cVXPersistResource::QueryInterface(iid, out)) {
        return true;
    }
    return mBuffer && mBuffer->QueryInterface(iid, out);
}

uint32_t cVXPersistBufferResource::AddRef() {
    return cVXPersistResource::AddRef();
}

uint32_t cVXPersistBufferResource::Release() {
    return cVXPersistResource::Release();
}

bool cVXPersistBufferResource::GetBuffer(uint32_t iid, void** out) {
    return mBuffer && mBuffer->QueryInterface(iid, out);
}

// Adds a reference that the caller must release; null when no buffer is held.
cIVXBuffer* cVXPersistBufferResource::GetBuffer() {
    if (mBuffer) {
        mBuffer->AddRef();
    }
    return mBuffer;
}

// A buffer that is already initialised makes the loads below refuse, as they fill only one that is
// not ready.
void cVXPersistBufferResource::SetBuffer(cIVXBuffer* buffer) {
    mBuffer = buffer;
}

bool cVXPersistBufferResource::DebugInstanceTag(cIVXString& tag) {
    return cVXPersistResource::DebugInstanceTag(tag);
}

bool cVXPersistBufferResource::DebugClassTag(cIVXString& tag) {
    tag.FromChar("cQX3Buffer : ");
    return true;
}

bool cVXPersistBufferResource::DebugTypeTag(cIVXString& tag) {
    return cVXPersistResource::DebugTypeTag(tag);
}

// Targa data has no signature at its start, so the format that can be recognised is tried first.
bool cVXPersistBufferResource::LoadFromRecord(cIVXPersistDBSerialRecord* record, bool flag) {
    if (LoadBMPFromRecord(record, flag)) {
        return true;
    }
    // The bitmap attempt may have read the record to its end, hence the seek back. The null test
    // is needed because LoadBMPFromRecord reports a null record as a plain failure.
    return record != nullptr && record->SeekAbsolute(0) && LoadTGAFromRecord(record, flag);
}

bool cVXPersistBufferResource::LoadBMPFromRecord(cIVXPersistDBSerialRecord* record, bool) {
    if (record == nullptr || !mBuffer || mBuffer->IsReady()) {
        return false;
    }
    nVXImageDecode::ByteBlock bytes;
    nVXImageDecode::BitmapImage image;
    if (!ReadRest(record, bytes) ||
        !nVXImageDecode::ParseBitmap(bytes.Data(), bytes.Size(), nVXImageDecode::eBitmapRules::kImageResource, image)) {
        return false;
    }
    if (!mBuffer->Init(image.width, image.height, mColorType)) {
        return false;
    }
    // Stays false when the lock is refused, so that case and a failed translation share the
    // Shutdown below.
    bool translated = false;
    if (mBuffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource)) {
        translated = nVXImageDecode::TranslateBitmap(image, mBuffer, mColorType.colorType,
                                                     nVXImageDecode::eTranslateSet::kImageResource, mDitherScratch);
        mBuffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource);
    }
    if (!translated) {
        mBuffer->Shutdown();
    }
    return translated;
}

bool cVXPersistBufferResource::LoadTGAFromRecord(cIVXPersistDBSerialRecord* record, bool) {
    if (record == nullptr || !mBuffer || mBuffer->IsReady() || !record->SeekAbsolute(0)) {
        return false;
    }
    nVXImageDecode::TargaHeader header;
    // The reads follow the Targa header's layout, 18 bytes in all. Each read advances the record,
    // so the order of the calls is the format.
    if (!record->GetFieldUint8(header.idLength) || !record->GetFieldUint8(header.colorMapType) ||
        !record->GetFieldUint8(header.imageType) || !record->GetFieldUint16(header.colorMapFirst) ||
        !record->GetFieldUint16(header.colorMapLength) || !record->GetFieldUint8(header.colorMapEntrySize) ||
        !record->GetFieldUint16(header.xOrigin) || !record->GetFieldUint16(header.yOrigin) ||
        !record->GetFieldUint16(header.width) || !record->GetFieldUint16(header.height) ||
        !record->GetFieldUint8(header.depth) || !record->GetFieldUint8(header.descriptor)) {
        return false;
    }
    // The bytes to skip are compared with what remains before seeking: in a 50-byte record 32 are
    // left after the header, so a skip of 33 is refused.
    if (!nVXImageDecode::IsAcceptedTarga(header) || header.SkippedBytes() > record->GetSize() - record->GetPosition() ||
        !record->SeekRelative(static_cast<int32_t>(header.SkippedBytes()))) {
        return false;
    }
    // `pixels` owns nothing, so both blocks are declared at this level to keep their memory alive
    // until TranslateTarga is done.
    nVXImageDecode::ByteBlock bytes;
    nVXImageDecode::ByteBlock storage;
    const uint8_t* pixels = nullptr;
    if (!ReadRest(record, bytes) ||
        !nVXImageDecode::DecodeTargaPixels(header, bytes.Data(), bytes.Size(), storage, pixels)) {
        return false;
    }
    if (!mBuffer->Init(header.width, header.height, mColorType)) {
        return false;
    }
    // Init has succeeded by now, so a refused lock has to undo it.
    if (!mBuffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels)) {
        mBuffer->Shutdown();
        return false;
    }
    nVXImageDecode::TranslateTarga(header, pixels, mBuffer, mColorType.colorType, mDitherScratch);
    mBuffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels);
    return true;
}

// Takes bitmaps only; there is no second attempt as Targa. The file is read and closed before
// decoding begins.
bool cVXPersistBufferResource::LoadFromFile(const char* path, bool, cVXBufferColorType colorType, bool) {
    if (path == nullptr || *path == '\0' || !mBuffer || mBuffer->IsReady()) {
        return false;
    }
    // A bitmap within the pixel limit at 32 bits, with headers and a full palette, fits in this.
    constexpr size_t kLimit = nVXImageDecode::kMaxImagePixels * 4 + (1u << 16);
    std::vector<uint8_t> bytes;
    nVXImageDecode::BitmapImage image;
    if (!ReadFile(path, kLimit, bytes) ||
        !nVXImageDecode::ParseBitmap(bytes.data(), bytes.size(), nVXImageDecode::eBitmapRules::kImageResource, image)) {
        return false;
    }
    if (!mBuffer->Init(image.width, image.height, colorType)) {
        return false;
    }
    bool translated = false;
    if (mBuffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource)) {
        translated = nVXImageDecode::TranslateBitmap(image, mBuffer, mColorType.colorType,
                                                     nVXImageDecode::eTranslateSet::kImageResource, mDitherScratch);
        mBuffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource);
    }
    // Without this, the half-loaded buffer would stay initialised and the next load would stop at
    // the IsReady test.
    if (!translated) {
        mBuffer->Shutdown();
    }
    return translated;
}
