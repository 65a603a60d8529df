// The face's composited material (the base skin's face layer with the texture overlays that are on),
// the operation stack rebuilt from such a material, and custom face skins saved as materials of their own.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

#include "family/charcore/compositing/QVSkinCompositionSupport.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/internal/QVFaceCatalogAccess.h"
#include "family/charcore/face/internal/QVFaceMaterialAccess.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace nQVMKRCore {

using nVXSceneGraph::cIMaterialDefinition;
using nVXSceneGraph::cIMaterialManager;

namespace {

// Used for a second skin query in FaceLayers when the query with the system's own skin tone and
// hair tone leaves no usable skin.
constexpr const char* kDefaultSkinTone = "00000002-0000-0000-0000-000000000000";

// The layer list of a face material and the overlay parameters met on the way.
struct cFaceLayers {
    // The first name is the base layer and the overlays follow in drawing order. FaceLayers makes
    // sure there is at least one entry, so front() can be read; an empty first name means that no
    // base was found.
    std::vector<std::string> names;
    // Each entry is an operation's name with a comma behind it, the form stored in the
    // "cafOverlay" parameters and cut at the comma again by SetupStackFromMaterial.
    std::vector<std::string> overlays;
};

// The longest 64-bit value takes 20 characters with its sign, so 24 leaves room for the
// terminator.
std::string Decimal(long value) {
    char text[24];
    std::snprintf(text, sizeof(text), "%ld", value);
    return text;
}

// Spells the indexed parameter names, so "cafOverlay" with 3 gives "cafOverlay3". Writers and
// readers both go through it, which keeps the spelling the same on both sides.
std::string Numbered(const char* stem, long number) {
    return std::string(stem) + Decimal(number);
}

// "cafNumOverlays" as a count: a negative number counts as none, and no definition holds more overlay
// parameters than parameters.
long OverlayCount(const char* text, const cIMaterialDefinition& definition) {
    // The count comes from material text, so it is clamped before it bounds a loop. With 12
    // parameters in the definition, "-3" gives 0, "500" gives 12, and text that is no number gives
    // 0 from atol.
    const long count = text != nullptr ? std::atol(text) : 0;
    return std::min<long>(std::max<long>(count, 0), long(definition.NumParameters()));
}

cIMaterialDefinition* DefinitionOfName(cIMaterialManager& materials, const char* name) {
    // A null name answers null without asking the manager, so callers only have to test the
    // resulting definition.
    return name != nullptr ? materials.MaterialInfoFromHandle(materials.HandleForMaterial(name)).definition
                           : nullptr;
}

cIMaterialDefinition* DefinitionOfHandle(cIMaterialManager& materials, uint32_t handle) {
    return handle != cIMaterialManager::kNullHandle ? materials.MaterialInfoFromHandle(handle).definition
                                                    : nullptr;
}

} // namespace

// The overlay operations of the stack whose names are on (the last overlay operation of the name has an
// amount above 0.5), in stack order.
static std::vector<const cMeshOp*> OverlaysOn(const tFVector<cMeshOp>& operations) {
    // The pointers refer into the operation stack itself, so the result must be used up before the
    // stack is changed.
    std::vector<const cMeshOp*> out;
    for (size_t i = 0; i < operations.size(); ++i) {
        if (operations[i].kind != kMeshOpOverlay) {
            continue;
        }
        // The scan runs forward to the end, so the last entry of a name decides for all entries of
        // that name. A stack with X at 1.0 and later X at 0.0 yields no X; with the amounts the
        // other way round it yields both entries, the first one too.
        float last = operations[i].amount;
        for (size_t j = i + 1; j < operations.size(); ++j) {
            if (operations[j].kind == kMeshOpOverlay &&
                SameTextNoCase(operations[j].name, operations[i].name)) {
                last = operations[j].amount;
            }
        }
        if (last > 0.5F) {
            out.push_back(&operations[i]);
        }
    }
    return out;
}

