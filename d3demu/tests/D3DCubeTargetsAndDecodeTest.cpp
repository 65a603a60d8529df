/*
 * Writes known pixels into cube faces and block textures through the device, then compares what GL
 * holds with values worked out on the spot. Ready has to succeed before anything is read back,
 * because it makes the device and looks up the two GL calls that the checks go through. ReadLevel
 * fetches a level and leaves the device's texture binding as it was. Source bytes come from a
 * seeded generator, so a failing run can be repeated exactly. The block test also changes a global
 * system version, which TearDown sets again.
 */
#include <squish.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "d3demu/D3DPixelFormats.h"
#include "d3demu/D3DTexture.h"
#include "d3demu/D3DX.h"
#include "d3demu/tests/D3DTestSupport.h"
#include "host/VXHostGL.h"
#include "shell/KRNSystemVersion.h"

// Rendering into chosen faces of a cube render target, D3DXFilterTexture over cube faces, and the
// software decoding of block formats that one renderer kind needs on old systems.

using d3demu::gGL;
using d3demu::GLCallCounter;
using d3dtest::D3DFixture;

namespace {

using GetTexImageFn = void(APIENTRY*)(GLenum, GLint, GLenum, GLenum, void*);
using GetTexLevelParameterivFn = void(APIENTRY*)(GLenum, GLint, GLenum, GLint*);

// The device's colour words hold red, green, blue, alpha from the top byte down.
uint32_t ColourWord(uint32_t argb) {
    // Moves alpha from the top byte to the bottom: 0xFF102030 becomes 0x102030FF.
    return argb << 8 | argb >> 24;
}

// Steps a linear congruential generator and updates the caller's seed, with unsigned arithmetic
// that wraps by design. The lowest byte is dropped because the low bits of such a generator repeat
// after very few steps; callers use the low byte of what remains.
uint32_t Next(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

} // namespace

// Adds reading textures back from GL to the device fixture, and cleans up the global state that
// the block test changes.
class D3DCubeAndDecode : public D3DFixture {
protected:
    void TearDown() override {
        // The version is global to the process, so without this line a later test would run under
        // the last version a case had set.
        KRN::mGestaltOSVersion = 0x1039;
        D3DFixture::TearDown();
    }
    // Makes a 16 x 16 device and looks up the GL calls through its context, so the device must
    // come first. False means that either step failed and that ReadLevel must not be called.
    bool Ready() {
        if (!MakeDevice(16, 16))
            return false;
        mGetTexImage = reinterpret_cast<GetTexImageFn>(mDevice->MacContext()->ProcAddress("glGetTexImage"));
        mGetLevelParameter = reinterpret_cast<GetTexLevelParameterivFn>(
            mDevice->MacContext()->ProcAddress("glGetTexLevelParameteriv"));
        return mGetTexImage && mGetLevelParameter;
    }
    // The pixels GL holds for one level of `target` (bound on `bindTarget`), as 32-bit ARGB or,
    // with `bytes` 1, one luminance byte per pixel.
    std::vector<uint8_t> ReadLevel(GLenum bindTarget, GLuint name, GLenum target, GLint level, size_t pixels,
                                   uint32_t bytes = 4) {
        // The device binds through a shadow of GL's bindings: put back what was bound.
        GLint previous = 0;
        // The query takes the name of a binding, not of a target, so the target has to be mapped
        // to it.
        gGL.GetIntegerv(bindTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP
                                                          : GL_TEXTURE_BINDING_2D,
                        &previous);
        gGL.BindTexture(bindTarget, name);
        std::vector<uint8_t> out(pixels * bytes);
        // GL pads rows to 4 bytes by default. A 2 x 2 luminance level would then need 4 + 2 = 6
        // bytes and run past the 4 that the vector holds.
        gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
        // This format and type pair gives 32-bit words with alpha in the top byte, which lie in
        // memory as B, G, R, A on a little-endian machine.
        if (bytes == 4)
            mGetTexImage(target, level, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
        else
            mGetTexImage(target, level, GL_LUMINANCE, GL_UNSIGNED_BYTE, out.data());
        gGL.BindTexture(bindTarget, static_cast<GLuint>(previous));
        return out;
    }

    // Both pointers stay null until Ready has run.
    GetTexImageFn mGetTexImage = nullptr;
    GetTexLevelParameterivFn mGetLevelParameter = nullptr;
};

// Each face gets its own colour, with a band over its top rows, whether the caller goes back to
// the back buffer between faces or moves straight from one face to the next.
TEST_F(D3DCubeAndDecode, CubeRenderTargetFacesReceiveWhatWasDrawnIntoThem) {
    ASSERT_TRUE(Ready());
    constexpr UINT kEdge = 8;
    // Indexed by face number. No two are alike, so a face that received another one's drawing is
    // recognised by its colour.
    const uint32_t colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    // Moving straight from face to face keeps a cube face as the target throughout, while the
    // detour sets a different surface each time; the device has to switch faces correctly in both.
    for (const bool viaBackBuffer : {true, false}) {
        SCOPED_TRACE(viaBackBuffer ? "back buffer between faces" : "face after face");
        IDirect3DCubeTexture9* cube = nullptr;
        ASSERT_EQ(mDevice->CreateCubeTexture(kEdge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                             D3DPOOL_DEFAULT, &cube, nullptr),
                  D3D_OK);
        IDirect3DSurface9* backBuffer = nullptr;
        // Keeps a reference to the back buffer so that it can be made the target again later.
        ASSERT_EQ(mDevice->GetRenderTarget(0, &backBuffer), D3D_OK);
        // Faces in an order other than their numbers, so that a face taken from its neighbour shows.
        for (const uint32_t f : {4u, 1u, 5u, 0u, 3u, 2u}) {
            IDirect3DSurface9* face = nullptr;
            ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), 0, &face), D3D_OK);
            ASSERT_EQ(mDevice->SetRenderTarget(0, face), D3D_OK);
            ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, ColourWord(colours[f]), 1.0f, 0), D3D_OK);
            // The band covers rows 0 and 1 of 8. Its colour carries the face number in blue, 0x30
            // to 0x35, and its place at the top shows whether a face was drawn upside down.
            const D3DRECT band{0, 0, static_cast<LONG>(kEdge), 2};
            ASSERT_EQ(mDevice->Clear(1, &band, D3DCLEAR_TARGET, ColourWord(0xFF102030u + f), 1.0f, 0),
                      D3D_OK);
            face->Release();
            if (viaBackBuffer) {
                ASSERT_EQ(mDevice->SetRenderTarget(0, backBuffer), D3D_OK);
            }
        }
        // After the direct route the last face is still the render target here; this takes it off
        // the device before the cube is read and released.
        ASSERT_EQ(mDevice->SetRenderTarget(0, backBuffer), D3D_OK);
        backBuffer->Release();
        EXPECT_EQ(gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR));

        const GLuint name = static_cast<IDirect3DCubeTexture_Mac*>(cube)->MacTextureName();
        for (uint32_t f = 0; f < 6; ++f) {
            SCOPED_TRACE(f);
            // GL numbers the six face targets one after another from positive X, so adding the
            // face number selects the face.
            const std::vector<uint8_t> bytes =
                ReadLevel(GL_TEXTURE_CUBE_MAP, name, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, kEdge * kEdge);
            std::vector<uint32_t> pixels(kEdge * kEdge);
            std::memcpy(pixels.data(), bytes.data(), bytes.size());
            // Rows 1 and 2 lie on either side of the band's edge, and rows 0 and 7 are the outer
            // ones, so a flipped face or a band of the wrong height fails.
            EXPECT_EQ(pixels[0 * kEdge + 3], 0xFF102030u + f) << "the band is the face's row 0";
            EXPECT_EQ(pixels[1 * kEdge + 7], 0xFF102030u + f);
            EXPECT_EQ(pixels[2 * kEdge + 0], colours[f]);
            EXPECT_EQ(pixels[7 * kEdge + 5], colours[f]);
        }
        // Reaching 0 shows that neither the faces handed out nor the render target setting still
        // hold the cube.
        EXPECT_EQ(cube->Release(), 0u);
    }
}

