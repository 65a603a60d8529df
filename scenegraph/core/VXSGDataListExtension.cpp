/*
 * Keeps a list of named, typed values for an extension, with one root list item doing the storage.
 * The by-name setters go through ValueToSet, which finds or appends the item, and the by-name
 * value getters go through ValueOfType, which also requires the stored type to match. A negative
 * index from the root's FindItem means that no item has the name. Both constructors leave a root
 * in place and nothing replaces it before the destructor, so the methods use it without a null
 * test.
 */
#include "scenegraph/core/VXSGDataListExtension.h"

#include <new>

#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

cDataListExtension::cDataListExtension() : mRoot(new cDataListItem()) {
    // mRoot is a plain pointer, so this reference is taken by hand; the destructor's Release pairs
    // with it.
    mRoot->AddRef();
    mRoot->SetListValue();
}

// Delegating first gives the copy its own root and a default-constructed extension base; only the
// data tree is then taken from the source.
cDataListExtension::cDataListExtension(const cDataListExtension& source) : cDataListExtension() {
    CopyDataList(*source.mRoot, mRoot);
}

cDataListExtension::~cDataListExtension() {
    // Gives up only this object's reference, so an item that a caller still holds from Item or
    // ListValue can outlive the extension.
    mRoot->Release();
}

bool cDataListExtension::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIDataListExtension::kIID) {
        *out = static_cast<cIDataListExtension*>(this);
        // The reference belongs to the caller, who has to release it.
        AddRef();
        return true;
    }
    return cExtension::QueryInterface(iid, out);
}

cIExtension* cDataListExtension::Clone() const {
    // The copy is returned without a reference added, so the caller takes the first one.
    return new cDataListExtension(*this);
}

// Accepts the same identifier as QueryInterface before asking the base; an interface added to one
// has to be added to the other.
bool cDataListExtension::Supports(uint32_t iid) const {
    return iid == cIDataListExtension::kIID || cExtension::Supports(iid);
}

const char* cDataListExtension::ExtensionName() const {
    return "data_list";
}

void cDataListExtension::ExtensionDataString(cIVXString& out) const {
    // Counts the root's direct items only: a root named "stats" with three values, one of them a
    // list of ten, gives "(stats n3)".
    out.Sprintf("(%s n%d)", mRoot->Name(), static_cast<int>(mRoot->NumItems()));
}

bool cDataListExtension::ReadFrom(cIVXPersistReader* reader) {
    // The type information leads the block, so it has to be consumed before the base and the root
    // read their parts. This order must stay in step with WriteTo.
    reader->ReadTypeInfo();
    return cExtension::ReadFrom(reader) && mRoot->ReadFrom(reader);
}

cVXPersistTypeInfo cDataListExtension::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cDataListExtension")), kCLSID, 1};
}

bool cDataListExtension::WriteTo(cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(TypeInfo()) || !cExtension::WriteTo(writer)) {
        return false;
    }
    mRoot->WriteTo(writer);
    return true;
}

void cDataListExtension::SetName(const char* name) {
    mRoot->SetName(name);
}

// Returns a borrowed pointer. For a new item the local reference ends on return, so the pointer
// relies on the one the root's list keeps.
cIDataListItem* cDataListExtension::ValueToSet(const char* name) {
    const int32_t index = mRoot->FindItem(name);
    if (index >= 0) {
        return mRoot->Item(index);
    }
    cKJAutoRefCount<cIDataListItem> item(new cDataListItem());
    // Named before it is added, so a later FindItem for the same name reaches this item instead of
    // appending a second.
    item->SetName(name);
    mRoot->AddItem(item);
    return item;
}

const cIDataListItem* cDataListExtension::ValueOfType(const char* name, uint32_t type) const {
    const int32_t index = mRoot->FindItem(name);
    if (index < 0) {
        return nullptr;
    }
    // In a const method mRoot still points to a non-const item, so the cast is what selects the
    // const form of Item.
    const cIDataListItem* item = static_cast<const cDataListItem*>(mRoot)->Item(index);
    // No conversion between types takes place: a value stored by SetSint32Value is not found by
    // Float32Value.
    return item->Type() == type ? item : nullptr;
}

void cDataListExtension::SetBoolValue(const char* name, bool value) {
    // An existing item is retyped in place, as in the other setters: SetBoolValue and then
    // SetSint32Value on "x" leave one item, which BoolValue no longer reports.
    ValueToSet(name)->SetBoolValue(value);
}

void cDataListExtension::SetSint32Value(const char* name, int32_t value) {
    ValueToSet(name)->SetSint32Value(value);
}

void cDataListExtension::SetFloat32Value(const char* name, float value) {
    ValueToSet(name)->SetFloat32Value(value);
}

void cDataListExtension::SetVector2fValue(const char* name, const nVXNumerics::cVector2f& value) {
    ValueToSet(name)->SetVector2fValue(value);
}

void cDataListExtension::SetVector3fValue(const char* name, const nVXNumerics::cVector3f& value) {
    ValueToSet(name)->SetVector3fValue(value);
}

void cDataListExtension::SetStringValue(const char* name, const char* text) {
    ValueToSet(name)->SetStringValue(text);
}

void cDataListExtension::SetQuaternionfValue(const char* name, const nVXNumerics::cQuaternionf& value) {
    ValueToSet(name)->SetQuaternionfValue(value);
}

void cDataListExtension::SetByteArrayValue(const char* name, const uint8_t* bytes, uint32_t count) {
    ValueToSet(name)->SetByteArrayValue(bytes, count);
}

