/*
 * Moves pictures between texture image data and BMP files, and from a BMP file into a device
 * texture. Between the BMP codec and the rest, pixels travel as tightly packed rows of four bytes:
 * alpha, red, green, blue. Exports end in WriteFrames, which opens all files, encodes them and
 * then commits them; reads go through ReadBMP, which checks the header and the sides before it
 * allocates pixels. Image data and surfaces hold 32-bit words or three-byte pixels in rows of
 * their own pitch instead, so each crossing reorders bytes and steps rows by pitch.
 */
#include "app/projects/support/JQImageFiles.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/projects/support/JQImageHash.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/common/QVPersistSystem.h"
#include "files/KJPathFunctions.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {

namespace {

using nVXSceneGraph::cIImageData;
constexpr int32_t kBMPCodec = 5;
// The colour type whose device format the loaded textures take (32-bit ARGB).
constexpr int32_t kColorTypeARGB = 9;

// The result may be null, which both callers test, and it has no size or format yet: Init has to
// succeed before PixelData is used.
cKJAutoRefCount<cIImageData> NewImageData() {
    return nSupport::Create<cIImageData, nVXSceneGraph::cImageData>(nVXSceneGraph::cImageData::kCLSID);
}

// Level 0 of a normal map as new 32-bit ARGB image data of one level, opaque. A normal map lies in memory
// as format 2 does, bytes blue, green, red.
bool NormalMapAsARGB(const cIImageData& normals, cKJAutoRefCount<cIImageData>& out) {
    const uint32_t width = normals.Width(0);
    const uint32_t height = normals.Height(0);
    const uint8_t* source = normals.PixelData(0);
    cKJAutoRefCount<cIImageData> colours = NewImageData();
    if (width == 0 || height == 0 || source == nullptr || colours == nullptr ||
        !colours->Init(width, height, 1, cIImageData::kFormatARGB8888, 1.0F, 1) || colours->PixelData(0) == nullptr) {
        return false;
    }
    uint8_t* data = colours->PixelData(0);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are stepped by the pitch, which may exceed width * 3; the size_t product keeps
        // large offsets out of 32-bit arithmetic.
        const uint8_t* row = source + size_t{normals.Pitch(0)} * y;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = row + size_t{x} * 3;
            // Source bytes 10 20 30 (hex; blue, green, red) give the word 0xFF302010. The word is
            // stored with memcpy because the destination is only a byte pointer.
            const uint32_t word = 0xFF000000U | uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
            std::memcpy(data + size_t{colours->Pitch(0)} * y + size_t{x} * 4, &word, 4);
        }
    }
    // Assigned only on success. ExportImage passes the clone whose conversion was refused, and
    // this replaces it with the ARGB picture.
    out = colours;
    return true;
}

// One frame of 32-bit rows (bytes alpha, red, green, blue) into the file through the BMP codec. EndWrite
// is called whatever happened before, and its result counts.
bool WriteFrame(cIVXPixovWriter* writer, cIVXFile* file, const uint8_t* pixels, uint32_t width,
                uint32_t height) {
    // BeginWrite runs only once the output is set, and PutFramePixels only once both succeeded.
    bool ok = writer->SetOutput(file) && writer->BeginWrite(kBMPCodec, 1);
    if (ok) {
        GINFO info;
        FillExportInfo(info, width, height, width * height * 4);
        ok = writer->PutFramePixels(&info, pixels, static_cast<int32_t>(width * 4));
    }
    // EndWrite stands left of && so that it runs even when ok is already false; swapping the
    // operands would skip it after a failure.
    return writer->EndWrite() && ok;
}

// Writes each (file, pixels) pair and renames every file into place only when all were written.
struct sFrame {
    std::string path;
    const uint8_t* pixels;
};

