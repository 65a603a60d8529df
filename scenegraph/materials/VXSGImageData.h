#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "text/KJString.h"

namespace nVXGraphic4 {
class cIPixelFormat;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

class cLevelInfo;

// The CPU-side form of a texture: a pixel format and one sub-image (six for a cube), each a chain of mip
// levels (level 0 the largest) with a representative colour and a bump scale. Every per-sub-image
// operation acts on the selected sub-image. Pixel coordinates and level numbers are not checked: callers
// keep them inside the selected sub-image. Pixel accessors know codes 1 to 3 only; setters and clears do
// nothing on other formats and getters read them as white with alpha 1. Main thread.
class cIImageData : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xFC49F6EE;

    enum tFormat : uint32_t {
        kFormatNone = 0,
        // A 32-bit value 0xAARRGGBB per pixel.
        kFormatARGB8888 = 1,
        // A 24-bit value 0xRRGGBB per pixel, least significant byte first (blue, green, red).
        kFormatRGB888 = 2,
        kFormatA8 = 3,
        kFormatDXT1 = 4,
        kFormatDXT3 = 5,
        // Height maps.
        kFormatL8 = 6,
        kFormatL16 = 7,
        kFormatDXT5 = 8,
        // The normal map a height map turns into, laid out as code 2.
        kFormatNormalMap888 = 9,
    };
    // The level argument of the clears that stands for every level.
    static constexpr int32_t kAllLevels = -1;

    // A new image data with this one's format, relative resolution, selection, image name and sub-images,
    // whose levels are the same records (one more reference each); no resource name or key. The result
    // carries one reference.
    virtual bool Clone(cIImageData** out) = 0;
    virtual cISGResource* AsISGResource() = 0;
    // Sets the format, the relative resolution and selection 0, resizes the sub-images to `subImages`
    // (new ones white with bump scale 10) and rebuilds every chain: `levels` levels halving from
    // `width` x `height` down to 1 x 1, a single one when a side is not a power of two. The new buffers are
    // not cleared. False, changing nothing, for a side of 0.
    virtual bool Init(uint32_t width, uint32_t height, uint32_t levels, tFormat format,
                      float relativeResolution, uint32_t subImages) = 0;
    virtual void SelectSubImage(uint32_t index) = 0;
    virtual uint8_t* PixelData(uint32_t level) = 0;
    virtual void SetRelativeResolution(float relativeResolution) = 0;
    virtual void SetRepresentativeColor(const nVXGraphic4::cColorARGB& color) = 0;
    virtual void SetBumpScale(float scale) = 0;
    // Null or "" clears the name.
    virtual void SetImageName(const char* name) = 0;
    // Rebuilds the levels below level 0 down to 1 x 1, each resampled from level 0.
    virtual void GenerateMipLevels() = 0;
    // Removes the `count` largest levels, always keeping the smallest.
    virtual void DiscardTopMipLevels(uint32_t count) = 0;
    // Converts every level of every sub-image. Allowed: from codes 1 to 5 and 8 to any code 1 to 8, and
    // from the height maps to the normal map; any other change, or one the graphics layer cannot carry
    // out, answers false and changes nothing.
    virtual bool ChangeFormat(tFormat format) = 0;
    virtual void ClearRGB(const nVXGraphic4::cColorRGB& color, int32_t level) = 0;
    virtual void ClearARGB(const nVXGraphic4::cColorARGB& color, int32_t level) = 0;
    virtual void SetPixelRGB(uint32_t x, uint32_t y, const nVXGraphic4::cColorRGB& color, uint32_t level) = 0;
    virtual void SetPixelARGB(uint32_t x, uint32_t y, const nVXGraphic4::cColorARGB& color,
                              uint32_t level) = 0;
    virtual void SetPixelAlpha(uint32_t x, uint32_t y, float alpha, uint32_t level) = 0;
    // The level's own resource, borrowed, to name it and give it a segment before it is saved on its own.
    virtual cISGResource* AsISGResourceForLevel(uint32_t level) = 0;
    // Whether the next WriteTo saves the level as a resource of its own.
    virtual void SaveLevelResourceAsFile(uint32_t level, bool separate) = 0;
    virtual const cISGResource* AsISGResource() const = 0;
    // At least one sub-image, the selected one has a level, and level 0 has pixels.
    virtual bool IsInitialized() const = 0;
    virtual uint32_t NumSubImages() const = 0;
    virtual uint32_t Width(uint32_t level) const = 0;
    virtual uint32_t Height(uint32_t level) const = 0;
    virtual uint32_t Pitch(uint32_t level) const = 0;
    virtual const uint8_t* PixelData(uint32_t level) const = 0;
    // The bytes of all levels of the selected sub-image.
    virtual uint32_t DataSize() const = 0;
    virtual uint32_t LevelDataSize(uint32_t level) const = 0;
    virtual uint32_t NumMipLevels() const = 0;
    virtual tFormat Format() const = 0;
    // Borrowed, never null (the unknown format for codes without one).
    virtual nVXGraphic4::cIPixelFormat* PixelFormat() const = 0;
    virtual float RelativeResolution() const = 0;
    virtual nVXGraphic4::cColorARGB RepresentativeColor() const = 0;
    virtual float BumpScale() const = 0;
    // Null when the image has no name.
    virtual const char* ImageName() const = 0;
    virtual nVXGraphic4::cColorRGB PixelRGB(uint32_t x, uint32_t y, uint32_t level) const = 0;
    virtual nVXGraphic4::cColorARGB PixelARGB(uint32_t x, uint32_t y, uint32_t level) const = 0;
    virtual float PixelAlpha(uint32_t x, uint32_t y, uint32_t level) const = 0;

protected:
    ~cIImageData() = default;
};

