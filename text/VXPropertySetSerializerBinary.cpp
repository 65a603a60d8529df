/*
 * Stores a property set as a magic number, a version, an entry count and then the entries, each
 * made of type id, key and value. Write walks the set with its cursor and picks the value's layout
 * by its dynamic type; Read checks the header and ReadEntries rebuilds each value from its type
 * id. While reading, one budget is passed down through the helpers and charged before bytes are
 * fetched, so counts and lengths that a record cannot hold are refused early. Writer and reader
 * must keep the same field order and sizes, as nothing in the data marks where a field begins.
 */
#include "text/VXPropertySetSerializerBinary.h"

#include <cstring>
#include <type_traits>

#include "text/VXPropertySetRecordAccess.h"

namespace {

constexpr uint32_t kTextKeyMagic = 0xCBE750E0;
constexpr uint32_t kNumberKeyMagic = 0x2BEA4862;
// Versions 0, 1 and 2 are read with one and the same layout; 3 and above are refused.
constexpr uint16_t kFirstUnreadableVersion = 3;
// The smallest entry: type id, a 4-byte key (an empty text key or a number) and a one-byte boolean.
constexpr uint32_t kSmallestEntrySize = 4 + 4 + 1;
// An empty string set member is just its 4-byte length.
constexpr uint32_t kSmallestMemberSize = 4;
// Strings are read in pieces of at most this size, so that a damaged length from a stream of unknown
// size costs no more memory than the data that is really there.
constexpr uint32_t kStringPiece = 64 * 1024;

// A key type that is not an integer counts as text. The choice is made at compile time, so each
// instantiation holds the code for its own key kind alone.
template <typename Key> constexpr bool kTextKeys = !std::is_integral_v<Key>;

// Null when the value is of another kind, which lets Write try the kinds one after another.
template <typename Kind> const Kind* As(const cIVXAny& value) {
    return dynamic_cast<const Kind*>(&value);
}

} // namespace

// What the input can still hold: known for a database record, unknown for other streams (whose reads
// fail when the data ends).
template <typename Traits> struct cVXPropertySetSerializerBinaryT<Traits>::tBudget {
    // While this is false, `left` has no meaning and both checks pass.
    bool known = false;
    uint32_t left = 0;

    bool Take(uint32_t count) {
        if (!known) {
            return true;
        }
        // Compared before subtracting, as the unsigned remainder would otherwise wrap to a huge
        // one. With 10 left, Take(4) leaves 6 and a following Take(8) fails and still leaves 6.
        if (count > left) {
            return false;
        }
        left -= count;
        return true;
    }
    // Whether `count` items of at least `itemSize` bytes each can still be there.
    bool CanHold(uint32_t count, uint32_t itemSize) const { return !known || count <= left / itemSize; }
};

template <typename Traits>
bool cVXPropertySetSerializerBinaryT<Traits>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPropertySetSerializerT<Traits>::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPropertySetSerializerT<Traits>*>(this);
    AddRef();
    return true;
}

template <typename Traits> uint32_t cVXPropertySetSerializerBinaryT<Traits>::AddRef() {
    return ++mRefCount;
}

template <typename Traits> uint32_t cVXPropertySetSerializerBinaryT<Traits>::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// The argument serves for its type alone and its value is not looked at, so a default-made key
// does as well as a real one.
template <typename Traits> uint32_t cVXPropertySetSerializerBinaryT<Traits>::GetPropertySetType(const tKey&) {
    return kTextKeys<tKey> ? kTextKeyMagic : kNumberKeyMagic;
}

template <typename Traits>
bool cVXPropertySetSerializerBinaryT<Traits>::SetKey(cIVXOStream& stream, const tKey& key) {
    if constexpr (kTextKeys<tKey>) {
        // The length stops at the first NUL, just as the key comparison does.
        return WriteString(stream, key.c_str(), static_cast<uint32_t>(std::strlen(key.c_str())));
    } else {
        return stream.SetUint32(key);
    }
}

template <typename Traits>
bool cVXPropertySetSerializerBinaryT<Traits>::WriteString(cIVXOStream& stream, const char* text,
                                                          uint32_t length) {
    if (text == nullptr) {
        return false;
    }
    if (!stream.SetUint32(length)) {
        return false;
    }
    // The bytes follow their length without a terminator: "abc" takes 4 + 3 = 7 bytes, and an
    // empty text takes 4.
    return length == 0 || stream.SetVoid(text, length);
}

