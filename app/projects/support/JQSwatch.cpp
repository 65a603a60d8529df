/*
 * Moves one picture between a buffer resource and a BMP file named after a base path. On the way
 * out the resource's buffer is locked, its pixels are copied to plain byte rows, and an image
 * writer puts them into a pending file that takes the final name only at Commit. On the way in the
 * file is decoded into a buffer, set on a fresh resource and written by the type's factory into a
 * segment record. Both directions need the running persistence system and keep nothing between
 * calls.
 */
#include "app/projects/support/JQSwatch.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQSupportObjects.h"
#include "draw/VXBuffer.h"
#include "family/common/QVPersistSystem.h"
#include "imagelib/VXPixov.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"

namespace nPendra {

namespace {

constexpr int32_t kBMPCodec = 5;
constexpr uint32_t kSwatchLock = cIVXBuffer::kLockBltSource;
constexpr int32_t kColorTypeXRGB = 8;
constexpr uint32_t kColorTypeARGB = 9;

// The locked buffer's pixels as rows of bytes alpha, red, green, blue, read through the buffer's own
// native values (rows `GetColorSurfaceStride` apart), whatever its colour type.
std::vector<uint8_t> CodecRows(cIVXBuffer* buffer) {
    // The caller has to hold the buffer's lock, because the surface pointer and GetPixel are both
    // used here. The result is a copy, with no padding between rows.
    const uint32_t width = buffer->Width();
    const uint32_t height = buffer->Height();
    std::vector<uint8_t> rows(size_t{width} * height * 4);
    const cVXBufferColorType type = buffer->GetColorType();
    const auto* bits = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits());
    const int32_t stride = buffer->GetColorSurfaceStride();
    // The fast path needs a 32-bit 8888 layout and a surface pointer. Anything else goes through
    // the buffer's own conversion, one pixel at a time.
    const bool words = (type.colorType == cVXBufferColorType::kColorTypeARGB8888 ||
                        type.colorType == cVXBufferColorType::kColorTypeXRGB8888) &&
                       type.bitsPerPixel == 32 && bits != nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // With a width of 10, the pixel x = 3, y = 2 starts at (2 * 10 + 3) * 4 = byte 92.
            uint8_t* out = rows.data() + (size_t{y} * width + x) * 4;
            if (words) {
                // 0xAARRGGBB in host order.
                uint32_t word = 0;
                // The stride is signed and widened before the multiplication, so a negative one
                // steps backwards and a large one does not overflow. memcpy avoids an unaligned
                // read.
                std::memcpy(&word, bits + int64_t{stride} * y + size_t{x} * 4, 4);
                // An ARGB word 0x80FF4020 becomes the bytes 80, FF, 40, 20. For XRGB the top byte
                // carries no alpha, so FF is put there instead.
                out[0] =
                    type.colorType == cVXBufferColorType::kColorTypeARGB8888 ? uint8_t(word >> 24) : 0xFF;
                out[1] = uint8_t(word >> 16);
                out[2] = uint8_t(word >> 8);
                out[3] = uint8_t(word);
            } else {
                // Preset to opaque, which stays if the conversion leaves alpha unwritten.
                uint8_t alpha = 0xFF;
                buffer->ConvertNativeValueToRGBA(buffer->GetPixel(int32_t(x), int32_t(y)), out[1], out[2],
                                                 out[3], alpha);
                out[0] = alpha;
            }
        }
    }
    return rows;
}

} // namespace

