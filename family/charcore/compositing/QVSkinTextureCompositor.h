#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace nVXSceneGraph {
class cIImageData;
} // namespace nVXSceneGraph

namespace nQVSkinCompositionSupport {

// Lays skin textures over each other without leaving block compression (Part 22.230). The base is held
// as one DXT1 block per 4 x 4 square; a further layer replaces the blocks it covers completely by its own
// colour part, leaves alone the blocks it does not touch, and only the blocks two layers really mix are
// decoded to 32-bit pixels (unpacked), blended, and compressed again by PackAllBlocks through the image
// manipulation service's DXT1 encoder. Init with the bottom layer, Blend per further layer, Extract into
// a DXT1 image, Shutdown. Main thread; no logging.
//
// Levels are read only as far as they go: ARGB and RGB pixels outside a level whose sides are not
// multiples of 4 count as alpha 0, and a level whose data is shorter than its blocks or rows need is left
// alone (Init keeps every block zero, Blend and Extract do nothing).
class cQVSkinTextureCompositor {
public:
    // Block layouts of S3TC; every multi-byte field little-endian in memory whatever the host.
    struct DXT1Block {
        uint8_t bytes[8];

        uint16_t Color0() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
        uint16_t Color1() const { return static_cast<uint16_t>(bytes[2] | bytes[3] << 8); }
        // Two bits per pixel, pixel 0 in bits 0-1, row by row.
        uint32_t Indices() const {
            return static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                   static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
        }
        void SetColor0(uint16_t c) {
            bytes[0] = static_cast<uint8_t>(c);
            bytes[1] = static_cast<uint8_t>(c >> 8);
        }
        void SetColor1(uint16_t c) {
            bytes[2] = static_cast<uint8_t>(c);
            bytes[3] = static_cast<uint8_t>(c >> 8);
        }
        void SetIndices(uint32_t i) {
            bytes[4] = static_cast<uint8_t>(i);
            bytes[5] = static_cast<uint8_t>(i >> 8);
            bytes[6] = static_cast<uint8_t>(i >> 16);
            bytes[7] = static_cast<uint8_t>(i >> 24);
        }
        static DXT1Block Make(uint16_t color0, uint16_t color1, uint32_t indices) {
            DXT1Block block{};
            block.SetColor0(color0);
            block.SetColor1(color1);
            block.SetIndices(indices);
            return block;
        }
        bool operator==(const DXT1Block& other) const { return std::memcmp(bytes, other.bytes, 8) == 0; }
    };
    // 64 bits of explicit alpha, 4 bits per pixel (pixel 0 in the low nibble of byte 0), then the colour
    // part.
    struct DXT3Block {
        uint8_t alpha[8];
        DXT1Block color;

        uint32_t Nibble(uint32_t pixel) const { return alpha[pixel >> 1] >> ((pixel & 1) * 4) & 0xF; }
    };
    // Alpha 0, alpha 1, 48 bits of 3-bit indices (pixel 0 in bits 0-2 of the little-endian field), the
    // colour part.
    struct DXT5Block {
        uint8_t alpha0;
        uint8_t alpha1;
        uint8_t indices[6];
        DXT1Block color;

        uint64_t IndexBits() const {
            uint64_t bits = 0;
            for (int i = 5; i >= 0; --i) {
                bits = bits << 8 | indices[i];
            }
            return bits;
        }
    };
    // 16 pixels row by row, alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
    struct UnpackedBlock {
        uint32_t pixels[16];
    };
    static_assert(sizeof(DXT1Block) == 8 && sizeof(DXT3Block) == 16 && sizeof(DXT5Block) == 16 &&
                  sizeof(UnpackedBlock) == 64);

    cQVSkinTextureCompositor() = default;
    cQVSkinTextureCompositor(const cQVSkinTextureCompositor&) = delete;
    cQVSkinTextureCompositor& operator=(const cQVSkinTextureCompositor&) = delete;

    // Sizes the blocks from the level and fills them from the base: DXT1 as it is, DXT3 and DXT5 by
    // their colour parts, ARGB and RGB unpacked; other formats leave every block zero and packed.
    void Init(const nVXSceneGraph::cIImageData& image, uint32_t level);
    // Lays the layer over the blocks; a layer of another size in blocks, or in a format other than
    // DXT1, DXT3, DXT5 and ARGB, changes nothing.
    void Blend(const nVXSceneGraph::cIImageData& layer, uint32_t level);
    // Packs every block and writes them into the level of a DXT1 image of exactly 4 x blocks in size;
    // any other image is left alone (and nothing is packed).
    void Extract(nVXSceneGraph::cIImageData& image, uint32_t level);
    void Shutdown();