template <typename Traits>
bool cVXPropertySetSerializerBinaryT<Traits>::Write(cIVXOStream& stream, cIVXPropertySetT<Traits>& set,
                                                    bool) {
    tKey key{};
    const cIVXAny* value = nullptr;
    // An empty set is written as a form without entries, so that it replaces what was stored before.
    bool more = set.FirstKeyAndValue(&key, &value);
    // The header takes 4 + 2 + 4 = 10 bytes. The count is written before the entries are walked,
    // so the set must not change during the write or the reader would expect another number of
    // entries.
    if (!stream.SetUint32(GetPropertySetType(key)) || !stream.SetUint16(kVersion) ||
        !stream.SetUint32(set.NumValues())) {
        return false;
    }
    for (; more; more = set.NextKeyAndValue(&key, &value)) {
        // The type id goes first because the reader needs it to know how the bytes after the key
        // are laid out.
        if (!stream.SetUint32(value->TypeID()) || !SetKey(stream, key)) {
            return false;
        }
        // Stays false for a kind that none of the branches below handles, which makes the write
        // fail; that entry's type id and key are in the stream by then.
        bool written = false;
        if (const AnyString* text = As<AnyString>(*value)) {
            written = WriteString(stream, text->String().ToChar(), text->String().Strlen());
        } else if (const AnyUint32* number = As<AnyUint32>(*value)) {
            written = stream.SetUint32(number->Get());
        } else if (const AnySint32* signedNumber = As<AnySint32>(*value)) {
            written = stream.SetSint32(signedNumber->Get());
        } else if (const AnyFloat32* real = As<AnyFloat32>(*value)) {
            written = stream.SetFloat32(real->Get());
        } else if (const AnyBoolean* truth = As<AnyBoolean>(*value)) {
            written = stream.SetUint8(truth->Get() ? 1 : 0);
        } else if (const AnyStringSet* members = As<AnyStringSet>(*value)) {
            written = stream.SetUint32(static_cast<uint32_t>(members->Members().size()));
            for (const AnyStringSet::tMember& member : members->Members()) {
                // After one failed member the `&&` keeps the remaining ones from being written.
                // The size comes from the member itself, so a NUL inside it is kept.
                written = written && WriteString(stream, member.data(), static_cast<uint32_t>(member.size()));
            }
        }
        if (!written) {
            return false;
        }
    }
    // Older, longer content of a record is cut off.
    if (cIVXPropertySetRecordAccess* access = VXGetPropertySetRecordAccess()) {
        uint32_t position = 0;
        // The position is now just past the last byte written. An empty set written from position
        // 0 leaves a record of 10 bytes.
        if (access->GetPosition(stream, position)) {
            access->SetSize(stream, position);
        }
    }
    return true;
}

template <typename Traits>
bool cVXPropertySetSerializerBinaryT<Traits>::Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set) {
    tBudget budget;
    if (cIVXPropertySetRecordAccess* access = VXGetPropertySetRecordAccess()) {
        uint32_t size = 0;
        uint32_t position = 0;
        // The budget covers what lies beyond the current position: size 100 at position 20 gives
        // 80. A position past the end would make the subtraction wrap, so the budget then stays
        // unknown.
        if (access->GetSize(stream, size) && access->GetPosition(stream, position) && position <= size) {
            budget.known = true;
            budget.left = size - position;
        }
    }
    uint32_t magic = 0;
    uint16_t version = 0;
    // Magic number and version are charged together, so a record with fewer than 6 bytes left
    // fails before anything is read. Data written for the other key kind fails on the magic
    // number.
    if (!budget.Take(4 + 2) || !stream.GetUint32(magic) || magic != GetPropertySetType(tKey{}) ||
        !stream.GetUint16(version)) {
        return false;
    }
    // Stored before the check, so mVersion also tells the version of input that is refused for it.
    mVersion = version;
    if (version >= kFirstUnreadableVersion) {
        return false;
    }
    return ReadEntries(stream, budget, set);
}

