/*
 * Converts typed values to bytes and back for a record whose byte order is fixed at construction.
 * Numbers go through four private templates, which apply that order and hand the bytes to
 * GetFieldVoid or SetFieldVoid in one call; the derived record kind implements those two and owns
 * the position. A macro stamps out the public typed methods over the templates. The stream methods
 * at the end forward to the same field operations, so stream and field calls can be mixed and
 * advance one shared position. No method here restores the position after a failure.
 */
#include "resdb/VXPersistDBSerialRecord.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "files/KJByteOrder.h"
#include "text/KJString.h"

namespace {

// Reordering array setters encode up to this many elements on the stack.
constexpr uint32_t kStackElementCount = 256;

// Decides whether arrays can be moved in bulk or need each element converted.
constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// The byte count of `count` elements, false when it does not fit a 32-bit size.
bool ArrayByteCount(uint32_t elementSize, uint32_t count, uint32_t& byteCount) {
    // The product is formed in 64 bits because a 32-bit one could wrap: 8-byte elements times
    // 0x20000000 is 0x100000000, which would pass as 0 bytes.
    const uint64_t total = uint64_t{elementSize} * count;
    if (total > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    byteCount = static_cast<uint32_t>(total);
    return true;
}

} // namespace

// The same flag goes to both stream bases and to mLittleEndian, which the field templates use. The
// three have to agree, or stream values and fields would differ in byte order.
cVXPersistDBSerialRecord::cVXPersistDBSerialRecord(cIVXPersistDBSegment* segment, bool littleEndian)
    : cVXPersistDBRecord(segment), cKJOStream(littleEndian), cKJIStream(littleEndian),
      mLittleEndian(littleEndian) {}

cVXPersistDBSerialRecord::cVXPersistDBSerialRecord(const cVXPersistResourceKey& key,
                                                   cIVXPersistDBSegment* segment, bool littleEndian)
    : cVXPersistDBRecord(key, segment), cKJOStream(littleEndian), cKJIStream(littleEndian),
      mLittleEndian(littleEndian) {}

cVXPersistDBSerialRecord::~cVXPersistDBSerialRecord() = default;

bool cVXPersistDBSerialRecord::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Each case casts to the exact base asked for, since the bases lie at different addresses
    // within the object and the caller uses the stored pointer as that interface. Other ids return
    // the record base's answer directly, without reaching the AddRef below.
    switch (iid) {
    case cIVXPersistDBSerialRecord::kIID:
        *out = static_cast<cIVXPersistDBSerialRecord*>(this);
        break;
    case cIVXOStream::kIID:
        *out = static_cast<cIVXOStream*>(static_cast<cKJOStream*>(this));
        break;
    case cIVXIStream::kIID:
        *out = static_cast<cIVXIStream*>(static_cast<cKJIStream*>(this));
        break;
    default:
        return cVXPersistDBRecord::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// AddRef and Release route calls made through any of the inherited interfaces to the one count
// kept by the record base.
uint32_t cVXPersistDBSerialRecord::AddRef() {
    return cVXPersistDBRecord::AddRef();
}

uint32_t cVXPersistDBSerialRecord::Release() {
    return cVXPersistDBRecord::Release();
}

cIVXPersistDBRecord* cVXPersistDBSerialRecord::AsIVXPersistDBRecord() {
    return this;
}

cVXPersistResourceKey cVXPersistDBSerialRecord::GetKey() {
    return cVXPersistDBRecord::GetKey();
}

uint32_t cVXPersistDBSerialRecord::GetRemainingSize() {
    const uint32_t size = GetSize();
    const uint32_t position = GetPosition();
    // A position past the end counts as nothing left. Plain subtraction would wrap, with size 10
    // and position 12 giving 4294967294, and the length checks that rely on this value would then
    // let oversized lengths through.
    return position < size ? size - position : 0;
}

template <typename T> bool cVXPersistDBSerialRecord::GetOrderedField(T& value) {
    // Reading into local bytes first leaves `value` unchanged when the read fails.
    uint8_t bytes[sizeof(T)];
    if (!GetFieldVoid(bytes, sizeof(T))) {
        return false;
    }
    value = nKJByteOrder::Load<T>(bytes, mLittleEndian);
    return true;
}

template <typename T> bool cVXPersistDBSerialRecord::GetOrderedArray(T* values, uint32_t count) {
    uint32_t byteCount = 0;
    if (!ArrayByteCount(sizeof(T), count, byteCount) || !GetFieldVoid(values, byteCount)) {
        return false;
    }
    // The raw bytes are already in the caller's array, so conversion happens in place. That works
    // because Load takes element i's bytes before the same element is assigned. Single bytes have
    // no order and skip this.
    if (sizeof(T) > 1 && mLittleEndian != kHostIsLittleEndian) {
        auto* bytes = reinterpret_cast<uint8_t*>(values);
        for (uint32_t i = 0; i < count; ++i) {
            values[i] = nKJByteOrder::Load<T>(bytes + i * sizeof(T), mLittleEndian);
        }
    }
    return true;
}

template <typename T> bool cVXPersistDBSerialRecord::SetOrderedField(T value) {
    uint8_t bytes[sizeof(T)];
    nKJByteOrder::Store(value, bytes, mLittleEndian);
    return SetFieldVoid(bytes, sizeof(T));
}

template <typename T> bool cVXPersistDBSerialRecord::SetOrderedArray(const T* values, uint32_t count) {
    uint32_t byteCount = 0;
    if (!ArrayByteCount(sizeof(T), count, byteCount)) {
        return false;
    }
    // With nothing to reorder, the caller's memory is passed on without a copy. Otherwise the
    // elements are encoded into a scratch buffer, since `values` is const.
    if (sizeof(T) == 1 || mLittleEndian == kHostIsLittleEndian) {
        return SetFieldVoid(values, byteCount);
    }
    uint8_t stackBuffer[kStackElementCount * sizeof(T)];
    std::unique_ptr<uint8_t[]> heapBuffer;
    uint8_t* scratch = stackBuffer;
    // 256 doubles fit the 2048-byte stack buffer, while 257 take 2056 bytes from the heap. Either
    // buffer ends with this call, so a record kind's SetFieldVoid must not keep the pointer.
    if (count > kStackElementCount) {
        heapBuffer.reset(new uint8_t[byteCount]);
        scratch = heapBuffer.get();
    }
    for (uint32_t i = 0; i < count; ++i) {
        nKJByteOrder::Store(values[i], scratch + i * sizeof(T), mLittleEndian);
    }
    return SetFieldVoid(scratch, byteCount);
}

// The typed field operations differ only in their element type.
#define VX_SERIAL_RECORD_FIELDS(Name, Type)                                                                  \
    bool cVXPersistDBSerialRecord::GetField##Name(Type& value) {                                             \
        return GetOrderedField(value);                                                                       \
    }                                                                                                        \
    bool cVXPersistDBSerialRecord::GetField##Name(Type* values, uint32_t count) {                            \
        return GetOrderedArray(values, count);                                                               \
    }                                                                                                        \
    bool cVXPersistDBSerialRecord::SetField##Name(Type value) {                                              \
        return SetOrderedField(value);                                                                       \
    }                                                                                                        \
    bool cVXPersistDBSerialRecord::SetField##Name(const Type* values, uint32_t count) {                      \
        return SetOrderedArray(values, count);                                                               \
    }

