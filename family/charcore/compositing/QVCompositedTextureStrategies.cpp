/*
 * Builds one texture on the CPU by stacking named layers in the order they were added. The base
 * strategy loads a layer image and a base image per position, derives the target size from them,
 * and drives the hooks: InitTexture for the first layer, BlendTextures for later ones, then
 * FinishTexture to write the surface. Layers with an empty name get a default image from the
 * strategy. The diffuse strategy keeps its running result in a block compositor, while the spec
 * mask and bump strategies keep theirs in mWork and weight each blend by the base image's alpha.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "family/charcore/compositing/internal/QVCompositedTextureStrategies.h"
#include "family/charcore/compositing/internal/QVCompositionLog.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nQVSkinCompositionSupport::nStrategies {

namespace {

using nVXSceneGraph::cIImageData;

// Prefers the image manipulator of the current device and falls back to the built-in instance, so
// callers can use the reference without a null test.
const nVXGraphic4::cIImageManip& Manip() {
    if (const nVXGraphic4::cIImageManip* manip = nKJGraphic4::ImageManipulation()) {
        return *manip;
    }
    return nVXGraphic4::cImageManipDX::Instance();
}

// Follows the same fallback as Manip(), for pixel formats.
nVXGraphic4::cIPixelFormatsManager& Formats() {
    if (nVXGraphic4::cIPixelFormatsManager* manager = nKJGraphic4::PixelFormatsManager()) {
        return *manager;
    }
    return nVXGraphic4::cPixelFormatsManagerDX::Instance();
}

// A new image data of the class 0x1C4A276C, with one reference.
cKJAutoRefCount<cIImageData> NewImage() {
    cKJAutoRefCount<cIImageData> image;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(nVXSceneGraph::cImageData::kCLSID, cIImageData::kIID, image.AsPPVoidParam());
    }
    // Covers both a missing object system and a failed class creation. Callers dereference the
    // result without testing it, so it must not be null.
    if (image == nullptr) {
        image = static_cast<cIImageData*>(new nVXSceneGraph::cImageData());
    }
    return image;
}

// Gives log messages a printable name: a null image, an image that is no scene-graph resource and
// an unnamed resource all yield an empty string.
const char* ResourceName(cIImageData* image) {
    const char* name =
        image != nullptr && image->AsISGResource() != nullptr ? image->AsISGResource()->Name() : nullptr;
    return name != nullptr ? name : "";
}

bool IsPowerOfTwo(uint32_t value) {
    // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
    // Zero is excluded explicitly because it would pass the bit test.
    return value != 0 && (value & (value - 1)) == 0;
}

// A level of an image as a one-level memory texture.
cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> LevelTexture(cIImageData& image, uint32_t level,
                                                              nVXGraphic4::cIPixelFormat* format) {
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> texture(new nKJGraphic4::cMemBlockAsTexture());
    // The texture works on the image's own pixel memory: FindMipLevel writes through such a
    // texture and then returns the image. The image must therefore outlive the texture.
    texture->Initialize(image.PixelData(level), format, image.Width(level), image.Height(level),
                        static_cast<int32_t>(image.Pitch(level)));
    return texture;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The base.

void cCompositedTextureUpdateStrategy::AddLayer(const char* layerName, const char* baseName) {
    // The two lists run in parallel, so one index names a layer and its base. The first pair added
    // becomes the bottom of the stack.
    mLayerNames.emplace_back(layerName);
    mBaseNames.emplace_back(baseName);
}

cKJAutoRefCount<cIImageData> cCompositedTextureUpdateStrategy::LoadTexture(const cKJString& name) {
    cKJAutoRefCount<cIImageData> image;
    cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                  cVXPersistResourceManager::kServiceID>
        manager;
    if (manager != nullptr) {
        // Texture resources are looked up under the given name plus a suffix; log messages keep
        // the name without it.
        cKJString resource(name);
        resource += "_txtr";
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, resource.c_str(), nVXSceneGraph::cImageData::kCLSID, nullptr);
        // The first lookup uses the group that the name produced. If that fails, the same key is
        // tried in the default group, unless it was already there, when a second lookup would only
        // repeat the first.
        if (!manager->GetResource(key, cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr) &&
            key.group != nKJSceneGraph::kDefaultGroup) {
            key.group = nKJSceneGraph::kDefaultGroup;
            manager->GetResource(key, cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr);
        }
    }
    if (image == nullptr) {
        QV_COMPOSITION_REPORT("Texture %s could not be loaded!\n", name.c_str());
    }
    return image;
}

void cCompositedTextureUpdateStrategy::DropImages() {
    mLayerImages.clear();
    mBaseImages.clear();
    // Clearing the flag together with the images makes the next surface update load them again
    // instead of indexing empty lists.
    mLoaded = false;
}

// Loads everything or nothing: any failed image drops those already loaded and returns false. The
// target size is assigned only at the end, so after a failure it is still the 256x256 set here.
bool cCompositedTextureUpdateStrategy::LoadTextures() {
    DropImages();
    mTargetWidth = 256;
    mTargetHeight = 256;
    mRelativeResolution = 0.0001f;
    // The largest signed value marks that no image has been measured yet.
    uint32_t minWidth = 0x7FFFFFFF;
    uint32_t minHeight = 0x7FFFFFFF;
    mLayerImages.resize(mLayerNames.size());
    mBaseImages.resize(mBaseNames.size());
    for (size_t k = 0; k < mLayerNames.size(); ++k) {
        // An empty name means a layer without a texture. Its slot stays null, it does not affect
        // the target size, and UpdateTopMipSurface substitutes a default image.
        if (mLayerNames[k].empty()) {
            continue;
        }
        mLayerImages[k] = LoadTexture(mLayerNames[k]);
        if (mLayerImages[k] == nullptr) {
            QV_COMPOSITION_REPORT("Could not load texture %s! Cannot composite!\n", mLayerNames[k].c_str());
            DropImages();
            return false;
        }
        // Width and height shrink independently, so the target may match none of the inputs:
        // 512x512 and 256x1024 together give 256x512.
        minWidth = std::min(minWidth, mLayerImages[k]->Width(0));
        minHeight = std::min(minHeight, mLayerImages[k]->Height(0));
        // The highest relative resolution among the layers wins, with 0.0001 as the floor. Base
        // images do not contribute.
        mRelativeResolution = std::max(mRelativeResolution, mLayerImages[k]->RelativeResolution());
    }
    for (size_t k = 0; k < mBaseNames.size(); ++k) {
        // A layer that serves as its own base shares the image already loaded, which avoids a
        // second lookup.
        if (k < mLayerNames.size() && mBaseNames[k] == mLayerNames[k]) {
            mBaseImages[k] = mLayerImages[k];
        } else {
            mBaseImages[k] = LoadTexture(mBaseNames[k]);
        }
        if (mBaseImages[k] == nullptr) {
            QV_COMPOSITION_REPORT("Could not load texture %s! Cannot composite!\n", mBaseNames[k].c_str());
            DropImages();
            return false;
        }
        minWidth = std::min(minWidth, mBaseImages[k]->Width(0));
        minHeight = std::min(minHeight, mBaseImages[k]->Height(0));
    }
    // With no image measured, the 256x256 default stays.
    if (minWidth != 0x7FFFFFFF) {
        mTargetWidth = minWidth;
        mTargetHeight = minHeight;
    }
    mLoaded = true;
    return true;
}

bool cCompositedTextureUpdateStrategy::OnPreTextureCreate(uint32_t& width, uint32_t& height, uint32_t& levels,
                                                          float& relativeResolution) {
    // The result is not needed here. After a failure the size is still the default, and
    // UpdateTopMipSurface sees mLoaded unset and tries the load again. After a success the images
    // stay in memory for that update.
    LoadTextures();
    width = mTargetWidth;
    height = mTargetHeight;
    levels = 0;
    relativeResolution = mRelativeResolution;
    return true;
}

void cCompositedTextureUpdateStrategy::OnPostTextureCreate() {
    DropImages();
}

// Runs the whole composition into the surface. Any failure returns before FinishTexture, so the
// surface is not written with a partial result. The size comes from the surface itself and not
// from the target size computed while loading.
void cCompositedTextureUpdateStrategy::UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t,
                                                           bool) {
    if (surface == nullptr) {
        return;
    }
    // Images kept from OnPreTextureCreate are used directly; they are loaded here if they were
    // dropped or never loaded.
    if (!mLoaded && !LoadTextures()) {
        return;
    }
    const uint32_t width = static_cast<uint32_t>(surface->Width());
    const uint32_t height = static_cast<uint32_t>(surface->Height());
    for (size_t k = 0; k < mLayerNames.size(); ++k) {
        // Set before any hook runs for this layer, so that a strategy can tell which position it
        // is working on.
        mPosition = static_cast<uint32_t>(k);
        cKJAutoRefCount<cIImageData> layer = mLayerImages[k];
        // Inputs may be larger than the surface, since a smaller mip level can be used, but not
        // smaller: nothing here enlarges a layer. The messages give height before width.
        if (layer != nullptr && (layer->Width(0) < width || layer->Height(0) < height)) {
            QV_COMPOSITION_REPORT("All input textures are expected to be at least %dx%d, texture %s is "
                                  "%dx%d! Cannot composite!\n",
                                  height, width, mLayerNames[k].c_str(), layer->Height(0), layer->Width(0));
            return;
        }
        // Null here means the layer's name was empty, because a named layer that failed to load
        // would have stopped LoadTextures. The default image is made at exactly the surface size,
        // so the mip searches match it at level 0.
        if (layer == nullptr) {
            layer = NewImage();
            if (!CreateDefaultImageData(layer, width, height)) {
                QV_COMPOSITION_REPORT("Error occurred in CreateDefaultImageData()! Cannot composite!\n");
                return;
            }
        }
        cIImageData* base = mBaseImages[k];
        // The bottom layer has nothing beneath it to blend with, so its base is neither required
        // nor checked for size.
        if (k > 0) {
            if (base == nullptr) {
                QV_COMPOSITION_REPORT("Could not load texture %s! Cannot composite!\n",
                                      mBaseNames[k].c_str());
                return;
            }
            if (base->Width(0) < width || base->Height(0) < height) {
                QV_COMPOSITION_REPORT(
                    "All input textures must be at least %dx%d, texture %s is %dx%d! Cannot composite!\n",
                    height, width, mBaseNames[k].c_str(), base->Height(0), base->Width(0));
                return;
            }
        }
        if (k == 0) {
            if (!InitTexture(width, height, layer)) {
                QV_COMPOSITION_REPORT("Error occurred in InitTexture()! Cannot composite!\n");
                return;
            }
        } else if (!BlendTextures(layer, base)) {
            QV_COMPOSITION_REPORT("Error occurred in BlendTextures()! Cannot composite!\n");
            return;
        }
    }
    FinishTexture(surface);
    // The source images are released once the surface is written; a later update loads them
    // afresh.
    OnPostTextureCreate();
}

uint32_t cCompositedTextureUpdateStrategy::BestMipLevel(const cIImageData& image, uint32_t width,
                                                        uint32_t height) {
    // Areas are compared in 64 bits, so the products do not overflow and the differences can go
    // negative before the absolute value is taken.
    const int64_t want = static_cast<int64_t>(width) * height;
    uint32_t best = 0;
    int64_t bestDistance = std::llabs(static_cast<int64_t>(image.Width(0)) * image.Height(0) - want);
    for (uint32_t level = 1; level < image.NumMipLevels(); ++level) {
        const int64_t distance =
            std::llabs(static_cast<int64_t>(image.Width(level)) * image.Height(level) - want);
        // The strict comparison keeps the earlier level on a tie. For a wanted 128x128, a chain of
        // 256x256, 128x128 and 64x64 gives distances 49152, 0 and 12288, so level 1 is chosen.
        if (distance < bestDistance) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

cCompositedTextureUpdateStrategy::tMipLevel
cCompositedTextureUpdateStrategy::FindMipLevel(cIImageData* image, uint32_t width, uint32_t height) {
    tMipLevel found;
    if (image == nullptr || image->NumMipLevels() == 0) {
        return found;
    }
    const uint32_t level = BestMipLevel(*image, width, height);
    uint32_t w = image->Width(level);
    uint32_t h = image->Height(level);
    if (w == width && h == height) {
        found.image = image;
        found.level = level;
        found.found = true;
        return found;
    }
    // Reduction is attempted only from power-of-two sizes, whose halves stay whole down to 1.
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h)) {
        return found;
    }
    // Checks whether repeated halving reaches the wanted size exactly; no pixels are touched yet.
    // From 1024x512, a wanted 256x128 is reached in two steps. From 512x512 it is not: the sizes
    // run 256x256, then 128x128. A level smaller than wanted skips the loop and fails the test
    // below.
    while ((w > width || h > height) && !(w == 1 && h == 1)) {
        w = std::max(1u, (w + 1) / 2);
        h = std::max(1u, (h + 1) / 2);
        if (w == width && h == height) {
            break;
        }
    }
    if (w != width || h != height) {
        return found;
    }
    cKJAutoRefCount<cIImageData> copy = NewImage();
    // The copy keeps the source's format, so one pixel format describes both sides of the copy
    // below.
    if (!copy->Init(width, height, 1, image->Format(), image->RelativeResolution(), 1)) {
        return found;
    }
    std::memset(copy->PixelData(0), 0, copy->LevelDataSize(0));
    nVXGraphic4::cIPixelFormat* format = image->PixelFormat();
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> from = LevelTexture(*image, level, format);
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> to = LevelTexture(*copy, 0, format);
    // Source and destination differ in size here, so this copy also does the scaling.
    if (!Manip().CopyTextureToTexture(from, to)) {
        return found;
    }
    found.image = copy;
    found.level = 0;
    found.found = true;
    return found;
}

cCompositedTextureUpdateStrategy::tMipLevel
cCompositedTextureUpdateStrategy::FindExactMipLevel(cIImageData* image, uint32_t width, uint32_t height) {
    // Unlike FindMipLevel, this never creates a level. The spec mask and bump strategies read the
    // pixels directly and need one that already has the exact size.
    tMipLevel found;
    if (image == nullptr) {
        return found;
    }
    for (uint32_t level = 0; level < image->NumMipLevels(); ++level) {
        if (image->Width(level) == width && image->Height(level) == height) {
            found.image = image;
            found.level = level;
            found.found = true;
            return found;
        }
    }
    return found;
}

// Fills mask with width * height alpha bytes, row by row without padding, by nearest sampling of
// the base level closest in area. Both sizes must be nonzero because they are divisors below. On
// failure the mask is left empty.
bool SampleBaseAlpha(cIImageData& base, uint32_t width, uint32_t height, std::vector<uint8_t>& mask) {
    mask.clear();
    const uint32_t level = cCompositedTextureUpdateStrategy::BestMipLevel(base, width, height);
    const uint32_t fw = base.Width(level);
    const uint32_t fh = base.Height(level);
    // The level as an 8-bit alpha copy. The emulation's surface loads do not convert into 8-bit alpha, so
    // the copy goes through the image data's own format change (ARGB when 8-bit alpha is refused).
    cKJAutoRefCount<cIImageData> copy = NewImage();
    // The last condition guards the copy below: the new level must not need more bytes than the
    // source level holds.
    bool made = fw != 0 && fh != 0 && base.PixelData(level) != nullptr &&
                copy->Init(fw, fh, 1, base.Format(), 1.0f, 1) &&
                copy->LevelDataSize(0) <= base.LevelDataSize(level);
    uint32_t bytesPerPixel = 1;
    if (made) {
        std::memcpy(copy->PixelData(0), base.PixelData(level), copy->LevelDataSize(0));
        // A base that is already 8-bit alpha skips the conversion.
        if (copy->Format() != cIImageData::kFormatA8 && !copy->ChangeFormat(cIImageData::kFormatA8)) {
            made = copy->ChangeFormat(cIImageData::kFormatARGB8888);
            bytesPerPixel = 4;
        }
    }
    const uint8_t* pixels = made ? copy->PixelData(0) : nullptr;
    if (pixels == nullptr) {
        QV_COMPOSITION_REPORT("Could not make or lock the mask surface of size %dx%d! Cannot composite!\n",
                              fh, fw);
        return false;
    }
    // Read after the format change, because a converted row can have a different length from the
    // original one.
    const uint32_t pitch = copy->Pitch(0);
    // The alpha byte of a pixel: the byte itself, or the top byte of 0xAARRGGBB.
    const uint32_t offset = bytesPerPixel == 4 ? 3 : 0;
    mask.resize(static_cast<size_t>(width) * height);
    // Steps are 16.16 fixed point, and the product is formed in 64 bits because a size of 65536 or
    // more would overflow 32. Starting half a step in samples near the middle of each cell. Going
    // from 512 to 256, the step is 131072 and the start 65536, so columns read 1, 3, 5 and so on
    // up to 511, which stays inside the row.
    const uint32_t stepX = static_cast<uint32_t>(static_cast<uint64_t>(fw) * 65536 / width);
    const uint32_t stepY = static_cast<uint32_t>(static_cast<uint64_t>(fh) * 65536 / height);
    uint32_t y = stepY / 2;
    for (uint32_t row = 0; row < height; ++row, y += stepY) {
        const uint8_t* line = pixels + static_cast<size_t>(y >> 16) * pitch;
        uint32_t x = stepX / 2;
        for (uint32_t column = 0; column < width; ++column, x += stepX) {
            mask[static_cast<size_t>(row) * width + column] = line[(x >> 16) * bytesPerPixel + offset];
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Diffuse.

bool cDiffuseCompositedTextureUpdateStrategy::CreateDefaultImageData(cIImageData* image, uint32_t width,
                                                                     uint32_t height) {
    // An unnamed diffuse layer becomes all-zero ARGB, which is fully transparent.
    if (image == nullptr || !image->Init(width, height, 1, cIImageData::kFormatARGB8888, 1.0f, 1)) {
        return false;
    }
    std::memset(image->PixelData(0), 0, image->LevelDataSize(0));
    return true;
}

bool cDiffuseCompositedTextureUpdateStrategy::InitTexture(uint32_t width, uint32_t height,
                                                          cIImageData* image) {
    tMipLevel level = FindMipLevel(image, width, height);
    if (!level.found) {
        QV_COMPOSITION_REPORT("Texture %s does not have a miplevel of size %dx%d! Cannot composite!\n",
                              ResourceName(image), height, width);
        return false;
    }
    // The first layer sets the compositor's block counts, from which BlendTextures and
    // FinishTexture later derive the image size.
    mCompositor.Init(*level.image, level.level);
    return true;
}

bool cDiffuseCompositedTextureUpdateStrategy::BlendTextures(cIImageData* layer, cIImageData*) {
    // A block covers 4x4 pixels, so the block counts times four give the pixel size: 64 blocks
    // across mean 256 pixels. The layer is brought to that size before blending. The base image is
    // not used by this strategy.
    tMipLevel level = FindMipLevel(layer, 4 * mCompositor.BlocksAcross(), 4 * mCompositor.BlocksDown());
    if (!level.found) {
        return false;
    }
    mCompositor.Blend(*level.image, level.level);
    return true;
}

void cDiffuseCompositedTextureUpdateStrategy::FinishTexture(nVXGraphic4::cILockableSurface* surface) {
    cKJAutoRefCount<cIImageData> image = NewImage();
    const uint32_t width = 4 * mCompositor.BlocksAcross();
    const uint32_t height = 4 * mCompositor.BlocksDown();
    // DXT1 stores 4x4 blocks, matching the compositor's units. With no blocks there is nothing to
    // extract, so the compositor is shut down and the surface is left untouched.
    if (width == 0 || height == 0 || !image->Init(width, height, 1, cIImageData::kFormatDXT1, 1.0f, 1)) {
        mCompositor.Shutdown();
        return;
    }
    std::memset(image->PixelData(0), 0, image->LevelDataSize(0));
    mCompositor.Extract(*image, 0);
    // The result now lives in the image, so the compositor can be released before the copy to the
    // surface.
    mCompositor.Shutdown();
    Manip().CopyMemoryToSurface(image->PixelData(0), image->PixelFormat(), static_cast<int32_t>(width),
                                static_cast<int32_t>(height), static_cast<int32_t>(image->Pitch(0)), surface);
}

// ---------------------------------------------------------------------------------------------------------
// Spec mask.

bool cSpecMaskCompositedTextureUpdateStrategy::CreateDefaultImageData(cIImageData* image, uint32_t width,
                                                                      uint32_t height) {
    if (image == nullptr || !image->Init(width, height, 1, cIImageData::kFormatA8, 1.0f, 1)) {
        return false;
    }
    // Zero everywhere means an unnamed bottom layer starts the mask at zero.
    std::memset(image->PixelData(0), 0, image->LevelDataSize(0));
    return true;
}

bool cSpecMaskCompositedTextureUpdateStrategy::InitTexture(uint32_t width, uint32_t height,
                                                           cIImageData* image) {
    // The work image is created at the surface size and holds the running mask that later blends
    // modify in place.
    mWork = NewImage();
    if (!mWork->Init(width, height, 1, cIImageData::kFormatA8, 1.0f, 1)) {
        mWork = nullptr;
        return false;
    }
    // The format must match exactly, because the pixels are copied below as raw bytes without
    // conversion.
    if (image == nullptr || image->Format() != cIImageData::kFormatA8) {
        QV_COMPOSITION_REPORT(
            "Textures for spec mask compositing are not in 8-bit alpha format! Cannot composite!\n");
        return false;
    }
    tMipLevel level = FindExactMipLevel(image, width, height);
    if (!level.found) {
        QV_COMPOSITION_REPORT("Texture %s does not have a miplevel of size %dx%d! Cannot composite!\n",
                              ResourceName(image), height, width);
        return false;
    }
    const uint32_t pitch = image->Pitch(level.level);
    // The copy is limited by the rows of the source, the size of the destination and, in the call
    // below, the size of the source level, so it stays within both buffers.
    const size_t bytes = std::min<size_t>(static_cast<size_t>(height) * pitch, mWork->LevelDataSize(0));
    std::memcpy(mWork->PixelData(0), image->PixelData(level.level),
                std::min<size_t>(bytes, image->LevelDataSize(level.level)));
    return true;
}

bool cSpecMaskCompositedTextureUpdateStrategy::BlendTextures(cIImageData* layer, cIImageData* base) {
    if (mWork == nullptr || layer == nullptr || base == nullptr) {
        return false;
    }
    // A layer without a mask keeps what is below.
    if (CurrentLayerName().empty()) {
        return true;
    }
    const uint32_t width = mWork->Width(0);
    const uint32_t height = mWork->Height(0);
    // The loop below reads one byte per pixel, which holds only for 8-bit alpha.
    if (layer->Format() != cIImageData::kFormatA8) {
        QV_COMPOSITION_REPORT(
            "Textures for spec mask compositing are not in 8-bit alpha format! Cannot composite!\n");
        return false;
    }
    tMipLevel level = FindExactMipLevel(layer, width, height);
    if (!level.found) {
        QV_COMPOSITION_REPORT("Texture %s does not have a miplevel of size %dx%d! Cannot composite!\n",
                              ResourceName(layer), height, width);
        return false;
    }
    std::vector<uint8_t> mask;
    if (!SampleBaseAlpha(*base, width, height, mask)) {
        return false;
    }
    const uint8_t* from = layer->PixelData(level.level);
    const uint32_t fromPitch = layer->Pitch(level.level);
    uint8_t* to = mWork->PixelData(0);
    const uint32_t toPitch = mWork->Pitch(0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t a = mask[static_cast<size_t>(y) * width + x];
            uint8_t& out = to[static_cast<size_t>(y) * toPitch + x];
            const uint32_t in = from[static_cast<size_t>(y) * fromPitch + x];
            // Full alpha is handled apart because the weights add up to 256: with a = 255, an
            // input of 255 over 0 would give 65025 >> 8 = 254. In between, a = 128 with 200 over
            // 100 gives (25600 + 12800) >> 8 = 150. Zero alpha leaves the pixel as it is.
            if (a == 255) {
                out = static_cast<uint8_t>(in);
            } else if (a != 0) {
                out = static_cast<uint8_t>((in * a + out * (256 - a)) >> 8);
            }
        }
    }
    return true;
}

void cSpecMaskCompositedTextureUpdateStrategy::FinishTexture(nVXGraphic4::cILockableSurface* surface) {
    // The work image is null when no layer was initialised, and then the surface is not written.
    if (mWork != nullptr) {
        Manip().CopyMemoryToSurface(
            mWork->PixelData(0), mWork->PixelFormat(), static_cast<int32_t>(mWork->Width(0)),
            static_cast<int32_t>(mWork->Height(0)), static_cast<int32_t>(mWork->Pitch(0)), surface);
    }
    mWork = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Bump.

bool cBumpMapCompositedTextureUpdateStrategy::CreateDefaultImageData(cIImageData* image, uint32_t width,
                                                                     uint32_t height) {
    if (image == nullptr || !image->Init(width, height, 1, cIImageData::kFormatNormalMap888, 1.0f, 1)) {
        return false;
    }
    uint8_t* data = image->PixelData(0);
    const uint32_t pitch = image->Pitch(0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = data + static_cast<size_t>(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            // These bytes encode a flat normal, pointing straight out of the surface. An unnamed
            // layer above the first is still blended, so it flattens the bumps beneath it wherever
            // its base has alpha; the spec mask strategy skips such layers instead.
            row[x * 3] = 255;
            row[x * 3 + 1] = 128;
            row[x * 3 + 2] = 128;
        }
    }
    return true;
}

bool cBumpMapCompositedTextureUpdateStrategy::InitTexture(uint32_t width, uint32_t height,
                                                          cIImageData* image) {
    // Cleared first and assigned again only at the end, so a failed start leaves no work image
    // from an earlier composition.
    mWork = nullptr;
    tMipLevel level = FindExactMipLevel(image, width, height);
    if (!level.found) {
        QV_COMPOSITION_REPORT("Texture %s does not have a miplevel of size %dx%d! Cannot composite!\n",
                              ResourceName(image), height, width);
        return false;
    }
    cKJAutoRefCount<cIImageData> work = NewImage();
    const uint8_t* from = image->PixelData(level.level);
    const uint32_t fromPitch = image->Pitch(level.level);
    if (image->Format() == cIImageData::kFormatNormalMap888) {
        // Three-byte normals are widened to four bytes with opaque alpha. The byte order of the
        // first three is kept, so the blend can work channel by channel.
        if (!work->Init(width, height, 1, cIImageData::kFormatARGB8888, 1.0f, 1)) {
            return false;
        }
        uint8_t* to = work->PixelData(0);
        const uint32_t toPitch = work->Pitch(0);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* in = from + static_cast<size_t>(y) * fromPitch;
            uint8_t* out = to + static_cast<size_t>(y) * toPitch;
            for (uint32_t x = 0; x < width; ++x) {
                out[x * 4] = in[x * 3];
                out[x * 4 + 1] = in[x * 3 + 1];
                out[x * 4 + 2] = in[x * 3 + 2];
                out[x * 4 + 3] = 255;
            }
        }
    } else {
        // Other formats are copied unchanged into an image of the same format, which then converts
        // itself to ARGB. The byte count is the smallest of the three sizes, so neither buffer is
        // overrun.
        if (!work->Init(width, height, 1, image->Format(), 1.0f, 1)) {
            return false;
        }
        const size_t bytes = std::min<size_t>({static_cast<size_t>(height) * fromPitch,
                                               work->LevelDataSize(0), image->LevelDataSize(level.level)});
        std::memcpy(work->PixelData(0), from, bytes);
        if (!work->ChangeFormat(cIImageData::kFormatARGB8888)) {
            return false;
        }
    }
    mWork = work;
    return true;
}

bool cBumpMapCompositedTextureUpdateStrategy::BlendTextures(cIImageData* layer, cIImageData* base) {
    static constexpr const char* kGroup = "BlendTextures(): BumpStrategy";
    if (mWork == nullptr || layer == nullptr || base == nullptr) {
        return false;
    }
    const uint32_t width = mWork->Width(0);
    const uint32_t height = mWork->Height(0);
    // Two kinds of layer are accepted: ready-made normals, and 8-bit luminance, which is treated
    // as a height map and converted below.
    if (layer->Format() != cIImageData::kFormatNormalMap888 && layer->Format() != cIImageData::kFormatL8) {
        QV_COMPOSITION_REPORT_GROUP(kGroup,
                                    "Texture %s is the wrong format to composite (%s != NormalMap888)\n",
                                    CurrentLayerName().c_str(), layer->PixelFormat()->DisplayName());
        return false;
    }
    // Stricter than the check in UpdateTopMipSurface, which lets larger layers through: here the
    // top level itself must have the work image's size.
    if (layer->Width(0) != width || layer->Height(0) != height) {
        QV_COMPOSITION_REPORT_GROUP(kGroup, "Texture %s does not match the dimensions of the base map\n",
                                    CurrentLayerName().c_str());
        return false;
    }
    std::vector<uint8_t> mask;
    if (!SampleBaseAlpha(*base, width, height, mask)) {
        return false;
    }
    tMipLevel level = FindExactMipLevel(layer, width, height);
    if (!level.found) {
        QV_COMPOSITION_REPORT("Texture %s does not have a miplevel of size %dx%d! Cannot composite!\n",
                              ResourceName(layer), height, width);
        return false;
    }
    // The layer's normals as 32-bit pixels without alpha.
    std::vector<uint32_t> normals;
    try {
        normals.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        QV_COMPOSITION_REPORT("Allocation failure on temporary surface of size %dx%d\n", height, width);
        return false;
    }
    const uint8_t* from = layer->PixelData(level.level);
    const uint32_t fromPitch = layer->Pitch(level.level);
    if (layer->Format() == cIImageData::kFormatL8) {
        nVXGraphic4::cIPixelFormat* xrgb = Formats().PixelFormatARGB(32, 0, 8, 8, 8);
        cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> source =
            LevelTexture(*layer, level.level, layer->PixelFormat());
        cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> dest(new nKJGraphic4::cMemBlockAsTexture());
        // The vector is the conversion's destination, with rows of width * 4 bytes and no padding.
        // That layout lets the blend index it as y * width + x for both kinds of layer.
        dest->Initialize(reinterpret_cast<uint8_t*>(normals.data()), xrgb, width, height,
                         static_cast<int32_t>(width * 4));
        // The slopes are scaled by the layer's own bump scale.
        if (!Manip().ConvertHeightMapToNormalMap(source, dest, layer->BumpScale(), false)) {
            QV_COMPOSITION_REPORT("Allocation failure on temporary surface of size %dx%d\n", height, width);
            return false;
        }
    } else {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* in = from + static_cast<size_t>(y) * fromPitch;
            for (uint32_t x = 0; x < width; ++x) {
                // The first byte goes into the lowest bits, so bytes 10, 20, 30 in hex become
                // 0x00302010. The blend takes them out in the same order.
                normals[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(in[x * 3]) |
                                                              static_cast<uint32_t>(in[x * 3 + 1]) << 8 |
                                                              static_cast<uint32_t>(in[x * 3 + 2]) << 16;
            }
        }
    }
    uint8_t* to = mWork->PixelData(0);
    const uint32_t toPitch = mWork->Pitch(0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = to + static_cast<size_t>(y) * toPitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t a = mask[static_cast<size_t>(y) * width + x];
            if (a == 0) {
                continue;
            }
            const uint32_t n = normals[static_cast<size_t>(y) * width + x];
            // Only the three normal channels are blended; the fourth byte of the work pixel keeps
            // its value.
            for (uint32_t c = 0; c < 3; ++c) {
                const uint32_t nb = n >> (8 * c) & 0xFF;
                uint8_t& wb = out[x * 4 + c];
                // Uses the same weighting as the spec mask: with a = 64, 200 over 100 gives (12800
                // + 19200) >> 8 = 125. The result is not renormalised, so a blended normal may be
                // shorter than unit length.
                wb = a == 255 ? static_cast<uint8_t>(nb)
                              : static_cast<uint8_t>((nb * a + wb * (256 - a)) >> 8);
            }
        }
    }
    return true;
}

void cBumpMapCompositedTextureUpdateStrategy::FinishTexture(nVXGraphic4::cILockableSurface* surface) {
    if (mWork != nullptr) {
        cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> source(
            new nKJGraphic4::cMemBlockAsSurface(mWork->PixelData(0), mWork->PixelFormat(), mWork->Width(0),
                                                mWork->Height(0), static_cast<int32_t>(mWork->Pitch(0))));
        // The source surface refers to the work image's pixels, so mWork is released only after
        // the copy.
        Manip().CopySurfaceToSurface(source, surface);
    }
    mWork = nullptr;
}

} // namespace nQVSkinCompositionSupport::nStrategies
