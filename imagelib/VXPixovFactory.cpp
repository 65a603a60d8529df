/*
 * Moves images between files or serial records and pixel buffers. The public overloads only settle
 * the source or target, make a buffer where the caller asked for one, and pass on; loads meet in
 * LoadWithReader and saves in SaveWithWriter. A load decodes frame 0 into mScratch and then
 * translates it into the buffer, while a save translates the buffer into mScratch as 32-bit pixels
 * and then encodes them. Both directions share mScratch, so one factory can carry only one image
 * operation at a time.
 */
#include "imagelib/VXPixov.h"

#include <cstring>

#include "framework/VXCOM.h"
#include "imagelib/internal/PixovInternal.h"
#include "imagelib/internal/VXPixovIJLLoader.h"
#include "text/KJString.h"

namespace {

// The colour type a buffer ends up with after Init: the open types become 5:6:5 (see cVXBuffer).
int32_t EffectiveColorType(int32_t colorType) {
    return colorType == cVXBufferColorType::kColorTypeAny || colorType == cVXBufferColorType::kColorTypeAny16
               ? cVXBufferColorType::kColorTypeRGB565
               : colorType;
}

// Whether rows of the record's layout can be translated into a buffer of the colour type; checked
// before the target buffer is touched.
bool CanTranslate(uint32_t bitsPerPixel, int32_t colorType) {
    // The range test below leans on the order of the colour type values. A record asked into
    // kColorTypeAny is judged as 5:6:5, the type the buffer will really have.
    const int32_t effective = EffectiveColorType(colorType);
    if (bitsPerPixel == 32) {
        return effective >= cVXBufferColorType::kColorTypeRGB555 &&
               effective <= cVXBufferColorType::kColorTypeARGB8888;
    }
    if (bitsPerPixel == 8) {
        return cVXBufferColorType::StandardDepth(effective) != 0;
    }
    return false;
}

} // namespace

bool cVXPixovFactory::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIVXPixovFactory::kIID) {
        *out = static_cast<cIVXPixovFactory*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXPersistResourceFactory::kIID) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cVXPixovFactory::AddRef() {
    return ++mRefCount;
}

uint32_t cVXPixovFactory::Release() {
    // A count of 0 or 1 ends the object, so a fresh object that was never referenced can also be
    // dropped with one Release.
    if (mRefCount < 2) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// The caller gets one reference in either case: the registry's object is tried first, and the
// fallback is given its reference by hand because a new object starts with none.
cIVXBuffer* cVXPixovFactory::CreateBuffer() {
    cIVXBuffer* buffer = nullptr;
    cIVXCOM* com = VXCOM();
    if (com != nullptr &&
        com->GetClassObject(cVXBuffer::kCLSID, cIVXBuffer::kIID, reinterpret_cast<void**>(&buffer))) {
        return buffer;
    }
    // No graphic system offers buffers here; the drawing library's own buffer serves.
    buffer = new cVXBuffer();
    buffer->AddRef();
    return buffer;
}

bool cVXPixovFactory::LoadFromFile(const char* path, cIVXBuffer* buffer, int32_t colorType) {
    if (path == nullptr || buffer == nullptr) {
        return false;
    }
    cKJAutoRefCount<cKJFile> file(new cKJFile(path));
    if (!file->Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        return false;
    }
    const bool loaded = LoadFromFile(file, kCodecByExtensionThenContent, buffer, colorType);
    // The reader closes a file it accepted when it is destroyed, so this catches a file still open
    // because the reader refused it.
    if (file->IsOpen()) {
        file->Close();
    }
    return loaded;
}

bool cVXPixovFactory::LoadFromFile(const char* path, cIVXBuffer** buffer, int32_t colorType) {
    if (buffer == nullptr) {
        return false;
    }
    // The new buffer's reference passes to the caller on success; after a failed load it is
    // released here and the caller's pointer is set to null.
    cIVXBuffer* made = CreateBuffer();
    if (made == nullptr) {
        return false;
    }
    if (!LoadFromFile(path, made, colorType)) {
        made->Release();
        *buffer = nullptr;
        return false;
    }
    *buffer = made;
    return true;
}

// Writes a temporary file in the target's folder and swaps it in only after the encoding has
// succeeded, so a failed encode leaves an existing target as it was. Any failure after the
// temporary name is made ends with that file being removed.
bool cVXPixovFactory::SaveToFile(const char* path, cIVXBuffer* buffer, const cKJRect& rect,
                                 uint32_t quality) {
    if (path == nullptr || buffer == nullptr) {
        return false;
    }
    int32_t codec = 0;
    {
        // The codec is chosen before any file is made, so a path that names no format leaves nothing.
        cKJLock lock(PixovLibraryLock());
        codec = nPixov::FindCodecForPath(path);
    }
    if (codec == 0) {
        return false;
    }
    const cKJString target(path);
    cKJString folder;
    cKJFile::GetPathDirectory(target, folder);
    cKJString temporary("PixovSave_");
    if (!cKJFile::MakeTempFileName(folder, temporary)) {
        return false;
    }
    bool saved = false;
    {
        cKJAutoRefCount<cKJFile> file(new cKJFile(temporary));
        if (file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareRead)) {
            // The writer closes the file when it is done with it.
            saved = SaveToFile(file, codec, buffer, rect, quality);
            if (file->IsOpen()) {
                // Close stands first so that it runs even after a failed save, and its own failure
                // turns a good save into a failed one.
                saved = file->Close() && saved;
            }
        }
        // The data reach the disk before the name does.
        if (saved && file->Open(cIVXFile::kAccessWrite, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
            saved = file->SysFlush();
            saved = file->Close() && saved;
        }
    }
    if (saved && cKJFile::ReplaceFile(temporary, target)) {
        return true;
    }
    cKJFile::Remove(temporary);
    return false;
}

bool cVXPixovFactory::SaveToFile(const char* path, cIVXBuffer* buffer, uint32_t quality) {
    if (buffer == nullptr) {
        return false;
    }
    return SaveToFile(path, buffer, buffer->GetBufferArea(), quality);
}

bool cVXPixovFactory::LoadFromFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, int32_t colorType) {
    // The reader closes the file when it goes, so a file it accepted comes back closed to the
    // caller, whether the load worked or not.
    cKJAutoRefCount<cIVXPixovReader> reader(new cVXPixovReader());
    if (!reader->SetInput(file)) {
        return false;
    }
    return LoadWithReader(reader, codec, buffer, colorType);
}

