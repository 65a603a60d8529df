/*
 * Writes a Direct3D surface, or a rectangle of it, to an image file: BMP, JPEG or PNG from
 * X8R8G8B8 pixels, DDS from DXT1 blocks. The exported function checks the pair of formats, locks
 * the surface for reading and hands the locked memory with its width and height to a builder or to
 * the codec path. BMP and DDS are built whole in memory and written in one go, while JPEG and PNG
 * are encoded by the image library into the temporary file. Both routes end in cKJAtomicFile's
 * Commit, reached only when the writing has succeeded.
 */
#include <cstring>
#include <vector>

#include "d3demu/D3DX.h"
#include "files/KJAtomicFile.h"
#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/Pixov.h"
#include "imagelib/VXPixov.h"

namespace {

constexpr int32_t kCodecJPEG = 2;
constexpr int32_t kCodecPNG = 4;

// Shifting the low byte out first gives little-endian output whatever the machine's own byte
// order. Bits above the lower 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<uint8_t> BuildBMP(const D3DLOCKED_RECT& locked, uint32_t w, uint32_t h) {
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const uint32_t rowBytes = (w * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * h;
    std::vector<uint8_t> out;
    // A 14-byte file header and a 40-byte info header precede the pixels, so 54 serves both as the
    // pixel offset and as the addition to the file size.
    out.reserve(54 + dataSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h);
    Put16(out, 1);
    Put16(out, 24);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    // Bottom-up rows of blue, green, red.
    for (uint32_t r = 0; r < h; ++r) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t{h - 1 - r} * locked.Pitch;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t p;
            std::memcpy(&p, row + size_t{x} * 4, 4);
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
        }
        // Zero padding up to rowBytes: one byte for a width of 5, none for a width of 4.
        out.resize(out.size() + (rowBytes - w * 3), 0);
    }
    return out;
}

std::vector<uint8_t> BuildDDS(const D3DLOCKED_RECT& locked, uint32_t w, uint32_t h) {
    std::vector<uint8_t> out{'D', 'D', 'S', ' '};
    // The header after the four-byte magic must come to exactly 124 bytes, so the loop counts
    // below matter: 16 + 56 + 12 + 20 + 20.
    Put32(out, 124);
    Put32(out, 0x1006);
    Put32(out, h);
    Put32(out, w);
    for (int i = 0; i < 14; ++i) // pitch, depth, mipmap count, 11 reserved words
        Put32(out, 0);
    Put32(out, 32);
    Put32(out, 4);
    out.insert(out.end(), {'D', 'X', 'T', '1'});
    for (int i = 0; i < 5; ++i) // bit count and masks
        Put32(out, 0);
    for (int i = 0; i < 5; ++i) // caps and reserved
        Put32(out, 0);
    // Block rows one by one, so that a rectangle narrower than the surface is copied as it is.
    const size_t length = size_t{(w + 3) / 4} * 8;
    // A DXT1 block holds 4 by 4 pixels in 8 bytes, and a partial block counts as a whole one: a 10
    // by 6 rectangle gives 2 rows of 3 * 8 = 24 bytes. The pitch here is the distance between
    // block rows, not pixel rows.
    for (uint32_t r = 0; r < (h + 3) / 4; ++r) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t{r} * locked.Pitch;
        out.insert(out.end(), row, row + length);
    }
    return out;
}

bool SaveBytes(const char* path, const std::vector<uint8_t>& bytes) {
    cKJAtomicFile save{cKJString(path)};
    // The chain stops at the first failure, so Commit is not reached after an incomplete write.
    return save.Begin() && save.Write(bytes.data(), bytes.size()) && save.Commit();
}