bool WriteFrames(const std::vector<sFrame>& frames, uint32_t width, uint32_t height) {
    // Held by pointer so that a pending file keeps its address while the vector grows. Every file
    // is opened before the first is encoded, so a path that cannot be opened ends the export
    // before any pixel is written.
    std::vector<std::unique_ptr<nSupport::cPendingFile>> files;
    for (const sFrame& frame : frames) {
        files.push_back(std::make_unique<nSupport::cPendingFile>(frame.path));
        if (!files.back()->Open()) {
            return false;
        }
    }
    cKJAutoRefCount<cIVXPixovWriter> writer =
        nSupport::Create<cIVXPixovWriter, cVXPixovWriter>(cVXPixovWriter::kCLSID);
    if (writer == nullptr) {
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < frames.size(); ++i) {
        // WriteFrame stands left of && so that later frames are still attempted after a failed
        // one, while a single failure keeps ok false for good.
        ok = WriteFrame(writer, files[i]->File(), frames[i].pixels, width, height) && ok;
    }
    // The writer lets go of the last file before the files are closed and renamed.
    writer = nullptr;
    // Commits run in frame order, only when every frame was encoded, and stop at the first one
    // that fails.
    for (size_t i = 0; ok && i < files.size(); ++i) {
        ok = files[i]->Commit();
    }
    return ok;
}

// Alpha, byte 0, is ignored. All three pairs must be compared, since two channels may each be
// close to the third yet far from each other: 100, 107, 103 is grey (differences 7, 3, 4), while
// 100, 107, 99 is not, green and blue being 8 apart.
bool IsGrey(const uint8_t* pixel) {
    const int red = pixel[1];
    const int green = pixel[2];
    const int blue = pixel[3];
    return std::abs(red - green) <= 7 && std::abs(red - blue) <= 7 && std::abs(green - blue) <= 7;
}

// Pixels of bytes alpha, red, green, blue into format 1's words 0xAARRGGBB in host order.
void StoreARGBWords(const uint8_t* pixels, uint32_t width, uint32_t height, uint8_t* dest, uint32_t pitch) {
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = dest + size_t{pitch} * y;
        const uint8_t* from = pixels + size_t{width} * 4 * y;
        for (uint32_t x = 0; x < width; ++x, from += 4) {
            // Bytes FF 12 34 56 become the word 0xFF123456, which a little-endian machine stores
            // as 56 34 12 FF. That is why a plain copy of the row would not do. The source rows
            // have no padding; the destination rows follow their pitch.
            const uint32_t word =
                uint32_t{from[0]} << 24 | uint32_t{from[1]} << 16 | uint32_t{from[2]} << 8 | from[3];
            std::memcpy(row + size_t{x} * 4, &word, 4);
        }
    }
}

// The BMP codec reads compressions it does not know (JPEG or PNG data, 4 and 5) as plain rows; only the
// forms it decodes are let through: a "BM" file whose header is the 12-byte core one or a longer one with
// compression 0 (plain), 1 and 2 (run-length) or 3 (bit fields). The file is left at its start.
bool DecodableBMP(cIVXFile* file) {
    uint8_t head[34] = {};
    // Goes in as the room in head; afterwards it is taken as the number of bytes read, so a file
    // shorter than 34 bytes can still pass as a core-header one.
    uint32_t count = sizeof(head);
    const bool read = file->SeekToBegin() == 0 && file->ReadWithCount(head, count);
    file->SeekToBegin();
    // 18 bytes are the least that hold the header size, which occupies offsets 14 to 17.
    if (!read || count < 18 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    // Put together byte by byte, so the little-endian field reads the same on any host.
    const uint32_t headerSize =
        uint32_t{head[14]} | uint32_t{head[15]} << 8 | uint32_t{head[16]} << 16 | uint32_t{head[17]} << 24;
    if (headerSize == 12) {
        return true;
    }
    // The compression field takes offsets 30 to 33, hence 34 bytes. The 12-byte core header has no
    // such field and was accepted above.
    if (count < 34) {
        return false;
    }
    const uint32_t compression =
        uint32_t{head[30]} | uint32_t{head[31]} << 8 | uint32_t{head[32]} << 16 | uint32_t{head[33]} << 24;
    return compression <= 3;
}

} // namespace