template <typename Traits>
bool cVXPropertySetSerializerBinaryT<Traits>::ReadEntries(cIVXIStream& stream, tBudget& budget,
                                                          cIVXPropertySetT<Traits>& set) {
    uint32_t count = 0;
    // With 90 bytes left after the count, at most 90 / 9 = 10 entries fit and a count of 11 is
    // refused at once. CanHold divides instead of multiplying because count times size could
    // overflow 32 bits.
    if (!budget.Take(4) || !stream.GetUint32(count) || !budget.CanHold(count, kSmallestEntrySize)) {
        return false;
    }
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t typeId = 0;
        tKey key{};
        if (!budget.Take(4) || !stream.GetUint32(typeId) || !GetKey(stream, budget, key)) {
            return false;
        }
        switch (typeId) {
        case AnyFloat32::kTypeID: {
            float number = 0.0f;
            if (!budget.Take(4) || !stream.GetFloat32(number)) {
                return false;
            }
            // The answer of SetValue is ignored here and in the other cases: a key that already
            // holds another kind keeps its value, and reading goes on with the next entry.
            set.SetValue(key, AnyFloat32(number));
            break;
        }
        case AnySint32::kTypeID: {
            int32_t number = 0;
            if (!budget.Take(4) || !stream.GetSint32(number)) {
                return false;
            }
            set.SetValue(key, AnySint32(number));
            break;
        }
        case AnyUint32::kTypeID: {
            uint32_t number = 0;
            if (!budget.Take(4) || !stream.GetUint32(number)) {
                return false;
            }
            set.SetValue(key, AnyUint32(number));
            break;
        }
        case AnyBoolean::kTypeID: {
            uint8_t byte = 0;
            if (!budget.Take(1) || !stream.GetUint8(byte)) {
                return false;
            }
            // Any nonzero byte reads as true, though Write produces only 0 and 1.
            set.SetValue(key, AnyBoolean(byte != 0));
            break;
        }
        case AnyString::kTypeID: {
            // The value holds the only reference until the set takes its own through the clone.
            AnyString text(new cKJString());
            if (!ReadString(stream, budget, static_cast<cKJString&>(text.String()))) {
                return false;
            }
            set.SetValue(key, text);
            break;
        }
        case AnyStringSet::kTypeID: {
            uint32_t memberCount = 0;
            if (!budget.Take(4) || !stream.GetUint32(memberCount) ||
                !budget.CanHold(memberCount, kSmallestMemberSize)) {
                return false;
            }
            // An empty set is stored first so that the members can be inserted straight into the
            // object the property set owns, without building a second one and cloning it.
            set.SetValue(key, AnyStringSet());
            // When the key holds another kind, the members are read and dropped.
            AnyStringSet* members = dynamic_cast<AnyStringSet*>(set.Value(key));
            // One string serves for all members, as ReadString empties it before filling it.
            cKJString member;
            for (uint32_t memberIndex = 0; memberIndex < memberCount; ++memberIndex) {
                // Must run even when the member is dropped, since the next entry begins only after
                // the last member's bytes.
                if (!ReadString(stream, budget, member)) {
                    return false;
                }
                if (members != nullptr) {
                    members->Insert(AnyStringSet::tMember(member.data(), member.size()));
                }
            }
            break;
        }
        default:
            // The size of an unknown kind's value cannot be told, so there is no way to skip it
            // and find the next entry.
            return false;
        }
    }
    return true;
}

template <typename Traits>
bool cVXPropertySetSerializerBinaryT<Traits>::GetKey(cIVXIStream& stream, tBudget& budget, tKey& key) {
    if constexpr (kTextKeys<tKey>) {
        cKJString text;
        if (!ReadString(stream, budget, text)) {
            return false;
        }
        // Assigned as a C string, so the key ends at the first NUL in the bytes read.
        key = text.ToChar();
        return true;
    } else {
        return budget.Take(4) && stream.GetUint32(key);
    }
}

template <typename Traits>
bool cVXPropertySetSerializerBinaryT<Traits>::ReadString(cIVXIStream& stream, tBudget& budget,
                                                         cKJString& text) {
    uint32_t length = 0;
    // The whole length is charged before the string grows, so for a record a damaged length fails
    // here without reserving memory.
    if (!budget.Take(4) || !stream.GetUint32(length) || !budget.Take(length)) {
        return false;
    }
    text.clear();
    // The string grows only as its bytes arrive.
    while (text.size() < length) {
        const uint32_t done = static_cast<uint32_t>(text.size());
        // A length of 150000 arrives as pieces of 65536, 65536 and 18928 bytes.
        const uint32_t piece = length - done < kStringPiece ? length - done : kStringPiece;
        text.resize(done + piece);
        // The address is taken anew after each resize, which may have moved the buffer. On failure
        // the string keeps its partial content, so callers must not use it.
        if (!stream.GetVoid(text.data() + done, piece)) {
            return false;
        }
    }
    return true;
}

template class cVXPropertySetSerializerBinaryT<tVXPropertyKeyStringTraits>;
template class cVXPropertySetSerializerBinaryT<tVXPropertyKeyUint32Traits>;
