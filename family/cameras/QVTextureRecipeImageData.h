#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "scenegraph/materials/VXSGImageData.h"

// A texture recipe: the size and format of a texture still to be made, and its layers of raw bytes.
class cIQVTextureRecipeImageData : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6AEDE884;

    // Borrowed.
    virtual nVXSceneGraph::cISGResource* AsISGResource() = 0;
    // Stores the format and the level description of width x height; the pixel buffer is emptied and the
    // layers stay.
    virtual void SetSizeAndFormat(uint32_t width, uint32_t height, uint8_t format) = 0;
    // Appends a layer of width x height with a copy of `byteCount` bytes (none for a null pointer).
    virtual void AddLayer(uint32_t width, uint32_t height, uint8_t format, const uint8_t* bytes,
                          uint32_t byteCount) = 0;

protected:
    ~cIQVTextureRecipeImageData() = default;
};

// The texture recipe image data ("_txtr", "6ty"; class and resource type 0x6AEDE879). It holds no pixels:
// the image-data operations answer one level of the recipe's size without data (mip levels 1, sub-images 1,
// data size 0, colour all zero, pixel setters and clears do nothing); the others are cImageData's.
//
// Its block is the type info ("cQVTextureRecipeImageData", version 1), the resource block, then width,
// height, format and layer count, and per layer width, height, byte count and the bytes, all numbers
// unsigned 32-bit little-endian. A layer's own format is not stored: read layers take the recipe's.
// Reading appends to the layers already held. A block whose layer count or byte count exceeds the bytes
// left in the record, or that ends early, is refused with a log line of the group "TextureManager" and
// the recipe keeps its size, format and layers.
//
// QueryInterface answers 0x6AEDE879 and 0x6AEDE884 with cIQVTextureRecipeImageData, other ids as
// cImageData does; the count is the image data's. Main thread.
class cQVTextureRecipeImageData : public nVXSceneGraph::cImageData, public cIQVTextureRecipeImageData {
public:
    static constexpr uint32_t kCLSID = 0x6AEDE879;
    static constexpr uint32_t kVersion = 1;

    // One layer: its level description (size and format) and its bytes.
    struct cLayer {
        cKJAutoRefCount<nVXSceneGraph::cLevelInfo> level;
        std::vector<uint8_t> bytes;
    };

    cQVTextureRecipeImageData();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    const char* NameSuffix() const override { return "_txtr"; }
    const char* NameExtension() const override { return "6ty"; }

    nVXSceneGraph::cISGResource* AsISGResource() override { return this; }
    const nVXSceneGraph::cISGResource* AsISGResource() const override { return this; }
    void SetSizeAndFormat(uint32_t width, uint32_t height, uint8_t format) override;
    void AddLayer(uint32_t width, uint32_t height, uint8_t format, const uint8_t* bytes,
                  uint32_t byteCount) override;

    uint8_t* PixelData(uint32_t level) override;
    const uint8_t* PixelData(uint32_t level) const override;
    uint32_t DataSize() const override;
    uint32_t Width(uint32_t level) const override;
    uint32_t Height(uint32_t level) const override;
    uint32_t Pitch(uint32_t level) const override;
    uint32_t NumMipLevels() const override { return 1; }
    uint32_t NumSubImages() const override { return 1; }
    nVXGraphic4::cColorARGB PixelARGB(uint32_t x, uint32_t y, uint32_t level) const override;
    void ClearRGB(const nVXGraphic4::cColorRGB& color, int32_t level) override;
    void ClearARGB(const nVXGraphic4::cColorARGB& color, int32_t level) override;
    void SetPixelRGB(uint32_t x, uint32_t y, const nVXGraphic4::cColorRGB& color, uint32_t level) override;
    void SetPixelARGB(uint32_t x, uint32_t y, const nVXGraphic4::cColorARGB& color, uint32_t level) override;
    void SetPixelAlpha(uint32_t x, uint32_t y, float alpha, uint32_t level) override;

    uint32_t NumLayers() const { return static_cast<uint32_t>(mLayers.size()); }
    // Borrowed; the index must be below NumLayers.
    const cLayer& Layer(uint32_t index) const { return *mLayers[index]; }

private:
    ~cQVTextureRecipeImageData() override;

    cKJAutoRefCount<nVXSceneGraph::cLevelInfo> mLevel;
    // Stays empty: the recipe has no pixels of its own.
    std::vector<uint8_t> mPixels;
    std::vector<std::unique_ptr<cLayer>> mLayers;
};

// Makes the scene graph's factory the resource factory of the recipe's type (as the common system does
// at start-up), so that the resource manager creates, reads and writes recipes through it.
void QVRegisterTextureRecipeResource();

cIVXUnknown* VXCOM_CreatecQVTextureRecipeImageData();
uint32_t VXCOM_cQVTextureRecipeImageDataCLSID();
