/*
 * Gives the property set tests their shared tools: an in-memory database record, the access object
 * through which serializers recognise and resize such a record, plain streams, and readable dumps
 * of sets. A serializer handed a record asks the installed access about it, and the access finds
 * the record again through QueryInterface. The installed access is one global setting, so a test
 * keeps a single access object alive for as long as it uses records. The dump helpers produce
 * stable text, so that tests can compare whole sets as strings.
 */
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "files/KJSerializableStream.h"
#include "files/KJStream.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXPropertySet.h"
#include "text/VXPropertySetRecordAccess.h"

namespace vx::testing {

// A database record as the serializers see it: a little-endian byte sequence with a position, that is
// both stream kinds. It lives on the stack; references are counted and never destroy it.
class cTestRecord : public cKJOStream, public cKJIStream {
public:
    explicit cTestRecord(std::string bytes = {}) : mBytes(std::move(bytes)) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        // The record id yields the cTestRecord pointer itself, because Record casts the void
        // pointer back to exactly that type. A pointer to one of the stream bases could be a
        // different address.
        if (iid == cIVXPropertySetRecordAccess::kRecordIID) {
            *out = this;
        } else if (iid == cIVXOStream::kIID) {
            *out = static_cast<cIVXOStream*>(this);
        } else if (iid == cIVXIStream::kIID || iid == cIVXUnknown::kIID) {
            *out = static_cast<cIVXIStream*>(this);
        } else {
            // A refused query neither writes the output nor counts a reference.
            return false;
        }
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefs; }
    // Nothing is deleted at zero; tests read the count through Refs to see whether the references
    // were balanced.
    uint32_t Release() override { return --mRefs; }

    bool Flush() override { return true; }
    bool SetVoid(const void* bytes, uint32_t count) override {
        // A failing write leaves both the bytes and the position as they were.
        if (mFailWrites) {
            return false;
        }
        // Writing overwrites in place and only ever lengthens the record: with 10 bytes and the
        // position at 8, 4 more bytes make it 12. A shorter text written over a longer one keeps
        // the old tail until SetSize cuts it.
        if (mPosition + count > mBytes.size()) {
            mBytes.resize(mPosition + count);
        }
        std::memcpy(mBytes.data() + mPosition, bytes, count);
        mPosition += count;
        return true;
    }
    bool GetError() override { return false; }
    bool Skip(uint32_t count) override {
        // The position never passes the end, so the subtraction cannot wrap. With 10 bytes and the
        // position at 8, skipping 3 is refused and the position stays at 8.
        if (count > mBytes.size() - mPosition) {
            return false;
        }
        mPosition += count;
        return true;
    }
    bool GetVoid(void* bytes, uint32_t count) override {
        // A read is all or nothing: if too few bytes remain, none are copied.
        if (count > mBytes.size() - mPosition) {
            return false;
        }
        std::memcpy(bytes, mBytes.data() + mPosition, count);
        mPosition += count;
        return true;
    }

    uint32_t Size() const { return static_cast<uint32_t>(mBytes.size()); }
    bool SetSize(uint32_t size) {
        mBytes.resize(size);
        // Cutting the record pulls the position back to the new end, which keeps the rule that
        // GetVoid and Skip depend on. Growing fills with zero bytes and leaves the position alone.
        mPosition = mPosition > size ? size : mPosition;
        return true;
    }
    uint32_t Position() const { return mPosition; }
    bool Seek(uint32_t position) {
        // The end itself is a valid position, needed for appending.
        if (position > mBytes.size()) {
            return false;
        }
        mPosition = position;
        return true;
    }
    const std::string& Bytes() const { return mBytes; }
    uint32_t Refs() const { return mRefs; }
    void FailWrites() { mFailWrites = true; }

private:
    std::string mBytes;
    uint32_t mPosition = 0;
    uint32_t mRefs = 0;
    bool mFailWrites = false;
};

// The record access the resource database installs, over cTestRecord; installed while it lives.
class cTestRecordAccess : public cIVXPropertySetRecordAccess {
public:
    cTestRecordAccess() { VXSetPropertySetRecordAccess(this); }
    // Removes the setting outright and does not restore an earlier access, so these objects must
    // not be nested.
    ~cTestRecordAccess() { VXSetPropertySetRecordAccess(nullptr); }
    // A copy would clear the global setting when destroyed, while the original still counted on
    // it.
    cTestRecordAccess(const cTestRecordAccess&) = delete;
    cTestRecordAccess& operator=(const cTestRecordAccess&) = delete;

