/*
 * Turns several layer materials into a single registered material whose textures are procedural.
 * The layers' texture names are gathered into parallel update strategies, and these back textures
 * registered under names derived from the joined layer names. The same names, with numbered layer
 * parameters, are written into a clone of the bottom layer's material, so that a later pass over a
 * loaded material can attach the textures or build them again. The joined name doubles as the
 * lookup key: a combination that is already registered is reused. When building, textures are
 * registered before the material that refers to them.
 */
#include "family/charcore/compositing/QVSkinCompositionSupport.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "family/charcore/compositing/internal/QVCompositedTextureStrategies.h"
#include "family/charcore/compositing/internal/QVCompositionLog.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nQVSkinCompositionSupport {

namespace {

using namespace nStrategies;
using nVXSceneGraph::cIMaterialDefinition;
using nVXSceneGraph::cIMaterialManager;
using nVXSceneGraph::cIProceduralTexture;
using nVXSceneGraph::cITextureManager;

// Means "no material", both as the manager's answer for a name it does not know and as the failure
// result returned to callers.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Prefers the current device's manager and falls back to the DX singleton, so callers get a usable
// reference even when the device offers no manager.
nVXGraphic4::cIPixelFormatsManager& Formats() {
    if (nVXGraphic4::cIPixelFormatsManager* manager = nKJGraphic4::PixelFormatsManager()) {
        return *manager;
    }
    return nVXGraphic4::cPixelFormatsManagerDX::Instance();
}

// Asks the component system for the class first and constructs the object directly when that
// yields nothing. The test is on the pointer, so an absent VXCOM() and a failed GetClassObject
// take the same fallback.
cKJAutoRefCount<cIProceduralTexture> NewProceduralTexture() {
    cKJAutoRefCount<cIProceduralTexture> texture;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(nVXSceneGraph::cProceduralTexture::kCLSID, cIProceduralTexture::kIID,
                            texture.AsPPVoidParam());
    }
    if (texture == nullptr) {
        texture = static_cast<cIProceduralTexture*>(new nVXSceneGraph::cProceduralTexture());
    }
    return texture;
}

// The definition the handle names (borrowed), or null.
cIMaterialDefinition* DefinitionOf(cIMaterialManager& materials, const char* name) {
    // The handle is tested before MaterialInfoFromHandle, which is therefore not asked about
    // kNone.
    const uint32_t handle = materials.HandleForMaterial(name);
    return handle == kNone ? nullptr : materials.MaterialInfoFromHandle(handle).definition;
}

// The definition must not be null. Its resource's group is the one its texture names are relocated
// into; a definition without a resource uses the default group.
uint32_t GroupOf(cIMaterialDefinition* definition) {
    nVXSceneGraph::cISGResource* resource = definition->AsISGResource();
    return resource != nullptr ? resource->ResourceKey().group : nKJSceneGraph::kDefaultGroup;
}

// The parameter's value relocated into the group; empty when the parameter is missing or empty.
cKJString Relocated(cIMaterialDefinition* definition, const char* parameter, uint32_t group) {
    cKJString relocated;
    const char* value = definition->ParameterValue(parameter);
    if (value != nullptr && value[0] != '\0') {
        nKJSceneGraph::RelocateName(relocated, value, group, nullptr);
    }
    return relocated;
}

// Appends the layer index to the stem: "baseTexture" and 2 give "baseTexture2". The stems in use
// have 11 characters, so even a ten-digit index fits the buffer.
cKJString Numbered(const char* stem, uint32_t k) {
    char name[64];
    std::snprintf(name, sizeof(name), "%s%u", stem, k);
    return cKJString(name);
}

// Registers the procedural texture of the strategy under the name and gives the material the
// dependency; false when the texture cannot be set up.
bool MakeTexture(cITextureManager& textures, cIMaterialDefinition* material, const cKJString& name,
                 cCompositedTextureUpdateStrategy* strategy, nVXGraphic4::cIPixelFormat* format,
                 uint32_t colorBits, uint32_t alphaBits) {
    cKJAutoRefCount<cIProceduralTexture> texture = NewProceduralTexture();
    // A given format decides the texture's layout; with a null format the color and alpha bit
    // counts are used instead, and otherwise they are ignored.
    const bool made = format != nullptr
                          ? texture->InitAs2DTexture(strategy, 0, 0, 0, format, 1.0f)
                          : texture->InitAs2DTexture(strategy, 0, 0, 0, colorBits, alphaBits, 1.0f);
    if (!made) {
        return false;
    }
    // The dependency is recorded by handle, so the texture has to be registered first.
    const uint32_t handle = textures.RegisterTexture(texture, name.c_str(), 1);
    material->AddDependentTexture(handle);
    return true;
}

} // namespace

