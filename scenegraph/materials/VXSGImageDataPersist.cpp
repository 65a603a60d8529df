#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/internal/VXSGImageDataLog.h"
#include "scenegraph/materials/internal/VXSGImageDataPixels.h"
#include "scenegraph/util/KJSceneGraphMissingTexture.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph {

namespace {

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                                       cVXPersistResourceManager::kServiceID>;
using tGlobalProperties =
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>;

constexpr const char* kClassName = "cImageData";

// The number of top levels the global settings ask to drop; 0 without the property manager or values.
uint32_t ReductionRequest() {
    tGlobalProperties properties;
    if (properties == nullptr) {
        return 0;
    }
    AnyUint32 reduction(0);
    AnyBoolean ignore(false);
    properties->Value(ibasic_string<char>("imageDataSizeReductionOnLoad"), &reduction);
    properties->Value(ibasic_string<char>("ignoreImageDataSizeReductionOnLoad"), &ignore);
    return ignore.Get() ? 0 : reduction.Get();
}

// Passes over `count` top levels from (width, height): the bytes they hold, leaving the size at the
// first level not passed over. Stops at a side that is not a power of two and at 1 x 1.
uint32_t AdjustDimensions(uint32_t count, cIImageData::tFormat format, uint32_t& width, uint32_t& height) {
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
            break;
        }
        bytes += ImageLevelSize(width, height, format);
        if (width <= 1 && height < 2) {
            break;
        }
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    return bytes;
}

bool SkipBytes(cIVXPersistReader* reader, uint32_t count) {
    return count == 0 || reader->SSkipBytes(count);
}

// The level's pixels as a one-level memory-block texture.
cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> LevelTexture(cLevelInfo* level,
                                                              nVXGraphic4::cIPixelFormat* format) {
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> texture(new nKJGraphic4::cMemBlockAsTexture());
    texture->Initialize(level->Buffer(), format, level->Width(), level->Height(),
                        static_cast<int32_t>(level->Pitch()));
    return texture;
}

nVXGraphic4::cIImageManip* ImageManipulation() {
    if (nVXGraphic4::cIImageManip* manip = nKJGraphic4::ImageManipulation()) {
        return manip;
    }
    return &nVXGraphic4::cImageManipDX::Instance();
}

// Takes a level whose stored bytes have just been read: it gets the image's format and memory order.
void TakeStoredLevel(cLevelInfo* level, cIImageData::tFormat format) {
    level->SetFormatCode(format);
    level->SwizzleToBigEndian();
}

// Reads the level's bytes (its data size) and only then gives it a buffer holding them, in file order.
bool ReadLevelBytes(cIVXPersistReader* reader, cLevelInfo* level) {
    std::vector<uint8_t> bytes;
    if (!ReadImageBytes(reader, level->DataSize(), bytes)) {
        return false;
    }
    level->AllocateBuffer(level->DataSize(), false);
    if (!bytes.empty()) {
        std::memcpy(level->Buffer(), bytes.data(), bytes.size());
    }
    level->SetFileOrder();
    return true;
}

} // namespace

struct cImageData::cBlockHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    tFormat format = kFormatNone;
    uint32_t levels = 0;
    float relativeResolution = 1.0f;
    uint32_t subImages = 0;
};