void FillExportInfo(GINFO& info, uint32_t width, uint32_t height, uint32_t dataSize) {
    // Clears the palette and every other field not set below, so no stack contents reach the
    // codec.
    std::memset(&info, 0, sizeof(info));
    info.size = kGInfoSize;
    info.version = 343;
    info.frame = 0;
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    // The file is a 24-bit one; the BMP codec takes this field as the depth of the
    // rows it is handed (8 or 32) and the file's depth from the channel bits, 0 + 8 + 8 + 8: a 24-bit file.
    info.bitsPerPixel = 32;
    info.sourceDepth = 32;
    info.colorCount = 0;
    info.formatFlags = 0;
    info.compression = 0;
    info.quality = 100;
    // The byte count of the rows handed over, four bytes a pixel: WriteFrame passes 131072 for a
    // picture of 256 x 128.
    info.auxiliary = dataSize;
    info.alphaBits = 0;
    info.redBits = 8;
    info.greenBits = 8;
    info.blueBits = 8;
}

namespace nImageFiles {

// On false, the pixels and sides may already have been changed and must not be used. ImportImage
// runs two files through one reader, so each path from BeginRead onwards, a failed BeginRead
// included, calls EndRead.
bool ReadBMP(cIVXPixovReader* reader, cIVXFile* file, std::vector<uint8_t>& pixels, uint32_t& width,
             uint32_t& height) {
    int32_t frames = 0;
    // The header check comes before SetInput because it moves the file position and then puts it
    // back to the start, where the codec is to begin.
    if (reader == nullptr || file == nullptr || !DecodableBMP(file) || !reader->SetInput(file)) {
        return false;
    }
    if (!reader->BeginRead(kBMPCodec, frames) || frames < 1) {
        reader->EndRead();
        return false;
    }
    GINFO* info = reader->GetFrameInfo(0);
    if (info == nullptr) {
        reader->EndRead();
        return false;
    }
    bool read = false;
    // Tested while still signed, because a negative side would turn into a huge number in the
    // casts below. With both sides at most 8192, the pixel buffer stays within 268,435,456 bytes.
    const bool sized = info->width >= 1 && info->height >= 1 && info->width <= int32_t{kMaxImageFileSide} &&
                       info->height <= int32_t{kMaxImageFileSide};
    // Other depths leave read false and fall through to the clean-up, with the caller's outputs
    // untouched.
    if (sized && (info->bitsPerPixel == 8 || info->bitsPerPixel == 32)) {
        width = static_cast<uint32_t>(info->width);
        height = static_cast<uint32_t>(info->height);
        const size_t count = size_t{width} * height;
        pixels.assign(count * 4, 0);
        if (info->bitsPerPixel == 32) {
            read = reader->GetFramePixels(info, pixels.data(), static_cast<int32_t>(width * 4));
        } else {
            // Indices first, then each looked up in the palette (alpha, red, green, blue entries).
            std::vector<uint8_t> indices(count, 0);
            // One byte a pixel with no row padding, so index i belongs to pixel i: an index of 3
            // at pixel 10 copies palette entry 3 into bytes 40 to 43.
            read = reader->GetFramePixels(info, indices.data(), static_cast<int32_t>(width));
            for (size_t i = 0; read && i < count; ++i) {
                std::memcpy(pixels.data() + i * 4, info->palette[indices[i]], 4);
            }
        }
    }
    // The frame record goes back to the reader before EndRead, whether or not the pixels were
    // read.
    reader->FreeGInfo(info);
    reader->EndRead();
    return read;
}

} // namespace nImageFiles

bool Export8BitBump(const char* base, cIImageData* image, int32_t, int32_t) {
    if (base == nullptr || image == nullptr || image->PixelData(0) == nullptr) {
        return false;
    }
    const uint32_t pitch = image->Pitch(0);
    const uint32_t height = image->Height(0);
    if (pitch == 0 || height == 0) {
        return false;
    }
    const uint8_t* heights = image->PixelData(0);
    std::vector<uint8_t> grey(size_t{pitch} * height * 4);
    // Each stored byte of the level, counted by pitch, becomes one opaque grey pixel: 0x80 gives
    // FF 80 80 80. The frame handed to WriteFrames is therefore pitch pixels wide.
    for (size_t i = 0; i < size_t{pitch} * height; ++i) {
        const uint8_t v = heights[i];
        grey[i * 4] = 0xFF;
        grey[i * 4 + 1] = v;
        grey[i * 4 + 2] = v;
        grey[i * 4 + 3] = v;
    }
    return WriteFrames({{std::string(base) + ".bmp", grey.data()}}, pitch, height);
}

