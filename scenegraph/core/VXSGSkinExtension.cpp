/*
 * Keeps the state of one skin and moves part of it through storage. Shape references and shapes
 * pass through the cast helpers when a binding is stored and back through the opposite helpers
 * when it is read, so the vectors hold just core interface pointers. Material and subset texts are
 * lower-cased on the way in, which lets a later override find its subset by plain equality.
 * Bindings, overrides and bound extensions are three separate lists whose indexes have nothing to
 * do with each other. WriteTo and ReadFrom share one fixed field order and must change together.
 */
#include "scenegraph/core/VXSGSkinExtension.h"

#include <new>

#include "resdb/VXPersistSerializable.h"

namespace nVXSceneGraph {

namespace {

// See the class comment: the geometry interfaces' core parts start at the object's own address.
cIRenderableNode* AsRenderable(cIShapeRefNode* node) {
    // The geometry types are only declared here, so static_cast cannot relate them to their bases.
    // This cast leaves the address as it is, null included, and is right only while the core part
    // starts at offset 0.
    return reinterpret_cast<cIRenderableNode*>(node);
}
cIReferentNode* AsReferent(cIShape* shape) {
    return reinterpret_cast<cIReferentNode*>(shape);
}
cIShapeRefNode* AsShapeRef(cIRenderableNode* node) {
    return reinterpret_cast<cIShapeRefNode*>(node);
}
cIShape* AsShape(cIReferentNode* shape) {
    return reinterpret_cast<cIShape*>(shape);
}

cKJString Lower(const char* text) {
    cKJString folded(text != nullptr ? text : "");
    folded.MakeLower();
    return folded;
}

} // namespace

cSkinExtension::cSkinExtension() = default;

// The three lists are not named here, so they start empty in the copy.
cSkinExtension::cSkinExtension(const cSkinExtension& source)
    : cExtension(source), mName(source.mName.c_str()), mType(source.mType) {}

cSkinExtension::~cSkinExtension() = default;

bool cSkinExtension::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cast may move the pointer, as cISkinExtension is a virtual base; storing plain `this` in
    // the void pointer could give the caller a wrong address. The reference added belongs to the
    // caller.
    if (iid == cISkinExtension::kIID) {
        *out = static_cast<cISkinExtension*>(this);
        AddRef();
        return true;
    }
    return cExtension::QueryInterface(iid, out);
}

cIExtension* cSkinExtension::Clone() const {
    return new cSkinExtension(*this);
}

bool cSkinExtension::Supports(uint32_t iid) const {
    return iid == cISkinExtension::kIID || cExtension::Supports(iid);
}

const char* cSkinExtension::ExtensionName() const {
    return "skin";
}

bool cSkinExtension::ReadFrom(cIVXPersistReader* reader) {
    // Consumes the type information that WriteTo puts first, so that the base block is next in the
    // stream.
    reader->ReadTypeInfo();
    if (!cExtension::ReadFrom(reader)) {
        return false;
    }
    // Read into a local, so a string that fails to read leaves the present name and type alone.
    // The base part has already been read by then.
    cKJString name;
    if (!reader->SReadString(name)) {
        return false;
    }
    mName.FromChar(name.c_str());
    mType = reader->SReadUint32();
    return true;
}

cVXPersistTypeInfo cSkinExtension::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cSkinExtension")), kCLSID, kVersion};
}

// The order of the operands is the block's layout. The first failing write stops the rest, but
// what was written before it stays in the stream.
bool cSkinExtension::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && cExtension::WriteTo(writer) && writer->SWriteString(mName) &&
           writer->SWriteUint32(mType);
}

void cSkinExtension::SetName(const char* name) {
    mName.FromChar(name != nullptr ? name : "");
}

void cSkinExtension::SetType(uint32_t type) {
    mType = type;
}

cIShapeRefNode* cSkinExtension::ShapeRefBinding(uint32_t index) {
    // Null is also the answer for a binding made with a null node; compare the index with
    // NumBindings to tell the two cases apart.
    return index < mBindings.size() ? AsShapeRef(mBindings[index].shapeRef) : nullptr;
}

cIShape* cSkinExtension::ShapeBinding(uint32_t index) {
    return index < mBindings.size() ? AsShape(mBindings[index].shape) : nullptr;
}