bool cVXPixovFactory::CreateFromFile(cIVXFile* file, int32_t codec, cIVXBuffer** buffer, int32_t colorType) {
    if (buffer == nullptr) {
        return false;
    }
    cIVXBuffer* made = CreateBuffer();
    if (made == nullptr) {
        return false;
    }
    if (!LoadFromFile(file, codec, made, colorType)) {
        made->Release();
        *buffer = nullptr;
        return false;
    }
    *buffer = made;
    return true;
}

bool cVXPixovFactory::LoadFromSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec,
                                           cIVXBuffer* buffer, int32_t colorType) {
    if (record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPixovReader> reader(new cVXPixovReader());
    if (!reader->SetInput(record)) {
        return false;
    }
    return LoadWithReader(reader, codec, buffer, colorType);
}

bool cVXPixovFactory::CreateFromSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec,
                                             cIVXBuffer** buffer, int32_t colorType) {
    if (buffer == nullptr) {
        return false;
    }
    cIVXBuffer* made = CreateBuffer();
    if (made == nullptr) {
        return false;
    }
    if (!LoadFromSerialRecord(record, codec, made, colorType)) {
        made->Release();
        *buffer = nullptr;
        return false;
    }
    *buffer = made;
    return true;
}

bool cVXPixovFactory::SaveToFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, const cKJRect& rect,
                                 uint32_t quality) {
    cKJAutoRefCount<cIVXPixovWriter> writer(new cVXPixovWriter());
    if (!writer->SetOutput(file)) {
        return false;
    }
    return SaveWithWriter(writer, codec, buffer, rect, quality);
}

bool cVXPixovFactory::SaveToFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, uint32_t quality) {
    if (buffer == nullptr) {
        return false;
    }
    return SaveToFile(file, codec, buffer, buffer->GetBufferArea(), quality);
}

bool cVXPixovFactory::SaveToSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer* buffer,
                                         const cKJRect& rect, uint32_t quality) {
    if (record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPixovWriter> writer(new cVXPixovWriter());
    if (!writer->SetOutput(record)) {
        return false;
    }
    return SaveWithWriter(writer, codec, buffer, rect, quality);
}

bool cVXPixovFactory::SaveToSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer* buffer,
                                         uint32_t quality) {
    if (buffer == nullptr) {
        return false;
    }
    return SaveToSerialRecord(record, codec, buffer, buffer->GetBufferArea(), quality);
}