// Row pitch and size in bytes of a level of the format (DXT codes count 4 x 4 blocks); 0 for unknown
// codes.
uint32_t ImageRowPitch(uint32_t width, cIImageData::tFormat format);
uint32_t ImageLevelSize(uint32_t width, uint32_t height, cIImageData::tFormat format);
// The graphics layer's pixel format of the code; the unknown format for codes without one.
nVXGraphic4::cIPixelFormat* ImagePixelFormat(cIImageData::tFormat format);

// One mip level ("_lifo", "6li"), a resource of its own so that it can be stored apart from its image.
// Its block is the type info ("cLevelInfo", kCLSID, 9), the resource block, width, height, pitch and the
// byte count followed by the bytes. The format code is not stored: the image that loads a level gives it.
// Levels are shared by reference between images and the resource cache.
class cLevelInfo : public cSGResource {
public:
    static constexpr uint32_t kCLSID = 0xED534136;
    static constexpr uint32_t kIID = 0x0D54228E;
    static constexpr uint32_t kVersion = 9;

    cLevelInfo();
    // Pitch and data size by the format; the buffer stays empty.
    cLevelInfo(uint32_t width, uint32_t height, cIImageData::tFormat format);
    // Copies the description, the flags and the pixels.
    cLevelInfo& operator=(const cLevelInfo& other);
    cLevelInfo(const cLevelInfo&) = delete;

    // kIID gives the level itself; every other id goes to the resource.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Refuses, with a log line and the level left empty, a block whose byte count exceeds what a
    // 32-bit pixel level of its size could need.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;
    const char* NameSuffix() const override { return "_lifo"; }
    const char* NameExtension() const override { return "6li"; }

    virtual cISGResource* AsISGResource() { return this; }
    virtual const cISGResource* AsISGResource() const { return this; }
    virtual void SaveResourceAsFile(bool separate) { mSaveAsResource = separate; }
    virtual bool ShouldSaveResourceAsFile() const { return mSaveAsResource; }
    // On this host file order and memory order are the same bytes: the first only records that the
    // level is in memory order, the second has nothing to change.
    void SwizzleToBigEndian() { mMemoryOrder = 1; }
    void Swizzle() {}

