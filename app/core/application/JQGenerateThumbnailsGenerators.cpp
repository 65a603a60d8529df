/*
 * Walks the catalog's bins and asks the UI controller for one image per item, or per combination
 * of item, age, gender and camera. Each generator builds a cGeneratorRun and passes ForEachObject
 * a lambda that filters the loaded object, fills in a request and hands it to Request.
 * ForEachObject checks the services that Request depends on, so requests belong inside its visits.
 * The images themselves are not kept here: the calls are made for what the controller stores under
 * the given group.
 */
#include "app/core/application/JQGenerateThumbnailsCheat.h"

#include <set>
#include <utility>

#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "app/core/application/JQImageGenCache.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nPendra {
namespace {

using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;

constexpr uint16_t kImageSide = 256;
constexpr const char* kThumbnailSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";
// The generators test these bits one at a time against an entry's flags, so an entry flagged for
// several ages or genders gets separate images for each.
constexpr uint32_t kGenderBits[] = {1, 2};
constexpr uint32_t kAgeBits[] = {1, 2, 4, 8, 16};
constexpr uint8_t kArchetypeCameras[] = {11, 9, 17, 13, 12, 8};

constexpr uint32_t kClothingBins = 128;
constexpr uint32_t kAccessoryBins = 16;
constexpr uint32_t kArchetypeBins = 0x820;
constexpr uint32_t kCharacterBins = 1;

cQVLID Id(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

// What every generator shares: the services it looks up first, the walk over the bins of a type, and the
// request with its collection count.
class cGeneratorRun {
public:
    // The services are looked up once and held as plain pointers without a reference, so a run
    // should live no longer than the generator call that creates it. A missing service is
    // tolerated here and tested where it is used.
    cGeneratorRun(cIJQUIController* controller, uint32_t interval, uint32_t group)
        : mController(controller), mInterval(interval), mGroup(group), mPersist(QV::PersistSystem()),
          mMaterials(nKJSceneGraph::MaterialManager()) {}

    // Calls `visit` with every object of the bins of the type that loads under `iid`, in catalog order.
    template <class Object, class Visit> void ForEachObject(uint32_t binType, Visit visit) {
        tBinCatalog catalog;
        if (catalog == nullptr || mPersist == nullptr || mController == nullptr) {
            return;
        }
        nQVMKRCore::tBinList bins;
        catalog->GetSortedBins(bins, binType);
        for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
            if (bin == nullptr) {
                continue;
            }
            // Bins hold references to objects, not the objects themselves: each fragment yields a
            // key, and the object is then loaded by that key.
            for (const auto& fragment : mController->GetBinFragments(bin->GetKey())) {
                if (fragment == nullptr) {
                    continue;
                }
                const cVXPersistResourceKey key = fragment->ObjectKey();
                cKJAutoRefCount<Object> object;
                // An object that is missing or does not support the wanted interface is skipped
                // and the walk goes on. The reference is dropped at the end of each pass, so a
                // visitor must copy what it needs and not keep the object.
                if (mPersist->GetResource(key, Object::kIID, object.AsPPVoidParam(), 0, nullptr) &&
                    object != nullptr) {
                    visit(key, *object);
                }
            }
        }
    }

    void Request(cJQImageGenData request) {
        // The test comes before the image is made, so with an interval of 25 the first collection
        // happens on the 26th request. The count runs on across bins and objects, which bounds how
        // many images' resources pile up however the items are spread.
        if (mMadeSinceCollection >= mInterval) {
            mPersist->AsIVXPersistResourceManager()->ForceGarbageCollection();
            mMadeSinceCollection = 0;
        }
        // The size is set here for all generators, overriding whatever a caller put in; the
        // request is a copy, so the caller's own stays unchanged.
        request.width = kImageSide;
        request.height = kImageSide;
        cKJAutoRefCount<cIVXBuffer> image;
        mController->GetImage(request, false, image.AsPPTypeParam(), mGroup);
        // The returned buffer is not needed, and dropping it now releases this reference before
        // the material manager ticks and the next image is made.
        image = nullptr;
        if (mMaterials != nullptr) {
            mMaterials->Tick();
        }
        ++mMadeSinceCollection;
    }

private:
    cIJQUIController* mController;
    uint32_t mInterval;
    uint32_t mGroup;
    cIQVPersistSystem* mPersist;
    nVXSceneGraph::cIMaterialManager* mMaterials;
    uint32_t mMadeSinceCollection = 0;
};

uint8_t ClothingCamera(uint32_t outfitPart) {
    switch (outfitPart) {
    case 1:
        return 15;
    case 4:
        return 0;
    case 8:
        return 2;
    // Of the parts the clothing generator lets through, only 16 ends up here.
    default:
        return 1;
    }
}

} // namespace

void cGenerateThumbnailsCheat::GenerateClothingThumbnails(cIJQUIController* controller, uint32_t ageMask,
                                                          uint32_t genderMask, uint32_t group) {
    cGeneratorRun run(controller, mCollectionInterval, group);
    // The same item can turn up in more than one bin. Without this set its image would be
    // requested again each time.
    std::set<cVXPersistResourceKey, cImageGenKeyLess> seen;
    run.ForEachObject<nQVMKRCore::cIQVSkinEntry>(
        kClothingBins, [&](const cVXPersistResourceKey& key, nQVMKRCore::cIQVSkinEntry& entry) {
            // The key is recorded before the filters run, so an item they reject is not examined
            // again either.
            if (!seen.insert(key).second) {
                return;
            }
            const nQVMKRCore::cIQVSkinEntryBase* base = entry.AsIQVSkinEntryBase();
            const uint32_t part = entry.Outfit();
            // The part must equal one of these values exactly: an entry covering several parts,
            // such as 12 for 4 and 8 together, gets no thumbnail. The age and gender tests need
            // just one bit in common with the masks.
            if (base == nullptr || (base->Age() & ageMask) == 0 || (base->Gender() & genderMask) == 0 ||
                (part != 1 && part != 4 && part != 8 && part != 16)) {
                return;
            }
            cJQImageGenData request;
            request.cameraSetting = ClothingCamera(part);
            request.imageKind = 1;
            request.itemKey = key;
            // The entry's whole age and gender flags go into a single request, so a garment for
            // several ages gets one image, unlike the accessories below.
            request.age = base->Age();
            request.gender = base->Gender();
            // Only the low 16 bits are passed on; a category of 0x12345 becomes 0x2345.
            request.categoryFlags = entry.Category() & 0xFFFFu;
            request.outfitPart = static_cast<uint8_t>(part);
            run.Request(request);
        });
}

