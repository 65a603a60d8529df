/*
 * Stores a material's name, definition name, parameters and dependent textures as references to
 * pooled strings, and reads, writes, clones and compares them. Both lists are kept sorted by the
 * text of their names: the setters insert at the sorted place, while ReadFrom and
 * CoalesceParameters sort when they are done. The binary searches and the position-by-position
 * comparisons depend on that order. Equality is decided on handles and not on text. ReadFrom
 * adapts older record versions to the current form, and WriteTo writes just one layout.
 */
#include "scenegraph/materials/VXSGMaterialDefinition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "files/VXStream.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

using nKJSceneGraph::cStringHandleRef;

namespace {

// The pooled text; the process's own pool is asked directly, as look-ups compare many names.
const char* Text(const cStringHandleRef& ref) {
    if (ref.IsNullHandle()) {
        return "";
    }
    if (cStringPool* own = nKJSceneGraph::nManagerCache::gProcessPool.load(std::memory_order_acquire)) {
        // The qualified name calls cStringPool's own function directly, without virtual dispatch.
        // Without a published pool, the reference resolves its text itself.
        return own->cStringPool::StringFromHandle(ref.Handle());
    }
    return ref.String();
}

// Orders by text with case, not by handle value. FindParameter and ParameterValue compare the same
// way and must stay in step with it.
bool LessByName(const cStringHandleRef& a, const cStringHandleRef& b) {
    return std::strcmp(Text(a), Text(b)) < 0;
}

// Integer reads report no failure of their own, so this is asked before a count is trusted to
// steer a loop.
bool StreamFailed(cIVXPersistReader* reader) {
    cIVXIStream* stream = reader->InputStream();
    return stream == nullptr || stream->GetError();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The old vector form "(1 2 3)" or "[1 2 3]" becomes "1,2,3": the brackets go and the first blank of every
// run between two values becomes a comma. Other values are kept.
std::string ConvertOldVectorSyntax(const std::string& value) {
    const size_t n = value.size();
    // The shortest form with two values, "(1 2)", has 5 characters. A value that already has a
    // comma counts as converted.
    if (n < 5 || (value[0] != '(' && value[0] != '[') || (value[n - 1] != ')' && value[n - 1] != ']') ||
        value.find(',') != std::string::npos) {
        return value;
    }
    std::string inner = value.substr(1, n - 2);
    size_t i = 0;
    // Blanks after the opening bracket are passed over, not removed, so that they do not turn into
    // a comma.
    while (i < inner.size() && IsBlank(inner[i])) {
        ++i;
    }
    for (; i < inner.size(); ++i) {
        if (!IsBlank(inner[i])) {
            continue;
        }
        size_t end = i;
        while (end < inner.size() && IsBlank(inner[end])) {
            ++end;
        }
        // A run that reaches the end separates nothing and gets no comma. Only the first blank of
        // a run is replaced: "(1  2 3)" with two blanks after the 1 becomes "1, 2,3".
        if (end < inner.size()) {
            inner[i] = ',';
        }
        // `end` is a character already known not to be blank, so the loop's own increment may step
        // over it.
        i = end;
    }
    return inner;
}

} // namespace

void* cMaterialDefinition::operator new(size_t size) {
    if (void* memory = std::malloc(size)) {
        return memory;
    }
    // Exceptions do not leave this library, and a new-expression may not yield null: running out of
    // memory here ends the program as it would in any other allocation.
    std::abort();
}

// Pairs with the malloc in operator new; the two must be changed together.
void cMaterialDefinition::operator delete(void* pointer) {
    std::free(pointer);
}

bool cMaterialDefinition::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIMaterialDefinition::kIID) {
        *out = static_cast<cIMaterialDefinition*>(this);
        AddRef();
        return true;
    }
    // Lets Own recognise this class behind an interface pointer. Unlike the branch above it takes
    // no reference, so the pointer is only borrowed and must not be released.
    if (iid == kPrivateID) {
        *out = this;
        return true;
    }
    return cSGResource::QueryInterface(iid, out);
}