// Each line defines four overrides and instantiates the templates for its type, which is why the
// templates can be defined in this source file.
VX_SERIAL_RECORD_FIELDS(Uint8, uint8_t)
VX_SERIAL_RECORD_FIELDS(Sint8, int8_t)
VX_SERIAL_RECORD_FIELDS(Uint16, uint16_t)
VX_SERIAL_RECORD_FIELDS(Sint16, int16_t)
VX_SERIAL_RECORD_FIELDS(Uint32, uint32_t)
VX_SERIAL_RECORD_FIELDS(Sint32, int32_t)
VX_SERIAL_RECORD_FIELDS(Uint64, uint64_t)
VX_SERIAL_RECORD_FIELDS(Sint64, int64_t)
VX_SERIAL_RECORD_FIELDS(Float32, float)
VX_SERIAL_RECORD_FIELDS(Float64, double)

#undef VX_SERIAL_RECORD_FIELDS

bool cVXPersistDBSerialRecord::GetFieldResKey(cVXPersistResourceKey& key) {
    // Twelve bytes in the order type, group, instance, matching SetFieldResKey. Reading stops at
    // the first failure, so `key` may then hold a mix of new and old parts.
    return GetFieldUint32(key.type) && GetFieldUint32(key.group) && GetFieldUint32(key.instance);
}

