/*
 * Sizes image levels and finds pixel formats from the format codes, and builds, copies and queries
 * the mip chains of an image's sub-images. Init rejects empty sides and hands over to Shape, which
 * resizes the sub-image list and has InitImage build each chain. The accessors for pixels, sizes,
 * colour and bump scale go through Selected or Level, so the last SelectSubImage call decides
 * which chain they touch. A selection or level out of range gives null there, which the accessors
 * turn into null, 0, a default or no action.
 */
#include "scenegraph/materials/VXSGImageData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/materials/internal/VXSGImageDataPixels.h"

namespace nVXSceneGraph {

namespace {

using nVXGraphic4::cColorARGB;
using nVXGraphic4::cColorRGB;

// Rounds up to whole 4-pixel blocks: sides 1 to 4 give 1, side 5 gives 2. The side must be at
// least 1, because 0 - 1 wraps in unsigned arithmetic.
uint32_t Blocks(uint32_t side) {
    return ((side - 1) / 4) + 1;
}

// The graphic system's manager, or the process's own when no graphic system runs.
nVXGraphic4::cIPixelFormatsManager* FormatsManager() {
    if (nVXGraphic4::cIPixelFormatsManager* manager = nKJGraphic4::PixelFormatsManager()) {
        return manager;
    }
    return &nVXGraphic4::cPixelFormatsManagerDX::Instance();
}

} // namespace

// Rows are packed without padding: an RGB888 row of width 5 takes 15 bytes. For the DXT codes a
// row is a row of blocks covering four pixel rows, so DXT1 at width 5 takes 2 blocks, 16 bytes.
uint32_t ImageRowPitch(uint32_t width, cIImageData::tFormat format) {
    switch (format) {
    case cIImageData::kFormatARGB8888:
        return 4 * width;
    case cIImageData::kFormatRGB888:
    case cIImageData::kFormatNormalMap888:
        return 3 * width;
    case cIImageData::kFormatA8:
    case cIImageData::kFormatL8:
        return width;
    case cIImageData::kFormatL16:
        return 2 * width;
    case cIImageData::kFormatDXT1:
        return 8 * Blocks(width);
    case cIImageData::kFormatDXT3:
    case cIImageData::kFormatDXT5:
        return 16 * Blocks(width);
    default:
        return 0;
    }
}

// DXT pitches are multiplied by block rows, not pixel rows: a 10 x 6 DXT5 level has a pitch of 48
// and 2 block rows, 96 bytes, where A8 takes 60.
uint32_t ImageLevelSize(uint32_t width, uint32_t height, cIImageData::tFormat format) {
    switch (format) {
    case cIImageData::kFormatDXT1:
    case cIImageData::kFormatDXT3:
    case cIImageData::kFormatDXT5:
        return ImageRowPitch(width, format) * Blocks(height);
    default:
        return ImageRowPitch(width, format) * height;
    }
}

// The ARGB arguments are the total bits, then the bits of alpha, red, green and blue. The normal
// map shares the RGB888 format, so the two codes cannot be told apart from the result.
nVXGraphic4::cIPixelFormat* ImagePixelFormat(cIImageData::tFormat format) {
    nVXGraphic4::cIPixelFormatsManager* manager = FormatsManager();
    nVXGraphic4::cIPixelFormat* found = nullptr;
    switch (format) {
    case cIImageData::kFormatARGB8888:
        found = manager->PixelFormatARGB(32, 8, 8, 8, 8);
        break;
    case cIImageData::kFormatRGB888:
    case cIImageData::kFormatNormalMap888:
        found = manager->PixelFormatARGB(24, 0, 8, 8, 8);
        break;
    case cIImageData::kFormatA8:
        found = manager->PixelFormatARGB(8, 8, 0, 0, 0);
        break;
    case cIImageData::kFormatDXT1:
        found = manager->PixelFormatDXT(1);
        break;
    case cIImageData::kFormatDXT3:
        found = manager->PixelFormatDXT(3);
        break;
    case cIImageData::kFormatDXT5:
        found = manager->PixelFormatDXT(5);
        break;
    case cIImageData::kFormatL8:
        found = manager->PixelFormatAlphaLuminance(8, 0, 8);
        break;
    case cIImageData::kFormatL16:
        found = manager->PixelFormatAlphaLuminance(16, 0, 16);
        break;
    default:
        break;
    }
    // Covers both a code without a case and a manager that has no such format.
    return found != nullptr ? found : manager->PixelFormatUnknown();
}

bool cImageData::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cast comes before the store because the two bases lie at different addresses, and a
    // caller asking for this id must get the cIImageData one.
    if (iid == cIImageData::kIID) {
        *out = static_cast<cIImageData*>(this);
        AddRef();
        return true;
    }
    return cSGResource::QueryInterface(iid, out);
}

