#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/VXUnknown.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {

// What a material is made of: the script definition that builds its shaders, the string parameters the
// script reads and the textures it depends on. The material name is pooled lower-cased, so names that
// differ only in case are one material; definition names, parameter names and values keep their case.
// Parameters and dependent textures are kept sorted by name (byte-wise). Main thread only.
class cIMaterialDefinition : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x49596972;

    using tParameter = std::pair<const char*, const char*>;

    virtual bool ReadFrom(cIVXPersistReader* reader) = 0;
    virtual cVXPersistTypeInfo TypeInfo() const = 0;
    virtual bool WriteTo(cIVXPersistWriter* writer) const = 0;
    virtual cIVXPersistResource2* Resource() = 0;
    // A new definition with the same names, parameters and dependent textures but no resource name or
    // key; `*out` carries one reference. False only for a null `out`.
    virtual bool Clone(cIMaterialDefinition** out) const = 0;
    virtual cISGResource* AsISGResource() = 0;
    // A null or empty name clears it.
    virtual void SetMaterialName(const char* name) = 0;
    // Clears the definition name and every parameter; the material name and textures stay.
    virtual void ClearDefinitionAndParameters() = 0;
    virtual void SetDefinition(const char* name) = 0;
    // Adds the parameter, or replaces the stored name and value of the one with that name.
    virtual void SetParameter(const char* name, const char* value) = 0;
    // Merges runs of two or three parameters named <stem>X, <stem>Y (and <stem>Z) into one parameter
    // <stem> whose value is theirs joined by commas. A run whose stem already exists is left alone; false
    // when such a stem's value differs from the merged one.
    virtual bool CoalesceParameters() = 0;
    // Adds the texture name with no texture, or drops the texture of an entry of that name.
    virtual void AddDependentTexture(const char* name) = 0;
    // Adds or replaces the entry named as the texture manager names the handle, holding the handle.
    virtual void AddDependentTexture(uint32_t textureHandle) = 0;
    virtual const cISGResource* AsISGResource() const = 0;
    // Equal names, parameters and dependent textures, position by position.
    virtual bool IsEqualTo(const cIMaterialDefinition* other) const = 0;
    // Equal material and definition names and parameters; another implementation is never equal.
    virtual bool IsNameDefinitionAndParamsEqualTo(const cIMaterialDefinition* other) const = 0;
    // The texts are borrowed from the string pool; null when unset.
    virtual const char* MaterialName() const = 0;
    virtual const char* Definition() const = 0;
    virtual uint32_t NumParameters() const = 0;
    // `index` below NumParameters.
    virtual tParameter Parameter(uint32_t index) const = 0;
    // The value of the parameter of exactly that name ("" for an empty one), or null when there is none.
    virtual const char* ParameterValue(const char* name) const = 0;
    // The value of the first parameter whose name matches without case, or null.
    virtual const char* ParameterValueIgnoreCase(const char* name) const = 0;
    virtual uint32_t NumDependentTextures() const = 0;
    virtual const char* DependentTextureName(uint32_t index) const = 0;

protected:
    ~cIMaterialDefinition() = default;
};

// The stored material definition ("_txmt"). Its block, after the resource's: the material name, the
// definition name, the parameters as name and value pairs and the dependent texture names; texture handles
// are not stored. Blocks of versions 1 to 10 are read as well: before 8 a discarded text follows the
// material name, before 9 there are no dependent textures, up to 10 vector values in the old
// "(1 2 3)" form are converted to "1,2,3", and before 10 the lists are sorted after reading. A "textureName"
// value read from a namespaced record is re-based onto that namespace, and written back without it.
class cMaterialDefinition final : public cSGResource, public cIMaterialDefinition {
public:
    static constexpr uint32_t kCLSID = 0x49596978;
    static constexpr uint32_t kVersion = 11;

    cMaterialDefinition() = default;
    cMaterialDefinition(const cMaterialDefinition&) = delete;
    cMaterialDefinition& operator=(const cMaterialDefinition&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Refuses a block that ends before its counted entries, leaving the parameters and textures as they
    // were read so far.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;
    const char* NameSuffix() const override { return "_txmt"; }
    const char* NameExtension() const override { return "5tm"; }

    bool Clone(cIMaterialDefinition** out) const override;
    cISGResource* AsISGResource() override { return this; }
    void SetMaterialName(const char* name) override;
    void ClearDefinitionAndParameters() override;
    void SetDefinition(const char* name) override;
    void SetParameter(const char* name, const char* value) override;
    bool CoalesceParameters() override;
    void AddDependentTexture(const char* name) override;
    void AddDependentTexture(uint32_t textureHandle) override;
    const cISGResource* AsISGResource() const override { return this; }
    bool IsEqualTo(const cIMaterialDefinition* other) const override;
    bool IsNameDefinitionAndParamsEqualTo(const cIMaterialDefinition* other) const override;
    const char* MaterialName() const override;
    const char* Definition() const override;
    uint32_t NumParameters() const override { return static_cast<uint32_t>(mParameters.size()); }
    tParameter Parameter(uint32_t index) const override;
    const char* ParameterValue(const char* name) const override;
    const char* ParameterValueIgnoreCase(const char* name) const override;
    uint32_t NumDependentTextures() const override { return static_cast<uint32_t>(mDependentTextures.size()); }
    const char* DependentTextureName(uint32_t index) const override;

    // The texture handle of dependent texture `index` (kNullHandle without one).
    uint32_t DependentTextureHandle(uint32_t index) const;

private:
    // Answered without a reference, to reach another definition's members.
    static constexpr uint32_t kPrivateID = 0x4DB89B60;

    using tParameterEntry = std::pair<nKJSceneGraph::cStringHandleRef, nKJSceneGraph::cStringHandleRef>;
    using tTextureEntry = std::pair<nKJSceneGraph::cStringHandleRef, nKJSceneGraph::cTextureHandleRef>;

    ~cMaterialDefinition() override = default;

    static const cMaterialDefinition* Own(const cIMaterialDefinition* other);
    void SortParameters();
    void SortDependentTextures();
    std::vector<tParameterEntry>::iterator FindParameter(const char* name);
    void AddTextureEntry(tTextureEntry entry);

    nKJSceneGraph::cStringHandleRef mMaterialName;
    nKJSceneGraph::cStringHandleRef mDefinition;
    std::vector<tParameterEntry> mParameters;
    std::vector<tTextureEntry> mDependentTextures;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecMaterialDefinition();
uint32_t VXCOM_nVXSceneGraph_cMaterialDefinitionCLSID();