bool cImageData::ReadFrom(cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cSGResource::ReadFrom(reader)) {
        return false;
    }
    cBlockHeader header;
    header.width = reader->SReadUint32();
    header.height = reader->SReadUint32();
    header.format = static_cast<tFormat>(reader->SReadUint32());
    header.levels = reader->SReadUint32();
    header.relativeResolution = reader->SReadFloat32();
    header.subImages = reader->SReadUint32();
    reader->SReadUint32(); // the selection, always 0 after reading
    if (ImageStreamFailed(reader)) {
        return RefuseImageBlock(kClassName, "the block ends early");
    }
    // Everything below is allocated from these counts, so they are checked first (a level count of 0
    // would also leave no level to keep).
    if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide) {
        return RefuseImageBlock(kClassName, "its width or height is out of range");
    }
    if (header.levels == 0 || header.levels > kMaxLevels) {
        return RefuseImageBlock(kClassName, "its level count is out of range");
    }
    if (header.subImages == 0 || header.subImages > kMaxSubImages) {
        return RefuseImageBlock(kClassName, "its sub-image count is out of range");
    }

    uint32_t width = header.width;
    uint32_t height = header.height;
    const uint32_t pixels = width * height;
    uint32_t request = IsPowerOfTwo(width) && IsPowerOfTwo(height) ? ReductionRequest() : 0;
    cKJString missingName;
    eLevelsRead outcome = eLevelsRead::kRead;
    mSubImages.clear();
    mImageName = cKJString();

    if (request < header.levels) {
        if (pixels <= 1024) {
            request = 0;
        }
        const uint32_t skipped = AdjustDimensions(request, header.format, width, height);
        // The levels get their buffers as their bytes are read.
        Shape(width, height, header.levels - request, header.format, header.relativeResolution,
              header.subImages, false);
        if (version >= 7 && !reader->SReadString(mImageName)) {
            outcome = eLevelsRead::kFailed;
        }
        for (cSubImage& subImage : mSubImages) {
            if (outcome != eLevelsRead::kRead) {
                break;
            }
            outcome = ReadLevels(reader, version, skipped, subImage, missingName);
            if (outcome == eLevelsRead::kRead && !ReadSubImageTail(reader, version, subImage)) {
                outcome = eLevelsRead::kFailed;
            }
        }
    } else {
        // The block holds too few levels to drop them all: the smallest stored level is resized.
        const uint32_t kept = pixels <= 1024 ? 0 : header.levels - 1;
        const uint32_t skipped = AdjustDimensions(kept, header.format, width, height);
        std::vector<cSubImage> stored(header.subImages);
        for (cSubImage& subImage : stored) {
            InitImage(subImage, width, height, 1, header.format, false);
        }
        uint32_t targetWidth = request >= 32 ? 1 : std::max(width >> request, 1u);
        uint32_t targetHeight = request >= 32 ? 1 : std::max(height >> request, 1u);
        if (version < 9 && skipped == 0) {
            targetWidth = width;
            targetHeight = height;
        }
        Shape(targetWidth, targetHeight, 1, header.format, header.relativeResolution, header.subImages,
              false);
        if (version >= 7 && !reader->SReadString(mImageName)) {
            outcome = eLevelsRead::kFailed;
        }
        for (size_t i = 0; i < mSubImages.size() && outcome == eLevelsRead::kRead; ++i) {
            outcome = ReadLevels(reader, version, skipped, stored[i], missingName);
            if (outcome != eLevelsRead::kRead) {
                break;
            }
            ResizeInto(stored[i].levels[0], mSubImages[i].levels[0]);
            if (!ReadSubImageTail(reader, version, mSubImages[i])) {
                outcome = eLevelsRead::kFailed;
            }
        }
    }

    if (outcome == eLevelsRead::kFailed) {
        // Nothing of the refused block stays: the image is as a new one, the relative resolution included.
        mSubImages.clear();
        mFormat = kFormatNone;
        mRelativeResolution = 1.0f;
        mImageName = cKJString();
        return false;
    }
    if (outcome == eLevelsRead::kMissing) {
        ShowMissingLevel(width, height, missingName);
    }
    mSelected = 0;
    return true;
}

void cImageData::ResizeInto(cLevelInfo* from, cKJAutoRefCount<cLevelInfo>& to) const {
    if (from->Width() == to->Width() && from->Height() == to->Height()) {
        to = from;
        return;
    }
    nVXGraphic4::cIPixelFormat* format = PixelFormat();
    // The smaller level gets its buffer once the stored one has been read.
    to->AllocateBuffer(to->DataSize(), false);
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> source = LevelTexture(from, format);
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> dest = LevelTexture(to, format);
    // A format the graphics layer cannot resample keeps the stored level at its own size rather than a
    // level of undefined bytes.
    if (!ImageManipulation()->CopyTextureToTexture(source, dest)) {
        to = from;
    }
}

cImageData::eLevelsRead cImageData::ReadLevels(cIVXPersistReader* reader, uint32_t version,
                                               uint32_t skippedBytes, cSubImage& subImage,
                                               cKJString& missingName) const {
    const auto levelCount = static_cast<uint32_t>(subImage.levels.size());
    if (version < 9) {
        // All levels back to back, level 0 first, behind a byte count that says nothing more.
        reader->SReadUint32();
        if (ImageStreamFailed(reader) || !SkipBytes(reader, skippedBytes)) {
            return (eLevelsRead::kFailed);
        }
        for (cKJAutoRefCount<cLevelInfo>& level : subImage.levels) {
            if (!ReadLevelBytes(reader, level)) {
                return (eLevelsRead::kFailed);
            }
            TakeStoredLevel(level, mFormat);
        }
        return (eLevelsRead::kRead);
    }

    const uint32_t stored = reader->SReadUint32();
    if (ImageStreamFailed(reader)) {
        return (eLevelsRead::kFailed);
    }
    if (stored == 0 || stored > kMaxLevels) {
        RefuseImageBlock(kClassName, "a sub-image's stored level count is out of range");
        return (eLevelsRead::kFailed);
    }
    // The writer stores every level of the chain; fewer entries would leave the largest levels without
    // pixels.
    if (stored < levelCount) {
        RefuseImageBlock(kClassName, "a sub-image stores fewer levels than its chain has");
        return (eLevelsRead::kFailed);
    }
    for (uint32_t i = 0; i < stored; ++i) {
        const bool separate = reader->SReadBool();
        if (ImageStreamFailed(reader)) {
            return (eLevelsRead::kFailed);
        }
        // Entries come smallest first; those past the chain are the levels the reduction drops.
        cKJAutoRefCount<cLevelInfo>* target = i < levelCount ? &subImage.levels[levelCount - 1 - i] : nullptr;
        if (!separate) {
            const uint32_t count = reader->SReadUint32();
            if (ImageStreamFailed(reader)) {
                return (eLevelsRead::kFailed);
            }
            if (target == nullptr) {
                if (!SkipBytes(reader, count)) {
                    return (eLevelsRead::kFailed);
                }
                continue;
            }
            // The writer stores the whole level; a shorter entry would have a few bytes stand for a level
            // of any size. Bytes beyond the level are passed over by the entry's own count.
            cLevelInfo* level = *target;
            if (count < level->DataSize()) {
                RefuseImageBlock(kClassName, "an inline level holds fewer bytes than the level");
                return (eLevelsRead::kFailed);
            }
            if (!ReadLevelBytes(reader, level) || !SkipBytes(reader, count - level->DataSize())) {
                return (eLevelsRead::kFailed);
            }
            TakeStoredLevel(level, mFormat);
            continue;
        }
        cKJString name;
        if (!reader->SReadString(name)) {
            return (eLevelsRead::kFailed);
        }
        if (target == nullptr) {
            continue;
        }
        cKJAutoRefCount<cLevelInfo> loaded = LoadSeparateLevel(name);
        cLevelInfo* replaced = *target;
        // A level of another size would leave the accessors reading past its buffer.
        if (loaded == nullptr || loaded->Width() != replaced->Width() ||
            loaded->Height() != replaced->Height() || loaded->BufferSize() != replaced->DataSize()) {
            missingName = name;
            return (eLevelsRead::kMissing);
        }
        TakeStoredLevel(loaded, mFormat);
        *target = loaded;
    }
    return (eLevelsRead::kRead);
}