bool ExportSwatch(cVXPersistResourceKey key, const char* base) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || base == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> resource;
    if (!persist->GetResource(key, cIVXPersistBufferResource::kIID, resource.AsPPVoidParam(), 0, nullptr) ||
        resource == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXBuffer> buffer;
    *buffer.AsPPTypeParam() = resource->GetBuffer(); // GetBuffer adds the reference the holder keeps
    if (buffer == nullptr || !buffer->IsReady()) {
        return false;
    }
    // Declared before the writer, so on an early return the writer goes first and the pending file
    // is discarded after it.
    nSupport::cPendingFile file(std::string(base) + ".bmp");
    if (!file.Open()) {
        return false;
    }
    cKJAutoRefCount<cIVXPixovWriter> writer =
        nSupport::Create<cIVXPixovWriter, cVXPixovWriter>(cVXPixovWriter::kCLSID);
    // The lock is tried last and only with a writer, so this return has nothing to unlock.
    if (writer == nullptr || !buffer->Lock(kSwatchLock)) {
        return false;
    }
    const std::vector<uint8_t> rows = CodecRows(buffer);
    const uint32_t width = buffer->Width();
    const uint32_t height = buffer->Height();
    bool ok = writer->SetOutput(file.File()) && writer->BeginWrite(kBMPCodec, 1);
    if (ok) {
        GINFO info;
        FillExportInfo(info, width, height, width * height * buffer->GetBytesPerPixel());
        ok = writer->PutFramePixels(&info, rows.data(), static_cast<int32_t>(width * 4));
    }
    // EndWrite stands to the left of && so that it runs even when an earlier step failed.
    ok = writer->EndWrite() && ok;
    buffer->Unlock(kSwatchLock);
    // The writer has to let go of the file before Commit closes and renames it.
    writer = nullptr;
    // When `ok` is false Commit is skipped, and the destructor of `file` removes the part file.
    return ok && file.Commit();
}

void ImportSwatch(cVXPersistResourceKey& key, const char* base, uint32_t, cIQVPersistDBSegment* segment,
                  uint32_t group) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    // Cleared before the first check, so each early return below already reports failure through
    // the key.
    key.type = 0;
    key.group = 0;
    key.instance = 0;
    if (persist == nullptr || base == nullptr || segment == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXPixovFactory> images =
        nSupport::Create<cIVXPixovFactory, cVXPixovFactory>(cVXPixovFactory::kCLSID);
    cKJAutoRefCount<cIVXBuffer> buffer;
    const std::string path = std::string(base) + ".bmp";
    if (images == nullptr || !images->LoadFromFile(path.c_str(), buffer.AsPPTypeParam(), kColorTypeXRGB) ||
        buffer == nullptr) {
        return;
    }
    cIVXPersistResourceManager* manager = persist->AsIVXPersistResourceManager();
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    if (manager == nullptr || !manager->FindObjectFactory(kSwatchResourceType, factory.AsPPTypeParam()) ||
        factory == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> resource;
    if (!factory->CreateInstance(kSwatchResourceType, cIVXPersistBufferResource::kIID,
                                 resource.AsPPVoidParam(), kColorTypeARGB, nullptr) ||
        resource == nullptr) {
        return;
    }
    resource->SetBuffer(buffer);
    // The key is filled in before the record is looked up, because the segment calls and SetKey
    // take it. The instance is fixed at 1, so a group holds one swatch and a second import into it
    // meets the first one's record.
    key.type = kSwatchResourceType;
    key.group = group;
    key.instance = 1;
    cIVXPersistDBSegment* target = segment->AsIVXPersistDBSegment();
    // A swatch imported before into the group is written over: package segments make new records only
    // for keys they do not hold.
    const bool existed = target != nullptr && target->TestForRecord(key);
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    // Without a target neither call is made, and `opened` is false.
    const bool opened = target != nullptr && (existed ? target->OpenRecord(key, record.AsPPTypeParam(),
                                                                           cIVXPersistDBSegment::kAccessWrite)
                                                      : target->CreateNewRecord(key, record.AsPPTypeParam()));
    if (!opened || record == nullptr) {
        key.type = 0;
        key.group = 0;
        key.instance = 0;
        return;
    }
    cKJAutoRefCount<cIVXPersistResource> asResource;
    // The steps run in this order and stop at the first failure; the resource must carry its key
    // before the factory writes it.
    bool written = resource->QueryInterface(cIVXPersistResource::kIID, asResource.AsPPVoidParam()) &&
                   asResource != nullptr && asResource->SetKey(key) && factory->Write(asResource, record);
    if (written) {
        target->CloseRecord(record);
    } else {
        // The record made for the failed write does not stay in the segment; one written over keeps its
        // earlier content.
        const cVXPersistResourceKey made = key;
        // The caller's key is cleared here, while `made` still names the record to delete.
        key.type = 0;
        key.group = 0;
        key.instance = 0;
        target->AbortRecord(record);
        if (!existed) {
            target->DeleteRecord(made);
        }
    }
    // Reached after success and failure alike, so the removal of a failed record is flushed too.
    target->Flush();
}

} // namespace nPendra