    // The per-format steps (the format is not checked again).
    void InitFromDXT1(const nVXSceneGraph::cIImageData& image, uint32_t level);
    void InitFromDXT3(const nVXSceneGraph::cIImageData& image, uint32_t level);
    void InitFromDXT5(const nVXSceneGraph::cIImageData& image, uint32_t level);
    void InitFromARGB(const nVXSceneGraph::cIImageData& image, uint32_t level);
    void InitFromRGB(const nVXSceneGraph::cIImageData& image, uint32_t level);
    void BlendFromDXT1(const nVXSceneGraph::cIImageData& layer, uint32_t level);
    void BlendFromDXT3(const nVXSceneGraph::cIImageData& layer, uint32_t level);
    void BlendFromDXT5(const nVXSceneGraph::cIImageData& layer, uint32_t level);
    void BlendFromARGB(const nVXSceneGraph::cIImageData& layer, uint32_t level);
    void ExtractDXT1(nVXSceneGraph::cIImageData& image, uint32_t level);
    // Compresses every unpacked block through CopySurfaceToSurface and clears its flag: a single run of
    // consecutive unpacked blocks in place, several runs gathered into one call (the blocks are encoded
    // one by one either way).
    void PackAllBlocks();

    static void DecompressDXT1(UnpackedBlock& out, const DXT1Block& block);
    static void DecompressDXT3(UnpackedBlock& out, const DXT3Block& block);
    static void DecompressDXT5(UnpackedBlock& out, const DXT5Block& block);
    // A DXT3 or DXT5 colour part as a DXT1 block decoding to the same colours in four-colour mode.
    static DXT1Block ColorPartToDXT1(const DXT1Block& part);
    // The DXT3 weight of each nibble value, and the eight DXT5 weights of the alpha pair (0 ... 256).
    static const uint32_t kDXT3Weights[16];
    static void DXT5Weights(uint8_t alpha0, uint8_t alpha1, uint32_t weights[8]);
    // dst + (w (src - dst) + 128) / 256 on all four channels, two at a time in 32-bit words.
    static uint32_t BlendPixel(uint32_t dst, uint32_t src, uint32_t weight) {
        const uint32_t dLow = dst & 0x00FF00FFu;
        const uint32_t sLow = src & 0x00FF00FFu;
        const uint32_t low = (dLow + ((weight * (sLow - dLow) + 0x00800080u) >> 8)) & 0x00FF00FFu;
        const uint32_t dHigh = (dst >> 8) & 0x00FF00FFu;
        const uint32_t sHigh = (src >> 8) & 0x00FF00FFu;
        const uint32_t high = ((dst & 0xFF00FF00u) + weight * (sHigh - dHigh) + 0x00800080u) & 0xFF00FF00u;
        return low | high;
    }

    // BlendPixel on 16 pixels with their weights (0 ... 256), several at a time where the host can.
    static void BlendBlock(uint32_t* dst, const uint32_t* src, const uint32_t* weights);

    uint32_t BlocksAcross() const { return mAcross; }
    uint32_t BlocksDown() const { return mDown; }
    uint32_t BlockCount() const { return mAcross * mDown; }
    const DXT1Block* PackedBlocks() const { return mPacked.data(); }
    // An unpacked block's content means something only while its flag is set.
    const UnpackedBlock* UnpackedBlocks() const { return mUnpacked.get(); }
    bool IsUnpacked(uint32_t block) const { return (mFlags[block >> 5] >> (block & 31) & 1) != 0; }
    uint32_t UnpackedCount() const;

private:
    void SetUnpacked(uint32_t block) { mFlags[block >> 5] |= 1u << (block & 31); }
    void ClearUnpacked(uint32_t block) { mFlags[block >> 5] &= ~(1u << (block & 31)); }
    // Decodes the packed block into the unpacked one unless it is unpacked already.
    UnpackedBlock& Unpack(uint32_t block);
    // The layer's block rows when it matches the blocks and holds them all; null otherwise.
    const uint8_t* LayerBlocks(const nVXSceneGraph::cIImageData& layer, uint32_t level, uint32_t blockSize,
                               uint32_t& pitch) const;
    // Reads the 4 x 4 square of an ARGB or RGB level (pixels outside the level alpha 0).
    static void ReadSquare(const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                           uint32_t bytesPerPixel, uint32_t bx, uint32_t by, uint32_t out[16]);
    void InitFromPixels(const nVXSceneGraph::cIImageData& image, uint32_t level, uint32_t bytesPerPixel);

    uint32_t mAcross = 0;
    uint32_t mDown = 0;
    std::vector<DXT1Block> mPacked;
    // Not cleared by Init: a block is written (decoded or copied) whenever its flag is set.
    std::unique_ptr<UnpackedBlock[]> mUnpacked;
    uint32_t mUnpackedCapacity = 0;
    std::vector<uint32_t> mFlags;
};

} // namespace nQVSkinCompositionSupport
