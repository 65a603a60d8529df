#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

// Composited skin materials: one "KivoSkin" material standing for several skin layers,
// whose diffuse, specular-mask and normal-map textures are procedural textures composed on the device by the
// strategies of internal/QVCompositedTextureStrategies.h. The material and texture managers are reached
// through the scene graph's manager accessors, images through the resource manager (service 0x056B906E).
// Reports go to the log group "Skin Composition" at level 2. Main thread.
namespace nQVSkinCompositionSupport {

// The handle of the material to use for the layers (bottom first), its name in `out`; 0xFFFFFFFF for
// no names, an empty first name, or a first name whose material has no definition (`out` then empty).
// One name: that material. Several: the registered composite of their names joined by "_" (with
// `rebuild` its textures are shut down, to be composed again, and its shaders reparsed), else a new one
// cloned from the first layer's material. Layers without a base texture, or whose material has no
// definition, are reported and left out; layers whose base, specular-mask or normal-map texture is missing
// are left out; "numTexturesToComposite" still counts every name.
uint32_t CreateCompositedMaterial(const std::vector<cKJAutoRefCount<cIVXString>>& names, cIVXString& out,
                                  bool rebuild);

// Brings back the textures of a composite loaded from a resource: adds the registered composite
// textures to its dependent textures, or makes the diffuse and normal-map textures again from its
// layer parameters (`fallback`, the default skin-tone texture, standing in for a missing bottom layer).
// False for a null name, a material that is not "KivoSkin", or one without the parameters to rebuild.
bool ValidateCompositedMaterial(const char* name, const char* fallback);

// Whether the image resource of the texture (name + "_txtr", then in the default group) exists;
// "Texture %s could not be loaded!\n" is reported when it does not.
bool TextureExists(const char* name);

} // namespace nQVSkinCompositionSupport