// Overrides the operation of both bases, so references taken through either face land in the one
// count of cSGResource.
uint32_t cImageData::AddRef() {
    return cSGResource::AddRef();
}

uint32_t cImageData::Release() {
    return cSGResource::Release();
}

cIVXPersistResource2* cImageData::Resource() {
    return cSGResource::Resource();
}

cVXPersistTypeInfo cImageData::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cImageData")), kCLSID, kVersion};
}

bool cImageData::Clone(cIImageData** out) {
    if (out == nullptr) {
        return false;
    }
    auto* copy = new cImageData();
    copy->mFormat = mFormat;
    copy->mRelativeResolution = mRelativeResolution;
    // Copies the references, not the pixels: writing to a level's buffer through one image shows
    // in the other, while replacing or discarding levels in one leaves the other's chain alone.
    copy->mSubImages = mSubImages;
    copy->mSelected = mSelected;
    copy->mImageName = mImageName;
    *out = copy;
    copy->AddRef();
    return true;
}

void cImageData::InitImage(cSubImage& subImage, uint32_t width, uint32_t height, uint32_t levels,
                           tFormat format, bool allocate) {
    subImage.levels.clear();
    // Tested once on the top sides: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1 if `levels` allows,
    // while 6 x 4 gets a single level.
    const bool powersOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
    for (uint32_t level = 0;; ++level) {
        cKJAutoRefCount<cLevelInfo> info(new cLevelInfo(width, height, format));
        if (allocate) {
            info->AllocateBuffer(info->DataSize(), false);
        }
        subImage.levels.push_back(info);
        // Tested after the push, so a chain has at least one level even when `levels` is 0.
        if (level + 1 >= levels || !powersOfTwo || (width <= 1 && height <= 1)) {
            break;
        }
        // The shorter side stays at 1 while the longer one goes on halving.
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
}

bool cImageData::Init(uint32_t width, uint32_t height, uint32_t levels, tFormat format,
                      float relativeResolution, uint32_t subImages) {
    if (width == 0 || height == 0) {
        return false;
    }
    Shape(width, height, levels, format, relativeResolution, subImages, true);
    return true;
}

void cImageData::Shape(uint32_t width, uint32_t height, uint32_t levels, tFormat format,
                       float relativeResolution, uint32_t subImages, bool allocate) {
    mFormat = format;
    mRelativeResolution = relativeResolution;
    mSelected = 0;
    // Sub-images that survive the resize keep their colour and bump scale; only their chains are
    // rebuilt below.
    mSubImages.resize(subImages);
    for (cSubImage& subImage : mSubImages) {
        InitImage(subImage, width, height, levels, format, allocate);
    }
}

// SelectSubImage stores its index unchecked, so the range test happens here on each use. The
// pointer holds only until mSubImages is resized.
cImageData::cSubImage* cImageData::Selected() {
    return mSelected < mSubImages.size() ? &mSubImages[mSelected] : nullptr;
}

const cImageData::cSubImage* cImageData::Selected() const {
    return mSelected < mSubImages.size() ? &mSubImages[mSelected] : nullptr;
}

cLevelInfo* cImageData::Level(uint32_t level) const {
    const cSubImage* subImage = Selected();
    if (subImage == nullptr || level >= subImage->levels.size()) {
        return nullptr;
    }
    return subImage->levels[level];
}

// Also null for a level that has its sizes but no buffer yet, as Shape leaves them when `allocate`
// is false.
uint8_t* cImageData::PixelData(uint32_t level) {
    cLevelInfo* info = Level(level);
    return info != nullptr ? info->Buffer() : nullptr;
}

const uint8_t* cImageData::PixelData(uint32_t level) const {
    const cLevelInfo* info = Level(level);
    return info != nullptr ? info->Buffer() : nullptr;
}

void cImageData::SetRepresentativeColor(const cColorARGB& color) {
    if (cSubImage* subImage = Selected()) {
        subImage->color = color;
    }
}

cColorARGB cImageData::RepresentativeColor() const {
    const cSubImage* subImage = Selected();
    // The same white that a new sub-image starts with; BumpScale likewise falls back to the
    // initial 10.
    return subImage != nullptr ? subImage->color : cColorARGB{1.0f, 1.0f, 1.0f, 1.0f};
}

void cImageData::SetBumpScale(float scale) {
    if (cSubImage* subImage = Selected()) {
        subImage->bumpScale = scale;
    }
}

float cImageData::BumpScale() const {
    const cSubImage* subImage = Selected();
    return subImage != nullptr ? subImage->bumpScale : 10.0f;
}

void cImageData::SetImageName(const char* name) {
    mImageName = cKJString(name != nullptr ? name : "");
}

const char* cImageData::ImageName() const {
    // The pointer is into mImageName, so it must not be kept across a SetImageName call.
    return mImageName.Strlen() == 0 ? nullptr : mImageName.Data();
}

void cImageData::DiscardTopMipLevels(uint32_t count) {
    cSubImage* subImage = Selected();
    if (count == 0 || subImage == nullptr || subImage->levels.empty()) {
        return;
    }
    // With 4 levels and a count of 10, min(10, 3) removes 3 and the smallest becomes level 0. Only
    // the selected sub-image is cut, so a cube needs a call for each face.
    const size_t removed = std::min<size_t>(count, subImage->levels.size() - 1);
    subImage->levels.erase(subImage->levels.begin(),
                           subImage->levels.begin() + static_cast<ptrdiff_t>(removed));
}

cISGResource* cImageData::AsISGResourceForLevel(uint32_t level) {
    cLevelInfo* info = Level(level);
    return info != nullptr ? info->AsISGResource() : nullptr;
}

void cImageData::SaveLevelResourceAsFile(uint32_t level, bool separate) {
    if (cLevelInfo* info = Level(level)) {
        info->SaveResourceAsFile(separate);
    }
}

bool cImageData::IsInitialized() const {
    const cLevelInfo* top = Level(0);
    // A level record without a buffer does not count as initialized, even though its width and
    // height are set.
    return top != nullptr && top->BufferSize() != 0;
}

uint32_t cImageData::Width(uint32_t level) const {
    const cLevelInfo* info = Level(level);
    return info != nullptr ? info->Width() : 0;
}

uint32_t cImageData::Height(uint32_t level) const {
    const cLevelInfo* info = Level(level);
    return info != nullptr ? info->Height() : 0;
}

uint32_t cImageData::Pitch(uint32_t level) const {
    const cLevelInfo* info = Level(level);
    return info != nullptr ? info->Pitch() : 0;
}

uint32_t cImageData::DataSize() const {
    const cSubImage* subImage = Selected();
    uint32_t total = 0;
    if (subImage != nullptr) {
        for (const cKJAutoRefCount<cLevelInfo>& level : subImage->levels) {
            // Adds up the buffers actually held, so levels without one count 0. A full 4 x 4
            // ARGB8888 chain gives 64 + 16 + 4 = 84.
            total += level->BufferSize();
        }
    }
    return total;
}

uint32_t cImageData::LevelDataSize(uint32_t level) const {
    const cLevelInfo* info = Level(level);
    return info != nullptr ? info->BufferSize() : 0;
}

uint32_t cImageData::NumMipLevels() const {
    const cSubImage* subImage = Selected();
    return subImage != nullptr ? static_cast<uint32_t>(subImage->levels.size()) : 0;
}

nVXGraphic4::cIPixelFormat* cImageData::PixelFormat() const {
    return ImagePixelFormat(mFormat);
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecImageData() {
    // cIVXUnknown is reached through both bases, so the cast names one path; a direct conversion
    // would be ambiguous.
    return static_cast<cIVXPersistResource*>(new nVXSceneGraph::cImageData());
}

uint32_t VXCOM_nVXSceneGraph_cImageDataCLSID() {
    return nVXSceneGraph::cImageData::kCLSID;
}