// Layers of the face: the naked skin's face layer, then the texture overlays that are on ordered by layer
// index (the hair tone entry's proxy and the age's default hair tone are tried when `fallbacks`).
static cFaceLayers FaceLayers(cQVMKRFaceSystem& system, uint32_t age, uint32_t gender,
                              const std::vector<const cMeshOp*>& overlays, bool fallbacks) {
    // The tones come from the system and not from the arguments, so the same age and gender give
    // other layers after SetSkinTone or SetHairTone. With `fallbacks` off, an overlay that has no
    // texture for the exact hair tone is simply left out.
    cFaceLayers layers;
    const uint8_t ageFlag = FaceAgeFlag(age);
    const uint8_t genderFlag = FaceGenderFlag(gender);
    const cQVLID skinTone = system.GetSkinTone();
    const cQVLID hairTone = system.GetHairTone();
    cQVLID proxy;
    bool hasProxy = false;
    if (fallbacks) {
        if (cIQVHairToneEntry* entry = system.GetHairToneEntry()) {
            proxy = entry->ProxyId();
            hasProxy = true;
        }
    }
    // Every overlay that is on is recorded here, even when no texture is found for it below. The
    // stack can therefore be restored from the material in full, although the composite shows
    // fewer layers.
    for (const cMeshOp* op : overlays) {
        layers.overlays.push_back(op->name + ",");
    }
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        const uint32_t naked = catalog.GetNakedCategory();
        ivector<const cIQVSkinEntry*> skins;
        catalog.QuerySkins(&skins, ageFlag, genderFlag, &skinTone, &hairTone, 0, 2, uint16_t(naked), nullptr);
        // A skin stays only when it has all the bits of the naked category and its 0x8 flag is
        // clear. A skin that shares just some of the bits is dropped.
        skins.erase(std::remove_if(skins.begin(), skins.end(),
                                   [&](const cIQVSkinEntry* skin) {
                                       auto* entry = const_cast<cIQVSkinEntry*>(skin);
                                       return (skin->Category() & naked) != naked ||
                                              (entry->AsIQVSkinEntryBase()->Flags() & 0x8) != 0;
                                   }),
                    skins.end());
        if (skins.empty()) {
            cQVLID fallback;
            fallback.FromString(kDefaultSkinTone);
            // The default tone is asked for without a hair tone, which widens the search compared
            // with the first query.
            catalog.QuerySkins(&skins, ageFlag, genderFlag, &fallback, nullptr, 0, 2, uint16_t(naked),
                               nullptr);
        }
        std::string base;
        // The first skin that has any material overrides decides the base. Skins without overrides
        // are passed over, but once one with overrides has been searched the loop ends, whether or
        // not it had a "face" subset with a loadable material.
        for (const cIQVSkinEntry* skin : skins) {
            tMaterialOverrideList overrides;
            skin->MaterialOverrides(&overrides);
            if (overrides.empty()) {
                continue;
            }
            for (const cIQVSkinMaterialOverride* binding : overrides) {
                if (strcasecmp(binding->Subset(), "face") == 0 &&
                    MaterialOfKey(binding->ResourceKey()) != nullptr) {
                    base = LayerNameOf(binding->ResourceKey());
                    break;
                }
            }
            break;
        }
        // The base is pushed even when it is empty, because the first place is reserved for it.
        // Without that an overlay would move into the base's place and Composite would build a
        // face from it.
        layers.names.push_back(base);

        // The first texture overlay of each operation, one per bin (a later one replaces the bin's entry).
        std::vector<uint32_t> bins;
        // Runs parallel to `bins`: the entry at position n belongs to the bin at position n, so
        // both must grow together.
        std::vector<const cIQVTextureOverlayEntry*> binEntries;
        for (const cMeshOp* op : overlays) {
            cQVLID family;
            family.FromString(op->name.c_str());
            ivector<const cIQVTextureOverlayEntry*> found;
            // Called up to three times for one operation, each further time only while `found` is
            // still empty: the system's hair tone, then the tone entry's proxy, then the default
            // tone of the age.
            const auto query = [&](const cQVLID& hair) {
                catalog.QueryTextureOverlays(&found, ageFlag, genderFlag, 1, &skinTone, &hair, &family, 255,
                                             0xFFFF);
            };
            query(hairTone);
            if (found.empty() && fallbacks && hasProxy) {
                query(proxy);
            }
            if (found.empty() && fallbacks) {
                // The default hair tone's first part is 5 for age flag 16 and 1 for the other
                // ages; the remaining parts are zero.
                query(cQVLID(ageFlag == 16 ? 5u : 1u, 0, 0, 0));
            }
            if (found.empty()) {
                continue;
            }
            const uint32_t bin = found.front()->BinIndex();
            const auto at = std::find(bins.begin(), bins.end(), bin);
            if (at == bins.end()) {
                bins.push_back(bin);
                binEntries.push_back(found.front());
            } else {
                // The replacement keeps the bin's place in the list. If operations bring bins 7, 2
                // and 7 again, the list holds the third entry first and the second one behind it.
                binEntries[size_t(at - bins.begin())] = found.front();
            }
        }
        // By layer index (unsigned), equal indexes in the order their bins were first met.
        std::vector<const cIQVTextureOverlayEntry*> sorted;
        for (const cIQVTextureOverlayEntry* entry : binEntries) {
            const auto before =
                std::find_if(sorted.begin(), sorted.end(), [&](const cIQVTextureOverlayEntry* other) {
                    return other->LayerIndex() > entry->LayerIndex();
                });
            // Inserting before the first entry with a greater index keeps equal indexes in their
            // order of arrival. Layer indexes 3, 1, 3 become 1, 3, 3 with the two 3s unswapped.
            sorted.insert(before, entry);
        }
        for (const cIQVTextureOverlayEntry* entry : sorted) {
            if (MaterialOfKey(entry->Material()) != nullptr) {
                layers.names.push_back(LayerNameOf(entry->Material()));
            }
        }
    });
    // Covers the case where the catalog step added nothing at all, so that Composite may read the
    // first name.
    if (layers.names.empty()) {
        layers.names.emplace_back();
    }
    return layers;
}

