#pragma once

// Shared by the project benchmarks: the sample's small textures replaced in the resource cache by large
// pictures, so that a project's jobs convert pictures of a realistic size.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "family/persist/QVPersistSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace vx::bench {

constexpr uint32_t kProjectTextureSide = 1024;

// Smooth gradients with a little noise and an alpha ramp, as 0xAARRGGBB words, `side` square.
inline std::vector<uint32_t> ProjectPicture(uint32_t seed, uint32_t side = kProjectTextureSide) {
    std::vector<uint32_t> words(size_t{side} * side);
    std::mt19937 random(seed);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t noise = random() & 0x1F;
            words[size_t{y} * side + x] = ((x + y) & 0xFF) << 24 | ((x * 3 + noise) & 0xFF) << 16 |
                                          ((y * 5) & 0xFF) << 8 | ((x ^ y) & 0xFF);
        }
    }
    return words;
}

// The image in the resource cache under `key`, in place of what was loaded there.
inline bool ReplaceCachedTexture(cQVPersistSystem* persist, const cVXPersistResourceKey& key,
                                 nVXSceneGraph::cIImageData* image) {
    persist->UnregisterResource(key);
    cIVXPersistResource* resource = image->AsISGResource()->AsIVXPersistResource();
    resource->SetKey(key);
    return persist->RegisterResource(key, resource);
}

// The texture `name` + "_txtr" replaced in the resource cache by ProjectPicture(seed, side) in its format.
// Normal maps are stored blue, green, red and made from no other format, so they are filled directly.
inline bool ScaleProjectTexture(cQVPersistSystem* persist, const std::string& name, uint32_t seed,
                                uint32_t side = kProjectTextureSide) {
    using nVXSceneGraph::cIImageData;
    cVXPersistResourceKey key(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&key, (name + "_txtr").c_str(), 0, nullptr);
    cKJAutoRefCount<cIImageData> small;
    if (!persist->GetResource(key, cIImageData::kIID, small.AsPPVoidParam(), 0, nullptr) ||
        small == nullptr) {
        return false;
    }
    const cIImageData::tFormat format = small->Format();
    const std::vector<uint32_t> words = ProjectPicture(seed, side);
    cKJAutoRefCount<cIImageData> large(new nVXSceneGraph::cImageData());
    if (format == cIImageData::kFormatNormalMap888) {
        if (!large->Init(side, side, 1, format, 1.0F, 1)) {
            return false;
        }
        for (uint32_t y = 0; y < side; ++y) {
            uint8_t* row = large->PixelData(0) + size_t{large->Pitch(0)} * y;
            for (uint32_t x = 0; x < side; ++x) {
                const uint32_t word = words[size_t{y} * side + x];
                row[x * 3] = uint8_t(word);
                row[x * 3 + 1] = uint8_t(word >> 8);
                row[x * 3 + 2] = uint8_t(word >> 16);
            }
        }
    } else {
        if (!large->Init(side, side, 1, cIImageData::kFormatARGB8888, 1.0F, 1)) {
            return false;
        }
        std::memcpy(large->PixelData(0), words.data(), words.size() * 4);
        if (!large->ChangeFormat(format)) {
            return false;
        }
    }
    return ReplaceCachedTexture(persist, key, large);
}

} // namespace vx::bench