void cSkinExtension::AddBinding(cIShapeRefNode* shapeRef, cIShape* shape) {
    cBinding binding;
    binding.shapeRef = AsRenderable(shapeRef);
    binding.shape = AsReferent(shape);
    mBindings.push_back(binding);
}

void cSkinExtension::RemoveBinding(uint32_t index) {
    if (index < mBindings.size()) {
        // A caller that removes while walking upwards must look at the same index again: with
        // three bindings, removing 0 puts the former 1 at 0.
        mBindings.erase(mBindings.begin() + index);
    }
}

void cSkinExtension::UpdateShapeBinding(uint32_t index, cIShape* shape) {
    if (index < mBindings.size()) {
        mBindings[index].shape = AsReferent(shape);
    }
}

bool cSkinExtension::OverrideMaterial(const char* material, const char* subset) {
    if (material == nullptr) {
        return false;
    }
    const cKJString folded = Lower(material);
    if (subset == nullptr) {
        // Earlier subset overrides go, but later ones are appended after this entry. "Red" for
        // null, then "Blue" for "Hull", leaves red with an empty subset at 0 and blue for hull at
        // 1.
        mOverrides.clear();
        cOverride all;
        all.material.FromChar(folded.c_str());
        mOverrides.push_back(all);
        return true;
    }
    const cKJString foldedSubset = Lower(subset);
    // An empty subset text, unlike null, does not clear the list: it equals the empty subset name
    // of the entry for all subsets and changes just that entry's material.
    for (cOverride& entry : mOverrides) {
        if (entry.subset == foldedSubset) {
            entry.material.FromChar(folded.c_str());
            return true;
        }
    }
    cOverride entry;
    entry.material.FromChar(folded.c_str());
    entry.subset.FromChar(foldedSubset.c_str());
    mOverrides.push_back(entry);
    return true;
}

cIExtension* cSkinExtension::BoundExtension(uint32_t index) {
    return index < mBoundExtensions.size() ? static_cast<cIExtension*>(mBoundExtensions[index]) : nullptr;
}

void cSkinExtension::AddBoundExtension(cIExtension* extension) {
    // With null turned away here, a null from BoundExtension means an index past the end. The same
    // extension added twice takes two places.
    if (extension != nullptr) {
        mBoundExtensions.emplace_back(extension);
    }
}

void cSkinExtension::RemoveBoundExtension(uint32_t index) {
    if (index < mBoundExtensions.size()) {
        mBoundExtensions.erase(mBoundExtensions.begin() + index);
    }
}

const char* cSkinExtension::Name() const {
    return mName.c_str();
}

uint32_t cSkinExtension::Type() const {
    return mType;
}

const cIShapeRefNode* cSkinExtension::ShapeRefBinding(uint32_t index) const {
    return index < mBindings.size() ? AsShapeRef(mBindings[index].shapeRef) : nullptr;
}

const cIShape* cSkinExtension::ShapeBinding(uint32_t index) const {
    return index < mBindings.size() ? AsShape(mBindings[index].shape) : nullptr;
}

uint32_t cSkinExtension::NumBindings() const {
    return static_cast<uint32_t>(mBindings.size());
}

const char* cSkinExtension::NameMaterialOverride(uint32_t index) const {
    // The text belongs to the entry, so a later OverrideMaterial can invalidate the pointer.
    return index < mOverrides.size() ? mOverrides[index].material.c_str() : nullptr;
}

const char* cSkinExtension::SubsetNameOverride(uint32_t index) const {
    return index < mOverrides.size() ? mOverrides[index].subset.c_str() : nullptr;
}

uint32_t cSkinExtension::NumOverrides() const {
    return static_cast<uint32_t>(mOverrides.size());
}

uint32_t cSkinExtension::NumBoundExtensions() const {
    return static_cast<uint32_t>(mBoundExtensions.size());
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSkinExtension() {
    // A failed allocation of the object answers null, which the cast keeps.
    return static_cast<nVXSceneGraph::cISkinExtension*>(new (std::nothrow) nVXSceneGraph::cSkinExtension());
}

uint32_t VXCOM_nVXSceneGraph_cSkinExtensionCLSID() {
    return nVXSceneGraph::cSkinExtension::kCLSID;
}
