#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGReferentNode.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

class cIShape;
class cIShapeRefNode;

// One skin attached to a node (a skeleton): a name and a type value that identify it, the bindings that
// tie shape-reference nodes to the shapes the skin put under them, material overrides of named subsets,
// and further extensions bound to the skin (attached to bones by whoever built the skin). Only the name
// and the type are stored; the rest is run-time state that its owners rebuild.
//
// Index-taking operations given an index at or past their count do nothing or answer null. No accessor
// adds a reference to what it returns.
class cISkinExtension : public virtual cIExtension {
public:
    static constexpr uint32_t kIID = 0x3CA0E8AB;

    // The name is copied as it is (not null).
    virtual void SetName(const char* name) = 0;
    virtual void SetType(uint32_t type) = 0;
    virtual cIShapeRefNode* ShapeRefBinding(uint32_t index) = 0;
    virtual cIShape* ShapeBinding(uint32_t index) = 0;
    // Appends a binding holding a reference to each one that is not null; an existing binding of the same
    // node is not looked for.
    virtual void AddBinding(cIShapeRefNode* shapeRef, cIShape* shape) = 0;
    // Later bindings move down by one.
    virtual void RemoveBinding(uint32_t index) = 0;
    // Takes a reference to a different shape and drops the old one; the present shape changes nothing.
    virtual void UpdateShapeBinding(uint32_t index, cIShape* shape) = 0;
    // Records that the material (folded to lower case) replaces the subset's (folded) own: an override of
    // the same subset gets the new material, another subset is appended. A null subset replaces every
    // override with one for all subsets, whose subset name is empty. False, with nothing recorded, for a
    // null material.
    virtual bool OverrideMaterial(const char* material, const char* subset) = 0;
    virtual cIExtension* BoundExtension(uint32_t index) = 0;
    // Appends the extension with a reference (null: nothing).
    virtual void AddBoundExtension(cIExtension* extension) = 0;
    virtual void RemoveBoundExtension(uint32_t index) = 0;
    virtual const char* Name() const = 0;
    virtual uint32_t Type() const = 0;
    virtual const cIShapeRefNode* ShapeRefBinding(uint32_t index) const = 0;
    virtual const cIShape* ShapeBinding(uint32_t index) const = 0;
    virtual uint32_t NumBindings() const = 0;
    // The texts of the override at the index, in lower case; null past the end.
    virtual const char* NameMaterialOverride(uint32_t index) const = 0;
    virtual const char* SubsetNameOverride(uint32_t index) const = 0;
    virtual uint32_t NumOverrides() const = 0;
    virtual uint32_t NumBoundExtensions() const = 0;

protected:
    ~cISkinExtension() = default;
};

// The skin extension ("skin", class id 0xFCA0E8B3). Its block is its type information ("cSkinExtension",
// kCLSID, 1), the extension block, the name and the type. Reading changes only the name and the type; a
// clone copies them and nothing else.
//
// The shape-reference and shape interfaces belong to the geometry library, which this one does not see.
// Each derives from one core interface alone and without a virtual base (cIShapeRefNode from
// cIRenderableNode, cIShape from cIReferentNode), so the core part starts at the object's own address: the
// bindings hold their references through those parts, as the traversal templates pass such nodes on.
class cSkinExtension : public cExtension, public virtual cISkinExtension {
public:
    static constexpr uint32_t kCLSID = 0xFCA0E8B3;
    static constexpr uint32_t kVersion = 1;

    struct cBinding {
        cKJAutoRefCount<cIRenderableNode> shapeRef;
        cKJAutoRefCount<cIReferentNode> shape;
    };
    struct cOverride {
        cKJString material;
        cKJString subset;
    };

    cSkinExtension();
    ~cSkinExtension() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    cIExtension* Clone() const override;
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    void SetName(const char* name) override;
    void SetType(uint32_t type) override;
    cIShapeRefNode* ShapeRefBinding(uint32_t index) override;
    cIShape* ShapeBinding(uint32_t index) override;
    void AddBinding(cIShapeRefNode* shapeRef, cIShape* shape) override;
    void RemoveBinding(uint32_t index) override;
    void UpdateShapeBinding(uint32_t index, cIShape* shape) override;
    bool OverrideMaterial(const char* material, const char* subset) override;
    cIExtension* BoundExtension(uint32_t index) override;
    void AddBoundExtension(cIExtension* extension) override;
    void RemoveBoundExtension(uint32_t index) override;
    const char* Name() const override;
    uint32_t Type() const override;
    const cIShapeRefNode* ShapeRefBinding(uint32_t index) const override;
    const cIShape* ShapeBinding(uint32_t index) const override;
    uint32_t NumBindings() const override;
    const char* NameMaterialOverride(uint32_t index) const override;
    const char* SubsetNameOverride(uint32_t index) const override;
    uint32_t NumOverrides() const override;
    uint32_t NumBoundExtensions() const override;

private:
    cSkinExtension(const cSkinExtension& source);

    cKJString mName;
    uint32_t mType = 0;
    std::vector<cBinding> mBindings;
    std::vector<cOverride> mOverrides;
    std::vector<cKJAutoRefCount<cIExtension>> mBoundExtensions;
};

} // namespace nVXSceneGraph

// A new extension with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSkinExtension();
uint32_t VXCOM_nVXSceneGraph_cSkinExtensionCLSID();