// Finds the image by its name key, brings a clone to 32-bit ARGB and splits it into a colour frame
// and, if asked, a grey alpha frame. Only `alpha` decides whether the second file is written;
// `hasAlpha` is merely reported back.
bool ExportImage(const char* base, const char* textureName, int32_t width, int32_t height, bool alpha,
                 bool& hasAlpha) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (base == nullptr || textureName == nullptr || persist == nullptr) {
        return false;
    }
    const std::string name = std::string(textureName) + "_txtr";
    cVXPersistResourceKey key(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
    cKJAutoRefCount<cIImageData> image;
    if (!persist->GetResource(key, cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr) ||
        image == nullptr) {
        return false;
    }
    const cIImageData::tFormat format = image->Format();
    // Depends on the stored format alone, not on pixel values. It is set before any file is
    // written, so it holds even when a later step fails, but stays untouched when the resource is
    // not found.
    hasAlpha = !(format == cIImageData::kFormatARGB8888 || format == cIImageData::kFormatRGB888 ||
                 format == cIImageData::kFormatL8 || format == cIImageData::kFormatL16);
    // Height bytes need no conversion and leave here as one grey file, even when `alpha` is set.
    if (format == cIImageData::kFormatL8) {
        return Export8BitBump(base, image, width, height);
    }
    cKJAutoRefCount<cIImageData> copy;
    // ChangeFormat alters the object it is called on, so it works on a clone and the image from
    // the persist system keeps its format.
    if (!image->Clone(copy.AsPPTypeParam()) || copy == nullptr) {
        return false;
    }
    // The image data converts no normal map into colours, yet a normal map is a picture a paint program
    // edits like any other: its pixels are read out one by one instead.
    if (!copy->ChangeFormat(cIImageData::kFormatARGB8888) &&
        (format != cIImageData::kFormatNormalMap888 || !NormalMapAsARGB(*image, copy))) {
        return false;
    }
    // Sides, pixels and pitch are read from the copy only now, since NormalMapAsARGB may have put
    // another object in its place.
    const uint32_t w = copy->Width(0);
    const uint32_t h = copy->Height(0);
    const uint8_t* data = copy->PixelData(0);
    if (w == 0 || h == 0 || data == nullptr) {
        return false;
    }
    // Level 0 holds 0xAARRGGBB words; trunc(255 * (byte / 255)) in single precision gives every byte back,
    // so the channels are taken as they are stored.
    const uint32_t pitch = copy->Pitch(0);
    std::vector<uint8_t> color(size_t{w} * h * 4);
    std::vector<uint8_t> alphaPixels(alpha ? size_t{w} * h * 4 : 0);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = data + size_t{pitch} * y;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t word = 0;
            std::memcpy(&word, row + size_t{x} * 4, 4);
            uint8_t* c = color.data() + (size_t{y} * w + x) * 4;
            // The stored alpha does not go into the colour file. The word 0x80402010 gives FF 40
            // 20 10 here and FF 80 80 80 in the alpha frame.
            c[0] = 0xFF;
            c[1] = static_cast<uint8_t>(word >> 16);
            c[2] = static_cast<uint8_t>(word >> 8);
            c[3] = static_cast<uint8_t>(word);
            if (alpha) {
                uint8_t* a = alphaPixels.data() + (size_t{y} * w + x) * 4;
                const auto value = static_cast<uint8_t>(word >> 24);
                a[0] = 0xFF;
                a[1] = value;
                a[2] = value;
                a[3] = value;
            }
        }
    }
    // The frames hold bare pointers into color and alphaPixels, so both vectors must live
    // unchanged until WriteFrames returns.
    std::vector<sFrame> frames{{std::string(base) + ".bmp", color.data()}};
    if (alpha) {
        frames.push_back({std::string(base) + "_alpha.bmp", alphaPixels.data()});
    }
    return WriteFrames(frames, w, h);
}

