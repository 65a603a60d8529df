#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"
#include "text/KJString.h"

class cIVXIStream;
class cIVXOStream;
class cIVXPersistReader;
class cIVXPersistWriter;

namespace nVXSceneGraph {

// A named, typed value, or a list of further items: small trees of named values that nodes carry in their
// data-list extension and that other code keeps single named values in. Items are created by class id
// 0x6A7B33C3. The behaviour type is a virtual base, so an item is known everywhere by its one behaviour-type
// sub-object. Items declare no attributes of their own. Single-threaded, like every scene-graph object.
//
// Every setter sets the type and sizes the value for it; all but SetListValue drop the children.
// Getters read the value as their own type whatever the type is: callers check Type first. A getter whose
// type needs more value bytes than the item holds answers 0 (all-zero vectors and quaternions) or null.
class cIDataListItem : public virtual nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0x6A7B33BB;
    // The deepest nesting of lists that reading accepts.
    static constexpr uint32_t kMaxDepth = 64;

    // The values of Type. The text form names them by their keywords, "Undefined" to "ByteArray".
    enum tType : uint32_t {
        kUndefined = 0,
        kBool = 1,
        kSint32 = 2,
        kFloat32 = 3,
        kVector2f = 4,
        kVector3f = 5,
        kString = 6,
        kList = 7,
        kQuaternionf = 8,
        kByteArray = 9
    };

    // The name, never null; "" until set.
    virtual const char* Name() const = 0;
    // Copies the name; it must not be null.
    virtual void SetName(const char* name) = 0;
    // One of tType.
    virtual uint32_t Type() const = 0;
    // The block inside scene-graph records: the type code, the name and the value, without type
    // information. An undefined item writes nothing, and a list writes and counts only its children that
    // are not undefined. Reading answers false for a count larger than the bytes left in the record (when
    // the stream is a record's), lists nested deeper than kMaxDepth and a stream that ends early; what
    // was read so far stays.
    virtual void WriteTo(cIVXPersistWriter* writer) const = 0;
    virtual bool ReadFrom(cIVXPersistReader* reader) = 0;
    // The binary form on a binary stream: on a framework stream the same bytes as the block.
    virtual void WriteBinary(cIVXOStream* stream) const = 0;
    virtual bool ReadBinary(cIVXIStream* stream) = 0;
    // The text form: one line per item, a list's children indented one level deeper (three spaces a
    // level), each line ended by "\r\n". Reading takes one line per read from the stream and answers false
    // at the first token that does not fit, leaving the item as it was; a list's child that does not fit
    // stays undefined. A list whose lines end before all its children is refused as a whole.
    virtual void WriteASCII(cIVXOStream* stream, int32_t depth) const = 0;
    virtual bool ReadASCII(cIVXIStream* stream) = 0;
    virtual void SetBoolValue(bool value) = 0;
    virtual bool GetBoolValue() const = 0;
    virtual void SetSint32Value(int32_t value) = 0;
    virtual int32_t GetSint32Value() const = 0;
    virtual void SetFloat32Value(float value) = 0;
    virtual float GetFloat32Value() const = 0;
    virtual void SetVector2fValue(const nVXNumerics::cVector2f& value) = 0;
    virtual nVXNumerics::cVector2f GetVector2fValue() const = 0;
    virtual void SetVector3fValue(const nVXNumerics::cVector3f& value) = 0;
    virtual nVXNumerics::cVector3f GetVector3fValue() const = 0;
    virtual void SetQuaternionfValue(const nVXNumerics::cQuaternionf& value) = 0;
    virtual nVXNumerics::cQuaternionf GetQuaternionfValue() const = 0;
    // A null text leaves no value; the empty text keeps its terminator.
    virtual void SetStringValue(const char* text) = 0;
    // Null when the item holds no text; borrowed.
    virtual const char* GetStringValue() const = 0;
    // A null pointer or a count of 0 leaves no value.
    virtual void SetByteArrayValue(const uint8_t* bytes, uint32_t count) = 0;
    // The bytes (borrowed) and their number in `count`; null and 0 without bytes.
    virtual const uint8_t* GetByteArrayValue(uint32_t* count) const = 0;
    // Makes the item a list without value bytes; its children stay.
    virtual void SetListValue() = 0;
    // The child at the index, borrowed; 0 or less gives the first, null past the end.
    virtual const cIDataListItem* Item(int32_t index) const = 0;
    virtual cIDataListItem* Item(int32_t index) = 0;
    // The index of the first child with this name (exact bytes), or of this very child; -1 when none.
    virtual int32_t FindItem(const char* name) const = 0;
    virtual int32_t FindItem(const cIDataListItem* item) const = 0;
    // Makes the item a list, appends the child with a new reference and returns its index; the same
    // child may be added twice. A null child is refused with -1 and nothing changes.
    virtual int32_t AddItem(cIDataListItem* item) = 0;
    // Release and remove the first child that is this object, or the child at the index; nothing when
    // absent or out of range.
    virtual void RemoveItem(cIDataListItem* item) = 0;
    virtual void RemoveItem(uint32_t index) = 0;
    virtual uint32_t NumItems() const = 0;

protected:
    ~cIDataListItem() = default;
};