// The composite of the layers; null without a base layer or a material for it.
static cIMaterialDefinition* Composite(cIMaterialManager& materials, const cFaceLayers& layers,
                                       bool rebuild) {
    if (layers.names.front().empty()) {
        return nullptr;
    }
    std::vector<cKJAutoRefCount<cIVXString>> names;
    for (const std::string& name : layers.names) {
        names.emplace_back(new cKJString(name.c_str()));
    }
    // Only the returned handle is used to find the material; the text in `out` is not read
    // afterwards.
    cKJString out;
    return DefinitionOfHandle(materials,
                              nQVSkinCompositionSupport::CreateCompositedMaterial(names, out, rebuild));
}

const char* cQVMKRFaceSystem::UpdateMaterial(uint32_t age, uint32_t gender, bool rebuild) {
    const std::vector<const cMeshOp*> overlays = OverlaysOn(*mOperations);
    // The locked objects are rebuilt for each level of detail in use, and before the material
    // manager is looked up. They are therefore refreshed even when no material can be made and
    // null is returned.
    if (nVXSceneGraph::cIShape* neutral = NeutralShape(age, gender)) {
        ivector<int32_t> levels;
        neutral->LODsInUse(levels);
        for (const int32_t level : levels) {
            // Levels are signed here but GetMesh takes an unsigned one, so a negative level would
            // turn into a huge number.
            if (level < 0) {
                continue;
            }
            cMeshEntry* mesh = GetMesh(age, gender, uint32_t(level));
            mesh->lockedObjects.clear();
            for (const cMeshOp* op : overlays) {
                StartLockedObject(*op, *mesh);
            }
        }
    }
    cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    if (materials == nullptr) {
        return nullptr;
    }
    const cFaceLayers layers = FaceLayers(*this, age, gender, overlays, true);
    cIMaterialDefinition* definition = Composite(*materials, layers, rebuild);
    if (definition == nullptr) {
        return nullptr;
    }
    // These parameters let the face be rebuilt from the material alone: SetupStackFromMaterial
    // reads the tones and overlays, SaveKivoSkin the age and gender. With overlays A and B the
    // material gets "cafNumOverlays" 2, "cafOverlay0" as "A," and "cafOverlay1" as "B,".
    definition->SetParameter("paramAge", Decimal(long(int32_t(age))).c_str());
    definition->SetParameter("paramGender", Decimal(long(int32_t(gender))).c_str());
    definition->SetParameter("cafNumOverlays", Decimal(long(layers.overlays.size())).c_str());
    for (size_t i = 0; i < layers.overlays.size(); ++i) {
        definition->SetParameter(Numbered("cafOverlay", long(i)).c_str(), layers.overlays[i].c_str());
    }
    definition->SetParameter("cafHairTone", mHairTone.ToString().c_str());
    definition->SetParameter("cafSkinTone", mSkinTone.ToString().c_str());
    return definition->MaterialName();
}

void cQVMKRFaceSystem::SetupStackFromMaterial(const char* material, bool clear) {
    cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    cIMaterialDefinition* definition =
        materials != nullptr ? DefinitionOfName(*materials, material) : nullptr;
    // The lookup comes before the stack is cleared, so an unknown material leaves operations and
    // tones as they were.
    if (definition == nullptr) {
        return;
    }
    if (clear) {
        RemoveAllOperations();
    }
    // A tone that the material does not carry keeps its current value, even when `clear` has
    // emptied the stack.
    if (const char* hair = definition->ParameterValueIgnoreCase("cafHairTone")) {
        cQVLID tone;
        tone.FromString(hair);
        SetHairTone(tone);
    }
    if (const char* skin = definition->ParameterValueIgnoreCase("cafSkinTone")) {
        cQVLID tone;
        tone.FromString(skin);
        SetSkinTone(tone);
    }
    const char* countText = definition->ParameterValueIgnoreCase("cafNumOverlays");
    if (countText == nullptr) {
        return;
    }
    const long count = OverlayCount(countText, *definition);
    for (long i = 0; i < count; ++i) {
        const char* value = definition->ParameterValueIgnoreCase(Numbered("cafOverlay", i).c_str());
        // A gap in the numbering is stepped over and does not end the loop, so overlays behind it
        // are still restored.
        if (value == nullptr) {
            continue;
        }
        const std::string text = value;
        const size_t comma = text.find(',');
        // The text up to the first comma is the operation's name, so "A," pushes "A". The
        // temporary made by substr lives until the call has returned, which is as long as its
        // c_str() is needed.
        PushOverlayOperation(comma == std::string::npos ? "" : text.substr(0, comma).c_str(), true);
    }
}