void cGenerateThumbnailsCheat::GenerateAccessoriesThumbnails(cIJQUIController* controller, uint32_t ageMask,
                                                             uint32_t genderMask, uint32_t group) {
    cGeneratorRun run(controller, mCollectionInterval, group);
    run.ForEachObject<nQVMKRCore::cIQVSkinEntryBase>(
        kAccessoryBins, [&](const cVXPersistResourceKey& key, nQVMKRCore::cIQVSkinEntryBase& entry) {
            // The masks decide only whether the entry takes part. The loops below go by the
            // entry's own bits, so a narrower mask would not reduce the images of an entry that
            // passes.
            if ((entry.Age() & ageMask) == 0 || (entry.Gender() & genderMask) == 0) {
                return;
            }
            cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> texture;
            cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> mesh;
            uint32_t subType = 0;
            cQVLID hairTone;
            // Sub-type and hair tone sit on two unrelated interfaces, so both are tried. An entry
            // offering both is treated as a texture overlay, and one offering neither is skipped.
            if (entry.QueryInterface(nQVMKRCore::cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam()) &&
                texture != nullptr) {
                subType = texture->SubType();
                hairTone = texture->HairTone();
            } else if (entry.QueryInterface(nQVMKRCore::cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam()) &&
                       mesh != nullptr) {
                subType = mesh->SubType();
                hairTone = mesh->HairTone();
            } else {
                return;
            }
            if (subType != 0 && subType != 1 && subType != 4 && subType != 5) {
                return;
            }
            for (uint32_t gender : kGenderBits) {
                for (uint32_t age : kAgeBits) {
                    // An entry with gender flags 3 and age flags 24 passes for genders 1 and 2 and
                    // ages 8 and 16, giving four requests.
                    if ((entry.Gender() & gender) == 0 || (entry.Age() & age) == 0) {
                        continue;
                    }
                    cJQImageGenData request;
                    request.cameraSetting = subType == 1 ? 11 : 17;
                    request.imageKind = 2;
                    request.itemKey = key;
                    request.skinToneId = Id(kThumbnailSkinTone);
                    request.hairToneId = hairTone;
                    request.age = static_cast<uint8_t>(age);
                    request.gender = static_cast<uint8_t>(gender);
                    run.Request(request);
                }
            }
        });
}

// Both masks are unnamed and have no effect: the archetype's own flags alone decide which images
// are made.
void cGenerateThumbnailsCheat::GenerateArchetypeThumbnails(cIJQUIController* controller, uint32_t, uint32_t,
                                                           uint32_t group) {
    cGeneratorRun run(controller, mCollectionInterval, group);
    run.ForEachObject<nQVMKRCore::cIQVFaceArchetypeEntry>(
        kArchetypeBins, [&](const cVXPersistResourceKey& key, nQVMKRCore::cIQVFaceArchetypeEntry& entry) {
            const nQVMKRCore::cIQVSkinEntryBase* base = entry.AsIQVSkinEntryBase();
            if (base == nullptr) {
                return;
            }
            for (uint32_t gender : kGenderBits) {
                for (uint32_t age : kAgeBits) {
                    if ((base->Gender() & gender) == 0 || (base->Age() & age) == 0) {
                        continue;
                    }
                    // An archetype flagged for both genders and all five ages needs 2 x 5 x 6 = 60
                    // images, so a collection can fall in the middle of a single archetype.
                    for (uint8_t camera : kArchetypeCameras) {
                        cJQImageGenData request;
                        request.cameraSetting = camera;
                        request.imageKind = 3;
                        request.itemKey = key;
                        request.skinToneId = Id(kThumbnailSkinTone);
                        request.age = static_cast<uint8_t>(age);
                        request.gender = static_cast<uint8_t>(gender);
                        run.Request(request);
                    }
                }
            }
        });
}

// The masks are ignored here as well, and each outfit record that loads gives exactly one request,
// carrying its full age and gender flags.
void cGenerateThumbnailsCheat::GenerateKivoBinKivoThumbnails(cIJQUIController* controller, uint32_t, uint32_t,
                                                             uint32_t group) {
    cGeneratorRun run(controller, mCollectionInterval, group);
    run.ForEachObject<nQVMKRCore::cIQVKivoOutfitData>(
        kCharacterBins, [&](const cVXPersistResourceKey&, nQVMKRCore::cIQVKivoOutfitData& outfit) {
            cJQImageGenData request;
            request.cameraSetting = 18;
            request.imageKind = 0;
            // The key comes from the outfit data itself, not from the fragment that led to it,
            // which is why the visitor leaves its key parameter unnamed.
            request.itemKey = outfit.GetKey();
            request.age = outfit.Age();
            request.gender = outfit.Gender();
            request.categoryFlags = outfit.ActiveCategory() & 0xFFFFu;
            run.Request(request);
        });
}

} // namespace nPendra
