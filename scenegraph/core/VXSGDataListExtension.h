#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGDataListItem.h"
#include "scenegraph/core/VXSGExtension.h"

namespace nVXSceneGraph {

// A named set of typed values on a node: the name is the data list's, the values are named items. Every
// by-name operation uses the first value of that exact (case-sensitive) name. A setter gives an existing
// value the new type and value (a list keeps its children only under SetListValue) and otherwise appends
// a new value. A getter answers false, leaving its out parameters as they were, when no value has the
// name or the value has another type.
class cIDataListExtension : public virtual cIExtension {
public:
    static constexpr uint32_t kIID = 0x6A836D51;

    virtual void SetName(const char* name) = 0;
    virtual void SetBoolValue(const char* name, bool value) = 0;
    virtual void SetSint32Value(const char* name, int32_t value) = 0;
    virtual void SetFloat32Value(const char* name, float value) = 0;
    virtual void SetVector2fValue(const char* name, const nVXNumerics::cVector2f& value) = 0;
    virtual void SetVector3fValue(const char* name, const nVXNumerics::cVector3f& value) = 0;
    virtual void SetStringValue(const char* name, const char* text) = 0;
    virtual void SetQuaternionfValue(const char* name, const nVXNumerics::cQuaternionf& value) = 0;
    virtual void SetByteArrayValue(const char* name, const uint8_t* bytes, uint32_t count) = 0;
    virtual void SetListValue(const char* name) = 0;
    // Releases the first value of the name; nothing when there is none.
    virtual void Remove(const char* name) = 0;
    virtual void RemoveAll() = 0;
    virtual const char* Name() const = 0;
    virtual bool BoolValue(const char* name, bool& value) const = 0;
    virtual bool Sint32Value(const char* name, int32_t& value) const = 0;
    virtual bool Float32Value(const char* name, float& value) const = 0;
    virtual bool Vector2fValue(const char* name, nVXNumerics::cVector2f& value) const = 0;
    virtual bool Vector3fValue(const char* name, nVXNumerics::cVector3f& value) const = 0;
    // The text, or the empty text when the value holds none.
    virtual bool StringValue(const char* name, cIVXString& text) const = 0;
    virtual bool QuaternionfValue(const char* name, nVXNumerics::cQuaternionf& value) const = 0;
    // The value's own bytes (null and 0 without bytes), valid while the value is unchanged.
    virtual bool ByteArrayValue(const char* name, const uint8_t** bytes, uint32_t* count) const = 0;
    // The value itself with a new reference for the caller.
    virtual bool ListValue(const char* name, cIDataListItem** item) const = 0;
    // The name and type of the value at the index; "" and 0 past the end.
    virtual const char* DataName(uint32_t index) const = 0;
    virtual uint32_t DataType(uint32_t index) const = 0;
    // The type of the first value of the name; 0 when there is none.
    virtual uint32_t DataType(const char* name) const = 0;
    // The value at the index with a new reference for the caller; false past the end.
    virtual bool Item(uint32_t index, cIDataListItem** item) const = 0;
    virtual uint32_t NumDataItems() const = 0;

protected:
    ~cIDataListExtension() = default;
};

// The data-list extension ("data_list"): one list item, the root, from construction to destruction. Its
// block is its type information ("cDataListExtension", kCLSID, 1), the extension block and the root's
// block. A clone copies the whole tree into new items.
class cDataListExtension : public cExtension, public virtual cIDataListExtension {
public:
    static constexpr uint32_t kCLSID = 0x6A836D56;

    cDataListExtension();
    ~cDataListExtension() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    cIExtension* Clone() const override;
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override;
    // "(<name> n<count>)".
    void ExtensionDataString(cIVXString& out) const override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    void SetName(const char* name) override;
    void SetBoolValue(const char* name, bool value) override;
    void SetSint32Value(const char* name, int32_t value) override;
    void SetFloat32Value(const char* name, float value) override;
    void SetVector2fValue(const char* name, const nVXNumerics::cVector2f& value) override;
    void SetVector3fValue(const char* name, const nVXNumerics::cVector3f& value) override;
    void SetStringValue(const char* name, const char* text) override;
    void SetQuaternionfValue(const char* name, const nVXNumerics::cQuaternionf& value) override;
    void SetByteArrayValue(const char* name, const uint8_t* bytes, uint32_t count) override;
    void SetListValue(const char* name) override;
    void Remove(const char* name) override;
    void RemoveAll() override;
    const char* Name() const override;
    bool BoolValue(const char* name, bool& value) const override;
    bool Sint32Value(const char* name, int32_t& value) const override;
    bool Float32Value(const char* name, float& value) const override;
    bool Vector2fValue(const char* name, nVXNumerics::cVector2f& value) const override;
    bool Vector3fValue(const char* name, nVXNumerics::cVector3f& value) const override;
    bool StringValue(const char* name, cIVXString& text) const override;
    bool QuaternionfValue(const char* name, nVXNumerics::cQuaternionf& value) const override;
    bool ByteArrayValue(const char* name, const uint8_t** bytes, uint32_t* count) const override;
    bool ListValue(const char* name, cIDataListItem** item) const override;
    const char* DataName(uint32_t index) const override;
    uint32_t DataType(uint32_t index) const override;
    uint32_t DataType(const char* name) const override;
    bool Item(uint32_t index, cIDataListItem** item) const override;
    uint32_t NumDataItems() const override;

    // The root, borrowed.
    cIDataListItem* Root() const { return mRoot; }

private:
    cDataListExtension(const cDataListExtension& source);
    // The value of the name, made and appended when there is none.
    cIDataListItem* ValueToSet(const char* name);
    // The first value of the name when it has the type; null otherwise.
    const cIDataListItem* ValueOfType(const char* name, uint32_t type) const;

    cDataListItem* mRoot;
};

} // namespace nVXSceneGraph

// A new extension with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDataListExtension();
uint32_t VXCOM_nVXSceneGraph_cDataListExtensionCLSID();
