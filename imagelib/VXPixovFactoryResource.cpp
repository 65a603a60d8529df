/*
 * Loads and saves images held in resource records, and makes and fills the image buffer resources
 * that the resource system asks for. LoadFromResource and SaveToResource open a record, take its
 * serial view, let the serial record methods do the image work, then drop the view and close the
 * record. CreateInstance makes a resource, and SerialRead and SerialWrite move pixels between its
 * buffer and a record. The buffer must exist by then, since a resource without one makes both
 * return false.
 */
#include "imagelib/VXPixov.h"

#include <new>

#include "framework/KJServiceGetters.h"
#include "imagelib/internal/VXPixovIJLLoader.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"

// The factory's resource operations: image records opened through the resource manager or a segment.

namespace {

// Image buffer resources are written as PNG at full quality.
constexpr int32_t kCodecPNG = 4;
constexpr uint32_t kSerialWriteQuality = 100;

// The open record's serial view, with one reference; null when the record has none.
cIVXPersistDBSerialRecord* SerialView(cIVXPersistDBRecord* record) {
    cIVXPersistDBSerialRecord* serial = nullptr;
    if (record == nullptr ||
        !record->QueryInterface(cIVXPersistDBSerialRecord::kIID, reinterpret_cast<void**>(&serial))) {
        return nullptr;
    }
    return serial;
}

} // namespace

cVXPixovIJLLoader::~cVXPixovIJLLoader() {
    if (hDllIntelJpeg != nullptr) {
        hDllIntelJpeg = nullptr;
    }
}

// Sets the flag on the first image load or save and changes nothing on later calls; no library is
// loaded here.
void cVXPixovIJLLoader::MarkAttempted() {
    if (hDllIntelJpeg == nullptr && !bLoadAttempted) {
        bLoadAttempted = true;
    }
}

bool cVXPixovFactory::LoadFromResource(const cVXPersistResourceKey& key, int32_t codec, cIVXBuffer* buffer,
                                       int32_t colorType) {
    cIVXPersistResourceManager* manager = KJ::RM();
    if (manager == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!manager->OpenDBRecord(key, record.AsPPTypeParam(), false) || record == nullptr) {
        return false;
    }
    bool loaded = false;
    // A record without a serial view can't carry an image and counts as a failed load. The view is
    // released before Close, and Close runs whether the load worked or not.
    if (cIVXPersistDBSerialRecord* serial = SerialView(record)) {
        loaded = LoadFromSerialRecord(serial, codec, buffer, colorType);
        serial->Release();
    }
    record->Close();
    return loaded;
}

bool cVXPixovFactory::CreateFromResource(const cVXPersistResourceKey& key, int32_t codec, cIVXBuffer** buffer,
                                         int32_t colorType) {
    if (buffer == nullptr) {
        return false;
    }
    cIVXBuffer* made = CreateBuffer();
    if (made == nullptr) {
        return false;
    }
    if (!LoadFromResource(key, codec, made, colorType)) {
        made->Release();
        *buffer = nullptr;
        return false;
    }
    *buffer = made;
    return true;
}

// A given segment is asked for the record directly; with a null segment the resource manager opens
// it by key.
bool cVXPixovFactory::SaveToResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                                     int32_t codec, cIVXBuffer* buffer, const cKJRect& rect,
                                     uint32_t quality) {
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (segment != nullptr) {
        if (!segment->OpenRecord(key, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessWrite)) {
            return false;
        }
    } else {
        cIVXPersistResourceManager* manager = KJ::RM();
        if (manager == nullptr || !manager->OpenDBRecord(key, record.AsPPTypeParam(), true)) {
            return false;
        }
    }
    if (record == nullptr) {
        return false;
    }
    bool saved = false;
    if (cIVXPersistDBSerialRecord* serial = SerialView(record)) {
        saved = SaveToSerialRecord(serial, codec, buffer, rect, quality);
        serial->Release();
    }
    record->Close();
    return saved;
}

bool cVXPixovFactory::SaveToResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                                     int32_t codec, cIVXBuffer* buffer, uint32_t quality) {
    if (buffer == nullptr) {
        return false;
    }
    return SaveToResource(key, segment, codec, buffer, buffer->GetBufferArea(), quality);
}

bool cVXPixovFactory::CreateInstance(uint32_t type, uint32_t iid, void** out) {
    if (type != kImageBufferResourceType) {
        return false;
    }
    return CreateInstance(type, iid, out, static_cast<uint32_t>(mDefaultColorType), nullptr);
}

bool cVXPixovFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t colorType, cIVXUnknown*) {
    if (type != kImageBufferResourceType || out == nullptr) {
        return false;
    }
    // Only the low 16 bits carry the colour type: 0x00030007 is read as 7. The last parameter is
    // ignored.
    const auto lowColorType = static_cast<int32_t>(colorType & 0xFFFF);
    cKJAutoRefCount<cVXPersistBufferResource> resource(
        new (std::nothrow) cVXPersistBufferResource(cVXBufferColorType::Standard(lowColorType)));
    // The holder's own reference goes on return, so after a successful query the caller's
    // reference is the only one left, and a refused interface destroys the new resource.
    return resource && resource->QueryInterface(iid, out);
}

namespace {

// The buffer (with a reference) and colour type of an image buffer resource; null when the resource is
// of another type or holds no buffer.
cIVXBuffer* ImageResourceBuffer(cIVXPersistResource* resource, int32_t& colorType) {
    cKJAutoRefCount<cIVXPersistBufferResource> image;
    if (resource == nullptr || resource->GetType() != cVXPixovFactory::kImageBufferResourceType ||
        !resource->QueryInterface(cIVXPersistBufferResource::kIID, image.AsPPVoidParam())) {
        return nullptr;
    }
    // Only a cVXPersistBufferResource is asked for its colour type; another implementation is
    // treated as kColorTypeAny, which ends up as 5:6:5 on loading.
    const auto* own = dynamic_cast<cVXPersistBufferResource*>(image.operator cIVXPersistBufferResource*());
    colorType = own != nullptr ? own->GetColorType().colorType : cVXBufferColorType::kColorTypeAny;
    return image->GetBuffer();
}

} // namespace

bool cVXPixovFactory::SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    int32_t colorType = 0;
    // ImageResourceBuffer already took a reference, so the pointer is written straight into the
    // holder, which releases it on return without having added another.
    cKJAutoRefCount<cIVXBuffer> buffer;
    *buffer.AsPPTypeParam() = ImageResourceBuffer(resource, colorType);
    return buffer && LoadFromSerialRecord(record, kCodecByContent, buffer, colorType);
}

bool cVXPixovFactory::SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    int32_t colorType = 0;
    cKJAutoRefCount<cIVXBuffer> buffer;
    *buffer.AsPPTypeParam() = ImageResourceBuffer(resource, colorType);
    // The colour type found above plays no part in saving: SaveWithWriter asks the buffer itself
    // and writes 32-bit pixels.
    return buffer && SaveToSerialRecord(record, kCodecPNG, buffer, kSerialWriteQuality);
}