cKJAutoRefCount<cLevelInfo> cImageData::LoadSeparateLevel(const cKJString& name) {
    cKJString relocated;
    nKJSceneGraph::RelocateName(relocated, name.Data(), 0, nullptr);
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, relocated.Data(), 0, nullptr);
    tResourceManager manager;
    cKJAutoRefCount<cLevelInfo> level;
    void* out = nullptr;
    if (manager != nullptr && manager->GetResource(key, cLevelInfo::kIID, &out, 0, nullptr) &&
        out != nullptr) {
        level = static_cast<cLevelInfo*>(out);
        level->Release();
    }
    return level;
}

bool cImageData::ReadSubImageTail(cIVXPersistReader* reader, uint32_t version, cSubImage& subImage) const {
    subImage.color = nVXGraphic4::cColorARGB{1.0f, 1.0f, 1.0f, 1.0f};
    if (version >= 6) {
        subImage.color = UnpackARGB(reader->SReadUint32());
    }
    if (version >= 8) {
        subImage.bumpScale = reader->SReadFloat32();
    }
    return !ImageStreamFailed(reader);
}

void cImageData::ShowMissingLevel(uint32_t width, uint32_t height, const cKJString& missingName) {
    // The stand-in only has to show the name: a block that names a huge missing level (a few bytes of
    // a downloaded package can) gets a smaller picture of the same proportions, not gigabytes of pixels.
    while (width > kMaxMissingSide || height > kMaxMissingSide) {
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    mSubImages.clear();
    Init(width, height, 1, kFormatARGB8888, 1.0f, 1);
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> texture =
        LevelTexture(mSubImages[0].levels[0], PixelFormat());
    nKJSceneGraph::CopyMissingTextureNameToSurface(texture->LockableMipSurface(0), missingName);
}

bool cImageData::WriteTo(cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(TypeInfo()) || !cSGResource::WriteTo(writer)) {
        return false;
    }
    bool ok = writer->SWriteUint32(Width(0)) && writer->SWriteUint32(Height(0)) &&
              writer->SWriteUint32(mFormat) && writer->SWriteUint32(NumMipLevels()) &&
              writer->SWriteFloat32(mRelativeResolution) && writer->SWriteUint32(NumSubImages()) &&
              writer->SWriteUint32(mSelected) && writer->SWriteString(mImageName);
    for (const cSubImage& subImage : mSubImages) {
        ok = ok && writer->SWriteUint32(static_cast<uint32_t>(subImage.levels.size()));
        for (auto level = subImage.levels.rbegin(); ok && level != subImage.levels.rend(); ++level) {
            ok = WriteLevel(writer, *level);
        }
        ok = ok && writer->SWriteUint32(StoredColorWord(subImage.color)) &&
             writer->SWriteFloat32(subImage.bumpScale);
    }
    return ok;
}

bool cImageData::WriteLevel(cIVXPersistWriter* writer, cLevelInfo* level) const {
    if (level->FormatCode() == kFormatNone) {
        level->SetFormatCode(mFormat);
    }
    const bool separate = level->ShouldSaveResourceAsFile();
    if (!writer->SWriteBool(separate)) {
        return false;
    }
    if (!separate) {
        // File order and memory order are the same bytes here.
        const uint32_t size = level->BufferSize();
        return writer->SWriteUint32(size) && (size == 0 || writer->SWriteUint8Array(level->Buffer(), size));
    }
    const char* name = level->Name();
    if (!writer->SWriteString(name)) {
        return false;
    }
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
    tResourceManager manager;
    return manager != nullptr && manager->SaveResource(level->AsIVXPersistResource(), key, level->Segment());
}

} // namespace nVXSceneGraph
