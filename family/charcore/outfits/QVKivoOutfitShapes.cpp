// Dressing a character: the default face texture of its age, gender and species, and the fat morphs.

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphQueries.h"

namespace nQVMKRCore {

namespace {

constexpr const char* kMannequinTexture = "uuface-mannequin-uu";
// The skin tone whose naked face gives the default texture.
constexpr const char* kDefaultFaceTone = "00000002-0000-0000-0000-000000000000";

} // namespace

const char* cQVKivoOutfitData::GetDefaultSkinTone() {
    const uint32_t key =
        uint32_t(Age() & 0xFF) << 16 | uint32_t(Gender() & 0xFF) << 8 | uint32_t(Species() & 0xFF);
    if (auto found = mDefaultSkinTextures.find(key); found != mDefaultSkinTextures.end()) {
        return found->second.c_str();
    }
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    cIQVPersistSystem* persist = OutfitPersistSystem();
    if (catalog == nullptr || persist == nullptr) {
        return kMannequinTexture;
    }
    cQVLID tone;
    tone.FromString(kDefaultFaceTone);
    ivector<const cIQVSkinEntry*> faces;
    catalog->QuerySkins(&faces, Age(), Gender(), &tone, nullptr, Species(), 2,
                        uint16_t(catalog->GetNakedCategory()), nullptr);
    if (faces.empty()) {
        return kMannequinTexture;
    }
    tMaterialOverrideList overrides;
    faces.front()->MaterialOverrides(&overrides);
    for (const cIQVSkinMaterialOverride* materialOverride : overrides) {
        cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> definition;
        if (!persist->GetResource(materialOverride->ResourceKey(), nVXSceneGraph::cIMaterialDefinition::kIID,
                                  definition.AsPPVoidParam(), 0, nullptr) ||
            definition == nullptr) {
            continue;
        }
        if (const char* texture = definition->ParameterValue("stdMatBaseTextureName")) {
            return mDefaultSkinTextures.emplace(key, texture).first->second.c_str();
        }
    }
    return kMannequinTexture;
}

void cQVKivoOutfitData::SetupMorphs(nVXSceneGraph::cICompositionTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    // The body's fat morphs follow the fitness level. The animation's choreography queue, which would
    // carry the "_fat" morph as well, is not part of this system yet; the morph weights are set alone.
    const nVXEvent::cScalarEvent<float> weight(FitnessLevel() == 2 ? 1.0F : 0.0F);
    nVXSceneGraph::cIFindAttributeNodesTraversal* finder = nullptr;
    nKJSceneGraph::SetAttributesInBranch(node, 14, nVXEvent::nAttributes::kMorphWeight.id, "topmorphs",
                                         "fattop", weight, &finder);
    nKJSceneGraph::SetAttributesInBranch(node, 14, nVXEvent::nAttributes::kMorphWeight.id, "botmorphs",
                                         "fatbot", weight, &finder);
    if (finder != nullptr) {
        finder->Release();
    }
}

} // namespace nQVMKRCore
