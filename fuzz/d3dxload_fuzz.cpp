// Feeds D3DXLoadSurfaceFromMemory random source formats, sizes, pitches, palettes, rectangles and
// filters, into plain surfaces of random formats and sizes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "d3demu/D3DResource.h"
#include "d3demu/D3DX.h"

namespace {

// The first two input bytes index this table modulo its 29 entries, so 30 picks entry 1,
// D3DFMT_A8R8G8B8. Reordering entries changes what a saved input means.
constexpr D3DFORMAT kFormats[] = {
    D3DFMT_R8G8B8,      D3DFMT_A8R8G8B8,     D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
    D3DFMT_A1R5G5B5,    D3DFMT_A4R4G4B4,     D3DFMT_R3G3B2,   D3DFMT_A8,       D3DFMT_A8R3G3B2,
    D3DFMT_X4R4G4B4,    D3DFMT_A2B10G10R10,  D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8, D3DFMT_G16R16,
    D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_A8P8,     D3DFMT_P8,       D3DFMT_L8,
    D3DFMT_A8L8,        D3DFMT_A4L4,         D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,
    D3DFMT_DXT4,        D3DFMT_DXT5,         D3DFMT_UNKNOWN,  D3DFMT_D24S8,
};

// Hands out the input front to back; whatever is left in data and size after the parameters
// becomes the source pixels.
struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        // An exhausted input yields zeros, so even an empty one gives a full set of parameters.
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
};

} // namespace

// Parameters are taken from the input in a fixed order, then the remaining bytes fill the source
// memory and a single load runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const D3DFORMAT sourceFormat = kFormats[in.Byte() % std::size(kFormats)];
    const D3DFORMAT destFormat = kFormats[in.Byte() % std::size(kFormats)];
    // Sides range from 0 to 79, so empty surfaces are tried too.
    const UINT destWidth = in.Byte() % 80;
    const UINT destHeight = in.Byte() % 80;
    // Left and top keep their sign and stay within -3 to 3, while right and bottom span -128 to
    // 127. Braced initialisers evaluate left to right, which fixes the byte order.
    const RECT sourceRect{static_cast<int8_t>(in.Byte()) % 4, static_cast<int8_t>(in.Byte()) % 4,
                          static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte())};
    const uint8_t flags = in.Byte();
    const RECT destRect{static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()),
                        static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte())};
    const UINT pitch = in.Word() % 1024;
    static constexpr DWORD kFilters[] = {
        D3DX_DEFAULT,    D3DX_FILTER_NONE, D3DX_FILTER_POINT, D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE,
        D3DX_FILTER_BOX, 0x30002};
    const DWORD filter = kFilters[in.Byte() % std::size(kFilters)];
    // A key byte is consumed only when bit 4 is set, so that flag also shifts where the source
    // bytes begin.
    const D3DCOLOR key = (flags & 4) ? 0xFF000000u | in.Byte() : 0;

    PALETTEENTRY palette[256];
    std::memset(palette, 0x5A, sizeof palette);

    // The source memory the call may read: pitch bytes for every row (or block row) it covers.
    const size_t rows = sourceRect.bottom > 0 ? static_cast<size_t>(sourceRect.bottom) : 0;
    // Pitch 100 and bottom 5 give 501 bytes; the extra one keeps the vector nonempty when either
    // is zero.
    std::vector<uint8_t> source(static_cast<size_t>(pitch) * rows + 1);
    // A short input leaves the remaining source bytes zero, and a long one is cut to fit.
    std::memcpy(source.data(), in.data, std::min(in.size, source.size()));

    auto* surface = new IDirect3DSurface_Mac();
    surface->AddRef();
    surface->Create(nullptr, D3DRTYPE_SURFACE, 0, nullptr, destFormat, destWidth, destHeight, 0);
    // Flags choose the optional arguments: 0x0B passes the destination rectangle and palette, but
    // a null source.
    D3DXLoadSurfaceFromMemory(surface, nullptr, (flags & 1) ? &destRect : nullptr,
                              (flags & 8) ? nullptr : source.data(), sourceFormat, pitch,
                              (flags & 2) ? palette : nullptr, (flags & 16) ? nullptr : &sourceRect, filter,
                              key);
    surface->Release();
    return 0;
}