    uint32_t Width() const { return mWidth; }
    uint32_t Height() const { return mHeight; }
    uint32_t Pitch() const { return mPitch; }
    uint32_t DataSize() const { return mDataSize; }
    uint8_t* Buffer() { return mBuffer.get(); }
    const uint8_t* Buffer() const { return mBuffer.get(); }
    uint32_t BufferSize() const { return mBufferSize; }
    // A buffer of `size` bytes, zeroed when `clear` is set.
    void AllocateBuffer(uint32_t size, bool clear);
    cIImageData::tFormat FormatCode() const { return mFormat; }
    void SetFormatCode(cIImageData::tFormat format) { mFormat = format; }
    bool InMemoryOrder() const { return mMemoryOrder != 0; }
    void SetFileOrder() { mMemoryOrder = 0; }

private:
    ~cLevelInfo() override;

    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mPitch = 0;
    uint32_t mDataSize = 0;
    bool mSaveAsResource = false;
    std::unique_ptr<uint8_t[]> mBuffer;
    uint32_t mBufferSize = 0;
    cIImageData::tFormat mFormat = cIImageData::kFormatNone;
    uint32_t mMemoryOrder = 1;
};

// The image data resource ("_txtr", "6tx"). Its block (version 9; older versions are read) is the type
// info ("cImageData", kCLSID), the resource block, width, height, format and level count of the selected
// sub-image, the relative resolution, the sub-image count, the selection and the image name, then per
// sub-image its level entries, smallest first (inline bytes or the name of a level resource), its
// representative colour and its bump scale.
//
// Reading drops the largest levels when the global property "imageDataSizeReductionOnLoad" asks for it
// (and "ignoreImageDataSizeReductionOnLoad" is not true), without reading them. A block with sizes or
// counts out of range, an inline entry shorter than its level, or a sub-image whose stored entries do not
// reach every level of its chain is refused with a log line and builds nothing; a level's buffer is made
// only once its bytes have been read, so a block allocates no more than it holds. A level resource that
// cannot be loaded, or does not fit the level it stands for, turns the image into one 32-bit level showing
// the missing name, and the read still succeeds.
class cImageData : public cSGResource, public cIImageData {
public:
    static constexpr uint32_t kCLSID = 0x1C4A276C;
    static constexpr uint32_t kVersion = 9;
    // The limits of a stored block.
    static constexpr uint32_t kMaxSide = 16384;
    static constexpr uint32_t kMaxLevels = 32;
    static constexpr uint32_t kMaxSubImages = 6;
    // The largest side of the picture that stands in for a missing level.
    static constexpr uint32_t kMaxMissingSide = 512;

    struct cSubImage {
        std::deque<cKJAutoRefCount<cLevelInfo>> levels;
        nVXGraphic4::cColorARGB color{1.0f, 1.0f, 1.0f, 1.0f};
        float bumpScale = 10.0f;
    };

    cImageData() = default;
    cImageData(const cImageData&) = delete;
    cImageData& operator=(const cImageData&) = delete;

    // cIImageData's id gives that face; every other id goes to the resource.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;
    const char* NameSuffix() const override { return "_txtr"; }
    const char* NameExtension() const override { return "6tx"; }

    bool Clone(cIImageData** out) override;
    cISGResource* AsISGResource() override { return this; }
    const cISGResource* AsISGResource() const override { return this; }
    bool Init(uint32_t width, uint32_t height, uint32_t levels, tFormat format, float relativeResolution,
              uint32_t subImages) override;
    void SelectSubImage(uint32_t index) override { mSelected = index; }
    uint8_t* PixelData(uint32_t level) override;
    const uint8_t* PixelData(uint32_t level) const override;
    void SetRelativeResolution(float relativeResolution) override {
        mRelativeResolution = relativeResolution;
    }
    void SetRepresentativeColor(const nVXGraphic4::cColorARGB& color) override;
    void SetBumpScale(float scale) override;
    void SetImageName(const char* name) override;
    void GenerateMipLevels() override;
    void DiscardTopMipLevels(uint32_t count) override;
    bool ChangeFormat(tFormat format) override;
    void ClearRGB(const nVXGraphic4::cColorRGB& color, int32_t level) override;
    void ClearARGB(const nVXGraphic4::cColorARGB& color, int32_t level) override;
    void SetPixelRGB(uint32_t x, uint32_t y, const nVXGraphic4::cColorRGB& color, uint32_t level) override;
    void SetPixelARGB(uint32_t x, uint32_t y, const nVXGraphic4::cColorARGB& color, uint32_t level) override;
    void SetPixelAlpha(uint32_t x, uint32_t y, float alpha, uint32_t level) override;
    cISGResource* AsISGResourceForLevel(uint32_t level) override;
    void SaveLevelResourceAsFile(uint32_t level, bool separate) override;
    bool IsInitialized() const override;
    uint32_t NumSubImages() const override { return static_cast<uint32_t>(mSubImages.size()); }
    uint32_t Width(uint32_t level) const override;
    uint32_t Height(uint32_t level) const override;
    uint32_t Pitch(uint32_t level) const override;
    uint32_t DataSize() const override;
    uint32_t LevelDataSize(uint32_t level) const override;
    uint32_t NumMipLevels() const override;
    tFormat Format() const override { return mFormat; }
    nVXGraphic4::cIPixelFormat* PixelFormat() const override;
    float RelativeResolution() const override { return mRelativeResolution; }
    nVXGraphic4::cColorARGB RepresentativeColor() const override;
    float BumpScale() const override;
    const char* ImageName() const override;
    nVXGraphic4::cColorRGB PixelRGB(uint32_t x, uint32_t y, uint32_t level) const override;
    nVXGraphic4::cColorARGB PixelARGB(uint32_t x, uint32_t y, uint32_t level) const override;
    float PixelAlpha(uint32_t x, uint32_t y, uint32_t level) const override;