    bool IsRecord(cIVXUnknown& stream) override { return Record(stream) != nullptr; }
    bool GetSize(cIVXUnknown& stream, uint32_t& size) override {
        cTestRecord* record = Record(stream);
        // The comma expression stores the size only when a record was found and then yields true.
        return record != nullptr && ((size = record->Size()), true);
    }
    bool SetSize(cIVXUnknown& stream, uint32_t size) override {
        cTestRecord* record = Record(stream);
        return record != nullptr && record->SetSize(size);
    }
    bool GetPosition(cIVXUnknown& stream, uint32_t& position) override {
        cTestRecord* record = Record(stream);
        return record != nullptr && ((position = record->Position()), true);
    }
    bool SeekAbsolute(cIVXUnknown& stream, uint32_t position) override {
        cTestRecord* record = Record(stream);
        return record != nullptr && record->Seek(position);
    }

private:
    static cTestRecord* Record(cIVXUnknown& stream) {
        void* out = nullptr;
        if (!stream.QueryInterface(kRecordIID, &out)) {
            return nullptr;
        }
        auto* record = static_cast<cTestRecord*>(out);
        // The reference from QueryInterface is returned at once. The pointer stays usable because
        // releasing never destroys a record; its lifetime is that of the test's variable.
        record->Release();
        return record;
    }
};

// A plain in-memory stream (no record) holding `bytes`, read from the start.
inline cKJAutoRefCount<cKJSerializableStream> PlainStream(const std::string& bytes = {}) {
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    if (!bytes.empty()) {
        stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return stream;
}

inline std::string PlainBytes(cKJSerializableStream& stream) {
    const uint8_t* start = stream.GetDataStart();
    // A stream without data may have a null start, and a std::string must not be built from a null
    // pointer.
    return start == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(start), stream.GetCurrentSize());
}

// A value as text for comparisons in tests: string-set members sorted and joined by '|'.
inline std::string ValueText(const cIVXAny& value) {
    char buffer[64];
    if (const auto* text = dynamic_cast<const AnyString*>(&value)) {
        return text->String().ToChar();
    }
    if (const auto* number = dynamic_cast<const AnyUint32*>(&value)) {
        std::snprintf(buffer, sizeof(buffer), "%u", number->Get());
    } else if (const auto* signedNumber = dynamic_cast<const AnySint32*>(&value)) {
        std::snprintf(buffer, sizeof(buffer), "%d", signedNumber->Get());
    } else if (const auto* real = dynamic_cast<const AnyFloat32*>(&value)) {
        // Nine significant digits are enough to tell any two different 32-bit floats apart.
        std::snprintf(buffer, sizeof(buffer), "%.9g", real->Get());
    } else if (const auto* truth = dynamic_cast<const AnyBoolean*>(&value)) {
        return truth->Get() ? "true" : "false";
    } else if (const auto* members = dynamic_cast<const AnyStringSet*>(&value)) {
        std::vector<std::string> sorted;
        for (const AnyStringSet::tMember& member : members->Members()) {
            // The length is passed along, so the member's text need not end in a zero byte.
            sorted.emplace_back(member.data(), member.size());
        }
        std::sort(sorted.begin(), sorted.end());
        std::string joined;
        for (const std::string& member : sorted) {
            // Members b and a give {a|b}, whatever order the set holds them in.
            joined += (joined.empty() ? "" : "|") + member;
        }
        return "{" + joined + "}";
    } else {
        return "?";
    }
    return buffer;
}

// Every entry as "key:Kind=value", separated by "; ", in iteration order; number keys in hexadecimal.
template <typename Traits> std::string Dump(cIVXPropertySetT<Traits>& set) {
    std::string dump;
    typename Traits::tKey key{};
    const cIVXAny* value = nullptr;
    for (bool more = set.FirstKeyAndValue(&key, &value); more; more = set.NextKeyAndValue(&key, &value)) {
        if (!dump.empty()) {
            dump += "; ";
        }
        // The choice has to be made at compile time, since a number key has no c_str. Key 0x1234
        // holding -3 gives 1234:AnySint32=-3, with no prefix or padding.
        if constexpr (std::is_integral_v<typename Traits::tKey>) {
            char number[16];
            std::snprintf(number, sizeof(number), "%x", key);
            dump += number;
        } else {
            dump += key.c_str();
        }
        dump += std::string(":") + value->TypeString() + "=" + ValueText(*value);
    }
    return dump;
}

// A fixture with the COM object that makes the XML parser and the XML buffer writer.
class PropertySetXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test, but the directors are added to a global list; the static makes
        // that happen once per process.
        static const bool sRegistered = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
            return true;
        }();
        (void)sRegistered;
        // A failure here keeps the test body from running.
        ASSERT_TRUE(mFramework.COM().RealInit());
    }

    FakeFrameWork mFramework;
};

} // namespace vx::testing