// `*out` is cleared first and set only at the end, with a reference added for the caller, so every
// failure leaves it null.
bool ImportImage(const char* base, cIImageData** out, bool colorTexture) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    if (base == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXFile> colorFile = nSupport::OpenForReading(std::string(base) + ".bmp");
    if (colorFile == nullptr) {
        return false;
    }
    // Optional: null here means the picture has no alpha file, which also steers the choice of
    // format below. An alpha file that opens but cannot be read fails the whole import.
    cKJAutoRefCount<cIVXFile> alphaFile = nSupport::OpenForReading(std::string(base) + "_alpha.bmp");
    cKJAutoRefCount<cIVXPixovReader> reader =
        nSupport::Create<cIVXPixovReader, cVXPixovReader>(cVXPixovReader::kCLSID);
    if (reader == nullptr) {
        return false;
    }
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!nImageFiles::ReadBMP(reader, colorFile, pixels, width, height)) {
        return false;
    }
    const size_t count = size_t{width} * height;
    if (alphaFile != nullptr) {
        std::vector<uint8_t> alphaPixels;
        uint32_t alphaWidth = 0;
        uint32_t alphaHeight = 0;
        if (!nImageFiles::ReadBMP(reader, alphaFile, alphaPixels, alphaWidth, alphaHeight) ||
            alphaWidth != width || alphaHeight != height) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            // Alpha comes from the blue byte of the alpha picture. Exported alpha files are grey,
            // so any channel would serve: FF 80 80 80 gives alpha 0x80.
            pixels[i * 4] = alphaPixels[i * 4 + 3];
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            // Overwrites whatever alpha the rows or the palette entries carried, so without an
            // alpha file the picture is opaque.
            pixels[i * 4] = 0xFF;
        }
    }

    bool grey = false;
    if (!colorTexture && alphaFile == nullptr) {
        grey = true;
        for (size_t i = 0; grey && i < count; ++i) {
            grey = IsGrey(pixels.data() + i * 4);
        }
    }
    // ARGB stays for any picture with an alpha file, whatever colorTexture says. A colour texture
    // without one also starts as ARGB and is compressed after its pixels are in place.
    cIImageData::tFormat format = cIImageData::kFormatARGB8888;
    if (grey) {
        format = cIImageData::kFormatL8;
    } else if (!colorTexture && alphaFile == nullptr) {
        format = cIImageData::kFormatNormalMap888;
    }
    cKJAutoRefCount<cIImageData> image = NewImageData();
    if (image == nullptr || !image->Init(width, height, 1, format, 1.0f, 1) ||
        image->PixelData(0) == nullptr) {
        return false;
    }
    uint8_t* dest = image->PixelData(0);
    const uint32_t pitch = image->Pitch(0);
    switch (format) {
    case cIImageData::kFormatL8:
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Blue stands for the height. As channels may differ by up to 7, a pixel with red
                // 100, green 104 and blue 107 is stored as 107.
                dest[size_t{pitch} * y + x] = pixels[(size_t{y} * width + x) * 4 + 3];
            }
        }
        break;
    case cIImageData::kFormatNormalMap888:
        // Laid out as format 2: blue, green, red bytes, which is what converting format 1 to 2 gives.
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = dest + size_t{pitch} * y;
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = pixels.data() + (size_t{y} * width + x) * 4;
                row[x * 3] = p[3];
                row[x * 3 + 1] = p[2];
                row[x * 3 + 2] = p[1];
            }
        }
        break;
    default:
        StoreARGBWords(pixels.data(), width, height, dest, pitch);
        // The conversion works on the pixels already stored, so it has to follow StoreARGBWords.
        if (colorTexture && alphaFile == nullptr && !image->ChangeFormat(cIImageData::kFormatDXT1)) {
            return false;
        }
        break;
    }
    *out = image;
    (*out)->AddRef();
    return true;
}