// JPEG and PNG go through the image library's codecs, as 32-bit alpha, red, green, blue pixels.
bool SaveThroughCodec(const char* path, int32_t codec, const D3DLOCKED_RECT& locked, uint32_t w, uint32_t h) {
    std::vector<uint8_t> pixels(size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t{y} * locked.Pitch;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t p;
            std::memcpy(&p, row + size_t{x} * 4, 4);
            uint8_t* out = &pixels[(size_t{y} * w + x) * 4];
            // The top byte of an X8R8G8B8 pixel carries no alpha, so the output is made opaque:
            // 0x00112233 becomes 255, 0x11, 0x22, 0x33.
            out[0] = 255;
            out[1] = static_cast<uint8_t>(p >> 16);
            out[2] = static_cast<uint8_t>(p >> 8);
            out[3] = static_cast<uint8_t>(p);
        }
    }
    std::unique_ptr<GINFO> info = std::make_unique<GINFO>();
    std::memset(info.get(), 0, sizeof(GINFO));
    info->size = kGInfoSize;
    info->version = kPixovVersion;
    info->width = static_cast<int32_t>(w);
    info->height = static_cast<int32_t>(h);
    info->bitsPerPixel = 32;
    info->sourceDepth = 24;
    info->redBits = info->greenBits = info->blueBits = 8;
    info->quality = 100;

    cKJAtomicFile save{cKJString(path)};
    if (!save.Begin())
        return false;
    bool written = false;
    {
        cKJAutoRefCount<cKJFile> file(new cKJFile(save.TemporaryPath()));
        if (!file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareRead))
            return false;
        {
            // PIXOV_set names no instance, so the lock is held from the codec choice until the
            // instance is closed. Other holders of this lock cannot change the choice in between.
            cKJLock lock(PixovLibraryLock());
            GINSTANCE* instance = nullptr;
            PIXOV_set(codec);
            if (PIXOV_wopen(&instance, file, nullptr, 1) != 0) {
                written = PIXOV_write(instance, info.get(), pixels.data(), static_cast<int32_t>(w * 4)) == 1;
                // The close stands first in the expression so that it runs even after a failed
                // write. The file's own Close below is ordered the same way.
                written = PIXOV_wclose(instance) == 1 && written;
            }
        }
        written = file->Close() && written;
    }
    if (!written) {
        save.NoteFailedWrite();
        return false;
    }
    return save.Commit();
}

} // namespace

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY*, const RECT* sourceRect) {
    if (!path || !surface)
        return D3DERR_INVALIDCALL;
    if (format != D3DXIFF_BMP && format != D3DXIFF_JPG && format != D3DXIFF_PNG && format != D3DXIFF_DDS)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    if (const HRESULT result = surface->GetDesc(&desc); result != D3D_OK)
        return result;
    // Nothing is converted between pixels and blocks, so any other pairing is refused before the
    // surface is locked.
    const bool pixels = desc.Format == D3DFMT_X8R8G8B8 && format != D3DXIFF_DDS;
    const bool blocks = desc.Format == D3DFMT_DXT1 && format == D3DXIFF_DDS;
    if (!pixels && !blocks)
        return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    const RECT& r = sourceRect ? *sourceRect : whole;
    D3DLOCKED_RECT locked{};
    if (const HRESULT result = surface->LockRect(&locked, &r, D3DLOCK_READONLY); result != D3D_OK)
        return result;
    // LockRect has accepted the rectangle by now and pBits points at its top left corner, so the
    // builders count rows and columns from zero.
    const auto w = static_cast<uint32_t>(r.right - r.left);
    const auto h = static_cast<uint32_t>(r.bottom - r.top);
    bool saved = false;
    switch (format) {
    case D3DXIFF_BMP:
        saved = SaveBytes(path, BuildBMP(locked, w, h));
        break;
    case D3DXIFF_DDS:
        saved = SaveBytes(path, BuildDDS(locked, w, h));
        break;
    case D3DXIFF_JPG:
        saved = SaveThroughCodec(path, kCodecJPEG, locked, w, h);
        break;
    // Only PNG can arrive here, since the format check at the top lets four formats through.
    default:
        saved = SaveThroughCodec(path, kCodecPNG, locked, w, h);
        break;
    }
    // The switch has no early return, so the surface is unlocked after a failed save as well.
    surface->UnlockRect();
    return saved ? D3D_OK : D3DERR_INVALIDCALL;
}