uint32_t cMaterialDefinition::AddRef() {
    return cSGResource::AddRef();
}

uint32_t cMaterialDefinition::Release() {
    return cSGResource::Release();
}

cIVXPersistResource2* cMaterialDefinition::Resource() {
    return cSGResource::Resource();
}

cVXPersistTypeInfo cMaterialDefinition::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cMaterialDefinition")), kCLSID, kVersion};
}

// Reads the fields in stream order, with the record's version deciding which are there. A failure
// part way returns false but keeps what was already assigned, so the object is not to be used
// then.
bool cMaterialDefinition::ReadFrom(cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cSGResource::ReadFrom(reader)) {
        return false;
    }
    cKJString text;
    if (!reader->SReadString(text)) {
        return false;
    }
    mMaterialName = nKJSceneGraph::MaterialNameToHandle(text.c_str());
    // Records before version 8 hold one more string here. It is read to keep the stream in step,
    // and the next read overwrites it.
    if (version < 8 && !reader->SReadString(text)) {
        return false;
    }
    if (!reader->SReadString(text)) {
        return false;
    }
    mDefinition = nKJSceneGraph::DefinitionNameToHandle(text.c_str());

    // Entries are read one at a time rather than allocated from the stated count, so that a count the
    // record cannot hold fails where the record ends instead of reserving memory for it.
    const uint32_t namespaceID = reader->GetNamespaceID();
    uint32_t count = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    mParameters.clear();
    cKJString name;
    cKJString relocated;
    for (uint32_t i = 0; i < count; ++i) {
        if (!reader->SReadString(name) || !reader->SReadString(text)) {
            return false;
        }
        std::string value = text;
        // Only the texture name is relocated, and only for a reader with a namespace.
        if (namespaceID != 0 && strcasecmp(name.c_str(), "textureName") == 0) {
            nKJSceneGraph::RelocateName(relocated, value.c_str(), namespaceID, nullptr);
            value = relocated;
        }
        // Version 10 and older may hold the bracketed vector form.
        if (version <= 10) {
            value = ConvertOldVectorSyntax(value);
        }
        mParameters.emplace_back(nKJSceneGraph::ParameterNameToHandle(name.c_str()),
                                 nKJSceneGraph::ParameterValueToHandle(value.c_str()));
    }
    // Look-ups are binary searches: a record of any version may list its entries in another order.
    SortParameters();
    // Cleared outside the version test, so a record older than version 9 leaves the list empty and
    // not with its former entries.
    mDependentTextures.clear();
    if (version >= 9) {
        count = reader->SReadUint32();
        if (StreamFailed(reader)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (!reader->SReadString(text)) {
                return false;
            }
            // The record has only names, so each entry starts with a default texture handle.
            mDependentTextures.emplace_back(nKJSceneGraph::TextureNameToHandle(text.c_str()),
                                            nKJSceneGraph::cTextureHandleRef());
        }
        SortDependentTextures();
    }
    return !StreamFailed(reader);
}

// Writes the layout that ReadFrom expects from version 9 on: no extra string, and a texture list
// at the end. A change to the layout needs a new kVersion and a matching branch in ReadFrom.
bool cMaterialDefinition::WriteTo(cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(TypeInfo()) || !cSGResource::WriteTo(writer)) {
        return false;
    }
    bool ok = writer->SWriteString(mMaterialName.String()) && writer->SWriteString(mDefinition.String()) &&
              writer->SWriteUint32(NumParameters());
    cKJString relocated;
    for (const tParameterEntry& parameter : mParameters) {
        nKJSceneGraph::RelocateName(relocated, parameter.second.String(), 0, nullptr);
        // After the first failure `ok` short-circuits the remaining writes, though the loops still
        // run out.
        ok = ok && writer->SWriteString(parameter.first.String()) && writer->SWriteString(relocated.c_str());
    }
    ok = ok && writer->SWriteUint32(NumDependentTextures());
    for (const tTextureEntry& texture : mDependentTextures) {
        ok = ok && writer->SWriteString(texture.first.String());
    }
    return ok;
}

