#include "scenegraph/core/VXSGDataListItem.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "files/VXStream.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistSerializable.h"
#include "scenegraph/core/internal/VXSGDataListRead.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kValueSizes[] = {0, 1, 4, 4, 8, 12, 0, 0, 16, 0};
constexpr uint32_t kUncheckedRoom = 4096;

} // namespace

uint64_t nDataListRead::RemainingBytes(cIVXIStream* stream) {
    if (stream == nullptr) {
        return 0;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> record;
    if (!stream->QueryInterface(cIVXPersistDBSerialRecord::kIID, record.AsPPVoidParam()) ||
        record == nullptr) {
        return kUnknownSize;
    }
    cIVXPersistDBRecord* asRecord = record->AsIVXPersistDBRecord();
    if (asRecord == nullptr) {
        return kUnknownSize;
    }
    const uint32_t size = asRecord->GetSize();
    const uint32_t position = asRecord->GetPosition();
    return position <= size ? size - position : 0;
}

cDataListItem::~cDataListItem() {
    ReleaseChildren();
    if (mSize > kInlineBytes) {
        delete[] mHeap;
    }
}

bool cDataListItem::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIDataListItem::kIID) {
        *out = static_cast<cIDataListItem*>(this);
    } else if (iid == kCLSID) {
        *out = this;
    } else {
        return cAbstractBehaviorTypeT::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

uint32_t cDataListItem::AddRef() {
    return ++mRefCount;
}

uint32_t cDataListItem::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cDataListItem::HandleRequest(uint32_t, uint32_t, const nVXEvent::cIEventHeader&) {
    return false;
}

void cDataListItem::SendNotification(uint32_t, uint32_t, const nVXEvent::cIEventHeader&) {}

const char* cDataListItem::Name() const {
    return mName.c_str();
}

void cDataListItem::SetName(const char* name) {
    mName.assign(name != nullptr ? name : "");
}

uint32_t cDataListItem::Type() const {
    return mType;
}

uint8_t* cDataListItem::ResizeValue(uint32_t size) {
    const bool onHeap = mSize > kInlineBytes;
    // Bytes on the heap are kept only for a value that needs the heap and no more room.
    if (onHeap && (size <= kInlineBytes || size > mSize)) {
        delete[] mHeap;
    }
    if (size > kInlineBytes && (!onHeap || size > mSize)) {
        mHeap = new uint8_t[size];
    }
    mSize = size;
    return mSize > kInlineBytes ? mHeap : mInline;
}

uint8_t* cDataListItem::SetValue(uint32_t type, uint32_t size) {
    mType = type;
    ReleaseChildren();
    return ResizeValue(size);
}

template <typename T> T cDataListItem::ValueAs() const {
    T value{};
    if (mSize >= sizeof(T)) {
        std::memcpy(&value, Value(), sizeof(T));
    }
    return value;
}

void cDataListItem::SetBoolValue(bool value) {
    *SetValue(kBool, 1) = value ? 1 : 0;
}

bool cDataListItem::GetBoolValue() const {
    return ValueAs<uint8_t>() != 0;
}

void cDataListItem::SetSint32Value(int32_t value) {
    std::memcpy(SetValue(kSint32, sizeof value), &value, sizeof value);
}

int32_t cDataListItem::GetSint32Value() const {
    return ValueAs<int32_t>();
}

void cDataListItem::SetFloat32Value(float value) {
    std::memcpy(SetValue(kFloat32, sizeof value), &value, sizeof value);
}

float cDataListItem::GetFloat32Value() const {
    return ValueAs<float>();
}

namespace {

// The elements of a vector or quaternion as kept in the value bytes.
template <int N> struct tFloats { float values[N]; };

template <typename T, int N> T FromFloats(const tFloats<N>& floats) {
    T result;
    std::copy(floats.values, floats.values + N, result.Elements());
    return result;
}

} // namespace

void cDataListItem::SetVector2fValue(const nVXNumerics::cVector2f& value) {
    std::memcpy(SetValue(kVector2f, 8), value.Elements(), 8);
}

nVXNumerics::cVector2f cDataListItem::GetVector2fValue() const {
    return FromFloats<nVXNumerics::cVector2f>(ValueAs<tFloats<2>>());
}

void cDataListItem::SetVector3fValue(const nVXNumerics::cVector3f& value) {
    std::memcpy(SetValue(kVector3f, 12), value.Elements(), 12);
}

nVXNumerics::cVector3f cDataListItem::GetVector3fValue() const {
    return FromFloats<nVXNumerics::cVector3f>(ValueAs<tFloats<3>>());
}

void cDataListItem::SetQuaternionfValue(const nVXNumerics::cQuaternionf& value) {
    std::memcpy(SetValue(kQuaternionf, 16), value.Elements(), 16);
}

nVXNumerics::cQuaternionf cDataListItem::GetQuaternionfValue() const {
    return FromFloats<nVXNumerics::cQuaternionf>(ValueAs<tFloats<4>>());
}

void cDataListItem::SetStringValue(const char* text) {
    if (text == nullptr) {
        SetValue(kString, 0);
        return;
    }
    const size_t length = std::strlen(text);
    // A text taken from this item's own bytes is copied before they are replaced.
    const std::string copy = Holds(text) ? std::string(text, length) : std::string();
    std::memcpy(SetValue(kString, static_cast<uint32_t>(length + 1)), Holds(text) ? copy.c_str() : text,
                length + 1);
}

const char* cDataListItem::GetStringValue() const {
    if (mSize == 0) {
        return nullptr;
    }
    // The bytes came from a text with its terminator unless another type filled them; such bytes are
    // handed out only when they hold a terminator.
    const char* text = reinterpret_cast<const char*>(Value());
    return std::memchr(text, 0, mSize) != nullptr ? text : nullptr;
}

void cDataListItem::SetByteArrayValue(const uint8_t* bytes, uint32_t count) {
    if (bytes == nullptr || count == 0) {
        SetValue(kByteArray, 0);
        return;
    }
    const std::vector<uint8_t> copy =
        Holds(bytes) ? std::vector<uint8_t>(bytes, bytes + count) : std::vector<uint8_t>();
    std::memcpy(SetValue(kByteArray, count), Holds(bytes) ? copy.data() : bytes, count);
}

const uint8_t* cDataListItem::GetByteArrayValue(uint32_t* count) const {
    if (count != nullptr) {
        *count = mSize;
    }
    return mSize != 0 ? Value() : nullptr;
}

void cDataListItem::SetListValue() {
    mType = kList;
    ResizeValue(0);
}

const cIDataListItem* cDataListItem::Item(int32_t index) const {
    if (mChildren.empty()) {
        return nullptr;
    }
    const size_t at = index <= 0 ? 0 : static_cast<size_t>(index);
    return at < mChildren.size() ? mChildren[at].item : nullptr;
}

cIDataListItem* cDataListItem::Item(int32_t index) {
    return const_cast<cIDataListItem*>(static_cast<const cDataListItem*>(this)->Item(index));
}

int32_t cDataListItem::FindItem(const char* name) const {
    if (name == nullptr) {
        return -1;
    }
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < mChildren.size(); ++i) {
        const tChild& child = mChildren[i];
        if (child.own != nullptr) {
            const cKJString& childName = child.own->mName;
            if (childName.size() == length && std::memcmp(childName.data(), name, length) == 0) {
                return static_cast<int32_t>(i);
            }
        } else if (std::strcmp(child.item->Name(), name) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t cDataListItem::FindItem(const cIDataListItem* item) const {
    for (size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i].item == item) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void cDataListItem::Append(cIDataListItem* item) {
    item->AddRef();
    cDataListItem* own = nullptr;
    if (item->QueryInterface(kCLSID, reinterpret_cast<void**>(&own)) && own != nullptr) {
        own->Release();
    } else {
        own = nullptr;
    }
    mChildren.push_back({item, own});
}

int32_t cDataListItem::AddItem(cIDataListItem* item) {
    if (item == nullptr) {
        return -1;
    }
    SetListValue();
    Append(item);
    return static_cast<int32_t>(mChildren.size() - 1);
}

cDataListItem* cDataListItem::AppendNewChild() {
    auto* child = new cDataListItem();
    child->AddRef();
    mChildren.push_back({child, child});
    return child;
}

void cDataListItem::RemoveItem(cIDataListItem* item) {
    const int32_t index = FindItem(item);
    if (index >= 0) {
        RemoveItem(static_cast<uint32_t>(index));
    }
}

void cDataListItem::RemoveItem(uint32_t index) {
    if (index >= mChildren.size()) {
        return;
    }
    cIDataListItem* child = mChildren[index].item;
    mChildren.erase(mChildren.begin() + index);
    child->Release();
}

uint32_t cDataListItem::NumItems() const {
    return static_cast<uint32_t>(mChildren.size());
}

void cDataListItem::ReleaseChildren() {
    if (mChildren.empty()) {
        return;
    }
    // Taken out first, so that a child whose release reaches back into this list finds it empty.
    std::vector<tChild> children;
    children.swap(mChildren);
    for (const tChild& child : children) {
        child.item->Release();
    }
}

uint32_t cDataListItem::WrittenChildCount() const {
    uint32_t count = 0;
    for (const tChild& child : mChildren) {
        if ((child.own != nullptr ? child.own->mType : child.item->Type()) != kUndefined) {
            ++count;
        }
    }
    return count;
}

// The persisted block.

void cDataListItem::WriteTo(cIVXPersistWriter* writer) const {
    if (writer == nullptr || mType == kUndefined) {
        return;
    }
    writer->SWriteUint8(static_cast<uint8_t>(mType));
    writer->SWriteString(mName);
    switch (mType) {
    case kBool:
        writer->SWriteBool(GetBoolValue());
        break;
    case kSint32:
        writer->SWriteSint32(GetSint32Value());
        break;
    case kFloat32:
        writer->SWriteFloat32(GetFloat32Value());
        break;
    case kVector2f:
    case kVector3f:
    case kQuaternionf: {
        const uint32_t count = kValueSizes[mType] / 4;
        float values[4] = {};
        std::memcpy(values, Value(), std::min(mSize, count * 4));
        writer->SWriteFloat32Array(values, count);
        break;
    }
    case kString: {
        const char* text = GetStringValue();
        writer->SWriteString(text != nullptr ? text : "");
        break;
    }
    case kList: {
        // Items refer to no other object, so a writer that only surveys the graph for references has
        // nothing to find among the children.
        cKJAutoRefCount<cIVXPersistSurveyorWriter> surveyor;
        if (writer->QueryInterface(cIVXPersistSurveyorWriter::kIID, surveyor.AsPPVoidParam())) {
            break;
        }
        writer->SWriteUint32(WrittenChildCount());
        for (const tChild& child : mChildren) {
            child.item->WriteTo(writer);
        }
        break;
    }
    case kByteArray:
        writer->SWriteUint32(mSize);
        if (mSize != 0) {
            writer->SWriteUint8Array(Value(), mSize);
        }
        break;
    default:
        break;
    }
}

bool cDataListItem::ReadFrom(cIVXPersistReader* reader) {
    return reader != nullptr && ReadBlock(reader, 0);
}

bool cDataListItem::ReadBlock(cIVXPersistReader* reader, uint32_t depth) {
    // A read past the end marks the reader's graph as failed, and the name of the next item then fails
    // to read, which ends every list being read: so scalar values need no check of their own.
    mType = reader->SReadUint8();
    if (!reader->SReadString(mName)) {
        return false;
    }
    switch (mType) {
    case kBool:
        SetBoolValue(reader->SReadBool());
        return true;
    case kSint32:
        SetSint32Value(reader->SReadSint32());
        return true;
    case kFloat32:
        SetFloat32Value(reader->SReadFloat32());
        return true;
    case kVector2f:
    case kVector3f:
    case kQuaternionf: {
        const uint32_t type = mType;
        float values[4] = {};
        const bool read = reader->SReadFloat32Array(values, kValueSizes[type] / 4);
        std::memcpy(SetValue(type, kValueSizes[type]), values, kValueSizes[type]);
        return read;
    }
    case kString: {
        cKJString text;
        const bool read = reader->SReadString(text);
        SetStringValue(text.c_str());
        return read;
    }
    case kList: {
        SetListValue();
        ReleaseChildren();
        const uint32_t count = reader->SReadUint32();
        // Every child takes at least two bytes (its type code and its name's length).
        const uint64_t remaining = nDataListRead::RemainingBytes(reader->InputStream());
        if (depth >= kMaxDepth || uint64_t{count} * 2 > remaining) {
            return false;
        }
        // A count checked against the record is room for real children; an unchecked one gets at most
        // a fixed amount of room ahead.
        mChildren.reserve(remaining != nDataListRead::kUnknownSize ? count : std::min(count, kUncheckedRoom));
        for (uint32_t i = 0; i < count; ++i) {
            if (!AppendNewChild()->ReadBlock(reader, depth + 1)) {
                return false;
            }
        }
        return true;
    }
    case kByteArray: {
        const uint32_t count = reader->SReadUint32();
        if (count > nDataListRead::RemainingBytes(reader->InputStream())) {
            return false;
        }
        std::vector<uint8_t> bytes;
        const bool read = nDataListRead::ReadChunked(bytes, count, [reader](uint8_t* chunk, uint32_t size) {
            return reader->SReadUint8Array(chunk, size);
        });
        if (!read) {
            return false;
        }
        SetByteArrayValue(bytes.data(), count);
        return true;
    }
    default:
        return true;
    }
}

// The binary form.

void cDataListItem::WriteBinary(cIVXOStream* stream) const {
    if (stream == nullptr || mType == kUndefined) {
        return;
    }
    stream->SetUint8(static_cast<uint8_t>(mType));
    stream->SetVXStr(mName);
    switch (mType) {
    case kBool:
        stream->SetUint8(GetBoolValue() ? 1 : 0);
        break;
    case kSint32:
        stream->SetSint32(GetSint32Value());
        break;
    case kFloat32:
        stream->SetFloat32(GetFloat32Value());
        break;
    case kVector2f:
    case kVector3f:
    case kQuaternionf: {
        const uint32_t count = kValueSizes[mType] / 4;
        float values[4] = {};
        std::memcpy(values, Value(), std::min(mSize, count * 4));
        for (uint32_t i = 0; i < count; ++i) {
            stream->SetFloat32(values[i]);
        }
        break;
    }
    case kString: {
        const char* text = GetStringValue();
        stream->SetVXStr(cKJString(text != nullptr ? text : ""));
        break;
    }
    case kList:
        stream->SetUint32(WrittenChildCount());
        for (const tChild& child : mChildren) {
            child.item->WriteBinary(stream);
        }
        break;
    case kByteArray: {
        stream->SetUint32(mSize);
        const uint8_t* bytes = Value();
        for (uint32_t i = 0; i < mSize; ++i) {
            stream->SetUint8(bytes[i]);
        }
        break;
    }
    default:
        break;
    }
}

bool cDataListItem::ReadBinary(cIVXIStream* stream) {
    return stream != nullptr && ReadBinaryAt(stream, 0);
}

bool cDataListItem::ReadBinaryAt(cIVXIStream* stream, uint32_t depth) {
    uint8_t type = 0;
    if (!stream->GetUint8(type)) {
        return false;
    }
    mType = type;
    if (!stream->GetVXStr(mName)) {
        return false;
    }
    switch (mType) {
    case kBool: {
        uint8_t value = 0;
        const bool read = stream->GetUint8(value);
        SetBoolValue(value != 0);
        return read;
    }
    case kSint32: {
        int32_t value = 0;
        const bool read = stream->GetSint32(value);
        SetSint32Value(value);
        return read;
    }
    case kFloat32: {
        float value = 0;
        const bool read = stream->GetFloat32(value);
        SetFloat32Value(value);
        return read;
    }
    case kVector2f:
    case kVector3f:
    case kQuaternionf: {
        const uint32_t count = kValueSizes[mType] / 4;
        float values[4] = {};
        bool read = true;
        for (uint32_t i = 0; i < count && read; ++i) {
            read = stream->GetFloat32(values[i]);
        }
        std::memcpy(SetValue(mType, count * 4), values, count * 4);
        return read;
    }
    case kString: {
        cKJString text;
        const bool read = stream->GetVXStr(text);
        SetStringValue(text.c_str());
        return read;
    }
    case kList: {
        SetListValue();
        ReleaseChildren();
        uint32_t count = 0;
        if (!stream->GetUint32(count) || depth >= kMaxDepth ||
            uint64_t{count} * 2 > nDataListRead::RemainingBytes(stream)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (!AppendNewChild()->ReadBinaryAt(stream, depth + 1)) {
                return false;
            }
        }
        return true;
    }
    case kByteArray: {
        uint32_t count = 0;
        if (!stream->GetUint32(count) || count > nDataListRead::RemainingBytes(stream)) {
            return false;
        }
        std::vector<uint8_t> bytes;
        const bool read = nDataListRead::ReadChunked(bytes, count, [stream](uint8_t* chunk, uint32_t size) {
            for (uint32_t i = 0; i < size; ++i) {
                if (!stream->GetUint8(chunk[i])) {
                    return false;
                }
            }
            return true;
        });
        if (!read) {
            return false;
        }
        SetByteArrayValue(bytes.data(), count);
        return true;
    }
    default:
        return true;
    }
}

// The deep copy.

void CopyDataList(const cIDataListItem& source, cIDataListItem* destination) {
    if (destination == nullptr) {
        return;
    }
    destination->SetName(source.Name());
    for (uint32_t i = 0; i < source.NumItems(); ++i) {
        const cIDataListItem* child = source.Item(static_cast<int32_t>(i));
        cKJAutoRefCount<cIDataListItem> copy(new cDataListItem());
        copy->SetName(child->Name());
        switch (child->Type()) {
        case cIDataListItem::kBool:
            copy->SetBoolValue(child->GetBoolValue());
            break;
        case cIDataListItem::kSint32:
            copy->SetSint32Value(child->GetSint32Value());
            break;
        case cIDataListItem::kFloat32:
            copy->SetFloat32Value(child->GetFloat32Value());
            break;
        case cIDataListItem::kVector2f:
            copy->SetVector2fValue(child->GetVector2fValue());
            break;
        case cIDataListItem::kVector3f:
            copy->SetVector3fValue(child->GetVector3fValue());
            break;
        case cIDataListItem::kString:
            copy->SetStringValue(child->GetStringValue());
            break;
        case cIDataListItem::kQuaternionf:
            copy->SetQuaternionfValue(child->GetQuaternionfValue());
            break;
        case cIDataListItem::kByteArray: {
            uint32_t count = 0;
            const uint8_t* bytes = child->GetByteArrayValue(&count);
            copy->SetByteArrayValue(bytes, count);
            break;
        }
        case cIDataListItem::kList:
            copy->SetListValue();
            CopyDataList(*child, copy);
            break;
        default:
            break;
        }
        destination->AddItem(copy);
    }
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDataListItem() {
    return static_cast<nVXSceneGraph::cIDataListItem*>(new (std::nothrow) nVXSceneGraph::cDataListItem());
}

uint32_t VXCOM_nVXSceneGraph_cDataListItemCLSID() {
    return nVXSceneGraph::cDataListItem::kCLSID;
}
