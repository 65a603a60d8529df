#include "imagelib/VXPixov.h"

#include "framework/KJServiceGetters.h"
#include "imagelib/internal/VXPixovIJLLoader.h"
#include "resdb/VXPersistResourceManager.h"

// The factory's resource operations: image records opened through the resource manager or a segment.

namespace {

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

bool cVXPixovFactory::CreateInstance(uint32_t, uint32_t, void**) {
    return false;
}

bool cVXPixovFactory::CreateInstance(uint32_t, uint32_t, void**, uint32_t, cIVXUnknown*) {
    return false;
}

bool cVXPixovFactory::SerialRead(cIVXPersistResource*, cIVXPersistDBSerialRecord*) {
    return false;
}

bool cVXPixovFactory::SerialWrite(cIVXPersistResource*, cIVXPersistDBSerialRecord*) {
    return false;
}
