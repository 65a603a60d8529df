#include "files/KJSerializableStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

// Slack added at every growth, so that a run of small writes reallocates rarely even while the
// buffer is small.
constexpr uint64_t kGrowthSlack = 128;
constexpr uint64_t kMaxSize = std::numeric_limits<uint32_t>::max();
// Read takes a record's bytes in pieces of this size, so a count that claims more than the source
// holds costs no more memory than the bytes that really arrive.
constexpr uint32_t kReadPieceSize = 64 * 1024;

std::unique_ptr<uint8_t[]> NewZeroedBytes(uint32_t count) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[count]());
}

} // namespace

cKJSerializableStream::cKJSerializableStream() : cKJSerializableStream(cKJOStream::kLittleEndian) {}

cKJSerializableStream::cKJSerializableStream(bool littleEndian)
    : cKJOStream(littleEndian), cKJIStream(littleEndian) {
    Init(littleEndian);
}

cKJSerializableStream::~cKJSerializableStream() = default;

bool cKJSerializableStream::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXSerializable::kIID || iid == cIVXSerializableStream::kIID) {
        *out = static_cast<cIVXSerializableStream*>(this);
        AddRef();
        return true;
    }
    return cKJOStream::QueryInterface(iid, out) || cKJIStream::QueryInterface(iid, out);
}

uint32_t cKJSerializableStream::AddRef() {
    return cKJOStream::AddRef();
}

uint32_t cKJSerializableStream::Release() {
    return cKJOStream::Release();
}

bool cKJSerializableStream::Flush() {
    return true;
}

bool cKJSerializableStream::Reallocate(uint32_t capacity) {
    std::unique_ptr<uint8_t[]> buffer = NewZeroedBytes(capacity);
    if (buffer == nullptr) {
        return false;
    }
    if (mSize > 0) {
        std::memcpy(buffer.get(), mBuffer.get(), mSize);
    }
    mBuffer = std::move(buffer);
    mAllocated = capacity;
    return true;
}

bool cKJSerializableStream::Grow(uint32_t count) {
    if (mAllocated - mSize > count) {
        return true;
    }
    if (mSize + static_cast<uint64_t>(count) > kMaxSize) {
        mError = true;
        return false;
    }
    // Doubling keeps the total copying linear in the bytes written; a fixed step would copy the whole
    // buffer again every few writes.
    const uint64_t allocated = mAllocated;
    const uint64_t capacity = std::min(kMaxSize, std::max(allocated + count + kGrowthSlack, 2 * allocated));
    if (!Reallocate(static_cast<uint32_t>(capacity))) {
        mError = true;
        return false;
    }
    return true;
}

bool cKJSerializableStream::SetVoid(const void* bytes, uint32_t count) {
    if (count == 0) {
        return true;
    }
    if (bytes == nullptr || !Grow(count)) {
        return false;
    }
    std::memcpy(mBuffer.get() + mSize, bytes, count);
    mSize += count;
    return true;
}

bool cKJSerializableStream::GetError() {
    return mError;
}

void cKJSerializableStream::SetError(bool error) {
    mError = error;
}

bool cKJSerializableStream::GetVoid(void* bytes, uint32_t count) {
    mError = mSize - mReadPosition < count;
    if (mError) {
        return false;
    }
    if (bytes != nullptr && count > 0) {
        std::memcpy(bytes, mBuffer.get() + mReadPosition, count);
    }
    mReadPosition += count;
    return true;
}

bool cKJSerializableStream::Skip(uint32_t count) {
    return GetVoid(nullptr, count);
}

bool cKJSerializableStream::Write(cIVXOStream& target) const {
    if (mSize == 0 || mBuffer == nullptr) {
        return target.SetUint32(0);
    }
    return target.SetUint32(mSize) && target.SetVoid(mBuffer.get(), mSize);
}

bool cKJSerializableStream::Read(cIVXIStream& source) {
    uint32_t count = 0;
    if (!source.GetUint32(count)) {
        return false;
    }
    // The bytes gather in a buffer of their own, so a record that breaks off leaves this stream as it
    // was. Its capacity ends at exactly `count`.
    std::unique_ptr<uint8_t[]> incoming;
    uint32_t capacity = 0;
    uint32_t received = 0;
    while (received < count) {
        const uint32_t piece = std::min(count - received, kReadPieceSize);
        if (capacity - received < piece) {
            const uint32_t larger = static_cast<uint32_t>(std::min<uint64_t>(
                count, std::max<uint64_t>(received + piece, 2 * static_cast<uint64_t>(capacity))));
            std::unique_ptr<uint8_t[]> buffer = NewZeroedBytes(larger);
            if (buffer == nullptr) {
                mError = true;
                return false;
            }
            if (received > 0) {
                std::memcpy(buffer.get(), incoming.get(), received);
            }
            incoming = std::move(buffer);
            capacity = larger;
        }
        if (!source.GetVoid(incoming.get() + received, piece)) {
            return false;
        }
        received += piece;
    }
    if (count > mAllocated) {
        mBuffer = std::move(incoming);
        mAllocated = count;
    } else if (count > 0) {
        std::memcpy(mBuffer.get(), incoming.get(), count);
    }
    mSize = count;
    // A position past the new end would let the next read run beyond the bytes held.
    mReadPosition = std::min(mReadPosition, mSize);
    return true;
}

uint32_t cKJSerializableStream::GetVXCLSID() const {
    return 0;
}

cIVXOStream* cKJSerializableStream::AsIVXOStream() {
    return static_cast<cKJOStream*>(this);
}

cIVXIStream* cKJSerializableStream::AsIVXIStream() {
    return static_cast<cKJIStream*>(this);
}

bool cKJSerializableStream::Init(bool littleEndian) {
    // The bytes already written keep the order they were written in.
    if (mBuffer == nullptr) {
        cKJOStream::Init(littleEndian);
        cKJIStream::Init(littleEndian);
    }
    return true;
}

bool cKJSerializableStream::Shutdown() {
    cKJOStream::Shutdown();
    cKJIStream::Shutdown();
    mBuffer.reset();
    mSize = 0;
    mAllocated = 0;
    mReadPosition = 0;
    return true;
}

const uint8_t* cKJSerializableStream::GetDataStart() const {
    return mBuffer.get();
}

uint32_t cKJSerializableStream::GetCurrentSize() const {
    return mSize;
}

uint32_t cKJSerializableStream::GetAllocatedSize() const {
    return mAllocated;
}