// The copy gets its own lists, filled with references to the same pooled strings. The data of the
// cSGResource base is not carried over.
bool cMaterialDefinition::Clone(cIMaterialDefinition** out) const {
    if (out == nullptr) {
        return false;
    }
    auto* copy = new cMaterialDefinition();
    copy->mMaterialName = mMaterialName;
    copy->mDefinition = mDefinition;
    copy->mParameters = mParameters;
    copy->mDependentTextures = mDependentTextures;
    *out = copy;
    // This reference belongs to the caller, who has to release it.
    copy->AddRef();
    return true;
}

void cMaterialDefinition::SetMaterialName(const char* name) {
    mMaterialName = nKJSceneGraph::MaterialNameToHandle(name);
}

// The material name and the dependent textures stay as they are.
void cMaterialDefinition::ClearDefinitionAndParameters() {
    mDefinition.Release();
    mParameters.clear();
}

void cMaterialDefinition::SetDefinition(const char* name) {
    mDefinition = nKJSceneGraph::DefinitionNameToHandle(name);
}

// Gives the first entry whose name is not less than `name`: either the match or the place where
// inserting keeps the list sorted. The caller must compare the name to know which, and `name` must
// not be null.
std::vector<cMaterialDefinition::tParameterEntry>::iterator cMaterialDefinition::FindParameter(const char* name) {
    return std::lower_bound(mParameters.begin(), mParameters.end(), name,
                            [](const tParameterEntry& entry, const char* key) {
                                return std::strcmp(Text(entry.first), key) < 0;
                            });
}

void cMaterialDefinition::SetParameter(const char* name, const char* value) {
    const char* key = name != nullptr ? name : "";
    auto found = FindParameter(key);
    // Built before the old entry is overwritten, so a `value` pointer that came from this object's
    // own entry is read while that entry still holds its text.
    tParameterEntry entry(nKJSceneGraph::ParameterNameToHandle(name), nKJSceneGraph::ParameterValueToHandle(value));
    if (found != mParameters.end() && std::strcmp(found->first.String(), key) == 0) {
        *found = entry;
    } else {
        // With "A" and "C" stored, "B" goes in at index 1 and no re-sort is needed.
        mParameters.insert(found, entry);
    }
}