int32_t ImportTextureFiles(const char* base, bool colorTexture, const char* resourceName,
                           cIQVPersistDBSegment* package) {
    constexpr int32_t kFilesMissing = -5;
    constexpr int32_t kNotSaved = -1;
    cKJAutoRefCount<cIImageData> image;
    if (!ImportImage(base, image.AsPPTypeParam(), colorTexture) || image == nullptr) {
        return kFilesMissing;
    }
    // Tested after the read, so missing or unreadable files give -5 even when the package is null
    // too.
    if (package == nullptr) {
        return kNotSaved;
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    nVXSceneGraph::cISGResource* resource = image->AsISGResource();
    // Serialize takes no arguments, so the name and the target segment must be set on the resource
    // first; the segment is flushed only after Serialize succeeded.
    resource->SetNameAndSegment(resourceName, segment);
    resource->SetDirty(true);
    if (!resource->Serialize()) {
        return kNotSaved;
    }
    segment->Flush();
    return 0;
}

bool LoadImageFile(const char* path, nVXGraphic4::cITexture** out) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    if (path == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXFile> file = nSupport::OpenForReading(path);
    cKJAutoRefCount<cIVXPixovReader> reader =
        nSupport::Create<cIVXPixovReader, cVXPixovReader>(cVXPixovReader::kCLSID);
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    if (file == nullptr || reader == nullptr || !nImageFiles::ReadBMP(reader, file, pixels, width, height)) {
        return false;
    }
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    nVXGraphic4::cIPixelFormat* format = nKJGraphic4::PixelFormatFromColorType(kColorTypeARGB);
    nVXGraphic4::cIImageManip* manip = nKJGraphic4::ImageManipulation();
    if (device == nullptr || format == nullptr || manip == nullptr) {
        return false;
    }
    cKJAutoRefCount<nVXGraphic4::cITexture> texture =
        nSupport::Create<nVXGraphic4::cITexture, nVXGraphic4::cTextureDX>(nVXGraphic4::cTextureDX::kCLSID);
    // The texture has one level, so mip surface 0 is the only one to fill.
    if (texture == nullptr || !texture->Init(device, static_cast<int32_t>(width),
                                             static_cast<int32_t>(height), format, 1, 1.0f, 2)) {
        return false;
    }
    nVXGraphic4::cILockableSurface* surface = texture->LockableMipSurface(0);
    // The surface holds 0xAARRGGBB words in host order, the codec's rows bytes alpha, red, green, blue.
    std::vector<uint8_t> words(pixels.size());
    StoreARGBWords(pixels.data(), width, height, words.data(), width * 4);
    if (surface == nullptr ||
        !manip->CopyMemoryToSurface(words.data(), format, static_cast<int32_t>(width),
                                    static_cast<int32_t>(height), static_cast<int32_t>(width * 4), surface)) {
        return false;
    }
    *out = texture;
    (*out)->AddRef();
    return true;
}

// Hashes the stored bytes only: format, width and height do not enter the value, so equal level
// bytes give equal hashes whatever their shape. Image data without pixels gives 0 as null does.
uint32_t ComputeImageHash(const cIImageData* image) {
    if (image == nullptr || image->PixelData(0) == nullptr) {
        return 0;
    }
    return ImageCRC32(image->PixelData(0), image->LevelDataSize(0));
}

// "..a..b.bmp" loses its leading dots and becomes "a.b.bmp". A name of dots alone is folded to the
// empty text, which becomes "a" if the validity check refuses it.
void FixTroublesomeFilenames(cKJString& name) {
    std::string text(name.Data(), name.Strlen());
    size_t leading = 0;
    while (leading < text.size() && text[leading] == '.') {
        ++leading;
    }
    std::string folded;
    folded.reserve(text.size());
    for (size_t i = leading; i < text.size(); ++i) {
        if (text[i] == '.' && !folded.empty() && folded.back() == '.') {
            continue;
        }
        folded.push_back(text[i]);
    }
    name.FromChar(folded.data(), static_cast<uint32_t>(folded.size()));
    if (IsFileNameValid(name)) {
        return;
    }
    // The file name and its extension as cKJPath splits a bare name: the extension from the last dot.
    const size_t dot = folded.rfind('.');
    const std::string stem = dot == std::string::npos ? folded : folded.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : folded.substr(dot);
    // Only the last dot counts: if refused, "CON.txt" becomes "CONa.txt" and "CON.tar.gz" becomes
    // "CON.tara.gz". Without a dot the "a" goes at the end.
    const std::string fixed = stem + "a" + extension;
    name.FromChar(fixed.data(), static_cast<uint32_t>(fixed.size()));
}

} // namespace nPendra