bool TextureExists(const char* name) {
    // A null or empty name is answered without a report, which lets callers pass on an unset layer
    // name quietly.
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    bool found = false;
    cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                  cVXPersistResourceManager::kServiceID>
        manager;
    // Without a resource manager `found` stays false, so the texture counts as missing and is
    // reported like any other.
    if (manager != nullptr) {
        cKJString resource(name);
        resource += "_txtr";
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, resource.c_str(), nVXSceneGraph::cImageData::kCLSID, nullptr);
        found = manager->TestForKey(key);
        // The second probe changes only the group of the key; it is skipped when the key already
        // lies in the default group, where it would repeat the first.
        if (!found && key.group != nKJSceneGraph::kDefaultGroup) {
            key.group = nKJSceneGraph::kDefaultGroup;
            found = manager->TestForKey(key);
        }
    }
    if (!found) {
        QV_COMPOSITION_REPORT("Texture %s could not be loaded!\n", name);
    }
    return found;
}

// Works in three steps: join the names into the key, reuse a composite registered under it, or
// else build one layer by layer. Layers "a" and "b" give the material "a_b" with the textures
// "a_b-diffuse", "a_b-spec" and "a_b-bump".
uint32_t CreateCompositedMaterial(const std::vector<cKJAutoRefCount<cIVXString>>& names, cIVXString& out,
                                  bool rebuild) {
    if (names.empty() || names[0] == nullptr || names[0]->ToChar() == nullptr ||
        names[0]->ToChar()[0] == '\0') {
        return kNone;
    }
    // Set before the managers are checked, so when one of them is absent the caller gets kNone but
    // still has the bottom layer's name.
    out.FromChar(names[0]->ToChar());
    cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    cITextureManager* textures = nKJSceneGraph::TextureManager();
    if (materials == nullptr) {
        return kNone;
    }
    if (names.size() < 2) {
        return materials->HandleForMaterial(out.ToChar());
    }
    cKJString composite;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k > 0) {
            composite += "_";
        }
        // A null name adds no text but keeps its separator: "a", null, "b" become "a__b", which
        // differs from the key "a_b" of the two-layer set.
        composite += names[k] != nullptr && names[k]->ToChar() != nullptr ? names[k]->ToChar() : "";
    }
    const cKJString diffuseName = composite + "-diffuse";
    const cKJString specName = composite + "-spec";
    const cKJString bumpName = composite + "-bump";

    if (materials->HasRegisteredMaterialDefinitionByName(composite.c_str())) {
        out.FromChar(composite.c_str());
        if (rebuild && textures != nullptr) {
            for (const cKJString* texture : {&diffuseName, &specName, &bumpName}) {
                // A composite may have been built without a specular or normal-map texture, so the
                // names are checked before a handle is requested.
                if (textures->HasRegisteredTextureByName(texture->c_str())) {
                    if (nVXSceneGraph::cITexture* made =
                            textures->TextureFromHandle(textures->HandleForTexture(texture->c_str()))) {
                        made->ShutdownDeviceTextures();
                    }
                }
            }
            materials->ReparseShaders(composite.c_str(), 0);
        }
        return materials->HandleForMaterial(composite.c_str());
    }
    // Only building needs the texture manager; the reuse path above gets by without it.
    if (textures == nullptr) {
        return kNone;
    }

    // The three strategies are filled in step: a layer that is accepted goes into all of them, one
    // that is left out goes into none, so their layers correspond by position.
    cKJAutoRefCount<cCompositedTextureUpdateStrategy> diffuse(new cDiffuseCompositedTextureUpdateStrategy());
    cKJAutoRefCount<cCompositedTextureUpdateStrategy> spec(new cSpecMaskCompositedTextureUpdateStrategy());
    cKJAutoRefCount<cCompositedTextureUpdateStrategy> bump(new cBumpMapCompositedTextureUpdateStrategy());
    bool hasSpec = false;
    bool hasBump = false;
    cKJAutoRefCount<cIMaterialDefinition> clone;
    for (uint32_t k = 0; k < names.size(); ++k) {
        const char* name = names[k] != nullptr ? names[k]->ToChar() : nullptr;
        cIMaterialDefinition* definition =
            name != nullptr && name[0] != '\0' ? DefinitionOf(*materials, name) : nullptr;
        if (definition == nullptr) {
            QV_COMPOSITION_REPORT("Material %s has no definition! Cannot composite!\n",
                                  name != nullptr ? name : "");
            // The bottom layer supplies the clone, so its failure ends the whole build. Once k is
            // past 0 the clone is known to exist, and the code below uses it without a test.
            if (k == 0) {
                out.FromChar("");
                return kNone;
            }
            continue;
        }
        if (k == 0) {
            if (!definition->Clone(clone.AsPPTypeParam()) || clone == nullptr) {
                out.FromChar("");
                return kNone;
            }
            clone->SetMaterialName(composite.c_str());
            // ValidateCompositedMaterial recognizes a composite by this definition name; the two
            // strings must stay in agreement.
            clone->SetDefinition("KivoSkin");
        }
        // The group comes from the layer's own material, so layers from different groups resolve
        // their textures separately.
        const uint32_t group = GroupOf(definition);
        const cKJString base = Relocated(definition, "stdMatBaseTextureName", group);
        const cKJString specMask = Relocated(definition, "stdMatSpecMaskTextureName", group);
        const cKJString normalMap = Relocated(definition, "stdMatNormalMapTextureName", group);
        if (base.empty()) {
            QV_COMPOSITION_REPORT("Material %s has no base texture! Cannot composite!\n", composite.c_str());
            continue;
        }
        if (!TextureExists(base.c_str())) {
            continue;
        }
        if (!specMask.empty()) {
            hasSpec = true;
            if (!TextureExists(specMask.c_str())) {
                continue;
            }
        }
        if (!normalMap.empty()) {
            hasBump = true;
            if (!TextureExists(normalMap.c_str())) {
                continue;
            }
        }
        // Order matters: layers are added as `names` lists them, bottom first. A layer without a
        // mask or normal map is added with an empty name, together with its base texture, to keep
        // the strategies aligned.
        diffuse->AddLayer(base.c_str(), base.c_str());
        spec->AddLayer(specMask.c_str(), base.c_str());
        bump->AddLayer(normalMap.c_str(), base.c_str());
        // The number is the position in `names`, not the number of accepted layers, so a layer
        // left out leaves a gap in the numbering.
        clone->SetParameter(Numbered("baseTexture", k).c_str(), base.c_str());
        if (!specMask.empty()) {
            clone->SetParameter(Numbered("specTexture", k).c_str(), specMask.c_str());
        }
        if (!normalMap.empty()) {
            clone->SetParameter(Numbered("bumpTexture", k).c_str(), normalMap.c_str());
        }
    }
    char count[16];
    // Counts every name because the parameters are numbered by position. With three names and the
    // middle one left out, only baseTexture0 and baseTexture2 are written, and a count of 2 would
    // stop a reader before the last.
    std::snprintf(count, sizeof(count), "%d", static_cast<int>(names.size()));
    clone->SetParameter("numTexturesToComposite", count);
    if (hasBump) {
        clone->SetParameter("stdMatNormalMapTextureEnabled", "true");
    }
    // The diffuse texture is set up for every new composite and is the only one requested in a
    // compressed format, DXT1; the other two are requested by bit counts.
    MakeTexture(*textures, clone, diffuseName, diffuse, Formats().PixelFormatDXT(1), 0, 0);
    clone->SetParameter("compositeBaseTextureName", diffuseName.c_str());
    if (hasSpec) {
        MakeTexture(*textures, clone, specName, spec, nullptr, 8, 8);
        clone->SetParameter("compositeSpecTextureName", specName.c_str());
    }
    if (hasBump) {
        MakeTexture(*textures, clone, bumpName, bump, nullptr, 32, 0);
        clone->SetParameter("compositeBumpTextureName", bumpName.c_str());
    }
    // Registered last, when the clone already carries its parameters and dependent textures.
    const uint32_t handle = materials->RegisterMaterialDefinition(clone, 2);
    // The name is read back from the clone after registration, so `out` reports what the material
    // is called then, not what was asked for.
    const char* registered = clone->MaterialName();
    out.FromChar(registered != nullptr ? registered : "");
    return handle;
}