// Every face's chain comes from that face's source level: each lower level is the truncated
// per-byte mean of the 2 x 2 pixels above it, in the level memory and in GL; levels above the
// source are left alone.
TEST_F(D3DCubeAndDecode, FilterTextureFillsEveryFaceFromItsOwnSource) {
    ASSERT_TRUE(Ready());
    struct Case {
        D3DFORMAT format;
        uint32_t bytes;
        UINT source;
    };
    constexpr UINT kEdge = 8;
    // The cases cover four-byte pixels, one-byte pixels, and a source of level 1, where level 0
    // must survive unchanged.
    for (const Case c : {Case{D3DFMT_A8R8G8B8, 4, 0}, Case{D3DFMT_L8, 1, 0}, Case{D3DFMT_A8R8G8B8, 4, 1}}) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " source " << c.source);
        IDirect3DCubeTexture9* cube = nullptr;
        ASSERT_EQ(mDevice->CreateCubeTexture(kEdge, 0, 0, c.format, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
        const UINT levels = cube->GetLevelCount();
        // A level count of 0 asks for the full chain: edges of 8, 4, 2 and 1.
        ASSERT_EQ(levels, 4u);
        // expected[face][level]: what each level must hold afterwards.
        std::vector<std::vector<uint8_t>> expected[6];
        uint32_t seed = 99 + c.source;
        for (uint32_t f = 0; f < 6; ++f) {
            const auto face = static_cast<D3DCUBEMAP_FACES>(f);
            expected[f].resize(levels);
            // Fills the source and whatever lies above it with unrelated bytes. With source 1,
            // level 0 is not the origin of level 1, so a filter that started from level 0 would
            // give a different chain.
            for (UINT level = 0; level <= c.source; ++level) {
                const UINT edge = kEdge >> level;
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(cube->LockRect(face, level, &locked, nullptr, 0), D3D_OK);
                // The loop below writes the level as one run of bytes, which is right only if rows
                // have no padding.
                ASSERT_EQ(locked.Pitch, static_cast<INT>(edge * c.bytes));
                auto* bits = static_cast<uint8_t*>(locked.pBits);
                for (size_t i = 0; i < size_t{edge} * edge * c.bytes; ++i)
                    bits[i] = static_cast<uint8_t>(Next(seed));
                expected[f][level].assign(bits, bits + size_t{edge} * edge * c.bytes);
                ASSERT_EQ(cube->UnlockRect(face, level), D3D_OK);
            }
            for (UINT level = c.source + 1; level < levels; ++level) {
                const UINT above = kEdge >> (level - 1);
                const UINT edge = kEdge >> level;
                // Works from the expected level just above, not from the source, because the
                // truncation of one level carries over into the next.
                const std::vector<uint8_t>& in = expected[f][level - 1];
                std::vector<uint8_t>& out = expected[f][level];
                out.resize(size_t{edge} * edge * c.bytes);
                for (UINT y = 0; y < edge; ++y)
                    for (UINT x = 0; x < edge; ++x)
                        for (uint32_t b = 0; b < c.bytes; ++b) {
                            const auto at = [&](UINT px, UINT py) {
                                return static_cast<uint32_t>(in[(size_t{py} * above + px) * c.bytes + b]);
                            };
                            // The shift drops the remainder: bytes 1, 2, 2, 2 add up to 7 and give
                            // 1, where rounding would give 2. Channels are averaged apart, so
                            // nothing carries from one into another.
                            out[(size_t{y} * edge + x) * c.bytes + b] =
                                static_cast<uint8_t>((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) +
                                                      at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >>
                                                     2);
                        }
            }
        }
        ASSERT_EQ(D3DXFilterTexture(cube, nullptr, c.source, D3DX_DEFAULT), D3D_OK);

        const GLuint name = static_cast<IDirect3DCubeTexture_Mac*>(cube)->MacTextureName();
        for (uint32_t f = 0; f < 6; ++f) {
            const auto face = static_cast<D3DCUBEMAP_FACES>(f);
            for (UINT level = 0; level < levels; ++level) {
                SCOPED_TRACE(::testing::Message() << "face " << f << " level " << level);
                const UINT edge = kEdge >> level;
                const size_t size = size_t{edge} * edge * c.bytes;
                D3DLOCKED_RECT locked{};
                // Locked for reading only, since this pass inspects the level and must not count
                // as a change to it.
                ASSERT_EQ(cube->LockRect(face, level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
                const auto* bits = static_cast<const uint8_t*>(locked.pBits);
                EXPECT_EQ(std::vector<uint8_t>(bits, bits + size), expected[f][level]) << "level memory";
                ASSERT_EQ(cube->UnlockRect(face, level), D3D_OK);
                // The level memory and GL's copy are checked apart, because a filter could fill
                // the first correctly and never upload it.
                EXPECT_EQ(ReadLevel(GL_TEXTURE_CUBE_MAP, name, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f,
                                    static_cast<GLint>(level), size_t{edge} * edge, c.bytes),
                          expected[f][level])
                    << "uploaded level";
            }
        }
        EXPECT_EQ(gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        cube->Release();
    }

    IDirect3DCubeTexture9* blocks = nullptr;
    ASSERT_EQ(mDevice->CreateCubeTexture(8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &blocks, nullptr), D3D_OK);
    // Block formats hold no separate pixels to average, and the filter must refuse them.
    EXPECT_EQ(D3DXFilterTexture(blocks, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    blocks->Release();
}

// Block levels go up as decoded pixels only on the one renderer kind under systems before 10.3.3;
// elsewhere as compressed data. Either way GL holds the blocks' colours (libsquish decodes the
// same blocks), every level of the chain down to partial blocks, and a second upload of a level
// replaces it as a sub-image without setting mipmap generation.
TEST_F(D3DCubeAndDecode, BlockLevelsAreDecodedInSoftwareOnlyWhereTheRendererNeedsIt) {
    ASSERT_TRUE(Ready());
    // The last member is the internal format GL must report; it is looked at only in cases where
    // decoded is true.
    struct Case {
        D3DFORMAT format;
        uint32_t rendererKind;
        int32_t version;
        bool decoded;
        GLint decodedInternal;
    };
    constexpr uint32_t kNVIDIA = 1;
    constexpr uint32_t kATI = 2;
    constexpr uint32_t kOther = 0xFFFF;
    // The NVIDIA cases stand on both sides of the limit, 0x1032 decoded and 0x1033 not. The ATI
    // case and the last one keep an old version and change only the kind, so neither condition is
    // enough alone.
    const Case cases[] = {
        {D3DFMT_DXT1, kNVIDIA, 0x1032, true, GL_RGB5_A1}, {D3DFMT_DXT3, kNVIDIA, 0x1032, true, GL_RGBA},
        {D3DFMT_DXT5, kNVIDIA, 0x1032, true, GL_RGBA},    {D3DFMT_DXT5, kNVIDIA, 0x1033, false, 0},
        {D3DFMT_DXT1, kNVIDIA, 0x1040, false, 0},         {D3DFMT_DXT5, kATI, 0x1032, false, 0},
        {D3DFMT_DXT1, kOther, 0x1020, false, 0},
    };
    constexpr UINT kEdge = 8;
    uint32_t seed = 4242;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " kind " << c.rendererKind
                                          << " version 0x" << std::hex << c.version);
        // Kind and version are both set before the texture is made, so they hold for its creation
        // as well as its uploads.
        mDevice->MacSetRendererKind(c.rendererKind);
        KRN::mGestaltOSVersion = c.version;
        const bool dxt1 = c.format == D3DFMT_DXT1;
        // A DXT1 block of 4 x 4 pixels takes 8 bytes; the other two formats add 8 bytes of alpha.
        const size_t blockBytes = dxt1 ? 8 : 16;
        const int squishFlags = dxt1                      ? squish::kDxt1
                                : c.format == D3DFMT_DXT3 ? squish::kDxt3
                                                          : squish::kDxt5;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(kEdge, kEdge, 0, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), 4u);
        const GLuint name = static_cast<IDirect3DTexture_Mac*>(texture)->MacTextureName();
        // Level 0 twice (the second time a re-upload), then the rest of the chain: 4 x 4, 2 x 2, 1 x 1.
        const UINT order[] = {0, 0, 1, 2, 3};
        for (size_t step = 0; step < std::size(order); ++step) {
            const UINT level = order[step];
            const UINT edge = kEdge >> level;
            // Rounds up to whole blocks: an edge of 8 needs 2, while edges of 4, 2 and 1 need 1
            // each.
            const UINT blocksPerSide = (edge + 3) / 4;
            SCOPED_TRACE(::testing::Message() << "level " << level << " step " << step);
            std::vector<uint8_t> blocks(size_t{blocksPerSide} * blocksPerSide * blockBytes);
            // Random bytes will do because any bit pattern is a valid block in these formats.
            for (uint8_t& b : blocks)
                b = static_cast<uint8_t>(Next(seed));
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
            std::memcpy(locked.pBits, blocks.data(), blocks.size());
            // Counting starts after the lock and the copy, so the numbers below belong to the
            // unlock alone.
            GLCallCounter calls;
            ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
            const uint32_t images = calls.Count("glTexImage2D") + calls.Count("glTexSubImage2D");
            const uint32_t compressed =
                calls.Count("glCompressedTexImage2D") + calls.Count("glCompressedTexSubImage2D");
            // Exactly one upload by exactly one route: a level sent both ways, or twice, fails as
            // surely as one not sent.
            EXPECT_EQ(images, c.decoded ? 1u : 0u);
            EXPECT_EQ(compressed, c.decoded ? 0u : 1u);
            const uint32_t subImages =
                calls.Count("glTexSubImage2D") + calls.Count("glCompressedTexSubImage2D");
            EXPECT_EQ(subImages, step == 1 ? 1u : 0u) << "only a level given before goes up as a sub-image";
            // An extra call here would mean that some other texture parameter was set during the
            // upload.
            EXPECT_EQ(calls.Count("glTexParameteri"), level == 0 ? 2u : 1u)
                << "level limits, no mipmap generation";

            // -1 is neither GL_TRUE nor GL_FALSE, so a query without an answer fails either way.
            GLint isCompressed = -1;
            GLint internal = 0;
            // The unlock left the texture bound.
            mGetLevelParameter(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_COMPRESSED,
                               &isCompressed);
            mGetLevelParameter(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_INTERNAL_FORMAT,
                               &internal);
            EXPECT_EQ(isCompressed, c.decoded ? GL_FALSE : GL_TRUE);
            if (c.decoded) {
                EXPECT_EQ(internal, c.decodedInternal);
            }

            const std::vector<uint8_t> argb =
                ReadLevel(GL_TEXTURE_2D, name, GL_TEXTURE_2D, static_cast<GLint>(level), size_t{edge} * edge);
            // What GL must hold, R, G, B, A: the library's own decoding where it decodes (that decoder
            // is checked against libsquish elsewhere), libsquish's where GL decodes the blocks.
            std::vector<uint8_t> want(size_t{edge} * edge * 4);
            if (c.decoded && dxt1) {
                const auto packed = d3demu::DecompressDXT1_1555(blocks.data(), edge, edge);
                // Spreads 5 bits over 8 by repeating the top ones at the bottom, so that 31 gives
                // 248 | 7 = 255 and 16 gives 128 | 4 = 132.
                const auto widen = [](uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
                for (size_t i = 0; i < size_t{edge} * edge; ++i) {
                    // The word holds alpha in bit 15, then five bits each of red, green and blue;
                    // the single alpha bit becomes 0 or 255.
                    const uint16_t p = packed[i];
                    want[i * 4 + 0] = widen(p >> 10 & 31);
                    want[i * 4 + 1] = widen(p >> 5 & 31);
                    want[i * 4 + 2] = widen(p & 31);
                    want[i * 4 + 3] = p >> 15 ? 255 : 0;
                }
            } else if (c.decoded) {
                const auto pixels = d3demu::ConvertTo8888(c.format, nullptr, blocks.data(), 0, edge, edge);
                for (size_t i = 0; i < size_t{edge} * edge; ++i)
                    for (int k = 0; k < 4; ++k)
                        want[i * 4 + k] = static_cast<uint8_t>(pixels[i] >> (k == 3 ? 24 : 16 - 8 * k));
            } else {
                // The blocks are decoded at their full size and then cropped. The 2 x 2 level
                // decodes to 4 x 4, and the first two pixels of its first two rows are kept.
                const UINT padded = blocksPerSide * 4;
                std::vector<uint8_t> oracle(size_t{padded} * padded * 4);
                squish::DecompressImage(oracle.data(), static_cast<int>(padded), static_cast<int>(padded),
                                        blocks.data(), squishFlags);
                for (UINT y = 0; y < edge; ++y)
                    std::copy_n(&oracle[size_t{y} * padded * 4], size_t{edge} * 4,
                                &want[size_t{y} * edge * 4]);
            }
            for (size_t i = 0; i < size_t{edge} * edge; ++i) {
                SCOPED_TRACE(::testing::Message() << "pixel " << i % edge << ", " << i / edge);
                const uint8_t* got = &argb[i * 4]; // B, G, R, A
                const uint8_t* expect = &want[i * 4];
                // Alpha is compared first because it decides whether the colour counts at all. A
                // difference of 1 is allowed, since decoders may round blended colours
                // differently.
                ASSERT_LE(std::abs(got[3] - expect[3]), 1);
                // DXT1's transparent texels need not agree on their colour between decoders.
                if (dxt1 && expect[3] == 0)
                    continue;
                // The two sides order their bytes differently, so index 2 of what GL gave is red
                // and is compared with index 0.
                ASSERT_LE(std::abs(got[2] - expect[0]), 1);
                ASSERT_LE(std::abs(got[1] - expect[1]), 1);
                ASSERT_LE(std::abs(got[0] - expect[2]), 1);
            }
        }
        EXPECT_EQ(gGL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        texture->Release();
    }
}
