/*
 * Makes image buffer resources and moves pixels between records, files and buffers. SerialRead
 * decodes a stored image into a scratch resource and copies it into the caller's resource only
 * after the decoding succeeded. LoadFromSerialRecord handles raw buffer records instead: a leading
 * version word selects the layout, and the result is a new buffer. The one state kept here is a
 * colour type, which the short CreateInstance hands to the long one.
 */
#include <new>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "restypes/VXPersistBufferResource.h"
#include "restypes/internal/VXRawBufferRecord.h"

bool cVXPersistBufferResourceFactory::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cast selects the base subobject that the caller will use through the untyped pointer;
    // storing plain `this` could give it the wrong virtual table.
    if (iid == cIVXPersistBufferResourceFactory::kIID) {
        *out = static_cast<cIVXPersistBufferResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cVXPersistResourceFactory::QueryInterface(iid, out);
}

// Both bases declare the reference methods, so forwarding to one of them keeps a single count
// whichever interface a caller holds.
uint32_t cVXPersistBufferResourceFactory::AddRef() {
    return cVXPersistResourceFactory::AddRef();
}

uint32_t cVXPersistBufferResourceFactory::Release() {
    return cVXPersistResourceFactory::Release();
}

// Passes on just the colour type number; the overload below gets the matching depth from
// Standard().
bool cVXPersistBufferResourceFactory::CreateInstance(uint32_t type, uint32_t iid, void** out) {
    return CreateInstance(type, iid, out, static_cast<uint32_t>(mColorType.colorType), nullptr);
}

bool cVXPersistBufferResourceFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t colorType,
                                                     cIVXUnknown*) {
    if (type != cVXPersistBufferResource::kResourceType || out == nullptr) {
        return false;
    }
    // The holder keeps the new resource alive during the query and lets go on return, so an `iid`
    // that is refused leaves no object behind.
    cKJAutoRefCount<cVXPersistBufferResource> resource(
        new (std::nothrow) cVXPersistBufferResource(cVXBufferColorType::Standard(static_cast<int32_t>(colorType))));
    return resource && resource->QueryInterface(iid, out);
}

bool cVXPersistBufferResourceFactory::SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    if (resource == nullptr || record == nullptr || resource->GetType() != cVXPersistBufferResource::kResourceType) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> target;
    if (!resource->QueryInterface(cIVXPersistBufferResource::kIID, target.AsPPVoidParam())) {
        return false;
    }
    // GetBuffer() returns a pointer that already carries a reference, so it is written straight
    // into the holder, which must release it but not add another.
    cKJAutoRefCount<cIVXBuffer> buffer;
    *buffer.AsPPTypeParam() = target->GetBuffer();
    if (!buffer) {
        return false;
    }
    // The interface has no way to ask for the colour type. Another implementation of it therefore
    // gets kColorTypeAny with depth 0.
    auto* own = dynamic_cast<cVXPersistBufferResource*>(target.operator cIVXPersistBufferResource*());
    const cVXBufferColorType colorType =
        own != nullptr ? own->GetColorType() : cVXBufferColorType{cVXBufferColorType::kColorTypeAny, 0};
    cKJAutoRefCount<cVXPersistBufferResource> scratch(new (std::nothrow) cVXPersistBufferResource(colorType));
    if (!scratch || !scratch->LoadFromRecord(record)) {
        return false;
    }
    cKJAutoRefCount<cIVXBuffer> loaded;
    *loaded.AsPPTypeParam() = scratch->GetBuffer();
    // The resource keeps its buffer object; its pixels are replaced only once the record was read.
    return nVXRawBufferRecord::CopyBufferInto(buffer, loaded);
}

bool cVXPersistBufferResourceFactory::SerialWrite(cIVXPersistResource*, cIVXPersistDBSerialRecord*) {
    return false;
}

bool cVXPersistBufferResourceFactory::LoadFromFile(const char* path, cIVXBuffer** buffer, bool flag, int32_t colorType,
                                                   bool flag2) {
    if (buffer == nullptr) {
        return false;
    }
    // This colour type is a placeholder; the load below is given the one the caller asked for.
    cKJAutoRefCount<cVXPersistBufferResource> resource(
        new (std::nothrow) cVXPersistBufferResource({cVXBufferColorType::kColorTypeAny, 0}));
    if (!resource || !resource->LoadFromFile(path, flag, cVXBufferColorType::Standard(colorType), flag2)) {
        return false;
    }
    // The caller's reference is taken before `resource` goes out of scope, so the buffer outlives
    // the resource that loaded it.
    return resource->GetBuffer(cIVXBuffer::kIID, reinterpret_cast<void**>(buffer));
}

bool cVXPersistBufferResourceFactory::SaveToFile(const char*, cIVXBuffer*) {
    return false;
}

bool cVXPersistBufferResourceFactory::LoadFromResourceId(uint32_t, cIVXBuffer**, bool, int32_t, bool) {
    // The program's bitmap resources come from the Win32 emulation's LoadImageA, which finds none.
    return false;
}

bool cVXPersistBufferResourceFactory::LoadFromSerialRecord(cIVXBuffer** buffer, cIVXPersistDBSerialRecord* record,
                                                           bool) {
    if (buffer == nullptr || record == nullptr) {
        return false;
    }
    // Fields are read in sequence, so the order of the calls below is the record's layout and must
    // not change.
    uint32_t version = 0;
    if (!record->GetFieldUint32(version)) {
        return false;
    }
    cKJAutoRefCount<cIVXBuffer> made;
    if (version == nVXRawBufferRecord::kVersionRaw || version == nVXRawBufferRecord::kVersionCompressed) {
        uint32_t dataSize = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t colorType = 0;
        if (!record->GetFieldUint32(dataSize) || !record->GetFieldUint32(width) || !record->GetFieldUint32(height) ||
            !record->GetFieldSint32(colorType)) {
            return false;
        }
        *made.AsPPTypeParam() = nVXRawBufferRecord::CreateBufferObject();
        if (!made || !nVXRawBufferRecord::ReadPixels(record, version, dataSize, width, height, colorType, made)) {
            return false;
        }
    } else if (version == kVersionPixelWords) {
        // This form stores neither a data size nor a colour type; the buffer is made 16 bits deep
        // although the record holds 32-bit words.
        uint32_t width = 0;
        uint32_t height = 0;
        if (!record->GetFieldUint32(width) || !record->GetFieldUint32(height)) {
            return false;
        }
        *made.AsPPTypeParam() = nVXRawBufferRecord::CreateBufferObject();
        if (!made || !nVXRawBufferRecord::ReadPixelWords(record, width, height,
                                                         {cVXBufferColorType::kColorTypeAny16, 16}, made)) {
            return false;
        }
    } else {
        return false;
    }
    // `made` drops its own reference on return, and this extra one belongs to the caller.
    // `*buffer` is written only here, so a failed read leaves it alone.
    made->AddRef();
    *buffer = made;
    return true;
}

bool cVXPersistBufferResourceFactory::SaveToSerialRecord(cIVXBuffer* buffer, cIVXPersistDBSerialRecord* record,
                                                         bool compress) {
    return nVXRawBufferRecord::WritePixels(record, buffer, compress);
}

// Affects later calls of the short CreateInstance; SerialRead and LoadFromFile take their colour
// type from elsewhere.
void cVXPersistBufferResourceFactory::SetColorType(cVXBufferColorType colorType) {
    mColorType = colorType;
}