bool cVXPersistDBSerialRecord::SetFieldResKey(const cVXPersistResourceKey& key) {
    return SetFieldUint32(key.type) && SetFieldUint32(key.group) && SetFieldUint32(key.instance);
}

// A record kind that keeps these failing seeks also loses Skip and the string forms that must step
// back over bytes already read.
bool cVXPersistDBSerialRecord::SeekAbsolute(uint32_t) {
    return false;
}

bool cVXPersistDBSerialRecord::SeekRelative(int32_t) {
    return false;
}

bool cVXPersistDBSerialRecord::GetFieldVoid(void* buffer, uint32_t elementSize, uint32_t count) {
    uint32_t byteCount = 0;
    return ArrayByteCount(elementSize, count, byteCount) && GetFieldVoid(buffer, byteCount);
}

bool cVXPersistDBSerialRecord::SetFieldVoid(const void* buffer, uint32_t elementSize, uint32_t count) {
    uint32_t byteCount = 0;
    return ArrayByteCount(elementSize, count, byteCount) && SetFieldVoid(buffer, byteCount);
}

bool cVXPersistDBSerialRecord::Skip(uint32_t size) {
    // Above 0x7FFFFFFF the cast would turn negative and seek backwards: 0xFFFFFFFC would become
    // -4.
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    return SeekRelative(static_cast<int32_t>(size));
}

bool cVXPersistDBSerialRecord::GetVoid(void* buffer, uint32_t size) {
    return GetFieldVoid(buffer, size);
}

bool cVXPersistDBSerialRecord::SetVoid(const void* buffer, uint32_t size) {
    return SetFieldVoid(buffer, size);
}

bool cVXPersistDBSerialRecord::GetError() {
    return false;
}

bool cVXPersistDBSerialRecord::Flush() {
    return true;
}

bool cVXPersistDBSerialRecord::SetKJCharStr(const char* text) {
    return SetFieldString(cKJString(text));
}

bool cVXPersistDBSerialRecord::SetVXStr(const cIVXString& text) {
    return SetFieldString(text);
}

bool cVXPersistDBSerialRecord::GetKJCharStr(char* buffer, uint32_t capacity) {
    if (buffer == nullptr) {
        return false;
    }
    cKJString text;
    if (!GetFieldString(text)) {
        buffer[0] = '\0';
        return false;
    }
    // Only the copy is cut short; the whole field has been consumed. With capacity 4 the text
    // "record" arrives as "reco" and the NUL goes to buffer[4], hence the extra byte the caller
    // must provide.
    const uint32_t length = text.Strlen() < capacity ? text.Strlen() : capacity;
    std::memcpy(buffer, text.Data(), length);
    buffer[length] = '\0';
    return true;
}

bool cVXPersistDBSerialRecord::GetVXStr(cIVXString& text) {
    if (!GetFieldString(text)) {
        // GetFieldString leaves `text` alone on failure, so it is cleared here to keep old
        // contents from passing as the value read.
        text.FromChar(nullptr);
        return false;
    }
    return true;
}

// The stream operators drop the success flag so that calls can be chained; SetKJCharStr, SetVXStr
// and GetVXStr report it.
cIVXOStream& cVXPersistDBSerialRecord::operator<<(const char* text) {
    SetKJCharStr(text);
    return *static_cast<cKJOStream*>(this);
}

cIVXOStream& cVXPersistDBSerialRecord::operator<<(const cIVXString& text) {
    SetFieldString(text);
    return *static_cast<cKJOStream*>(this);
}

cIVXIStream& cVXPersistDBSerialRecord::operator>>(cIVXString& text) {
    GetVXStr(text);
    return *static_cast<cKJIStream*>(this);
}