// Matches with case and gives null when there is no such parameter, which differs from a parameter
// with an empty value. The text belongs to the pool, not to the caller.
const char* cMaterialDefinition::ParameterValue(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    // A three-way search, so that the matching name is compared once.
    size_t low = 0;
    size_t high = mParameters.size();
    // The match, if there is one, lies in [low, high). Looking for "d" among "a" to "e" tries
    // index 2, then 4, then 3.
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int order = std::strcmp(Text(mParameters[middle].first), name);
        if (order == 0) {
            return Text(mParameters[middle].second);
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

const char* cMaterialDefinition::ParameterValueIgnoreCase(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    // The list is sorted with case, so names that differ only in case need not be neighbours and a
    // binary search would miss some. Of several matches the first in that order wins: "Color"
    // before "color".
    for (const tParameterEntry& entry : mParameters) {
        if (strcasecmp(entry.first.String(), name) == 0) {
            return entry.second.String();
        }
    }
    return nullptr;
}

// Joins neighbouring parameters that differ only in a final X, Y, Z into one: "posX" 1, "posY" 2
// and "posZ" 3 become "pos" with "1,2,3". Sorting by name is what brings such a run together. The
// result is false when a stem already existed with a different value; that run is then left as it
// was.
bool cMaterialDefinition::CoalesceParameters() {
    static constexpr char kSuffixes[] = "XYZ";
    bool conflict = false;
    // A run starts only where two more parameters follow; the bound is written so that it cannot wrap for
    // lists of fewer than two.
    for (size_t i = 0; i + 2 < mParameters.size(); ++i) {
        size_t run = 0;
        size_t length = 0;
        // Counts how many entries from `i` on carry the suffixes in order. A run has to begin with
        // X, and `length` keeps the name length of the last entry accepted.
        for (; run < 3 && i + run < mParameters.size(); ++run) {
            const char* name = mParameters[i + run].first.String();
            const size_t l = std::strlen(name);
            // Two characters at least, so that the stem is not empty.
            if (l < 2 || name[l - 1] != kSuffixes[run]) {
                break;
            }
            // The same length and the same bytes before the suffix mean the same stem as the entry
            // before.
            if (run > 0 && (l != length || std::memcmp(name, mParameters[i + run - 1].first.String(), l - 1) != 0)) {
                break;
            }
            length = l;
        }
        // X alone is left as it is; X and Y without Z are joined into two values.
        if (run < 2) {
            continue;
        }
        // Own copies of the stem and the values, as the entries they come from are replaced and
        // erased below.
        const std::string stem(mParameters[i].first.String(), length - 1);
        std::string merged = mParameters[i].second.String();
        for (size_t k = 1; k < run; ++k) {
            merged += ',';
            merged += mParameters[i + k].second.String();
        }
        if (const char* existing = ParameterValue(stem.c_str())) {
            // An existing parameter is not overwritten. An equal value is no conflict, but the
            // separate entries remain in that case too.
            conflict = conflict || merged != existing;
            continue;
        }
        mParameters[i] = tParameterEntry(nKJSceneGraph::ParameterNameToHandle(stem.c_str()),
                                         nKJSceneGraph::ParameterValueToHandle(merged.c_str()));
        // The merged entry has taken place `i`, so a run of three erases the two entries after it.
        mParameters.erase(mParameters.begin() + static_cast<std::ptrdiff_t>(i + 1),
                          mParameters.begin() + static_cast<std::ptrdiff_t>(i + run));
    }
    // A stem can sort before entries that stood ahead of its run: "posA" and "posX" turn into
    // "posA" and "pos", which are out of order.
    SortParameters();
    return !conflict;
}

void cMaterialDefinition::AddTextureEntry(tTextureEntry entry) {
    auto found = std::lower_bound(mDependentTextures.begin(), mDependentTextures.end(), entry,
                                  [](const tTextureEntry& a, const tTextureEntry& b) {
                                      return LessByName(a.first, b.first);
                                  });
    // The search goes by text but the match by handle, which relies on equal names sharing one
    // handle. A name already listed has its whole entry replaced, its texture handle included.
    if (found != mDependentTextures.end() && found->first.Handle() == entry.first.Handle()) {
        *found = entry;
    } else {
        mDependentTextures.insert(found, entry);
    }
}

// Records the name alone, with a default texture handle.
void cMaterialDefinition::AddDependentTexture(const char* name) {
    AddTextureEntry(tTextureEntry(nKJSceneGraph::TextureNameToHandle(name), nKJSceneGraph::cTextureHandleRef()));
}

// Resolves the name through the texture manager, since the list is ordered by name. Without a
// manager, or for a handle with no name, nothing is added.
void cMaterialDefinition::AddDependentTexture(uint32_t textureHandle) {
    cITextureManager* manager = nKJSceneGraph::TextureManager();
    if (manager == nullptr) {
        return;
    }
    const char* name = manager->TextureInfoFromHandle(textureHandle).name;
    if (name == nullptr) {
        return;
    }
    AddTextureEntry(
        tTextureEntry(nKJSceneGraph::TextureNameToHandle(name), nKJSceneGraph::cTextureHandleRef(textureHandle)));
}

// Gives the concrete object behind an interface pointer, or null when it is null or does not
// answer to kPrivateID. No reference is taken, so callers do not release the result.
const cMaterialDefinition* cMaterialDefinition::Own(const cIMaterialDefinition* other) {
    void* own = nullptr;
    if (other == nullptr || !const_cast<cIMaterialDefinition*>(other)->QueryInterface(kPrivateID, &own)) {
        return nullptr;
    }
    return static_cast<const cMaterialDefinition*>(own);
}

bool cMaterialDefinition::IsNameDefinitionAndParamsEqualTo(const cIMaterialDefinition* other) const {
    const cMaterialDefinition* same = Own(other);
    if (same == nullptr) {
        return false;
    }
    if (same->mMaterialName.Handle() != mMaterialName.Handle() || same->mDefinition.Handle() != mDefinition.Handle() ||
        same->mParameters.size() != mParameters.size()) {
        return false;
    }
    // Comparing by position works because both lists are sorted by the same rule.
    for (size_t i = 0; i < mParameters.size(); ++i) {
        if (same->mParameters[i].first.Handle() != mParameters[i].first.Handle() ||
            same->mParameters[i].second.Handle() != mParameters[i].second.Handle()) {
            return false;
        }
    }
    return true;
}

bool cMaterialDefinition::IsEqualTo(const cIMaterialDefinition* other) const {
    if (!IsNameDefinitionAndParamsEqualTo(other)) {
        return false;
    }
    // Cannot be null here, as the check above has already failed for a null or foreign object.
    const cMaterialDefinition* same = Own(other);
    if (same->mDependentTextures.size() != mDependentTextures.size()) {
        return false;
    }
    for (size_t i = 0; i < mDependentTextures.size(); ++i) {
        // Texture handles count as well: the same name added once by name and once by handle can
        // make two definitions unequal.
        if (same->mDependentTextures[i].first.Handle() != mDependentTextures[i].first.Handle() ||
            same->mDependentTextures[i].second.Handle() != mDependentTextures[i].second.Handle()) {
            return false;
        }
    }
    return true;
}

// An unset name gives null here, where the Text helper would give an empty string.
const char* cMaterialDefinition::MaterialName() const {
    return mMaterialName.IsNullHandle() ? nullptr : mMaterialName.String();
}

const char* cMaterialDefinition::Definition() const {
    return mDefinition.IsNullHandle() ? nullptr : mDefinition.String();
}

// The index is used directly and must be below NumParameters.
cIMaterialDefinition::tParameter cMaterialDefinition::Parameter(uint32_t index) const {
    const tParameterEntry& entry = mParameters[index];
    return {entry.first.String(), entry.second.String()};
}

const char* cMaterialDefinition::DependentTextureName(uint32_t index) const {
    return mDependentTextures[index].first.String();
}

uint32_t cMaterialDefinition::DependentTextureHandle(uint32_t index) const {
    return mDependentTextures[index].second.Handle();
}

// Has to run after entries were appended or renamed in place, before the next look-up by name. It
// is stable, so equal names from a record keep their order.
void cMaterialDefinition::SortParameters() {
    std::stable_sort(mParameters.begin(), mParameters.end(),
                     [](const tParameterEntry& a, const tParameterEntry& b) { return LessByName(a.first, b.first); });
}

// Restores the order that AddTextureEntry's search and IsEqualTo count on.
void cMaterialDefinition::SortDependentTextures() {
    std::stable_sort(mDependentTextures.begin(), mDependentTextures.end(),
                     [](const tTextureEntry& a, const tTextureEntry& b) { return LessByName(a.first, b.first); });
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecMaterialDefinition() {
    // The cast names the base through which the object is converted to cIVXUnknown.
    return static_cast<cIVXPersistResource*>(new nVXSceneGraph::cMaterialDefinition());
}

uint32_t VXCOM_nVXSceneGraph_cMaterialDefinitionCLSID() {
    return nVXSceneGraph::cMaterialDefinition::kCLSID;
}
