#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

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
// Getters read the value as their own type whatever the type is: callers check Type first.
class cIDataListItem : public virtual nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0x6A7B33BB;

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
    // The block inside scene-graph records. An undefined item writes nothing; reading reports nothing.
    virtual void WriteTo(cIVXPersistWriter* writer) const = 0;
    virtual void ReadFrom(cIVXPersistReader* reader) = 0;
    // The binary form on a binary stream.
    virtual void WriteBinary(cIVXOStream* stream) const = 0;
    virtual void ReadBinary(cIVXIStream* stream) = 0;
    // The text form: one line per item, a list's children indented one level deeper (three spaces a
    // level). Reading takes one line per read from the stream and answers false at the first token that
    // does not fit.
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
    // The child at the index, borrowed. The index must be below NumItems; 0 or less gives the first.
    virtual const cIDataListItem* Item(int32_t index) const = 0;
    virtual cIDataListItem* Item(int32_t index) = 0;
    // The index of the first child with this name (exact bytes), or of this very child; -1 when none.
    virtual int32_t FindItem(const char* name) const = 0;
    virtual int32_t FindItem(const cIDataListItem* item) const = 0;
    // Makes the item a list, appends the child with a new reference and returns its index. The child
    // must not be null; the same child may be added twice.
    virtual int32_t AddItem(cIDataListItem* item) = 0;
    // Release and remove the first child that is this object, or the child at the index; nothing when
    // absent or out of range.
    virtual void RemoveItem(cIDataListItem* item) = 0;
    virtual void RemoveItem(uint32_t index) = 0;
    virtual uint32_t NumItems() const = 0;

protected:
    ~cIDataListItem() = default;
};

} // namespace nVXSceneGraph