// The data-list item. It keeps its own count (Release at a count below 2 destroys it, children with it),
// handles no request and sends no notification. Children it creates while reading are made as items of
// this class. Value bytes of up to 24 bytes are kept inside the object.
class cDataListItem final
    : public nVXEvent::cAbstractBehaviorTypeT<cIDataListItem, nVXEvent::cRefSingleThreaded> {
public:
    static constexpr uint32_t kCLSID = 0x6A7B33C3;

    cDataListItem() = default;
    ~cDataListItem() override;

    // kIID gives cIDataListItem, kCLSID the object itself; then the behaviour type's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;
    void SendNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;

    const char* Name() const override;
    void SetName(const char* name) override;
    uint32_t Type() const override;
    void WriteTo(cIVXPersistWriter* writer) const override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    void WriteBinary(cIVXOStream* stream) const override;
    bool ReadBinary(cIVXIStream* stream) override;
    void WriteASCII(cIVXOStream* stream, int32_t depth) const override;
    bool ReadASCII(cIVXIStream* stream) override;
    void SetBoolValue(bool value) override;
    bool GetBoolValue() const override;
    void SetSint32Value(int32_t value) override;
    int32_t GetSint32Value() const override;
    void SetFloat32Value(float value) override;
    float GetFloat32Value() const override;
    void SetVector2fValue(const nVXNumerics::cVector2f& value) override;
    nVXNumerics::cVector2f GetVector2fValue() const override;
    void SetVector3fValue(const nVXNumerics::cVector3f& value) override;
    nVXNumerics::cVector3f GetVector3fValue() const override;
    void SetQuaternionfValue(const nVXNumerics::cQuaternionf& value) override;
    nVXNumerics::cQuaternionf GetQuaternionfValue() const override;
    void SetStringValue(const char* text) override;
    const char* GetStringValue() const override;
    void SetByteArrayValue(const uint8_t* bytes, uint32_t count) override;
    const uint8_t* GetByteArrayValue(uint32_t* count) const override;
    void SetListValue() override;
    const cIDataListItem* Item(int32_t index) const override;
    cIDataListItem* Item(int32_t index) override;
    int32_t FindItem(const char* name) const override;
    int32_t FindItem(const cIDataListItem* item) const override;
    int32_t AddItem(cIDataListItem* item) override;
    void RemoveItem(cIDataListItem* item) override;
    void RemoveItem(uint32_t index) override;
    uint32_t NumItems() const override;

private:
    static constexpr uint32_t kInlineBytes = 24;

    // The readers of the three forms, with the depth of this item below the first one read. The text
    // reader tells a line that does not fit from a stream without more lines.
    enum class tTextRead { kRead, kRefused, kEnded };
    bool ReadBlock(cIVXPersistReader* reader, uint32_t depth);
    bool ReadBinaryAt(cIVXIStream* stream, uint32_t depth);
    tTextRead ReadTextAt(cIVXIStream* stream, uint32_t depth);
    void WriteTextLine(cIVXOStream* stream, int32_t depth) const;
    // The number of children a list writes: those that are not undefined.
    uint32_t WrittenChildCount() const;

    // Sets the type, drops the children and sizes the value bytes; returns them for filling.
    uint8_t* SetValue(uint32_t type, uint32_t size);
    uint8_t* ResizeValue(uint32_t size);
    const uint8_t* Value() const { return mSize > kInlineBytes ? mHeap : mInline; }
    // Whether `bytes` points into the value bytes.
    bool Holds(const void* bytes) const {
        const auto* at = static_cast<const uint8_t*>(bytes);
        return mSize != 0 && at >= Value() && at < Value() + mSize;
    }
    // The value read as T when it holds at least sizeof(T) bytes; zeros otherwise.
    template <typename T> T ValueAs() const;
    void ReleaseChildren();
    // Appends a new item of this class; the list holds its only reference.
    cDataListItem* AppendNewChild();
    void Append(cIDataListItem* item);

    // The members are ordered, and the value bytes share their room with the pointer to bytes kept
    // outside, so that an item fits the allocator's smallest, fastest bins: lists hold many items.
    uint32_t mType = kUndefined;
    uint32_t mSize = 0;
    uint32_t mRefCount = 0;
    cKJString mName;
    // Inside while mSize is at most kInlineBytes, else on the heap (owned).
    union {
        uint8_t mInline[kInlineBytes] = {};
        uint8_t* mHeap;
    };
    // A counted reference to a child, and the same child when it is of this class, so that looking a
    // name up reads the names without a call.
    struct tChild {
        cIDataListItem* item;
        cDataListItem* own;
    };
    std::vector<tChild> mChildren;
};

// Copies the source's name into the destination and appends new copies of the source's children to
// the destination's (deeply; nothing is shared), which makes the destination a list when the source has
// children.
void CopyDataList(const cIDataListItem& source, cIDataListItem* destination);

} // namespace nVXSceneGraph

// A new item with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDataListItem();
uint32_t VXCOM_nVXSceneGraph_cDataListItemCLSID();