// Has two routes. If the composite textures are still registered it only attaches them; otherwise
// it reads the numbered parameters written by CreateCompositedMaterial, refills the strategies and
// registers textures under the same relocated names.
bool ValidateCompositedMaterial(const char* name, const char* fallback) {
    cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    cITextureManager* textures = nKJSceneGraph::TextureManager();
    if (name == nullptr || materials == nullptr || textures == nullptr) {
        return false;
    }
    cIMaterialDefinition* definition = DefinitionOf(*materials, name);
    // The definition text is checked for null before the comparison, which ignores case.
    if (definition == nullptr || definition->Definition() == nullptr ||
        strcasecmp(definition->Definition(), "KivoSkin") != 0) {
        return false;
    }
    const uint32_t group = GroupOf(definition);
    const cKJString base = Relocated(definition, "compositeBaseTextureName", group);
    const cKJString bump = Relocated(definition, "compositeBumpTextureName", group);
    if (base.empty()) {
        return false;
    }
    // When the diffuse texture is registered but a named normal map is not, control falls through
    // to the rebuild below.
    if (textures->HasRegisteredTextureByName(base.c_str())) {
        definition->AddDependentTexture(textures->HandleForTexture(base.c_str()));
        if (bump.empty()) {
            return true;
        }
        if (textures->HasRegisteredTextureByName(bump.c_str())) {
            definition->AddDependentTexture(textures->HandleForTexture(bump.c_str()));
            return true;
        }
    }
    const char* countText = definition->ParameterValue("numTexturesToComposite");
    if (countText == nullptr) {
        return false;
    }
    const long count = std::strtol(countText, nullptr, 10);
    cKJAutoRefCount<cCompositedTextureUpdateStrategy> diffuse(new cDiffuseCompositedTextureUpdateStrategy());
    cKJAutoRefCount<cCompositedTextureUpdateStrategy> bumpStrategy(
        new cBumpMapCompositedTextureUpdateStrategy());
    bool hasBump = !bump.empty();
    // The sign is tested before the cast: a count of -1 would otherwise become 4294967295 rounds.
    // Text that is not a number parses as 0 and gives no layers.
    for (uint32_t k = 0; count > 0 && k < static_cast<uint32_t>(count); ++k) {
        const char* value = definition->ParameterValue(Numbered("baseTexture", k).c_str());
        if (value == nullptr) {
            value = fallback;
        }
        cKJString layer;
        if (value != nullptr && value[0] != '\0') {
            nKJSceneGraph::RelocateName(layer, value, group, nullptr);
        }
        if (!TextureExists(layer.c_str())) {
            // A missing upper layer is dropped, but the bottom one has to exist, so the fallback
            // is tried for it and its absence ends the rebuild. Here the fallback name is used as
            // given, without relocation.
            if (k > 0) {
                continue;
            }
            layer = fallback != nullptr ? fallback : "";
            if (!TextureExists(layer.c_str())) {
                return false;
            }
        }
        cKJString normalMap;
        const char* bumpValue = definition->ParameterValue(Numbered("bumpTexture", k).c_str());
        // A layer without the parameter keeps an empty normal-map name and does no harm. A named
        // map that is missing turns hasBump off for good: later layers no longer look theirs up,
        // and no normal-map texture is made.
        if (bumpValue != nullptr && hasBump) {
            nKJSceneGraph::RelocateName(normalMap, bumpValue, group, nullptr);
            if (!TextureExists(normalMap.c_str())) {
                hasBump = false;
            }
        }
        diffuse->AddLayer(layer.c_str(), layer.c_str());
        bumpStrategy->AddLayer(normalMap.c_str(), layer.c_str());
    }
    MakeTexture(*textures, definition, base, diffuse, nullptr, 32, 8);
    if (hasBump) {
        MakeTexture(*textures, definition, bump, bumpStrategy, nullptr, 32, 8);
    }
    return true;
}

} // namespace nQVSkinCompositionSupport
