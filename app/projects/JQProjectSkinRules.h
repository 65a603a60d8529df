#pragma once

#include <vector>

#include "app/projects/support/JQApplication.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "text/KJString.h"

// The rules by which the clothing project finds and classifies the textures of its template.
namespace nPendra::nSkinRules {

// One texture parameter of a material: its name N and its value V, the texture's name (the resource is
// V + "_txtr").
struct tTextureParameter {
    cKJString name;
    cKJString value;
};

// A parameter with a value whose name contains "texturename", without regard to case.
bool IsTextureParameter(const char* name, const char* value);
// A parameter name that contains "bump" or "normalmap", without regard to case.
bool IsBumpMap(const char* name);
// The texture parameters of the material, in parameter order.
std::vector<tTextureParameter> TextureParameters(const nVXSceneGraph::cIMaterialDefinition& material);
// False when the texture V + "_txtr" loads as image data stored as 32-bit ARGB, 24-bit RGB or an 8- or
// 16-bit bump map; true for every other format and when it does not load.
bool IsColourTexture(const char* textureName);
// The material definition of the key from the persistence system; null when there is none.
cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> Material(const cVXPersistResourceKey& key);
// The entry's overrides in its order (borrowed); empty for null.
nQVMKRCore::tMaterialOverrideList Overrides(const nQVMKRCore::cIQVSkinEntry* entry);

} // namespace nPendra::nSkinRules