const char* cQVMKRFaceSystem::SaveKivoSkin(const char* source, cIVXPersistDBSegment* segment,
                                           const char* newName, uint32_t group, uint16_t*) {
    cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    cIMaterialDefinition* original = materials != nullptr ? DefinitionOfName(*materials, source) : nullptr;
    // Only a material whose definition type is "KivoSkin", in any letter case, can be saved as a
    // custom face.
    if (original == nullptr || original->Definition() == nullptr ||
        strcasecmp(original->Definition(), "KivoSkin") != 0) {
        return nullptr;
    }
    const char* ageText = original->ParameterValueIgnoreCase("paramAge");
    const char* genderText = original->ParameterValueIgnoreCase("paramGender");
    const int age = ageText != nullptr ? std::atoi(ageText) : 0;
    const int gender = genderText != nullptr ? std::atoi(genderText) : 0;

    // The source material supplies just the age and gender, with 0 for a missing one. The layers
    // follow the system's current operations and tones, without the hair tone fallbacks that
    // UpdateMaterial allows.
    const cFaceLayers layers =
        FaceLayers(*this, uint32_t(age), uint32_t(gender), OverlaysOn(*mOperations), false);
    cIMaterialDefinition* composite = Composite(*materials, layers, false);
    // The changes below go into a clone, so the composite that other users may find by its name
    // keeps its own name and parameters.
    cKJAutoRefCount<cIMaterialDefinition> copy;
    if (composite == nullptr || !composite->Clone(copy.AsPPTypeParam()) || copy == nullptr) {
        return nullptr;
    }

    std::string name;
    if (newName != nullptr) {
        name = newName;
    } else {
        CustomFaceCounter();
        // Counts up until the name is not yet registered. A counter that reaches 16 with age 3 and
        // gender 1 gives "ss_customFace_0x10_3_1_cmpm", since the counter is written in
        // hexadecimal.
        do {
            ++mCustomFaceCounter;
            char text[96];
            std::snprintf(text, sizeof(text), "ss_customFace_0x%x_%d_%d_cmpm", mCustomFaceCounter, age,
                          gender);
            name = text;
        } while (materials->HasRegisteredMaterialDefinitionByName(name.c_str()));
    }
    copy->SetMaterialName(name.c_str());
    copy->SetParameter("eyeGizmoEnable", "true");
    // The overlay list is carried over from the source parameter by parameter, and a numbered one
    // missing there is left out here too. Without a count the copy gets "0", so reading it back
    // restores no overlays.
    if (const char* countText = original->ParameterValueIgnoreCase("cafNumOverlays")) {
        copy->SetParameter("cafNumOverlays", countText);
        const long count = OverlayCount(countText, *original);
        for (long i = 0; i < count; ++i) {
            const std::string parameter = Numbered("cafOverlay", i);
            if (const char* value = original->ParameterValueIgnoreCase(parameter.c_str())) {
                copy->SetParameter(parameter.c_str(), value);
            }
        }
    } else {
        copy->SetParameter("cafNumOverlays", "0");
    }
    // Registered once name and parameters are complete; a generated name counts as taken from here
    // on, which makes the loop above move past it next time.
    materials->RegisterMaterialDefinition(copy, 2);

    cKJString relocated;
    nKJSceneGraph::RelocateName(relocated, (name + "_txmt").c_str(), group, nullptr);
    // Without a segment the skin is still registered and its name returned, but nothing is
    // serialized.
    if (nVXSceneGraph::cISGResource* resource = copy->AsISGResource();
        resource != nullptr && segment != nullptr) {
        // Name and segment have to be set before Serialize, as they say where the resource is
        // written, and the key used for unregistering is read only after that.
        resource->SetNameAndSegment(relocated.c_str(), segment);
        resource->SetDirty(true);
        resource->Serialize();
        if (cIVXPersistResourceManager* manager = KJ::RM()) {
            manager->UnregisterResource(resource->AsIVXPersistResource()->GetKey());
        }
    }
    // The resource's name may change how the copy spells its own; the name chosen above is answered.
    mSavedSkinName = name;
    // The returned pointer refers to a member, so it outlives this call but holds only until the
    // next save replaces the text.
    return mSavedSkinName.c_str();
}

} // namespace nQVMKRCore
