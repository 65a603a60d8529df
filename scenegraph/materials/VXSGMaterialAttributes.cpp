/*
 * Keeps a material's named default values grouped by type id and answers where each lies in one
 * packed data block. AddMaterialAttribute stores a live copy of the value and re-sorts its type's
 * list by name without case. Offsets are not stored: the look-ups compute them from the map's
 * ascending type ids and the position in the sorted list. Adding an attribute can therefore shift
 * indexes and offsets handed out earlier, and can leave their name pointers dangling, so declare
 * the attributes first and query afterwards.
 */
#include "scenegraph/materials/VXSGMaterialAttributes.h"

#include <algorithm>
#include <new>
#include <strings.h>

namespace nVXSceneGraph {

namespace {

// The name look-up in MaterialAttributeInfo searches by this same order; change both together.
bool LessAttributeName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

} // namespace

cMaterialAttributes::cAttributeDef::cAttributeDef(const char* name, const nVXEvent::cIEventHeader& defaultValue)
    : mName(name != nullptr ? name : ""), mMemberDataSize(defaultValue.MemberDataSize()) {
    Store(defaultValue);
}

// Copies deeply, giving each definition its own default body. As the class declares copying but no
// move, vector growth and sorting come through here and the assignment too.
cMaterialAttributes::cAttributeDef::cAttributeDef(const cAttributeDef& other)
    : mName(other.mName), mMemberDataSize(other.mMemberDataSize) {
    Store(other.DefaultValue());
}

cMaterialAttributes::cAttributeDef& cMaterialAttributes::cAttributeDef::operator=(const cAttributeDef& other) {
    // Without this test, Destroy would end the very body that Store is about to copy.
    if (this != &other) {
        Destroy();
        mName = other.mName;
        mMemberDataSize = other.mMemberDataSize;
        Store(other.DefaultValue());
    }
    return *this;
}

cMaterialAttributes::cAttributeDef::~cAttributeDef() {
    Destroy();
}

void cMaterialAttributes::cAttributeDef::Store(const nVXEvent::cIEventHeader& value) {
    // The body's copy is a live object, so the buffer is aligned for any scalar and its destructor runs
    // when the definition goes.
    const size_t words = (value.DataSize() + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    mDefault = std::make_unique<std::max_align_t[]>(std::max<size_t>(words, 1));
    value.CopyTo(mDefault.get());
}

void cMaterialAttributes::cAttributeDef::Destroy() {
    if (mDefault != nullptr) {
        // The array only owns storage, so the body's destructor has to be called by hand before
        // the memory goes.
        const_cast<nVXEvent::cIEventHeader&>(DefaultValue()).~cIEventHeader();
        mDefault.reset();
    }
}

const nVXEvent::cIEventHeader& cMaterialAttributes::cAttributeDef::DefaultValue() const {
    // The storage was declared as an array of another type; launder gives a valid pointer to the
    // object built in it.
    return *std::launder(reinterpret_cast<const nVXEvent::cIEventHeader*>(mDefault.get()));
}

bool cMaterialAttributes::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIMaterialAttributes::kIID) {
        *out = static_cast<cIMaterialAttributes*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cMaterialAttributes::Release() {
    // A new object starts at a count of zero, so the creator has to AddRef before use. Releasing
    // at one or at zero deletes it.
    if (mReferenceCount <= 1) {
        delete this;
        return 0;
    }
    return --mReferenceCount;
}

void cMaterialAttributes::AddMaterialAttribute(const char* name, const nVXEvent::cIEventHeader& defaultValue) {
    // Creates the type's list on first use. Adding "Color" to a list of "Bias" and "Gloss" gives
    // it index 1 and moves "Gloss" to 2.
    tDefinitions& definitions = mDefinitions[defaultValue.TypeID()];
    definitions.emplace_back(name, defaultValue);
    // Stable, so that a second attribute of the same name stays behind the first.
    std::stable_sort(definitions.begin(), definitions.end(), [](const cAttributeDef& a, const cAttributeDef& b) {
        return LessAttributeName(a.Name(), b.Name());
    });
}

uint32_t cMaterialAttributes::MaterialAttributeDataType(uint32_t index) const {
    auto it = mDefinitions.begin();
    // A map has no random access, so this walks `index` steps from the lowest type id.
    std::advance(it, index);
    return it->first;
}

uint32_t cMaterialAttributes::NumMaterialAttributes(uint32_t typeID) const {
    auto found = mDefinitions.find(typeID);
    return found == mDefinitions.end() ? 0 : static_cast<uint32_t>(found->second.size());
}

// Takes the first attribute's size for the whole list, which relies on attributes of one type id
// having equal member data sizes.
uint32_t cMaterialAttributes::TypeSize(const tDefinitions& definitions) {
    return definitions.empty() ? 0 : static_cast<uint32_t>(definitions.size()) * definitions.front().MemberDataSize();
}

// Adds up the types with lower ids. If type 3 has two attributes of 4 bytes and type 7 one of 16,
// type 7 starts at 8 and the block is 24 bytes long.
uint32_t cMaterialAttributes::TypeBase(uint32_t typeID) const {
    uint32_t base = 0;
    for (auto it = mDefinitions.begin(); it != mDefinitions.end() && it->first < typeID; ++it) {
        base += TypeSize(it->second);
    }
    return base;
}

uint32_t cMaterialAttributes::MaterialAttributesDataSize() const {
    uint32_t size = 0;
    for (const auto& [type, definitions] : mDefinitions) {
        size += TypeSize(definitions);
    }
    return size;
}

uint32_t cMaterialAttributes::MaterialAttributesDataSize(uint32_t typeID) const {
    auto found = mDefinitions.find(typeID);
    return found == mDefinitions.end() ? 0 : TypeSize(found->second);
}

tMaterialAttributeInfo cMaterialAttributes::MaterialAttributeInfo(uint32_t index, uint32_t typeID) const {
    auto found = mDefinitions.find(typeID);
    if (found == mDefinitions.end() || index >= found->second.size()) {
        return {};
    }
    const uint32_t size = found->second.front().MemberDataSize();
    // The name points into the stored definition and is not a copy. In the example at TypeBase,
    // index 1 of type 3 has offset 0 + 1 * 4 = 4.
    return {found->second[index].Name().c_str(), index, found->second[index].MemberDataSize(),
            TypeBase(typeID) + index * size};
}

tMaterialAttributeInfo cMaterialAttributes::MaterialAttributeInfo(const char* name, uint32_t typeID) const {
    auto found = mDefinitions.find(typeID);
    if (name == nullptr || found == mDefinitions.end()) {
        return {};
    }
    const tDefinitions& definitions = found->second;
    // Finds the first of several equal names, which is the one added earliest because the sort is
    // stable.
    auto match = std::lower_bound(definitions.begin(), definitions.end(), name,
                                  [](const cAttributeDef& def, const char* key) {
                                      return strcasecmp(def.Name().c_str(), key) < 0;
                                  });
    if (match == definitions.end() || strcasecmp(match->Name().c_str(), name) != 0) {
        return {};
    }
    return MaterialAttributeInfo(static_cast<uint32_t>(match - definitions.begin()), typeID);
}

void cMaterialAttributes::DefaultMaterialAttributeValue(nVXEvent::cIEventHeader& value, uint32_t index) const {
    // The type to search comes from `value` itself, so the caller passes in a body of the wanted
    // type.
    auto found = mDefinitions.find(value.TypeID());
    if (found == mDefinitions.end() || index >= found->second.size()) {
        return;
    }
    value.CopyFrom(&found->second[index].DefaultValue());
}

} // namespace nVXSceneGraph

// Returned with a reference count of zero; the caller takes the first reference.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecMaterialAttributes() {
    return static_cast<nVXSceneGraph::cIMaterialAttributes*>(new nVXSceneGraph::cMaterialAttributes());
}

uint32_t VXCOM_nVXSceneGraph_cMaterialAttributesCLSID() {
    return nVXSceneGraph::cMaterialAttributes::kCLSID;
}