void cDataListExtension::SetListValue(const char* name) {
    ValueToSet(name)->SetListValue();
}

void cDataListExtension::Remove(const char* name) {
    const int32_t index = mRoot->FindItem(name);
    // Tested before the cast, because a negative index such as -1 would turn into 4294967295.
    if (index >= 0) {
        mRoot->RemoveItem(static_cast<uint32_t>(index));
    }
}

void cDataListExtension::RemoveAll() {
    // Removes from the back, so the indexes still to be visited do not shift: with three items it
    // removes 2, 1 and 0. The root and its name remain.
    for (uint32_t count = mRoot->NumItems(); count > 0; --count) {
        mRoot->RemoveItem(count - 1);
    }
}

const char* cDataListExtension::Name() const {
    return mRoot->Name();
}

bool cDataListExtension::BoolValue(const char* name, bool& value) const {
    const cIDataListItem* item = ValueOfType(name, cIDataListItem::kBool);
    if (item != nullptr) {
        value = item->GetBoolValue();
    }
    return item != nullptr;
}

bool cDataListExtension::Sint32Value(const char* name, int32_t& value) const {
    const cIDataListItem* item = ValueOfType(name, cIDataListItem::kSint32);
    if (item != nullptr) {
        value = item->GetSint32Value();
    }
    return item != nullptr;
}

bool cDataListExtension::Float32Value(const char* name, float& value) const {
    const cIDataListItem* item = ValueOfType(name, cIDataListItem::kFloat32);
    if (item != nullptr) {
        value = item->GetFloat32Value();
    }
    return item != nullptr;
}

bool cDataListExtension::Vector2fValue(const char* name, nVXNumerics::cVector2f& value) const {
    const cIDataListItem* item = ValueOfType(name, cIDataListItem::kVector2f);
    if (item != nullptr) {
        value = item->GetVector2fValue();
    }
    return item != nullptr;
}

bool cDataListExtension::Vector3fValue(const char* name, nVXNumerics::cVector3f& value) const {
    const cIDataListItem* item = ValueOfType(name, cIDataListItem::kVector3f);
    if (item != nullptr) {
        value = item->GetVector3fValue();
    }
    return item != nullptr;
}

bool cDataListExtension::StringValue(const char* name, cIVXString& text) const {
    const cIDataListItem* item = ValueOfType(name, cIDataListItem::kString);
    if (item != nullptr) {
        const char* value = item->GetStringValue();
        // A string item without text still counts as found, and FromChar is never handed a null
        // pointer.
        text.FromChar(value != nullptr ? value : "");
    }
    return item != nullptr;
}

bool cDataListExtension::QuaternionfValue(const char* name, nVXNumerics::cQuaternionf& value) const {
    const cIDataListItem* item = ValueOfType(name, cIDataListItem::kQuaternionf);
    if (item != nullptr) {
        value = item->GetQuaternionfValue();
    }
    return item != nullptr;
}

// Either out pointer may be null, so a caller can ask for the count alone or just test that the
// value exists.
bool cDataListExtension::ByteArrayValue(const char* name, const uint8_t** bytes, uint32_t* count) const {
    const cIDataListItem* item = ValueOfType(name, cIDataListItem::kByteArray);
    if (item == nullptr) {
        return false;
    }
    uint32_t size = 0;
    const uint8_t* data = item->GetByteArrayValue(&size);
    if (bytes != nullptr) {
        *bytes = data;
    }
    if (count != nullptr) {
        *count = size;
    }
    return true;
}

bool cDataListExtension::ListValue(const char* name, cIDataListItem** item) const {
    const cIDataListItem* found = ValueOfType(name, cIDataListItem::kList);
    // A null out pointer answers false even when the list exists, so no reference is taken that
    // nobody could release.
    if (found == nullptr || item == nullptr) {
        return false;
    }
    *item = const_cast<cIDataListItem*>(found);
    (*item)->AddRef();
    return true;
}

const char* cDataListExtension::DataName(uint32_t index) const {
    // The range test is made on the unsigned index before the cast; with three items, index 3
    // already takes the fallback.
    return index < mRoot->NumItems() ? mRoot->Item(static_cast<int32_t>(index))->Name() : "";
}

uint32_t cDataListExtension::DataType(uint32_t index) const {
    return index < mRoot->NumItems() ? mRoot->Item(static_cast<int32_t>(index))->Type() : 0;
}

uint32_t cDataListExtension::DataType(const char* name) const {
    const int32_t index = mRoot->FindItem(name);
    return index >= 0 ? mRoot->Item(index)->Type() : 0;
}

bool cDataListExtension::Item(uint32_t index, cIDataListItem** item) const {
    // On failure the out pointer is left as it was, so the caller must go by the result.
    if (item == nullptr || index >= mRoot->NumItems()) {
        return false;
    }
    *item = mRoot->Item(static_cast<int32_t>(index));
    (*item)->AddRef();
    return true;
}

uint32_t cDataListExtension::NumDataItems() const {
    return mRoot->NumItems();
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDataListExtension() {
    // The nothrow form yields null when the extension's own memory cannot be had, and the cast
    // keeps it null. The pointer handed out is the cIVXUnknown reached through
    // cIDataListExtension.
    return static_cast<nVXSceneGraph::cIDataListExtension*>(new (std::nothrow)
                                                                nVXSceneGraph::cDataListExtension());
}

// Gives the same identifier that TypeInfo writes into the persisted block.
uint32_t VXCOM_nVXSceneGraph_cDataListExtensionCLSID() {
    return nVXSceneGraph::cDataListExtension::kCLSID;
}
