#include "text/VXPropertySetSerializerXml.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "files/VXExpatXmlParser.h"
#include "files/VXXmlBufferWriter.h"
#include "files/VXXmlWriter.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "system/KJStd.h"
#include "text/KJNumberText.h"
#include "text/VXPropertySetRecordAccess.h"
#include "text/internal/VXPropertySetValueText.h"

using nVXPropertySetValueText::NamesEqual;

namespace {

constexpr const char* kKeyAttribute = "key";
constexpr const char* kTypeAttribute = "type";
constexpr const char* kMemberElement = "Element";
// The first allocation when a stream of unknown size is taken in.
constexpr uint32_t kInitialInputReserve = 8096;

template <typename Key> constexpr bool kTextKeys = !std::is_integral_v<Key>;

constexpr const char* kLogGroup = "VXPropertySet";
constexpr int32_t kLogError = 2;

// What a reader gets from an attribute value as the writer put it between its quotes: the writer's
// entities stand for their characters again, and a line break (CR LF, CR or LF) or tab reads as one
// blank, as XML reads every attribute value.
std::string AttributeValueAsRead(const char* written, size_t length) {
    struct Entity {
        const char* text;
        char character;
    };
    static constexpr Entity kEntities[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&apos;", '\''},
                                           {"&lt;", '<'},   {"&gt;", '>'},    {"&#13;", '\r'}};
    std::string value;
    value.reserve(length);
    for (size_t at = 0; at < length; ++at) {
        const char byte = written[at];
        if (byte == '&') {
            for (const Entity& entity : kEntities) {
                const size_t size = std::strlen(entity.text);
                if (length - at >= size && std::memcmp(written + at, entity.text, size) == 0) {
                    value.push_back(entity.character);
                    at += size - 1;
                    break;
                }
            }
        } else if (byte == '\r') {
            value.push_back(' ');
            if (at + 1 < length && written[at + 1] == '\n') {
                ++at;
            }
        } else if (byte == '\n' || byte == '\t') {
            value.push_back(' ');
        } else {
            value.push_back(byte);
        }
    }
    return value;
}

// The value of the attribute that an AppendAttribute call added to a document: `written` is the text the
// call added, " name=\"value\"".
std::string AddedAttributeValueAsRead(const char* written, size_t length) {
    const char* open = static_cast<const char*>(std::memchr(written, '"', length));
    if (open == nullptr || written + length - open < 2) {
        return std::string();
    }
    return AttributeValueAsRead(open + 1, static_cast<size_t>(written + length - open - 2));
}

// A key for a log line: printable ASCII as it is, every other byte as \xNN.
std::string Printable(const char* key) {
    std::string text;
    for (; *key != '\0'; ++key) {
        const auto byte = static_cast<unsigned char>(*key);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text.push_back(static_cast<char>(byte));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

// Whether every text of the value reaches the document byte for byte.
bool TextsWrittenIntact(const cIVXAny& value) {
    if (const auto* string = dynamic_cast<const AnyString*>(&value)) {
        return VXXmlWritesTextIntact(string->String().ToChar());
    }
    if (const auto* members = dynamic_cast<const AnyStringSet*>(&value)) {
        for (const AnyStringSet::tMember& member : members->Members()) {
            if (!VXXmlWritesTextIntact(member.c_str())) {
                return false;
            }
        }
    }
    return true;
}

struct cKeyTextLess {
    bool operator()(const std::string& left, const std::string& right) const {
        return VXPropertyKeyLessNoCase(left.c_str(), right.c_str());
    }
};

} // namespace

template <typename Traits> cVXPropertySetSerializerXmlT<Traits>::~cVXPropertySetSerializerXmlT() {
    if (mParser != nullptr) {
        mParser->Release();
    }
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIVXPropertySetSerializerT<Traits>::kIID) {
        *out = static_cast<cIVXPropertySetSerializerT<Traits>*>(this);
    } else if (iid == cIVXExpatContentHandler::kIID) {
        *out = static_cast<cIVXExpatContentHandler*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

template <typename Traits> uint32_t cVXPropertySetSerializerXmlT<Traits>::AddRef() {
    return ++mRefCount;
}

template <typename Traits> uint32_t cVXPropertySetSerializerXmlT<Traits>::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::KeyToString(const tKey& key, cKJString& text) {
    if constexpr (kTextKeys<tKey>) {
        text = key.c_str();
    } else {
        text.Sprintf("0x%08x", key);
    }
    return true;
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::StringToKey(const cKJString& text, tKey& key) {
    if constexpr (kTextKeys<tKey>) {
        key = text.ToChar();
    } else {
        key = KJAtoUint32HexA(text.ToChar());
    }
    return true;
}

template <typename Traits>
void cVXPropertySetSerializerXmlT<Traits>::GetPropertySetTypeString(cKJString& name, const tKey&) {
    name = kTextKeys<tKey> ? "cVXPropertySetString" : "cVXPropertySetUint32";
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::Write(cIVXOStream& stream, cIVXPropertySetT<Traits>& set, bool) {
    cKJAutoRefCount<cIVXXmlBufferWriter> buffer;
    cKJAutoRefCount<cIVXXmlWriter> writer;
    if (VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(cVXXmlBufferWriter::kCLSID, cIVXXmlBufferWriter::kIID,
                                 buffer.AsPPVoidParam()) ||
        !buffer->QueryInterface(cIVXXmlWriter::kIID, writer.AsPPVoidParam())) {
        return false;
    }
    cKJString root;
    GetPropertySetTypeString(root, tKey{});
    writer->WriteXmlHeader();
    writer->BeginElement(root.ToChar());
    // An empty set is written as an empty root, so that it replaces what was stored before.
    tKey key{};
    const cIVXAny* value = nullptr;
    cKJString keyText;
    cKJString typeText;
    cKJString valueText;
    // Each text key as a reader will get it back, with the key it was written for. The document may hold
    // a key only in a form that XML can carry (U+FFFD for the bytes it cannot, blanks for tabs and line
    // feeds), so a key can come back as another one, or two keys of the set as one: the set is refused
    // rather than saved under other keys than it holds.
    std::map<std::string, std::string, cKeyTextLess> keysAsRead;
    for (bool more = set.FirstKeyAndValue(&key, &value); more; more = set.NextKeyAndValue(&key, &value)) {
        if (!nVXPropertySetValueText::IsKnownKind(*value)) {
            return false;
        }
        KeyToString(key, keyText);
        typeText.Sprintf("0x%08x", value->TypeID());
        writer->BeginElement(value->TypeString());
        const uint32_t keyStart = buffer->GetBufferLength();
        writer->AppendAttribute(kKeyAttribute, keyText.ToChar());
        if constexpr (kTextKeys<tKey>) {
            const uint32_t keyEnd = buffer->GetBufferLength();
            std::string asRead = AddedAttributeValueAsRead(buffer->GetBuffer() + keyStart, keyEnd - keyStart);
            const auto [place, added] = keysAsRead.emplace(std::move(asRead), keyText.ToChar());
            if (!added) {
                cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                    .LogSprintf(
                        kLogGroup, kLogError,
                        "The property set is not written as XML: its keys \"%s\" and \"%s\" would read "
                        "back as the one key \"%s\"; only the binary form can hold both\n",
                        Printable(place->second.c_str()).c_str(), Printable(keyText.ToChar()).c_str(),
                        Printable(place->first.c_str()).c_str());
                return false;
            }
            if (place->first != keyText.ToChar()) {
                cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                    .LogSprintf(kLogGroup, kLogError,
                                "The property set is not written as XML: its key \"%s\" would read back as "
                                "\"%s\"; only the binary form keeps it as it is\n",
                                Printable(keyText.ToChar()).c_str(), Printable(place->first.c_str()).c_str());
                return false;
            }
        }
        writer->AppendAttribute(kTypeAttribute, typeText.ToChar());
        // A text that XML cannot carry as it is would come back changed (U+FFFD for its bad bytes): the
        // set is refused rather than saved with other values than it holds.
        if (!TextsWrittenIntact(*value)) {
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .LogSprintf(
                    kLogGroup, kLogError,
                    "The property set is not written as XML: the text under its key \"%s\" is not UTF-8 "
                    "that XML can carry; only the binary form keeps it as it is\n",
                    Printable(keyText.ToChar()).c_str());
            return false;
        }
        if (const auto* members = dynamic_cast<const AnyStringSet*>(value)) {
            for (const AnyStringSet::tMember& member : members->Members()) {
                writer->BeginElement(kMemberElement);
                writer->WriteCharData(member.c_str());
                writer->EndElement(kMemberElement);
            }
        } else if (nVXPropertySetValueText::ToText(*value, valueText)) {
            writer->WriteCharData(valueText.ToChar());
        }
        writer->EndElement(value->TypeString());
    }
    writer->EndElement(root.ToChar());
    if (!stream.SetVoid(buffer->GetBuffer(), buffer->GetBufferLength())) {
        return false;
    }
    // Older, longer content of a record is cut off.
    if (cIVXPropertySetRecordAccess* access = VXGetPropertySetRecordAccess()) {
        uint32_t position = 0;
        if (access->GetPosition(stream, position)) {
            access->SetSize(stream, position);
        }
    }
    return true;
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::CollectInput(cIVXIStream& stream, cKJString& input) {
    cIVXPropertySetRecordAccess* access = VXGetPropertySetRecordAccess();
    uint32_t size = 0;
    uint32_t position = 0;
    if (access != nullptr && access->GetSize(stream, size) && access->GetPosition(stream, position)) {
        // The rest of the record from the current position, which is 0 unless the caller moved it.
        if (position > size) {
            return false;
        }
        input.resize(size - position);
        return input.empty() || stream.GetVoid(input.data(), static_cast<uint32_t>(input.size()));
    }
    input.reserve(kInitialInputReserve);
    int8_t byte = 0;
    while (stream.GetSint8(byte)) {
        input.push_back(static_cast<char>(byte));
    }
    return true;
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set) {
    if (mParser == nullptr) {
        void* made = nullptr;
        if (VXCOM() == nullptr ||
            !VXCOM()->GetClassObject(cVXExpatXmlParser::kCLSID, cIVXExpatXmlParser::kIID, &made) ||
            made == nullptr) {
            return false;
        }
        mParser = static_cast<cIVXExpatXmlParser*>(made);
    }
    cIVXExpatXmlParser* const parser = mParser;
    if (!parser->SetContentHandler(this)) {
        return false;
    }
    cKJString input;
    bool parsed = false;
    if (CollectInput(stream, input) && !input.empty() &&
        input.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        mState = kOutside;
        mSkipDepth = 0;
        mCurrentStringSet = nullptr;
        mTarget = &set;
        parsed = parser->Parse(input.data(), static_cast<int32_t>(input.size()), true);
        mTarget = nullptr;
        mCurrentStringSet = nullptr;
    }
    // The kept parser must not point at this serializer between reads.
    parser->SetContentHandler(nullptr);
    return parsed;
}

template <typename Traits> bool cVXPropertySetSerializerXmlT<Traits>::Skip() {
    mSkipDepth = 1;
    return false;
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::HandleStartElement(const char* name, const char** attributes,
                                                              int32_t, int32_t) {
    if (mTarget == nullptr) {
        return false;
    }
    if (mSkipDepth > 0) {
        ++mSkipDepth;
        return false;
    }
    switch (mState) {
    case kOutside: {
        // Outside the set every element is looked into, so a set nested in another document is found.
        cKJString root;
        GetPropertySetTypeString(root, tKey{});
        if (!NamesEqual(name, root.ToChar())) {
            return false;
        }
        mState = kInRoot;
        return true;
    }
    case kInRoot:
        return StartEntry(attributes);
    case kInEntry:
        if (mCurrentStringSet == nullptr || !NamesEqual(name, kMemberElement)) {
            return Skip();
        }
        mText.clear();
        mState = kInMember;
        return true;
    default:
        return Skip();
    }
}

template <typename Traits> bool cVXPropertySetSerializerXmlT<Traits>::StartEntry(const char** attributes) {
    mValueType = 0;
    mKeyText.clear();
    for (const char** attribute = attributes; attribute != nullptr && attribute[0] != nullptr;
         attribute += 2) {
        if (NamesEqual(attribute[0], kKeyAttribute)) {
            mKeyText = attribute[1];
        } else if (NamesEqual(attribute[0], kTypeAttribute)) {
            mValueType = KJAtoUint32HexA(attribute[1]);
        }
    }
    if (mKeyText.empty() || mValueType == 0) {
        return Skip();
    }
    mState = kInEntry;
    mText.clear();
    if (mValueType != AnyStringSet::kTypeID) {
        return true;
    }
    tKey key{};
    StringToKey(mKeyText, key);
    // Under a key that holds another kind the members are passed over.
    if (!mTarget->SetValue(key, AnyStringSet())) {
        return false;
    }
    mCurrentStringSet = dynamic_cast<AnyStringSet*>(mTarget->Value(key));
    return mCurrentStringSet != nullptr;
}

template <typename Traits> bool cVXPropertySetSerializerXmlT<Traits>::HandleEndElement(const char* name) {
    if (mTarget == nullptr) {
        return false;
    }
    if (mSkipDepth > 0) {
        --mSkipDepth;
        return false;
    }
    switch (mState) {
    case kInRoot:
        mState = kOutside;
        return true;
    case kInEntry:
        mState = kInRoot;
        return StoreEntryValue();
    case kInMember:
        mState = kInEntry;
        if (mCurrentStringSet == nullptr || !NamesEqual(name, kMemberElement)) {
            return false;
        }
        mCurrentStringSet->Insert(AnyStringSet::tMember(mText.data(), mText.size()));
        return true;
    default:
        return false;
    }
}

template <typename Traits> bool cVXPropertySetSerializerXmlT<Traits>::StoreEntryValue() {
    tKey key{};
    StringToKey(mKeyText, key);
    if (mValueType == AnyStringSet::kTypeID) {
        mCurrentStringSet = nullptr;
        return true;
    }
    if (mValueType == AnyString::kTypeID) {
        // Text is kept as the parser delivered it, so a value with outer spaces reads back unchanged.
        // The collected text moves into the value's string object unless a NUL would cut it short there.
        if (mText.find('\0') == cKJString::npos) {
            mTarget->SetValue(key, AnyString(new cKJString(std::move(mText))));
        } else {
            mTarget->SetValue(key, AnyString(mText.ToChar()));
        }
        return true;
    }
    // The collected text is not needed after this entry, so it is trimmed where it stands.
    cKJString& text = mText;
    text.Trim();
    switch (mValueType) {
    case AnySint32::kTypeID: {
        int32_t number = 0;
        if (nVXPropertySetValueText::ParseSint32(text.ToChar(), number)) {
            mTarget->SetValue(key, AnySint32(number));
        }
        return true;
    }
    case AnyUint32::kTypeID:
        mTarget->SetValue(key, AnyUint32(KJConvertToUint32A(text.ToChar())));
        return true;
    case AnyFloat32::kTypeID:
        mTarget->SetValue(key, AnyFloat32(nVXPropertySetValueText::ParseFloat32(text.ToChar())));
        return true;
    case AnyBoolean::kTypeID:
        mTarget->SetValue(key, AnyBoolean(text.IsEqual("true", cIVXString::kIgnoreCase)));
        return true;
    default:
        return false;
    }
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::HandleCharData(const char* text, int32_t length) {
    if (mTarget != nullptr && mSkipDepth == 0 && (mState == kInEntry || mState == kInMember) && length > 0) {
        mText.Append(text, static_cast<uint32_t>(length));
    }
    return true;
}

template <typename Traits> bool cVXPropertySetSerializerXmlT<Traits>::HandleStartCdataSection() {
    return false;
}

template <typename Traits> bool cVXPropertySetSerializerXmlT<Traits>::HandleEndCdataSection() {
    return false;
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::HandleStartNamespaceDecl(const char*, const char*) {
    return false;
}

template <typename Traits> bool cVXPropertySetSerializerXmlT<Traits>::HandleEndNamespaceDecl(const char*) {
    return false;
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::HandleNotationDecl(const char*, const char*, const char*,
                                                              const char*) {
    return false;
}

template <typename Traits>
bool cVXPropertySetSerializerXmlT<Traits>::HandleInternalEntityReference(const char*, const char*) {
    return false;
}

template class cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>;
template class cVXPropertySetSerializerXmlT<tVXPropertyKeyUint32Traits>;