    // The selected sub-image's level record, borrowed.
    cLevelInfo* Level(uint32_t level) const;
    const cSubImage& SubImage(uint32_t index) const { return mSubImages[index]; }

protected:
    // Derived image resources (the texture recipe of the cameras library) are destroyed through Release.
    ~cImageData() override = default;
    // Replaces the format code only; the sub-images and their levels stay as they are.
    void SetFormatCode(tFormat format) { mFormat = format; }

private:
    // Rebuilds the chain of `subImage` from (width, height) with at most `levels` levels of `format`;
    // without `allocate` the levels get no buffers (reading gives each its bytes as they come).
    static void InitImage(cSubImage& subImage, uint32_t width, uint32_t height, uint32_t levels,
                          tFormat format, bool allocate = true);
    // Init, the levels without buffers when `allocate` is false.
    void Shape(uint32_t width, uint32_t height, uint32_t levels, tFormat format, float relativeResolution,
               uint32_t subImages, bool allocate);
    cSubImage* Selected();
    const cSubImage* Selected() const;
    // The pixel of the selected sub-image's level, null when the format has none of that size.
    uint8_t* PixelAddress(uint32_t x, uint32_t y, uint32_t level, uint32_t bytesPerPixel) const;
    // The level records that a clear touches.
    std::vector<cLevelInfo*> ClearedLevels(int32_t level) const;

    // Reading and writing (VXSGImageDataPersist.cpp).
    struct cBlockHeader;
    // What reading one sub-image's levels came to.
    enum class eLevelsRead { kRead, kMissing, kFailed };
    // Reads one sub-image's stored levels into its chain; `missingName` receives the name of a level
    // resource that cannot stand for its level.
    eLevelsRead ReadLevels(cIVXPersistReader* reader, uint32_t version, uint32_t skippedBytes,
                           cSubImage& subImage, cKJString& missingName) const;
    static cKJAutoRefCount<cLevelInfo> LoadSeparateLevel(const cKJString& name);
    bool ReadSubImageTail(cIVXPersistReader* reader, uint32_t version, cSubImage& subImage) const;
    // Puts the stored level in place of `to`, resampled to its size when the sizes differ.
    void ResizeInto(cLevelInfo* from, cKJAutoRefCount<cLevelInfo>& to) const;
    void ShowMissingLevel(uint32_t width, uint32_t height, const cKJString& missingName);
    bool WriteLevel(cIVXPersistWriter* writer, cLevelInfo* level) const;

    tFormat mFormat = kFormatNone;
    float mRelativeResolution = 1.0f;
    std::vector<cSubImage> mSubImages;
    uint32_t mSelected = 0;
    cKJString mImageName;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecImageData();
uint32_t VXCOM_nVXSceneGraph_cImageDataCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLevelInfo();
uint32_t VXCOM_nVXSceneGraph_cLevelInfoCLSID();
