#include "app/pickers/internal/JQPickerSupport.h"

#include <string>

#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra::nPickers {

namespace {

constexpr const char* kThumbnailSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";
constexpr uint32_t kElder = 0x10;
constexpr uint32_t kTeen = 0x04;
constexpr float kTeenStretch = 0.94F;

struct tSkeleton {
    uint32_t age;
    const char* name;
};
constexpr tSkeleton kSkeletons[] = {
    {0x01, "puskel"}, {0x02, "cuskel"}, {0x04, "auskel"}, {0x08, "auskel"}, {0x20, "buskel"}};

} // namespace

cQVLID ThumbnailSkinTone() {
    cQVLID tone;
    tone.FromString(kThumbnailSkinTone);
    return tone;
}

cQVLID HairToneFor(uint32_t age) {
    return cQVLID(age == kElder ? 5 : 1, 0, 0, 0);
}

void ResetFace() {
    ResetPreviewFace(true);
}

void SetSkeletonForAge(nQVMKRCore::cIQVKivoOutfitData& outfit, uint32_t age) {
    const char* name = "auskel";
    for (const tSkeleton& skeleton : kSkeletons) {
        if (skeleton.age == age) {
            name = skeleton.name;
        }
    }
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, (std::string(name) + "_cres").c_str(), 0, nullptr);
    outfit.SetStretch(age == kTeen ? kTeenStretch : 1.0F);
    outfit.SetSkeletonKey(key);
}

} // namespace nPendra::nPickers