// Checks and decodes first and changes the target last. Once BeginRead has succeeded each way out
// runs EndRead, and a record obtained from GetFrameInfo is freed before that.
bool cVXPixovFactory::LoadWithReader(cIVXPixovReader* reader, int32_t codec, cIVXBuffer* buffer,
                                     int32_t colorType) {
    if (reader == nullptr || buffer == nullptr) {
        return false;
    }
    cVXPixovIJLLoader::MarkAttempted();
    int32_t frames = 0;
    if (!reader->BeginRead(codec, frames)) {
        return false;
    }
    // BeginRead returns true once it has a codec, even if the open then failed, so a count of zero
    // is the sign that there is nothing to read.
    if (frames == 0) {
        reader->EndRead();
        return false;
    }
    GINFO* info = reader->GetFrameInfo(0);
    if (info == nullptr) {
        reader->EndRead();
        return false;
    }
    bool loaded = false;
    // The product is taken in 64 bits so that large sizes can't slip under the limit: 70000 by
    // 70000 is 4900000000, which 32 bits would wrap to 605032704. Negative sizes turn into huge
    // unsigned values here, but the tests for values above zero drop them.
    const uint64_t pixels =
        uint64_t{static_cast<uint32_t>(info->width)} * static_cast<uint32_t>(info->height);
    if (info->width > 0 && info->height > 0 && pixels <= kPixovMaxPixels &&
        CanTranslate(info->bitsPerPixel, colorType)) {
        const uint32_t bytesPerPixel = info->bitsPerPixel / 8;
        // A 640 by 480 frame at 32 bits needs 307200 * 4 = 1228800 bytes with a pitch of 2560; at
        // 8 bits it needs 307200 with a pitch of 640. The fill with zeros clears what an earlier
        // image left in the shared scratch.
        mScratch.assign(static_cast<size_t>(pixels) * bytesPerPixel, 0);
        const int32_t pitch = info->width * static_cast<int32_t>(bytesPerPixel);
        // Pixels are decoded completely before the buffer is touched, so a failed load leaves it as it was.
        if (reader->GetFramePixels(info, mScratch.data(), pitch)) {
            // From here on the old contents are lost: a failure in Init, Lock or the translation
            // returns false with the buffer already shut down or changed.
            if (buffer->IsReady()) {
                buffer->Shutdown();
            }
            const cVXBufferColorType type{static_cast<cVXBufferColorType::eColorType>(colorType),
                                          cVXBufferColorType::StandardDepth(colorType)};
            if (buffer->Init(static_cast<uint32_t>(info->width), static_cast<uint32_t>(info->height), type) &&
                buffer->Lock(0x8080)) {
                loaded = TranslatePixovToVXBuffer(info, mScratch.data(), buffer);
                buffer->Unlock(0x8080);
            }
        }
    }
    reader->FreeGInfo(info);
    reader->EndRead();
    return loaded;
}

// Turns the rectangle into 32-bit rows in mScratch, describes them in a GINFO and hands both to
// the writer as a single frame. EndWrite runs even when BeginWrite or the encoding failed, so the
// writer is wound up whenever BeginWrite has been tried.
bool cVXPixovFactory::SaveWithWriter(cIVXPixovWriter* writer, int32_t codec, cIVXBuffer* buffer,
                                     const cKJRect& rect, uint32_t quality) {
    if (writer == nullptr || buffer == nullptr) {
        return false;
    }
    cVXPixovIJLLoader::MarkAttempted();
    // Only rectangles inside the buffer can be read from it.
    const cKJRect& area = buffer->GetBufferArea();
    // The right and bottom edges may equal those of the area: in a 100 by 100 buffer starting at
    // 0, a rectangle from 50 to 100 passes and one from 50 to 101 is refused.
    if (rect.IsEmpty() || rect.left < area.left || rect.top < area.top || rect.right > area.right ||
        rect.bottom > area.bottom) {
        return false;
    }
    if (!writer->BeginWrite(codec, 1)) {
        writer->EndWrite();
        return false;
    }
    static_assert(sizeof(GINFO) < 16384);
    GINFO info;
    // The record lives on the stack, so fields not set below would otherwise hold leftovers.
    std::memset(&info, 0, sizeof(info));
    info.size = kGInfoSize;
    info.version = 343;
    info.width = rect.Width();
    info.height = rect.Height();
    info.bitsPerPixel = 32;
    info.sourceDepth = 32;
    info.quality = quality;
    info.auxiliary = static_cast<uint32_t>(info.width) * static_cast<uint32_t>(info.height) * 4;
    // Pixels go out as 32 bits whatever the buffer's type; only types 6, 7 and 9 declare 8 alpha
    // bits, and the others declare none.
    const int32_t type = buffer->GetColorType().colorType;
    info.alphaBits = type == 6 || type == 7 || type == 9 ? 8 : 0;
    info.redBits = info.greenBits = info.blueBits = 8;
    mScratch.assign(size_t{static_cast<uint32_t>(info.width)} * static_cast<uint32_t>(info.height) * 4, 0);
    bool saved = false;
    if (TranslateVXBufferToPixov(buffer, rect, &info, mScratch.data())) {
        saved = writer->PutFramePixels(&info, mScratch.data(), info.width * 4);
    }
    // A codec that could not finish its file reports it here.
    saved = writer->EndWrite() && saved;
    return saved;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXPixovFactory, cIVXPixovFactory, cVXPixovFactory::kCLSID)
